// The save manager over the cloud file system: slots, the automatic save and its cache, and the
// cloud save with its error notice.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/KolvexApplication.h"
#include "app/save/SaveManagerDelegate.h"
#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFPropertyListPrintTask.h"
#include "foundation/KFTask.h"
#include "app/save/SaveManagerViewController.h"
#include "app/save/SaveManager_iCloud.h"
#include "support/FileTestSupport.h"
#include "support/SaveTestSupport.h"
#include "ui/KUViewController.h"

namespace {

class SaveManagerTest : public SaveTest {
protected:
    // The shared manager lives for the run: made before the test's count of live objects.
    void warm() override {
        SaveTest::warm();
        SaveManager::sharedManager();
        warmTermination();
    }
    // The file system's listener set and what an application makes on first use keep their
    // storage once used: the termination and failure cases use them once before the count.
    static void warmTermination();
    void SetUp() override {
        SaveTest::SetUp();
        manager = new SaveManager_iCloud();
        manager->setDelegate(&delegate);
    }
    void TearDown() override {
        manager->release();
        SaveTest::TearDown();
    }

    static void writeSlot(s32 slot, const std::string& bytes) {
        KFData* data = newData(bytes);
        ASSERT_TRUE(data->writeToFile(SaveManager::pathForFileName(SaveManager::fileNameForSlot(slot))));
        data->release();
    }

    // A presenter (the caller owns it), with the save screen's interface file damaged in the
    // folder given, searched first.
    KUViewController* presenterOverADamagedScreen(TemporaryFolder* damaged) {
        damaged->write("SaveManagerView.kinterface", std::string("\x01\xfe garbage \x00", 12));
        useSearchPaths({damaged->path(), std::string(KVX_SOURCE_DIR) + "/resources"});
        KUViewController* presenter = new KUViewController();
        presenter->view();
        return presenter;
    }

