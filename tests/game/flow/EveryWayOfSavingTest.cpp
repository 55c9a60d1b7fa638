// Every way the player or a script asks for a save, in a game whose item table could not be
// read (no save is written from it: it would lose every item the player has). Each way says
// that nothing was saved and why, and answers its caller as a cancel: the priest goes with
// "onCancel", the script goes on in "onSaveCancelled", the menu offers to try again, the window
// stays open. The ways are read from the code: every source that asks the save keeper for a save
// must be a row.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "app/save/SaveManager_iCloud.h"
#include "foundation/KFTask.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/VaelmoorApplication.h"
#include "game/menus/ListOverlayViewController.h"
#include "game/menus/PriestOverlayViewController.h"
#include "game/rules/ItemLibrary.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/MenuTestSupport.h"
#include "support/StatusMenuTestSupport.h"
#include "ui/KUAlertView.h"
#include "ui/KUButton.h"
#include "ui/KULabel.h"
#include "ui/KUWindow.h"

namespace {

using menutest::text;

const char* const kReason = "The game was not saved: ItemLibrary.plist cannot be read.";

// The cues of the overlays a script follows, and the map script's answer to its commit, in order.
const char* const kRecordingScript =
    "log = ''\n"
    "function note(entry) log = log .. entry .. ';' end\n"
    "function cancelled(o) note('onCancel') end\n"
    "function succeeded(o) note('onSuccess') end\n"
    "function dismissed(o) note('onDismiss') end\n"
    "function onSaveCancelled() note('onSaveCancelled') end\n"
    "function onSaveCompleted() note('onSaveCompleted') end\n"
    "function follow(o)\n"
    "  setOverlayFunctionForCue(o, 'cancelled', 'onCancel')\n"
    "  setOverlayFunctionForCue(o, 'succeeded', 'onSuccess')\n"
    "  setOverlayFunctionForCue(o, 'dismissed', 'onDismiss')\n"
    "  return o\n"
    "end\n";

// A save manager whose cloud store is there, so that the priest offers it.
class PriestCloudSaveManager : public SaveManager_iCloud {
public:
    bool isCloudSaveAvailable() override { return true; }
    KFString cloudServiceName() override { return "Skyvault"; }
};

// What a way of saving did: the words the player was given, and how its caller was answered.
struct SavingOutcome {
    std::string told;
    std::string answered;
};

class EveryWayOfSavingTest : public menutest::VillageMenuTest {
protected:
    void SetUp() override {
        menutest::VillageMenuTest::SetUp();
        if (HasFatalFailure())
            return;
        mPad.reset(new menutest::ScopedController());
        GameViewController::setSharedController(mGame);
        mItems = ItemLibrary::existingSharedLibrary();
        if (mItems)
            mItems->retain();
        // A table cut short: a missing one is a game without items, which saves.
        std::string cut = mTables.write("ItemLibrary.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>potion</key>");
        ItemLibrary* unread = new ItemLibrary(KFString(cut.c_str()));
        ItemLibrary::setSharedLibrary(unread);
        unread->release();
        ASSERT_FALSE(GameSaveKeeper::tablesLoaded());
        SaveManager::sharedManager()->setAutosave(nullptr);
        ScriptHandler handler(nullptr);
        ASSERT_TRUE(handler.runScript(KFString(kRecordingScript), nullptr));
    }
    void TearDown() override {
        ItemLibrary::setSharedLibrary(mItems);
        if (mItems)
            mItems->release();
        SaveManager::sharedManager()->setDelegate(nullptr);
        SaveManager::sharedManager()->setAutosave(nullptr);
        GameViewController::setSharedController(nullptr);
        menutest::VillageMenuTest::TearDown();
        mPad.reset();
    }

    bool run(const std::string& code) {
        ScriptHandler handler(nullptr);
        return handler.runScript(KFString(code.c_str()), nullptr);
    }
    std::string log() const { return maptest::luaString("log"); }
    template <class T> T* shown() const {
        for (KUViewController* host : {static_cast<KUViewController*>(mSecondScreen->controller),
                                       static_cast<KUViewController*>(mGame)}) {
            KFArray* children = host->childViewControllers();
            for (u32 i = 0; children && i < children->count(); i++) {
                if (T* overlay = dynamic_cast<T*>(children->objectAtIndex(i)))
                    return overlay;
            }
        }
        return nullptr;
    }
    // The words of the alert on the window once it has faded in, the alert answered "OK".
    std::string alertWords() {
        step(40);
        KUAlertView* alert = mWindow->alertView();
        if (!alert)
            return "<no words>";
        std::string words = text(alert->messageLabel()->text());
        alert->dismissWithButtonIndex(0, false, 0, 0);
        step(2);
        return words;
    }
    void pick(ListOverlayViewController* list, u32 entry) {
        makeFirstResponder(list);
        for (u32 i = 0; i < entry; i++)
            press("down");
        press("positive");
        step(30);
    }
    ListOverlayViewController* topList() {
        return menu() ? dynamic_cast<ListOverlayViewController*>(menu()->topChildViewController()) : nullptr;
    }

