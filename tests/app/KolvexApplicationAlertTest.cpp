// The application's alert queue: the error texts, the pace of one alert a second in the main
// window, the swallowing of queued alerts of the shown alert's name, the hand-over of a
// failure reported on a worker, the sign-in alert, and the achievement window.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/Achievement.h"
#include "app/KolvexApplication.h"
#include "app/AchievementPopupViewController.h"
#include "app/ScorePlatform.h"
#include "app/platform/MainQueue.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "foundation/KFSettings.h"
#include "foundation/KFUpdateLoop.h"
#include "graphics/KGFontLayout.h"
#include "graphics/KGImageDecoder.h"
#include "graphics/KGTexture.h"
#include "support/AppTestSupport.h"
#include "ui/KUAlertView.h"
#include "ui/KUButton.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"
#include "ui/KUViewController.h"

namespace {

const u32 kEscape = 0x35;
// Missing bytes and the KiB the message shows.
const std::pair<s32, const char*> kSpaceRows[] = {{1, "1"}, {1024, "1"}, {1025, "2"}, {5000000, "4883"}, {-3, "0"}};

// The information a file system sends with code 6; the caller owns it.
KFDictionary* spaceInformation(s32 bytes) {
    KFDictionary* info = new KFDictionary();
    KFNumber* number = new KFNumber(bytes);
    info->setObjectForKey(number, KFString("requiredSpace"));
    number->release();
    return info;
}

// An application that runs the real alert step.
class AlertApplication : public KolvexApplication {
public:
    void windowCreated() override {}
    void dispose() {
        KFMessageDispatcher::sharedDispatcher()->removeObserver(this);
        release();
    }
};

// An application whose alerts cannot be built without a failed read: every build of one
// reports a file-system error, as an alert whose font file is damaged does.
class FailingReadApplication : public AlertApplication {
public:
    mutable int titlesAsked = 0;
    KFString title() const override {
        titlesAsked++;
        if (titlesAsked < 100) {
            KFFileSystem::sharedFileSystem()->reportFailure("Noto Sans.ttf", 2, false, 0, nullptr, false);
        }
        return AlertApplication::title();
    }
};

class SignInPlatform : public ScorePlatform {
public:
    int signIns = 0;
    bool canSignIn() const override { return true; }
    void signIn() override { signIns++; }
};

// The font layout cache keeps the last nine texts laid out, each with as many objects as its
// lines, so which messages a test showed last would change the live-object count. Nine new
// layouts that are never laid out push them all out and leave the cache the same every time.
void pushOutTextLayouts() {
    static u32 generation = 0;
    for (u32 i = 0; i < KGFontLayout::cacheCapacity; i++) {
        KGFontLayout::layoutForString(nullptr, KFString::stringWithFormat("unused %u", generation++));
    }
}

std::string messageOf(KUAlertView* alert) {
    return alert ? textOf(alert->messageLabel()->text()) : "<none>";
}

class KolvexApplicationAlertTest : public AppTest {
protected:
    AlertApplication* app = nullptr;
    float clock = 0.0f;

    void warm() override {
        AppTest::warm();
        useSearchPaths({std::string(KVX_SOURCE_DIR) + "/resources"});
        loadActionKeyMappings();
        resetActionKeyMappings();
        AlertApplication* warmer = new AlertApplication();
        warmer->mainWindow();
        // Every text the tests show, so that what the labels keep per text (and per digit)
        // is made here.
        warmer->queueAlert("digits", "0123456789");
        for (u32 code = 0; code < 8; code++) {
            warmer->fileSystemErrorAlert("warm", code, code == 2, 0);
            warmer->scorePlatformError(nullptr, code);
        }
        for (const auto& row : kSpaceRows) {
            KFDictionary* info = spaceInformation(row.first);
            warmer->fileSystemError(KFFileSystem::sharedFileSystem(), "warm", 6, true, info);
            info->release();
        }
        warmer->damagedFileAlert("Battle.kinterface");
        warmer->damagedFileAlert("WorldMap.ktilemap");
        KUAlertView* own = new KUAlertView("Game", "Own", nullptr, "OK", KFString(), false);
        own->release();
        Achievement* achievement = new Achievement("test.warm");
        AchievementPopupViewController* popup = new AchievementPopupViewController(achievement);
        popup->view();
        popup->release();
        achievement->release();
        for (int shown = 0; shown < 9; shown++) {
            for (int i = 0; i < 12; i++) {
                warmer->update(0.1f);
            }
            tap(kEscape);
        }
        warmer->dispose();
        // The files the warming named are told again in the tests.
        KFFileSystem::forgetFailedResources();
        removeAllScreens();
        makeFirstResponder(nullptr);
        settle();
        pushOutTextLayouts();
    }

