// The continue screen: the version check and upgrade of a save, the save menu's rows with and
// without an automatic save or a cloud store, a corrupt automatic save, the chapter list's cells
// and stepping back through the panels.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/KolvexApplication.h"
#include "app/platform/UbiquitousKeyValueStore.h"
#include "app/save/SaveManager.h"
#include "app/save/SaveManagerViewController.h"
#include "app/save/SaveManager_iCloud.h"
#include "foundation/KFData.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFFileSystemExtension.h"
#include "foundation/KFMatrix.h"
#include "game/flow/ContinueGameViewController.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MainMenuViewController.h"
#include "game/rules/GameVariables.h"
#include "game/world/Map.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "support/FileTestSupport.h"
#include "support/GLTestContext.h"
#include "support/GameAppTestSupport.h"
#include "support/SaveTestSupport.h"
#include "ui/KUButton.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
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

// A save that loads: a map file that is there and a party with a player.
std::string soundSave() {
    return "{\"map\": \"" KVX_FIXTURE_DIR "/world/village.ktilemap\", \"saveVersion\": 2.1, \"party\": "
           "{\"allCombatants\": {\"Harlo\": {\"name\": \"Harlo\"}}, \"activeCombatants\": [\"Harlo\"]}}";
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
            KFString((std::string(KVX_SOURCE_DIR) + "/resources/game/DefaultSaves.plist").c_str()));
        mStories = *variables.availableStories();
    }
};

// Notes each save it is asked to start (its "map", "<null>" for null) and starts nothing.
class RecordingScreen : public ResourceStoriesScreen {
public:
    // With the given number of made-up stories, or the game's own for 0.
    explicit RecordingScreen(u32 storyCount = 0) {
        if (storyCount > 0) {
            mStories.removeAllObjects();
            for (u32 i = 1; i <= storyCount; i++) {
                mStories.addObject(KFString::stringWithFormat("Story%u", i));
            }
        }
    }
    void startGame(KFDictionary* save) override { started.push_back(save ? stringAt(save, "map") : "<null>"); }
    std::vector<std::string> started;
};

// The program's save manager, offering its cloud store to load from.
class CloudSaveManager : public SaveManager_iCloud {
public:
    bool isCloudSaveAvailable() override { return true; }
    KFString cloudServiceName() override { return "Sky Vault"; }
};

// Makes a manager (the caller's reference passes to it) the shared one for a scope, and puts
// the one before back afterwards.
class SharedManagerSwap {
public:
    explicit SharedManagerSwap(SaveManager* manager) : mOriginal(SaveManager::sharedManager()) {
        mOriginal->retain();
        SaveManager::setSharedManager(manager);
        manager->release();
    }
    ~SharedManagerSwap() {
        SaveManager::sharedManager()->setDelegate(nullptr);
        SaveManager::setSharedManager(mOriginal);
        mOriginal->release();
    }

private:
    SaveManager* mOriginal;
};

void storeCloudSave(const char* text) {
    u32 code = 0;
    KFData* cloud = new KFData(text, u32(strlen(text)));
    EXPECT_TRUE(UbiquitousKeyValueStore::defaultStore()->setObjectForKey(cloud, KFString("cloudSave"), &code));
    cloud->release();
}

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
            // The save manager's screen is shared: it must leave this one for the next test.
            mScreen->dismissAllViewControllers(false);
            mScreen->view()->removeFromSuperview();
            mScreen->release();
        }
        alerts.close();
        SaveManager::sharedManager()->setAutosave(nullptr);
        removeTree(mAutosavePath);
        GameAppTest::TearDown();
    }

    // Made and shown the way the title screen shows it, without a second screen.
    ContinueGameViewController* show(ContinueGameViewController* screen = nullptr) {
        mScreen = screen ? screen : new ResourceStoriesScreen();
        alerts.window->addSubview(mScreen->view());
        mScreen->viewWillAppear(false);
        mScreen->viewDidAppear(false);
        return mScreen;
    }

    // Presented over a controller of a second-screen window, as the title shows it with a
    // second screen; the caller hands the host back to closeSecondScreen.
    KUViewController* showOnSecondScreen() {
        KUWindow* window = new KUWindow(0, 0, 240, 160);
        KUViewController* host = new KUViewController();
        KUView* root = new KUView(0, 0, 240, 160);
        host->setView(root);
        root->release();
        window->addSubview(root);
        setSecondaryWindow(window);
        mSecondWindow = window;
        mScreen = new ResourceStoriesScreen();
        host->presentViewController(mScreen, false);
        return host;
    }
    void closeSecondScreen(KUViewController* host) {
        GameViewController::setSharedController(nullptr);
        mScreen->release();
        mScreen = nullptr;
        setSecondaryWindow(nullptr);
        host->release();
        mSecondWindow->release();
        mSecondWindow = nullptr;
    }

    KUView* viewNamed(const char* objectID) { return mScreen->view()->viewWithObjectID(objectID); }
    float yOf(const char* objectID) { return viewNamed(objectID)->origin().y; }
    std::string instructions() {
        return textOf(static_cast<KULabel*>(viewNamed("instructionsLabel"))->text());
    }

    void press(const char* objectID) { mScreen->performAction(viewNamed(objectID), kActionEvent); }
    void cancel() { mScreen->keyDown(keyForAction("negative", true, false), 0); }
    // Time on the screen's window: its animations run.
    void stepWindow(float seconds) {
        for (float done = 0; done < seconds; done += 0.05f) {
            mScreen->view()->window()->update(0.05f);
            mScreen->update(0.05f);
        }
    }

    ContinueGameViewController* mScreen = nullptr;
    KUWindow* mSecondWindow = nullptr;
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

