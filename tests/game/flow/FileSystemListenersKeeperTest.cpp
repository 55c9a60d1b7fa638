// The file system's listeners, through the listener every test program installs. Each test of
// the pair registers a listener of its own and leaves it, as an application a test dropped is
// left (its message-dispatcher registration keeps it alive, listening). The program runs
// shuffled, so either test may run second; the failure it reports would reach the other's
// listener had the state listener not taken it off.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/KolvexApplication.h"
#include "foundation/KFFileSystem.h"
#include "game/flow/GameViewControllerTestSupport.h"

namespace {

// Counts the failures it hears. Never freed: a listener left registered must stay valid memory.
class CountingFileListener : public KFFileSystemListener {
public:
    void fileSystemDidWrite(KFFileSystem*, const KFString&) override {}
    void fileSystemDidRead(KFFileSystem*, const KFString&, KFData*) override {}
    void fileSystemError(KFFileSystem*, const KFString&, u32, bool, KFDictionary*) override { heard++; }
    int heard = 0;
};

CountingFileListener* const kLeftByOne = new CountingFileListener();
CountingFileListener* const kLeftByTheOther = new CountingFileListener();

class FileSystemListenersKeeperTest : public ::testing::Test {
protected:
    static void reportFailure() {
        KFFileSystem::sharedFileSystem()->reportFailure(KFString("keptListener.plist"), KFFileSystemErrorReadFailed,
                                                        false, 0, nullptr, false);
    }
    static void hearsOnlyItsOwnAndLeavesIt(CountingFileListener* own, CountingFileListener* other) {
        own->heard = 0;
        other->heard = 0;
        KFFileSystem::sharedFileSystem()->addListener(own);
        reportFailure();
        EXPECT_EQ(own->heard, 1);
        EXPECT_EQ(other->heard, 0) << "the other test's listener";
    }
};

} // namespace

TEST_F(FileSystemListenersKeeperTest, OneTestOfThePairLeavesAListenerRegistered) {
    hearsOnlyItsOwnAndLeavesIt(kLeftByOne, kLeftByTheOther);
}

TEST_F(FileSystemListenersKeeperTest, TheOtherLeavesItsOwnAndNeitherHearsTheOthers) {
    hearsOnlyItsOwnAndLeavesIt(kLeftByTheOther, kLeftByOne);
}

// The shared application, made during whichever test first asked for it, keeps hearing in every
// later one: the keeper leaves it on.
TEST_F(FileSystemListenersKeeperTest, TheSharedApplicationStaysAListener) {
    KolvexApplication* shared = gametest::countingApplication();
    std::vector<KFFileSystemListener*> listeners = KFFileSystem::sharedFileSystem()->listeners();
    EXPECT_NE(std::find(listeners.begin(), listeners.end(), static_cast<KFFileSystemListener*>(shared)),
              listeners.end());
}