    // The platform the process had is noted before the count starts: a test that sets its own
    // puts it back, and one that found none drops any a test made.
    void SetUp() override {
        mFoundPlatform = ScorePlatform::existingSharedPlatform();
        if (mFoundPlatform)
            mFoundPlatform->retain();
        AppTest::SetUp();
        app = new AlertApplication();
        app->mainWindow();
    }

    void TearDown() override {
        app->dispose();
        // Work the alerts' labels started in the background ends before the count.
        pumpTasksUntil([]() { return KFTask::liveTaskCount() == 0 && KFTask::workerCount() == 0; });
        while (MainQueue::sharedQueue()->runPending() > 0) {
        }
        removeAllScreens();
        makeFirstResponder(nullptr);
        ScorePlatform::setSharedPlatform(mFoundPlatform);
        pushOutTextLayouts();
        AppTest::TearDown();
        if (mFoundPlatform)
            mFoundPlatform->release();
        mFoundPlatform = nullptr;
    }

    void step(float seconds, float dt = 0.05f) {
        for (float done = 0.0f; done < seconds - 1e-4f; done += dt) {
            app->update(dt);
            clock += dt;
        }
    }

    KUAlertView* shown() { return app->mainWindow()->alertView(); }

    // Steps until an alert is on screen; the time it appeared, or -1 within the limit.
    float stepUntilShown(float limit) {
        for (float done = 0.0f; done < limit; done += 0.05f) {
            if (shown()) {
                return clock;
            }
            step(0.05f);
        }
        return shown() ? clock : -1.0f;
    }

    // Once the fade-in has ended: Escape through the responder chain, then the fade-out.
    void dismissShown() {
        KUAlertView* alert = shown();
        ASSERT_NE(alert, nullptr);
        alert->retain();
        step(0.6f);
        tap(kEscape);
        step(0.6f);
        EXPECT_EQ(alert->superview(), nullptr);
        alert->release();
    }

    // Shows and dismisses every queued alert through the update.
    void drainQueue() {
        for (int i = 0; i < 40 && (app->alertQueue().count() > 0 || shown()); i++) {
            step(1.0f);
            if (shown()) {
                dismissShown();
            }
        }
        EXPECT_EQ(app->alertQueue().count(), 0u);
    }

    void fail(u32 code, bool write, KFDictionary* info = nullptr) {
        app->fileSystemError(KFFileSystem::sharedFileSystem(), "save.dat", code, write, info);
    }

private:
    ScorePlatform* mFoundPlatform = nullptr;
};

// The process already has a platform, as after a suspend made it: an alert test leaves it in
// place, and with it the count of live objects.
class KolvexApplicationAlertOverPlatformTest : public KolvexApplicationAlertTest {
protected:
    void SetUp() override {
        mEarlier = ScorePlatform::existingSharedPlatform();
        if (mEarlier)
            mEarlier->retain();
        // Held by the shared slot alone, as the process's own would be.
        mProcessPlatform = new ScorePlatform();
        ScorePlatform::setSharedPlatform(mProcessPlatform);
        mProcessPlatform->release();
        KolvexApplicationAlertTest::SetUp();
    }
    void TearDown() override {
        KolvexApplicationAlertTest::TearDown();
        EXPECT_EQ(ScorePlatform::existingSharedPlatform(), mProcessPlatform);
        ScorePlatform::setSharedPlatform(mEarlier);
        if (mEarlier)
            mEarlier->release();
    }

