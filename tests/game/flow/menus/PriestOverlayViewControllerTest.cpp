#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/platform/UbiquitousKeyValueStore.h"
#include "app/save/SaveManager.h"
#include "app/save/SaveManagerViewController.h"
#include "app/save/SaveManager_iCloud.h"
#include "foundation/KFEnvironment.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/MapTransitions.h"
#include "game/menus/PriestOverlayViewController.h"
#include "support/ActionCueTestSupport.h"
#include "support/ShopTestSupport.h"
#include "ui/KUAlertView.h"
#include "ui/KUButton.h"
#include "ui/KUTableView.h"
#include "ui/KUWindow.h"

using namespace shoptest;

namespace {

// The cloud variant of the save manager with its real store, answering that cloud saves are
// there while `available` says so.
class CloudSaveManager : public SaveManager_iCloud {
public:
    bool isCloudSaveAvailable() override { return available; }
    KFString cloudServiceName() override { return "Skyvault"; }
    bool available = true;
};

std::string libraryFile(const KFString& name) {
    return overlaytest::text(SaveManager::pathForFileName(name));
}

bool fileExists(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file)
        fclose(file);
    return file != nullptr;
}

// A priest opened by a script (its cues recorded) on a map where the player stands at (3, 4).
class PriestOverlayViewControllerTest : public GameOverlayTest {
protected:
    void SetUp() override {
        GameOverlayTest::SetUp();
        makeParty({"Harlo"}, 100);
        openMapWithPlayer(3, 4);
        loadRecordingScript();
        removeSaves();
    }
    void TearDown() override {
        SaveManager::sharedManager()->setDelegate(nullptr);
        removeSaves();
        u32 code = 0;
        UbiquitousKeyValueStore::defaultStore()->removeObjectForKey("cloudSave", &code);
        GameOverlayTest::TearDown();
    }
    static void removeSaves() {
        SaveManager::sharedManager()->setAutosave(nullptr);
        for (s32 slot : {-1, 1})
            remove(libraryFile(SaveManager::fileNameForSlot(slot)).c_str());
    }
    // The prompt fades, the notice comes, the slot is written and the notice goes. The slot is
    // written on a worker, whose pace the stepped clock does not set: a loaded machine may not
    // have written it within the stepped seconds, so the write is awaited before the rest.
    void stepUntilTheRecordingLands() {
        stepFor(3.0f);
        SaveManager::finishSharedManagerSaves();
        stepFor(1.0f);
    }
    PriestOverlayViewController* openPriest() {
        EXPECT_TRUE(run("priest = follow(showPriest())"));
        settle();
        return top<PriestOverlayViewController>();
    }
    SaveManagerViewController* slotScreen() {
        SaveManager_Standard* manager = dynamic_cast<SaveManager_Standard*>(SaveManager::sharedManager());
        return manager ? manager->viewController() : nullptr;
    }
    void chooseSlot(s32 slot) {
        KUTableView* table = slotScreen()->slotTableView();
        table->layoutIfNeeded();
        KUTableCell* cell = table->cellAtCoordinate(KUMakeTableCoordinate(slot - 1, 0), true);
        ASSERT_NE(cell, nullptr);
        slotScreen()->performAction(cell, KUControlEventPerformAction);
    }
    // Presses a button of the alert on the window once it has faded in.
    void answerAlert(int index) {
        stepFor(0.6f);
        KUAlertView* alert = mWindow->alertView();
        ASSERT_NE(alert, nullptr);
        alert->buttonAtIndex(index)->sendActionsForControlEvents(KUControlEventPerformAction);
    }
};

} // namespace

