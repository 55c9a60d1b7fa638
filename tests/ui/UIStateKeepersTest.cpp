// The interface layer's state keeper, through the listener every test program installs: a pair
// of tests that each leave a window of their own on the main screen and a screen of their own
// registered. The programs run shuffled, so either may run second; it would find the first
// one's window in front of its own, and one screen too many, had the listener not put the
// screens back. A second pair leaves a second window open.
#include <gtest/gtest.h>

#include "ui/KUScreen.h"
#include "ui/KUWindow.h"

namespace {

const s32 kLeftWindowTag = 0x5eed;
const char* const kLeftScreenName = "screenLeftByATest";

bool leftScreenIsRegistered() {
    KFArray screens = allScreens();
    for (u32 i = 0; i < screens.count(); i++) {
        if (static_cast<KUScreen*>(screens.objectAtIndex(i))->name().isEqualToCString(kLeftScreenName))
            return true;
    }
    return false;
}

// What a test that forgot to close its window leaves behind.
void leaveAWindowAndAScreen() {
    EXPECT_EQ(screenNamed("mainScreen")->viewWithTag(kLeftWindowTag), nullptr) << "a window of the other test";
    EXPECT_FALSE(leftScreenIsRegistered()) << "the other test's screen";
    KUWindow* window = new KUWindow(0, 0, 40, 30);
    window->setTag(kLeftWindowTag);
    screenNamed("mainScreen")->addSubview(window);
    window->release();
    screenNamed(kLeftScreenName);
    EXPECT_TRUE(leftScreenIsRegistered());
}

// The second window a test opened and still holds as it ends, as one that stopped at a failed
// assertion before closing it does; the other test lets it go.
KUWindow* gHeldSecondWindow = nullptr;

void leaveASecondWindowOpen() {
    EXPECT_EQ(secondaryWindow(), nullptr) << "the other test's second window is still the second window";
    if (gHeldSecondWindow)
        gHeldSecondWindow->release();
    gHeldSecondWindow = new KUWindow(0, 0, 40, 30);
    setSecondaryWindow(gHeldSecondWindow);
    EXPECT_EQ(secondaryWindow(), gHeldSecondWindow);
}

} // namespace

TEST(UIStateKeepersTest, OneTestOfThePairLeavesASecondWindowOpen) {
    leaveASecondWindowOpen();
}

TEST(UIStateKeepersTest, TheOtherLeavesItsOwnOpenAndFindsNoneOpen) {
    leaveASecondWindowOpen();
}

TEST(UIStateKeepersTest, OneTestOfThePairLeavesAWindowAndAScreen) {
    leaveAWindowAndAScreen();
}

TEST(UIStateKeepersTest, TheOtherLeavesItsOwnAndFindsNoneOfTheFirsts) {
    leaveAWindowAndAScreen();
}