    ScorePlatform* mEarlier = nullptr;
    // Only compared: it may be gone when the test dropped it.
    ScorePlatform* mProcessPlatform = nullptr;
};

TEST_F(KolvexApplicationAlertOverPlatformTest, AnAlertShownAndDismissedLeavesTheProcesssPlatform) {
    fail(2, true);
    drainQueue();
}

TEST_F(KolvexApplicationAlertTest, AFailedReadWhileAnAlertIsBuiltQueuesNoFurtherAlert) {
    FailingReadApplication* failing = new FailingReadApplication();
    KUAlertView* alert = failing->queueAlert("first", "File read error.");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(failing->titlesAsked, 1) << "the failure's own alert was not built";
    ASSERT_EQ(failing->alertQueue().count(), 1u);
    EXPECT_EQ(failing->alertQueue().objectAtIndex(0), alert);
    // Outside a build, the next failure queues its alert again.
    EXPECT_NE(failing->fileSystemErrorAlert("save.dat", 2, false, 0), nullptr);
    EXPECT_EQ(failing->alertQueue().count(), 2u);
    failing->dispose();
}

TEST_F(KolvexApplicationAlertTest, ADamagedFileGetsOneAlertNamingItPerFile) {
    KUAlertView* battle = app->damagedFileAlert("/game/resources/Battle.kinterface");
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(messageOf(battle), "The game file \"Battle.kinterface\" is damaged and could not be loaded.");
    EXPECT_EQ(textOf(battle->titleLabel()->text()), "Kolvex Application");
    EXPECT_EQ(app->damagedFileAlert("/other/Battle.kinterface"), battle) << "one alert waits per file";
    KUAlertView* map = app->damagedFileAlert("WorldMap.ktilemap");
    EXPECT_EQ(messageOf(map), "The game file \"WorldMap.ktilemap\" is damaged and could not be loaded.");
    EXPECT_EQ(app->alertQueue().count(), 2u);
    step(1.0f);
    EXPECT_EQ(shown(), battle);
    EXPECT_EQ(app->alertQueue().count(), 1u);
    drainQueue();
}

// A failure repeated every frame (a store that refuses every write) keeps one alert waiting,
// whatever it costs the queue otherwise; a new one comes once that one has been shown.
TEST_F(KolvexApplicationAlertTest, ARepeatedFailureWaitsAsOneAlert) {
    step(1.0f);
    app->setAlertQueueEnabled(false);
    for (int i = 0; i < 200; i++) {
        fail(6, true);
        fail(1, true);
    }
    EXPECT_EQ(app->alertQueue().count(), 2u);
    app->setAlertQueueEnabled(true);
    drainQueue();
    fail(6, true);
    EXPECT_EQ(app->alertQueue().count(), 1u);
    drainQueue();
}

// Damaged files with ever new names (a script asking for made-up files) hold a bounded queue,
// whatever the count, and a name of megabytes is cut in the alert and on standard error.
TEST_F(KolvexApplicationAlertTest, MadeUpAndHugeNamesHoldABoundedQueueOfShortAlerts) {
    app->setAlertQueueEnabled(false);
    for (int i = 0; i < 2000; i++) {
        app->damagedFileAlert(KFString::stringWithFormat("Missing%d.plist", i));
    }
    EXPECT_EQ(app->alertQueue().count(), KolvexApplication::kAlertQueueCap);
    app->setAlertQueueEnabled(true);
    drainQueue();
    std::string huge = "/game/" + std::string(4 << 20, 'n');
    FILE* captured = std::tmpfile();
    int saved = dup(2);
    std::fflush(stderr);
    dup2(fileno(captured), 2);
    KUAlertView* alert = app->damagedFileAlert(huge.c_str());
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    long printed = lseek(fileno(captured), 0, SEEK_END);
    std::fclose(captured);
    ASSERT_NE(alert, nullptr);
    EXPECT_LE(messageOf(alert).size(), 60 + KolvexApplication::kShownNameCap + 3);
    EXPECT_NE(messageOf(alert).find("nnn...\""), std::string::npos) << messageOf(alert).substr(0, 200);
    EXPECT_LE(printed, long(100 + KolvexApplication::kShownNameCap + KolvexApplication::kPrintedPathCap + 6));
    drainQueue();
}

// A failed read of one of the game's own files names it to the player, whatever its code; the
// player's own files (a save, the settings) keep the alerts of their codes.
TEST_F(KolvexApplicationAlertTest, AFailedReadOfAGameFileIsNamedAndAPlayersFileKeepsItsCodesAlert) {
    KFString resources = KFEnvironment::sharedEnvironment()->resourcePath();
    KFString library = KFEnvironment::sharedEnvironment()->libraryPath();
    // Asked for and not found by the lookup: a bare name that stands for a game file.
    ASSERT_EQ(textOf(KFEnvironment::sharedEnvironment()->pathForResource("NoSuchScreen.kinterface")),
              "NoSuchScreen.kinterface");
    struct Row {
        std::string path;
        u32 code;
        bool write;
        const char* name;
    };
    const Row rows[] = {
        {textOf(resources) + "/game/Battle.kinterface", 7, false, "KolvexDamagedFile Battle.kinterface"},
        {textOf(resources) + "/game/pixChicago-8.kfi", 2, false, "KolvexDamagedFile pixChicago-8.kfi"},
        {"NoSuchScreen.kinterface", 7, false, "KolvexDamagedFile NoSuchScreen.kinterface"},
        {textOf(library) + "/save1.plist", 7, false, "KFFileSystemErrorCorruptFile"},
        {textOf(library) + "/save1.plist", 2, false, "KFFileSystemErrorReading"},
        {"save.dat", 2, false, "KFFileSystemErrorReading"},
        {textOf(resources) + "/game/Battle.kinterface", 1, true, "KFFileSystemErrorWriting"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        KUAlertView* alert = app->fileSystemErrorAlert(row.path.c_str(), row.code, row.write, 0);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(textOf(alert->name()), row.name);
        drainQueue();
    }
}

// A stored key table a device cannot play is told as what it is: the settings file by name, the
// device, and that the shipped keys are in use there; never as a damaged file.
TEST_F(KolvexApplicationAlertTest, ARefusedKeyTableNamesTheSettingsFileAndSaysTheShippedKeysAreInUse) {
    const struct {
        const char* what;
        std::vector<int> menu;
        const char* message;
    } cases[] = {
        {"Menu only on Start", {0x10000F},
         "The keys stored in \"Settings.plist\" cannot be played on the keyboard: the shipped keys are in use there."},
        {"Menu only on M", {0x2E},
         "The keys stored in \"Settings.plist\" cannot be played on the pad: the shipped keys are in use there."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetActionKeyMappings();
        KFDictionary* table = loadActionKeyMappings()->deepCopy();
        KFArray* menu = new KFArray();
        for (int key : c.menu) {
            menu->addObject(key);
        }
        table->setObjectForKey(menu, "menu");
        menu->release();
        testing::internal::CaptureStderr();
        KFSettings::sharedSettings()->setObjectForKey(table, "actionKeyMappings");
        table->release();
        KFArray played = keysForAction("menu");
        EXPECT_EQ(played.count(), 2u) << "the shipped keys play: M and Start";
        testing::internal::GetCapturedStderr();
        step(0.05f);
        ASSERT_EQ(app->alertQueue().count(), 1u);
        EXPECT_EQ(textOf(app->alertQueue().objectAtIndex(0)->name()), "KolvexRefusedKeyTable");
        EXPECT_EQ(messageOf(static_cast<KUAlertView*>(app->alertQueue().objectAtIndex(0))), c.message);
        app->dropQueuedAlerts();
        step(0.05f);
        EXPECT_EQ(app->alertQueue().count(), 0u) << "told once";
    }
    resetActionKeyMappings();
}

// The way back to the shipped keys without the menu: the launch word stores them in place of
// the player's, and the next start plays them.
TEST_F(KolvexApplicationAlertTest, TheDefaultKeysWordAtLaunchPutsTheShippedKeysBack) {
    const struct {
        const char* what;
        std::vector<const char*> arguments;
        bool shipped;
    } cases[] = {{"with the word", {"kolvex", "--default-keys"}, true},
                 {"without it", {"kolvex"}, false},
                 {"the word as a value", {"kolvex", "--default-keys-not"}, false}};
    KFSettings* settings = KFSettings::sharedSettings();
    // Read again, the other settings would be objects of their own: the test gives the old back.
    KFDictionary kept = settings->stateDictionary();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetActionKeyMappings();
        KFDictionary* table = loadActionKeyMappings()->deepCopy();
        KFArray* up = new KFArray();
        up->addObject(0x0D);
        up->addObject(0x100023);
        table->setObjectForKey(up, "up");
        up->release();
        settings->setObjectForKey(table, "actionKeyMappings");
        table->release();
        settings->save(false);
        // A new start: nothing read yet when the launch asks.
        resetInputState();
        settings->load();
        KFArray arguments;
        for (const char* word : c.arguments) {
            arguments.addObject(KFString(word));
        }
        testing::internal::CaptureStderr();
        app->didFinishLaunching(arguments);
        settings->save(false);
        resetInputState();
        settings->load();
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(isKeyForAction(0x7E, "up"), c.shipped) << said;
        EXPECT_EQ(isKeyForAction(0x0D, "up"), !c.shipped) << said;
    }
    settings->restoreState(&kept);
    resetActionKeyMappings();
}

TEST_F(KolvexApplicationAlertTest, FileSystemCodesGiveTheirNamedAlertsWithTheTitleAndOneOKButton) {
    struct Row {
        u32 code;
        bool write;
        const char* name;
        const char* message;
    };
    const Row rows[] = {
        {1, false, "KFFileSystemErrorWriting", "File write error."},
        {2, true, "KFFileSystemErrorWriting", "File write error."},
        {2, false, "KFFileSystemErrorReading", "File read error."},
        {6, true, "KFFileSystemErrorInsufficientFreeSpace",
         "Not enough free storage space.  You need 0 KiB more free space to be able to save.  Storage "
         "functionality may not function properly despite showing the auto-save icon."},
        {7, false, "KFFileSystemErrorCorruptFile", "File is corrupted."},
        {8, true, "KFFileSystemErrorEntryTooLarge", "This save is too large to be stored.  The previous save is kept."},
        {4, false, nullptr, nullptr},
        {5, true, nullptr, nullptr},
        {99, false, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        KUAlertView* alert = app->fileSystemErrorAlert("a", row.code, row.write, 0);
        if (!row.name) {
            EXPECT_EQ(alert, nullptr) << row.code;
            continue;
        }
        ASSERT_NE(alert, nullptr) << row.code;
        EXPECT_EQ(textOf(alert->name()), row.name);
        EXPECT_EQ(messageOf(alert), row.message);
        EXPECT_EQ(textOf(alert->titleLabel()->text()), "Kolvex Application");
        ASSERT_EQ(alert->buttonCount(), 1);
        EXPECT_TRUE(alert->hasCancelButton());
        EXPECT_EQ(textOf(alert->buttonAtIndex(0)->titleLabel()->text()), "OK");
    }
    // Codes 1 and 2 of a write wait as one alert of their name.
    EXPECT_EQ(app->alertQueue().count(), 5u);
    drainQueue();
}

TEST_F(KolvexApplicationAlertTest, MissingSpaceArrivesInBytesAndShowsInKiBRoundedUp) {
    for (const auto& row : kSpaceRows) {
        KFDictionary* info = spaceInformation(row.first);
        fail(6, true, info);
        info->release();
        KUAlertView* alert = static_cast<KUAlertView*>(app->alertQueue().lastObject());
        EXPECT_NE(messageOf(alert).find(std::string("You need ") + row.second + " KiB more"), std::string::npos)
            << row.first << ": " << messageOf(alert);
        drainQueue();
    }
}

TEST_F(KolvexApplicationAlertTest, ScorePlatformCodesZeroToThreeGiveAlertsAndSignInRenamesCodeZero) {
    const char* const names[] = {"signInAlertView", "ScorePlatformErrorApplicationUpdateRequired",
                                 "ScorePlatformErrorUserUnderage", "ScorePlatformErrorUserGeneratedContentRestricted"};
    const char* const messages[] = {"You must be signed in to use online features.",
                                    "An application update is required to access online features.",
                                    "This content is age restricted.", "This content is restricted."};
    ScorePlatform* platform = new ScorePlatform();
    for (u32 code = 0; code < 4; code++) {
        KUAlertView* alert = app->scorePlatformError(platform, code);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(textOf(alert->name()), names[code]);
        EXPECT_EQ(messageOf(alert), messages[code]);
        EXPECT_EQ(alert->buttonCount(), 1) << "the shipped platform cannot sign in";
    }
    EXPECT_EQ(app->scorePlatformError(platform, 4), nullptr);
    EXPECT_EQ(textOf(app->scorePlatformNotSignedIn(platform)->name()), "signInAlertView");
    drainQueue();
    platform->release();
}

TEST_F(KolvexApplicationAlertTest, SignInButtonSignsInAndCancelDoesNot) {
    SignInPlatform* platform = new SignInPlatform();
    ScorePlatform::setSharedPlatform(platform);
    KUAlertView* alert = app->scorePlatformNotSignedIn(platform);
    ASSERT_EQ(alert->buttonCount(), 2);
    EXPECT_EQ(textOf(alert->buttonAtIndex(1)->titleLabel()->text()), "Sign In");
    app->didDismissWithButtonIndex(alert, 0);
    EXPECT_EQ(platform->signIns, 0);
    app->didDismissWithButtonIndex(alert, 1);
    EXPECT_EQ(platform->signIns, 1);
    KUAlertView* other = app->queueAlert("other", "x");
    app->didDismissWithButtonIndex(other, 1);
    EXPECT_EQ(platform->signIns, 1);
    drainQueue();
    platform->release();
}

TEST_F(KolvexApplicationAlertTest, NothingShowsDuringTheFirstSecondOfUpdates) {
    fail(1, true);
    step(0.95f);
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(app->alertQueue().count(), 1u);
    step(0.05f);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(messageOf(shown()), "File write error.");
}

TEST_F(KolvexApplicationAlertTest, ThreeWriteErrorsInOneFrameShowOnceAndALaterOneShowsAgainASecondOn) {
    step(1.0f);
    fail(1, true);
    fail(2, true);
    fail(1, false);
    step(0.05f);
    float first = clock;
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(app->alertQueue().count(), 0u);
    // Only one alert view in the window.
    int alerts = 0;
    for (u32 i = 0; i < app->mainWindow()->subviews().count(); i++) {
        alerts += dynamic_cast<KUAlertView*>(app->mainWindow()->subviews().objectAtIndex(i)) ? 1 : 0;
    }
    EXPECT_EQ(alerts, 1);
    dismissShown();
    fail(1, true);
    float second = stepUntilShown(3.0f);
    ASSERT_GT(second, 0.0f);
    EXPECT_GE(second - first, 1.0f - 1e-3f);
    EXPECT_EQ(messageOf(shown()), "File write error.");
}

TEST_F(KolvexApplicationAlertTest, ReadAndWriteErrorsShowOneAfterTheOtherOnlyOnceTheFirstIsGone) {
    step(1.0f);
    fail(2, false);
    fail(1, true);
    float first = stepUntilShown(1.0f);
    EXPECT_EQ(messageOf(shown()), "File read error.");
    EXPECT_EQ(app->alertQueue().count(), 1u);
    step(3.0f);
    EXPECT_EQ(messageOf(shown()), "File read error.") << "the second waits while the first is up";
    dismissShown();
    float second = stepUntilShown(2.0f);
    EXPECT_EQ(messageOf(shown()), "File write error.");
    EXPECT_GE(second - first, 1.0f);
    EXPECT_EQ(app->alertQueue().count(), 0u);
}

TEST_F(KolvexApplicationAlertTest, ASecondWindowWithFocusStillGetsNoAlertTheMainWindowDoes) {
    KUWindow* other = new KUWindow();
    other->openInScreen(nullptr);
    makeFirstResponder(other);
    step(1.0f);
    fail(7, false);
    step(0.1f);
    EXPECT_NE(shown(), nullptr);
    EXPECT_EQ(other->alertView(), nullptr);
    EXPECT_EQ(app->alertQueue().count(), 0u);
    other->removeFromSuperview();
    other->release();
}

TEST_F(KolvexApplicationAlertTest, TheGamesOwnAlertOrADisabledQueueHoldsTheQueue) {
    step(1.0f);
    KUAlertView* own = new KUAlertView("Game", "Own", nullptr, "OK", KFString(), false);
    own->setName("gameAlert");
    own->show(false, app->mainWindow());
    fail(1, true);
    step(2.0f);
    EXPECT_EQ(shown(), own);
    EXPECT_EQ(app->alertQueue().count(), 1u);
    app->setAlertQueueEnabled(false);
    dismissShown();
    own->release();
    step(2.0f);
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(app->alertQueue().count(), 1u);
    app->setAlertQueueEnabled(true);
    step(0.05f);
    EXPECT_EQ(messageOf(shown()), "File write error.") << "the countdown ran out while held";
    drainQueue();
}

TEST_F(KolvexApplicationAlertTest, AFailingWriteOnAWorkerIsQueuedOnTheMainThreadAtTheNextStep) {
    TemporaryFolder folder;
    std::string blocker = folder.write("plain", "a regular file");
    std::string path = blocker + "/under/save.dat";
    std::thread worker([path]() {
        KFData* data = new KFData("abc", 3);
        KFFileSystem::sharedFileSystem()->writeFile(data, KFString(path.c_str()), false, nullptr);
        data->release();
    });
    worker.join();
    EXPECT_EQ(app->alertQueue().count(), 0u) << "nothing is queued off the main thread";
    app->update(0.01f);
    ASSERT_EQ(app->alertQueue().count(), 1u);
    EXPECT_EQ(textOf(app->alertQueue().objectAtIndex(0)->name()), "KFFileSystemErrorWriting");
    drainQueue();
}

// The failure a worker hands over names the application that heard it; one freed before the
// main queue runs loses its alert with it: the queue's job neither touches it nor alerts an
// application made after it, even one made where it was.
TEST_F(KolvexApplicationAlertTest, AFailureHeardOnAWorkerByAnApplicationFreedBeforeTheQueueRunsGoesWithIt) {
    AlertApplication* gone = new AlertApplication();
    u32 pendingBefore = MainQueue::sharedQueue()->pendingCount();
    std::thread worker([gone]() {
        gone->fileSystemError(KFFileSystem::sharedFileSystem(), "save.dat", 2, true, nullptr);
    });
    worker.join();
    ASSERT_EQ(MainQueue::sharedQueue()->pendingCount(), pendingBefore + 1) << "the alert waits for the main thread";
    gone->dispose();
    AlertApplication* after = new AlertApplication();
    while (MainQueue::sharedQueue()->runPending() > 0) {
    }
    EXPECT_EQ(after->alertQueue().count(), 0u);
    EXPECT_EQ(app->alertQueue().count(), 0u);
    after->dispose();
}

// A game that shows a smaller picture gets its popups drawn at the same scale as its own
// pixels: the achievement window takes the main window's picture size.
TEST_F(KolvexApplicationAlertTest, TheAchievementWindowSharesTheGamesPictureSize) {
    app->mainWindow()->setLogicalSize(KFMakeSize(240, 160));
    Achievement* first = new Achievement("test.first");
    app->achievementUnlocked(first);
    KUWindow* window = app->achievementWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->logicalSize().width, 240.0f);
    EXPECT_EQ(window->logicalSize().height, 160.0f);
    first->release();
}

TEST_F(KolvexApplicationAlertTest, TheFirstUnlockMakesTheTransparentAchievementWindowOnce) {
    EXPECT_EQ(app->achievementWindow(), nullptr);
    Achievement* first = new Achievement("test.first");
    Achievement* second = new Achievement("test.second");
    app->achievementUnlocked(first);
    KUWindow* window = app->achievementWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->screen(), app->mainWindow()->screen());
    EXPECT_EQ(window->windowSize().width, app->mainWindow()->windowSize().width);
    EXPECT_EQ(window->windowSize().height, app->mainWindow()->windowSize().height);
    EXPECT_EQ(window->logicalSize().width, 640.0f);
    EXPECT_EQ(window->logicalSize().height, 480.0f);
    EXPECT_TRUE(window->wholeNumberScaling());
    EXPECT_EQ(window->backgroundColor().a, 0.0f);
    EXPECT_EQ(window->renderTargetFormat(), 8u);
    app->achievementUnlocked(second);
    EXPECT_EQ(app->achievementWindow(), window);
    EXPECT_EQ(window->rootViewController(false)->childViewControllers()->count(), 2u);
    // A touch that begins turns the window's input off, wherever it lands and even while
    // touch input is off.
    for (bool touchInput : {true, false}) {
        window->setUserInputEnabled(true);
        setTouchInputEnabled(touchInput);
        app->touchBegan(1, 0, 1, nullptr, 5000, 5000);
        EXPECT_FALSE(window->isUserInputEnabled()) << touchInput;
        app->touchEnded(1, 0, 5000, 5000);
    }
    setTouchInputEnabled(true);
    // The popups dismiss themselves.
    step(5.0f);
    EXPECT_EQ(window->rootViewController(false)->childViewControllers()->count(), 0u);
    first->release();
    second->release();
}

} // namespace

