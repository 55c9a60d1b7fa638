// The shared focus indicator's keeper, through the listener every test program installs: each
// test of a pair finds no shared indicator, makes it as a key-driven screen does, and leaves it.
// The programs run shuffled, so either may run second; it would find the other's, made from the
// interface file the other test's search paths found, had the keeper not let it go.
#include <gtest/gtest.h>

#include "app/input/FocusView.h"

namespace {

void findNoFocusViewAndLeaveYourOwn() {
    EXPECT_EQ(FocusView::existingSharedFocusView(), nullptr) << "the other test's indicator";
    FocusView* own = FocusView::sharedFocusView();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(FocusView::existingSharedFocusView(), own);
}

TEST(FocusViewKeeperTest, OneTestOfThePairLeavesAFocusIndicator) {
    findNoFocusViewAndLeaveYourOwn();
}

TEST(FocusViewKeeperTest, TheOtherLeavesItsOwnAndNeitherSeesTheOthers) {
    findNoFocusViewAndLeaveYourOwn();
}

} // namespace
