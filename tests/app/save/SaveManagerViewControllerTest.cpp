// The save-manager screen presented over a host by the save manager: prompts by mode and slot,
// the slot write and its metadata, the metadata rebuild, the rows, the ways out, and a failed
// write that loses nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "foundation/KFTask.h"

#include "app/input/Controller.h"
#include "app/platform/SystemLog.h"
#include "app/save/SaveManagerCell.h"
#include "app/save/SaveManagerDelegate.h"
#include "app/save/SaveManagerViewController.h"
#include "app/save/SaveManager_iCloud.h"
#include "foundation/KFDictionary.h"
#include "support/KeyboardTestSupport.h"
#include "support/SaveTestSupport.h"
#include "support/WriteRefusingStore.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/KUButton.h"
#include "ui/KULabel.h"

namespace {

// The game's metadata function in small: the title is the save's bytes; "none" gives nothing.
KFDictionary* titleFromBytes(KFData* data) {
    std::string bytes = bytesOf(data);
    if (bytes == "none") {
        return nullptr;
    }
    KFDictionary* metadata = new KFDictionary();
    metadata->setStringForKey(bytes.c_str(), "title");
    return metadata;
}

// A pad in player 0's hands while it lives: the screens go by focus and keys.
class PadInHand {
public:
    PadInHand() : mPad(new Controller(-28, 0)) {
        addController(mPad, 0);
        mPad->release();
    }
    ~PadInHand() { removeController(mPad); }

private:
    Controller* mPad;
};

class SaveManagerViewControllerTest : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        manager = new SaveManager_iCloud();
        manager->setDelegate(&delegate);
        manager->setSaveSlotMetadataFunction(titleFromBytes);
        alerts.screen = manager->viewController();
        host = new LoggingController("host", nullptr, 240, 160);
        host->view();
    }
    void TearDown() override {
        alerts.screen = nullptr;
        if (manager) {
            screen()->finishSlotReading();
            screen()->finishSlotWrite();
        }
        host->dismissAllViewControllers(false);
        // The workers that read and wrote the slots give their tasks back.
        pumpTasksUntil([] { return KFTask::liveTaskCount() == 0; });
        runtime_test_detail::settleWorkers();
        host->release();
        if (manager) {
            manager->release();
        }
        SaveTest::TearDown();
    }

    // The registry's storage and player 0's glyph set, made before the count.
    void warm() override {
        SaveTest::warm();
        keyBindings();
        PadInHand pad;
        // The file system's table of listeners grows its storage at the first one.
        RecordingFileListener listener;
        KFFileSystem::sharedFileSystem()->addListener(&listener);
        KFFileSystem::sharedFileSystem()->removeListener(&listener);
    }

    SaveManagerViewController* screen() const { return manager->viewController(); }

    void showSave(const std::string& bytes, KFDictionary* metadata = nullptr) {
        KFData* data = newData(bytes);
        manager->showSaveScreen(host, data, metadata);
        data->release();
        step();
    }
    void showLoad() {
        manager->showLoadScreen(host);
        step();
    }
    // A step of the screen, then its slot files read and its slot written on their workers, taken
    // in as the application's step takes them in, and the workers given back.
    void step() {
        host->update(0.1f);
        screen()->finishSlotReading();
        screen()->finishSlotWrite();
        KFTask::updateTasks(0.0f);
    }

    // A tap on the slot's row.
    void chooseSlot(u32 slot) {
        KUTableView* table = screen()->slotTableView();
        ASSERT_NE(table, nullptr);
        table->layoutIfNeeded();
        table->scrollToCoordinate(KUMakeTableCoordinate((s32)slot - 1, 0), 0, false);
        table->layoutIfNeeded();
        KUTableCell* cell = table->cellAtCoordinate(KUMakeTableCoordinate((s32)slot - 1, 0), true);
        ASSERT_NE(cell, nullptr);
        screen()->performAction(cell, KUControlEventPerformAction);
    }

    static void writeSlot(s32 slot, const std::string& bytes) {
        KFData* data = newData(bytes);
        ASSERT_TRUE(data->writeToFile(SaveManager::pathForFileName(SaveManager::fileNameForSlot(slot))));
        data->release();
    }

    static KFDictionary* metadataWithTitle(const char* title, bool cleared) {
        KFDictionary* metadata = new KFDictionary();
        metadata->setStringForKey(title, "title");
        metadata->setStringForKey("Village", "subtitle");
        metadata->setBoolForKey(cleared, "cleared");
        return metadata;
    }

    // The title stored for a slot in "saveMetadata.plist"; "<none>" without an entry.
    static std::string storedTitle(const std::string& slotName) {
        std::string bytes = storedBytes("saveMetadata.plist");
        KFData* data = newData(bytes);
        KFDictionary* root = dictionaryWithPropertyListData(data);
        data->release();
        KFObject* entry = root ? root->objectForKey(slotName.c_str()) : nullptr;
        std::string title = entry && entry->objectType() == KFObjectTypeDictionary
                                ? plainText(*static_cast<KFString*>(static_cast<KFDictionary*>(entry)->objectForKey("title")))
                                : std::string("<none>");
        if (root) {
            root->release();
        }
        return title;
    }

    // A string of a slot's entry in the table the screen shows from; "<none>" without one.
    std::string shownText(s32 slot, const char* key) const {
        KFDictionary* table = screen()->savedMetadata();
        KFObject* entry = table ? table->objectForKey(SaveManager::fileNameForSlot(slot)) : nullptr;
        KFObject* value = entry && entry->objectType() == KFObjectTypeDictionary
                              ? static_cast<KFDictionary*>(entry)->objectForKey(key)
                              : nullptr;
        return value && value->objectType() == KFObjectTypeString ? plainText(*static_cast<KFString*>(value))
                                                                  : std::string("<none>");
    }

    SaveManager_iCloud* manager = nullptr;
    LoggingController* host = nullptr;
    RecordingSaveDelegate delegate;
};