namespace {

// A picture asked for at every frame, as a screen's background is drawn.
void drawPictureNamed(const char* name) {
    KGTexture* texture = new KGTexture();
    texture->loadImageNamed(KFString(name));
    texture->release();
}

} // namespace

// A damaged picture that a screen draws every frame gets one alert: after its "OK" the screen
// goes on without it, no alert comes back, the file is not read again; repaired on disk, it is
// read and drawn, and damaged again, named again. (KFFileSystemTest proves it is not read again.)
TEST_F(KolvexApplicationAlertTest, APictureDamagedWhileItIsDrawnEveryFrameIsAlertedOnceUntilItChanges) {
    TemporaryFolder folder;
    std::string whole = readWholeFile(std::string(KVX_SOURCE_DIR) + "/resources/game/ContinueGameBackground.png");
    ASSERT_GT(whole.size(), 100u);
    std::string path = folder.write("CutBackground.png", whole.substr(0, whole.size() / 10));
    useSearchPaths({folder.path(), std::string(KVX_SOURCE_DIR) + "/resources"});
    int alertsShown = 0;
    for (int frame = 0; frame < 200; frame++) {
        drawPictureNamed("CutBackground.png");
        step(0.05f);
        if (shown()) {
            alertsShown++;
            EXPECT_NE(messageOf(shown()).find("CutBackground.png"), std::string::npos) << messageOf(shown());
            dismissShown();
        }
    }
    EXPECT_EQ(alertsShown, 1);
    EXPECT_EQ(app->alertQueue().count(), 0u);
    // Repaired: read, drawn, nothing said.
    ASSERT_EQ(unlink(path.c_str()), 0);
    folder.write("CutBackground.png", whole);
    KGImageDecoder::Image image;
    EXPECT_NE(KGImageDecoder::loadImageFile(KFEnvironment::sharedEnvironment()->pathForResource("CutBackground.png"), &image),
              0u);
    free(image.pixels);
    EXPECT_EQ(app->alertQueue().count(), 0u);
    // Damaged again: a new failure, told again.
    ASSERT_EQ(unlink(path.c_str()), 0);
    folder.write("CutBackground.png", whole.substr(0, whole.size() / 2));
    drawPictureNamed("CutBackground.png");
    EXPECT_EQ(app->alertQueue().count(), 1u);
    drainQueue();
    // The lookups of the test's folder go with it.
    useSearchPaths({std::string(KVX_SOURCE_DIR) + "/resources"});
}

