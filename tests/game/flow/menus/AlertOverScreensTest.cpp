#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/KFArray.h"
#include "game/menus/StatusOverlayViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "support/KeyboardTestSupport.h"
#include "support/ShopTestSupport.h"
#include "ui/KUAlertView.h"
#include "ui/KUAlertViewDelegate.h"
#include "ui/KUButton.h"

using namespace shoptest;

namespace {

// The alert the game shows when the window is closed and the save is refused, over each kind of
// screen a player can be on: the map alone, and what scripts and the menu key open over it.
class AlertOverScreensTest : public GameOverlayTest {
protected:
    void SetUp() override {
        GameOverlayTest::SetUp();
        makeParty({"Harlo"}, 100);
        openMapWithPlayer(3, 3);
        makeFirstResponder(mGame);
        settle();
    }
    KUAlertView* showExitLikeAlert() {
        KFArray others;
        others.addObject(KFString("Retry"));
        others.addObject(KFString("Quit"));
        KUAlertView* alert = new KUAlertView(KFString("Kolvex"),
                                             KFString("The game could not be saved. Quit without saving?"),
                                             &mDelegate, KFString("Keep playing"), &others, false);
        alert->show(true, mWindow);
        return alert;
    }
    KUAlertViewDelegate mDelegate;
};

} // namespace

// Whatever the player is on (a villager's text box holds the focus until it is read), the alert
// frames its first button as it shows, the first Return answers it and nothing beneath hears it;
// once it has gone the screen beneath has the focus back where it was.
TEST_F(AlertOverScreensTest, AnAlertOverAnyScreenTakesTheFirstReturnAndGivesTheFocusBack) {
    const struct {
        const char* screen;
        std::function<bool()> open;
    } screens[] = {
        {"the map", [] { return true; }},
        {"a villager's text box", [this] { return run("showTextbox('Elder: welcome.')"); }},
        {"a shop", [this] { return run("showShop('potion')"); }},
        {"the inn", [this] { return run("showInn(10)"); }},
        {"the priest", [this] { return run("showPriest()"); }},
        {"a script's list", [this] { return run("showList('Which way?', {'North', 'South'})"); }},
        {"the status menu",
         [this] {
             StatusOverlayViewController* menu = new StatusOverlayViewController();
             mGame->presentViewController(menu, true);
             menu->release();
             return true;
         }},
    };
    keytest::KeyboardInHand keyboard;
    for (const auto& row : screens) {
        SCOPED_TRACE(row.screen);
        ASSERT_TRUE(row.open());
        settle();
        KUViewController* top = mGame->topChildViewController();
        std::string text = topTextbox();
        // On the map alone nothing holds it (the map hears its keys otherwise).
        KUResponder* holder = firstResponder();
        KUAlertView* alert = showExitLikeAlert();
        EXPECT_EQ(firstResponder(), alert->buttonAtIndex(0)) << "framed as it shows";
        stepFor(0.6f);
        EXPECT_EQ(firstResponder(), alert->buttonAtIndex(0));
        keytest::typeKey(SDLK_RETURN);
        EXPECT_TRUE(alert->isDismissed()) << "the first Return answers the alert";
        EXPECT_EQ(alert->dismissedButtonIndex(), 0);
        stepFor(0.6f);
        EXPECT_EQ(mWindow->alertView(), nullptr);
        EXPECT_EQ(mGame->topChildViewController(), top) << "the screen beneath is still up";
        EXPECT_EQ(topTextbox(), text) << "and heard nothing";
        EXPECT_EQ(firstResponder(), holder) << "the focus is back where it was";
        alert->release();
        mGame->dismissAllViewControllers(false);
        settle();
    }
}