    SavingOutcome priestRecord() {
        run("follow(showPriest())");
        step(30);
        PriestOverlayViewController* priest = shown<PriestOverlayViewController>();
        if (!priest)
            return {"<no priest>", ""};
        priest->performAction(priest->view()->viewWithObjectID("recordButton"), KUControlEventPerformAction);
        std::string words = alertWords();
        step(30);
        return {words, log() + (shown<PriestOverlayViewController>() ? "priest stays" : "priest gone")};
    }
    SavingOutcome priestCloud() {
        PriestCloudSaveManager* cloud = new PriestCloudSaveManager();
        PriestOverlayViewController* priest = new PriestOverlayViewController(cloud);
        mGame->presentViewController(priest, false);
        step(30);
        KUButton* button = priest->cloudButton();
        if (!button) {
            priest->release();
            cloud->release();
            return {"<no cloud button>", ""};
        }
        priest->performAction(button, KUControlEventPerformAction);
        step(40);
        KUAlertView* ask = mWindow->alertView();
        if (ask)
            ask->dismissWithButtonIndex(1, false, 0, 0);
        std::string words = alertWords();
        step(30);
        std::string answered = priest->parentViewController() ? "priest stays" : "priest gone";
        if (cloud->delegate() == priest)
            answered += ", still waiting on the cloud";
        cloud->setDelegate(nullptr);
        priest->release();
        cloud->release();
        return {words, answered};
    }
    SavingOutcome scriptCommit() {
        run("commitSaveData()");
        return {alertWords(), log()};
    }
    SavingOutcome quickSave() {
        if (!openMenu())
            return {"<no menu>", ""};
        pressButton("quitButton");
        step(30);
        pick(topList(), 0);
        for (int i = 0; i < 600 && menu() && menu()->isQuickSaveInFlight(); i++) {
            KFTask::updateTasks(overlaytest::kStep);
            step();
        }
        step(10);
        ListOverlayViewController* list = topList();
        std::string words = list ? text(list->listTitle()) : "<no list>";
        std::string answered = mGame->mapActors()->map() && menu() ? "still playing" : "game ended";
        return {words, answered};
    }
    SavingOutcome windowClose() {
        VaelmoorApplication* application = new VaelmoorApplication();
        bool quits = application->applicationShouldQuit();
        KUAlertView* alert = application->exitAlert();
        std::string words = alert ? text(alert->messageLabel()->text()) : "<no words>";
        if (alert)
            alert->dismissWithButtonIndex(0, false, 0, 0);
        step(2);
        application->release();
        return {words, quits ? "quits" : "window stays"};
    }

    ItemLibrary* mItems = nullptr;
    std::unique_ptr<menutest::ScopedController> mPad;
    TemporaryFolder mTables;
};

// Every source file under game/ and app/ whose code asks the save keeper for a save.
std::set<std::string> filesAskingForASave() {
    const std::regex asks("(commitSaveData|updatedSaveData|startAutosaveNow|startSaveAndQuit)\\s*\\(");
    std::set<std::string> found;
    std::string root = std::string(KVX_SOURCE_DIR) + "/";
    for (const char* layer : {"game", "app"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root + layer)) {
            if (entry.path().extension() != ".cpp")
                continue;
            std::ifstream file(entry.path());
            std::string line;
            while (std::getline(file, line)) {
                if (std::regex_search(line.substr(0, line.find("//")), asks)) {
                    found.insert(entry.path().string().substr(root.size()));
                    break;
                }
            }
        }
    }
    return found;
}

} // namespace

TEST_F(EveryWayOfSavingTest, EachWaySaysNothingWasSavedAndWhyAndAnswersItsCallerAsACancel) {
    struct Way {
        const char* name;
        std::function<SavingOutcome()> ask;
        std::string told;
        std::string answered;
        std::set<std::string> files;
    };
    const std::string reason = kReason;
    const Way ways[] = {
        {"the priest's Record", [&] { return priestRecord(); }, reason, "onCancel;onDismiss;priest gone",
         {"game/menus/PriestOverlayViewController.cpp"}},
        {"the priest's cloud", [&] { return priestCloud(); }, reason, "priest gone",
         {"game/menus/PriestOverlayViewController.cpp"}},
        {"a script's commitSaveData", [&] { return scriptCommit(); }, reason, "onSaveCancelled;",
         {"game/flow/ScriptSaveFunctions.cpp"}},
        {"the menu's Quick save", [&] { return quickSave(); }, reason, "still playing",
         {"game/menus/StatusOverlayViewController.cpp"}},
        // The close quits as asked: a run ended by the system or a replay must end, and the table
        // was named when it was refused.
        {"closing the window", [&] { return windowClose(); }, "<no words>", "quits",
         {"game/flow/VaelmoorApplication.cpp"}},
    };
    std::set<std::string> named = {
        "game/flow/GameSaveKeeper.cpp", // the keeper itself
        "game/flow/GameFaces.cpp",      // hands the menus' asks on to the keeper
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        run("log = ''");
        SavingOutcome outcome = way.ask();
        EXPECT_EQ(outcome.told, way.told);
        EXPECT_EQ(outcome.answered, way.answered);
        EXPECT_EQ(SaveManager::sharedManager()->autosave(), nullptr) << "nothing written";
        named.insert(way.files.begin(), way.files.end());
        mSecondScreen->controller->dismissAllViewControllers(false);
        mGame->dismissAllViewControllers(false);
        step(10);
    }
    for (const std::string& file : filesAskingForASave()) {
        if (!named.count(file))
            ADD_FAILURE() << file << " asks for a save: a way of saving missing from the table";
    }
}
