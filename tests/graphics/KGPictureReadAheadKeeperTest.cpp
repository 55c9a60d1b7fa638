// The picture read-ahead's keeper, through the listener every test program installs: each test of
// a pair finds no read-ahead of the process's, then starts one, as the application does before its
// title, and leaves it. The programs run shuffled, so either may run second; it would find the
// other's, and its own would be let go unstarted, had the keeper not finished and dropped it.
#include <gtest/gtest.h>

#include "graphics/KGPictureReadAheadTask.h"

namespace {

void findNoReadAheadAndLeaveYourOwn() {
    EXPECT_EQ(KGPictureReadAheadTask::shared(), nullptr) << "the other test's read-ahead";
    KGPictureReadAheadTask* own = new KGPictureReadAheadTask({"no_such_picture.png"});
    KGPictureReadAheadTask::readAheadOnce(own);
    EXPECT_EQ(KGPictureReadAheadTask::shared(), own) << "its own not started";
}

TEST(KGPictureReadAheadKeeperTest, OneTestOfThePairLeavesAReadAhead) {
    findNoReadAheadAndLeaveYourOwn();
}

TEST(KGPictureReadAheadKeeperTest, TheOtherLeavesItsOwnAndNeitherSeesTheOthers) {
    findNoReadAheadAndLeaveYourOwn();
}

} // namespace