TEST_F(SaveManagerViewControllerTest, PromptsFollowTheModeAndTheSlot) {
    struct Case {
        bool save;
        bool exists;
        const char* title;
        const char* cancel;
        const char* other;
        s32 tag;
        s32 selected;
    };
    const Case cases[] = {
        {false, true, "Do you want to load this saved data?", "No", "Yes", 1000, 1},
        {false, false, "This save slot is empty.", "Cancel", "", 1000, 0},
        {true, true, "Do you want to overwrite this saved data?", "No", "Yes", 1001, 0},
        {true, false, "Do you want to save the data?", "No", "Yes", 1001, 1},
    };
    writeSlot(2, "two");
    for (const Case& c : cases) {
        alerts.clear();
        if (c.save) {
            showSave("game");
        } else {
            showLoad();
        }
        EXPECT_EQ(plainText(screen()->headerLabel()->text()), c.save ? "Save" : "Load");
        chooseSlot(c.exists ? 2 : 5);
        ASSERT_EQ(alerts.shown().size(), 1u);
        KUAlertView* alert = alerts.shown()[0];
        EXPECT_EQ(alerts.front(), alert) << "the prompt is up on the window";
        EXPECT_EQ(alert->delegate(), static_cast<KUAlertViewDelegate*>(screen()));
        EXPECT_EQ(plainText(alert->titleLabel()->text()), c.title);
        EXPECT_EQ(plainText(alert->messageLabel()->text()), "");
        EXPECT_EQ(buttonTitle(alert, 0), c.cancel);
        EXPECT_EQ(buttonTitle(alert, 1), *c.other ? c.other : "<none>");
        EXPECT_EQ(alert->tag(), c.tag);
        EXPECT_EQ(alert->selectedButtonIndex(), c.selected);
        EXPECT_EQ(screen()->selectedSlot(), c.exists ? 2u : 5u);
        alerts.press(0);
        EXPECT_EQ(alerts.front(), nullptr);
        EXPECT_EQ(delegate.log, std::vector<std::string>()) << "a No or Cancel loads and saves nothing";
        screen()->keyDown(keyForAction("negative", true, false), 0);
        step();
        delegate.log.clear();
    }
}

