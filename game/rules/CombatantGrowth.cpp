// The combatant's growth and its bestiary counters: experience and level-ups from the level
// table of its class, and what the bestiary keeps about every kind of enemy.
#include "game/rules/Combatant.h"

#include "foundation/KFRef.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Levels.h"
#include "game/rules/RandomSource.h"
#include "game/rules/RuleArithmetic.h"
#include "game/rules/Spell.h"

namespace {

// Marks a level the table lacks. It is also the largest s32, so the cast in experienceForNextLevel
// keeps its value.
const u32 kNoSuchLevel = 0x7fffffff;
const s32 kMaximumStatistic = Combatant::kMaximumStatistic;
const s32 kMaximumPoints = Combatant::kMaximumPoints;

s32 atMost(s32 value, s32 limit) {
    return value > limit ? limit : value;
}

// Takes the sum in 64 bits, so that a negative result is seen and becomes 0 before it is narrowed
// to s32.
s32 atLeastZero(s64 value) {
    return value < 0 ? 0 : saturatedInt(value);
}

// A statistic's share in the growth of maximum points: one per 8, but at least 1.
s64 growthFactor(s32 statistic) {
    // The division drops the remainder: 7 and 15 both give 1, 16 gives 2.
    return statistic < 8 ? 1 : statistic / 8;
}

// The seven draws of one level, in the order the statistics take them.
struct LevelDraws {
    u32 strength, agility, intelligence, vitality, luck, hitPoints, magicPoints;
};

// Each draw is a statement of its own, which fixes the order in which the random source is used. A
// level without magic points makes six draws instead of seven, so the flag also shifts later
// draws.
LevelDraws drawForLevel(bool growsMagicPoints) {
    LevelDraws draws = {};
    draws.strength = RandomSource::pick(3);
    draws.agility = RandomSource::pick(3);
    draws.intelligence = RandomSource::pick(3);
    draws.vitality = RandomSource::pick(3);
    draws.luck = RandomSource::pick(3);
    draws.hitPoints = RandomSource::pick(3);
    draws.magicPoints = growsMagicPoints ? RandomSource::pick(3) : 0;
    return draws;
}

// A draw of 0 takes one from the boost, 1 leaves it and 2 adds one: boost 2 gives 1, 2 or 3. Boost
// 0 with draw 0 would be -1 and is held at 0. Without the s64 cast the sum would be unsigned and
// that -1 would wrap to a huge number.
s32 statisticGain(s32 boost, u32 draw) {
    return atLeastZero((s64)boost + draw - 1);
}

const char* const kBestiaryKey = "bestiary";
const char* const kEncounterLocationsKey = "encounterLocations";
const char* const kBackgroundImageNameKey = "backgroundImageName";

// A value of another type under the key counts as missing: the result is null, or a new dictionary
// takes its place when create is set.
KFDictionary* bestiary(bool create) {
    GameVariables* variables = GameVariables::sharedGameVariables();
    KFDictionary* entries = dynamic_cast<KFDictionary*>(variables->variableForKey(kBestiaryKey));
    if (!entries && create) {
        auto created = KFRef<KFDictionary>::adopt(new KFDictionary());
        // Stored as the game's own record, which counts 0 towards the scripts' share, so entries
        // can later grow in place without making the held totals wrong.
        variables->setOwnVariableForKey(created, kBestiaryKey);
        entries = created;
    }
    return entries;
}

} // namespace

// Experience and levels.

Levels* Combatant::levels() const {
    return Levels::levelsForKey(className());
}

bool Combatant::hasNextLevel() const {
    Levels* table = levels();
    return table && table->levelRecord(saturatedAdd(mLevel, 1)).experienceNeeded != kNoSuchLevel;
}

// Gives 0 without a table but 0x7fffffff when the table has no next level. gainExperience turns
// the first case into the second for its result.
s32 Combatant::experienceForNextLevel() const {
    Levels* table = levels();
    return table ? (s32)table->levelRecord(saturatedAdd(mLevel, 1)).experienceNeeded : 0;
}

