/*
 * Runs cast commands in a prepared battle and checks the lines they show and queue, the magic
 * points paid and the calls made on the battle field. A test creates the members and enemies,
 * holds the queue, supplies zeros for the random draws and then executes the command. The casting
 * line is read through shown() and the results through queued(), since they wait in the queue
 * behind the cast. With the draws fixed, each damage figure follows from the caster's attack and
 * the target's vitality alone.
 */
#include <gtest/gtest.h>

#include "game/rules/BattleCastCommand.h"
#include "game/rules/RuleTables.h"
#include "game/rules/Spell.h"
#include "support/BattleTestSupport.h"

using battletest::CommandRunTest;
using battletest::Owned;

namespace {

typedef std::vector<std::string> Lines;

const char* const kCasting = "$sourceName casts $spellName on $targetName.";

// A caster whose attack power makes a power-0 spell deal 30 less the target's defense.
const char* const kCaster = R"({"name": "Harlo", "maximumHitPoints": 30, "strength": 32,
                                "maximumMagicPoints": 10})";

// The text in more goes in just before the closing brace, so it has to start with a comma. Defense
// comes out as half the vitality: 20 gives 10, and a hit of 30 then does 20 damage.
std::string foe(const char* name, int vitality, const char* more = "") {
    return std::string("{\"name\": \"") + name + "\", \"maximumHitPoints\": 50, \"vitality\": " +
           std::to_string(vitality) + more + "}";
}

class BattleCastTest : public CommandRunTest {
protected:
    BattleCastCommand* cast(const char* spellKey, Combatant* source, Combatant* target) {
        return aimed(new BattleCastCommand(handler(), spell(spellKey), KFString(kCasting)), source, target);
    }
};

} // namespace

// On the field each enemy hurt shows the spell's animation as it is cast on; the damage blinks
// follow with the lines that name each target, and the average line names none.
TEST_F(BattleCastTest, AGroupAttackOnFourOrMoreShowsOnlyTheAverageAndOnFewerEachTarget) {
    // The average over five is (20 + 22 + 18 + 25 + 15) / 5 = 20. That row uses three draws a
    // target, the row of three enemies four, because only there is a counter rolled.
    struct {
        const char* name;
        std::vector<int> vitalities;
        Lines lines;
        int draws;
        Lines played;
    } rows[] = {
        // Defenses 10, 8, 12, 5, 15: damage 20, 22, 18, 25, 15.
        {"five enemies",
         {20, 16, 24, 10, 30},
         {"The enemy takes 20 average damage!"},
         15,
         {"effect:Quake:Harlo>Bat", "effect:Quake:Harlo>Slime", "effect:Quake:Harlo>Wolf", "effect:Quake:Harlo>Crab",
          "effect:Quake:Harlo>Imp"}},
        {"three enemies",
         {20, 16, 24},
         {"Bat takes 20 damage!", "Slime takes 22 damage!", "Wolf takes 18 damage!"},
         // Each target's counter roll is drawn though the rate is 0.
         12,
         {"effect:Quake:Harlo>Bat", "effect:Quake:Harlo>Slime", "effect:Quake:Harlo>Wolf", "damage:Bat", "damage:Slime",
          "damage:Wolf"}},
    };
    const char* names[] = {"Bat", "Slime", "Wolf", "Crab", "Imp"};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture, so the fighters and the log of the row before have to go
        // first.
        reset();
        Combatant* harlo = member(kCaster);
        for (size_t i = 0; i < row.vitalities.size(); i++) {
            enemy(foe(names[i], row.vitalities[i]));
        }
        battletest::RecordingBattleField* field = giveField();
        holdQueue();
        pushZeros(row.draws);
        cast("quake", harlo, nullptr)->execute();
        EXPECT_EQ(shown(), Lines{"Harlo casts Quake on the enemies."});
        EXPECT_EQ(queued(), row.lines);
        // Quake costs 5 of the 10 points once, however many enemies it hits.
        EXPECT_EQ(harlo->magicPoints(), 5);
        EXPECT_EQ(field->calls, row.played);
    }
}

TEST_F(BattleCastTest, AGroupHealShowsALineForEveryMemberFallenOnesToo) {
    Combatant* harlo = member(R"({"name": "Harlo", "maximumHitPoints": 30})");
    Combatant* mira = member(R"({"name": "Mira", "maximumHitPoints": 50})");
    Combatant* tam = member(R"({"name": "Tam", "maximumHitPoints": 50})");
    enemy(foe("Bat", 0));
    mira->setHitPoints(10);
    tam->setHitPoints(0);
    battletest::RecordingBattleField* field = giveField();
    holdQueue();
    pushZeros(6);
    cast("healAll", harlo, nullptr)->execute();
    // Harlo is at full health and gets the line for no effect. Tam starts at 0 and ends at 20, so
    // the heal also raises the fallen.
    EXPECT_EQ(queued(), (Lines{"Harlo was unaffected!", "Mira recovers 20 hit points!", "Tam recovers 20 hit points!"}));
    EXPECT_EQ(tam->hitPoints(), 20);
    // A heal on the members plays nothing on the enemies' field.
    EXPECT_EQ(field->calls, Lines{});
}

