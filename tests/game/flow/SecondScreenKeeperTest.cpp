// The second screen's keeper, through the listener every test program installs: each test of a
// pair finds the suite's shared second-screen controller (none) and no current second screen,
// then makes its own, as a game's application does as it starts, and leaves it. The programs run
// shuffled, so either may run second; it would find the other's controller, and open its
// overlays on a screen laid out in a window that is gone, had the listener not dropped it.
#include <gtest/gtest.h>

#include "game/flow/SecondScreen.h"
#include "game/flow/SecondaryViewController.h"
#include "support/AppDrawingTestSupport.h"

namespace {

class SecondScreenKeeperTest : public AppDrawingTest {
protected:
    static void findNoSecondScreenAndLeaveYourOwn() {
        EXPECT_EQ(SecondaryViewController::sharedController(false), nullptr) << "the other test's controller";
        EXPECT_EQ(SecondScreen::current(), nullptr) << "the other test's second screen";
        // Made as the game's application makes it: it names itself the current second screen.
        SecondaryViewController* own = SecondaryViewController::sharedController(true);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(SecondScreen::current(), static_cast<SecondScreen*>(own));
    }
};

TEST_F(SecondScreenKeeperTest, OneTestOfThePairLeavesASecondScreen) {
    findNoSecondScreenAndLeaveYourOwn();
}

TEST_F(SecondScreenKeeperTest, TheOtherLeavesItsOwnAndNeitherSeesTheOthers) {
    findNoSecondScreenAndLeaveYourOwn();
}

} // namespace