    SaveManager_iCloud* manager = nullptr;
    RecordingSaveDelegate delegate;
};

TEST_F(SaveManagerTest, SlotCountFollowsTheDeviceIdiom) {
    const std::pair<u32, u32> cases[] = {{0, 15}, {1, 15}, {2, 15}, {3, 15}, {4, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(SaveManager_Standard::slotCountForIdiom(c.first), c.second) << c.first;
    }
    EXPECT_EQ(manager->numberOfSaveSlots(), 15u);
}

TEST_F(SaveManagerTest, SavedGamesAreAnySlotFile) {
    EXPECT_FALSE(manager->hasSavedGames());
    writeSlot(15, "last slot");
    EXPECT_TRUE(manager->hasSavedGames());
    writeSlot(-1, "autosave");
    manager->setAutosave(nullptr);
    EXPECT_TRUE(manager->hasSavedGames()) << "the automatic save is no slot";
}

TEST_F(SaveManagerTest, AutosaveNullRemovesTheFile) {
    KFData* data = newData("auto");
    manager->setAutosave(data);
    EXPECT_TRUE(manager->hasAutosave());
    EXPECT_EQ(storedBytes("save-1.plist"), "auto");
    manager->setAutosave(nullptr);
    EXPECT_FALSE(manager->hasAutosave());
    EXPECT_EQ(manager->autosave(), nullptr);
    data->release();
}

TEST_F(SaveManagerTest, AutosaveIsTheCachedObjectWithoutTouchingFiles) {
    KFData* data = newData("cached");
    manager->setAutosave(data);
    removeTree(storeFile("save-1.plist"));
    EXPECT_EQ(manager->autosave(), data);
    data->release();
}

TEST_F(SaveManagerTest, AutosaveIsReadOnceFromTheFile) {
    writeSlot(-1, "from file");
    KFData* first = manager->autosave();
    EXPECT_EQ(bytesOf(first), "from file");
    removeTree(storeFile("save-1.plist"));
    EXPECT_EQ(manager->autosave(), first);
}

// The store's folder replaced by a plain file takes no entry, whoever asks: root included.
TEST_F(SaveManagerTest, AnAutosaveTheStoreRefusesFailsAndKeepsTheFileAndTheCache) {
    KFData* old = newData("old save");
    ASSERT_TRUE(manager->setAutosave(old));
    old->release();
    std::string folder = storeFolder();
    ASSERT_EQ(rename(folder.c_str(), (folder + ".kept").c_str()), 0);
    ASSERT_TRUE(writeWholeFile(folder, "no folder"));
    KFData* newer = newData("new save");
    EXPECT_FALSE(manager->setAutosave(newer));
    EXPECT_EQ(bytesOf(manager->autosave()), "old save") << "the cache follows the file";
    newer->release();
    removeTree(folder);
    ASSERT_EQ(rename((folder + ".kept").c_str(), folder.c_str()), 0);
    EXPECT_EQ(storedBytes("save-1.plist"), "old save");
    EXPECT_EQ(bytesOf(manager->autosave()), "old save");
}

// The automatic save's path as the file system orders its writes: a ticket taken on it before
// a background write holds that write on its worker until the ticket is given back.
KFString autosavePath() {
    return KFFileSystem::sharedFileSystem()->resolvedPath(SaveManager::pathForFileName(SaveManager::fileNameForSlot(-1)));
}

// Whether there was an automatic save before or this is a new game's first, the save in flight
// is the automatic save at once, and the file holds it whole once the worker is done.
TEST_F(SaveManagerTest, AnAutosaveInFlightIsServedAtOnceAndLandsWhole) {
    for (bool olderSave : {true, false}) {
        SCOPED_TRACE(olderSave ? "over an older save" : "the first save");
        manager->setAutosave(nullptr);
        if (olderSave) {
            KFData* old = newData("old save");
            ASSERT_TRUE(manager->setAutosave(old));
            old->release();
        }
        u64 hold = KFFileSystem::WriteOrder::takeTicket(autosavePath());
        KFData* newer = newData("new save");
        manager->setAutosaveInBackground(newer);
        newer->release();
        EXPECT_EQ(manager->pendingSaveCount(), 1u);
        EXPECT_EQ(storedBytes("save-1.plist"), olderSave ? "old save" : "<none>") << "the worker is held";
        EXPECT_TRUE(manager->hasAutosave());
        EXPECT_EQ(bytesOf(manager->autosave()), "new save");
        KFFileSystem::WriteOrder::finishTicket(autosavePath(), hold);
        manager->finishPendingSaves();
        EXPECT_EQ(manager->pendingSaveCount(), 0u);
        EXPECT_EQ(storedBytes("save-1.plist"), "new save");
        EXPECT_EQ(bytesOf(manager->autosave()), "new save");
    }
    // The finished workers go at the next step.
    runtime_test_detail::settleWorkers();
}

// A save handed over as its dictionary is printed on the worker from a copy taken at once: what
// the game changes afterwards is not in it, it is the automatic save at once (its bytes once
// printed), it lands whole, and a manager made afresh (the next start) reads the same save back.
TEST_F(SaveManagerTest, ADictionarySaveIsTheGameAsItWasWhenAskedAndReadsBackWhole) {
    for (bool withTicket : {false, true}) {
        SCOPED_TRACE(withTicket ? "started for a ticket" : "in the background");
        manager->setAutosave(nullptr);
        KFDictionary* save = new KFDictionary();
        save->setStringForKey(KFString("Harlo"), KFString("name"));
        save->setDoubleForKey(12.5, KFString("playTime"));
        KFDictionary* variables = new KFDictionary();
        for (int i = 0; i < 300; i++) {
            variables->setStringForKey(KFString::stringWithFormat("value %d", i), KFString::stringWithFormat("key%03d", i));
        }
        save->setObjectForKey(variables, KFString("gameVariables"));
        KFData* expected = dataWithPropertyList(save, KFPropertyListFormatJSON);
        u64 hold = KFFileSystem::WriteOrder::takeTicket(autosavePath());
        u64 ticket = withTicket ? manager->startAutosaveOfDictionary(save) : 0;
        if (!withTicket) {
            manager->setAutosaveDictionaryInBackground(save);
        }
        // The game goes on at once.
        save->setStringForKey(KFString("Mira"), KFString("name"));
        variables->removeAllObjects();
        variables->release();
        save->release();
        EXPECT_TRUE(manager->hasAutosave());
        EXPECT_EQ(manager->pendingSaveCount(), 1u);
        if (withTicket) {
            EXPECT_EQ(manager->autosaveOutcome(ticket), SaveManager::AutosaveInFlight);
        }
        KFFileSystem::WriteOrder::finishTicket(autosavePath(), hold);
        EXPECT_EQ(bytesOf(manager->autosave()), bytesOf(expected)) << "the save's bytes are waited for";
        manager->finishPendingSaves();
        if (withTicket) {
            EXPECT_EQ(manager->autosaveOutcome(ticket), SaveManager::AutosaveLanded);
        }
        EXPECT_EQ(storedBytes("save-1.plist"), bytesOf(expected));
        SaveManager_iCloud* restarted = new SaveManager_iCloud();
        EXPECT_EQ(bytesOf(restarted->autosave()), bytesOf(expected));
        restarted->release();
        expected->release();
    }
    runtime_test_detail::settleWorkers();
}

// Writes land in the order asked: the last one asked is the file and the cache, whatever order
// the workers report in; a synchronous save after them lands last.
TEST_F(SaveManagerTest, AutosavesInFlightLandInTheOrderAsked) {
    for (const char* bytes : {"first", "second", "third"}) {
        KFData* data = newData(bytes);
        manager->setAutosaveInBackground(data);
        data->release();
    }
    EXPECT_EQ(bytesOf(manager->autosave()), "third");
    manager->finishPendingSaves();
    EXPECT_EQ(storedBytes("save-1.plist"), "third");
    EXPECT_EQ(bytesOf(manager->autosave()), "third");

    KFData* background = newData("background");
    manager->setAutosaveInBackground(background);
    background->release();
    KFData* last = newData("synchronous");
    EXPECT_TRUE(manager->setAutosave(last));
    last->release();
    EXPECT_EQ(manager->pendingSaveCount(), 0u);
    EXPECT_EQ(storedBytes("save-1.plist"), "synchronous");
    EXPECT_EQ(bytesOf(manager->autosave()), "synchronous");
    runtime_test_detail::settleWorkers();
}

class FailureNotingListener : public KFFileSystemListener {
public:
    void fileSystemDidWrite(KFFileSystem*, const KFString&) override {}
    void fileSystemDidRead(KFFileSystem*, const KFString&, KFData*) override {}
    void fileSystemError(KFFileSystem*, const KFString& path, u32 code, bool write, KFDictionary*) override {
        failures.push_back(plainText(path) + (write ? " write " : " read ") + std::to_string(code));
    }
    std::vector<std::string> failures;
};

// As the synchronous save: the store refusing the entry keeps the old file, the failure reaches
// the file system's listeners (the player's alert), and the automatic save is the old one again.
TEST_F(SaveManagerTest, ABackgroundAutosaveTheStoreRefusesKeepsTheFileReportsAndTheCacheFollows) {
    KFData* old = newData("old save");
    ASSERT_TRUE(manager->setAutosave(old));
    old->release();
    FailureNotingListener listener;
    KFFileSystem::sharedFileSystem()->addListener(&listener);
    std::string folder = storeFolder();
    ASSERT_EQ(rename(folder.c_str(), (folder + ".kept").c_str()), 0);
    ASSERT_TRUE(writeWholeFile(folder, "no folder"));
    KFData* newer = newData("new save");
    manager->setAutosaveInBackground(newer);
    newer->release();
    manager->finishPendingSaves();
    KFFileSystem::sharedFileSystem()->removeListener(&listener);
    EXPECT_EQ(listener.failures, std::vector<std::string>{plainText(autosavePath()) + " write 1"});
    EXPECT_EQ(bytesOf(manager->autosave()), "old save") << "the cache follows the file";
    removeTree(folder);
    ASSERT_EQ(rename((folder + ".kept").c_str(), folder.c_str()), 0);
    EXPECT_EQ(storedBytes("save-1.plist"), "old save");
    EXPECT_EQ(bytesOf(manager->autosave()), "old save");
    runtime_test_detail::settleWorkers();
}

// The program ends as soon as the application's termination returns: the automatic save its
// game asked for then, and any still in flight, are on disk by that time.
class SavingOnTerminationApplication : public KolvexApplication {
public:
    void windowCreated() override {}
    // The dispatcher holds its observers: the application leaves it before it goes.
    void dispose() {
        KFMessageDispatcher::sharedDispatcher()->removeObserver(this);
        release();
    }
    void applicationWillTerminate() override {
        KFData* data = newData("last words");
        SaveManager::sharedManager()->setAutosaveInBackground(data);
        data->release();
    }
};

void SaveManagerTest::warmTermination() {
    FailureNotingListener listener;
    KFFileSystem::sharedFileSystem()->addListener(&listener);
    KFFileSystem::sharedFileSystem()->removeListener(&listener);
    SavingOnTerminationApplication* application = new SavingOnTerminationApplication();
    application->dispose();
}

TEST_F(SaveManagerTest, TerminationFinishesTheSavesInFlight) {
    SaveManager* shared = SaveManager::sharedManager();
    shared->retain();
    SaveManager::setSharedManager(manager);
    SavingOnTerminationApplication* application = new SavingOnTerminationApplication();
    application->terminate();
    EXPECT_EQ(manager->pendingSaveCount(), 0u);
    EXPECT_EQ(storedBytes("save-1.plist"), "last words");
    application->dispose();
    SaveManager::setSharedManager(shared);
    shared->release();
    runtime_test_detail::settleWorkers();
}

TEST_F(SaveManagerTest, CloudSaveIsStoredAndLoaded) {
    KFData* data = newData("cloud bytes");
    manager->storeCloudSave(data);
    manager->loadCloudSave();
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"saved:cloud bytes", "loaded:cloud bytes"}));
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_FALSE(manager->isCloudSaveAvailable());
    EXPECT_EQ(plainText(manager->cloudServiceName()), "iCloud");
    data->release();
}