TEST_F(BattleCastTest, TheMagicPointsDecideAndAMuteCasterPaysNothing) {
    // A cost of 5 is met by exactly 5 points and missed by 4. The mute caster has enough with 9
    // but keeps them all, and neither failure uses a random draw or shows the casting line.
    struct {
        const char* name;
        int magicPoints;
        const char* status;
        Lines shownLines;
        Lines lines;
        int after;
        int draws;
    } rows[] = {
        {"exactly the cost", 5, "", {"Harlo casts Stab on Bat."}, {"Bat takes 20 damage!"}, 0, 4},
        {"mute", 9, "mute", {}, {"Harlo tried to cast a spell but was mute!"}, 9, 0},
        {"one short", 4, "", {}, {"Harlo tried to cast a spell but didn't have enough MP!"}, 4, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        Combatant* harlo = member(kCaster);
        Combatant* bat = enemy(foe("Bat", 20));
        harlo->setMagicPoints(row.magicPoints);
        // The text only says whether a status is set at all; the status applied is mute.
        if (row.status[0]) {
            harlo->setStatus(StatusMute);
        }
        holdQueue();
        pushZeros(row.draws);
        BattleCastCommand* command = cast("stab", harlo, bat);
        command->execute();
        EXPECT_TRUE(command->isFinished());
        EXPECT_EQ(shown(), row.shownLines);
        EXPECT_EQ(queued(), row.lines);
        EXPECT_EQ(harlo->magicPoints(), row.after);
    }
}

// A data file may give a spell any cost: the lowest integer pays the caster up to its maximum.
TEST_F(BattleCastTest, TheLowestCostFillsTheCastersMagicPointsWithoutOverflow) {
    Combatant* harlo = member(kCaster);
    Combatant* bat = enemy(foe("Bat", 20));
    harlo->setMagicPoints(3);
    KFDictionary* entry = rulestest::dictionaryFromText(
        R"({"name": "Boon", "type": "attacking|black", "attackMultiplier": 1, "magicCost": -2147483648})");
    Owned<Spell> boon(new Spell(KFString("boon"), entry));
    entry->release();
    // Written as a subtraction because 2147483648 does not fit an int, so its negative cannot be
    // written as a plain int literal.
    ASSERT_EQ(boon->magicCost(), -2147483647 - 1);
    holdQueue();
    pushZeros(4);
    BattleCastCommand* command = aimed(new BattleCastCommand(handler(), boon, KFString(kCasting)), harlo, bat);
    command->execute();
    EXPECT_TRUE(command->isFinished());
    EXPECT_EQ(shown(), Lines{"Harlo casts Boon on Bat."});
    EXPECT_EQ(queued(), Lines{"Bat takes 20 damage!"});
    // Taking the cost from 3 would give 2147483651, which is past the int range. The result has to
    // stop at the maximum of 10 instead.
    EXPECT_EQ(harlo->magicPoints(), 10);
}

TEST_F(BattleCastTest, ACounterAttackFollowsEachTargetThatCanAct) {
    Combatant* harlo = member(kCaster);
    enemy(foe("Bat", 20));
    Combatant* slime = enemy(foe("Slime", 16, R"(, "status": "sleep")"));
    holdQueue();
    pushZeros(8);
    cast("thorns", harlo, nullptr)->execute();
    // The counter stands directly behind the line of the target that makes it, before the next
    // target's line. Slime is asleep and makes none.
    EXPECT_EQ(queued(), (Lines{"Bat takes 20 damage!", "BattleFightCommand:Bat", "Slime takes 22 damage!"}));
    auto* counter = static_cast<BattleCommand*>(handler()->queue().objectAtIndex(1));
    EXPECT_EQ(counter->targetCombatant(), harlo);
    // 50 hit points less 22: sleep stops the counter, not the damage.
    EXPECT_EQ(slime->hitPoints(), 28);
}

TEST_F(BattleCastTest, WithNobodyLeftOrNoSpellOnlyTheCastingLineOrNothingShows) {
    Combatant* harlo = member(kCaster);
    Combatant* bat = enemy(foe("Bat", 20));
    // Capturing the only enemy leaves the group spell without a target.
    mBattle->combatants()->captureEnemy(bat, true);
    holdQueue();
    cast("quake", harlo, nullptr)->execute();
    EXPECT_EQ(shown(), Lines{"Harlo casts Quake on the enemies."});
    EXPECT_EQ(queued(), Lines{});
    // Clears the first cast's line, so that an empty log below speaks for the second command
    // alone.
    mLog.entries.clear();
    Owned<KFDictionary> unknown(rulestest::dictionaryFromText(R"({"action": "cast", "spell": "noSuchSpell"})"));
    BattleCommand* none = aimed(BattleCommand::commandWithDictionary(handler(), unknown), harlo, nullptr);
    none->execute();
    EXPECT_TRUE(none->isFinished());
    EXPECT_TRUE(mLog.entries.empty());
    // The cast at nobody still cost 5 of the 10 points; the unknown spell cost nothing more.
    EXPECT_EQ(harlo->magicPoints(), 5);
}