TEST_F(SaveManagerViewControllerTest, SavingOverASlotWritesItThenItsMetadata) {
    writeSlot(3, "old three");
    KFDictionary* metadata = metadataWithTitle("Harlo", false);
    showSave("new three", metadata);
    metadata->release();
    chooseSlot(3);
    alerts.step(0.6f);
    alerts.front()->buttonAtIndex(1)->sendActionsForControlEvents(KUControlEventPerformAction);
    // The prompt fades out (0.5 s); the notice then fades in (0.5 s), and at its end the slot
    // is written; the notice stays a second and fades out (0.5 s).
    alerts.step(0.6f);
    ASSERT_EQ(alerts.shown().size(), 2u);
    KUAlertView* notice = alerts.shown()[1];
    EXPECT_EQ(alerts.front(), notice);
    EXPECT_EQ(plainText(notice->messageLabel()->text()), "Now Saving...");
    EXPECT_EQ(notice->tag(), 1002);
    EXPECT_EQ(notice->buttonCount(), 0);
    EXPECT_EQ(storedBytes("save3.plist"), "old three") << "written once the notice is in";
    alerts.step(0.5f);
    EXPECT_EQ(storedBytes("save3.plist"), "new three");
    EXPECT_TRUE(notice->isDismissed());
    EXPECT_EQ(notice->dismissedButtonIndex(), -1);
    alerts.step(0.9f);
    EXPECT_EQ(alerts.front(), notice) << "the notice stays a second before it fades";
    EXPECT_FLOAT_EQ(notice->alpha(), 1.0f);
    EXPECT_TRUE(delegate.log.empty());
    alerts.settle();
    EXPECT_EQ(alerts.front(), nullptr);

    EXPECT_EQ(storedBytes("save3.plist"), "new three");
    EXPECT_EQ(storedTitle("save3.plist"), "Harlo");
    EXPECT_EQ(delegate.log, std::vector<std::string>{"saved:new three"});
    EXPECT_EQ(screen()->mode(), (u32)SaveManagerViewController::ModeClosed);
    step();
    EXPECT_EQ(screen()->parentViewController(), nullptr);
    EXPECT_EQ(screen()->saveData(), nullptr);
}

TEST_F(SaveManagerViewControllerTest, FailedSlotWriteLosesNothingAndCancels) {
    writeSlot(3, "old three");
    KFDictionary* metadata = metadataWithTitle("Kept", false);
    showSave("first", metadata);
    chooseSlot(3);
    alerts.press(1);
    step();
    std::string metadataBefore = storedBytes("saveMetadata.plist");
    delegate.log.clear();
    alerts.clear();

    // The store's folder can take no file now.
    std::string folder = storeFolder();
    ASSERT_EQ(rename(folder.c_str(), (folder + ".kept").c_str()), 0);
    writeWholeFile(folder, "no folder");
    showSave("second", metadata);
    metadata->release();
    chooseSlot(3);
    alerts.press(1);
    removeTree(folder);
    ASSERT_EQ(rename((folder + ".kept").c_str(), folder.c_str()), 0);

    EXPECT_EQ(delegate.log, std::vector<std::string>{"cancelled"});
    EXPECT_EQ(storedBytes("save3.plist"), "first");
    EXPECT_EQ(storedBytes("saveMetadata.plist"), metadataBefore);
    EXPECT_FALSE(pathExists(libraryFile("save3.plist")));
}

// The metadata alone finds no room (the store refuses an entry of that size, as a full disk
// would): the slot is saved, so the game hears of a save, nobody is told there is no room to
// save, the log names the file, and the next visit describes the slot from its file.
TEST_F(SaveManagerViewControllerTest, AFailedMetadataWriteStillReportsTheSaveAndNoFailureToSave) {
    KFDictionary* metadata = metadataWithTitle("first", false);
    showSave("first", metadata);
    metadata->release();
    chooseSlot(3);
    alerts.press(1);
    step();
    std::string metadataBefore = storedBytes("saveMetadata.plist");
    delegate.log.clear();

    KFDictionary* huge = metadataWithTitle("second", false);
    huge->setStringForKey(std::string(UbiquitousKeyValueStore::MaximumEntrySize, 'd').c_str(), "description");
    showSave("second", huge);
    huge->release();
    RecordingFileListener listener;
    KFFileSystem::sharedFileSystem()->addListener(&listener);
    std::vector<std::string> logged;
    SystemLog::setSink([&logged](const std::string& line) { logged.push_back(line); });
    chooseSlot(3);
    alerts.press(1);
    SystemLog::setSink(nullptr);
    KFFileSystem::sharedFileSystem()->removeListener(&listener);
    step();

    EXPECT_EQ(delegate.log, std::vector<std::string>{"saved:second"});
    EXPECT_EQ(storedBytes("save3.plist"), "second");
    EXPECT_EQ(storedBytes("saveMetadata.plist"), metadataBefore) << "the old table stays whole";
    EXPECT_TRUE(listener.reports.empty()) << "no alert that there is no room to save";
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("saveMetadata.plist"), std::string::npos) << logged[0];

    showLoad();
    EXPECT_EQ(shownText(3, "title"), "second");
}

