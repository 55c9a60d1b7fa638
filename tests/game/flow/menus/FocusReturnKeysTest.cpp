// Leaving a screen with the cancel key, as the game runs, on the keyboard or on a pad: the
// focus goes back to the control that opened what was left, shown whole (scrolled into view),
// so that the next confirm does what the player chose before, not what a screen's first
// control would do.
#include <functional>
#include <memory>
#include <string>

#include "app/platform/GameCenterDelegate.h"
#include "app/save/SaveManager.h"
#include "app/save/SaveManagerViewController.h"
#include "app/save/SaveManager_Standard.h"
#include "game/flow/ContinueGameViewController.h"
#include "game/flow/GameViewController.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/SecondScreen.h"
#include "game/menus/OptionsViewController.h"
#include "game/menus/ShopOverlayViewController.h"
#include "game/menus/StatusOverlayViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "support/FileTestSupport.h"
#include "support/HandTestSupport.h"
#include "support/game/PlayedGameTestSupport.h"
#include "ui/KUScrollView.h"

namespace {

using handtest::Hand;
using handtest::Press;

// What the player opens and leaves with the cancel key.
enum class Left { LoadList, SellList, KeyConfiguration, Achievements, MemberStatus };

struct ReturnCase {
    const char* name;
    bool pad;
    Left left;
    // The control that opened it, which has the focus again once it is left.
    const char* opener;
};

// The title's cases first: the game starts afterwards, from the same save menu.
const ReturnCase kReturnCases[] = {
    {"title's load list on the keyboard", false, Left::LoadList, "loadGameButton"},
    {"title's load list on a pad", true, Left::LoadList, "loadGameButton"},
    {"shop's sell list on the keyboard", false, Left::SellList, "sellItemsButton"},
    {"key configuration on the keyboard", false, Left::KeyConfiguration, "keyConfigurationButton"},
    {"achievements on the keyboard", false, Left::Achievements, "achievementsButton"},
    {"shop's sell list on a pad", true, Left::SellList, "sellItemsButton"},
    {"key configuration on a pad", true, Left::KeyConfiguration, "keyConfigurationButton"},
    {"achievements on a pad", true, Left::Achievements, "achievementsButton"},
    // The member's page hides the cards while it shows; they come back as it goes.
    {"member's status page on a pad", true, Left::MemberStatus, "combatant0Button"},
    {"member's status page on the keyboard", false, Left::MemberStatus, "combatant0Button"},
};

class FocusReturnKeysTest : public PlayedGameTest {
protected:
    static StatusOverlayViewController* menu() { return overlay<StatusOverlayViewController>(); }
    static OptionsViewController* options() {
        StatusOverlayViewController* status = menu();
        return status ? dynamic_cast<OptionsViewController*>(status->topChildViewController()) : nullptr;
    }
    ContinueGameViewController* continueScreen() const {
        return dynamic_cast<ContinueGameViewController*>(topController());
    }

    // Presses of `move` until the focus is on `target`; whether it got there.
    bool stepFocusTo(Hand& hand, Press move, KUView* target) {
        for (int i = 0; i < 16 && firstResponder() != target; i++) {
            hand.press(move);
            frames(12);
        }
        return target && firstResponder() == target;
    }

    // Whether a view shows whole: inside the visible part of every scroll view above it and
    // inside the window.
    static bool shownWhole(KUView* view) {
        KFRect own = KFMakeRect(0, 0, view->size().width, view->size().height);
        for (KUView* above = view->superview(); above; above = above->superview()) {
            auto* scroller = dynamic_cast<KUScrollView*>(above);
            if (!scroller)
                continue;
            KFRect r = view->convertRectToView(own, scroller);
            KFPoint offset = scroller->contentOffset();
            if (r.origin.y < offset.y - 0.5f || r.origin.y + r.size.height > offset.y + scroller->size().height + 0.5f ||
                r.origin.x < offset.x - 0.5f || r.origin.x + r.size.width > offset.x + scroller->size().width + 0.5f)
                return false;
        }
        KUWindow* window = view->window();
        if (!window)
            return false;
        KFRect r = view->convertRectToView(own, window);
        KFSize screen = window->size();
        return r.origin.x >= -0.5f && r.origin.y >= -0.5f && r.origin.x + r.size.width <= screen.width + 0.5f &&
               r.origin.y + r.size.height <= screen.height + 0.5f;
    }