TEST_F(PriestOverlayViewControllerTest, RecordingWritesTheChosenSlotThenSavesAutomatically) {
    PriestOverlayViewController* priest = openPriest();
    ASSERT_NE(priest, nullptr);
    EXPECT_EQ(priest->cloudButton(), nullptr) << "no cloud saves: the plain interface";
    step();
    writeFrame("priest.png");
    press("positive");
    ASSERT_NE(slotScreen(), nullptr);
    EXPECT_EQ(SaveManager::sharedManager()->delegate(), static_cast<SaveManagerDelegate*>(priest));
    settle();
    chooseSlot(1);
    answerAlert(1);
    stepUntilTheRecordingLands();
    EXPECT_EQ(log(), "onSuccess;onDismiss:shown;");
    EXPECT_TRUE(fileExists(libraryFile("save1.plist")));
    // The automatic save is written on a worker: it has landed once the saves in flight have.
    SaveManager::finishSharedManagerSaves();
    EXPECT_TRUE(fileExists(libraryFile("save-1.plist"))) << "the automatic save after the recording";
    EXPECT_EQ(SaveManager::sharedManager()->delegate(), nullptr);
    KFDictionary* save = mGame->saveKeeper()->saveData();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(overlaytest::text(save->objectForKey("respawnMessage")->description()),
              "Welcome back, my child!  It's rough out there, so try and be careful!");
    settle();
    EXPECT_EQ(top<PriestOverlayViewController>(), nullptr);
    // Dying elsewhere brings the party back to the priest's place with the message.
    mGame->mapActors()->playerActor()->setLocation(9, 8, 0);
    ASSERT_TRUE(mGame->saveKeeper()->updateSaveData(0, nullptr, KFString("")));
    mGame->saveKeeper()->playerDied();
    for (int i = 0; i < 900 && (mGame->saveKeeper()->isRespawning() || mGame->transitions()->transition()); i++) {
        mGame->update(overlaytest::kStep);
        step();
    }
    ASSERT_NE(mGame->mapActors()->map(), nullptr);
    EXPECT_EQ(overlaytest::text(mGame->mapActors()->map()->path().lastComponentSeparatedByString("/")),
              "Chapel.ktilemap");
    KFDictionary* place = dynamic_cast<KFDictionary*>(mGame->saveKeeper()->saveData()->objectForKey("respawnLocation"));
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->doubleForKey("x"), 3.0);
    EXPECT_EQ(place->doubleForKey("y"), 4.0);
    EXPECT_EQ(topTextbox(), "Welcome back, my child!  It's rough out there, so try and be careful!");
}

// Once the slot screen is up nothing of the priest's panel shows between its rows, and it
// does not come back while the screen fades out.
TEST_F(PriestOverlayViewControllerTest, TheSlotScreenTakesThePriestsPlace) {
    // Drawn when it and everything it lies in are neither hidden nor fully transparent.
    auto drawn = [](KUView* view) {
        for (; view; view = view->superview()) {
            if (view->isHidden() || view->alpha() <= 0.0f)
                return false;
        }
        return true;
    };
    PriestOverlayViewController* priest = openPriest();
    ASSERT_NE(priest, nullptr);
    KUView* record = priest->view()->viewWithObjectID("recordButton");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(drawn(record));
    press("positive");
    ASSERT_NE(slotScreen(), nullptr);
    stepFor(0.6f);
    step();
    writeFrame("priest-slots");
    EXPECT_TRUE(drawn(slotScreen()->view()));
    EXPECT_FALSE(drawn(record)) << "the priest's buttons show between the slot rows";
    slotScreen()->keyDown(keyForAction(KFString("negative"), true, false), 0);
    for (int i = 0; i < 60 && top<PriestOverlayViewController>(); i++) {
        step();
        EXPECT_FALSE(drawn(record)) << "step " << i;
    }
    EXPECT_EQ(log(), "onCancel;onDismiss:shown;");
}

