// The shared application's alert queue, through the listener every test program installs. Each
// test of the pair starts an application of its own and has a read fail, as a test of a damaged
// or missing file does: every application hears every file-system failure, the process's shared
// one too, which outlives the test. The program runs shuffled, so either test may run second; it
// would find the other's alert waiting had the listener not let it go.
#include "foundation/KFFileSystem.h"
#include "support/GameAppTestSupport.h"

namespace {

class AlertQueueKeeperTest : public GameAppTest {
protected:
    void findsNoAlertWaitingAndLeavesOne() {
        KolvexApplication* shared = gametest::countingApplication();
        EXPECT_EQ(shared->alertQueue().count(), 0u) << "the other test's alert";
        startApplication();
        KFFileSystem::sharedFileSystem()->reportFailure(KFString("keptAlert.plist"), KFFileSystemErrorReadFailed,
                                                        false, 0, nullptr, false);
        EXPECT_EQ(shared->alertQueue().count(), 1u);
        EXPECT_EQ(mApplication->alertQueue().count(), 1u);
    }
};

} // namespace

TEST_F(AlertQueueKeeperTest, OneTestOfThePairLeavesAFailedReadsAlertWaiting) {
    findsNoAlertWaitingAndLeavesOne();
}

TEST_F(AlertQueueKeeperTest, TheOtherLeavesItsOwnAndNeitherFindsTheOthers) {
    findsNoAlertWaitingAndLeavesOne();
}
