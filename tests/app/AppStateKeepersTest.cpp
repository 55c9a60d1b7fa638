// The application layer's state keepers, through the listener every test program installs: each
// test of a pair finds the audio aliases, the application factory and a save file as the suite
// set them, then
// leaves its own. The programs run shuffled, so either may run second; it would see the other's
// leftovers had the listener not put the state back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Achievement.h"
#include "app/AchievementDownloadTask.h"
#include "app/AchievementUploadTask.h"
#include "app/KolvexApplication.h"
#include "app/ScorePlatform_GameCenter.h"
#include "app/platform/ExternalDisplay.h"
#include "app/platform/LocalGameService.h"
#include "app/platform/MainQueue.h"
#include "app/platform/ScreenNotificationCenter.h"
#include "app/audio/AudioEngine.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFTask.h"
#include "support/FileTestSupport.h"
#include "support/SignInTestSupport.h"
#include "support/UIDrawingTestSupport.h"

namespace {

// Factories told apart by their address alone: none is ever called.
struct NamedFactory {
    const char* name;
    KolvexApplicationFactory factory;
};
const NamedFactory kFactories[] = {
    {"suite", [] { return static_cast<KolvexApplication*>(nullptr); }},
    {"leftByOne", [] { return static_cast<KolvexApplication*>(nullptr); }},
    {"leftByTheOther", [] { return static_cast<KolvexApplication*>(nullptr); }}};

const char* const kSoundAlias = "keptSound";

std::string aliasSeen() {
    KFObject* file = AudioEngine::sharedEngine()->aliases()->objectForKey(KFString(kSoundAlias));
    return file ? file->description().cString() : "<none>";
}
void leaveAlias(const char* leftBy) {
    AudioEngine::sharedEngine()->aliases()->setStringForKey(KFString(leftBy), KFString(kSoundAlias));
}

std::string factorySeen() {
    for (const NamedFactory& named : kFactories) {
        if (named.factory == applicationFactory())
            return named.name;
    }
    return "<another>";
}
void leaveFactory(const char* leftBy) {
    for (const NamedFactory& named : kFactories) {
        if (std::string(named.name) == leftBy)
            setApplicationFactory(named.factory);
    }
}

// A save slot's file in the Library folder, its text the name of whoever wrote it.
std::string savePath() {
    return std::string(KFEnvironment::sharedEnvironment()->libraryPath().cString()) + "/save7.plist";
}
std::string saveSeen() {
    return pathExists(savePath()) ? readWholeFile(savePath()) : "<none>";
}
void leaveSave(const char* leftBy) {
    writeWholeFile(savePath(), leftBy);
}

// Each piece as a test sees it, and how a test leaves its own mark on it.
struct KeptPiece {
    const char* what;
    std::string (*seen)();
    void (*leave)(const char* leftBy);
};
const KeptPiece kPieces[] = {{"audio alias", aliasSeen, leaveAlias},
                             {"application factory", factorySeen, leaveFactory},
                             {"save file", saveSeen, leaveSave}};

class AppStateKeepersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sEarlierFactory = applicationFactory();
        KFDictionary* aliases = AudioEngine::sharedEngine()->aliases();
        sEarlierAlias = aliases->objectForKey(KFString(kSoundAlias));
        if (sEarlierAlias)
            sEarlierAlias->retain();
        for (const KeptPiece& piece : kPieces)
            piece.leave("suite");
    }
    static void TearDownTestSuite() {
        setApplicationFactory(sEarlierFactory);
        KFDictionary* aliases = AudioEngine::sharedEngine()->aliases();
        if (sEarlierAlias) {
            aliases->setObjectForKey(sEarlierAlias, KFString(kSoundAlias));
            sEarlierAlias->release();
        } else {
            aliases->removeObjectForKey(KFString(kSoundAlias));
        }
        sEarlierAlias = nullptr;
        removeTree(savePath());
    }

    static void findsTheSuitesStateAndLeaves(const char* leftBy) {
        for (const KeptPiece& piece : kPieces) {
            EXPECT_EQ(piece.seen(), "suite") << piece.what;
            piece.leave(leftBy);
            EXPECT_EQ(piece.seen(), leftBy) << piece.what;
        }
    }

    static KolvexApplicationFactory sEarlierFactory;
    static KFObject* sEarlierAlias;
};

KolvexApplicationFactory AppStateKeepersTest::sEarlierFactory = nullptr;
KFObject* AppStateKeepersTest::sEarlierAlias = nullptr;

TEST_F(AppStateKeepersTest, OneTestOfThePairLeavesItsAliasAndFactory) {
    findsTheSuitesStateAndLeaves("leftByOne");
}

TEST_F(AppStateKeepersTest, TheOtherLeavesItsOwnAndNeitherSeesTheOthers) {
    findsTheSuitesStateAndLeaves("leftByTheOther");
}

// A completion a test's worker posted to the main queue and no step of that test ran: run in the
// next test's steps, it would free the object it holds inside that test's count.
void findNoCompletionWaitingAndLeaveOne() {
    MainQueue* queue = MainQueue::sharedQueue();
    EXPECT_EQ(queue->pendingCount(), 0u) << "the other test's completion";
    KFString* held = new KFString("answer");
    queue->post([held] { held->release(); });
}

