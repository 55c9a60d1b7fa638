/*
 * Checks an attempt to run away from its line to its outcome. Executing the command shows the line
 * and starts a one-second timer; when that fires, a roll decides, and the result lands in the held
 * queue or, for an escaping enemy, in the roster. The tests move time by hand through
 * KFTimer::updateTimers() and push the roll before the timer is due.
 */
#include <gtest/gtest.h>

#include "game/rules/BattleRunCommand.h"
#include "support/BattleTestSupport.h"

using battletest::CommandRunTest;
using battletest::RecordingBattleScreen;

namespace {

typedef std::vector<std::string> Lines;

// The poison makes a failed run visible in the queue: the member's tick follows the refusal, while
// an escape leaves it out.
const char* const kPoisonedHarlo = R"({"name": "Harlo", "maximumHitPoints": 30, "status": "poison"})";
const char* const kBat = R"({"name": "Bat", "maximumHitPoints": 30})";

class BattleRunTest : public CommandRunTest {
protected:
    void TearDown() override {
        dropScreen();
        CommandRunTest::TearDown();
    }
    // Can be called repeatedly, since the pointer is nulled; both TearDown() and the row loop use
    // it. The screen lets go of the battle before it is released.
    void dropScreen() {
        if (mScreen) {
            mScreen->setBattle(nullptr);
            mScreen->release();
            mScreen = nullptr;
        }
    }
    BattleRunCommand* run(Combatant* source) {
        return aimed(new BattleRunCommand(handler(), KFString("$sourceName runs.")), source, nullptr);
    }
    RecordingBattleScreen* mScreen = nullptr;
};

} // namespace

TEST_F(BattleRunTest, TheRollASecondAfterTheLineDecidesTheEscape) {
    // A roll of 0.65 gets away and 0.66 does not. Whether the battle is inescapable matters after
    // the roll has succeeded, so a failed roll says there was no way out even there. The enemy
    // leaves the roster when the screen has a game behind it, and does so without a line.
    struct {
        const char* name;
        bool memberRuns;
        bool inescapable;
        bool gameRuns;
        double roll;
        Lines queue;
        bool enemyStays;
    } rows[] = {
        {"an escape, said once rolled, skips the poison tick",
         true,
         false,
         false,
         0.65,
         {"Harlo turned and ran away...", "BattleDismissCommand:"},
         true},
        {"no way out", true, false, false, 0.66, {"But there was no way out!", "BattlePoisonDamageCommand:"}, true},
        {"inescapable",
         true,
         true,
         false,
         0.65,
         {"But the enemy won't allow it!", "BattlePoisonDamageCommand:"},
         true},
        {"inescapable, a failed roll", true, true, false, 0.66, {"But there was no way out!", "BattlePoisonDamageCommand:"}, true},
        {"an enemy without a game stays", false, false, false, 0.0, {}, true},
        {"an enemy leaves without a line", false, false, true, 0.0, {}, false},
        {"an enemy that fails", false, false, true, 0.9, {"But there was no way out!"}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The screen goes first, while the battle it shows is still there.
        dropScreen();
        reset();
        if (row.gameRuns) {
            mScreen = new RecordingBattleScreen();
            mScreen->gameViewControllerAnswer = true;
            mScreen->setBattle(mBattle);
        }
        Combatant* harlo = member(kPoisonedHarlo);
        Combatant* bat = enemy(kBat);
        mBattle->setInescapable(row.inescapable);
        holdQueue();
        BattleRunCommand* command = run(row.memberRuns ? harlo : bat);
        command->execute();
        EXPECT_EQ(shown(), Lines{row.memberRuns ? "Harlo runs." : "Bat runs."});
        KFTimer::updateTimers(0.99f);
        EXPECT_FALSE(command->isFinished());
        // Pushed between the two steps: the number is drawn when the timer fires, not when the
        // command starts.
        mRandom->pushRoll(row.roll);
        KFTimer::updateTimers(0.01f);
        EXPECT_TRUE(command->isFinished());
        EXPECT_EQ(command->timer(), nullptr);
        EXPECT_EQ(queued(), row.queue);
        EXPECT_EQ(mBattle->combatants()->isEnemy(bat), row.enemyStays);
        EXPECT_EQ(mBattle->combatants()->hasFled(bat), !row.enemyStays);
    }
}

TEST_F(BattleRunTest, InAnInescapableBattleTwoThirdsOfTheRollsMeetTheEnemysRefusal) {
    Combatant* harlo = member(R"({"name": "Harlo", "maximumHitPoints": 30})");
    enemy(R"({"name": "Bat", "maximumHitPoints": 30, "inescapable": true})");
    int refused = 0;
    // The rolls run from 0.00 to 0.99; those from 0.00 to 0.65 succeed and meet the refusal, which
    // makes 66. Here the enemy's own record forbids the escape, not a call to setInescapable().
    for (int percent = 0; percent < 100; percent++) {
        holdQueue();
        run(harlo)->execute();
        mRandom->pushRoll(percent / 100.0);
        KFTimer::updateTimers(1.0f);
        Lines lines = queued();
        ASSERT_EQ(lines.size(), 1u);
        refused += lines[0] == "But the enemy won't allow it!";
        handler()->removeAllCommands();
    }
    EXPECT_EQ(refused, 66);
}

TEST_F(BattleRunTest, ARunDestroyedBeforeItsRollCancelsItsTimer) {
    Combatant* harlo = member(kPoisonedHarlo);
    // Made without aimed(), so that the release below is the last hold and destroys the command
    // while its timer is still running.
    BattleRunCommand* command = new BattleRunCommand(handler(), KFString(""));
    command->setSourceCombatant(harlo);
    command->execute();
    ASSERT_NE(command->timer(), nullptr);
    command->release();
    // Nothing fires into the freed command, and nothing is drawn.
    KFTimer::updateTimers(2.0f);
    EXPECT_EQ(mRandom->drawn(), 0u);
}

TEST_F(BattleRunTest, OnlyTheEscapeOfAMemberPlaysTheRunAwaySound) {
    struct {
        const char* name;
        bool inescapable;
        double roll;
        std::vector<std::string> sounds;
    } rows[] = {
        {"an escape", false, 0.0, {"sfxRunAway"}},
        {"no way out", false, 0.66, {}},
        {"the enemy won't allow it", true, 0.0, {}},
    };
    battletest::SoundCheck sounds({"sfxRunAway"});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        Combatant* harlo = member(kPoisonedHarlo);
        enemy(kBat);
        mBattle->setInescapable(row.inescapable);
        holdQueue();
        run(harlo)->execute();
        // Sounds from the start of the run are dropped; what counts is heard when the roll falls.
        sounds.clear();
        mRandom->pushRoll(row.roll);
        KFTimer::updateTimers(1.0f);
        EXPECT_EQ(sounds.played(), row.sounds);
    }
}
