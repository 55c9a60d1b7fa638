#pragma once
// Helpers for the save tests: an alert presenter that stands where the player sees alerts and
// presses their buttons, save-data bytes, and a fixture that gives every test an empty cloud
// store and Library save files, the cloud file system in force, and the wall clock held still.
#include <algorithm>
#include <string>
#include <vector>

#include "app/audio/AudioEngine.h"
#include "app/platform/UbiquitousKeyValueStore.h"
#include "app/save/ICloudFileSystem.h"
#include "app/save/SaveManager.h"
#include "app/save/SaveManagerAlert.h"
#include "app/save/SaveManagerDelegate.h"
#include "app/save/SaveManagerViewController.h"
#include "app/save/SaveManager_iCloud.h"
#include "foundation/KFData.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFUpdateLoop.h"
#include "foundation/platform/KFPlatform.h"
#include "support/FileTestSupport.h"
#include "support/RuntimeTestSupport.h"
#include "support/UITestSupport.h"

// Shows alerts by recording them; the test ends fade-ins and fade-outs and presses buttons.
class RecordingAlertPresenter : public SaveManagerAlertPresenter {
public:
    struct Dismissal {
        s32 tag;
        s32 index;
        float duration;
        float delay;
    };

    void presentAlert(SaveManagerAlert* alert, bool) override {
        alert->retain();
        shown.push_back(alert);
        waitingToPresent.push_back(alert);
        up.push_back(alert);
    }
    void dismissAlert(SaveManagerAlert* alert, s32 index, bool, float duration, float delay) override {
        dismissals.push_back({alert->tag(), index, duration, delay});
        leaving.push_back(alert);
    }

    // Ends every running fade, and those the ends start, until nothing moves.
    void settle() {
        while (!waitingToPresent.empty() || !leaving.empty()) {
            if (!waitingToPresent.empty()) {
                SaveManagerAlert* alert = waitingToPresent.front();
                waitingToPresent.erase(waitingToPresent.begin());
                alert->presented(true);
                continue;
            }
            SaveManagerAlert* alert = leaving.front();
            leaving.erase(leaving.begin());
            up.erase(std::remove(up.begin(), up.end(), alert), up.end());
            alert->dismissed(true);
        }
    }
    SaveManagerAlert* front() const { return up.empty() ? nullptr : up.back(); }
    // Presses a button of the front alert once it is in, then lets everything settle.
    void press(s32 index) {
        settle();
        if (SaveManagerAlert* alert = front()) {
            alert->pressButton(index);
        }
        settle();
    }
    void clear() {
        for (SaveManagerAlert* alert : shown) {
            alert->release();
        }
        shown.clear();
        up.clear();
        waitingToPresent.clear();
        leaving.clear();
        dismissals.clear();
    }
    ~RecordingAlertPresenter() override { clear(); }

    std::vector<SaveManagerAlert*> shown;
    std::vector<SaveManagerAlert*> up;
    std::vector<SaveManagerAlert*> waitingToPresent;
    std::vector<SaveManagerAlert*> leaving;
    std::vector<Dismissal> dismissals;
};

inline std::string plainText(const KFString& text) {
    return text.cString() ? std::string(text.cString(), text.byteLength()) : std::string("<null>");
}

inline std::string bytesOf(KFData* data) {
    return data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : std::string("<null>");
}

inline KFData* newData(const std::string& bytes) {
    return new KFData(bytes.data(), (u32)bytes.size());
}

// Logs what the save manager tells its delegate, with the data's bytes.
class RecordingSaveDelegate : public SaveManagerDelegate {
public:
    void saveCancelled(SaveManager*) override { log.push_back("cancelled"); }
    void loadFinished(SaveManager*, KFData* data) override { log.push_back("loaded:" + bytesOf(data)); }
    void saveFinished(SaveManager*, KFData* data) override { log.push_back("saved:" + bytesOf(data)); }
    std::vector<std::string> log;
};

inline std::string libraryFile(const std::string& name) {
    return plainText(KFEnvironment::sharedEnvironment()->libraryPath()) + "/" + name;
}

class SaveTest : public UITest {
protected:
    static constexpr double Now = 1700000000.0;

