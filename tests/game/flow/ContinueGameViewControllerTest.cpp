// The continue screen: the version check and upgrade of a save, the save menu's rows with and
// without an automatic save, a corrupt automatic save, the chapter list's cells and stepping
// back through the panels.
#include <memory>
#include <string>

#include "app/KolvexApplication.h"
#include "app/save/SaveManager.h"
#include "foundation/KFData.h"
#include "game/flow/ContinueGameViewController.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MainMenuViewController.h"
#include "game/rules/GameVariables.h"
#include "support/FileTestSupport.h"
#include "support/GameAppTestSupport.h"
#include "support/SaveTestSupport.h"
#include "ui/KUButton.h"
#include "ui/KULabel.h"
#include "ui/KUNavigationController.h"
#include "ui/KUTableCell.h"

namespace {

const u32 kActionEvent = 0x2000;

struct Released {
    void operator()(KFObject* object) const {
        if (object) {
            object->release();
        }
    }
};
using Owned = std::unique_ptr<KFDictionary, Released>;

KFDictionary* saveFromText(const std::string& text) {
    KFData data(text.data(), u32(text.size()));
    return dictionaryWithPropertyListData(&data);
}

std::string stringAt(const KFDictionary* save, const char* key) {
    KFObject* value = save->objectForKey(key);
    return value ? textOf(value->description()) : "<none>";
}

// The stories of the game's own "DefaultSaves.plist", whatever the shared game variables were
// made with earlier in the process.
class ResourceStoriesScreen : public ContinueGameViewController {
public:
    ResourceStoriesScreen() {
        GameVariables variables(
            KFString((std::string(KVX_SOURCE_DIR) + "/resources/DefaultSaves.plist").c_str()));
        mStories = variables.availableStories();
    }
};

class ContinueGameViewControllerTest : public GameAppTest {
protected:
    void SetUp() override {
        GameAppTest::SetUp();
        KFEnvironment::sharedEnvironment()->addSearchPath(KFEnvironment::sharedEnvironment()->resourcePath());
        mAutosavePath = textOf(SaveManager::pathForFileName(SaveManager::fileNameForSlot(-1)));
        // Also drops the manager's copy of an automatic save another test left.
        SaveManager::sharedManager()->setAutosave(nullptr);
        removeTree(mAutosavePath);
        alerts.open();
    }
    void TearDown() override {
        if (mScreen) {
            mScreen->view()->removeFromSuperview();
            mScreen->release();
        }
        alerts.close();
        SaveManager::sharedManager()->setAutosave(nullptr);
        removeTree(mAutosavePath);
        GameAppTest::TearDown();
    }

    // Made and shown the way the title screen shows it, without a second screen.
    ContinueGameViewController* show() {
        mScreen = new ResourceStoriesScreen();
        alerts.window->addSubview(mScreen->view());
        mScreen->viewWillAppear(false);
        mScreen->viewDidAppear(false);
        return mScreen;
    }

    KUView* viewNamed(const char* objectID) { return mScreen->view()->viewWithObjectID(objectID); }
    float yOf(const char* objectID) { return viewNamed(objectID)->origin().y; }
    std::string instructions() {
        return textOf(static_cast<KULabel*>(viewNamed("instructionsLabel"))->text());
    }

