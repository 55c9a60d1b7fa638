// The attract demo the game ships: the title screen left alone for five seconds pushes a game
// loaded from "AttractMode.plist" at "demo1", a game with no save dictionary that takes no pad input, a key
// release brings the title back with a new timer (also while the demo's text box shows), the
// automatic save is never touched, and the game's chances are left as the demo found them.
#include <string>
#include <vector>

#include "app/input/Controller.h"
#include "app/save/SaveManager.h"
#include "foundation/KFPropertyList.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameStartPreparation.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MainMenuViewController.h"
#include "game/flow/MapReadAheadTask.h"
#include "game/flow/PlayerMovement.h"
#include "game/flow/SecondaryViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/rules/Party.h"
#include "game/rules/RandomSource.h"
#include "game/world/Actor.h"
#include "game/world/ControlView.h"
#include "game/world/Map.h"
#include "game/world/MovableObject.h"
#include "game/world/TileMap.h"
#include "game/world/TileSet.h"
#include "graphics/KGTexture.h"
#include "support/FileTestSupport.h"
#include "support/GameAppTestSupport.h"
#include "support/KeyboardTestSupport.h"

namespace {

class AttractDemoTest : public GameAppTest {
protected:
    void SetUp() override {
        GameAppTest::SetUp();
        mAutosavePath = textOf(SaveManager::pathForFileName(SaveManager::fileNameForSlot(-1)));
        ASSERT_TRUE(writeWholeFile(mAutosavePath, mAutosave));
    }
    void TearDown() override {
        GameAppTest::TearDown();
        SaveManager::sharedManager()->setAutosave(nullptr);
        removeTree(mAutosavePath);
    }

    // The game up to its title screen, with the demo the game ships.
    void startAtTitle() {
        startApplication();
        for (int i = 0; i < 600 && !title(); i++) {
            step(1);
        }
        ASSERT_NE(title(), nullptr);
        step(40);
    }

    // Past the five idle seconds, until the demo is on top: its timing is the first test's
    // concern, the others only need it in place.
    void stepUntilDemo() {
        step(300);
        for (int i = 0; i < 300 && !demo(); i++) {
            step(1);
        }
    }

    // Return pressed and released, then a second: the class of the screen on top.
    std::string confirmAndSeeWhatShows() {
        handleKeyDown(36, 0, 0);
        handleKeyUp(36, 0);
        step(60);
        KUViewController* shown = topController();
        return shown ? textOf(shown->className()) : std::string();
    }

    MainMenuViewController* title() const { return dynamic_cast<MainMenuViewController*>(topController()); }
    GameViewController* demo() const { return dynamic_cast<GameViewController*>(topController()); }

    std::string mAutosavePath;
    const std::string mAutosave = "{\"saveVersion\": 2.1, \"map\": \"DerwentVillage.ktilemap\"}";
};

} // namespace

TEST_F(AttractDemoTest, FiveIdleSecondsStartTheDemoAtItsEntranceWithNoSaveOfItsOwn) {
    startAtTitle();
    ASSERT_TRUE(title()->hasAttractTimer());
    // Not yet at 4.5 s.
    step(230);
    ASSERT_NE(title(), nullptr);
    step(100);
    GameViewController* game = demo();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(GameViewController::sharedController(), game);
    EXPECT_EQ(game->saveKeeper()->saveData(), nullptr);
    EXPECT_FALSE(game->movement()->canHandleInput());
    ASSERT_NE(game->mapActors()->map(), nullptr);
    EXPECT_EQ(textOf(game->mapActors()->map()->path().lastComponentSeparatedByString("/")),
              "DerwentVillage.ktilemap");
    ASSERT_NE(game->mapActors()->playerActor(), nullptr);
    KFVector3 demo1 = game->mapActors()->map()->locationForEntrance(KFString("demo1"));
    EXPECT_NE(demo1.x, game->mapActors()->map()->locationForEntrance(KFString("default")).x)
        << "the demo has its own entrance";
    EXPECT_EQ(game->mapActors()->playerActor()->location().x, demo1.x);
    EXPECT_EQ(game->mapActors()->playerActor()->location().y, demo1.y);
    step(120);
    EXPECT_EQ(readWholeFile(mAutosavePath), mAutosave);
}

