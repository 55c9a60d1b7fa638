// The shared application, made on first use, through the keeper that lets one a test made go as
// the test ends. Each test of the pair makes it and leaves it; the program runs shuffled, so
// either may run second, and the application the first made would still be the shared one there,
// and hear the second's file failures, had the keeper kept it; and it would still live, held by
// its message-dispatcher registration, had the keeper only released it.
#include <gtest/gtest.h>

#include "app/KolvexApplication.h"
#include "app/KolvexEngineApplication.h"
#include "foundation/KFFileSystem.h"

namespace {

int gMade = 0;
int gFreed = 0;

// The engine's application, counted as it is made and freed.
class CountedApplication : public KolvexEngineApplication {
public:
    CountedApplication() { gMade++; }
    ~CountedApplication() override { gFreed++; }
};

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
    EXPECT_EQ(gFreed, gMade) << "the other test's application still lives";
    EXPECT_EQ(objectsAFailureLeaves(), 0u) << "an application of the other test heard the failure";
    setApplicationFactory([]() -> KolvexApplication* { return new CountedApplication(); });
    KolvexApplication* made = KolvexApplication::sharedApplication();
    ASSERT_NE(dynamic_cast<CountedApplication*>(made), nullptr);
    EXPECT_EQ(KolvexApplication::existingSharedApplication(), made);
}

} // namespace

TEST(SharedApplicationKeeperTest, OneTestOfThePairMakesTheSharedApplication) {
    findsNoApplicationAndLeavesOne();
}

TEST(SharedApplicationKeeperTest, TheOtherFindsNoneAndMakesItsOwn) {
    findsNoApplicationAndLeavesOne();
}