TEST_F(ContinueGameViewControllerTest, WithCrossSaveTheSaveMenuGainsTheCloudRowNamedForItsService) {
    SharedManagerSwap swap(new CloudSaveManager());
    for (bool withAutosave : {false, true}) {
        if (withAutosave) {
            ASSERT_TRUE(writeWholeFile(mAutosavePath, "{\"saveVersion\": 2.1}"));
        }
        ContinueGameViewController* screen = show();
        float top = withAutosave ? 30.0f : 0.0f;
        KUButton* crossSave = static_cast<KUButton*>(viewNamed("crossSaveButton"));
        EXPECT_EQ(yOf("loadGameButton"), top + 30.0f);
        EXPECT_EQ(yOf("crossSaveButton"), top + 60.0f);
        EXPECT_EQ(crossSave->alpha(), 1.0f);
        ASSERT_NE(crossSave->title(KUControlStateNormal), nullptr);
        EXPECT_EQ(plainText(*crossSave->title(KUControlStateNormal)), "Load from Sky Vault");
        EXPECT_EQ(viewNamed("saveMenuView")->size().height, top + 90.0f);
        screen->view()->removeFromSuperview();
        screen->release();
        mScreen = nullptr;
    }
}

namespace {

// Saves that cannot be loaded as written: cut short, without a map or its file, with a party
// that gives no player, or with a part of another type or out of its field's range.
std::vector<std::string> damagedSaves() {
    const std::string party = "{\"map\": \"Cave.ktilemap\", \"saveVersion\": 2.1, \"party\": ";
    const std::string member = "\"allCombatants\": {\"Harlo\": {\"name\": \"Harlo\"}}";
    const std::string village = "{\"map\": \"DerwentVillage.ktilemap\", \"saveVersion\": 2.1, ";
    auto harlo = [](const std::string& member, const std::string& rest) {
        return "\"party\": {\"allCombatants\": {\"Harlo\": {\"name\": \"Harlo\"" + member +
               "}}, \"activeCombatants\": [\"Harlo\"]" + rest + "}";
    };
    return {
        "{\"map\": \"Cave.ktil",
        "{\"map\": 7, \"saveVersion\": 2.1}",
        party + "[]}",
        party + "{" + member + ", \"activeCombatants\": \"Harlo\"}}",
        party + "{" + member + ", \"activeCombatants\": [7]}}",
        party + "{\"allCombatants\": {\"Harlo\": \"Harlo\"}, \"activeCombatants\": [\"Harlo\"]}}",
        village + "\"party\": {}}",
        village + "\"party\": {\"allCombatants\": {}, \"activeCombatants\": []}}",
        village + "\"party\": {" + member + ", \"activeCombatants\": [\"Mira\"]}}",
        "{\"map\": \"NoSuchVillage.ktilemap\", \"saveVersion\": 2.1, " + harlo("", "") + "}",
        village + harlo("", ", \"items\": \"potion\"") + "}",
        village + harlo("", ", \"inventory\": {\"items\": [{\"item\": \"potion\", \"count\": 1099511627776}]}") + "}",
        village + harlo("", "") + ", \"gameVariables\": [1, 2, 3, 4, 5, 6, 7, 8, 9]}",
        village + harlo(", \"hitPoints\": 1e300", "") + "}",
        village + harlo(", \"level\": 1099511627776", "") + "}",
    };
}

} // namespace

