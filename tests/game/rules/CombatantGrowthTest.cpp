/*
 * Checks how addExperience turns a gain into levels, statistic gains and spells, and how the
 * bestiary counters are kept in the shared GameVariables. A test builds a combatant from JSON
 * text, queues the random draws on mRandom, acts, and compares the returned LevelUpResult with the
 * combatant's own values. Draws are consumed in a fixed order, so they must be queued in that
 * order before addExperience runs. The result reports the whole gain, while the combatant holds
 * the capped values.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "foundation/KFNumber.h"
#include "game/rules/Combatant.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Spell.h"
#include "support/ContainerTestSupport.h"
#include "support/RulesTestSupport.h"

using rulestest::combatantFromText;
using rulestest::dictionaryFromText;
using rulestest::Owned;
using rulestest::RulesTest;
using rulestest::text;

namespace {

// Ceiling for experience and for the encounter counter: both stop here instead of wrapping round
// to a negative number.
const s32 kMaxInt = std::numeric_limits<s32>::max();

// Joins the keys in list order, so a test checks both which spells are there and their order. A
// null list gives an empty text, the same as an empty list.
std::string spellKeys(const KFArray* spells) {
    std::string keys;
    for (u32 i = 0; spells && i < spells->count(); i++) {
        keys += (i ? "," : "") + text(static_cast<Spell*>(spells->objectAtIndex(i))->key());
    }
    return keys;
}

// strength, agility, intelligence, vitality, luck, maximum hit points, maximum magic points
typedef std::vector<s32> Statistics;

// Reads the base values, which leave out worn pieces.
Statistics statisticsOf(const Combatant* c) {
    return {c->baseStrength(), c->baseAgility(), c->baseIntelligence(), c->baseVitality(), c->baseLuck(),
            c->maximumHitPoints(), c->maximumMagicPoints()};
}

// Must keep the order of statisticsOf: the first test adds each gain to the starting value at the
// same index.
Statistics gainsOf(const LevelUpResult& r) {
    return {r.strengthGain, r.agilityGain, r.intelligenceGain, r.vitalityGain, r.luckGain,
            r.maximumHitPointsGain, r.maximumMagicPointsGain};
}

typedef RulesTest CombatantGrowthTest;

} // namespace

// The gains fit boost - 1 + draw % 3, with 0 as the floor. In the first row strength has boost 2
// and draw 0, so 2 - 1 + 0 = 1. In the second, intelligence has boost 0 and draw 0, so -1 becomes
// 0. The third row's draws 3 to 8 leave the remainders 0, 1, 2, 0, 1, 2 and repeat the first row's
// gains.
TEST_F(CombatantGrowthTest, EachStatisticTakesItsOwnDrawInOrder) {
    // Harlo's level 2: boosts 2, 1, 0, 3, 1, hit points 4, no magic points: six draws.
    struct {
        std::vector<u32> draws;
        Statistics gains;
    } rows[] = {
        // Vitality 16 grows hit points by 2 per boost: r + 2 x 4 - 1.
        {{0, 1, 2, 0, 1, 2}, {1, 1, 1, 2, 1, 9, 0}},
        {{2, 1, 0, 2, 1, 0}, {3, 1, 0, 4, 1, 7, 0}},
        {{3, 4, 5, 6, 7, 8}, {1, 1, 1, 2, 1, 9, 0}},
    };
    for (const auto& row : rows) {
        Owned<Combatant> harlo(combatantFromText(
            "{\"name\": \"Harlo\", \"experience\": 0, \"strength\": 10, \"agility\": 10, \"intelligence\": 10,"
            " \"vitality\": 16, \"luck\": 10, \"maximumHitPoints\": 30, \"hitPoints\": 12, \"maximumMagicPoints\": 5}"));
        for (u32 draw : row.draws) {
            mRandom->push(draw);
        }
        // The counter runs on across the rows, so only the difference belongs to this level-up.
        size_t before = mRandom->drawn();
        LevelUpResult result = harlo->addExperience(10);
        EXPECT_EQ(mRandom->drawn() - before, 6u);
        // The threshold that applied before the gain, not the one that is next now, which would be
        // 25.
        EXPECT_EQ(result.experienceForNextLevel, 10u);
        EXPECT_EQ(harlo->level(), 2);
        EXPECT_EQ(gainsOf(result), row.gains);
        Statistics expected = {10 + row.gains[0], 10 + row.gains[1], 10 + row.gains[2], 16 + row.gains[3],
                               10 + row.gains[4], 30 + row.gains[5], 5};
        EXPECT_EQ(statisticsOf(harlo), expected);
        // Points themselves stay.
        EXPECT_EQ(harlo->hitPoints(), 12);
    }
}

// The gains fit r + 3 x max(1, intelligence / 8) - 1 in whole numbers, r being the draw.
// Intelligence 17 gives the factor 2, so draw 0 makes 0 + 6 - 1 = 5 and draw 2 makes 7.
// Intelligence 7 would give 0 but counts as 1, so draw 1 makes 1 + 3 - 1 = 3.
TEST_F(CombatantGrowthTest, MagicPointsGrowWithIntelligenceAndCostASeventhDraw) {
    struct {
        s32 intelligence;
        u32 draw;
        s32 gain;
    } rows[] = {{17, 0, 5}, {17, 2, 7}, {7, 1, 3}, {8, 0, 2}, {16, 0, 5}};
    for (const auto& row : rows) {
        Owned<Combatant> mage(combatantFromText(std::string("{\"name\": \"Mage\", \"level\": 1, \"experience\": 5,"
                                                            " \"intelligence\": ") +
                                                std::to_string(row.intelligence) + "}"));
        // These go to the five statistics and hit points; the one pushed after them is left for
        // magic points.
        for (int i = 0; i < 6; i++) {
            mRandom->push(1);
        }
        mRandom->push(row.draw);
        size_t before = mRandom->drawn();
        // 5 + 15 is exactly the 20 that this table asks for level 2: reaching the threshold is
        // enough.
        LevelUpResult result = mage->addExperience(15);
        EXPECT_EQ(mRandom->drawn() - before, 7u) << row.intelligence;
        EXPECT_EQ(result.maximumMagicPointsGain, row.gain) << row.intelligence << " draw " << row.draw;
        EXPECT_EQ(mage->maximumMagicPoints(), row.gain);
        // A hit-point boost of 0 still gives r - 1 at least 0.
        EXPECT_EQ(result.maximumHitPointsGain, 0);
    }
}

// A gain of 30 passes both thresholds of this table, 10 and 25, so two levels are climbed in one
// call and each gain is the sum of both.
TEST_F(CombatantGrowthTest, TwoLevelsFromOneGainAreSummedAndEachSpellLearnedOnce) {
    Owned<Combatant> harlo(combatantFromText(
        "{\"name\": \"Harlo\", \"experience\": 0, \"vitality\": 7, \"intelligence\": 17, \"spells\": [\"revive\"]}"));
    // Level 2 has no magic points to give and takes six draws; level 3 takes seven. A miscount
    // here would hand level 3's draws to the wrong statistics.
    for (u32 draw : {1u, 1u, 1u, 1u, 1u, 1u}) {
        mRandom->push(draw);
    }
    for (u32 draw : {2u, 2u, 2u, 2u, 2u, 2u, 2u}) {
        mRandom->push(draw);
    }
    LevelUpResult result = harlo->addExperience(30);
    EXPECT_EQ(harlo->level(), 3);
    EXPECT_EQ(harlo->experience(), 30);
    // Level 2: 2, 1, 0, 3, 1, 1 + 1 x 4 - 1; level 3 (vitality now 10): 2, 2, 2, 2, 2, 2 + 1 x 2 - 1, 2 + 2 x 3 - 1.
    EXPECT_EQ(gainsOf(result), (Statistics{2 + 2, 1 + 2, 0 + 2, 3 + 2, 1 + 2, 4 + 3, 7}));
    // heal1 comes from level 2, then revive and heal1 from level 3. The report names a spell even
    // when it is already known; the combatant's own list takes it once.
    EXPECT_EQ(spellKeys(&result.learnedSpells), "heal1,revive,heal1");
    EXPECT_EQ(spellKeys(harlo->spells()), "revive,heal1");
    EXPECT_EQ(result.experienceForNextLevel, 10u);
    EXPECT_FALSE(harlo->hasNextLevel());

    // A level passed without its spells (an older save) teaches them at the next level-up, in level order.
    Owned<Combatant> late(combatantFromText("{\"name\": \"Harlo\", \"level\": 2, \"experience\": 10, \"spells\": []}"));
    for (int i = 0; i < 7; i++) {
        mRandom->push(0);
    }
    LevelUpResult lateResult = late->addExperience(15);
    // The combatant's list is filled from level 2 upwards, so heal1 comes first, while the report
    // holds level 3's spells in that level's own order.
    EXPECT_EQ(spellKeys(late->spells()), "heal1,revive");
    EXPECT_EQ(spellKeys(&lateResult.learnedSpells), "revive,heal1");
    EXPECT_EQ(harlo->experienceForNextLevel(), 0x7fffffff);
}

// The caps apply to the stored value: strength 98 + 3 = 101 is kept as 99, and hit points 995 + 49
// = 1044 as 999. Luck starts above the cap at 120 and is brought down to 99.
TEST_F(CombatantGrowthTest, StatisticsStopAt99AndMaximumsAt999ButTheGainIsReportedWhole) {
    Owned<Combatant> harlo(combatantFromText(
        "{\"name\": \"Harlo\", \"experience\": 0, \"strength\": 98, \"vitality\": 99, \"luck\": 120,"
        " \"maximumHitPoints\": 995}"));
    for (u32 draw : {2u, 0u, 0u, 2u, 2u, 2u}) {
        mRandom->push(draw);
    }
    LevelUpResult result = harlo->addExperience(10);
    // Vitality 99 / 8 = 12 is the hit-point factor, which gives 2 + 48 - 1 = 49.
    EXPECT_EQ(gainsOf(result), (Statistics{3, 0, 0, 4, 2, 2 + 12 * 4 - 1, 0}));
    EXPECT_EQ(harlo->baseStrength(), 99);
    EXPECT_EQ(harlo->baseVitality(), 99);
    EXPECT_EQ(harlo->baseLuck(), 99);
    EXPECT_EQ(harlo->maximumHitPoints(), 999);
}

// Sums beyond s32 stop at its maximum: 2147483000 + 1000 would be 353 too many. A level needs both
// enough experience and a usable entry in the table, and a level that is not gained uses no draws.
TEST_F(CombatantGrowthTest, ExperienceSaturatesAndTheClimbEndsWhereTheTableDoes) {
    struct {
        const char* name;
        const char* record;
        s32 amount;
        size_t draws;
        s32 level;
        s32 experience;
        u32 nextBefore;
    } rows[] = {
        {"no table", "\"name\": \"Nobody\", \"experience\": 5", 7, 0, 1, 12, 0x7fffffff},
        {"no table saturates", "\"name\": \"Nobody\", \"experience\": 2147483000", 1000, 0, 1, kMaxInt, 0x7fffffff},
        // Level 2 needs more than experience can hold: read as no such level, so even the most
        // experience never reaches it.
        {"unreachable level", "\"class\": \"Summit\", \"experience\": 2147483600", 1000, 0, 1, kMaxInt, 0x7fffffff},
        {"last level reached", "\"class\": \"Summit\", \"level\": 2, \"experience\": 2147483600", 1000, 6, 3, kMaxInt,
         2147483646},
        {"past the table", "\"class\": \"Summit\", \"level\": 3, \"experience\": 2147483647", 1000, 0, 3, kMaxInt,
         0x7fffffff},
        {"top level", "\"class\": \"Harlo\", \"level\": 3, \"experience\": 25", kMaxInt, 0, 3, kMaxInt, 0x7fffffff},
    };
    for (const auto& row : rows) {
        Owned<Combatant> climber(combatantFromText(std::string("{") + row.record + "}"));
        for (size_t i = 0; i < row.draws; i++) {
            mRandom->push(0);
        }
        size_t before = mRandom->drawn();
        LevelUpResult result = climber->addExperience(row.amount);
        EXPECT_EQ(mRandom->drawn() - before, row.draws) << row.name;
        EXPECT_EQ(climber->level(), row.level) << row.name;
        EXPECT_EQ(climber->experience(), row.experience) << row.name;
        EXPECT_EQ(result.experienceForNextLevel, row.nextBefore) << row.name;
    }
    // From 0, the largest gain ends at 2147483647, one above the 2147483646 that level 3 asks for.
    Owned<Combatant> summit(combatantFromText("{\"class\": \"Summit\", \"level\": 2, \"experience\": 0}"));
    for (int i = 0; i < 6; i++) {
        mRandom->push(2);
    }
    // With draw 2, a strength gain of 201 means a boost of 200, since 200 - 1 + 2 = 201.
    LevelUpResult result = summit->addExperience(kMaxInt);
    // Boosts beyond the limits: the whole gain is reported, the values stop at the limits.
    EXPECT_EQ(result.strengthGain, 201);
    EXPECT_EQ(summit->baseStrength(), 99);
    EXPECT_EQ(result.maximumHitPointsGain, 5000 + 2 - 1);
    EXPECT_EQ(summit->maximumHitPoints(), 999);
}

// The table is found by class, with the name standing in when no class is given: Someone with
// class Mage gets Mage's 20. Level 2147483647 has no successor in s32 and must read as the end of
// the climb, not wrap to a negative level.
TEST_F(CombatantGrowthTest, NextLevelQuestions) {
    struct {
        const char* record;
        bool hasNext;
        // Past the end of a table this is 0x7fffffff, but without any table it is 0, so ask
        // hasNextLevel before relying on the number.
        s32 needed;
    } rows[] = {
        {"\"name\": \"Harlo\", \"level\": 1", true, 10},
        {"\"name\": \"Harlo\", \"level\": 2", true, 25},
        {"\"name\": \"Harlo\", \"level\": 3", false, 0x7fffffff},
        {"\"name\": \"Harlo\", \"level\": 2147483647", false, 0x7fffffff},
        {"\"name\": \"Nobody\", \"level\": 1", false, 0},
        {"\"name\": \"Someone\", \"class\": \"Mage\", \"level\": 1", true, 20},
    };
    for (const auto& row : rows) {
        Owned<Combatant> combatant(combatantFromText(std::string("{") + row.record + ", \"experience\": 0}"));
        EXPECT_EQ(combatant->hasNextLevel(), row.hasNext) << row.record;
        EXPECT_EQ(combatant->experienceForNextLevel(), row.needed) << row.record;
    }
}

// Only a missing experience is filled in. An explicit 3 stays 3 at level 2, although that level
// needs 10, and the level is not recalculated from it. Level 5 lies past the table and Nobody has
// none, so both start at 0.
TEST_F(CombatantGrowthTest, ARecordWithoutExperienceGainsWhatItsLevelNeeded) {
    struct {
        const char* record;
        s32 experience;
        s32 level;
    } rows[] = {
        {"\"name\": \"Harlo\", \"level\": 2", 10, 2},
        {"\"name\": \"Harlo\", \"level\": 3", 25, 3},
        {"\"name\": \"Harlo\", \"level\": 2, \"experience\": 3", 3, 2},
        {"\"name\": \"Mage\"", 5, 1},
        {"\"name\": \"Harlo\", \"level\": 5", 0, 5},
        {"\"name\": \"Nobody\", \"level\": 4", 0, 4},
    };
    for (const auto& row : rows) {
        Owned<Combatant> combatant(combatantFromText(std::string("{") + row.record + "}"));
        EXPECT_EQ(combatant->experience(), row.experience) << row.record;
        EXPECT_EQ(combatant->level(), row.level) << row.record;
    }
}

// The entry is found by identifier, so a second combatant with the ID EnemyBat but another name
// reads the same counts.
TEST_F(CombatantGrowthTest, BestiaryCountersLiveInTheGameVariables) {
    Owned<Combatant> bat(combatantFromText("{\"combatantID\": \"EnemyBat\", \"name\": \"Bat\"}"));
    EXPECT_EQ(bat->encounterCount(), 0);
    EXPECT_EQ(bat->defeatCount(), 0);
    EXPECT_EQ(text(bat->backgroundImageName()), "");
    // The getters above must leave no trace: asking about a kind never met creates no entry.
    EXPECT_EQ(GameVariables::sharedGameVariables()->variableForKey("bestiary"), nullptr);
    bat->incrementEncounterCount();
    bat->incrementEncounterCount();
    bat->incrementDefeatCount();
    bat->addEncounterLocation("Cave");
    bat->addEncounterLocation("Field");
    // A repeated place is kept once, in the order of the first visit.
    bat->addEncounterLocation("Cave");
    bat->setBackgroundImageName("CaveBackground");
    EXPECT_EQ(bat->encounterCount(), 2);
    EXPECT_EQ(bat->defeatCount(), 1);
    EXPECT_EQ(text(bat->backgroundImageName()), "CaveBackground");

    // The saved form of the variables carries the entry to another combatant of the same kind.
    KFDictionary saved = GameVariables::sharedGameVariables()->stateDictionary();
    // The state has to be taken before this wipe. The count of 0 that follows shows that the
    // combatant keeps no copy of its own.
    GameVariables::sharedGameVariables()->removeAllVariables();
    EXPECT_EQ(bat->encounterCount(), 0);
    GameVariables::sharedGameVariables()->restoreState(&saved);
    Owned<Combatant> another(combatantFromText("{\"combatantID\": \"EnemyBat\", \"name\": \"Other\"}"));
    EXPECT_EQ(another->encounterCount(), 2);
    EXPECT_EQ(another->defeatCount(), 1);
    KFArray* locations = dynamic_cast<KFArray*>(another->bestiaryEntry()->objectForKey("encounterLocations"));
    ASSERT_NE(locations, nullptr);
    EXPECT_EQ(joined(*locations), "Cave,Field");
    GameVariables::sharedGameVariables()->setStory("Harlo1");
}

// A value of the wrong type reads as absent and is replaced by the next write, so a count of
// "many" becomes 1. A good field beside a damaged one survives: the count 2 becomes 3 while the
// text under encounterLocations gives way to a list.
TEST_F(CombatantGrowthTest, ABestiaryValueThatIsNotADictionaryCountsAsMissing) {
    struct {
        const char* name;
        const char* variables;
        s32 encountersAfter;
    } rows[] = {
        {"bestiary is a number", "{\"bestiary\": 5}", 1},
        {"bestiary is a list", "{\"bestiary\": [1, 2]}", 1},
        {"entry is a text", "{\"bestiary\": {\"Bat\": \"seen\", \"Wolf\": {\"encounterCount\": 4}}}", 1},
        {"counter is a text", "{\"bestiary\": {\"Bat\": {\"encounterCount\": \"many\"}}}", 1},
        {"locations are a text", "{\"bestiary\": {\"Bat\": {\"encounterCount\": 2, \"encounterLocations\": \"x\"}}}",
         3},
        {"counter at the top", "{\"bestiary\": {\"Bat\": {\"encounterCount\": 2147483647}}}", kMaxInt},
    };
    for (const auto& row : rows) {
        Owned<KFDictionary> state(dictionaryFromText(row.variables));
        // Sets the bestiary anew for each row, as the previous row's count for Bat would otherwise
        // carry on.
        GameVariables::sharedGameVariables()->restoreState(state);
        Owned<Combatant> bat(combatantFromText("{\"name\": \"Bat\"}"));
        // A counter at 2147483647 stays there, since one more would overflow.
        bat->incrementEncounterCount();
        bat->addEncounterLocation("Cave");
        EXPECT_EQ(bat->encounterCount(), row.encountersAfter) << row.name;
        KFArray* locations = dynamic_cast<KFArray*>(bat->bestiaryEntry()->objectForKey("encounterLocations"));
        ASSERT_NE(locations, nullptr) << row.name;
        EXPECT_EQ(joined(*locations), "Cave") << row.name;
    }
    // Replacing a damaged entry leaves the others alone.
    Owned<KFDictionary> state(dictionaryFromText(rows[2].variables));
    GameVariables::sharedGameVariables()->restoreState(state);
    Owned<Combatant> bat(combatantFromText("{\"name\": \"Bat\"}"));
    bat->incrementDefeatCount();
    Owned<Combatant> wolf(combatantFromText("{\"name\": \"Wolf\"}"));
    EXPECT_EQ(wolf->encounterCount(), 4);
    EXPECT_EQ(bat->defeatCount(), 1);
    GameVariables::sharedGameVariables()->setStory("Harlo1");
}