TEST_F(SaveManagerTest, MissingOrDamagedCloudSaveShowsOneNoticeAndTellsNobody) {
    for (const char* contents : {"", "garbage", "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>x</string></plist>"}) {
        alerts.clear();
        removeTree(storeFolder());
        if (*contents) {
            KFPlatform::makeDirectories(storeFolder());
            writeWholeFile(storeFile("cloudSave"), contents);
        }
        manager->loadCloudSave();
        ASSERT_EQ(alerts.shown().size(), 1u) << contents;
        KUAlertView* alert = alerts.shown()[0];
        EXPECT_EQ(alerts.front(), alert) << "on the window, in front";
        EXPECT_EQ(plainText(alert->titleLabel()->text()), "Error");
        EXPECT_EQ(plainText(alert->messageLabel()->text()), "There was an error accessing your networked save data.");
        EXPECT_EQ(alert->buttonCount(), 1);
        EXPECT_EQ(buttonTitle(alert, 0), "OK");
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        EXPECT_EQ(plainText(alert->name()), "SaveDataErrorNotice");
        EXPECT_EQ(alert->selectedButtonIndex(), 0);
        EXPECT_EQ(alert->delegate(), nullptr);
        alerts.press(0);
        EXPECT_EQ(alerts.front(), nullptr) << "OK takes the notice away";
        EXPECT_EQ(alert->dismissedButtonIndex(), 0);
    }
    EXPECT_TRUE(delegate.log.empty());
}

