/*
 * Follows a battle to its end by three routes: no enemies at all, an automatic victory switched on
 * by a setting, and a dismissal handed straight to the command handler. Without a screen the sign
 * of the end is that the battle has left the list of live battles; with one it is the call the
 * screen recorded. The setting is shared by the whole program, so the fixture clears it before
 * each test.
 */
#include <gtest/gtest.h>

#include "foundation/KFSettings.h"
#include "game/rules/BattleDismissCommand.h"
#include "game/rules/BattleFinishCommand.h"
#include "game/rules/Party.h"
#include "support/BattleTestSupport.h"

using battletest::CommandRunTest;
using battletest::Owned;
using battletest::RecordingBattleScreen;

namespace {

typedef std::vector<std::string> Lines;

class BattleEndTest : public CommandRunTest {
protected:
    void SetUp() override {
        // The settings keep storage of their own once a key was set.
        setAutoBattle(true);
        setAutoBattle(false);
        CommandRunTest::SetUp();
    }
    // Without a save: a save would wait on a timer beyond the test.
    static void setAutoBattle(bool on) {
        KFSettings* settings = KFSettings::sharedSettings();
        settings->setAutoSave(false);
        if (on) {
            settings->setBoolForKey(true, "cheatAutoBattle");
        } else {
            // Off means that the key is absent, not that false is stored under it.
            settings->removeObjectForKey("cheatAutoBattle");
        }
        settings->setAutoSave(true);
    }
};

} // namespace

TEST_F(BattleEndTest, ABattleWithoutEnemiesIsWonAsItOpens) {
    member(R"({"name": "Harlo", "maximumHitPoints": 30})");
    mBattle->start();
    mBattle->showIntroduction();
    EXPECT_TRUE(mLog.entries.empty());
    // Off screen the dismissal ends the battle itself.
    EXPECT_FALSE(Battle::allBattles()->containsObject(mBattle));
}

TEST_F(BattleEndTest, TheAutomaticVictoryFollowsTheIntroductionWithSmashAndTheRewards) {
    Party* party = new Party();
    Party::setSharedParty(party);
    party->setGold(0);
    // The shared slot holds the party from here on, so the pointer stays usable below.
    party->release();
    setAutoBattle(true);
    member(R"({"name": "Harlo", "maximumHitPoints": 30})");
    enemy(R"({"name": "Bat", "maximumHitPoints": 30, "introductionText": "A bat!", "goldReward": 4})");
    mBattle->start();
    mBattle->showIntroduction();
    // The victory is already settled by now: the smash still follows although the key is gone, and
    // no later test inherits the setting.
    setAutoBattle(false);
    mRandom->pushRoll(0.99);
    // This press leaves the introduction and brings both the smash and the reward line, taking the
    // gold from 0 to 4; the next one ends the battle.
    press(mBattle);
    EXPECT_EQ(shown(), (Lines{"A bat!", "SMAAAASH!!", "The party earned 0 experience and 4 gold pieces!"}));
    EXPECT_EQ(party->gold(), 4u);
    press(mBattle);
    EXPECT_FALSE(Battle::allBattles()->containsObject(mBattle));
}

// A program without scripts gives the screen and the actors no cue table: a dismissal passes
// over their cues and still closes the screen.
TEST_F(BattleEndTest, ADismissalWithoutCueTablesStillClosesTheScreen) {
    struct {
        const char* name;
        BattleOutcome outcome;
        Lines calls;
    } rows[] = {
        {"a victory", BattleOutcomeWon, {"dismiss:animated"}},
        {"an escape", BattleOutcomeRanAway, {"dismiss:animated"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        Owned<RecordingBattleScreen> screen(new RecordingBattleScreen());
        ASSERT_EQ(screen->scriptHandler(), nullptr);
        screen->setBattle(mBattle);
        Owned<Actor> actor(new Actor(KFString("Missing")));
        mBattle->combatants()->addPartyMember(own(R"({"name": "Harlo", "maximumHitPoints": 30})"), actor);
        // Whatever the setup above made the screen record is dropped, so that the comparison sees
        // the dismissal alone.
        screen->calls.clear();
        BattleCommand* dismissal = new BattleDismissCommand(handler(), row.outcome);
        // Nothing else is queued, so the command runs within this call and its effect can be
        // checked right after.
        handler()->addCommand(dismissal);
        dismissal->release();
        EXPECT_EQ(screen->calls, row.calls);
        screen->setBattle(nullptr);
    }
}

