// The status menu played with keys alone in a new game, as the game runs: "Save and Quit" and
// the "Progress will be lost!" list over it, cancelled with the cancel key or with "Cancel",
// on the keyboard or on a pad, give the keys back to the quit button the player chose them
// from, not to the menu's first button.
#include <memory>

#include "app/save/SaveManager.h"
#include "game/flow/GameViewController.h"
#include "game/flow/SecondScreen.h"
#include "game/menus/ListOverlayViewController.h"
#include "game/menus/StatusOverlayViewController.h"
#include "support/ContainerTestSupport.h"
#include "support/FileTestSupport.h"
#include "support/HandTestSupport.h"
#include "support/game/PlayedGameTestSupport.h"

namespace {

using handtest::Hand;
using handtest::Press;

// The mode buttons from "Items" to "Quit".
const int kStepsToQuitButton = 6;

class StatusOverlayViewControllerKeysTest : public PlayedGameTest {
protected:
    static StatusOverlayViewController* menu() {
        KUViewController* screen = secondScreenController();
        KFArray* overlays = screen ? screen->childViewControllers() : nullptr;
        for (u32 i = 0; overlays && i < overlays->count(); i++) {
            if (auto* found = dynamic_cast<StatusOverlayViewController*>(overlays->objectAtIndex(i)))
                return found;
        }
        return nullptr;
    }
    static KUView* quitButton() { return menu()->view()->viewWithObjectID("quitButton"); }
    static bool menuBare() { return menu() && menu()->childViewControllers()->count() == 0; }
    // Whether the lists are drawn: they lie in the menu's page view.
    static bool listsShown() { return menu()->pageView() && menu()->pageView()->alpha() > 0.99f; }

    // The menu opened afresh with its key and the focus stepped over to "Quit", which opens its
    // list.
    void openQuitList(Hand& hand) {
        if (menu()) {
            hand.press(Press::Cancel);
            ASSERT_TRUE(framesUntil([] { return menu() == nullptr; }, 120)) << "the cancel key closes the menu";
            frames(10);
        }
        hand.press(Press::Menu);
        ASSERT_TRUE(framesUntil([] { return menu() != nullptr; }, 30));
        frames(60);
        for (int i = 0; i < kStepsToQuitButton; i++) {
            hand.press(Press::Right);
            frames(10);
        }
        ASSERT_EQ(firstResponder(), quitButton());
        hand.press(Press::Confirm);
        ASSERT_TRUE(framesUntil([] { return menu()->quitList() != nullptr; }, 10));
        frames(40);
        ASSERT_TRUE(listsShown());
    }

    // "Quit without save" chosen: the second list up and taking answers.
    void openConfirmList(Hand& hand) {
        hand.press(Press::Down);
        frames(5);
        hand.press(Press::Confirm);
        ASSERT_TRUE(framesUntil([] { return menu()->confirmList() != nullptr; }, 10));
        frames(40);
        ASSERT_EQ(textOf(menu()->confirmList()->listTitle()), "Progress will be lost!");
    }
};

struct CancelCase {
    const char* name;
    bool pad;
    // Whether the player goes on to "Progress will be lost!" before cancelling.
    bool confirmList;
    // Cancelled with "Cancel" (Down, then the confirm key) rather than the cancel key.
    bool onCancelEntry;
};

const CancelCase kCancelCases[] = {
    {"Escape on \"Progress will be lost!\"", false, true, false},
    {"Return on \"Cancel\"", false, true, true},
    {"Escape on \"Save and Quit\"", false, false, false},
    {"pad A on \"Progress will be lost!\"", true, true, false},
    {"pad B on \"Cancel\"", true, true, true},
    {"pad A on \"Save and Quit\"", true, false, false},
};

// However quitting is cancelled, on the keyboard or on a pad, the lists go, the menu stays and
// the keys are on "Quit": the confirm key opens "Save and Quit" again (on the menu's first
// button it would open the inventory), drawn as the first time, and cancelling that leaves
// the keys there again. One game
// plays every case, the keyboard's first, each from the menu opened afresh.
TEST_F(StatusOverlayViewControllerKeysTest, CancellingQuittingGivesTheKeysBackToTheQuitButton) {
    std::unique_ptr<Hand> hand(handtest::newHand(false));
    ASSERT_NO_FATAL_FAILURE(startNewGame(*hand));
    for (const CancelCase& c : kCancelCases) {
        SCOPED_TRACE(c.name);
        if (c.pad && dynamic_cast<handtest::PadHand*>(hand.get()) == nullptr) {
            hand.reset();
            hand.reset(handtest::newHand(true));
        }
        ASSERT_NO_FATAL_FAILURE(openQuitList(*hand));
        if (c.confirmList)
            ASSERT_NO_FATAL_FAILURE(openConfirmList(*hand));
        if (c.onCancelEntry) {
            hand->press(Press::Down);
            frames(5);
        }
        hand->press(c.onCancelEntry ? Press::Confirm : Press::Cancel);
        ASSERT_TRUE(framesUntil(menuBare, 120)) << "the lists go and the menu stays";
        frames(10);
        EXPECT_EQ(firstResponder(), quitButton());

        hand->press(Press::Confirm);
        ASSERT_TRUE(framesUntil([] { return !menuBare(); }, 10));
        EXPECT_NE(menu()->quitList(), nullptr) << "the confirm key reaches \"Quit\"";
        EXPECT_EQ(menu()->topChildViewController(), menu()->quitList());
        frames(40);
        EXPECT_TRUE(listsShown()) << "and the list opened again is drawn, not hidden with the main list's pages";
        hand->press(Press::Cancel);
        ASSERT_TRUE(framesUntil(menuBare, 120));
        frames(10);
        EXPECT_EQ(firstResponder(), quitButton()) << "and stays there when its list is cancelled again";
        ASSERT_NE(game(), nullptr) << "the game goes on under its menu";
    }
}

} // namespace