    // From the title to its save menu, the keys on "New Game".
    void openSaveMenu(Hand& hand) {
        ASSERT_TRUE(startAtTitleScreen([&] { hand.press(Press::Down); }));
        hand.press(Press::Confirm);
        ASSERT_TRUE(framesUntil([&] { return continueScreen() && !navigation()->isTransitioning(); }));
        frames(40);
    }

    // "New Game" on the save menu, the first chapter, and the opening's lines to the map.
    void startNewGame(Hand& hand) {
        ASSERT_TRUE(stepFocusTo(hand, Press::Up, continueScreen()->view()->viewWithObjectID("newGameButton")));
        hand.press(Press::Confirm);
        frames(80);
        hand.press(Press::Confirm);
        for (int line = 0; line < 12 && !onMap(); line++) {
            framesUntil(onMap, 45);
            if (!onMap())
                hand.press(Press::Confirm);
        }
        ASSERT_TRUE(onMap());
    }

    // Opens what the case leaves and gives the control that opened it; null on failure.
    KUView* open(Hand& hand, Left left) {
        switch (left) {
        case Left::LoadList:
            return openLoadList(hand);
        case Left::SellList:
            return openSellList(hand);
        case Left::KeyConfiguration:
            return openFromOptions(hand, "keyConfigurationButton", [] {
                return options() && options()->topChildViewController() != nullptr;
            });
        case Left::Achievements:
            return openFromOptions(hand, "achievementsButton", [] {
                return GameCenterDelegate::sharedGameCenterDelegate()->serviceScreen() != nullptr;
            });
        case Left::MemberStatus:
            return openMemberStatus(hand);
        }
        return nullptr;
    }

    bool isOpen(Left left) {
        switch (left) {
        case Left::LoadList:
            return continueScreen() && continueScreen()->topChildViewController() != nullptr;
        case Left::SellList: {
            ShopOverlayViewController* shop = overlay<ShopOverlayViewController>();
            return shop && shop->isShowingSellList();
        }
        case Left::KeyConfiguration:
            return options() && options()->topChildViewController() != nullptr;
        case Left::Achievements:
            return GameCenterDelegate::sharedGameCenterDelegate()->serviceScreen() != nullptr ||
                   (options() && options()->topChildViewController() != nullptr);
        case Left::MemberStatus:
            return menu() && menu()->topChildViewController() != nullptr;
        }
        return false;
    }

    KUView* openLoadList(Hand& hand) {
        KUView* load = continueScreen()->view()->viewWithObjectID("loadGameButton");
        if (!stepFocusTo(hand, Press::Down, load))
            return nullptr;
        hand.press(Press::Confirm);
        if (!framesUntil([&] { return isOpen(Left::LoadList); }, 30))
            return nullptr;
        frames(40);
        return load;
    }

    KUView* openSellList(Hand& hand) {
        ScriptHandler scripts(nullptr);
        EXPECT_TRUE(scripts.runScript(KFString("openVillageShop()"), nullptr));
        ShopOverlayViewController* shop = nullptr;
        if (!framesUntil([&] { return (shop = overlay<ShopOverlayViewController>()) != nullptr; }, 30))
            return nullptr;
        frames(40);
        KUView* sell = shop->view()->viewWithObjectID("sellItemsButton");
        if (!stepFocusTo(hand, Press::Down, sell))
            return nullptr;
        hand.press(Press::Confirm);
        if (!framesUntil([&] { return isOpen(Left::SellList); }, 30))
            return nullptr;
        frames(20);
        return sell;
    }

