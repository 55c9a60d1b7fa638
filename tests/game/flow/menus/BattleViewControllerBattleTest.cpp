// The battle screen as the battle's screen: what it does when the battle finishes, when a
// defeat is taken over by its cue, when another battle comes onto it and when it goes.
#include <gtest/gtest.h>

#include "game/flow/ScriptHandler.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/BattleFinishCommand.h"
#include "support/BattleRoundTestSupport.h"
#include "support/BattleScriptTestSupport.h"

// Named for this file: a unity batch joins it with other tests that use the same short names.
namespace battle_view_controller_battle_test {

using battletest::Lines;
using battletest::Owned;
using battletest::unit;
using rulestest::text;
using rulestest::valueForRoll;

namespace {

// The battle screen with a log: it notes what happens to it, in order, as short strings in calls,
// so a test can compare a whole sequence, not just the end state.
typedef battletest::RecordingScreenOf<BattleViewController> RecordingBattleViewController;

class BattleViewControllerRoundTest
    : public battletest::WithScripts<battletest::BattleScreenTestOf<RecordingBattleViewController>> {};

// The test on this fixture makes and releases its own screen, where the round tests share the
// fixture's mScreen.
class BattleViewControllerEndTest : public battletest::WithScripts<battletest::CommandRunTest> {};

} // namespace

TEST_F(BattleViewControllerEndTest, TheScreenQueuesOneFinishPerAppearanceAndItRunsToTheDismissal) {
    RecordingBattleViewController* screen = new RecordingBattleViewController();
    screen->setBattle(mBattle);
    member(R"({"name": "Harlo", "maximumHitPoints": 30})");
    enemy(R"({"name": "Bat", "maximumHitPoints": 30})");
    holdQueue();
    // Drops whatever the setup above recorded, so that the comparison starts at the first
    // finishBattle.
    screen->calls.clear();
    // The bat drops nothing.
    mRandom->pushRoll(0.99);
    screen->finishBattle();
    // A repeat within the same appearance is logged but brings no second dismissal: the expected
    // log has one "dismiss:animated", standing before this call's entry.
    screen->finishBattle();
    // The waiting line was dropped; nothing to award, so the dismissal followed at once.
    EXPECT_EQ(screen->calls, (Lines{"finishBattle", "dismiss:animated", "finishBattle"}));
    EXPECT_EQ(mOwned[1]->hitPoints(), 0);
    // Detach before the release, so that the battle does not keep pointing at a screen that is
    // gone.
    screen->setBattle(nullptr);
    screen->release();
}

// Each row plays the same fatal round; only who handles the defeat differs. With the function
// bound, the log ends in a dismissal and has no finishBattle; without it, finishBattle comes
// instead. Off screen nothing is logged, and the battle has left the live list by the end of the
// round.
TEST_F(BattleViewControllerRoundTest, ADefeatedPartyWithAnOnDefeatFunctionCallsItAndGoesIdle) {
    struct {
        const char* name;
        bool onScreen;
        bool withFunction;
        Lines calls;
        bool stillLive;
    } rows[] = {
        {"the function takes the defeat over", true, true, {"hp:Harlo:-18", "endPartyInput", "dismiss:animated"}, true},
        {"the screen queues the end", true, false, {"hp:Harlo:-18", "endPartyInput", "finishBattle"}, true},
        {"off screen the battle ends at once", false, false, {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Sets the counter back to 0 for each row, since the script handler is the same one
        // throughout. The function is defined in every row but bound to the cue only in some, so a
        // count of 0 shows that defining it alone does not get it called.
        ASSERT_TRUE(mScreen->scriptHandler()->runScript(
            "defeatCalls = 0 function lost(owner) defeatCalls = defeatCalls + 1 end", nullptr));
        if (row.withFunction) {
            // Bound anew in each row that needs it, because the screen's disappearance clears the
            // cue's record, as checked below.
            mScreen->scriptHandler()->setFunctionForCue("lost", "onDefeat", nullptr);
        }
        std::vector<std::string> members = {unit("Harlo", 0, 10, R"("defeatText": "$sourceName falls.")")};
        std::vector<std::string> enemies = {
            unit("Bat", 99, 30, R"("strength": 20, "battleCommands": [{"action": "fight"}])")};
        if (row.onScreen) {
            beginOnScreen(members, enemies);
        } else {
            begin(members, enemies);
        }
        // The rolls are queued before the round that draws on them, which fixes the hit at 18
        // damage in every row.
        push({0, 0, 0, 0, valueForRoll(0.99), 0, 0});
        playRound();
        // The text is the same on and off screen; $sourceName in the defeat text has become Harlo.
        EXPECT_EQ(mLog.lines(),
                  (Lines{"Harlo is hit for 18 damage!", "Harlo falls.", "The party was defeated."}));
        EXPECT_EQ(mBattle->state(), BattleStateIdle);
        EXPECT_EQ(mScreen->calls, row.calls);
        // The count lives in the script, so the check runs there too and a wrong count shows up as
        // a failed run.
        EXPECT_TRUE(mScreen->scriptHandler()->runScript(
            row.withFunction ? "assert(defeatCalls == 1)" : "assert(defeatCalls == 0)", nullptr));
        EXPECT_EQ(Battle::allBattles()->containsObject(mBattle), row.stillLive);
        // The screen's disappearance ends the battle and brings the fallen back to 1 point.
        mScreen->viewDidDisappear(false);
        EXPECT_FALSE(Battle::allBattles()->containsObject(mBattle));
        // In the off-screen row the battle was over before this call, and Harlo stays at 0.
        EXPECT_EQ(named("Harlo")->hitPoints(), row.onScreen ? 1 : 0);
        EXPECT_EQ(mScreen->battle(), nullptr);
        EXPECT_EQ(mScreen->scriptHandler()->recordForCue("onDefeat"), nullptr);
        TearDownBattle();
        // Cleared after the teardown, so that nothing it may log reaches the next row's
        // comparison.
        mScreen->calls.clear();
    }
}

TEST_F(BattleViewControllerRoundTest, TheScreensDisappearanceEmptiesAndUnlocksTheRosterAndEndsTheBattle) {
    beginOnScreen({unit("Harlo", 0)}, {unit("Bat", 10)});
    BattleCombatants* roster = mBattle->combatants();
    // Locked on purpose: the unlocked state checked below can then only come from the
    // disappearance.
    roster->setLocked(true);
    // These two checks establish the links first; without them the checks for their absence could
    // pass on a roster that was never connected.
    EXPECT_TRUE(roster->hasListener(mScreen));
    EXPECT_EQ(mBattle->commandHandler()->viewController(), mScreen);
    mScreen->viewDidDisappear(false);
    EXPECT_EQ(roster->allCombatants().count(), 0u);
    EXPECT_FALSE(roster->isLocked());
    EXPECT_FALSE(roster->hasListener(mScreen));
    EXPECT_EQ(mBattle->viewController(), nullptr);
    EXPECT_EQ(mBattle->commandHandler()->viewController(), nullptr);
    EXPECT_FALSE(Battle::allBattles()->containsObject(mBattle));
}

TEST_F(BattleViewControllerRoundTest, AnotherBattleOnTheScreenDetachesTheFirst) {
    Owned<Battle> first(newBattle());
    Owned<Battle> second(newBattle());
    mScreen->setBattle(first);
    // No setBattle(nullptr) in between: replacing the battle must itself undo the first one's
    // links.
    mScreen->setBattle(second);
    EXPECT_EQ(first->viewController(), nullptr);
    EXPECT_FALSE(first->combatants()->hasListener(mScreen));
    EXPECT_EQ(second->viewController(), mScreen);
    EXPECT_EQ(mScreen->battleCombatants(), second->combatants());
    EXPECT_EQ(mScreen->commandHandler(), second->commandHandler());
    // Unhooks the second battle while it and the screen both still exist.
    mScreen->setBattle(nullptr);
    EXPECT_EQ(second->viewController(), nullptr);
}

} // namespace battle_view_controller_battle_test