TEST_F(ContinueGameViewControllerTest, ACorruptAutomaticSaveShowsTheErrorAlertAndLeavesTheFile) {
    // A map with a party that cannot give the game its members is as corrupt as no map.
    for (const std::string& corrupt : damagedSaves()) {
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
        EXPECT_EQ(plainText(alert->titleLabel()->text()), plainText(KolvexApplication::sharedApplication()->title()))
            << "the one title of the game's alerts";
        EXPECT_EQ(plainText(alert->messageLabel()->text()), "Your Quick Save data is corrupt.");
        EXPECT_EQ(buttonTitle(alert, 0), "OK") << "the answer of the file alerts the application queues";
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

double gPictureNow = 1000.0;
double pictureClock() {
    return gPictureNow;
}

// Made ahead (the title makes it as it loads), the screen keeps its large background loaded
// through the texture budget's purges until it has come on; from then the budget dates it by
// its draws, the frame that shows it included, whatever that frame's loads purge.
TEST_F(ContinueGameViewControllerTest, PicturesMadeAheadStayLoadedUntilTheScreenHasComeOn) {
    KGTexture::setClock(pictureClock);
    // A texture of its own, whatever screens of earlier tests still hold.
    KGTexture::textureNamed("ContinueGameBackground.png")->removeFromCache();
    mScreen = new ResourceStoriesScreen();
    mScreen->holdPicturesUntilShown();
    ASSERT_TRUE(mScreen->isViewLoaded());
    EXPECT_TRUE(mScreen->holdsPictures());
    KUImageView* backgroundView = dynamic_cast<KUImageView*>(viewNamed("starTile1"));
    ASSERT_NE(backgroundView, nullptr);
    KGTexture* background = backgroundView->image();
    ASSERT_NE(background, nullptr);
    background->bind();
    for (int wait = 0; wait < 3; wait++) {
        gPictureNow += 2.0;
        KGTexture::purgeUnusedTextures();
        EXPECT_TRUE(background->isLoaded()) << wait;
    }
    show(mScreen);
    EXPECT_FALSE(mScreen->holdsPictures());
    KGTexture::purgeUnusedTextures();
    EXPECT_TRUE(background->isLoaded());
    gPictureNow += 1.0;
    KGTexture::purgeUnusedTextures();
    EXPECT_FALSE(background->isLoaded());
    KGTexture::setClock(nullptr);
}

TEST_F(ContinueGameViewControllerTest, TheChapterListIsAsHighAsItsRowsUpToItsParent) {
    struct Row {
        u32 stories;
        float listHeight;
    } rows[] = {{20, 300.0f}, {3, 120.0f}, {7, 280.0f}};
    for (const Row& row : rows) {
        RecordingScreen* screen = new RecordingScreen(row.stories);
        show(screen);
        KUView* list = viewNamed("storyTableView");
        ASSERT_NE(list->superview(), nullptr);
        list->superview()->setSize(list->superview()->size().width, 300.0f);
        float width = list->size().width;
        press("newGameButton");
        EXPECT_EQ(screen->topPanel(), list) << row.stories;
        EXPECT_EQ(list->size().height, row.listHeight) << row.stories;
        EXPECT_EQ(list->size().width, width);
        EXPECT_EQ(screen->numberOfRows(static_cast<KUTableView*>(list)), s32(row.stories));
        EXPECT_TRUE(screen->started.empty());
        mScreen->view()->removeFromSuperview();
        mScreen->release();
        mScreen = nullptr;
    }
}

TEST_F(ContinueGameViewControllerTest, WithOneStoryNewGameStartsItsDefaultSaveAtOnce) {
    RecordingScreen* screen = new RecordingScreen(1);
    show(screen);
    press("newGameButton");
    EXPECT_EQ(screen->topPanel(), viewNamed("saveMenuView")) << "no chapter list";
    ASSERT_EQ(screen->started.size(), 1u);
    EXPECT_EQ(textOf(GameVariables::sharedGameVariables()->story()), "Story1");
    GameVariables::sharedGameVariables()->setStory(KFString("Harlo1"));
}

// A chapter cell's action picks its story and starts that story's default save.
TEST_F(ContinueGameViewControllerTest, AChapterCellStartsItsStory) {
    RecordingScreen* screen = new RecordingScreen();
    show(screen);
    press("newGameButton");
    KUTableView* list = static_cast<KUTableView*>(viewNamed("storyTableView"));
    list->layoutIfNeeded();
    KUTableCell* cell = list->cellAtCoordinate(KUTableCoordinate{1, 0}, true);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->tag(), 1);
    screen->performAction(cell, kActionEvent);
    EXPECT_EQ(textOf(GameVariables::sharedGameVariables()->story()), "Pelkins1");
    EXPECT_EQ(screen->started.size(), 1u);
    GameVariables::sharedGameVariables()->setStory(KFString("Harlo1"));
}

TEST_F(ContinueGameViewControllerTest, TheBackgroundDriftsAndGrowsOnceToCoverThePhonesView) {
    show();
    KUView* background = viewNamed("backgroundView");
    background->setOrigin(0.0f, 0.0f);
    background->setTransform(KFMatrixIdentity);
    KFSize view = mScreen->view()->size();
    float scale = 1.0f;
    while (512.0f * scale < 512.0f + view.width || 512.0f * scale < 512.0f + view.height) {
        scale *= 2.0f;
    }
    auto scaleOf = [&]() {
        KFMatrix transform = background->transform();
        matrixDecompose(transform);
        return transform.scale.x;
    };
    // The first step moves at the tile's own size, then the background is enlarged.
    mScreen->update(0.5f);
    EXPECT_FLOAT_EQ(background->origin().x, -20.0f);
    EXPECT_FLOAT_EQ(background->origin().y, -10.0f);
    EXPECT_EQ(scaleOf(), scale);
    mScreen->update(0.5f);
    EXPECT_FLOAT_EQ(background->origin().x, -20.0f - 20.0f * scale);
    EXPECT_FLOAT_EQ(background->origin().y, -10.0f - 10.0f * scale);
    float period = 512.0f * scale;
    for (float dt : {1.0f / 60.0f, 0.25f, 100.0f}) {
        for (int i = 0; i < 240; i++) {
            mScreen->update(dt);
            ASSERT_GT(background->origin().x, -period) << dt;
            ASSERT_LE(background->origin().x, 0.0f) << dt;
            ASSERT_GT(background->origin().y, -period) << dt;
            ASSERT_LE(background->origin().y, 0.0f) << dt;
        }
        EXPECT_EQ(scaleOf(), scale) << "it grows once, not every step";
    }
}

// The stars drift left and up by up to one 512-point tile before they wrap: a field of one
// tile uncovered the right edge after a few seconds (a black band growing in from the right,
// then from the bottom). In a window of another shape (256 x 192 points, a 4 : 3 window),
// over half a minute of steps, the field covers the whole screen, and the edges drawn at ten
// seconds show stars' sky, not black.
TEST_F(ContinueGameViewControllerTest, TheDriftingStarsCoverTheWholeScreenAtEveryStep) {
    show();
    KUView* root = mScreen->view();
    root->setSize(256.0f, 192.0f);
    KUView* background = viewNamed("backgroundView");
    ASSERT_NE(background, nullptr);
    const float step = 1.0f / 60.0f;
    for (int i = 1; i <= 30 * 60; i++) {
        mScreen->update(step);
        KFRect frame = background->convertRectToView(KFMakeRect(0, 0, background->size().width, background->size().height), root);
        ASSERT_LE(frame.origin.x, 0.0f) << i;
        ASSERT_LE(frame.origin.y, 0.0f) << i;
        ASSERT_GE(frame.origin.x + frame.size.width, 256.0f) << "step " << i;
        ASSERT_GE(frame.origin.y + frame.size.height, 192.0f) << "step " << i;
    }
    background->setOrigin(0.0f, 0.0f);
    for (int i = 0; i < 10 * 60; i++)
        mScreen->update(step);
    setClearColor(0, 0, 0, 0);
    clearBuffers(1 | 2 | 4);
    root->draw();
    auto sky = [](Rgba p) { return p.a == 255 && p.b >= 40; };
    for (int y = 0; y < 192; y += 4)
        EXPECT_TRUE(sky(readPixel(255, y))) << "right edge, row " << y;
    for (int x = 0; x < 256; x += 4)
        EXPECT_TRUE(sky(readPixel(x, 191))) << "bottom edge, column " << x;
}

TEST_F(ContinueGameViewControllerTest, LoadGameShowsTheLoadScreenAndTheChosenSlotStartsTheGame) {
    std::string slot = textOf(SaveManager::pathForFileName(SaveManager::fileNameForSlot(1)));
    ASSERT_TRUE(writeWholeFile(slot, "{\"map\": \"Cave.ktilemap\", \"saveVersion\": 2.1}"));
    RecordingScreen* screen = new RecordingScreen();
    show(screen);
    SaveManager_Standard* manager = dynamic_cast<SaveManager_Standard*>(SaveManager::sharedManager());
    ASSERT_NE(manager, nullptr);
    press("loadGameButton");
    EXPECT_EQ(manager->delegate(), screen);
    SaveManagerViewController* load = manager->viewController();
    ASSERT_EQ(screen->topChildViewController(), load);
    EXPECT_EQ(load->mode(), u32(SaveManagerViewController::ModeLoad));
    stepWindow(0.6f);
    EXPECT_EQ(viewNamed("headerView")->alpha(), 0.0f);

    KUTableView* table = load->slotTableView();
    ASSERT_NE(table, nullptr);
    table->layoutIfNeeded();
    KUTableCell* cell = table->cellAtCoordinate(KUTableCoordinate{0, 0}, true);
    ASSERT_NE(cell, nullptr);
    load->performAction(cell, kActionEvent);
    alerts.press(1);
    EXPECT_EQ(screen->started, std::vector<std::string>{"Cave.ktilemap"});
    EXPECT_EQ(manager->delegate(), nullptr);
    stepWindow(1.0f);
    EXPECT_EQ(screen->topChildViewController(), nullptr);
    removeTree(slot);
}

TEST_F(ContinueGameViewControllerTest, TheSaveManagersLoadResultStartsAGameOrShowsTheError) {
    RecordingScreen* screen = new RecordingScreen();
    show(screen);
    SaveManager* manager = SaveManager::sharedManager();
    struct Row {
        const char* bytes;
        std::vector<std::string> started;
    } rows[] = {
        {"{\"map\": \"Cave.ktilemap\"}", {"Cave.ktilemap"}},
        {"[1, 2]", {"<null>"}},
        {nullptr, {}},
    };
    for (const Row& row : rows) {
        screen->started.clear();
        manager->setDelegate(screen);
        KFData* data = row.bytes ? new KFData(row.bytes, u32(strlen(row.bytes))) : nullptr;
        screen->loadFinished(manager, data);
        if (data) {
            data->release();
        }
        EXPECT_EQ(screen->started, row.started) << (row.bytes ? row.bytes : "null");
        EXPECT_EQ(manager->delegate(), nullptr);
    }
    manager->setDelegate(screen);
    screen->saveCancelled(manager);
    EXPECT_EQ(manager->delegate(), nullptr);
}

// A save slot or the cloud save hands its bytes over to the same start: a damaged one brings
// the same alert and opens nothing.
TEST_F(ContinueGameViewControllerTest, ADamagedSaveFromTheSaveManagerShowsTheErrorAlertAndOpensNothing) {
    KUNavigationController* navigation = dynamic_cast<KUNavigationController*>(
        KolvexApplication::sharedApplication()->mainWindow()->rootViewController(true));
    SaveManager* manager = SaveManager::sharedManager();
    for (const std::string& corrupt : damagedSaves()) {
        SCOPED_TRACE(corrupt);
        alerts.clear();
        ContinueGameViewController* screen = show();
        u32 before = navigation ? navigation->viewControllers().count() : 0;
        KFData data(corrupt.data(), u32(corrupt.size()));
        manager->setDelegate(screen);
        screen->loadFinished(manager, &data);
        alerts.step(0.1f);
        ASSERT_EQ(alerts.shown().size(), 1u);
        EXPECT_EQ(plainText(alerts.shown()[0]->messageLabel()->text()), "Your Quick Save data is corrupt.");
        EXPECT_EQ(navigation ? navigation->viewControllers().count() : 0, before);
        screen->view()->removeFromSuperview();
        screen->release();
        mScreen = nullptr;
    }
}

TEST_F(ContinueGameViewControllerTest, CrossSaveLoadsTheCloudSaveOrShowsTheNetworkNotice) {
    UbiquitousKeyValueStore* store = UbiquitousKeyValueStore::defaultStore();
    u32 code = 0;
    storeCloudSave("{\"map\": \"Cave.ktilemap\"}");
    SharedManagerSwap swap(new CloudSaveManager());
    RecordingScreen* screen = new RecordingScreen();
    show(screen);
    press("crossSaveButton");
    EXPECT_EQ(screen->started, std::vector<std::string>{"Cave.ktilemap"});
    EXPECT_EQ(SaveManager::sharedManager()->delegate(), nullptr);

    screen->started.clear();
    ASSERT_TRUE(store->removeObjectForKey(KFString("cloudSave"), &code));
    press("crossSaveButton");
    EXPECT_TRUE(screen->started.empty());
    alerts.step(0.1f);
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(plainText(alerts.shown()[0]->titleLabel()->text()), "Error");
    EXPECT_EQ(plainText(alerts.shown()[0]->messageLabel()->text()),
              "There was an error accessing your networked save data.");
    SaveManager::sharedManager()->setDelegate(nullptr);
}

// Without a cloud store the cloud row is there but transparent: keys and taps pass it by, and a
// press that reaches the screen all the same loads nothing.
TEST_F(ContinueGameViewControllerTest, WithoutACloudStoreTheCloudRowTakesNoInput) {
    ASSERT_FALSE(SaveManager::sharedManager()->isCloudSaveAvailable());
    storeCloudSave("{\"map\": \"Cave.ktilemap\"}");
    RecordingScreen* screen = new RecordingScreen();
    show(screen);
    stepWindow(1.0f);
    KUView* row = viewNamed("crossSaveButton");
    ASSERT_EQ(row->alpha(), 0.0f);
    const u32 down = keyForAction("down", true, false);
    for (int i = 0; i < 3; i++) {
        handleKeyDown(down, 0, 0);
        handleKeyUp(down, 0);
    }
    EXPECT_EQ(firstResponder(), viewNamed("loadGameButton"));
    KFPoint centre = row->superview()->convertPointToView(row->center(), nullptr);
    EXPECT_NE(screen->view()->window()->hitTest(centre), row);
    press("crossSaveButton");
    EXPECT_TRUE(screen->started.empty());
    EXPECT_EQ(SaveManager::sharedManager()->delegate(), nullptr);
    alerts.step(0.1f);
    EXPECT_TRUE(alerts.shown().empty());
    u32 code = 0;
    UbiquitousKeyValueStore::defaultStore()->removeObjectForKey(KFString("cloudSave"), &code);
}

// On the second screen the start panel comes first; the cancel key steps back to it and no
// further, and a game started there leaves the second screen for the main window.
TEST_F(ContinueGameViewControllerTest, OnTheSecondScreenTheStartPanelComesFirstAndStaysThere) {
    KUViewController* host = showOnSecondScreen();
    ContinueGameViewController* screen = mScreen;
    ASSERT_EQ(screen->view()->window(), secondaryWindow());
    ASSERT_EQ(screen->panelStack().count(), 1u);
    EXPECT_EQ(screen->topPanel(), viewNamed("startView"));
    cancel();
    EXPECT_TRUE(screen->isActive()) << "nothing to leave to on the second screen";
    EXPECT_EQ(screen->panelStack().count(), 1u);

    press("startButton");
    EXPECT_EQ(screen->topPanel(), viewNamed("saveMenuView"));
    EXPECT_EQ(instructions(), "Choose");
    stepWindow(0.6f);
    EXPECT_EQ(viewNamed("backButton")->alpha(), 1.0f);
    cancel();
    EXPECT_EQ(screen->topPanel(), viewNamed("startView"));
    stepWindow(0.6f);
    EXPECT_EQ(viewNamed("backButton")->alpha(), 0.0f);

    press("startButton");
    KUNavigationController* navigation = dynamic_cast<KUNavigationController*>(
        KolvexApplication::sharedApplication()->mainWindow()->rootViewController(true));
    ASSERT_NE(navigation, nullptr);
    u32 before = navigation->viewControllers().count();
    KFDictionary* save = saveFromText(soundSave());
    screen->startGame(save);
    save->release();
    ASSERT_EQ(navigation->viewControllers().count(), before + 1);
    EXPECT_NE(dynamic_cast<GameViewController*>(navigation->topViewController()), nullptr);
    for (int i = 0; i < 30; i++) {
        host->update(0.1f);
    }
    EXPECT_EQ(host->topChildViewController(), nullptr) << "the second screen is free again";
    navigation->popViewController(false, KUSlideTransition(0));
    closeSecondScreen(host);
}

// With a second screen the continue screen waits there while the title, left alone, plays its
// demo on the main screen. A game started from the continue screen once went on top of the
// demo, which played on unseen beneath it: two games at once. Starting a game ends the demo,
// and the one game left over the title is the one played.
// Counts the reads of one file through the file system and serves none of them.
class FileReadCounter : public KFFileSystemExtension {
public:
    explicit FileReadCounter(const std::string& path) : mPath(path) {}
    bool handlesPath(const KFString& path) override { return textOf(path) == mPath; }
    KFData* readFile(const KFString&) override {
        reads++;
        return nullptr;
    }
    KFFileHandle* openFile(const KFString&) override {
        reads++;
        return nullptr;
    }
    int reads = 0;

private:
    std::string mPath;
};

// The start checks that a map of the game's own loads, and the game opens that map from what the
// check read: the village read twice cost a frame at the start of every new game.
TEST_F(ContinueGameViewControllerTest, AStartedGameReadsItsMapFileOnce) {
    KUNavigationController* navigation = dynamic_cast<KUNavigationController*>(
        KolvexApplication::sharedApplication()->mainWindow()->rootViewController(true));
    ASSERT_NE(navigation, nullptr);
    u32 before = navigation->viewControllers().count();
    KFString village = KFEnvironment::sharedEnvironment()->pathForResource(KFString("DerwentVillage.ktilemap"));
    ASSERT_FALSE(village.isNull());
    FileReadCounter* counter = new FileReadCounter(textOf(village));
    KFFileSystem::sharedFileSystem()->addExtension(counter);
    show();
    KFDictionary* save = saveFromText("{\"map\": \"DerwentVillage.ktilemap\", \"saveVersion\": 2.1, \"party\": "
                                      "{\"allCombatants\": {\"Harlo\": {\"name\": \"Harlo\"}}, "
                                      "\"activeCombatants\": [\"Harlo\"]}}");
    mScreen->startGame(save);
    save->release();
    GameViewController* game = dynamic_cast<GameViewController*>(navigation->topViewController());
    for (int i = 0; i < 30 && game && !game->mapActors()->map(); i++) {
        navigation->update(0.1f);
    }
    KFFileSystem::sharedFileSystem()->removeExtension(counter);
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->mapActors()->map(), nullptr);
    EXPECT_TRUE(game->mapActors()->map()->isLoaded());
    EXPECT_EQ(counter->reads, 1);
    counter->release();
    while (navigation->viewControllers().count() > before)
        navigation->popViewController(false, KUSlideTransition(0));
}