TEST_F(PriestOverlayViewControllerTest, ACancelledSlotScreenOrLeavingFiresOnCancelThenOnDismiss) {
    ASSERT_NE(openPriest(), nullptr);
    press("positive");
    ASSERT_NE(slotScreen(), nullptr);
    settle();
    slotScreen()->keyDown(keyForAction(KFString("negative"), true, false), 0);
    stepFor(1.0f);
    EXPECT_EQ(log(), "onCancel;onDismiss:shown;");
    EXPECT_FALSE(fileExists(libraryFile("save1.plist")));
    EXPECT_EQ(SaveManager::sharedManager()->delegate(), nullptr);
    settle();
    EXPECT_EQ(top<PriestOverlayViewController>(), nullptr);
    ASSERT_NE(openPriest(), nullptr);
    press("negative");
    EXPECT_EQ(log(), "onCancel;onDismiss:shown;onCancel;onDismiss:shown;");
}

TEST_F(PriestOverlayViewControllerTest, AStoredGameGoesToTheCloudWithYesPreselected) {
    CloudSaveManager* manager = new CloudSaveManager();
    PriestOverlayViewController* priest = new PriestOverlayViewController(manager);
    priest->scriptHandler()->setFunctionForCue("succeeded", "onSuccess", nullptr);
    priest->scriptHandler()->setFunctionForCue("dismissed", "onDismiss", nullptr);
    mGame->presentViewController(priest, true);
    priest->release();
    settle();
    EXPECT_EQ(overlaytest::text(priest->interfaceName().lastComponentSeparatedByString("/")),
              "PriestCrossSave.kinterface");
    KUButton* cloud = priest->cloudButton();
    ASSERT_NE(cloud, nullptr);
    EXPECT_FLOAT_EQ(cloud->alpha(), 1.0f);
    EXPECT_EQ(overlaytest::text(*cloud->title(KUControlStateNormal)), "Skyvault");
    cloud->sendActionsForControlEvents(KUControlEventPerformAction);
    stepFor(0.6f);
    KUAlertView* alert = mWindow->alertView();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(overlaytest::text(alert->name()), "cloudSaveAlertView");
    EXPECT_EQ(alert->selectedButtonIndex(), 1);
    EXPECT_EQ(overlaytest::text(*alert->buttonAtIndex(1)->title(KUControlStateNormal)), "YES");
    // "positive" answers the preselected button.
    press("positive");
    stepFor(1.0f);
    EXPECT_EQ(log(), "onSuccess;onDismiss:shown;");
    u32 code = 0;
    KFObject* stored = UbiquitousKeyValueStore::defaultStore()->objectForKey("cloudSave", &code);
    ASSERT_NE(stored, nullptr) << "stored under \"cloudSave\"";
    stored->release();
    EXPECT_EQ(manager->delegate(), nullptr);
    SaveManager::finishSharedManagerSaves();
    EXPECT_TRUE(fileExists(libraryFile("save-1.plist")));
    settle();
    EXPECT_EQ(mGame->childViewControllers()->count(), 0u);
    manager->release();
}

TEST_F(PriestOverlayViewControllerTest, WithoutCloudSavesTheCloudButtonIsInvisible) {
    CloudSaveManager* manager = new CloudSaveManager();
    PriestOverlayViewController* priest = new PriestOverlayViewController(manager);
    manager->available = false;
    priest->view();
    ASSERT_NE(priest->cloudButton(), nullptr);
    EXPECT_FLOAT_EQ(priest->cloudButton()->alpha(), 0.0f);
    priest->release();
    manager->release();
}