// A run that ends between the slot and its metadata leaves a table that describes an older
// save, or none: each visit checks every entry against its slot file.
TEST_F(SaveManagerViewControllerTest, EntriesThatDisagreeWithTheirSlotFilesAreDescribedAgain) {
    KFDictionary* table = new KFDictionary();
    struct Slot {
        s32 number;
        const char* bytes;     // the slot file; null: none
        const char* stored;    // the title in the table; null: no entry
        const char* shown;     // the title the visit shows
    };
    const Slot slots[] = {
        {1, "one", "one", "one"},
        {2, "two after the last save", "two", "two after the last save"},
        {3, "three", nullptr, "three"},
        {4, "none", "four", "four"},
        {5, nullptr, "five", "five"},
    };
    for (const Slot& slot : slots) {
        if (slot.bytes) {
            writeSlot(slot.number, slot.bytes);
        }
        if (slot.stored) {
            KFDictionary* entry = metadataWithTitle(slot.stored, true);
            table->setObjectForKey(entry, SaveManager::fileNameForSlot(slot.number));
            entry->release();
        }
    }
    writePropertyList(table, SaveManager::pathForFileName("saveMetadata.plist"), KFPropertyListFormatDefault, false,
                      nullptr);
    table->release();

    showLoad();
    for (const Slot& slot : slots) {
        SCOPED_TRACE(slot.number);
        EXPECT_EQ(shownText(slot.number, "title"), slot.shown);
        bool kept = slot.stored && std::string(slot.stored) == slot.shown;
        EXPECT_EQ(shownText(slot.number, "subtitle"), kept ? "Village" : "<none>")
            << "an entry that agrees keeps what else it holds";
    }
}

TEST_F(SaveManagerViewControllerTest, LoadingReadsTheSlotAndAnEmptySlotLoadsNothing) {
    writeSlot(7, "seven");
    showLoad();
    chooseSlot(7);
    alerts.press(1);
    EXPECT_EQ(delegate.log, std::vector<std::string>{"loaded:seven"});
    step();
    delegate.log.clear();

    showLoad();
    chooseSlot(8);
    alerts.press(0);
    EXPECT_TRUE(delegate.log.empty());
}

// With keys the prompt holds the focus on its selected button: the positive key takes it, the
// negative key cancels without a click.
TEST_F(SaveManagerViewControllerTest, KeysAnswerThePromptOnTheWindow) {
    writeSlot(7, "seven");
    loadActionKeyMappings();
    struct Case {
        const char* action;
        std::vector<std::string> log;
    };
    const Case cases[] = {{"positive", {"loaded:seven"}}, {"negative", {}}};
    for (const Case& c : cases) {
        delegate.log.clear();
        showLoad();
        chooseSlot(7);
        alerts.step(0.6f);
        ASSERT_NE(alerts.front(), nullptr);
        tap(keyForAction(c.action, true, false));
        alerts.settle();
        EXPECT_EQ(delegate.log, c.log) << c.action;
        step();
        if (screen()->parentViewController()) {
            screen()->keyDown(keyForAction("negative", true, false), 0);
            step();
        }
    }
}

TEST_F(SaveManagerViewControllerTest, MissingOrDamagedMetadataIsRebuiltFromTheSlotFilesOnly) {
    writeSlot(1, "one");
    writeSlot(15, "fifteen");
    writeSlot(4, "none");
    for (const char* metadataFile : {"", "damaged"}) {
        removeTree(storeFile("saveMetadata.plist"));
        if (*metadataFile) {
            writeWholeFile(storeFile("saveMetadata.plist"), metadataFile);
        }
        showLoad();
        KFDictionary* rebuilt = screen()->savedMetadata();
        ASSERT_NE(rebuilt, nullptr);
        KFArray keys = rebuilt->allKeys();
        std::vector<std::string> names;
        for (u32 i = 0; i < keys.count(); i++) {
            names.push_back(plainText(*static_cast<KFString*>(keys.objectAtIndex(i))));
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"save1.plist", "save15.plist"})) << metadataFile;
        EXPECT_EQ(storedBytes("saveMetadata.plist"), *metadataFile ? "<none>" : "<none>")
            << "the rebuilt table stays in memory";
        screen()->keyDown(keyForAction("negative", true, false), 0);
        step();
    }
}