TEST_F(SaveManagerTest, RefusedCloudStoreShowsTheNoticeAndCancels) {
    std::string folder = storeFolder();
    KFPlatform::makeDirectories(folder.substr(0, folder.rfind('/')));
    writeWholeFile(folder, "no folder");
    KFData* data = newData("cloud bytes");
    manager->storeCloudSave(data);
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.front(), alerts.shown()[0]);
    EXPECT_EQ(plainText(alerts.shown()[0]->name()), "SaveDataErrorNotice");
    EXPECT_EQ(delegate.log, std::vector<std::string>{"cancelled"});
    removeTree(folder);
    data->release();
}

// The save screen without its interface would stay up empty for good, and no slot could be
// written: it is not shown, and its caller hears a cancel and goes on where it was.
TEST_F(SaveManagerTest, AScreenWhoseInterfaceDoesNotLoadIsNotShownAndCancels) {
    TemporaryFolder damaged;
    KUViewController* presenter = presenterOverADamagedScreen(&damaged);
    KFData* data = newData("a save");
    manager->showSaveScreen(presenter, data, nullptr);
    EXPECT_EQ(presenter->childViewControllers()->count(), 0u) << "nothing shown";
    manager->showLoadScreen(presenter);
    EXPECT_EQ(presenter->childViewControllers()->count(), 0u) << "nothing shown";
    EXPECT_EQ(delegate.log, std::vector<std::string>({"cancelled", "cancelled"}));
    EXPECT_FALSE(manager->hasSavedGames());
    data->release();
    presenter->release();
}

