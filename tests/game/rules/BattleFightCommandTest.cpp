/*
 * Executes fight commands directly and checks what they leave behind: lines and commands in the
 * queue, sounds, and calls on the battle field. A running line or holdQueue() keeps the handler
 * busy, so that results stay queued where they can be read instead of playing. The random values
 * are pushed just before execute() and must match the order of the draws: a hit takes a hit roll,
 * a critical roll, a damage roll and then sound picks, while a miss takes the hit roll and one
 * pick.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/rules/BattleFightCommand.h"
#include "game/rules/RuleTables.h"
#include "support/BattleTestSupport.h"

using battletest::BattleTest;
using battletest::CommandRunTest;
using battletest::Owned;

TEST_F(BattleTest, AFightWithNoTargetLeftFinishesWithoutAnAttack) {
    Owned<Battle> battle(newBattle());
    Owned<Combatant> harlo(combatant(R"({"name": "Harlo", "maximumHitPoints": 30, "strength": 20})"));
    Owned<Combatant> bat(combatant(R"({"name": "Bat", "maximumHitPoints": 30})"));
    battle->combatants()->addPartyMember(harlo, nullptr);
    battle->combatants()->addEnemy(bat, nullptr);
    // Harlo is put on the turn list so that the check below has something to see removed: the list
    // must be empty once the fight has executed.
    battle->combatants()->addToTurnList(harlo);
    bat->setHitPoints(0);
    // A line runs, so what the fight leaves behind stays in the queue.
    Owned<BattleTextCommand> running(new BattleTextCommand(battle->commandHandler(), "running", 0));
    battle->commandHandler()->addCommand(running);
    // Bat is the only enemy and has 0 hit points, so the first row leaves nobody on that side to
    // strike instead; the second gives the fight no target to begin with.
    for (Combatant* target : {bat.get(), static_cast<Combatant*>(nullptr)}) {
        SCOPED_TRACE(target ? "a fallen side" : "no target at all");
        mLog.entries.clear();
        Owned<BattleFightCommand> fight(
            new BattleFightCommand(battle->commandHandler(), KFString("$sourceName swings.")));
        fight->setSourceCombatant(harlo);
        fight->setTargetCombatant(target);
        fight->execute();
        EXPECT_TRUE(fight->isFinished());
        EXPECT_TRUE(mLog.entries.empty());
        EXPECT_EQ(battle->combatants()->turnList().count(), 0u);
        // The queue does not count the running line, so 0 means that the fight added neither a
        // result line nor a follow-up.
        EXPECT_EQ(battle->commandHandler()->queue().count(), 0u);
    }
    EXPECT_EQ(bat->hitPoints(), 0);
    // The running line was never finished, so it is taken out by hand before the battle is let go.
    battle->commandHandler()->removeAllCommands();
}

TEST_F(BattleTest, AFightersPoisonTickFollowsItsResultLines) {
    Owned<Battle> battle(newBattle());
    Owned<Combatant> harlo(
        combatant(R"({"name": "Harlo", "maximumHitPoints": 30, "strength": 20, "status": "poison"})"));
    Owned<Combatant> bat(combatant(R"({"name": "Bat", "maximumHitPoints": 50})"));
    battle->combatants()->addPartyMember(harlo, nullptr);
    battle->combatants()->addEnemy(bat, nullptr);
    Owned<BattleTextCommand> running(new BattleTextCommand(battle->commandHandler(), "running", 0));
    battle->commandHandler()->addCommand(running);
    Owned<BattleFightCommand> fight(new BattleFightCommand(battle->commandHandler(), KFString("")));
    fight->setSourceCombatant(harlo);
    fight->setTargetCombatant(bat);
    // In order: 0 hits, 0.99 is no critical, 0 goes to the damage roll, which gives 18 at strength
    // 20, and the last value picks the sound. The poison needs no value, since its command is only
    // queued here.
    mRandom->pushRoll(0);
    mRandom->pushRoll(0.99);
    mRandom->pushRoll(0);
    mRandom->push(0);
    fight->execute();
    const KFArray& queue = battle->commandHandler()->queue();
    // This has to stop the test on a mismatch, because the lines below read both entries by index.
    ASSERT_EQ(queue.count(), 2u);
    EXPECT_EQ(rulestest::text(static_cast<BattleTextCommand*>(queue.objectAtIndex(0))->text()),
              "Bat is hit for 18 damage!");
    EXPECT_EQ(rulestest::text(queue.objectAtIndex(1)->className()), "BattlePoisonDamageCommand");
    EXPECT_TRUE(fight->resetsFocus());
    battle->commandHandler()->removeAllCommands();
}

TEST_F(CommandRunTest, AMissPlaysTheMissSoundRandPicksAndAHitTheAttackersSound) {
    // A high roll fails either check: 0.99 as the first draw is a miss, and as the second it is a
    // hit without a critical.
    const u32 noCritical = rulestest::valueForRoll(0.99);
    struct {
        const char* name;
        const char* weapon;
        std::vector<u32> draws;
        const char* line;
        std::vector<std::string> sounds;
    } rows[] = {
        // A miss: the hit roll, then the sound's pick.
        {"a miss, 2", "", {rulestest::valueForRoll(0.99), 2}, "Harlo completely misses!", {"sfxMiss3"}},
        {"a miss, 7", "", {rulestest::valueForRoll(0.99), 7}, "Harlo completely misses!", {"sfxMiss4"}},
        // A hit: hit, critical and damage rolls, then the punch's pick and the weapon's.
        {"a bare hand", "", {0, noCritical, 0, 1}, "Bat is hit for ", {"sfxPunch2"}},
        {"a sword", R"(, "weapon": "sword")", {0, noCritical, 0, 1, 1}, "Bat is hit for ", {"sfxSlash2"}},
    };
    // The picks wrap around the number of sounds: with four miss sounds, 2 gives the third, and 7
    // leaves 3 and gives the fourth. The sword row draws a pick for the punch as well, though only
    // the slash is heard.
    battletest::SoundCheck sounds(
        {"sfxMiss1", "sfxMiss2", "sfxMiss3", "sfxMiss4", "sfxPunch1", "sfxPunch2", "sfxSlash1", "sfxSlash2"});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        Combatant* harlo = member(std::string(R"({"name": "Harlo", "maximumHitPoints": 30, "strength": 20)") +
                                  row.weapon + "}");
        Combatant* bat = enemy(R"({"name": "Bat", "maximumHitPoints": 50})");
        holdQueue();
        for (u32 value : row.draws) {
            mRandom->push(value);
        }
        // The recorder is shared by all rows, so the sounds of the row before must go first.
        sounds.clear();
        aimed(new BattleFightCommand(handler(), KFString("")), harlo, bat)->execute();
        EXPECT_EQ(sounds.played(), row.sounds);
        std::vector<std::string> lines = queued();
        ASSERT_EQ(lines.size(), 1u);
        // Only the start is compared, because the damage that ends a hit's line is not what this
        // test is about.
        EXPECT_EQ(lines[0].compare(0, strlen(row.line), row.line), 0) << lines[0];
    }
}

// The field shows who strikes: a member's sword slash over the enemy it aims at, an enemy's own
// attack; an enemy that loses hit points blinks after it. A battle without a field plays nothing.
TEST_F(CommandRunTest, AFightPlaysTheStrikeOnTheFieldAndTheDamageOfAHurtEnemy) {
    const u32 noCritical = rulestest::valueForRoll(0.99);
    // The same value as above under a second name: what it means depends on whether it is drawn
    // first or second.
    const u32 miss = rulestest::valueForRoll(0.99);
    // The strike is shown whether or not it lands, so a miss differs from a hit only by the
    // missing damage call. An enemy's hit has no such call either, because the one hurt is a
    // member.
    struct {
        const char* name;
        bool enemyStrikes;
        std::vector<u32> draws;
        std::vector<std::string> played;
    } rows[] = {
        {"a member's hit", false, {0, noCritical, 0, 1}, {"effect:SwordSlash.png:Harlo>Bat", "damage:Bat"}},
        {"a member's miss", false, {miss, 2}, {"effect:SwordSlash.png:Harlo>Bat"}},
        {"an enemy's hit", true, {0, noCritical, 0, 1}, {"attack:Bat"}},
        {"an enemy's miss", true, {miss, 2}, {"attack:Bat"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        Combatant* harlo = member(R"({"name": "Harlo", "maximumHitPoints": 30, "strength": 20})");
        Combatant* bat = enemy(R"({"name": "Bat", "maximumHitPoints": 50, "strength": 20})");
        // Each row asks for a field of its own, so the recorded calls belong to that row's strike
        // alone.
        battletest::RecordingBattleField* field = giveField();
        holdQueue();
        for (u32 value : row.draws) {
            mRandom->push(value);
        }
        if (row.enemyStrikes) {
            aimed(new BattleFightCommand(handler(), KFString("")), bat, harlo)->execute();
        } else {
            aimed(new BattleFightCommand(handler(), KFString("")), harlo, bat)->execute();
        }
        EXPECT_EQ(field->calls, row.played);
    }
}