LevelUpResult Combatant::addExperience(s32 amount) {
    LevelUpResult result = gainExperience(amount);
    // A member is saved as it grows: a gain below 0 must not leave its experience negative.
    if (mParty) {
        holdWithinSavedRanges();
    }
    return result;
}

// The reported threshold is read before anything is added, so it is the one the combatant was
// heading for, not the one after its new level. Thresholds are totals, since experience is never
// spent: with 10 for level 2 and 30 for level 3, a level 1 combatant reaching 35 gains both levels
// in one call.
LevelUpResult Combatant::gainExperience(s32 amount) {
    LevelUpResult result;
    result.experienceForNextLevel = (u32)experienceForNextLevel();
    mExperience = saturatedAdd(mExperience, amount);
    Levels* table = levels();
    if (!table) {
        result.experienceForNextLevel = kNoSuchLevel;
        return result;
    }
    // Ends at the first level the table lacks: saturated experience reaches 0x7fffffff, the
    // mark of a missing level, and must not climb past it.
    bool caughtUp = false;
    // The bound also keeps mLevel + 1 from overflowing.
    while (mLevel < 0x7fffffff) {
        LevelRecord next = table->levelRecord(mLevel + 1);
        if (next.experienceNeeded == kNoSuchLevel || (s64)mExperience < (s64)next.experienceNeeded) {
            break;
        }
        // Raised before the spells are gathered, because spellsUpToLevel reads mLevel and must
        // include the new level.
        mLevel++;
        levelUp(next, result);
        // Every level up to the new one teaches what is not yet known. Once the earlier levels
        // have been gone through, only the newest level can add anything.
        if (caughtUp) {
            learnSpells(next.spellsLearned);
        } else {
            learnSpells(*spellsUpToLevel(table));
        }
        caughtUp = true;
        // Reports what the gained levels themselves teach; spells caught up from earlier levels
        // are learned but not listed here.
        result.learnedSpells.addObjectsFromArray(next.spellsLearned, false);
    }
    return result;
}

// Works out every gain first and applies them together at the end, so no statistic raised here
// feeds into another gain. Only the maximum points grow; current points are not touched.
void Combatant::levelUp(const LevelRecord& record, LevelUpResult& result) {
    LevelDraws draws = drawForLevel(record.magicPointsBoost != 0);
    s32 strength = statisticGain(record.strengthBoost, draws.strength);
    s32 agility = statisticGain(record.agilityBoost, draws.agility);
    s32 intelligence = statisticGain(record.intelligenceBoost, draws.intelligence);
    s32 vitality = statisticGain(record.vitalityBoost, draws.vitality);
    s32 luck = statisticGain(record.luckBoost, draws.luck);
    // Maximum points grow from the statistics as they were before this level's gains.
    s32 hitPoints = atLeastZero(draws.hitPoints + growthFactor(mVitality) * record.hitPointsBoost - 1);
    // Intelligence 20 gives factor 2, so boost 5 with draw 2 gains 2 + 10 - 1 = 11.
    s32 magicPoints = record.magicPointsBoost == 0
                          ? 0
                          : atLeastZero(draws.magicPoints + growthFactor(mIntelligence) * record.magicPointsBoost - 1);
    struct {
        s32* field;
        s32* total;
        s32 gain;
        s32 limit;
    } growth[] = {
        {&mStrength, &result.strengthGain, strength, kMaximumStatistic},
        {&mAgility, &result.agilityGain, agility, kMaximumStatistic},
        {&mIntelligence, &result.intelligenceGain, intelligence, kMaximumStatistic},
        {&mVitality, &result.vitalityGain, vitality, kMaximumStatistic},
        {&mLuck, &result.luckGain, luck, kMaximumStatistic},
        {&mMaximumHitPoints, &result.maximumHitPointsGain, hitPoints, kMaximumPoints},
        {&mMaximumMagicPoints, &result.maximumMagicPointsGain, magicPoints, kMaximumPoints},
    };
    // The totals add up over several levels and take the whole gain, while the field stops at its
    // limit: a statistic 2 below the limit with a gain of 3 rises by 2 and reports 3.
    for (auto& each : growth) {
        *each.total = saturatedAdd(*each.total, each.gain);
        *each.field = atMost(saturatedAdd(*each.field, each.gain), each.limit);
    }
}