TEST_F(PriestOverlayViewControllerTest, APriestTakenAwayWhileTheSaveScreenOrAlertIsUpIsNeverCalledAgain) {
    ASSERT_NE(openPriest(), nullptr);
    press("positive");
    ASSERT_NE(slotScreen(), nullptr);
    // A map change takes every overlay away: the priest goes while the manager still has it.
    mGame->dismissAllViewControllers(false);
    EXPECT_EQ(SaveManager::sharedManager()->delegate(), nullptr);
    // The cloud question left open when the priest goes is closed with it.
    CloudSaveManager* manager = new CloudSaveManager();
    PriestOverlayViewController* priest = new PriestOverlayViewController(manager);
    mGame->presentViewController(priest, false);
    priest->release();
    priest->cloudButton()->sendActionsForControlEvents(KUControlEventPerformAction);
    stepFor(0.6f);
    KUAlertView* alert = mWindow->alertView();
    ASSERT_NE(alert, nullptr);
    alert->retain();
    mGame->dismissAllViewControllers(false);
    EXPECT_TRUE(alert->isDismissed());
    alert->release();
    stepFor(0.6f);
    EXPECT_EQ(log(), "");
    manager->release();
}

// The village priest's recording with the keys alone, as a player without a controller makes
// it: Record, the first slot, its confirmation; then his blessing, which the same keys close.
TEST_F(PriestOverlayViewControllerTest, TheVillageBlessingAfterARecordingTakesTheKeys) {
    ScriptHandler::loadScript("VillageShop.lua");
    ASSERT_TRUE(run("openVillagePriest()"));
    settle();
    ASSERT_NE(top<PriestOverlayViewController>(), nullptr);
    for (const char* action : {"positive", "down", "positive", "positive"}) {
        press(action);
        settle();
    }
    stepUntilTheRecordingLands();
    EXPECT_TRUE(fileExists(libraryFile("save1.plist")));
    ASSERT_EQ(topTextbox(), "Priest: Go with the light, my child.");
    for (int i = 0; i < 4 && top<TextboxOverlayViewController>(); i++) {
        press("positive");
        settle();
    }
    EXPECT_EQ(topTextbox(), "<none>") << "the blessing took the keys";
}

// The priest's last cue may take every overlay away, the priest with it, while his finish still
// has the closing cue and the dismissal to run: nothing but the finish's own hold keeps him.
// Each way into the finish is taken with the priest held only by the game that shows him.
TEST_F(PriestOverlayViewControllerTest, APriestTakenAwayByHisOwnCueStillEndsWholeAndIsThenGone) {
    struct {
        const char* name;
        const char* cue;
        std::function<void(PriestOverlayViewController*)> answer;
    } rows[] = {
        {"the leave button", "onCancel",
         [](PriestOverlayViewController* priest) {
             auto* leave = dynamic_cast<KUButton*>(priest->view()->viewWithObjectID("leaveButton"));
             ASSERT_NE(leave, nullptr);
             leave->sendActionsForControlEvents(KUControlEventPerformAction);
         }},
        {"the slot screen's cancel", "onCancel",
         [](PriestOverlayViewController* priest) { priest->saveCancelled(SaveManager::sharedManager()); }},
        {"the slot screen's success", "onSuccess",
         [](PriestOverlayViewController* priest) { priest->saveFinished(SaveManager::sharedManager(), nullptr); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string heard;
        PriestOverlayViewController* priest = nullptr;
        {
            // His cues are actions of the test's own.
            cuetest::ScopedActionScripts scripts;
            priest = new PriestOverlayViewController(nullptr);
        }
        cuetest::ActionCueTable* cues = cuetest::actionsOf(priest->scriptHandler());
        ASSERT_NE(cues, nullptr);
        std::string cue = row.cue;
        cues->actions[cue] = [this, &heard, cue] {
            heard += cue + ";";
            mGame->dismissAllViewControllers(false);
        };
        cues->actions["onDismiss"] = [&heard] { heard += "onDismiss;"; };
        mGame->presentViewController(priest, false);
        priest->release();
        SaveManager::sharedManager()->setDelegate(priest);
        row.answer(priest);
        EXPECT_EQ(heard, cue + ";onDismiss;");
        EXPECT_EQ(mGame->childViewControllers()->count(), 0u);
        EXPECT_EQ(SaveManager::sharedManager()->delegate(), nullptr);
        SaveManager::finishSharedManagerSaves();
        settle();
    }
}