// A save screen that cannot show cancels the save, and the save goes with the cancel whichever
// way it came (its bytes, or its printing on a worker, about as large as the save): the screen
// keeps nothing of it until the next visit.
TEST_F(SaveManagerTest, ASaveTheScreenCannotShowGoesWithTheCancel) {
    TemporaryFolder damaged;
    KUViewController* presenter = presenterOverADamagedScreen(&damaged);
    KFDictionary* save = new KFDictionary();
    save->setStringForKey(KFString(std::string(64 * 1024, 'v').c_str()), KFString("story"));
    const struct {
        const char* way;
        void (*show)(SaveManager_iCloud* manager, KUViewController* presenter, KFDictionary* save);
    } ways[] = {
        {"the save's bytes",
         [](SaveManager_iCloud* manager, KUViewController* presenter, KFDictionary* save) {
             KFData* data = dataWithPropertyList(save, KFPropertyListFormatJSON);
             manager->showSaveScreen(presenter, data, nullptr);
             data->release();
         }},
        {"the save printed on a worker",
         [](SaveManager_iCloud* manager, KUViewController* presenter, KFDictionary* save) {
             manager->showSaveScreenOfSave(presenter, save, nullptr);
         }},
    };
    for (const auto& way : ways) {
        delegate.log.clear();
        way.show(manager, presenter, save);
        EXPECT_EQ(presenter->childViewControllers()->count(), 0u) << way.way;
        EXPECT_EQ(delegate.log, std::vector<std::string>{"cancelled"}) << way.way;
        EXPECT_EQ(manager->viewController()->saveData(), nullptr) << way.way << ": the screen kept the save";
    }
    // The printing let go runs to its end on its worker, and is freed there.
    EXPECT_TRUE(pumpTasksUntil([] { return KFTask::liveTaskCount() == 0; }));
    EXPECT_TRUE(runtime_test_detail::settleWorkers());
    save->release();
    presenter->release();
}

// A burst of commits of a large save (four a step) prints one save at a time: a newer commit
// replaces the one still waiting, so what is alive at once stays the same however long the
// burst, and the screen writes the last commit's save.
TEST_F(SaveManagerTest, ABurstOfCommitsPrintsOneSaveAtATimeAndWritesTheLast) {
    KFDictionary* save = new KFDictionary();
    save->setStringForKey(KFString(std::string(1u << 20, 'v').c_str()), KFString("story"));
    u32 before = KFPropertyListPrintTask::liveCount();
    u32 mostAlive = 0;
    const int steps = 30;
    for (int step = 0; step < steps; step++) {
        for (int commit = 0; commit < 4; commit++) {
            save->setIntForKey(step * 4 + commit, KFString("commit"));
            manager->showSaveScreenOfSave(nullptr, save, nullptr);
            mostAlive = std::max(mostAlive, KFPropertyListPrintTask::liveCount() - before);
        }
        KFTask::updateTasks(1.0f / 60.0f);
        manager->update(1.0f / 60.0f);
        mostAlive = std::max(mostAlive, KFPropertyListPrintTask::liveCount() - before);
    }
    // The one printing, the newest waiting, and one printed that its worker lets go at the next
    // step: before, every commit of the step printed at once.
    EXPECT_LE(mostAlive, SaveManager_Standard::kSavePrintsInFlight + 2);
    KFData* written = manager->viewController()->saveData();
    ASSERT_NE(written, nullptr);
    KFDictionary* read = dictionaryWithPropertyListData(written);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->intForKey("commit"), steps * 4 - 1);
    read->release();
    manager->viewController()->setSaveData(nullptr);
    EXPECT_TRUE(pumpTasksUntil([] { return KFTask::liveTaskCount() == 0; }));
    manager->update(1.0f / 60.0f);
    // A worker lets go of its task when it is reaped.
    EXPECT_TRUE(runtime_test_detail::settleWorkers());
    EXPECT_EQ(KFPropertyListPrintTask::liveCount(), before);
    save->release();
}