KFRef<KFArray> Combatant::spellsUpToLevel(Levels* table) const {
    auto spells = KFRef<KFArray>::adopt(new KFArray());
    for (s32 level : table->levelsUpTo(mLevel)) {
        spells->addObjectsFromArray(table->levelRecord(level).spellsLearned, false);
    }
    return spells;
}

// Skips what is already known, so passing the full list of earlier levels again adds no
// duplicates.
void Combatant::learnSpells(const KFArray& spells) {
    if (!mSpells) {
        mSpells = new KFArray();
    }
    for (u32 i = 0; i < spells.count(); i++) {
        if (!mSpells->containsObject(spells.objectAtIndex(i))) {
            mSpells->addObject(spells.objectAtIndex(i));
        }
    }
}

// The bestiary.

KFDictionary* Combatant::existingBestiaryEntry() const {
    // Looks without creating, so reading a counter leaves the saved variables as they were.
    KFDictionary* entries = bestiary(false);
    return entries ? dynamic_cast<KFDictionary*>(entries->objectForKey(identifier())) : nullptr;
}

// Combatants with the same identifier share one entry. Callers change the returned dictionary in
// place, so nothing has to be stored back.
KFDictionary* Combatant::bestiaryEntry() const {
    if (KFDictionary* entry = existingBestiaryEntry()) {
        return entry;
    }
    auto entry = KFRef<KFDictionary>::adopt(new KFDictionary());
    bestiary(true)->setObjectForKey(entry, identifier());
    return entry;
}

void Combatant::incrementBestiaryCounter(const char* key) {
    KFDictionary* entry = bestiaryEntry();
    entry->setIntForKey(saturatedAdd(entry->intForKey(key), 1), key);
}

// An enemy without an entry counts as 0.
s32 Combatant::bestiaryCounter(const char* key) const {
    KFDictionary* entry = existingBestiaryEntry();
    return entry ? entry->intForKey(key) : 0;
}

void Combatant::incrementEncounterCount() {
    incrementBestiaryCounter("encounterCount");
}

s32 Combatant::encounterCount() const {
    return bestiaryCounter("encounterCount");
}

void Combatant::incrementDefeatCount() {
    incrementBestiaryCounter("defeatCount");
}

s32 Combatant::defeatCount() const {
    return bestiaryCounter("defeatCount");
}

void Combatant::addEncounterLocation(const KFString& location) {
    KFDictionary* entry = bestiaryEntry();
    KFArray* locations = dynamic_cast<KFArray*>(entry->objectForKey(kEncounterLocationsKey));
    if (!locations) {
        auto created = KFRef<KFArray>::adopt(new KFArray());
        entry->setObjectForKey(created, kEncounterLocationsKey);
        locations = created;
    }
    // Keeps each location once, in the order of first encounter.
    if (!locations->containsObject(location)) {
        locations->addObject(location);
    }
}

void Combatant::setBackgroundImageName(const KFString& name) {
    bestiaryEntry()->setStringForKey(name, kBackgroundImageNameKey);
}

// Empty when there is no entry, no name, or something other than text under the key.
KFString Combatant::backgroundImageName() const {
    KFDictionary* entry = existingBestiaryEntry();
    const KFString* name = entry ? dynamic_cast<const KFString*>(entry->objectForKey(kBackgroundImageNameKey)) : nullptr;
    return name ? *name : KFString("");
}