TEST_F(SaveManagerViewControllerTest, RowsShowTheirMetadata) {
    KFDictionary* table = new KFDictionary();
    KFDictionary* cleared = metadataWithTitle("Harlo", true);
    table->setObjectForKey(cleared, "save1.plist");
    KFDictionary* plain = metadataWithTitle("Pelkins", false);
    table->setObjectForKey(plain, "save2.plist");
    table->setStringForKey("not a dictionary", "save3.plist");
    writePropertyList(table, SaveManager::pathForFileName("saveMetadata.plist"), KFPropertyListFormatDefault, false,
                      nullptr);
    cleared->release();
    plain->release();
    table->release();
    showLoad();

    struct Row {
        u32 slot;
        const char* title;
        KFColor colour;
        const char* subtitle;
    };
    const Row rows[] = {
        {1, "Harlo *", KFMakeColor(1.0f, 0.75f, 0.0f, 1.0f), "Village"},
        {2, "Pelkins", KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f), "Village"},
        {3, "Untitled", KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f), ""},
        {4, "Untitled", KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f), ""},
    };
    KUTableView* slots = screen()->slotTableView();
    slots->layoutIfNeeded();
    EXPECT_EQ(slots->numberOfRows(), 15);
    for (const Row& row : rows) {
        SaveManagerCell* cell = dynamic_cast<SaveManagerCell*>(
            slots->cellAtCoordinate(KUMakeTableCoordinate((s32)row.slot - 1, 0), true));
        ASSERT_NE(cell, nullptr);
        cell->layoutIfNeeded();
        EXPECT_EQ(plainText(cell->titleLabel()->text()), row.title);
        KFColor colour = cell->titleLabel()->textColor();
        EXPECT_FLOAT_EQ(colour.g, row.colour.g) << row.slot;
        EXPECT_FLOAT_EQ(colour.b, row.colour.b) << row.slot;
        EXPECT_EQ(plainText(cell->subtitleLabel()->text()), row.subtitle);
        EXPECT_EQ(cell->tag(), (s32)row.slot - 1);
    }
}

TEST_F(SaveManagerViewControllerTest, ClosedScreenHasNoRows) {
    showLoad();
    screen()->setMode(SaveManagerViewController::ModeClosed);
    EXPECT_EQ(screen()->numberOfRows(screen()->slotTableView()), 0);
}

TEST_F(SaveManagerViewControllerTest, BackButtonNegativeAndHomeKeysCancel) {
    const char* ways[] = {"back", "negative", "home"};
    for (const char* way : ways) {
        delegate.log.clear();
        showSave("game");
        std::string which = way;
        if (which == "back") {
            screen()->performAction(screen()->backButton(), KUControlEventPerformAction);
        } else {
            screen()->keyDown(keyForAction(way, true, false), 0);
        }
        EXPECT_EQ(delegate.log, std::vector<std::string>{"cancelled"}) << way;
        step();
        EXPECT_EQ(screen()->parentViewController(), nullptr) << way;
    }
}

TEST_F(SaveManagerViewControllerTest, NextVisitReadsTheInterfaceFileAgain) {
    showSave("game");
    KUView* first = screen()->view();
    EXPECT_TRUE(screen()->isViewLoaded());
    screen()->keyDown(keyForAction("negative", true, false), 0);
    step();
    EXPECT_FALSE(screen()->isViewLoaded()) << "the view goes with the visit";
    EXPECT_EQ(screen()->mode(), (u32)SaveManagerViewController::ModeLoad);
    EXPECT_EQ(plainText(screen()->saveTitle()), "Untitled");
    EXPECT_EQ(plainText(screen()->saveSubtitle()), "$DATE");
    showLoad();
    EXPECT_TRUE(screen()->isViewLoaded());
    EXPECT_EQ(plainText(screen()->headerLabel()->text()), "Load");
    (void)first;
}