    void warm() override {
        useSearchPaths({std::string(KVX_SOURCE_DIR) + "/resources"});
        AudioEngine::sharedEngine();
        KFUpdateLoop::sharedUpdateLoop();
        runtime_test_detail::warmRuntime();
        warmScreens();
        // Workers other tests left finish and go before the count, not during this test.
        runtime_test_detail::settleWorkers();
        static bool added = false;
        if (!added) {
            added = true;
            KFFileSystem::sharedFileSystem()->addExtension(ICloudFileSystem::sharedFileSystem());
            ICloudFileSystem::sharedFileSystem()->setEnabled(false);
        }
    }

    // The fonts and images of the screens go into shared caches at their first use; a drawing
    // test may have emptied the texture cache since, so each test warms them again.
    virtual void warmScreens() {
        SaveManager_iCloud* manager = new SaveManager_iCloud();
        KUViewController* host = new KUViewController();
        KUView* root = new KUView(0, 0, 240, 160);
        host->setView(root);
        root->release();
        manager->showLoadScreen(host);
        host->update(0.1f);
        KUTableView* table = manager->viewController()->slotTableView();
        table->layoutIfNeeded();
        for (u32 i = 0; i < table->visibleCells().count(); i++) {
            static_cast<KUView*>(table->visibleCells().objectAtIndex(i))->layoutIfNeeded();
        }
        manager->viewController()->keyDown(keyForAction("negative", true, false), 0);
        host->update(0.1f);
        host->update(0.1f);
        host->release();
        manager->release();
        settle();
        static bool wroteOnce = false;
        if (wroteOnce) {
            return;
        }
        wroteOnce = true;
        // A background write once: the file tasks' storage stays.
        TemporaryFolder folder;
        KFData* data = newData("warm");
        KFFileSystem::sharedFileSystem()->writeFile(data, folder.file("warm").c_str(), true, nullptr);
        data->release();
        KFFileSystem::waitForPendingWrites();
        pumpTasksUntil([] { return KFTask::liveTaskCount() == 0; });
        runtime_test_detail::settleWorkers();
    }

    void SetUp() override {
        UITest::SetUp();
        clearFiles();
        KFPlatform::setTimeOverride(Now);
        ICloudFileSystem::sharedFileSystem()->setEnabled(true);
        SaveManagerAlert::setPresenter(&alerts);
    }

    void TearDown() override {
        alerts.clear();
        SaveManagerAlert::setPresenter(nullptr);
        ICloudFileSystem::sharedFileSystem()->setEnabled(false);
        KFPlatform::setTimeOverride(-1.0);
        clearFiles();
        UITest::TearDown();
    }

    static std::string storeFolder() { return plainText(ICloudFileSystem::sharedFileSystem()->store()->folder()); }
    static std::string storeFile(const std::string& key) {
        return plainText(ICloudFileSystem::sharedFileSystem()->store()->pathForKey(key.c_str()));
    }

    // The property list of a store entry; null when there is none or it is damaged.
    static KFDictionary* storeEntry(const std::string& key) {
        u32 code = 0;
        KFObject* entry = ICloudFileSystem::sharedFileSystem()->store()->objectForKey(key.c_str(), &code);
        if (entry && entry->objectType() != KFObjectTypeDictionary) {
            entry->release();
            return nullptr;
        }
        return static_cast<KFDictionary*>(entry);
    }

    static std::string storedBytes(const std::string& key) {
        KFDictionary* entry = storeEntry(key);
        KFObject* data = entry ? entry->objectForKey("data") : nullptr;
        std::string bytes = data && data->objectType() == KFObjectTypeData ? bytesOf(static_cast<KFData*>(data))
                                                                              : std::string("<none>");
        if (entry) {
            entry->release();
        }
        return bytes;
    }

    static void clearFiles() {
        removeTree(storeFolder());
        std::string library = plainText(KFEnvironment::sharedEnvironment()->libraryPath());
        for (const std::string& name : folderEntries(library)) {
            if (name.compare(0, 4, "save") == 0 || name == "Settings.plist") {
                removeTree(library + "/" + name);
            }
        }
    }

    RecordingAlertPresenter alerts;
};