// One failure, one alert: once the game asks the player about a save that failed, the reports
// of the failed writes made so far are not shown (waiting, on screen, or still on their way
// from the worker that wrote); a write that fails afterwards, or a failure of another kind, is
// reported as before.
TEST_F(KolvexApplicationAlertTest, AFailedSaveThePlayerIsAskedAboutIsNotReportedAgain) {
    auto failOnWorker = [this](u32 code) {
        std::thread worker([this, code]() {
            app->fileSystemError(KFFileSystem::sharedFileSystem(), "save.dat", code, true, nullptr);
        });
        worker.join();
    };
    const struct {
        const char* name;
        std::function<void()> before;
        std::function<void()> after;
        const char* reported;
    } cases[] = {
        {"a report waiting", [&] { fail(1, true); }, [] {}, "<none>"},
        {"a report on its way from a worker", [&] { failOnWorker(1); }, [] {}, "<none>"},
        {"a report of missing space on its way", [&] { failOnWorker(6); }, [] {}, "<none>"},
        {"a report on screen",
         [&] {
             fail(1, true);
             stepUntilShown(2.0f);
         },
         [] {}, "<none>"},
        {"a write failed after the question", [] {}, [&] { fail(1, true); }, "File write error."},
        {"a worker's write failed after the question", [] {}, [&] { failOnWorker(1); }, "File write error."},
        {"a failed read", [&] { fail(2, false); }, [] {}, "File read error."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        step(1.0f);
        row.before();
        app->saveFailureAsked();
        row.after();
        stepUntilShown(3.0f);
        EXPECT_EQ(messageOf(shown()), row.reported);
        if (shown()) {
            dismissShown();
        }
        drainQueue();
    }
}
