#pragma once
// Helpers for the save tests: the window on which the player sees alerts and presses their
// buttons, save-data bytes, and a fixture that gives every test an empty cloud
// store and Library save files, the cloud file system in force, and the wall clock held still.
#include <algorithm>
#include <string>
#include <vector>

#include "app/audio/AudioEngine.h"
#include "app/platform/UbiquitousKeyValueStore.h"
#include "app/save/ICloudFileSystem.h"
#include "app/save/SaveManager.h"
#include "app/save/SaveManagerDelegate.h"
#include "app/save/SaveManagerViewController.h"
#include "app/save/SaveManager_iCloud.h"
#include "foundation/KFData.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFTask.h"
#include "foundation/KFUpdateLoop.h"
#include "foundation/platform/KFPlatform.h"
#include "support/FileTestSupport.h"
#include "support/GLTestContext.h"
#include "support/RuntimeTestSupport.h"
#include "support/UITestSupport.h"
#include "ui/KUAlertView.h"
#include "ui/KUButton.h"
#include "ui/KULabel.h"
#include "ui/KUScreen.h"
#include "ui/KUWindow.h"

// The window the player sees alerts on: a window on the main screen, which is the focus
// window while no first responder sits in another. The test steps its time by hand, and every
// alert that comes up on it is noted (and held) in the order it came, so that an alert that
// has come and gone between two looks is still seen.
class AlertWindow {
public:
    void open() {
        window = new KUWindow(0, 0, GLTestContext::width, GLTestContext::height);
        screenNamed("mainScreen")->addSubview(window);
        window->release();
    }
    void close() {
        clear();
        makeFirstResponder(nullptr);
        if (window) {
            window->removeFromSuperview();
            window = nullptr;
        }
    }

    // The front-most alert on the window, or null.
    KUAlertView* front() const { return window ? window->alertView() : nullptr; }
    // Every alert that has come up since the last clear.
    const std::vector<KUAlertView*>& shown() {
        look();
        return mShown;
    }
    // Time passes on the window in frames of 1/20 s. The save-manager screen's reading and
    // writing on their workers are waited for at each frame and taken in as the application's
    // step takes them in, so that what a frame shows does not hang on a worker's speed.
    void step(float seconds) {
        look();
        for (float done = 0; done < seconds - 1e-4f; done += Frame) {
            window->update(Frame);
            if (screen) {
                screen->finishSlotReading();
                screen->finishSlotWrite();
            }
            KFTask::updateTasks(Frame);
            look();
        }
    }
    // Until no alert is left (fades, the saving notice's pause and what their ends start).
    void settle() {
        for (int frame = 0; frame < 200 && front(); frame++) {
            step(Frame);
        }
    }
    // Once the front alert has faded in, presses its button as a tap does, then settles.
    void press(int index) {
        step(0.6f);
        KUAlertView* alert = front();
        KUButton* button = alert ? alert->buttonAtIndex(index) : nullptr;
        if (button) {
            button->sendActionsForControlEvents(KUControlEventPerformAction);
        }
        settle();
    }
    void clear() {
        for (KUAlertView* alert : mShown) {
            if (!alert->isDismissed()) {
                alert->dismissWithButtonIndex(-1, false, 0, 0);
            }
            alert->release();
        }
        mShown.clear();
    }

    KUWindow* window = nullptr;
    // The save-manager screen whose work each frame waits for; none when null.
    SaveManagerViewController* screen = nullptr;

private:
    static constexpr float Frame = 0.05f;

    void look() {
        if (!window) {
            return;
        }
        const KFArray& views = window->subviews();
        for (u32 i = 0; i < views.count(); i++) {
            KUAlertView* alert = dynamic_cast<KUAlertView*>(views.objectAtIndex(i));
            if (alert && std::find(mShown.begin(), mShown.end(), alert) == mShown.end()) {
                alert->retain();
                mShown.push_back(alert);
            }
        }
    }

    std::vector<KUAlertView*> mShown;
};

// A button's title on an alert; "<none>" past its buttons.
inline std::string buttonTitle(KUAlertView* alert, int index) {
    KUButton* button = alert->buttonAtIndex(index);
    KFString* title = button ? button->title(KUControlStateNormal) : nullptr;
    return title && title->cString() ? std::string(title->cString(), title->byteLength()) : std::string("<none>");
}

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

// Notes every failure the file system reports to it, with its code.
struct ListenerReport {
    u32 code;
    bool write;
    int requiredSpace;
    std::string path;
};

class RecordingFileListener : public KFFileSystemListener {
public:
    void fileSystemDidWrite(KFFileSystem*, const KFString&) override {}
    void fileSystemDidRead(KFFileSystem*, const KFString&, KFData*) override {}
    void fileSystemError(KFFileSystem*, const KFString& path, u32 code, bool write, KFDictionary* information) override {
        KFObject* space = information ? information->objectForKey("requiredSpace") : nullptr;
        reports.push_back({code, write, space ? space->intValue() : -1, path.isNull() ? std::string() : plainText(path)});
    }
    std::vector<ListenerReport> reports;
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
        // Mounted for each test: the state listener unmounts it when the test that mounted it ends.
        KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
        if (!fileSystem->extensions().containsObject(ICloudFileSystem::sharedFileSystem())) {
            fileSystem->addExtension(ICloudFileSystem::sharedFileSystem());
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
        warmAlerts();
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

    // The alert's interface file, fonts and images, read at the first alert, and the glyphs
    // of every text the save alerts show.
    static void warmAlerts() {
        const char* const texts[][4] = {
            {"This save slot is empty.", "", "Cancel", ""},
            {"Do you want to load this saved data?", "", "No", "Yes"},
            {"Do you want to overwrite this saved data?", "", "No", "Yes"},
            {"Do you want to save the data?", "", "No", "Yes"},
            {"", "Now Saving...", "", ""},
            {"Error", "There was an error accessing your networked save data.", "OK", ""},
        };
        AlertWindow window;
        window.open();
        for (const auto& text : texts) {
            KUAlertView* alert = new KUAlertView(text[0], text[1], nullptr, text[2], text[3], false);
            alert->show(true, window.window);
            window.press(0);
            alert->release();
        }
        window.close();
    }

    void SetUp() override {
        ASSERT_TRUE(GLTestContext::ensure()) << GLTestContext::error();
        UITest::SetUp();
        clearFiles();
        KFPlatform::setTimeOverride(Now);
        ICloudFileSystem::sharedFileSystem()->setEnabled(true);
        alerts.open();
    }

    void TearDown() override {
        alerts.close();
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

    AlertWindow alerts;
};