TEST_F(ContinueGameViewControllerTest, OnTheSecondScreenAStartedGameEndsTheTitlesDemoBeneathIt) {
    KUViewController* host = showOnSecondScreen();
    KUNavigationController* navigation = dynamic_cast<KUNavigationController*>(
        KolvexApplication::sharedApplication()->mainWindow()->rootViewController(true));
    ASSERT_NE(navigation, nullptr);
    u32 before = navigation->viewControllers().count();
    GameViewController* demo = new GameViewController(nullptr, true, false);
    GameViewController::setSharedController(demo);
    navigation->pushViewController(demo, false, KUSlideTransition(0));
    demo->release();
    ASSERT_EQ(navigation->topViewController(), static_cast<KUViewController*>(demo));

    press("startButton");
    KFDictionary* save = saveFromText(soundSave());
    mScreen->startGame(save);
    save->release();
    for (int i = 0; i < 30; i++) {
        navigation->update(0.1f);
        host->update(0.1f);
    }
    const KFArray& stack = navigation->viewControllers();
    EXPECT_EQ(stack.count(), before + 1);
    u32 games = 0;
    for (u32 i = 0; i < stack.count(); i++)
        games += dynamic_cast<GameViewController*>(static_cast<KFObject*>(stack.objectAtIndex(i))) != nullptr;
    EXPECT_EQ(games, 1u);
    GameViewController* played = dynamic_cast<GameViewController*>(navigation->topViewController());
    ASSERT_NE(played, nullptr);
    EXPECT_NE(played->saveKeeper()->saveData(), nullptr) << "the game on top is the one played, not the demo";
    while (navigation->viewControllers().count() > before)
        navigation->popViewController(false, KUSlideTransition(0));
    closeSecondScreen(host);
}

} // namespace