TEST_F(AttractDemoTest, AKeyReleaseEndsTheDemoAndTheTitleStartsANewTimer) {
    startAtTitle();
    stepUntilDemo();
    ASSERT_NE(demo(), nullptr);
    // The pad on the second screen has the keys as soon as the demo is in place.
    SecondaryViewController* second = SecondaryViewController::sharedController(false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(firstResponder(), static_cast<KUResponder*>(second->controlView()));
    handleKeyDown(36, 0, 0);
    handleKeyUp(36, 0);
    for (int i = 0; i < 300 && !title(); i++) {
        step(1);
    }
    ASSERT_NE(title(), nullptr);
    step(60);
    EXPECT_TRUE(title()->hasAttractTimer());
    EXPECT_EQ(readWholeFile(mAutosavePath), mAutosave);
    // The timer runs again: the demo comes back after another five seconds.
    step(300);
    EXPECT_NE(demo(), nullptr);
}

TEST_F(AttractDemoTest, WithoutTheDemoFileNoTimerIsEverScheduled) {
    // The file is read once, when the menu is made: made here with nothing on the search path.
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    KFArray paths = environment->searchPaths();
    environment->removeAllSearchPaths();
    MainMenuViewController* menu = new MainMenuViewController();
    for (u32 i = 0; i < paths.count(); i++) {
        environment->addSearchPath(*static_cast<KFString*>(paths.objectAtIndex(i)));
    }
    menu->view();
    menu->viewWillAppear(false);
    menu->viewDidAppear(false);
    EXPECT_FALSE(menu->hasAttractTimer());
    for (int i = 0; i < 400; i++) {
        menu->update(kGameStep);
    }
    menu->beginTransition(1);
    EXPECT_EQ(menu->confirmCount(), 0u);
    menu->viewWillDisappear(false);
    menu->viewDidDisappear(false);
    menu->release();
}

TEST_F(AttractDemoTest, AConfirmBeforeTheTimerOpensTheContinueScreenAndCancelsTheDemo) {
    startAtTitle();
    step(30);
    ASSERT_EQ(confirmAndSeeWhatShows(), "ContinueGameViewController");
    KUViewController* shown = topController();
    step(400);
    EXPECT_EQ(topController(), shown);
}

// The title's last frames before its timer prepare the demonstration a piece a frame (the
// read-ahead's findings handed over first); the game the timer starts opens its map from the
// tiles read then, and finds the figures' textures loaded.
TEST_F(AttractDemoTest, TheLastFramesBeforeTheTimerPrepareTheDemoWhoseGameTakesTheTiles) {
    startAtTitle();
    MapReadAheadTask::finishShared();
    MainMenuViewController* menu = title();
    ASSERT_NE(menu, nullptr);
    menu->restartAttractTimer();
    // 4.2 s of the five: nothing yet.
    step(252);
    EXPECT_EQ(menu->attractDemoPreparation(), nullptr);
    step(28);
    GameStartPreparation* preparation = menu->attractDemoPreparation();
    ASSERT_NE(preparation, nullptr);
    EXPECT_GT(preparation->stepCount(), 0u);
    EXPECT_LE(preparation->stepCount(), 30u) << "a piece a frame";
    // Done by 4.9 s, still on the title.
    step(10);
    ASSERT_EQ(title(), menu);
    ASSERT_TRUE(preparation->isFinished());
    // What this test's title read ahead (the keeper lets every test's title start its own): the
    // figures of the demonstration's map and party and of the new game's.
    const KFArray& pictures = MapReadAheadTask::sharedPictureNames();
    EXPECT_GT(pictures.count(), 0u);
    EXPECT_GT(MapReadAheadTask::sharedTileSetEntries().count(), 0u);
    for (u32 i = 0; i < pictures.count(); i++) {
        KGTexture* texture = KGTexture::textureNamedWithRegion(pictures.objectAtIndex(i)->description(), false, 0, 0, 0, 0);
        EXPECT_TRUE(texture && texture->isLoaded()) << textOf(pictures.objectAtIndex(i)->description());
    }
    TileMap* tiles = preparation->tiles();
    ASSERT_NE(tiles, nullptr);
    tiles->retain();
    for (int i = 0; i < 30 && !demo(); i++) {
        step(1);
    }
    ASSERT_NE(demo(), nullptr);
    ASSERT_NE(demo()->mapActors()->map(), nullptr);
    EXPECT_EQ(demo()->mapActors()->map()->tileMap(), tiles);
    EXPECT_EQ(menu->attractDemoPreparation(), nullptr);
    tiles->release();
}

// A confirm while the demonstration is being prepared opens the continue screen as before, and
// the preparation goes with the title: no game was made, the shared party and the game's chances
// are as they were.
TEST_F(AttractDemoTest, AConfirmWhileTheDemoIsPreparedDropsItAndTouchesNoGame) {
    startAtTitle();
    MapReadAheadTask::finishShared();
    MainMenuViewController* menu = title();
    ASSERT_NE(menu, nullptr);
    menu->restartAttractTimer();
    step(280);
    ASSERT_NE(menu->attractDemoPreparation(), nullptr);
    Party* party = Party::sharedParty();
    u64 dice = RandomSource::sharedSource()->state();
    u64 paths = MovableObject::randomGenerator()->state();
    EXPECT_EQ(confirmAndSeeWhatShows(), "ContinueGameViewController");
    EXPECT_EQ(menu->attractDemoPreparation(), nullptr);
    EXPECT_EQ(GameViewController::sharedController(), nullptr);
    EXPECT_EQ(Party::sharedParty(), party);
    EXPECT_EQ(RandomSource::sharedSource()->state(), dice);
    EXPECT_EQ(MovableObject::randomGenerator()->state(), paths);
}

// The demonstration walks the village on the game's generators. However it ends (a key release
// bringing the title back, or a game started over it, which takes it off the stack at once), it
// leaves them where it found them: the game started next meets the run's chances, whatever the
// window's layout let the show play for.
class AttractDemoChancesTest : public AttractDemoTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AttractDemoChancesTest, TheDemoLeavesTheGamesChancesWhereItFoundThem) {
    bool byKeyRelease = GetParam();
    startAtTitle();
    RandomSource::sharedSource()->setSeed(4049);
    MovableObject::setRandomSeed(4049);
    u64 dice = RandomSource::sharedSource()->state();
    u64 paths = MovableObject::randomGenerator()->state();
    stepUntilDemo();
    ASSERT_NE(demo(), nullptr);
    // Long enough for the walkers to draw, short of the text box the show opens later.
    step(150);
    // The show did draw: the check below has something to undo.
    ASSERT_NE(MovableObject::randomGenerator()->state(), paths);
    if (byKeyRelease) {
        handleKeyDown(36, 0, 0);
        handleKeyUp(36, 0);
        for (int i = 0; i < 300 && !title(); i++) {
            step(1);
        }
    } else {
        navigation()->popViewController(false, KUSlideTransition(0));
    }
    ASSERT_NE(title(), nullptr);
    EXPECT_EQ(RandomSource::sharedSource()->state(), dice);
    EXPECT_EQ(MovableObject::randomGenerator()->state(), paths);
}

