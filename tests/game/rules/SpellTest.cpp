/*
 * Tests the spell rules by building combatants and spells from JSON, applying one to the other,
 * and comparing the returned BattleResult with the points, status, focus and items left behind.
 * Chance is scripted: a test queues rolls on mRandom with pushRoll and apply draws them in that
 * order, so how many are queued, and in which order, is part of what is checked. In a result,
 * damage is positive and a gain is negative, for hit points and magic points alike. The exit and
 * warp spells go through one process-wide object, which the last test replaces and then puts back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/KFNumber.h"
#include "game/rules/Combatant.h"
#include "game/rules/ExitAndWarpSpells.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/Spell.h"
#include "game/rules/SpellLibrary.h"
#include "support/RulesTestSupport.h"

using rulestest::combatantFromText;
using rulestest::combatantFromTexts;
using rulestest::dictionaryFromText;
using rulestest::fixturePath;
using rulestest::Owned;
using rulestest::RulesTest;
using rulestest::text;

namespace {

// The caller owns the returned spell. The key matters as much as the JSON, since some special
// spells are told apart by key alone: "focus" and "breakFocus" of the same type aim at opposite
// sides.
Spell* spellFromText(const char* key, const std::string& json) {
    Owned<KFDictionary> entry(dictionaryFromText(json));
    return new Spell(key, entry);
}

// Oversized damage is expected to stop at this value instead of wrapping round to a negative
// number, which would count as healing.
const s32 kMaxInt = std::numeric_limits<s32>::max();

} // namespace

class SpellTest : public RulesTest {
protected:
    // Casts a spell made from JSON; the caller scripts the rolls first.
    BattleResult cast(const char* key, const std::string& json, Combatant* caster, Combatant* target) {
        // The spell lives only for this one cast; the result is returned by value and outlasts it.
        // No item is passed on, so tests about the item used for casting call apply themselves.
        Owned<Spell> made(spellFromText(key, json));
        return made->apply(caster, target, nullptr);
    }
};

TEST_F(SpellTest, LibraryReadsTheFileAndMissingFilesGiveNone) {
    Spell* heal = spell("heal1");
    EXPECT_EQ(text(heal->name()), "Heal");
    // The type is a set of bits, and this spell carries three of them at once: 1 + 256 + 512 =
    // 769.
    EXPECT_EQ(heal->type(), 1u | 256u | 512u);
    EXPECT_EQ(heal->magicCost(), 4);
    EXPECT_EQ(heal->status(), 1u);
    EXPECT_EQ(text(spell("bolt")->animation()), "Bolt");
    // An unknown key gives null and not a generic spell, so a caller has to check before using the
    // result.
    EXPECT_EQ(SpellLibrary::sharedLibrary()->spellForKey("noSuchSpell"), nullptr);
    Owned<SpellLibrary> missing(new SpellLibrary(fixturePath("NoSuchLibrary.plist").c_str()));
    EXPECT_EQ(missing->count(), 0u);

    // An empty entry shows the defaults. The battle text comes back with its $ placeholders still
    // in place, because the spell hands out the template and not a finished sentence.
    Owned<Spell> plain(spellFromText("plain", "{}"));
    EXPECT_EQ(plain->type(), 512u);
    EXPECT_EQ(text(plain->name()), "Generic Spell");
    EXPECT_EQ(text(plain->spellDescription()), "A generic spell");
    EXPECT_EQ(text(plain->battleText()), "$sourceName cast $spellName on $targetName!");
}

TEST_F(SpellTest, TargetingFollowsTypeBitsSpecialKeysAndRates) {
    // Healing aims at allies and attacking at enemies until a colour bit turns them round: black
    // sends healing to enemies, white sends an attack to allies. For focus and breakFocus a colour
    // adds a side instead of swapping it, so focus with black and breakFocus with white reach
    // both.
    struct {
        const char* key;
        // A steal or capture rate with no type is enough to aim at enemies, even a negative rate.
        // In mend the healing type decides, and its steal rate changes nothing.
        const char* json;
        bool allies;
        bool enemies;
        // False for two different reasons: the spell aims at nobody, as idle and exit do, or
        // attackAll leaves nothing to choose, as with quake.
        bool needsTarget;
    } rows[] = {
        {"cure", "{\"type\": \"healing\"}", true, false, true},
        {"ether", "{\"type\": \"magicheal\"}", true, false, true},
        {"curse", "{\"type\": \"healing|black\"}", false, true, true},
        {"bless", "{\"type\": \"attacking|white\"}", true, false, true},
        {"bolt", "{\"type\": \"attacking\"}", false, true, true},
        {"quake", "{\"type\": \"attacking\", \"attackAll\": true}", false, true, false},
        {"mug", "{\"stealRate\": 0.5}", false, true, true},
        {"snare", "{\"captureRate\": -1}", false, true, true},
        {"idle", "{\"type\": \"battle\"}", false, false, false},
        {"focus", "{\"type\": \"special\"}", true, false, true},
        {"exit", "{\"type\": \"special|field\"}", false, false, false},
        {"breakFocus", "{\"type\": \"special\"}", false, true, true},
        {"thief_steal", "{\"type\": \"special\"}", false, true, true},
        {"captureNet", "{\"type\": \"special\", \"attackAll\": true}", false, true, false},
        {"sacrifice", "{\"type\": \"healing|special\"}", false, false, false},
        {"focus", "{\"type\": \"special|black\"}", true, true, true},
        {"breakFocus", "{\"type\": \"special|white\"}", true, true, true},
        {"mend", "{\"type\": \"healing|white\", \"stealRate\": 0.5}", true, false, true},
    };
    for (const auto& row : rows) {
        Owned<Spell> made(spellFromText(row.key, row.json));
        EXPECT_EQ(made->targetsAllies(), row.allies) << row.key << " " << row.json;
        EXPECT_EQ(made->targetsEnemies(), row.enemies) << row.key << " " << row.json;
        EXPECT_EQ(made->needsTarget(), row.needsTarget) << row.key << " " << row.json;
    }
}

TEST_F(SpellTest, UsabilityFollowsBitsRatesAndTheTargetsPoints) {
    // Points left out of the JSON start at their maximum, so this target has nothing to heal.
    const char* full = "{\"maximumHitPoints\": 50, \"maximumMagicPoints\": 10}";
    const char* hurt = "{\"maximumHitPoints\": 50, \"hitPoints\": 20}";
    const char* fallen = "{\"maximumHitPoints\": 50, \"hitPoints\": 0}";
    const char* poisoned = "{\"maximumHitPoints\": 50, \"status\": \"poison\"}";
    // Hit points are full at 5 and only magic is short, 2 of 10, so ether can be usable here for
    // no other reason than the magic points.
    const char* drained = "{\"maximumMagicPoints\": 10, \"magicPoints\": 2, \"maximumHitPoints\": 5}";
    // Healing needs something to mend: missing hit points or a status that the spell cures. The
    // poisoned target has all its 50 points, so it accepts the poison cure and refuses the blind
    // one. A fallen target lacks all 50 points, yet takes healing only from a spell with
    // targetdead.
    struct {
        const char* key;
        const char* spell;
        // Without a target bolt is refused but thief_steal is accepted, although thief_steal does
        // refuse a target that has fallen.
        const char* target; // null: no target
        bool usable;
    } rows[] = {
        {"cure", "{\"type\": \"healing\", \"status\": \"poison\"}", full, false},
        {"cure", "{\"type\": \"healing\", \"status\": \"poison\"}", hurt, true},
        {"cure", "{\"type\": \"healing\", \"status\": \"poison\"}", poisoned, true},
        {"cure", "{\"type\": \"healing\", \"status\": \"blind\"}", poisoned, false},
        {"cure", "{\"type\": \"healing\"}", fallen, false},
        {"raise", "{\"type\": \"healing|targetdead\"}", fallen, true},
        {"ether", "{\"type\": \"magicheal\"}", full, false},
        {"ether", "{\"type\": \"magicheal\"}", drained, true},
        {"bolt", "{\"type\": \"attacking\"}", full, true},
        {"bolt", "{\"type\": \"attacking\"}", nullptr, false},
        {"bolt", "{\"type\": 8}", full, true},
        {"mug", "{\"stealRate\": 0.5}", full, true},
        {"net", "{\"captureRate\": 0.5}", full, true},
        {"snare", "{\"captureRate\": -1}", full, false},
        {"idle", "{}", full, false},
        {"focus", "{\"type\": \"special\"}", full, false},
        {"focus", "{\"type\": \"special\"}", nullptr, false},
        {"thief_steal", "{\"type\": \"special\", \"stealRate\": 1}", full, true},
        {"thief_steal", "{\"type\": \"special\", \"stealRate\": 1}", nullptr, true},
        {"thief_steal", "{\"type\": \"special\", \"stealRate\": 1}", fallen, false},
        {"exit", "{\"type\": \"special|attacking\"}", full, false},
        {"warp", "{\"type\": \"special|attacking\"}", nullptr, false},
    };
    // The exit row is refused although its attacking bit is enough for bolt on the same target:
    // the key sends the question to the registered exit and warp spells instead.
    for (const auto& row : rows) {
        Owned<Spell> made(spellFromText(row.key, row.spell));
        Owned<Combatant> target(row.target ? combatantFromText(row.target) : nullptr);
        EXPECT_EQ(made->isUsableOn(target), row.usable)
            << row.key << " " << row.spell << " on " << (row.target ? row.target : "nobody");
    }
}

TEST_F(SpellTest, HealingIsCappedAtTheMissingPointsWhateverTheRoll) {
    // heal1 restores 40 or more even on the lowest roll, so with only 10 points missing every roll
    // has to end at exactly 10.
    for (double roll : {0.0, 0.5, 0.9999}) {
        Owned<Combatant> target(combatantFromText("{\"maximumHitPoints\": 50, \"hitPoints\": 40, \"status\": 9}"));
        mRandom->pushRoll(roll);
        BattleResult result = spell("heal1")->apply(nullptr, target, nullptr);
        EXPECT_EQ(result.hitPointDamage, -10) << roll;
        EXPECT_EQ(target->hitPoints(), 50);
        // Status 9 is bits 8 and 1. heal1 cures bit 1 alone, so the result names just that bit and
        // 8 stays on the target.
        EXPECT_EQ(result.statusRemoved, 1u);
        EXPECT_EQ(target->status(), 8u);
        EXPECT_TRUE(result.succeeded);
        EXPECT_FALSE(result.isPhysical);
        // Healing works without a caster, and the result passes the null on as its source.
        EXPECT_EQ(result.source, nullptr);
        EXPECT_EQ(result.target, target.get());
    }
}

TEST_F(SpellTest, HealingAmountGrowsWithTheRoll) {
    // The amounts fit a power of 40 scaled by 1 + roll / 4 with the fraction cut off: 40 × 1.125 =
    // 45, while 0.9999 gives 49.99 and so 49.
    struct {
        double roll;
        s32 healed;
    } rows[] = {{0.0, 40}, {0.5, 45}, {0.9999, 49}};
    for (const auto& row : rows) {
        // The large maximum keeps the cap on missing points out of the way, so the amount shows
        // the roll alone.
        Owned<Combatant> target(combatantFromText("{\"maximumHitPoints\": 500, \"hitPoints\": 1}"));
        mRandom->pushRoll(row.roll);
        BattleResult result = spell("heal1")->apply(nullptr, target, nullptr);
        EXPECT_EQ(result.hitPointDamage, -row.healed) << row.roll;
        EXPECT_EQ(target->hitPoints(), 1 + row.healed);
    }
}

TEST_F(SpellTest, AFallenTargetIsLeftAloneUnlessTheSpellTargetsTheDead) {
    Owned<Combatant> target(combatantFromText("{\"maximumHitPoints\": 50, \"hitPoints\": 0, \"status\": 1}"));
    // No roll is queued for this cast. It still counts as succeeded although nothing changes, and
    // even status 1, which heal1 cures on the living, stays.
    BattleResult untouched = spell("heal1")->apply(nullptr, target, nullptr);
    EXPECT_TRUE(untouched.succeeded);
    EXPECT_EQ(untouched.hitPointDamage, 0);
    EXPECT_EQ(target->hitPoints(), 0);
    EXPECT_EQ(target->status(), 1u);

    // The same target can be used again because the first cast left it at 0, so the 20 points
    // restored are also its final hit points.
    mRandom->pushRoll(0.0);
    BattleResult revived = spell("revive")->apply(nullptr, target, nullptr);
    EXPECT_EQ(revived.hitPointDamage, -20);
    EXPECT_EQ(target->hitPoints(), 20);
}

TEST_F(SpellTest, SacrificeHealsAnAllyButFellsItsOwnCaster) {
    Owned<Combatant> caster(combatantFromText("{\"maximumHitPoints\": 50}"));
    Owned<Combatant> ally(combatantFromText("{\"maximumHitPoints\": 50, \"hitPoints\": 10}"));
    // On an ally the spell is an ordinary heal: 10 + 30 = 40, short of the maximum of 50, at no
    // cost to the caster.
    mRandom->pushRoll(0.0);
    BattleResult healed = spell("sacrifice")->apply(caster, ally, nullptr);
    EXPECT_EQ(healed.hitPointDamage, -30);
    EXPECT_EQ(caster->hitPoints(), 50);

    // Cast on oneself, the spell takes another path with no roll queued. The points drop to 0, and
    // the fall is reported only as a status bit in the result: it is neither counted as damage nor
    // stored in the caster's own status.
    BattleResult fallen = spell("sacrifice")->apply(caster, caster, nullptr);
    EXPECT_EQ(fallen.statusAdded, 0x100000u);
    EXPECT_EQ(fallen.hitPointDamage, 0);
    EXPECT_EQ(caster->hitPoints(), 0);
    EXPECT_EQ(caster->status(), 0u);

    // An inescapable caster cannot be felled by its own sacrifice.
    Owned<Combatant> boss(combatantFromText("{\"maximumHitPoints\": 50, \"inescapable\": true}"));
    spell("sacrifice")->apply(boss, boss, nullptr);
    EXPECT_EQ(boss->hitPoints(), 50);
}

TEST_F(SpellTest, AttackDamageFromPowerWeaponTermDefenseAndAffinity) {
    // Attack power is strength / 2, defense vitality / 2.
    struct {
        // The rows follow power + attackMultiplier × (weapon − defense), then doubled by a
        // weakness and halved by a strength. With a weapon roll of 0.0 the weapon counts 1.875
        // times the attack power, so strength 40 gives 20 × 1.875 = 37.5, cut to 37.
        const char* name;
        const char* spell;
        // Null means no caster. The weapon then counts as 0 while the defense still applies: 10 +
        // 1 × (0 − 4) = 6.
        const char* caster;
        const char* target;
        // Fractions are cut toward zero on both sides, so 11 / 2 gives 5 and −7 / 2 gives −3. The
        // doubling comes before the halving: 11 becomes 22 and then 11 again, where halving first
        // would end at 10.
        s32 damage;
    } rows[] = {
        // 10 + 1 × (37 − 50) = −3: the target gains 3.
        {"negative damage heals", "{\"type\": \"attacking\", \"power\": 10, \"attackMultiplier\": 1}",
         "{\"strength\": 40}", "{\"vitality\": 100}", -3},
        // 0.5 × (37 − 50) = −6.5 truncates toward zero.
        {"negative truncates", "{\"type\": \"attacking\", \"attackMultiplier\": 0.5}", "{\"strength\": 40}",
         "{\"vitality\": 100}", -6},
        // −7 halved by a strong affinity is −3.
        {"negative halves", "{\"type\": \"attacking\", \"attackMultiplier\": 1, \"affinity\": \"fire\"}",
         "{\"strength\": 40}", "{\"vitality\": 88, \"strongVersus\": \"fire\"}", -3},
        {"weak doubles", "{\"type\": \"attacking\", \"power\": 10, \"affinity\": \"fire\"}", "{}",
         "{\"weakVersus\": \"fire\"}", 20},
        {"strong halves", "{\"type\": \"attacking\", \"power\": 11, \"affinity\": \"fire|ice\"}", "{}",
         "{\"strongVersus\": \"ice\"}", 5},
        {"weak then strong", "{\"type\": \"attacking\", \"power\": 11, \"affinity\": \"fire\"}", "{}",
         "{\"weakVersus\": \"fire\", \"strongVersus\": \"fire\"}", 11},
        {"other element", "{\"type\": \"attacking\", \"power\": 10, \"affinity\": \"earth\"}", "{}",
         "{\"weakVersus\": \"fire\"}", 10},
        {"multiplier 0 ignores the weapon", "{\"type\": \"attacking\", \"power\": 10}", "{\"strength\": 200}",
         "{\"vitality\": 0}", 10},
        {"no caster has no weapon", "{\"type\": \"attacking\", \"power\": 10, \"attackMultiplier\": 1}", nullptr,
         "{\"vitality\": 8}", 6},
    };
    for (const auto& row : rows) {
        Owned<Combatant> caster(row.caster ? combatantFromText(row.caster) : nullptr);
        // Starting at half the maximum leaves room both ways, so neither a blow nor a gain is cut
        // off at 0 or 100.
        Owned<Combatant> target(combatantFromTexts(row.target, "{\"maximumHitPoints\": 100, \"hitPoints\": 50}"));
        // The first two rolls put power and weapon at their lowest, factors 1 and 1.875. The third
        // is the status roll.
        mRandom->pushRoll(0.0);
        mRandom->pushRoll(0.0);
        mRandom->pushRoll(0.99);
        BattleResult result = cast("blast", row.spell, caster, target);
        EXPECT_EQ(result.hitPointDamage, row.damage) << row.name;
        EXPECT_EQ(target->hitPoints(), 50 - row.damage) << row.name;
    }
}

TEST_F(SpellTest, AttackRollsComeInOrderBeforeAndAfterTheWeaponTerm) {
    // First roll on the spell's power (20 × 1.25 = 25), second on the weapon (20 × 2.125 = 42).
    Owned<Combatant> caster(combatantFromText("{\"strength\": 40}"));
    Owned<Combatant> target(combatantFromText("{\"maximumHitPoints\": 500, \"vitality\": 20}"));
    mRandom->pushRoll(0.999999);
    mRandom->pushRoll(0.0);
    mRandom->pushRoll(0.99);
    BattleResult first = cast("blast", "{\"type\": \"attacking\", \"power\": 20, \"attackMultiplier\": 1}", caster, target);
    // A roll stays below 1, so the power comes out just under 25 and is cut to 24. With 37 from
    // the weapon at its lowest and 10 off for vitality 20, the damage is 51.
    EXPECT_EQ(first.hitPointDamage, 24 + 37 - 10);
    // The extremes are now swapped, which gives 52 instead of 51. Drawing the two rolls in the
    // other order would therefore fail both checks.
    mRandom->pushRoll(0.0);
    mRandom->pushRoll(0.999999);
    mRandom->pushRoll(0.99);
    BattleResult second = cast("blast", "{\"type\": \"attacking\", \"power\": 20, \"attackMultiplier\": 1}", caster, target);
    EXPECT_EQ(second.hitPointDamage, 20 + 42 - 10);
}

TEST_F(SpellTest, HugeAmountsSaturateAndNeverTurnABlowIntoAHeal) {
    // Each amount runs past 32 bits: the largest power scaled by its roll and doubled for fire, a
    // weapon term times 1e30, and the smallest power scaled further down. If such a value wrapped,
    // it would change sign and swap harm for healing.
    struct {
        const char* name;
        const char* spell;
        s32 damage;
    } rows[] = {
        {"huge power", "{\"type\": \"attacking\", \"power\": 2147483647, \"affinity\": \"fire\"}", kMaxInt},
        {"huge multiplier", "{\"type\": \"attacking\", \"power\": 5, \"attackMultiplier\": 1e30}", kMaxInt},
        {"huge negative power", "{\"type\": \"attacking\", \"power\": -2147483648}", std::numeric_limits<s32>::min()},
    };
    for (const auto& row : rows) {
        Owned<Combatant> caster(combatantFromText("{\"strength\": 2000000000}"));
        Owned<Combatant> target(combatantFromText("{\"maximumHitPoints\": 100, \"weakVersus\": \"fire\"}"));
        mRandom->pushRoll(0.99);
        mRandom->pushRoll(0.99);
        mRandom->pushRoll(0.99);
        BattleResult result = cast("blast", row.spell, caster, target);
        EXPECT_EQ(result.hitPointDamage, row.damage) << row.name;
        // The result keeps the whole saturated amount, not the 100 points the target had to lose.
        // The huge negative damage is a gain, and a target already at its maximum stays at 100.
        EXPECT_EQ(target->hitPoints(), row.damage > 0 ? 0 : 100) << row.name;
    }
}

TEST_F(SpellTest, ANotANumberMultiplierDealsOnlyItsPower) {
    Owned<KFDictionary> entry(dictionaryFromText("{\"type\": \"attacking\", \"power\": 7}"));
    // JSON has no way to write NaN, so the number is put into the dictionary by hand before the
    // spell is made from it.
    Owned<KFNumber> nan(new KFNumber(std::nan("")));
    entry->setObjectForKey(nan.get(), "attackMultiplier");
    Owned<Spell> made(new Spell("blast", entry));
    Owned<Combatant> target(combatantFromText("{\"maximumHitPoints\": 100}"));
    for (int i = 0; i < 3; i++) {
        mRandom->pushRoll(0.0);
    }
    BattleResult result = made->apply(nullptr, target, nullptr);
    // The NaN term takes the power of 7 with it: the damage is expected to be 0 and the target to
    // keep all its points.
    EXPECT_EQ(result.hitPointDamage, 0);
    EXPECT_EQ(target->hitPoints(), 100);
}

TEST_F(SpellTest, StatusIsGivenByTheThirdRollUnlessTheTargetsAffinityDecides) {
    // bolt gives status 8 when the roll is strictly below one half, so 0.49 gives it and 0.5 does
    // not. A weakness gives it even at 0.9999, and a strength keeps it off even at 0.0.
    struct {
        const char* target;
        double statusRoll;
        // Counts only newly given bits, so a target that is already blind reports 0 although a
        // roll of 0.0 would pass. The robe and buckler also keep the status off at 0.0.
        u32 added;
    } rows[] = {
        {"{}", 0.49, 8},
        {"{}", 0.5, 0},
        {"{\"weakVersus\": \"statuseffects\"}", 0.9999, 8},
        {"{\"strongVersus\": \"status\"}", 0.0, 0},
        {"{\"status\": \"blind\"}", 0.0, 0},
        {"{\"armor\": \"robe\", \"shield\": \"buckler\"}", 0.0, 0},
    };
    for (const auto& row : rows) {
        Owned<Combatant> target(combatantFromTexts(row.target, "{\"maximumHitPoints\": 100}"));
        // The attack takes its two rolls first; without them the status roll would be spent on the
        // power.
        mRandom->pushRoll(0.0);
        mRandom->pushRoll(0.0);
        mRandom->pushRoll(row.statusRoll);
        BattleResult result = spell("bolt")->apply(nullptr, target, nullptr);
        EXPECT_EQ(result.statusAdded, row.added) << row.target << " roll " << row.statusRoll;
    }
}

TEST_F(SpellTest, FocusChargesTheCasterUpToThree) {
    struct {
        s32 focus;
        s32 after;
        // The percentage is 100 × 2 to the power of the new focus: 1 reads 200% and 3 reads 800%.
        // A cast at the limit of 3 repeats the same text.
        const char* text;
    } rows[] = {
        {0, 1, "$sourceName's focus charges up to 200%!"},
        {2, 3, "$sourceName's focus charges up to 800%!"},
        {3, 3, "$sourceName's focus charges up to 800%!"},
    };
    for (const auto& row : rows) {
        Owned<Combatant> caster(combatantFromText("{\"maximumHitPoints\": 10}"));
        caster->setFocus(row.focus);
        BattleResult result = spell("focus")->apply(caster, caster, nullptr);
        EXPECT_EQ(caster->focus(), row.after);
        EXPECT_EQ(text(result.text), row.text);
        // A charge must not use up the focus it has just added.
        EXPECT_FALSE(result.consumesFocus);
        EXPECT_TRUE(result.isSpecial);
    }
}

TEST_F(SpellTest, BreakFocusRollsOnlyAgainstAFocusedTarget) {
    struct {
        const char* target;
        s32 focus;
        // An unfocused target is settled without a roll. With focus a roll is drawn even where
        // affinity decides, so 0.9999 still breaks a weak target and 0.0 still fails on a strong
        // one.
        bool rolls;
        double roll;
        s32 after;
        const char* text;
    } rows[] = {
        {"{}", 0, false, 0.0, 0, "$targetName was unshaken!"},
        {"{}", 2, true, 0.49, 0, "$targetName's focus was destroyed!"},
        {"{}", 2, true, 0.5, 2, "$targetName was unshaken!"},
        {"{\"weakVersus\": 1}", 1, true, 0.9999, 0, "$targetName's focus was destroyed!"},
        {"{\"strongVersus\": 1}", 3, true, 0.0, 3, "$targetName was unshaken!"},
    };
    for (const auto& row : rows) {
        Owned<Combatant> target(combatantFromTexts(row.target, "{\"maximumHitPoints\": 10}"));
        target->setFocus(row.focus);
        if (row.rolls) {
            mRandom->pushRoll(row.roll);
        }
        BattleResult result = spell("breakFocus")->apply(nullptr, target, nullptr);
        EXPECT_EQ(target->focus(), row.after) << row.target << " " << row.focus;
        EXPECT_EQ(text(result.text), row.text);
        // A queued roll left undrawn would set the two counts apart, and the next row would then
        // draw it in place of its own.
        EXPECT_EQ(mRandom->drawn(), mRandom->scripted());
    }
}

TEST_F(SpellTest, StealMovesTheItemFromTargetToCaster) {
    Owned<Combatant> thief(combatantFromText("{\"items\": [], \"luck\": 0}"));
    Owned<Combatant> target(combatantFromText(
        "{\"maximumHitPoints\": 10, \"items\": [{\"item\": \"gem\", \"stealRate\": 0.05}, \"potion\"]}"));
    // The roll of 0.2 is too high for the gem's 0.05 but below the potion's 0.25, so the second
    // item is the one taken.
    mRandom->pushRoll(0.2);
    BattleResult result = spell("thief_steal")->apply(thief, target, nullptr);
    EXPECT_TRUE(result.stealAttempted);
    EXPECT_EQ(result.stolenItem, item("potion"));
    EXPECT_TRUE(thief->items()->containsItem(item("potion")));
    EXPECT_FALSE(target->items()->containsItem(item("potion")));
    EXPECT_TRUE(target->items()->containsItem(item("gem")));

    // The gem is still there, so this is a failed try and not an empty pocket. The attempt is
    // reported all the same, with a null item.
    mRandom->pushRoll(0.9);
    BattleResult empty = spell("thief_steal")->apply(thief, target, nullptr);
    EXPECT_TRUE(empty.stealAttempted);
    EXPECT_EQ(empty.stolenItem, nullptr);
}

TEST_F(SpellTest, StealMultiplierAddsTheCastersLuck) {
    // Multiplier 0.5 + 99 × 0.5 / 99 = 1: a roll of 0.2 beats the potion's 0.25.
    Owned<Combatant> thief(combatantFromText("{\"items\": [], \"luck\": 99}"));
    Owned<Combatant> target(combatantFromText("{\"maximumHitPoints\": 10, \"items\": [\"potion\"]}"));
    mRandom->pushRoll(0.2);
    BattleResult lucky = cast("mug", "{\"stealRate\": 0.5}", thief, target);
    EXPECT_EQ(lucky.stolenItem, item("potion"));
    Owned<Combatant> unlucky(combatantFromText("{\"items\": []}"));
    // The lucky thief took the only potion, so it has to be put back or the second cast would fail
    // for lack of anything to steal.
    target->addItem(item("potion"));
    mRandom->pushRoll(0.2);
    // With no luck to add, the multiplier stays at 0.5 and the potion's chance is 0.25 × 0.5 =
    // 0.125, which a roll of 0.2 misses.
    EXPECT_EQ(cast("mug", "{\"stealRate\": 0.5}", unlucky, target).stolenItem, nullptr);
}

TEST_F(SpellTest, CaptureChanceFallsWithTheTargetsHitPoints) {
    struct {
        // The chance fits 0.5 × (1 − hit points / maximum): 0.25 at 50 of 100, 0.45 at 10 of 100,
        // and 0 at full points, where even a roll of 0.0 fails.
        const char* target;
        double roll;
        bool captured;
        // Not the same as captured: a miss at 50 or 100 of 100 points still counts as succeeded,
        // while a miss at 10 of 100 does not.
        bool succeeded;
    } rows[] = {
        {"{\"maximumHitPoints\": 100, \"hitPoints\": 50}", 0.2499, true, true},
        {"{\"maximumHitPoints\": 100, \"hitPoints\": 50}", 0.25, false, true},
        {"{\"maximumHitPoints\": 100}", 0.0, false, true},
        {"{\"maximumHitPoints\": 100, \"hitPoints\": 10}", 0.46, false, false},
        {"{\"maximumHitPoints\": 100, \"hitPoints\": 10}", 0.44, true, true},
        // A maximum of 0 counts as a share of 0: the full rate.
        {"{\"maximumHitPoints\": 0, \"hitPoints\": 5}", 0.49, true, true},
    };
    for (const auto& row : rows) {
        Owned<Combatant> target(combatantFromText(row.target));
        mRandom->pushRoll(row.roll);
        BattleResult result = spell("captureNet")->apply(nullptr, target, nullptr);
        EXPECT_TRUE(result.captureAttempted);
        EXPECT_EQ(result.captured, row.captured) << row.target << " roll " << row.roll;
        EXPECT_EQ(result.succeeded, row.succeeded) << row.target << " roll " << row.roll;
    }
}

TEST_F(SpellTest, CaptureSkipsInescapableTargetsAndANegativeRateAlwaysCaptures) {
    Owned<Combatant> boss(combatantFromText("{\"maximumHitPoints\": 100, \"hitPoints\": 1, \"inescapable\": true}"));
    // At 1 of 100 points the chance would be close to its highest, yet no attempt is even
    // recorded.
    BattleResult refused = spell("captureNet")->apply(nullptr, boss, nullptr);
    EXPECT_FALSE(refused.captureAttempted);
    Owned<Combatant> rat(combatantFromText("{\"maximumHitPoints\": 100}"));
    // The rat has full hit points, where a positive rate would have no chance, and no roll is
    // queued.
    BattleResult snared = spell("snare")->apply(nullptr, rat, nullptr);
    EXPECT_TRUE(snared.captureAttempted);
    EXPECT_TRUE(snared.captured);
    EXPECT_TRUE(snared.isSpecial);
}

TEST_F(SpellTest, SeveralTypeBitsActInOrderOnOneResult) {
    Owned<Combatant> target(combatantFromText(
        "{\"maximumHitPoints\": 100, \"hitPoints\": 50, \"maximumMagicPoints\": 100, \"magicPoints\": 50,"
        " \"items\": [\"potion\"]}"));
    Owned<Combatant> thief(combatantFromText("{\"items\": []}"));
    // Heal on 0.0 (+10), magic on 0.5 (+11), attack on 0.0, 0.0, status 0.99, steal 0.0.
    for (double roll : {0.0, 0.5, 0.0, 0.0, 0.99, 0.0}) {
        mRandom->pushRoll(roll);
    }
    // The spell has no attackMultiplier, but the attack still takes two rolls. Were the weapon
    // roll skipped, the status check would get 0.0 instead of 0.99 and mute would be given.
    BattleResult result = cast("storm",
        "{\"type\": \"healing|magicheal|attacking\", \"power\": 10, \"stealRate\": 1, \"status\": \"mute\"}", thief,
        target);
    EXPECT_EQ(result.magicPointDamage, -11);
    EXPECT_EQ(target->magicPoints(), 61);
    // The attack's damage replaces the healed amount in the result, and the points show both.
    EXPECT_EQ(result.hitPointDamage, 10);
    // 50 + 10 healed − 10 struck.
    EXPECT_EQ(target->hitPoints(), 50);
    EXPECT_EQ(result.statusAdded, 0u);
    EXPECT_EQ(result.stolenItem, item("potion"));
}

TEST_F(SpellTest, ExitAndWarpFailWithoutAMapAndEffectlessSpellsAreSpecial) {
    Owned<Combatant> target(combatantFromText("{\"maximumHitPoints\": 10}"));
    for (const char* key : {"exit", "warp"}) {
        BattleResult result = spell(key)->apply(target, target, item("potion"));
        EXPECT_FALSE(result.succeeded) << key;
        EXPECT_TRUE(result.isSpecial) << key;
    }
    // Nothing in this type heals, harms or steals, so the cast only marks its result as special.
    EXPECT_TRUE(cast("idle", "{\"type\": \"battle|field\"}", target, target).isSpecial);
    EXPECT_FALSE(cast("idle", "{\"type\": \"battle|field\"}", target, target).stealAttempted);
}

namespace {

// The game's exit and warp as a spell reaches them: every call written down, each answered yes.
class RecordingExitAndWarp : public ExitAndWarpSpells {
public:
    bool canCastExit() override { return note("canCastExit"); }
    bool castExit() override { return note("castExit"); }
    bool canCastWarp() override { return note("canCastWarp"); }
    // The item's key is joined to the call, so the log shows whether the item given to apply
    // really arrived.
    bool castWarp(Item* item) override { return note(item ? "castWarp:" + text(item->key()) : "castWarp"); }
    bool note(const std::string& call) {
        calls.push_back(call);
        return true;
    }
    std::vector<std::string> calls;
};

} // namespace

TEST_F(SpellTest, ExitAndWarpGoThroughTheRegisteredSpellsAndFailWithoutThem) {
    Owned<Combatant> target(combatantFromText("{\"maximumHitPoints\": 10}"));
    ExitAndWarpSpells* before = ExitAndWarpSpells::shared();
    // Holds a reference of its own, so the earlier object survives while others are registered in
    // its place.
    if (before)
        before->retain();
    Owned<RecordingExitAndWarp> game(new RecordingExitAndWarp());
    struct {
        const char* name;
        ExitAndWarpSpells* registered;
        bool answer;
        // One list covers both spells: isUsableOn asks canCast, and apply goes straight to the
        // cast without asking again. With nothing registered no call is made and all four answers
        // are no.
        std::vector<std::string> calls;
    } rows[] = {
        {"the game's spells", game, true, {"canCastExit", "castExit", "canCastWarp", "castWarp:potion"}},
        {"no game", nullptr, false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExitAndWarpSpells::setShared(row.registered);
        // The recorder is shared by both rows, so the second would otherwise still show the calls
        // of the first.
        game->calls.clear();
        std::vector<bool> answers;
        for (const char* key : {"exit", "warp"}) {
            answers.push_back(spell(key)->isUsableOn(target));
            answers.push_back(spell(key)->apply(target, target, item("potion")).succeeded);
        }
        EXPECT_EQ(answers, std::vector<bool>(4, row.answer));
        EXPECT_EQ(game->calls, row.calls);
    }
    // Puts the earlier object, or null, back for the tests that follow, before the extra reference
    // is given up.
    ExitAndWarpSpells::setShared(before);
    if (before)
        before->release();
}

