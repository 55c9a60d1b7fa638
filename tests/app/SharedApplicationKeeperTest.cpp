// The shared application, made on first use, through the keeper that lets one a test made go as
// the test ends. Each test of the pair makes it and leaves it; the program runs shuffled, so
// either may run second, and the application the first made would still be the shared one there,
// and hear the second's file failures, had the keeper kept it.
#include <gtest/gtest.h>

#include "app/KolvexApplication.h"
#include "foundation/KFFileSystem.h"

namespace {

// A failure reported with no application about queues nothing: every object it makes is gone as
// the report returns. An application left listening queues an alert for it.
u32 objectsAFailureLeaves() {
    u32 before = KFObject::liveObjectCount();
    KFFileSystem::sharedFileSystem()->reportFailure(KFString("keptApplication.plist"), KFFileSystemErrorReadFailed,
                                                    false, 0, nullptr, false);
    return KFObject::liveObjectCount() - before;
}

void findsNoApplicationAndLeavesOne() {
    EXPECT_EQ(KolvexApplication::existingSharedApplication(), nullptr) << "the other test's application";
    EXPECT_EQ(objectsAFailureLeaves(), 0u) << "an application of the other test heard the failure";
    KolvexApplication* made = KolvexApplication::sharedApplication();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(KolvexApplication::existingSharedApplication(), made);
}

} // namespace

TEST(SharedApplicationKeeperTest, OneTestOfThePairMakesTheSharedApplication) {
    findsNoApplicationAndLeavesOne();
}

TEST(SharedApplicationKeeperTest, TheOtherFindsNoneAndMakesItsOwn) {
    findsNoApplicationAndLeavesOne();
}
