// The save manager over the cloud file system: slots, the automatic save and its cache, and the
// cloud save with its error notice.
#include <gtest/gtest.h>

#include "app/save/SaveManagerDelegate.h"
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
    }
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
    damaged.write("SaveManagerView.kinterface", std::string("\x01\xfe garbage \x00", 12));
    useSearchPaths({damaged.path(), std::string(KVX_SOURCE_DIR) + "/resources"});
    KUViewController* presenter = new KUViewController();
    presenter->view();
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

TEST_F(SaveManagerTest, SharedManagerIsTheCloudVariant) {
    SaveManager* shared = SaveManager::sharedManager();
    EXPECT_EQ(SaveManager::sharedManager(), shared);
    EXPECT_EQ(plainText(shared->className()), "SaveManager_iCloud");
}

} // namespace