// The demonstration's villager ends his stroll with a line in a text box, which stays up, since
// nobody plays. A key the player presses then, on the keyboard or on a pad, still brings the title
// back: the box leaves the keys to the pad below, whose key release ends the demonstration.
struct DemoEndingPress {
    const char* name;
    SDL_Keycode key;   // 0: the pad's button instead
    u32 padButton;
};

class AttractDemoTextboxTest : public AttractDemoTest, public ::testing::WithParamInterface<DemoEndingPress> {
protected:
    // The line in its box over the demonstration, or null.
    TextboxOverlayViewController* textbox() const {
        GameViewController* game = demo();
        SecondaryViewController* second = SecondaryViewController::sharedController(false);
        for (KUViewController* host : {static_cast<KUViewController*>(game), static_cast<KUViewController*>(second)}) {
            if (auto* box = host ? dynamic_cast<TextboxOverlayViewController*>(host->topChildViewController()) : nullptr)
                return box;
        }
        return nullptr;
    }
};

TEST_P(AttractDemoTextboxTest, AnyKeyWhileTheDemosTextboxShowsBringsTheTitleBack) {
    const DemoEndingPress& press = GetParam();
    // The keyboard's table, read once from the resources the fixture found.
    keyBindings();
    startAtTitle();
    stepUntilDemo();
    ASSERT_NE(demo(), nullptr);
    for (int i = 0; i < 1500 && demo() && !textbox(); i++) {
        step(1);
    }
    ASSERT_NE(textbox(), nullptr) << "the villager's line never came";
    step(60);
    if (press.key) {
        keytest::KeyboardInHand keyboard;
        keytest::typeKey(press.key);
    } else {
        Controller* pad = new Controller(-31, 0);
        addController(pad, 0);
        pad->buttonChanged(press.padButton, true);
        pad->buttonChanged(press.padButton, false);
        removeController(pad);
        pad->release();
    }
    for (int i = 0; i < 300 && !title(); i++) {
        step(1);
    }
    EXPECT_NE(title(), nullptr) << "the demonstration plays on";
    EXPECT_EQ(readWholeFile(mAutosavePath), mAutosave);
}