TEST(MainQueueKeeperTest, OneTestOfThePairLeavesACompletionWaiting) {
    findNoCompletionWaitingAndLeaveOne();
}

TEST(MainQueueKeeperTest, TheOtherLeavesItsOwnAndNeitherFindsTheOthers) {
    findNoCompletionWaitingAndLeaveOne();
}

// An unlock's work as the game starts it (`Achievement::report`): a report to the game service
// and a download of its list after it, left to step on. Stepped in the next test, the download's
// answer would unlock there again what this test's settings held; any later download would, from
// what the service kept.
const char* const kReportsLeft[] = {"keptReportOne", "keptReportTheOther"};

void findNoServiceWorkAndLeaveSome(const char* leftBy) {
    EXPECT_EQ(KFTask::liveTaskCount(), 0u) << "the other test's report and download";
    std::vector<std::string> held = LocalGameService::sharedService()->reportedAchievements();
    for (const char* report : kReportsLeft)
        EXPECT_EQ(std::count(held.begin(), held.end(), report), 0) << report << " held by the service";
    Achievement* achievement = new Achievement(KFString(leftBy));
    KFDictionary state;
    state.setStringForKey(KFString(leftBy), "remoteIdentifier");
    achievement->restoreState(&state);
    AchievementUploadTask* upload = AchievementUploadTask::uploadTaskWithAchievement(achievement);
    AchievementDownloadTask* download = AchievementDownloadTask::downloadTask();
    download->addPrerequisite(upload);
    download->start();
    upload->release();
    download->release();
    achievement->release();
}

TEST(GameServiceKeeperTest, OneTestOfThePairLeavesAReportAndADownloadOnTheirWay) {
    findNoServiceWorkAndLeaveSome(kReportsLeft[0]);
}

TEST(GameServiceKeeperTest, TheOtherLeavesItsOwnAndNeitherFindsTheOthers) {
    findNoServiceWorkAndLeaveSome(kReportsLeft[1]);
}

// The player signed in to the game service, as the game's score platform signs in when it is
// made. A test's report changes the service's file, so the service holding it is let go as the
// test ends: the next test would find a new service that no sign-in was ever made over, and
// every answer it waits for (the options' achievements row) would never come.
class SignInKeeperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        LocalGameService::setSharedService(nullptr);
        ScorePlatform_GameCenter::resetSignIn();
        signInToTheGameService();
    }

    static void findSignedInAndReport(const char* report) {
        ASSERT_TRUE(ScorePlatform_GameCenter::isOutcomeKnown());
        EXPECT_TRUE(LocalGameService::sharedService()->isAuthenticated()) << "signed in over the service found";
        LocalGameService::sharedService()->reportAchievement(report, nullptr);
    }
};

TEST_F(SignInKeeperTest, OneTestOfThePairReportsThroughTheSignedInService) {
    findSignedInAndReport(kReportsLeft[0]);
}

TEST_F(SignInKeeperTest, TheOtherFindsThePlayerSignedInAndReportsToo) {
    findSignedInAndReport(kReportsLeft[1]);
}

// An external display a test made current and never let go, as the game's screen handler does
// when a display is plugged in: the next test's main loop would show its second screen in that
// window, and the window would stand over every later test. Made over the drawing tests' context,
// as the game makes it over the main window's.
class ExternalDisplayKeeperTest : public UIDrawingTest {
protected:
    static void findNoneCurrentAndLeaveOne() {
        EXPECT_EQ(ExternalDisplay::current(), nullptr) << "the other test's display is still current";
        ExternalDisplay* display = ExternalDisplay::create(SDL_Rect{1920, 0, 64, 48});
        ASSERT_NE(display, nullptr) << SDL_GetError();
        ExternalDisplay::setCurrent(display);
        display->release();
        EXPECT_EQ(ExternalDisplay::current(), display);
    }
};

TEST_F(ExternalDisplayKeeperTest, OneTestOfThePairLeavesADisplayCurrent) {
    findNoneCurrentAndLeaveOne();
}

TEST_F(ExternalDisplayKeeperTest, TheOtherLeavesItsOwnAndFindsNoneCurrent) {
    findNoneCurrentAndLeaveOne();
}

// A simulated display (a replay's "display connect") left plugged in would make the next test's
// screen handler open a window for it.
void findNoSimulatedDisplayAndLeaveOne() {
    int before = ScreenNotificationCenter::displayCount();
    SDL_Rect bounds = {0, 0, 0, 0};
    EXPECT_FALSE(ScreenNotificationCenter::displayBounds(before, &bounds)) << "the other test's display stands";
    SDL_Rect left = {0, 0, 640, 360};
    ScreenNotificationCenter::setSimulatedDisplay(&left);
    EXPECT_EQ(ScreenNotificationCenter::displayCount(), before + 1);
}

TEST(SimulatedDisplayKeeperTest, OneTestOfThePairLeavesADisplayPluggedIn) {
    findNoSimulatedDisplayAndLeaveOne();
}

TEST(SimulatedDisplayKeeperTest, TheOtherLeavesItsOwnAndFindsNone) {
    findNoSimulatedDisplayAndLeaveOne();
}

} // namespace