// The alert does not hold its delegate: a screen that goes first takes its prompt with it, up
// or fading, and nothing calls back into it afterwards.
TEST_F(SaveManagerViewControllerTest, APromptLeavesWithTheScreen) {
    writeSlot(2, "two");
    for (bool fading : {false, true}) {
        if (!manager) {
            manager = new SaveManager_iCloud();
            manager->setDelegate(&delegate);
            alerts.screen = manager->viewController();
        }
        showLoad();
        chooseSlot(2);
        alerts.step(0.6f);
        ASSERT_NE(alerts.front(), nullptr);
        if (fading) {
            alerts.front()->buttonAtIndex(1)->sendActionsForControlEvents(KUControlEventPerformAction);
            alerts.step(0.2f);
        }
        host->dismissAllViewControllers(false);
        alerts.screen = nullptr;
        manager->release();
        manager = nullptr;
        EXPECT_EQ(alerts.front(), nullptr) << fading;
        alerts.step(1.0f);
        alerts.clear();
        EXPECT_TRUE(delegate.log.empty()) << fading;
    }
}

TEST_F(SaveManagerViewControllerTest, ControllerInterfaceSelectsTheFirstRowAndTouchChoosesAtOnce) {
    {
        PadInHand pad;
        showLoad();
        KUTableView* slots = screen()->slotTableView();
        EXPECT_TRUE(slots->isCoordinateSelected(KUMakeTableCoordinate(0, 0)));
        slots->selectCoordinate(KUMakeTableCoordinate(1, 0), KUTableSelectionReplace);
        EXPECT_TRUE(alerts.shown().empty()) << "with keys a selection only moves the focus";
        screen()->keyDown(keyForAction("negative", true, false), 0);
        step();
    }
    showLoad();
    KUTableView* slots = screen()->slotTableView();
    slots->layoutIfNeeded();
    slots->selectCoordinate(KUMakeTableCoordinate(1, 0), KUTableSelectionReplace);
    ASSERT_EQ(alerts.shown().size(), 1u) << "a tap on a row is the choice";
    EXPECT_EQ(alerts.front(), alerts.shown()[0]);
    EXPECT_EQ(screen()->selectedSlot(), 2u);
}

// The keyboard alone steers like a pad: the slots open on the first row and Down only moves.
TEST_F(SaveManagerViewControllerTest, KeyboardMovesOverTheSlotsWithoutChoosing) {
    writeSlot(1, "one");
    writeSlot(2, "two");
    keytest::KeyboardInHand keyboard;
    keytest::typeKey(SDLK_DOWN);
    // The game has the keys when it opens the screen.
    makeFirstResponder(host);
    showLoad();
    KUTableView* slots = screen()->slotTableView();
    ASSERT_NE(slots, nullptr);
    EXPECT_TRUE(slots->isCoordinateSelected(KUMakeTableCoordinate(0, 0)));
    keytest::typeKey(SDLK_DOWN);
    step();
    EXPECT_TRUE(slots->isCoordinateSelected(KUMakeTableCoordinate(1, 0)));
    EXPECT_TRUE(alerts.shown().empty()) << "moving is no choice";
}

// Return held on a slot opens its prompt and nothing more: the prompt waits for an answer.
TEST_F(SaveManagerViewControllerTest, AHeldReturnOnASlotWaitsForTheAnswer) {
    writeSlot(1, "one");
    keytest::KeyboardInHand keyboard;
    keytest::typeKey(SDLK_UP);
    makeFirstResponder(host);
    showLoad();
    keytest::sendKey(SDL_KEYDOWN, SDLK_RETURN);
    step();
    alerts.step(0.6f);
    ASSERT_NE(alerts.front(), nullptr);
    for (int i = 0; i < 30; i++) {
        updateKeyRepeat(0.1f);
        alerts.step(0.1f);
    }
    keytest::sendKey(SDL_KEYUP, SDLK_RETURN);
    alerts.step(0.6f);
    EXPECT_TRUE(delegate.log.empty()) << delegate.log.front();
    ASSERT_NE(alerts.front(), nullptr);
    EXPECT_FALSE(alerts.front()->isDismissed());
    keytest::typeKey(SDLK_ESCAPE);
    alerts.step(0.6f);
}

} // namespace

