// Sign-in against the local service: tasks that wait for the handler, tasks after the outcome,
// the system log, and completions that start new sign-in tasks while the outcome is told.
#include <gtest/gtest.h>

#include "app/Achievement.h"
#include "foundation/KFDictionary.h"
#include "support/ScorePlatformTestSupport.h"

namespace {

// Adds nothing to the base, which supplies the service, its file path and the captured system log
// used below.
class ScorePlatform_GameCenterTest : public ScorePlatformTestBase {};

// A sign-in task whose success starts another sign-in task, as a service task's completion
// may do while the outcome is being told.
class ChainingAuthenticationTask : public ScorePlatform_GameCenter::AuthenticationTask {
public:
    // Runs from within the telling of the outcome, so start() is called while the waiting tasks
    // are being dealt with. The new task is kept in next so that the test can ask it afterwards
    // whether it finished.
    void didSucceed() override {
        next = new ScorePlatform_GameCenter::AuthenticationTask();
        next->start();
    }
    // next is still null when the task was freed without having succeeded.
    ~ChainingAuthenticationTask() override {
        if (next != nullptr) {
            next->release();
        }
    }
    KFTask* next = nullptr;
};

TEST_F(ScorePlatform_GameCenterTest, TasksStartedBeforeTheAnswerFinishTogether) {
    // Holding comes before makePlatform(), because making the platform already starts a sign-in
    // task that has to wait as well.
    service()->setHoldsAnswers(true);
    makePlatform();
    KFTask* second = new ScorePlatform_GameCenter::AuthenticationTask();
    second->start();
    // Five steps, about 0.08 seconds, give a task that wrongly finished without the answer the
    // chance to show it.
    for (int i = 0; i < 5; ++i) {
        KFStepClock::sharedClock()->step(1.0f / 60.0f);
    }
    EXPECT_FALSE(second->isFinished());
    // One of the two is the task started here, the other is the one the platform started.
    EXPECT_EQ(2u, ScorePlatform_GameCenter::waitingTaskCount());
    service()->releaseAnswers();
    ASSERT_TRUE(stepUntil([&] { return second->isFinished(); }));
    EXPECT_EQ(0u, ScorePlatform_GameCenter::waitingTaskCount());
    EXPECT_TRUE(ScorePlatform::sharedPlatform()->isUserSignedIn(nullptr));
    // Two tasks waited, yet the log has just these two lines: the outcome is logged once and not
    // once for each task.
    EXPECT_EQ((std::vector<std::string>{"GameCenter authentication successful!",
                                        "  Player name: " + service()->alias()}),
              log());
    second->release();
}

TEST_F(ScorePlatform_GameCenterTest, TaskAfterTheOutcomeFinishesAtOnce) {
    makePlatform();
    ASSERT_TRUE(stepUntil([] { return ScorePlatform_GameCenter::isOutcomeKnown(); }));
    KFTask* later = new ScorePlatform_GameCenter::AuthenticationTask();
    // Nothing is stepped before the check, so start() itself has to finish the task when the
    // outcome is already known, and must not leave it in the waiting list.
    later->start();
    EXPECT_TRUE(later->isFinished());
    EXPECT_EQ(0u, ScorePlatform_GameCenter::waitingTaskCount());
    later->release();
}

TEST_F(ScorePlatform_GameCenterTest, CompletionsMayStartSignInTasksWhileTheOutcomeIsTold) {
    service()->setHoldsAnswers(true);
    makePlatform();
    ChainingAuthenticationTask* chaining = new ChainingAuthenticationTask();
    chaining->start();
    service()->releaseAnswers();
    ASSERT_TRUE(stepUntil([&] { return chaining->isFinished(); }));
    // A null next would mean that didSucceed() never ran, so this is checked before next is used.
    ASSERT_NE(nullptr, chaining->next);
    EXPECT_TRUE(chaining->next->isFinished()) << "started after the outcome was known";
    // This also releases next, through the destructor.
    chaining->release();
}

TEST_F(ScorePlatform_GameCenterTest, NotSignedInFailsTheReportChainAndLeavesTheFile) {
    // Kept as one string so that the file can be compared with it byte for byte at the end.
    const std::string signedOut =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>signedIn</key><false/></dict></plist>\n";
    // The file is rewritten before useService(), and the platform is made after both, so its
    // sign-in meets the signed-out state.
    writeWholeFile(mServicePath, signedOut);
    useService();
    ScorePlatform* platform = makePlatform();
    KFDictionary* entry = new KFDictionary();
    entry->setStringForKey("remote.first", "remoteIdentifier");
    KFDictionary* achievements = new KFDictionary();
    achievements->setObjectForKey(entry, "first");
    Achievement::loadAchievements(achievements);
    Achievement* first = Achievement::achievementNamed("first");
    ASSERT_NE(nullptr, first);
    first->setUnlocked(true);
    // Unlocking sets off the report; the checks wait until that work has come to rest, or an empty
    // list of reports would prove nothing.
    settle();
    EXPECT_TRUE(first->isUnlocked()) << "the unlock stays in the settings";
    EXPECT_FALSE(platform->isUserSignedIn(nullptr));
    EXPECT_TRUE(service()->reportedAchievements().empty());
    EXPECT_EQ(signedOut, readWholeFile(mServicePath));
    std::vector<std::string> lines = log();
    ASSERT_EQ(1u, lines.size());
    // Position 0 means that the line begins with this text. The reason that follows it is left
    // open.
    EXPECT_EQ(0u, lines[0].find("GameCenter authentication failed: "));
    achievements->release();
    entry->release();
}

} // namespace
