/*
 * Drives the overlay handling of a game screen against a plain 320 by 240 screen and a second
 * screen that records what it is given. The tests either call the overlays directly, present
 * controllers on the two screens themselves, or call the combatant callbacks as a party member
 * would. They read the outcome from the child controllers, the first responder, recorded key
 * presses, the count of blinders and the shared text box looks. Much of that state is shared by
 * the whole process (held keys, first responder, current second screen, shared party), so a test
 * that changes it has to put it back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "game/flow/GameOverlays.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/menus/MonologueViewController.h"
#include "game/menus/MonologueViewControllerDelegate.h"
#include "game/rules/Combatant.h"
#include "game/rules/CombatantListener.h"
#include "game/rules/Party.h"
#include "game/rules/TextboxImageSet.h"
#include "ui/KUInputActions.h"
#include "ui/KUResponder.h"
#include "ui/KUView.h"
#include "ui/KUViewController.h"

using gametest::KeyRecorder;
using gametest::RecordingSecondScreen;

// The overlays over a plain screen (a view controller with a view) and a recording second
// screen: no game view controller.
class GameOverlaysTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Held keys outlive a test, and the overlays look at them when an overlay goes, so
        // leftovers from another test would be sent again here.
        resetInputState();
        mScreen = new KUViewController();
        worldtest::Owned<KUView> root(new KUView(0, 0, 320, 240));
        mScreen->setView(root.get());
        mSecondScreen = new RecordingSecondScreen();
        mOverlays = new GameOverlays(mScreen);
    }
    // The responder is cleared and both screens are emptied while the overlays still exist; only
    // then are the objects released. The overlays go before the two screens they work on.
    void TearDown() override {
        makeFirstResponder(nullptr);
        mScreen->dismissAllViewControllers(false);
        mSecondScreen->controller->dismissAllViewControllers(false);
        mOverlays->release();
        delete mSecondScreen;
        mScreen->release();
        resetInputState();
    }
    KUViewController* secondTop() { return mSecondScreen->controller->topChildViewController(); }

    KUViewController* mScreen = nullptr;
    RecordingSecondScreen* mSecondScreen = nullptr;
    GameOverlays* mOverlays = nullptr;
};

// An overlay on either screen holds the game; only the last one's going frees it.
TEST_F(GameOverlaysTest, AnOverlayOnEitherScreenIsAnOverlay) {
    worldtest::Owned<KUViewController> own(new KUViewController());
    worldtest::Owned<KUViewController> theirs(new KUViewController());
    EXPECT_FALSE(mOverlays->hasOverlay());
    mScreen->presentViewController(own.get(), false);
    EXPECT_TRUE(mOverlays->hasOverlay());
    // The two screens overlap on purpose: the count of overlays runs 0, 1, 2, 1, 0, so an answer
    // based on one screen, or on a flag cleared by the first dismissal, fails at the third check.
    mSecondScreen->controller->presentViewController(theirs.get(), false);
    mScreen->dismissViewController(own.get(), false);
    EXPECT_TRUE(mOverlays->hasOverlay()) << "the second screen's remains";
    mSecondScreen->controller->dismissViewController(theirs.get(), false);
    EXPECT_FALSE(mOverlays->hasOverlay());
}

TEST_F(GameOverlaysTest, ThePauseMenuGoesOnTheSecondScreenAndNowhereWithoutOne) {
    mOverlays->showStatusMenu();
    ASSERT_NE(secondTop(), nullptr);
    EXPECT_EQ(worldtest::text(secondTop()->className()), "StatusOverlayViewController");
    EXPECT_EQ(mScreen->childViewControllers()->count(), 0u) << "not over the map itself";
    EXPECT_TRUE(mOverlays->hasOverlay());
    // Emptied first, otherwise the menu from the first half would still count as an overlay below.
    mSecondScreen->controller->dismissAllViewControllers(false);

    // The overlays were made while a second screen was current, so this passes only if they ask
    // for the current one at the time of the call.
    SecondScreen::setCurrent(nullptr);
    mOverlays->showStatusMenu();
    EXPECT_FALSE(mOverlays->hasOverlay());
    SecondScreen::setCurrent(mSecondScreen);
}

TEST_F(GameOverlaysTest, TheFocusGoesOnToTheSecondScreensController) {
    worldtest::Owned<KeyRecorder> elsewhere(new KeyRecorder());
    // Focus starts somewhere else, so the check below cannot pass without a real move.
    ASSERT_TRUE(makeFirstResponder(elsewhere.get()));
    mOverlays->passFocusToSecondScreen();
    EXPECT_EQ(firstResponder(), mSecondScreen->controller);
}

TEST_F(GameOverlaysTest, HeldDirectionsAreSentAgainOnlyOnceNoOverlayIsLeft) {
    worldtest::Owned<KeyRecorder> recorder(new KeyRecorder());
    ASSERT_TRUE(makeFirstResponder(recorder.get()));
    struct Case {
        const char* action;
        bool overlayLeft;
        bool resent;
    };
    // "left" and "run" are held and come again; "positive" is just as held but is not repeated, so
    // a confirm does not fire twice. "down" would be repeated, but another overlay is still up.
    const Case cases[] = {{"left", false, true},     {"run", false, true},      {"positive", false, false},
                          {"down", true, false}};
    for (const Case& c : cases) {
        u32 key = keyForAction(KFString(c.action), true, false);
        ASSERT_NE(key, u32(KFNotFound)) << c.action;
        handleKeyDown(key, 0, 0);
        // Made in each round but presented only for the "down" row; as a local it lives until
        // after the dismissal.
        worldtest::Owned<KUViewController> left(new KUViewController());
        if (c.overlayLeft)
            mScreen->presentViewController(left.get(), false);
        // Drops the press made by handleKeyDown, so what is recorded afterwards can come only from
        // overlayDidDismiss.
        recorder->presses.clear();
        mOverlays->overlayDidDismiss();
        EXPECT_EQ(recorder->presses, c.resent ? std::vector<u32>{key} : std::vector<u32>{}) << c.action;
        mScreen->dismissAllViewControllers(false);
        // Without the release this key would still be held in the next round and be sent again
        // with that row's key.
        handleKeyUp(key, 0);
    }
}

namespace {
class FinishListener : public MonologueViewControllerDelegate {
public:
    void monologueDidFinish(MonologueViewController*) override { finished++; }
    void monologueStartsChapter(MonologueViewController*, KUNavigationController*) override {}
    int finished = 0;
};
} // namespace

// The intro plays over the screen to its end and tells its listener, unless the overlays
// silenced it first (the screen going away).
TEST_F(GameOverlaysTest, TheIntroStandsOverTheScreenBlindingTheSecondOneAndTellsItsEndUnlessSilenced) {
    // Both rounds use the same fixture, so the blinder count adds up: 1 after the first intro, 2
    // after the second.
    for (bool silenced : {false, true}) {
        worldtest::Owned<KFArray> lines(new KFArray());
        lines->addObject(KFString("Long ago..."));
        FinishListener listener;
        EXPECT_FALSE(mOverlays->isMonologuePresented());
        mOverlays->presentIntro(lines.get(), &listener);
        EXPECT_TRUE(mOverlays->isMonologuePresented());
        EXPECT_EQ(mSecondScreen->blindersShown, silenced ? 2 : 1);
        if (silenced)
            mOverlays->silenceIntro();
        // At most 60 * 20 = 1200 frames, 20 seconds of play; the loop leaves early once the intro
        // is gone, and the limit keeps an intro that hangs from hanging the test.
        for (int frame = 0; frame < 60 * 20 && mOverlays->isMonologuePresented(); frame++) {
            mScreen->update(1.0f / 60);
            mScreen->view()->update(1.0f / 60);
        }
        EXPECT_FALSE(mOverlays->isMonologuePresented()) << "silenced: " << silenced;
        // A silenced intro still runs to its end and leaves the screen; only the call to the
        // listener is dropped.
        EXPECT_EQ(listener.finished, silenced ? 0 : 1) << "silenced: " << silenced;
    }
}

// Hidden only by this: a view someone else hid stays as it was.
TEST_F(GameOverlaysTest, TheMapHidesUnderACoveringOverlayAndOnlyItsOwnHidingIsUndone) {
    mOverlays->hideUnderOverlay(true);
    EXPECT_TRUE(mScreen->view()->isHidden());
    mOverlays->hideUnderOverlay(false);
    EXPECT_FALSE(mScreen->view()->isHidden());

    // Hidden before the overlays act, so they must remember whether the hiding was theirs: a plain
    // show on false would reveal the view.
    mScreen->view()->setHidden(true);
    mOverlays->hideUnderOverlay(true);
    mOverlays->hideUnderOverlay(false);
    EXPECT_TRUE(mScreen->view()->isHidden());
}

namespace {

// Stands for the battle screen on the second screen: the overlays know it by its class name.
class StandInBattle : public KUViewController {
public:
    KFString className() const override { return KFString("BattleViewController"); }
};

} // namespace

// The overlays hear the party's members: a change of status or hit points sets the text box's
// look for the party (here a member in danger), unless a battle shown over the map keeps its
// own; a change of magic points never does.
TEST_F(GameOverlaysTest, AMembersStatusOrHitPointsSetTheTextBoxLookUnlessABattleShows) {
    worldtest::Owned<Party> party(new Party());
    worldtest::Owned<Combatant> member(new Combatant());
    KFDictionary points;
    // 1 of 40 hit points puts the party in the danger rating the rows expect. The callbacks only
    // report a change, so the member stays at these points for all rows.
    points.setIntForKey(40, KFString("maximumHitPoints"));
    points.setIntForKey(1, KFString("hitPoints"));
    member->restoreState(&points);
    party->addCombatant(member.get(), true);
    Party::setSharedParty(party.get());
    struct Case {
        const char* name;
        void (*change)(CombatantListener*, Combatant*);
        bool battle;
        bool refreshes;
    };
    auto status = [](CombatantListener* l, Combatant* c) { l->combatantStatusDidChange(c, 0); };
    auto hitPoints = [](CombatantListener* l, Combatant* c) { l->combatantHitPointsDidChange(c, -39); };
    auto magicPoints = [](CombatantListener* l, Combatant* c) { l->combatantMagicPointsDidChange(c, -1); };
    const Case cases[] = {
        {"status", status, false, true},
        {"hit points", hitPoints, false, true},
        {"magic points", magicPoints, false, false},
        {"status under a battle", status, true, false},
        {"hit points under a battle", hitPoints, true, false},
    };
    for (const Case& c : cases) {
        // A new set per row starts with an empty record. The shared slot keeps its own reference,
        // which is why the set can still be read after the release below.
        gametest::CountingImageSet* looks = new gametest::CountingImageSet();
        TextboxImageSet::setSharedImageSet(looks);
        looks->release();
        worldtest::Owned<StandInBattle> battle(new StandInBattle());
        if (c.battle)
            mSecondScreen->controller->presentViewController(battle.get(), false);
        c.change(mOverlays, member.get());
        EXPECT_EQ(looks->shown, c.refreshes ? std::vector<s32>{TextboxImageSet::RatingInDanger} : std::vector<s32>{})
            << c.name;
        mSecondScreen->controller->dismissAllViewControllers(false);
    }
    // Both shared slots are emptied because the party dies with this test.
    TextboxImageSet::setSharedImageSet(nullptr);
    Party::setSharedParty(nullptr);
}