    // The first member's card on the menu, confirmed: that member's status page.
    KUView* openMemberStatus(Hand& hand) {
        hand.press(Press::Menu);
        if (!framesUntil([] { return menu() != nullptr; }, 30))
            return nullptr;
        frames(60);
        KUView* card = menu()->view()->viewWithObjectID("combatant0Button");
        if (!stepFocusTo(hand, Press::Down, card))
            return nullptr;
        hand.press(Press::Confirm);
        if (!framesUntil([&] { return isOpen(Left::MemberStatus); }, 30))
            return nullptr;
        frames(40);
        return card;
    }

    KUView* openFromOptions(Hand& hand, const char* row, const std::function<bool()>& opened) {
        hand.press(Press::Menu);
        if (!framesUntil([] { return menu() != nullptr; }, 30))
            return nullptr;
        frames(60);
        if (!stepFocusTo(hand, Press::Right, menu()->view()->viewWithObjectID("optionsButton")))
            return nullptr;
        hand.press(Press::Confirm);
        if (!framesUntil([] { return options() != nullptr; }, 30))
            return nullptr;
        frames(40);
        KUView* button = options()->view()->viewWithObjectID(row);
        // A row may wait for a worker's answer (the achievements' sign-in) before it takes the
        // focus: wait for that answer, not a count of frames a loaded machine may outlast.
        if (!button || !stepsUntilAnswered([button] { return button->canTakeFocus(); }))
            return nullptr;
        if (!stepFocusTo(hand, Press::Down, button))
            return nullptr;
        hand.press(Press::Confirm);
        if (!framesUntil(opened, 30))
            return nullptr;
        frames(40);
        return button;
    }

    // Back to the map from whatever the case left open.
    void leaveToMap(Hand& hand, Left left) {
        if (left == Left::SellList) {
            hand.press(Press::Cancel);
            frames(40);
            // The shopkeeper's farewell.
            ASSERT_TRUE(framesUntil([] { return overlay<TextboxOverlayViewController>() != nullptr; }, 60));
            frames(40);
        }
        for (int i = 0; i < 6 && !onMap(); i++) {
            hand.press(left == Left::SellList ? Press::Confirm : Press::Cancel);
            framesUntil(onMap, 60);
        }
        frames(20);
        ASSERT_TRUE(onMap());
    }
};

TEST_F(FocusReturnKeysTest, CancelGivesTheFocusBackToTheControlThatOpenedWhatWasLeft) {
    std::unique_ptr<Hand> hand(handtest::newHand(false));
    ASSERT_NO_FATAL_FAILURE(openSaveMenu(*hand));
    bool inGame = false;
    for (const ReturnCase& c : kReturnCases) {
        SCOPED_TRACE(c.name);
        if (c.pad != (dynamic_cast<handtest::PadHand*>(hand.get()) != nullptr)) {
            hand.reset();
            hand.reset(handtest::newHand(c.pad));
        }
        if (c.left != Left::LoadList && !inGame) {
            ASSERT_NO_FATAL_FAILURE(startNewGame(*hand));
            inGame = true;
        }
        KUView* opener = open(*hand, c.left);
        ASSERT_NE(opener, nullptr) << "opened";
        ASSERT_EQ(textOf(opener->name()), std::string(c.opener));
        hand->press(Press::Cancel);
        ASSERT_TRUE(framesUntil([&] { return !isOpen(c.left); }, 120)) << "the cancel key leaves it";
        frames(60);
        EXPECT_EQ(firstResponder(), opener) << "the focus is on " << c.opener;
        EXPECT_TRUE(shownWhole(opener)) << c.opener << " shows whole";
        if (c.left == Left::LoadList) {
            // The save menu's header faded out with the load list's opening, and comes back.
            KUView* header = continueScreen()->view()->viewWithObjectID("headerView");
            ASSERT_NE(header, nullptr);
            EXPECT_FLOAT_EQ(header->alpha(), 1.0f) << "the header \"Choose\" shows again";
        }
        if (inGame)
            ASSERT_NO_FATAL_FAILURE(leaveToMap(*hand, c.left));
    }
}

} // namespace