INSTANTIATE_TEST_SUITE_P(KeysAndPad, AttractDemoTextboxTest,
                         ::testing::Values(DemoEndingPress{"Down", SDLK_DOWN, 0}, DemoEndingPress{"Return", SDLK_RETURN, 0},
                                           DemoEndingPress{"Escape", SDLK_ESCAPE, 0},
                                           DemoEndingPress{"PadB", 0, ControllerButtonB},
                                           DemoEndingPress{"PadDown", 0, ControllerButtonDown}),
                         [](const ::testing::TestParamInfo<DemoEndingPress>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Endings, AttractDemoChancesTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AKeyRelease" : "TakenOffByAGame");
                         });

// The files the demonstration's map needs, read from what the game ships (its save's map and that
// map's tile-set pictures): each one damaged, the title names it and plays no demonstration,
// rather than show the alert and then a game on a black screen.
TEST_F(AttractDemoTest, NoDemonstrationStartsOnAMapThatCannotOpenAndTheFileIsNamed) {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    KFDictionary* save = dictionaryWithPropertyListFile(environment->pathForResource("AttractMode.plist"), false);
    ASSERT_NE(save, nullptr);
    KFString mapFile = GameSaveData(save).mapFile();
    save->release();
    std::vector<std::string> files = {textOf(environment->pathForResource(mapFile))};
    TileMap* tiles = Map::tileMapIfLoads(mapFile);
    ASSERT_NE(tiles, nullptr);
    KFRef<KFArray> sets = tiles->tileSets();
    for (u32 i = 0; i < sets->count(); i++) {
        KFString image = static_cast<TileSet*>(sets->objectAtIndex(i))->image();
        if (image.length() > 0 && !environment->pathForResource(image).isNull()) {
            files.push_back(textOf(environment->pathForResource(image)));
        }
    }
    tiles->release();
    ASSERT_GE(files.size(), 2u);
    for (const std::string& file : files) {
        std::string name = file.substr(file.rfind('/') + 1);
        SCOPED_TRACE(name);
        TemporaryFolder folder;
        std::string bytes = readWholeFile(file);
        folder.write(name, bytes.substr(0, bytes.size() / 10));
        testing::internal::CaptureStderr();
        // The game sets its search paths as it starts: the damaged copy goes before them then,
        // well before the title's idle seconds run out.
        startAtTitle();
        KFArray paths = environment->searchPaths();
        std::vector<std::string> base;
        for (u32 i = 0; i < paths.count(); i++) {
            base.push_back(textOf(*static_cast<KFString*>(paths.objectAtIndex(i))));
        }
        environment->removeAllSearchPaths();
        environment->addSearchPath(KFString(folder.path().c_str()));
        for (const std::string& path : base) {
            environment->addSearchPath(KFString(path.c_str()));
        }
        KGTexture::unloadAllTextures();
        KGTexture::removeUnusedTexturesFromCache();
        step(400);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(title(), nullptr) << "a demonstration started";
        EXPECT_EQ(demo(), nullptr);
        EXPECT_NE(said.find(name), std::string::npos) << said;
        standDown(mApplication);
        disposeApplication(mApplication);
        mApplication = nullptr;
    }
}