// A delegate may let the manager go as it hears the cancel (the game leaves the screen that
// asked for the save): the manager lasts until it has closed its screen, whichever way the
// cancel came.
TEST_F(SaveManagerTest, ADelegateThatLetsTheManagerGoAtTheCancelFindsTheVisitEnded) {
    class LettingGo : public RecordingSaveDelegate {
    public:
        void saveCancelled(SaveManager* from) override {
            RecordingSaveDelegate::saveCancelled(from);
            if (held) {
                held->release();
                held = nullptr;
            }
        }
        SaveManager* held = nullptr;
    };
    const struct {
        const char* way;
        bool damagedScreen;
    } ways[] = {{"the player leaves the screen", false}, {"the screen cannot show", true}};
    for (const auto& way : ways) {
        TemporaryFolder damaged;
        KUViewController* presenter = nullptr;
        if (way.damagedScreen) {
            presenter = presenterOverADamagedScreen(&damaged);
        } else {
            presenter = new KUViewController();
            KUView* root = new KUView(0, 0, 240, 160);
            presenter->setView(root);
            root->release();
        }
        LettingGo lettingGo;
        SaveManager_iCloud* going = new SaveManager_iCloud();
        going->setDelegate(&lettingGo);
        lettingGo.held = going;
        KFData* data = newData("a save");
        going->showSaveScreen(presenter, data, nullptr);
        if (!way.damagedScreen) {
            presenter->update(0.1f);
            EXPECT_EQ(presenter->childViewControllers()->count(), 1u) << way.way << ": the screen shows";
            going->viewController()->keyDown(keyForAction("negative", true, false), 0);
            presenter->update(0.1f);
            presenter->update(0.1f);
        }
        EXPECT_EQ(lettingGo.log, std::vector<std::string>{"cancelled"}) << way.way;
        EXPECT_EQ(lettingGo.held, nullptr) << way.way << ": the manager went";
        EXPECT_EQ(presenter->childViewControllers()->count(), 0u) << way.way << ": the screen went";
        data->release();
        presenter->release();
    }
}

TEST_F(SaveManagerTest, SharedManagerIsTheCloudVariant) {
    SaveManager* shared = SaveManager::sharedManager();
    EXPECT_EQ(SaveManager::sharedManager(), shared);
    EXPECT_EQ(plainText(shared->className()), "SaveManager_iCloud");
}

} // namespace

// A screen that set itself as the shared manager's delegate and went before its answer came
// leaves no pointer to freed memory behind, whichever kind of delegate it was; one that is not
// the delegate changes nothing as it goes.
TEST_F(SaveManagerTest, ADelegateThatGoesTakesItselfOffTheSharedManager) {
    SaveManager* shared = SaveManager::sharedManager();
    struct Case {
        const char* what;
        bool setTheGoingOne;
    };
    const Case cases[] = {{"the delegate goes", true}, {"another delegate goes", false}};
    for (const Case& c : cases) {
        RecordingSaveDelegate* going = new RecordingSaveDelegate();
        shared->setDelegate(c.setTheGoingOne ? static_cast<SaveManagerDelegate*>(going) : &delegate);
        delete going;
        EXPECT_EQ(shared->delegate(), c.setTheGoingOne ? nullptr : &delegate) << c.what;
        shared->setDelegate(nullptr);
    }
    // A manager of its own keeps what it was given: only the shared one is cleared.
    EXPECT_EQ(manager->delegate(), &delegate);
}