namespace {

// A store that holds every read of the files whose names end as given until the test lets it go,
// as a slow disk does; the stores behind it then serve the read. A read still held after the
// bound goes on by itself and is counted, so that a main thread waiting on it fails the test.
class ReadHoldingStore : public WriteRefusingStore {
public:
    explicit ReadHoldingStore(const char* fileName) : WriteRefusingStore(fileName) {}
    KFData* readServedFile(const KFString&, u32* errorCode) override {
        std::unique_lock<std::mutex> lock(mMutex);
        if (!mChanged.wait_for(lock, std::chrono::seconds(WriteHoldingStore::kBoundSeconds), [this] { return mReleased; }))
            mOutlasted++;
        *errorCode = KFFileSystemErrorNone;
        return nullptr;
    }
    bool writeServedFile(KFData*, const KFString&, u32* errorCode) override {
        *errorCode = KFFileSystemErrorNone;
        return false;
    }
    void letGo() {
        std::lock_guard<std::mutex> lock(mMutex);
        mReleased = true;
        mChanged.notify_all();
    }
    u32 outlasted() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mOutlasted;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mReleased = false;
    u32 mOutlasted = 0;
};

} // namespace

// The slot files, as large as the saves they hold, are read on a worker: the screen shows at
// once with the rows the metadata file has, and describes the slots again once they are read.
TEST_F(SaveManagerViewControllerTest, TheSlotFilesAreReadOnAWorkerWhileTheScreenShows) {
    writeSlot(2, "two");
    alerts.screen = nullptr;
    ReadHoldingStore* store = new ReadHoldingStore("save2.plist");
    RefusedWrites holding(store);
    manager->showLoadScreen(host);
    host->update(0.1f);
    alerts.step(1.0f);
    EXPECT_EQ(store->outlasted(), 0u) << "the main thread waited for the slot file";
    ASSERT_NE(screen()->slotTableView(), nullptr) << "the screen is up";
    EXPECT_TRUE(screen()->isSlotReadingInFlight());
    EXPECT_EQ(shownText(2, "title"), "<none>") << "not yet read";
    store->letGo();
    screen()->finishSlotReading();
    EXPECT_FALSE(screen()->isSlotReadingInFlight());
    EXPECT_EQ(shownText(2, "title"), "two");
    alerts.screen = screen();
}

// The slot is written on a worker while the notice shows and the frames go on; it is whole on
// disk before the program ends, however soon after the save that is: the end waits for it.
TEST_F(SaveManagerViewControllerTest, TheSlotIsWrittenOnAWorkerAndTheProgramsEndWaitsForIt) {
    writeSlot(3, "old three");
    KFDictionary* metadata = metadataWithTitle("Harlo", false);
    showSave("new three", metadata);
    metadata->release();
    alerts.screen = nullptr;
    WriteHoldingStore* store = new WriteHoldingStore("save3.plist");
    RefusedWrites holding(store);
    chooseSlot(3);
    alerts.step(0.6f);
    alerts.front()->buttonAtIndex(1)->sendActionsForControlEvents(KUControlEventPerformAction);
    // The prompt fades out, the notice fades in, and the write starts.
    alerts.step(1.2f);
    ASSERT_TRUE(store->waitForWrite()) << "the write started";
    alerts.step(2.0f);
    host->update(0.1f);
    EXPECT_EQ(store->outlasted(), 0u) << "a frame waited for the disk";
    ASSERT_NE(alerts.front(), nullptr);
    EXPECT_EQ(plainText(alerts.front()->messageLabel()->text()), "Now Saving...");
    EXPECT_FALSE(alerts.front()->isDismissed()) << "the notice stays while the slot is written";
    EXPECT_EQ(storedBytes("save3.plist"), "old three");
    EXPECT_TRUE(delegate.log.empty());
    store->letGo(true);
    // The program's end: the save asked for lands whole first.
    manager->finishPendingSaves();
    EXPECT_FALSE(screen()->isSlotWriteInFlight());
    EXPECT_EQ(storedBytes("save3.plist"), "new three");
    EXPECT_EQ(storedTitle("save3.plist"), "Harlo");
    alerts.screen = screen();
    alerts.settle();
    EXPECT_EQ(delegate.log, std::vector<std::string>{"saved:new three"});
}
