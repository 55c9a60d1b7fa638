// The test programs' state listener, through the real one that TestMain installs: a pair of
// tests that each find the search paths as their suite left them and change them. Whichever of
// the two runs second (the programs run shuffled) would see the first one's folder had the
// listener not put the paths back.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFThread.h"
#include "support/RuntimeTestSupport.h"
#include "support/TestStateKeeper.h"
#include "support/TestStateListener.h"

namespace {

std::vector<std::string> currentSearchPaths() {
    KFArray paths = KFEnvironment::sharedEnvironment()->searchPaths();
    std::vector<std::string> texts;
    for (u32 i = 0; i < paths.count(); i++)
        texts.push_back(paths.objectAtIndex(i)->description().cString());
    return texts;
}

class TestStateListenerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sBeforeSuite = new std::vector<std::string>(currentSearchPaths());
        KFEnvironment::sharedEnvironment()->addSearchPath(KFString("/suite-folder"));
        sSuitePaths = new std::vector<std::string>(currentSearchPaths());
    }
    static void TearDownTestSuite() {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        for (const std::string& path : *sBeforeSuite)
            environment->addSearchPath(KFString(path.c_str()));
        delete sBeforeSuite;
        delete sSuitePaths;
        sBeforeSuite = sSuitePaths = nullptr;
    }

    // Finds the suite's paths (the suite's own folder kept), then leaves one of its own behind.
    static void findsTheSuitesPathsAndAdds(const char* folder) {
        EXPECT_EQ(currentSearchPaths(), *sSuitePaths);
        KFEnvironment::sharedEnvironment()->addSearchPath(KFString(folder));
        EXPECT_EQ(currentSearchPaths().back(), folder);
    }

    static std::vector<std::string>* sBeforeSuite;
    static std::vector<std::string>* sSuitePaths;
};

std::vector<std::string>* TestStateListenerTest::sBeforeSuite = nullptr;
std::vector<std::string>* TestStateListenerTest::sSuitePaths = nullptr;

TEST_F(TestStateListenerTest, OneTestOfThePairLeavesAFolder) {
    findsTheSuitesPathsAndAdds("/left-by-one");
}

TEST_F(TestStateListenerTest, TheOtherLeavesAnotherAndNeitherSeesTheOthers) {
    findsTheSuitesPathsAndAdds("/left-by-the-other");
}

// A keeper of this test's own: taken at the start, so what the test set is undone at its end.
int gKeptByTheListenerTest = 5;
KeepState keepListenerTestValue(new ValueKeeper<int>([] { return gKeptByTheListenerTest; },
                                                     [](const int& value) { gKeptByTheListenerTest = value; }));

TEST_F(TestStateListenerTest, AValueKeptByARegisteredKeeperStartsEveryTestAsTheProgramSetIt) {
    EXPECT_EQ(gKeptByTheListenerTest, 5);
    gKeptByTheListenerTest = 6;
}

TEST_F(TestStateListenerTest, AValueKeptByARegisteredKeeperIsSeenUnchangedByTheNextTest) {
    EXPECT_EQ(gKeptByTheListenerTest, 5);
    gKeptByTheListenerTest = 7;
}

TEST(TestStateListenerReplayTest, AFailedShuffledRunNamesTheFlagsThatReplayItsOrder) {
    EXPECT_EQ(replayLine(29), "replay with --gtest_shuffle --gtest_random_seed=29");
}

// A worker that has finished stays registered, alive, until some later start reaps it: left by
// one test, it would be freed inside whichever test next starts a thread, and that test's count
// of live objects would come out one short.
std::atomic<int> gFinishedWorkersAlive{0};

class FinishedWorker : public KFThread {
public:
    FinishedWorker() { gFinishedWorkersAlive++; }
    void run() override {}
    KFString className() const override { return "FinishedWorker"; }
    ~FinishedWorker() override { gFinishedWorkersAlive--; }
};

// Starts a worker, waits for its run to return and drops this test's reference: only the
// registry holds it now.
void leaveAFinishedWorker() {
    FinishedWorker* worker = new FinishedWorker();
    ASSERT_TRUE(worker->start());
    EXPECT_TRUE(waitUntil([&] { return !worker->isRunning(); }));
    worker->release();
    EXPECT_EQ(gFinishedWorkersAlive.load(), 1) << "the registry keeps it until a later start";
}

TEST(TestStateListenerThreadTest, OneTestLeavesAFinishedWorkerRegistered) {
    EXPECT_EQ(gFinishedWorkersAlive.load(), 0) << "the other test's worker outlived it";
    leaveAFinishedWorker();
}

TEST(TestStateListenerThreadTest, TheOtherFindsNoneLeftAndLeavesItsOwn) {
    EXPECT_EQ(gFinishedWorkersAlive.load(), 0) << "the other test's worker outlived it";
    leaveAFinishedWorker();
}

// A game file remembered as failed is not named again: left by one test, a damaged copy that
// test made would fail, unread and untold, in a later test that writes the file whole.
KFString gameFile(const char* name) {
    return KFEnvironment::sharedEnvironment()->resourcePath().stringByAppendingPathComponent(name);
}

// Finds the other test's file not remembered (remembering it is news), then leaves its own.
void findTheOthersFileForgottenAndLeaveOne(const char* mine, const char* theOthers) {
    KFFileSystem* files = KFFileSystem::sharedFileSystem();
    EXPECT_TRUE(files->rememberFailedResource(gameFile(theOthers))) << "the other test's failed file";
    EXPECT_TRUE(files->rememberFailedResource(gameFile(mine))) << "new to this test";
    EXPECT_FALSE(files->rememberFailedResource(gameFile(mine))) << "remembered";
}

TEST(TestStateListenerFailedFilesTest, OneTestLeavesAFailedGameFileRemembered) {
    findTheOthersFileForgottenAndLeaveOne("LeftByOne.png", "LeftByTheOther.png");
}

TEST(TestStateListenerFailedFilesTest, TheOtherFindsNoneRememberedAndLeavesItsOwn) {
    findTheOthersFileForgottenAndLeaveOne("LeftByTheOther.png", "LeftByOne.png");
}

} // namespace
