/*
 * Takes a sleeping combatant through single turns and checks the line, the counted turns, the
 * status and what is queued behind. The roster keeps the number of turns slept; the command goes
 * by it to choose between sleeping on and waking, and the new number is kept there again. Without
 * a source the command finishes without a word.
 */
#include <gtest/gtest.h>

#include "game/rules/BattleSleepCommand.h"
#include "game/rules/RuleTables.h"
#include "support/BattleTestSupport.h"

using battletest::BattleTest;
using battletest::Owned;
using rulestest::text;
using rulestest::valueForRoll;

TEST_F(BattleTest, ASleeperSleepsItsFirstTurnWakesByChanceOnTheNextTwoAndSurelyOnTheFourth) {
    // Turn 0 sleeps on even at the lowest roll, which is drawn all the same. After one turn 0.24
    // wakes and 0.25 does not; after two, 0.1 wakes and 0.9 does not. After three the sleeper
    // wakes with no draw.
    struct {
        s32 turns;
        double roll;
        bool draws;
        const char* line;
        s32 turnsAfter;
    } rows[] = {
        {0, 0.0, true, "Harlo is still asleep!", 1},  {1, 0.24, true, "Harlo woke up!", 0},
        {1, 0.25, true, "Harlo is still asleep!", 2}, {2, 0.1, true, "Harlo woke up!", 0},
        {2, 0.9, true, "Harlo is still asleep!", 3},  {3, 0.0, false, "Harlo woke up!", 0},
    };
    Owned<Battle> battle(newBattle());
    Owned<Combatant> harlo(combatant(R"({"name": "Harlo", "maximumHitPoints": 150})"));
    battle->combatants()->addPartyMember(harlo, nullptr);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.turns);
        mLog.entries.clear();
        harlo->setStatus(StatusAsleep | StatusPoisoned);
        battle->combatants()->setSleepTurns(row.turns, harlo);
        if (row.draws) {
            mRandom->pushRoll(row.roll);
        }
        // The line holds the queue, so the sleeper's poison tick waits behind the sleeping turn.
        Owned<BattleTextCommand> hold(new BattleTextCommand(battle->commandHandler(), "hold", 0));
        // The handler is idle, so this line starts at once and becomes the current command; it is
        // not counted in the queue below.
        battle->commandHandler()->addCommand(hold);
        Owned<BattleSleepCommand> sleep(new BattleSleepCommand(battle->commandHandler()));
        sleep->setSourceCombatant(harlo);
        sleep->execute();
        EXPECT_EQ(mLog.entries,
                  (std::vector<std::string>{"show:hold", "line:hold", std::string("show:") + row.line}));
        EXPECT_EQ(battle->combatants()->sleepTurns(harlo), row.turnsAfter);
        // The sleeping bit goes exactly when the count returns to 0.
        EXPECT_EQ((harlo->status() & StatusAsleep) != 0, row.turnsAfter > 0);
        EXPECT_TRUE(sleep->isFinished());
        ASSERT_EQ(battle->commandHandler()->queue().count(), 1u);
        EXPECT_EQ(text(battle->commandHandler()->queue().objectAtIndex(0)->className()),
                  "BattlePoisonDamageCommand");
        battle->commandHandler()->removeAllCommands();
    }
}

TEST_F(BattleTest, ASleepingTurnWithoutASourceJustCompletes) {
    BattleCommandHandler handler(nullptr, nullptr);
    handler.setTextListener(&mLog);
    Owned<BattleSleepCommand> sleep(new BattleSleepCommand(&handler));
    sleep->execute();
    EXPECT_TRUE(sleep->isFinished());
    EXPECT_TRUE(mLog.entries.empty());
    // With no combatant set, the saved state holds the class name and nothing more.
    KFDictionary state = sleep->stateDictionary();
    EXPECT_EQ(text(state.objectForKey("class")->description()), "BattleSleepCommand");
    EXPECT_EQ(state.count(), 1u);
}