    ContinueGameViewController* mScreen = nullptr;
    std::string mAutosavePath;
    AlertWindow alerts;
};

TEST_F(ContinueGameViewControllerTest, AnOlderSaveIsUpgradedIntoACopyAndACurrentOneIsPassedOnUnchanged) {
    struct Row {
        const char* save;
        const char* map;
        const char* respawnMap;
    } rows[] = {
        {"{\"saveVersion\": 2.0, \"map\": \"maps/Cave.tmx\", \"respawnMap\": \"Inn.tmx\"}",
         "maps/Cave.ktilemap", "Inn.ktilemap"},
        {"{\"map\": \"Town01.plist\"}", "DerwentVillage.ktilemap", "<none>"},
        {"{\"saveVersion\": 2.0}", "<none>", "<none>"},
    };
    for (const Row& row : rows) {
        Owned save(saveFromText(row.save));
        ASSERT_NE(save, nullptr);
        Owned upgraded(ContinueGameViewController::upgradedSave(save.get()));
        EXPECT_NE(upgraded.get(), save.get());
        EXPECT_EQ(stringAt(upgraded.get(), "map"), row.map) << row.save;
        EXPECT_EQ(stringAt(upgraded.get(), "respawnMap"), row.respawnMap) << row.save;
        EXPECT_EQ(upgraded->doubleForKey("saveVersion"), 2.1);
        // The dictionary given is left as it was.
        EXPECT_EQ(save->objectForKey("saveVersion") ? save->doubleForKey("saveVersion") : 0.0,
                  save->objectForKey("saveVersion") ? 2.0 : 0.0);
    }
    Owned current(saveFromText("{\"saveVersion\": 2.1, \"map\": \"Cave.tmx\"}"));
    Owned same(ContinueGameViewController::upgradedSave(current.get()));
    EXPECT_EQ(same.get(), current.get());
    EXPECT_EQ(stringAt(same.get(), "map"), "Cave.tmx");
}

TEST_F(ContinueGameViewControllerTest, TheSaveMenuOffersContinueOnlyWithAnAutomaticSave) {
    for (bool withAutosave : {false, true}) {
        if (withAutosave) {
            ASSERT_TRUE(writeWholeFile(mAutosavePath, "{\"saveVersion\": 2.1}"));
        }
        ContinueGameViewController* screen = show();
        float top = withAutosave ? 30.0f : 0.0f;
        EXPECT_EQ(viewNamed("continueGameButton")->isHidden(), !withAutosave);
        EXPECT_EQ(yOf("newGameButton"), top);
        EXPECT_EQ(yOf("loadGameButton"), top + 30.0f);
        EXPECT_EQ(viewNamed("saveMenuView")->size().height, top + 60.0f);
        EXPECT_EQ(viewNamed("crossSaveButton")->alpha(), 0.0f);
        EXPECT_TRUE(viewNamed("joinGameButton")->isHidden());
        ASSERT_EQ(screen->panelStack().count(), 1u);
        EXPECT_EQ(screen->topPanel(), viewNamed("saveMenuView"));
        EXPECT_EQ(instructions(), "Choose");
        screen->view()->removeFromSuperview();
        screen->release();
        mScreen = nullptr;
    }
}

TEST_F(ContinueGameViewControllerTest, ACorruptAutomaticSaveShowsTheErrorAlertAndLeavesTheFile) {
    for (const std::string corrupt : {"{\"map\": \"Cave.ktil", "{\"map\": 7, \"saveVersion\": 2.1}"}) {
        SaveManager::sharedManager()->setAutosave(nullptr);
        alerts.clear();
        ASSERT_TRUE(writeWholeFile(mAutosavePath, corrupt));
        ContinueGameViewController* screen = show();
        KUNavigationController* navigation = dynamic_cast<KUNavigationController*>(
            KolvexApplication::sharedApplication()->mainWindow()->rootViewController(true));
        u32 before = navigation ? navigation->viewControllers().count() : 0;
        screen->performAction(viewNamed("continueGameButton"), kActionEvent);
        alerts.step(0.1f);
        ASSERT_EQ(alerts.shown().size(), 1u) << corrupt;
        KUAlertView* alert = alerts.shown()[0];
        EXPECT_EQ(plainText(alert->titleLabel()->text()), "ERROR");
        EXPECT_EQ(plainText(alert->messageLabel()->text()), "Your Quick Save data is corrupt.");
        EXPECT_EQ(buttonTitle(alert, 0), "Okay");
        EXPECT_EQ(navigation ? navigation->viewControllers().count() : 0, before);
        EXPECT_EQ(readWholeFile(mAutosavePath), corrupt);
        screen->view()->removeFromSuperview();
        screen->release();
        mScreen = nullptr;
    }
}

TEST_F(ContinueGameViewControllerTest, NewGameOpensTheChapterListAndCancelStepsBack) {
    ContinueGameViewController* screen = show();
    ASSERT_GE(screen->stories().count(), 2u);
    screen->performAction(viewNamed("newGameButton"), kActionEvent);
    KUTableView* list = static_cast<KUTableView*>(viewNamed("storyTableView"));
    EXPECT_EQ(screen->topPanel(), list);
    EXPECT_EQ(instructions(), "Story");
    EXPECT_EQ(list->size().height, 40.0f * screen->stories().count());

    KUTableCell* cell = screen->cellForCoordinate(list, KUTableCoordinate{0, 0});
    EXPECT_EQ(textOf(static_cast<KULabel*>(cell->viewWithObjectID("nameLabel"))->text()),
              "Ch.1: Harlo's Story");
    EXPECT_EQ(textOf(static_cast<KULabel*>(cell->viewWithObjectID("storyLabel"))->text()), "Vaelmoor");
    EXPECT_EQ(cell->tag(), 0);
    cell->release();

    screen->keyDown(keyForAction("negative", true, false), 0);
    EXPECT_EQ(screen->topPanel(), viewNamed("saveMenuView"));
    EXPECT_EQ(instructions(), "Choose");
    EXPECT_TRUE(screen->isActive());
    // With one panel left, cancel leaves the screen.
    screen->keyDown(keyForAction("negative", true, false), 0);
    EXPECT_FALSE(screen->isActive());
}

TEST_F(ContinueGameViewControllerTest, TheTitleScreenPushesItOnceItTakesAConfirm) {
    KUNavigationController* navigation = new KUNavigationController();
    navigation->view();
    MainMenuViewController* menu = new MainMenuViewController();
    navigation->pushViewController(menu, false, KUSlideTransition(0));
    menu->view();
    menu->viewWillAppear(false);
    menu->viewDidAppear(false);
    for (int i = 0; i < 61; i++) {
        menu->update(kGameStep);
    }
    menu->keyDown(36, 0);
    for (int i = 0; i < 60; i++) {
        navigation->update(kGameStep);
    }
    EXPECT_NE(dynamic_cast<ContinueGameViewController*>(navigation->topViewController()), nullptr);
    menu->release();
    makeFirstResponder(nullptr);
    navigation->release();
}

} // namespace
