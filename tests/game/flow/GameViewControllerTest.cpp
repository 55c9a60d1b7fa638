/*
 * Drives whole game screens through frames and checks how their parts act on one another: the save
 * copy, the slots that name the running game, input, overlays, transitions, camera, roof, mini map
 * and quitting. The tests bring a game into a known state, usually with show() or viewWillAppear,
 * advance it with step() or direct update calls, and then read back state, recorded calls or
 * pixels. The running game, the shared variables, the settings, the key mappings and the secondary
 * window are global, so many tests end by undoing by hand what they changed, and a shown game is
 * normally taken down with viewDidDisappear. The mini map tests add a fixed view size and a second
 * window of their own, and the last fixture works with the real shared second-screen controller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/save/SaveManager.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFSettings.h"
#include "game/flow/GameMiniMap.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameOverlays.h"
#include "game/flow/GameScriptBridge.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapRoof.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/PlayerMovement.h"
#include "game/menus/MonologueViewController.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/SecondaryViewController.h"
#include "game/rules/RulesGame.h"
#include "game/rules/Combatant.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/ControlView.h"
#include "game/world/EffectViewController.h"
#include "game/world/Map.h"
#include "game/world/TileMapView.h"
#include "game/world/TransitionViewController.h"
#include "game/world/WorldHost.h"
#include "render/KCDrawingFunctions.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/ScriptTestSupport.h"
#include "support/MapViewTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "support/WorldTestSupport.h"
#include "ui/KUAnimator.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KUNavigationController.h"
#include "ui/KUScrollView.h"
#include "ui/KUView.h"
#include "ui/KUWindow.h"

using namespace worldtest;
using namespace gametest;

class GameViewControllerTest : public GameTest {};

// Construction and the shared slots.

TEST_F(GameViewControllerTest, TheSaveDictionaryIsADeepCopy) {
    Owned<KFDictionary> save(newSave());
    Owned<GameViewController> game(new GameViewController(KFString("Game"), save.get(), true, false));
    KFDictionary* copy = game->saveKeeper()->saveData();
    ASSERT_NE(copy, nullptr);
    // A different pointer at the top would also be true of a shallow copy, so the checks go two
    // levels down, to the party and then to its members. Emptying the caller's party afterwards
    // proves the separation by behaviour: the copy's party still holds its one entry.
    EXPECT_NE(copy, save.get());
    KFDictionary* party = static_cast<KFDictionary*>(copy->objectForKey("party"));
    ASSERT_NE(party, nullptr);
    EXPECT_NE(party, save->objectForKey("party")) << "nested dictionaries are copied";
    EXPECT_NE(party->objectForKey("members"),
              static_cast<KFDictionary*>(save->objectForKey("party"))->objectForKey("members"));
    static_cast<KFDictionary*>(save->objectForKey("party"))->removeAllObjects();
    EXPECT_EQ(party->count(), 1u) << "the caller's changes stay the caller's";
    EXPECT_NE(game->saveKeeper()->saveData(), nullptr);

    Owned<GameViewController> none(new GameViewController(KFString("Game"), nullptr, true, false));
    EXPECT_EQ(none->saveKeeper()->saveData(), nullptr) << "skipping the default save";
    // The story's starting save when the shared variables found "DefaultSaves.plist" (they
    // read it once, when first made, under whatever search paths an earlier test left).
    KFDictionary* start = GameVariables::sharedGameVariables()->defaultSaveForStory();
    Owned<GameViewController> fresh(new GameViewController(nullptr, false, false));
    if (start) {
        ASSERT_NE(fresh->saveKeeper()->saveData(), nullptr);
        // A distinct object with the same number of keys. If the game played on start itself, its
        // changes to the save would reach the dictionary that the shared variables hand out for
        // the next new game.
        EXPECT_NE(fresh->saveKeeper()->saveData(), start);
        EXPECT_EQ(fresh->saveKeeper()->saveData()->count(), start->count());
    } else {
        EXPECT_EQ(fresh->saveKeeper()->saveData(), nullptr);
    }
    EXPECT_EQ(ScriptGame::currentGame(), fresh->scriptBridge()) << "the latest game is the scripts' game";
}

TEST_F(GameViewControllerTest, IsTheSharedControllerWhileItShows) {
    EXPECT_EQ(GameViewController::sharedController(), nullptr);
    mGame->viewWillAppear(false);
    EXPECT_EQ(GameViewController::sharedController(), mGame);
    EXPECT_EQ(ScriptGame::currentGame(), mGame->scriptBridge());
    mGame->viewDidDisappear(false);
    EXPECT_EQ(GameViewController::sharedController(), nullptr);
    // Gone while shown: the slot empties with it.
    GameViewController* other = new GameViewController(KFString("Game"));
    other->viewWillAppear(false);
    EXPECT_EQ(GameViewController::sharedController(), other);
    // viewDidDisappear is left out on purpose here, so the slots have to be emptied while the game
    // is being destroyed. A slot that kept its value would point at freed memory, and the two
    // checks below would see it as non-null.
    other->release();
    EXPECT_EQ(GameViewController::sharedController(), nullptr);
    EXPECT_EQ(ScriptGame::currentGame(), nullptr);
    // The first game is shown and hidden once more after another game has taken and emptied the
    // slots. Nothing is asserted; the pair has to run through and leave no game shown.
    mGame->viewWillAppear(false);
    mGame->viewDidDisappear(false);
}

// Every folder names the running game through its own face of it; whichever face makes a game
// current, no face still names the one before.
TEST_F(GameViewControllerTest, EveryFaceOfTheRunningGameNamesTheSameGame) {
    mGame->viewWillAppear(false);
    // One snapshot of the five global accessors, filled by the lambda below. Taking them together
    // lets the test compare the state before and after another game takes over.
    struct Faces {
        RunningGame* running;
        GameViewController* shared;
        WorldHost* host;
        RulesGame* rules;
        ScriptGame* scripts;
    };
    auto faces = [] {
        return Faces{RunningGame::current(), GameViewController::sharedController(), WorldHost::currentHost(),
                     RulesGame::currentGame(), ScriptGame::currentGame()};
    };
    Faces shown = faces();
    // The faces object is reached through three of its base types, while the scripts get the
    // object behind scriptBridge(). The casts pick the type each accessor returns, because one
    // object can have a different address for each of its bases.
    EXPECT_EQ(shown.running, static_cast<RunningGame*>(mGame->faces()));
    EXPECT_EQ(shown.shared, mGame);
    EXPECT_EQ(shown.host, static_cast<WorldHost*>(mGame->faces()));
    EXPECT_EQ(shown.rules, static_cast<RulesGame*>(mGame->faces()));
    EXPECT_EQ(shown.scripts, static_cast<ScriptGame*>(mGame->scriptBridge()));
    {
        // Constructing this game is enough to make it the current one, and leaving the block ends
        // that. Afterwards RunningGame::current() is null and not mGame again: the slot keeps no
        // history, so a game that was replaced has to be named anew.
        RecordingGame other;
        Faces replaced = faces();
        EXPECT_EQ(replaced.scripts, &other);
        EXPECT_EQ(replaced.rules, &other);
        EXPECT_EQ(replaced.shared, nullptr) << "the screen is no longer the game the scripts play";
        EXPECT_EQ(replaced.host, nullptr) << "the world's objects no longer ask the old screen";
    }
    EXPECT_EQ(RunningGame::current(), nullptr);
    // Naming the screen through this one setter must bring the other faces along. The scripts and
    // the rules are checked without another viewWillAppear in between.
    GameViewController::setSharedController(mGame);
    EXPECT_EQ(ScriptGame::currentGame(), mGame->scriptBridge());
    EXPECT_EQ(RulesGame::currentGame(), mGame->faces());
    mGame->viewDidDisappear(false);
}

// The chapter's opening text, shown on a navigation controller, ends in a new game of the story.
TEST_F(GameViewControllerTest, AMonologueOnANavigationControllerStartsTheChapterAsANewGame) {
    KUNavigationController* navigation = new KUNavigationController();
    MonologueViewController* monologue = new MonologueViewController();
    navigation->pushViewController(monologue, false, nullptr);
    // The test gives up its own reference straight after the push, so from here the navigation
    // controller keeps the monologue alive. The started game is likewise only borrowed from the
    // top of the stack, and releasing the navigation controller at the end is all the cleanup
    // there is.
    monologue->release();
    // mGame only lends its opening object. The chapter must start in a new GameViewController on
    // top of the stack, not in mGame itself.
    mGame->opening()->monologueStartsChapter(monologue, navigation);
    GameViewController* started = dynamic_cast<GameViewController*>(navigation->topViewController());
    ASSERT_NE(started, nullptr);
    EXPECT_NE(started, mGame);
    EXPECT_EQ(ScriptGame::currentGame(), started->scriptBridge()) << "the new game is the running one";
    navigation->release();
}

TEST_F(GameViewControllerTest, TheInterfaceGivesTheHorizonCloudsMiniMapAndContainers) {
    ASSERT_NE(mGame->horizonImageView(), nullptr);
    ASSERT_NE(mGame->cloudsImageView(), nullptr);
    EXPECT_EQ(mGame->cloudsImageView()->superview(), mGame->horizonImageView());
    EXPECT_EQ(mGame->cloudsImageView()->size().width, 240.0f) << "the texture's size";
    EXPECT_NE(mGame->miniMap()->view(), nullptr);
    EXPECT_NE(mGame->miniMap()->dotView(), nullptr);
    EXPECT_NE(mGame->miniMap()->compassDotView(), nullptr);
    const KFArray& front = mGame->view()->subviews();
    ASSERT_GE(front.count(), 2u);
    // Later subviews lie over earlier ones. Effects therefore cover the view's other children, and
    // a transition covers the effects too; a view added behind these two in the list would stay
    // visible through a closed shutter.
    EXPECT_EQ(front.objectAtIndex(front.count() - 2), mGame->transitions()->effectContainerView());
    EXPECT_EQ(front.objectAtIndex(front.count() - 1), mGame->transitions()->transitionContainerView());
    for (const char* mode : {"overworld", "town", "flying"})
        EXPECT_TRUE(mGame->animator()->hasState(KFString(mode))) << mode;
    EXPECT_EQ(mSecondScreen->pad->delegate(), static_cast<ControlViewDelegate*>(mGame->movement()));
}

TEST_F(GameViewControllerTest, AppearingClosesTheScreenAndTheShutterOpensByItself) {
    mGame->viewWillAppear(false);
    ASSERT_NE(mGame->transitions()->transition(), nullptr);
    EXPECT_TRUE(GameVariables::sharedGameVariables()
                    ->variableForKey(KFString("isMonsterCapturingEnabled"))
                    ->boolValue());
    int frames = 0;
    // The cap of 600 frames keeps a shutter that does not finish from hanging the run. The loop
    // then ends with the transition still set, and the check after it fails.
    while (mGame->transitions()->transition() && frames < 600) {
        step();
        frames++;
    }
    EXPECT_EQ(mGame->transitions()->transition(), nullptr);
    EXPECT_GT(frames, 1) << "it opens animated";
    mGame->viewDidDisappear(false);
}

// Input.

TEST_F(GameViewControllerTest, CanHandleInputOnlyWithSaveDataAPlayerAndNoTransitionOrOverlay) {
    // The fixture's game already has save data and no transition, so the missing player is the one
    // thing that bars input. Setting a player below flips the answer with nothing else changed.
    EXPECT_FALSE(mGame->movement()->canHandleInput());
    Owned<Actor> player(new Actor(KFString("Harlo")));
    mGame->mapActors()->setPlayerActor(player.get(), false);
    EXPECT_TRUE(mGame->movement()->canHandleInput());
    EXPECT_TRUE(mGame->movement()->controlViewAcceptsInput());

    Owned<TransitionViewController> transition(transitionNamed(KFString("fade")));
    mGame->transitions()->setTransition(transition.get());
    EXPECT_FALSE(mGame->movement()->canHandleInput());
    mGame->transitions()->setTransition(nullptr);

    Owned<GameViewController> demo(new GameViewController(KFString("Game"), nullptr, true, false));
    demo->mapActors()->setPlayerActor(player.get(), false);
    EXPECT_FALSE(demo->movement()->canHandleInput()) << "no save data: the attract demo";
    EXPECT_TRUE(demo->movement()->controlViewIsDemo());
    // The same player was handed to both games. Each is told to drop it before the test's own
    // reference goes, so that neither stays linked to it during teardown.
    demo->mapActors()->setPlayerActor(nullptr, false);
    mGame->mapActors()->setPlayerActor(nullptr, false);
}

TEST_F(GameViewControllerTest, AnOverlayOnEitherHostFreezesActorsAndThePad) {
    show();
    Owned<CountingActor> actor(new CountingActor());
    mGame->mapActors()->addActor(actor.get());
    mGame->mapActors()->setPlayerActor(actor.get(), false);
    step();
    ASSERT_EQ(actor->updates, 1);
    KUViewController* hosts[2] = {mGame, mSecondScreen->controller};
    // Both hosts go through the same round. Three frames under the overlay leave the counter at 1,
    // the first frame after the dismissal raises it to 2, and setting it back to 1 gives the
    // second host the same starting point.
    for (KUViewController* host : hosts) {
        Owned<KUViewController> overlay(new KUViewController());
        host->presentViewController(overlay.get(), false);
        EXPECT_TRUE(mGame->overlays()->hasOverlay());
        EXPECT_FALSE(mGame->movement()->controlViewAcceptsInput());
        step(3);
        EXPECT_EQ(actor->updates, 1) << (host == mGame ? "on the game" : "on the second screen");
        host->dismissViewController(overlay.get(), false);
        EXPECT_TRUE(mGame->movement()->controlViewAcceptsInput());
        step();
        EXPECT_EQ(actor->updates, 2);
        actor->updates = 1;
    }
    mGame->viewDidDisappear(false);
}

TEST_F(GameViewControllerTest, KeysHeldThroughAnOverlayAreSentAgainOnceTheLastOneGoes) {
    Owned<KeyRecorder> recorder(new KeyRecorder());
    ASSERT_TRUE(makeFirstResponder(recorder.get()));
    const char* actions[] = {"left", "right", "up", "down", "run", "positive"};
    for (const char* action : actions) {
        SCOPED_TRACE(action);
        u32 key = keyForAction(KFString(action), true, false);
        ASSERT_NE(key, u32(KFNotFound));
        handleKeyDown(key, 0, 0);
        Owned<KUViewController> first(new KUViewController());
        Owned<KUViewController> second(new KUViewController());
        mGame->presentViewController(first.get(), false);
        mSecondScreen->controller->presentViewController(second.get(), false);
        // Cleared only when both overlays are up, so that the original key press and anything sent
        // while presenting do not count. What the recorder holds afterwards can come only from the
        // dismissals.
        recorder->presses.clear();
        mGame->dismissViewController(first.get(), false);
        EXPECT_TRUE(recorder->presses.empty()) << "an overlay remains on the second screen";
        mSecondScreen->controller->dismissViewController(second.get(), false);
        // The key is physically down in all six rounds, but just five actions are expected to be
        // sent again. For "positive" the list has to stay empty, even though the last overlay has
        // gone.
        bool resent = std::string(action) != "positive";
        EXPECT_EQ(recorder->presses, resent ? std::vector<u32>{key} : std::vector<u32>{});
        // Without letting go here the key would still be held in the next round, where it would be
        // sent again next to that round's own key and break the comparison with a list of exactly
        // one.
        handleKeyUp(key, 0);
    }
}

TEST_F(GameViewControllerTest, PresentingAnOverlayResetsThePadAndStopsRunning) {
    Owned<Actor> player(new Actor(KFString("Harlo")));
    mGame->mapActors()->setPlayerActor(player.get(), false);
    mGame->movement()->startRunning();
    EXPECT_TRUE(mGame->movement()->isRunning());
    Owned<KUViewController> overlay(new KUViewController());
    mGame->presentViewController(overlay.get(), false);
    // No frame is stepped between presenting the overlay and this check, so the run has to end
    // inside the present call itself and not at the next update.
    EXPECT_FALSE(mGame->movement()->isRunning());
    mGame->dismissViewController(overlay.get(), false);
    mGame->mapActors()->setPlayerActor(nullptr, false);
}

TEST_F(GameViewControllerTest, ThePlayerRunsWhileARunKeyIsHeld) {
    show();
    addPlayerAt(2, 2);
    Owned<KeyRecorder> focus(new KeyRecorder());
    ASSERT_TRUE(makeFirstResponder(focus.get()));
    u32 run = keyForAction(KFString("run"), true, false);
    ASSERT_NE(run, u32(KFNotFound));
    u32 other = keyForAction(KFString("positive"), true, false);
    // This key stays down for the rest of the test. It shows that running follows the run key
    // alone: holding another key does not start it, and letting go of the run key stops it
    // although a key is still down.
    handleKeyDown(other, 0, 0);
    step();
    EXPECT_FALSE(mGame->movement()->isRunning()) << "another key";
    handleKeyDown(run, 0, 0);
    step();
    EXPECT_TRUE(mGame->movement()->isRunning());
    EXPECT_TRUE(mGame->mapActors()->playerActor()->movementFlags() & Actor::runningFlag);
    handleKeyUp(run, 0);
    step();
    EXPECT_FALSE(mGame->movement()->isRunning());
    handleKeyUp(other, 0);
    mGame->viewDidDisappear(false);
}

TEST_F(GameViewControllerTest, TheStatusBarComesBackAfterTwoIdleSecondsAndLeavesForAnOverlay) {
    show();
    addPlayerAt(2, 2);
    ControlView* pad = mSecondScreen->pad;
    KUView* status = pad->viewWithObjectID("statusView");
    ASSERT_NE(status, nullptr);
    // Each round advances the game first and then the pad by the same step, so a change the game
    // asks of the pad is already animated within that round.
    auto frames = [&](int count) {
        for (int i = 0; i < count; i++) {
            step();
            pad->update(kStep);
        }
    };
    // At sixty frames a second 100 frames are about 1.67 seconds, still short of two. The next 60
    // bring the total to about 2.67, which leaves some 0.67 seconds for the bar to fade in
    // completely before its alpha is compared with exactly 1.
    frames(100);
    EXPECT_EQ(status->alpha(), 0.0f) << "under two seconds";
    frames(60);
    EXPECT_EQ(status->alpha(), 1.0f);
    Owned<KUViewController> overlay(new KUViewController());
    mGame->presentViewController(overlay.get(), false);
    frames(60);
    EXPECT_EQ(status->alpha(), 0.0f);
    mGame->dismissViewController(overlay.get(), false);
    mGame->viewDidDisappear(false);
}

TEST_F(GameViewControllerTest, TheVirtualPadFollowsWhetherThePlayerMayMoveWhenTheSettingIsOn) {
    show();
    addPlayerAt(2, 2);
    ControlView* pad = mSecondScreen->pad;
    auto frames = [&](int count) {
        for (int i = 0; i < count; i++) {
            step();
            pad->update(kStep);
        }
    };
    // The player is free to move during these frames, so they show that this alone does not bring
    // the virtual pad up. The same wait after turning the setting on does.
    frames(60);
    EXPECT_FALSE(pad->isVirtualControllerVisible()) << "the setting is off";
    KFSettings::sharedSettings()->setBoolForKey(true, KFString("virtualControllerEnabled"));
    frames(60);
    EXPECT_TRUE(pad->isVirtualControllerVisible());
    Owned<KUViewController> overlay(new KUViewController());
    mGame->presentViewController(overlay.get(), false);
    frames(60);
    EXPECT_FALSE(pad->isVirtualControllerVisible());
    mGame->dismissViewController(overlay.get(), false);
    frames(60);
    EXPECT_TRUE(pad->isVirtualControllerVisible());
    // The shared settings outlive this test. Removing the key, instead of storing false, brings
    // back the unset state that the first check above starts from.
    KFSettings::sharedSettings()->removeObjectForKey(KFString("virtualControllerEnabled"));
    mGame->viewDidDisappear(false);
}

TEST_F(GameViewControllerTest, FocusGivenToTheGameGoesOnToTheSecondScreen) {
    // Both controllers are made willing to take the focus, so the result depends on the game
    // passing it on and not on one of them refusing it.
    mSecondScreen->controller->setAcceptsFirstResponder(true);
    mGame->setAcceptsFirstResponder(true);
    makeFirstResponder(mGame);
    EXPECT_EQ(firstResponder(), static_cast<KUResponder*>(mSecondScreen->controller));
}

TEST_F(GameViewControllerTest, TransitionsBlindTheSecondScreenOnlyInASecondWindowAndNotForFlashes) {
    Owned<TransitionViewController> shutter(transitionNamed(KFString("shutter")));
    mGame->transitions()->setTransition(shutter.get());
    shutter->present(false);
    EXPECT_EQ(mSecondScreen->blindersShown, 0) << "the second screen lies over the main window";
    mGame->transitions()->setTransition(nullptr);

    // From here the second screen's view sits in a window of its own that is registered as the
    // secondary one. The shutter that left the blinders alone above must now show them once.
    KUWindow* window = new KUWindow();
    window->addSubview(mSecondScreen->controller->view());
    setSecondaryWindow(window);
    const struct {
        const char* name;
        int blinders;
    } cases[] = {{"shutter", 1}, {"fade", 1}, {"flash", 0}, {"damage", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mSecondScreen->blindersShown = mSecondScreen->blindersHidden = 0;
        Owned<TransitionViewController> transition(transitionNamed(KFString(c.name)));
        mGame->transitions()->setTransition(transition.get());
        transition->present(false);
        EXPECT_EQ(mSecondScreen->blindersShown, c.blinders);
        // The delegate method is called by hand, without playing a dismissal. The blinder has to
        // be lifted for the flash and the damage effect as well, although none was shown for them,
        // so hiding must be harmless when nothing is covered.
        mGame->transitions()->transitionWillDismiss(transition.get(), false);
        EXPECT_GE(mSecondScreen->blindersHidden, 1) << "uncovering always lifts the blinder";
        mGame->transitions()->setTransition(nullptr);
    }
    // Order matters: the window is first taken out of the secondary slot, then the second screen's
    // view is taken out of the window, and only then is the window released. The fixture still
    // owns that view, and neither it nor the slot may refer to a freed window.
    setSecondaryWindow(nullptr);
    mSecondScreen->controller->view()->removeFromSuperview();
    window->release();
}

// A monologue over the map stills everything of it; any other overlay only the actors.
class MonologueViewControllerStandIn : public MonologueViewController {
public:
    // No interface file: an empty view is enough to stand over the map.
    void loadView() override { setView(new KUView()); view()->release(); }
    // No lines to take: it stays until dismissed.
    void viewDidAppear(bool animated) override { KUViewController::viewDidAppear(animated); }
};

TEST_F(GameViewControllerTest, WhileAMonologueIsUpNeitherActorsNorTheCameraMove) {
    // 40 x 30 tiles of 16 points make a map of 640 x 480, larger than the 240 x 160 screen, so the
    // camera has room to move once it is allowed to.
    ASSERT_NE(openMapFile("Still.ktilemap", 40, 30, {{"Ground", filled(40, 30, 1)}}), nullptr);
    show();
    Owned<CountingActor> actor(new CountingActor());
    mGame->mapActors()->addActor(actor.get());
    Owned<MonologueViewControllerStandIn> monologue(new MonologueViewControllerStandIn());
    mGame->presentViewController(monologue.get(), false);
    Camera* camera = mGame->camera();
    // The move is asked for while the monologue is already up. It has to wait and not be lost: the
    // position stays put for 120 frames, and after the dismissal the camera travels without being
    // asked a second time.
    camera->moveToPosition(400, 300, 0, 1.0f, true);
    KFVector3 before = camera->position();
    step(120);
    EXPECT_EQ(actor->updates, 0);
    EXPECT_EQ(camera->position().x, before.x);
    mGame->dismissViewController(monologue.get(), false);
    step(120);
    EXPECT_GT(actor->updates, 0);
    EXPECT_NE(camera->position().x, before.x);
    mGame->viewDidDisappear(false);
}

// The camera and the roof.

TEST_F(GameViewControllerTest, TheCameraScrollsTheLayerViewsTheFarBackgroundAtHalfPace) {
    Camera* camera = mGame->camera();
    EXPECT_EQ(camera->view(), mGame->worldRotationView());
    // Each layer group has two scrolling views, one for tiles and one for sprites, and the camera
    // must know both, or the sprites would slide against the ground.
    ASSERT_EQ(camera->scrollingViews()->count(), 2 * TileMapViewController::kLayerGroupCount);
    ASSERT_NE(openMapFile("Field.ktilemap", 40, 30, {{"Ground", filled(40, 30, 1)}}), nullptr);
    show();
    // The offset is the camera's position less half the 240 x 160 screen: 320 - 120 = 200 across
    // and 200 - 80 = 120 down. Group 0 is the far background and gets half of that, 100 and 60;
    // the other groups get the full offset.
    camera->setPosition(320, 200, 0);
    step();
    EXPECT_EQ(mGame->layerTileMapView(0)->contentOffset().x, 100.0f);
    EXPECT_EQ(mGame->layerSpriteView(0)->contentOffset().y, 60.0f);
    for (u32 i = 1; i < TileMapViewController::kLayerGroupCount; i++) {
        EXPECT_EQ(mGame->layerTileMapView(i)->contentOffset().x, 200.0f);
        EXPECT_EQ(mGame->layerSpriteView(i)->contentOffset().y, 120.0f);
    }
    mGame->viewDidDisappear(false);
}

TEST_F(GameViewControllerTest, OpeningAMapGivesTheSecondScreenItsThumbnail) {
    Map* village = new Map(KFString("DerwentVillage"));
    // An empty thumbnail name could equal an image name that was never set, so the test first
    // makes sure there is something to compare.
    ASSERT_GT(village->mapThumbnail().length(), 0u);
    mGame->opening()->openMap(village);
    EXPECT_EQ(mSecondScreen->imageName, text(village->mapThumbnail()));
    village->release();
}

TEST_F(GameViewControllerTest, AMapWithoutARoofLayerNeverFadesOne) {
    // The layer lookup answers the first layer for a missing name; the game must not take it.
    ASSERT_NE(openMapFile("Open.ktilemap", 8, 8, {{"Ground", filled(8, 8, 3)}}), nullptr);
    // -1 means that the map has no roof layer. Were the answer 0, the ground would be taken for
    // the roof, and since each of its cells holds a tile, the camera at (2, 2) would count as
    // under a roof.
    EXPECT_EQ(mGame->roof()->roofLayerIndex(), -1);
    mGame->camera()->setLocation(2, 2, 0);
    step();
    EXPECT_FALSE(mGame->roof()->isUnderRoof());
    EXPECT_EQ(mGame->layerTileMapView(4)->foregroundColor().a, 1.0f);
}

TEST_F(GameViewControllerTest, TheRoofOverTheCamerasTargetFadesOutInHalfASecondAndBack) {
    std::vector<u8> roof(8 * 8, 0);
    // Cells are stored row by row, so (x, y) lies at y * 8 + x, here 34. All other cells are 0,
    // which is no tile, so the house has a single roof tile.
    roof[4 * 8 + 2] = 5; // tile (2, 4)
    ASSERT_NE(openMapFile("House.ktilemap", 8, 8, {{"Ground", filled(8, 8, 3)}, {"Roof", roof}}), nullptr);
    ASSERT_EQ(mGame->roof()->roofLayerIndex(), 1);
    show();
    // Two different countings meet here: the roof is layer 1 of this map file, but it is drawn by
    // the view of layer group 4.
    TileMapView* roofView = mGame->layerTileMapView(4);
    Actor* player = addPlayerAt(5, 5);
    step();
    EXPECT_FALSE(mGame->roof()->isUnderRoof());
    player->setLocation(2.4f, 3.6f, 0);
    ASSERT_EQ(mGame->camera()->followingActor(), player);
    step();
    EXPECT_TRUE(mGame->roof()->isUnderRoof()) << "(2.4, 3.6) rounds to the roof tile (2, 4)";
    // With the step before it this makes 15 frames, a quarter of a second. The 16 that follow
    // bring the total to 31, one more than the thirty of half a second, so that rounding in the
    // summed steps cannot leave a rest of alpha.
    step(14);
    EXPECT_NEAR(roofView->foregroundColor().a, 0.5f, 0.05f) << "half way after a quarter second";
    step(16);
    EXPECT_EQ(roofView->foregroundColor().a, 0.0f);
    // 2.6 rounds to 3, and cell (3, 4) has no roof tile. A shift of 0.2 tiles is thus enough to
    // bring the roof back, and 31 steps again cover the half second.
    player->setLocation(2.6f, 3.6f, 0);
    step(31);
    EXPECT_FALSE(mGame->roof()->isUnderRoof());
    EXPECT_EQ(roofView->foregroundColor().a, 1.0f);
    mGame->viewDidDisappear(false);
}

TEST_F(GameViewControllerTest, TheFadedRoofShowsTheGroundBeneathItsPixels) {
    std::vector<u8> roof(15 * 10, 0);
    // A block of four by three roof tiles, x from 2 to 5 and y from 3 to 5. With 16-point tiles
    // and no scrolling, tile (5, 3) covers the pixels from (80, 48) to (95, 63), so (88, 56) lies
    // well inside it. Pixel (8, 8) belongs to tile (0, 0), which has ground only.
    for (u32 y = 3; y < 6; y++)
        for (u32 x = 2; x < 6; x++)
            roof[y * 15 + x] = 5;
    ASSERT_NE(openMapFile("Roofs.ktilemap", 15, 10, {{"Ground", filled(15, 10, 3)}, {"Roof", roof}}),
              nullptr);
    show();
    Actor* player = addPlayerAt(9, 8);
    step();
    // The camera shows the whole 240 x 160 map from the top-left corner.
    mGame->view()->draw();
    Rgba roofColour = mapviewtest::gidColour(5);
    Rgba groundColour = mapviewtest::gidColour(3);
    EXPECT_EQ(readPixel(88, 56), roofColour);
    EXPECT_EQ(readPixel(8, 8), groundColour);
    // The player moves from outside the block to a cell inside it. The pixel read afterwards
    // belongs to another tile of the block, which shows that the roof layer fades as a whole and
    // not just over the player's head.
    player->setLocation(3, 4, 0);
    step(32);
    mGame->view()->draw();
    writeFrame("game_view_roof_faded");
    // Tile (5, 3), away from the player's sprite.
    EXPECT_EQ(readPixel(88, 56), groundColour);
    EXPECT_EQ(readPixel(8, 8), groundColour);
    mGame->viewDidDisappear(false);
}

// Transitions, camera modes and effects.

TEST_F(GameViewControllerTest, TransitionsTakeTheGameViewsSizeAndGoOverTheMap) {
    mGame->viewWillAppear(false);
    Owned<TransitionViewController> transition(transitionNamed(KFString("shutter")));
    EXPECT_EQ(transition->view()->size().width, 240.0f);
    EXPECT_EQ(transition->view()->size().height, 160.0f);
    mGame->transitions()->setTransition(transition.get());
    EXPECT_EQ(transition->delegate(), mGame->transitions());
    EXPECT_EQ(transition->view()->superview(), mGame->transitions()->transitionContainerView());
    // The container lies over the map's world view.
    const KFArray& front = mGame->view()->subviews();
    EXPECT_EQ(front.objectAtIndex(front.count() - 1), mGame->transitions()->transitionContainerView());
    mGame->viewDidDisappear(false);
}

TEST_F(GameViewControllerTest, ATransitionDroppedByTheGameInsideItsOwnDismissalFinishesSafely) {
    // Only the game holds the transition; its script keeps the screen covered.
    ASSERT_TRUE(maptest::runLua("function holdCovered(t) end"));
    TransitionViewController* transition = transitionNamed(KFString("shutter"));
    transition->scriptHandler()->setFunctionForCue(KFString("holdCovered"), KFString("onTransition"),
                                                   nullptr);
    mGame->transitions()->setTransition(transition);
    // From here the raw pointer is valid only as long as the game holds the transition. After
    // dismiss(false) it must not be touched any more, which is why the checks ask the game and
    // compare with null.
    transition->release();
    transition->present(false);
    EXPECT_EQ(mGame->transitions()->transition(), transition);
    // Uncovered at once: the game drops it in transitionDidDismiss, inside this call.
    transition->dismiss(false);
    EXPECT_EQ(mGame->transitions()->transition(), nullptr);
    // The same for a damage flash ended inside an update.
    TransitionViewController* damage = transitionNamed(KFString("damage"));
    mGame->transitions()->setTransition(damage);
    damage->release();
    damage->present(true);
    // The loop asks the game before each update whether the transition is still there, because the
    // pointer dangles as soon as the game lets go of it. Ten updates are the upper limit, so a
    // flash that does not end fails the check below.
    for (int i = 0; i < 10 && mGame->transitions()->transition(); i++)
        damage->update(1.0f / 60);
    EXPECT_EQ(mGame->transitions()->transition(), nullptr);
}

TEST_F(GameViewControllerTest, CameraModeStatesTurnTheWorldOrPutItBack) {
    KUAnimator* animator = mGame->animator();
    for (const char* mode : {"overworld", "town", "flying"})
        EXPECT_TRUE(animator->hasState(KFString(mode))) << mode;
    mGame->viewWillAppear(false);
    animator->playState(KFString("flying"), false);
    mGame->update(1.0f / 60);
    EXPECT_FALSE(mGame->isWorldUnrotated());
    EXPECT_EQ(mGame->worldView()->size().width, 1024.0f);
    // Flying was set without animation and had enlarged the world view to 1024 points. The way
    // back is animated, so ten updates of 0.1 seconds give it one second, after which both the
    // rotation and the width of 240 must be restored exactly.
    animator->playState(KFString("town"), true);
    for (int i = 0; i < 10; i++)
        mGame->update(0.1f);
    EXPECT_TRUE(mGame->isWorldUnrotated());
    EXPECT_EQ(mGame->worldView()->size().width, 240.0f);
    mGame->viewDidDisappear(false);
}

TEST_F(GameViewControllerTest, ActorsRunTheirUpdateCueOnlyWhileTheGameTakesInput) {
    ASSERT_TRUE(maptest::runLua("updates = 0 function countUpdate(actor) updates = updates + 1 end"));
    Owned<Actor> actor(new Actor(KFString("Harlo")));
    actor->scriptHandler()->setFunctionForCue(KFString("countUpdate"), KFString("onUpdate"), nullptr);
    // The actor is updated directly and not through the game's walk over its actors. Whatever
    // holds the cue back must therefore be decided during the actor's own update, from the state
    // of the running game.
    actor->update(1.0f / 60);
    EXPECT_EQ(maptest::luaNumber("updates"), 0) << "no game";
    show();
    actor->update(1.0f / 60);
    EXPECT_EQ(maptest::luaNumber("updates"), 0) << "no player";
    mGame->mapActors()->setPlayerActor(actor.get(), false);
    actor->update(1.0f / 60);
    actor->update(1.0f / 60);
    EXPECT_EQ(maptest::luaNumber("updates"), 2) << "the cue stays for the next frame";
    Owned<TransitionViewController> transition(transitionNamed(KFString("fade")));
    mGame->transitions()->setTransition(transition.get());
    actor->update(1.0f / 60);
    EXPECT_EQ(maptest::luaNumber("updates"), 2) << "a transition runs";
    mGame->transitions()->setTransition(nullptr);
    mGame->mapActors()->setPlayerActor(nullptr, false);
    mGame->viewDidDisappear(false);
}

TEST_F(GameViewControllerTest, EffectsFollowTheVisibleRectOfTheShownGamesCamera) {
    Camera* camera = mGame->camera();
    ASSERT_NE(camera, nullptr);
    Map* map = new Map(KFString("DerwentVillage"));
    camera->setMap(map);
    camera->setPosition(320, 200, 0);
    mGame->update(1.0f / 60);
    // The camera already has a map, a position and an update behind it. The width is still 0
    // because effects ask the shown game for its camera, and viewWillAppear has not been called
    // yet.
    EXPECT_EQ(EffectViewController::cameraVisibleRect().size.width, 0.0f) << "not shown: no game";
    mGame->viewWillAppear(false);
    KFRect expected = camera->visibleRect();
    KFRect seen = EffectViewController::cameraVisibleRect();
    EXPECT_GT(expected.size.width, 0.0f);
    EXPECT_EQ(seen.origin.x, expected.origin.x);
    EXPECT_EQ(seen.origin.y, expected.origin.y);
    EXPECT_EQ(seen.size.width, expected.size.width);
    mGame->viewDidDisappear(false);
    // The camera is told to forget the map before the test gives up its own reference to it.
    camera->setMap(nullptr);
    map->release();
}

// The player actor and the actor list.

TEST_F(GameViewControllerTest, ThePlayerActorIsLinkedToTheFirstActiveMemberAndFollowed) {
    Party* party = Party::sharedParty();
    ASSERT_NE(party, nullptr) << "every game starts a party";
    Owned<Combatant> hero(new Combatant());
    party->addCombatant(hero.get(), true);
    Owned<Actor> first(new Actor(KFString("Harlo")));
    Owned<Actor> second(new Actor(KFString("Harlo")));
    // The second argument decides about the camera. With true it follows the new player, with
    // false it stays on the actor it followed before, and null with true leaves it following
    // nobody.
    mGame->mapActors()->setPlayerActor(first.get(), true);
    EXPECT_EQ(mGame->mapActors()->playerActor(), first.get());
    EXPECT_EQ(first->delegate(), static_cast<ActorDelegate*>(mGame->movement()));
    EXPECT_EQ(first->combatant(), hero.get());
    EXPECT_EQ(mGame->camera()->followingActor(), first.get());
    // Running is started so that the change of player below has something to undo. The delegate,
    // the combatant and the running flag must all leave the old actor, or it would go on as a
    // second player.
    mGame->movement()->startRunning();
    EXPECT_TRUE(first->movementFlags() & Actor::runningFlag);

    mGame->mapActors()->setPlayerActor(second.get(), false);
    EXPECT_EQ(first->delegate(), nullptr);
    EXPECT_EQ(first->combatant(), nullptr);
    EXPECT_FALSE(first->movementFlags() & Actor::runningFlag);
    EXPECT_EQ(mGame->camera()->followingActor(), first.get()) << "the camera stays where it was told";
    mGame->mapActors()->setPlayerActor(second.get(), true);
    EXPECT_EQ(mGame->camera()->followingActor(), second.get()) << "the same actor, followed again";
    mGame->mapActors()->setPlayerActor(nullptr, true);
    EXPECT_EQ(mGame->mapActors()->playerActor(), nullptr);
    EXPECT_EQ(second->delegate(), nullptr);
    EXPECT_EQ(mGame->camera()->followingActor(), nullptr);
}

TEST_F(GameViewControllerTest, AWalkInsideAnActorsUpdateLeavesTheOuterWalkGoing) {
    ASSERT_NE(openMapFile("Walk.ktilemap", 8, 8, {{"Ground", filled(8, 8, 3)}}), nullptr);
    show();
    Owned<Actor> player(new Actor(KFString("Harlo")));
    mGame->mapActors()->setPlayerActor(player.get(), false);
    std::vector<CountingActor*> actors;
    for (int i = 0; i < 3; i++) {
        actors.push_back(new CountingActor());
        actors.back()->setActorID(KFString::stringWithFormat("a%d", i));
        mGame->mapActors()->addActor(actors.back());
        actors.back()->release();
    }
    // The first asks for the last actor, as a cue calling "actorWithID" would.
    Actor* found = nullptr;
    // This is a walk over the actor list inside another walk over the same list. If both shared
    // one position, the inner search would run it to the end and the remaining actors would miss
    // their update; each counter must read exactly 1.
    actors[0]->duringUpdate = [&]() { found = mGame->mapActors()->actorWithID(KFString("a2")); };
    step();
    EXPECT_EQ(found, actors[2]);
    for (CountingActor* actor : actors)
        EXPECT_EQ(actor->updates, 1);
    // Destroying works in two stages. The lookup by ID fails at once, but the entry stays in the
    // list until the next update, so the count is still 3. The player was set without being added
    // and is not part of that number.
    mGame->mapActors()->destroyActor(actors[1]);
    EXPECT_EQ(mGame->mapActors()->actorWithID(KFString("a1")), nullptr) << "gone for the scripts at once";
    EXPECT_EQ(mGame->mapActors()->actors().count(), 3u);
    step();
    EXPECT_EQ(mGame->mapActors()->actors().count(), 2u) << "and off the map at the next update";
    mGame->mapActors()->setPlayerActor(nullptr, false);
    mGame->viewDidDisappear(false);
}

// Quitting.

TEST_F(GameViewControllerTest, QuittingWithoutSavingRemovesTheAutomaticSaveAndGoesBackToTheMenu) {
    SaveManager* saves = SaveManager::sharedManager();
    // Two bytes are enough, because the test asks only whether an automatic save exists and does
    // not load it.
    Owned<KFData> old(new KFData("{}", 2));
    saves->setAutosave(old.get());
    ASSERT_TRUE(saves->hasAutosave());
    Owned<KUNavigationController> navigation(new KUNavigationController());
    Owned<KUViewController> menu(new KUViewController());
    navigation->pushViewController(menu.get(), false, nullptr);
    navigation->pushViewController(mGame, false, nullptr);
    ASSERT_EQ(navigation->topViewController(), mGame);
    // A variable set during play. Quitting has to forget it, otherwise it would carry over into
    // the next game started from the menu.
    Owned<KFNumber> opened(new KFNumber(true));
    GameVariables::sharedGameVariables()->setVariableForKey(opened.get(), KFString("gate"));
    mGame->scriptBridge()->requestQuit(false);
    // The game is now a screen of the navigation controller, so the updates go through that. At
    // sixty frames a second 120 steps are two seconds, time for the quit and for the way back to
    // the menu.
    for (int i = 0; i < 120; i++)
        navigation->update(kStep);
    EXPECT_FALSE(saves->hasAutosave());
    EXPECT_EQ(GameVariables::sharedGameVariables()->variableForKey(KFString("gate")), nullptr);
    EXPECT_EQ(navigation->topViewController(), menu.get());
}

// The save holds where the player stands when quitting, not where the map was entered.
TEST_F(GameViewControllerTest, QuittingWithTheAutomaticSaveWritesTheGameAsItStands) {
    SaveManager* saves = SaveManager::sharedManager();
    ASSERT_NE(openMapFile("Quit.ktilemap", 8, 8, {{"Ground", filled(8, 8, 1)}}), nullptr);
    show();
    Owned<Actor> player(new Actor(KFString("Harlo")));
    mGame->mapActors()->addActor(player.get());
    player->setLocation(5, 3, 0);
    mGame->mapActors()->setPlayerActor(player.get(), false);
    // Any earlier automatic save is removed first, so the one found after the step can only come
    // from the quit.
    saves->setAutosave(nullptr);
    mGame->scriptBridge()->requestQuit(true);
    step();
    // The file is written in the background; the manager keeps the bytes it was given.
    ASSERT_NE(saves->autosave(), nullptr);
    KFDictionary* written = dictionaryWithPropertyListData(saves->autosave());
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->objectForKey("entrance"), nullptr);
    auto* location = dynamic_cast<KFDictionary*>(written->objectForKey("location"));
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->intForKey("x"), 5);
    EXPECT_EQ(location->intForKey("y"), 3);
    EXPECT_NE(written->objectForKey("party"), nullptr);
    written->release();
    saves->setAutosave(nullptr);
    mGame->mapActors()->setPlayerActor(nullptr, false);
    mGame->viewDidDisappear(false);
}

// The second-window indicator.

TEST_F(GameViewControllerTest, TheSecondaryWindowIndicatorFadesInAndOut) {
    KUView* indicator = mGame->view()->viewWithObjectID("secondaryWindowIndicatorView");
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->alpha(), 0.0f);
    mGame->setSecondaryWindowIndicatorVisible(true, true);
    // The fade takes half a second. Fifteen frames are half of it, and the 16 that follow make 31,
    // one past the end, so the alpha can be compared with exactly 1.
    step(15);
    EXPECT_NEAR(indicator->alpha(), 0.5f, 0.05f);
    step(16);
    EXPECT_EQ(indicator->alpha(), 1.0f);
    mGame->setSecondaryWindowIndicatorVisible(false, false);
    EXPECT_EQ(indicator->alpha(), 0.0f) << "at once";
}

// Shown on the map while a menu waits on the other screen, the indicator must read as a sign
// and not as a block of the map: a plate with cut corners holding an amber arrow whose point
// is at the bottom, towards the second screen of a tall window.
TEST_F(GameViewControllerTest, TheSecondaryWindowIndicatorIsAnArrowTowardsTheOtherScreen) {
    KUView* indicator = mGame->view()->viewWithObjectID("secondaryWindowIndicatorView");
    ASSERT_NE(indicator, nullptr);
    mGame->setSecondaryWindowIndicatorVisible(true, false);
    setClearColor(0, 0, 0, 0);
    clearBuffers(1 | 2 | 4);
    mGame->view()->draw();
    writeFrame("second-window-indicator.png");
    KFRect frame = indicator->frame();
    int left = int(frame.origin.x), top = int(frame.origin.y);
    const Rgba amber = {242, 191, 51, 255};
    // Counts the pixels of one row of the plate that match the arrow's colour. The tolerance of 3
    // in each channel absorbs rounding when the colour is drawn and read back.
    auto amberAcross = [&](int row) {
        int count = 0;
        for (int x = left; x < left + int(frame.size.width); x++) {
            Rgba p = readPixel(x, top + row);
            count += std::abs(p.r - amber.r) <= 3 && std::abs(p.g - amber.g) <= 3 && std::abs(p.b - amber.b) <= 3;
        }
        return count;
    };
    // Rows are counted from the top of the plate. Row 4 crosses the arrow near its wide top and
    // row 10 near its point, so a smaller count in the lower row proves that it narrows downwards;
    // row 1 lies above the arrow.
    int widest = amberAcross(4), point = amberAcross(10);
    EXPECT_GE(widest, 6) << "the arrow's top";
    EXPECT_GE(point, 1) << "the arrow's point";
    EXPECT_LT(point, widest) << "narrowing downwards";
    EXPECT_EQ(amberAcross(1), 0) << "the plate above the arrow";
    EXPECT_EQ(readPixel(left, top), readPixel(left - 1, top)) << "a cut corner shows what is behind";
    mGame->setSecondaryWindowIndicatorVisible(false, false);
}

TEST_F(GameViewControllerTest, TheSecondaryWindowIndicatorIsLeftAloneWithoutItsView) {
    Owned<GameViewController> bare(new GameViewController(fixture("MapScreen.kinterface")));
    ASSERT_EQ(bare->view()->viewWithObjectID("secondaryWindowIndicatorView"), nullptr);
    bare->setSecondaryWindowIndicatorVisible(true, true);
    // The call asked for an animated change. That there are still no animators shows that no fade
    // was started on the game's own view in place of the missing indicator.
    EXPECT_EQ(bare->view()->animators(), nullptr);
}

// 16-bit graphics.

TEST_F(GameViewControllerTest, The16BitSwitchStoresTheSettingRemountsAndReplaysTheCameraMode) {
    CountingApplication* application = countingApplication();
    ASSERT_NE(application, nullptr) << "another application was made first";
    ASSERT_NE(openMapFile("Field.ktilemap", 20, 12, {{"Ground", filled(20, 12, 1)}}), nullptr);
    show();
    mGame->animator()->playState(KFString("flying"), false);
    step();
    // The application object is shared with other tests, so its count of mountings is compared
    // with the value found here and not with a fixed number.
    int before = application->mountings;
    mGame->faces()->set16BitEnabled(false);
    EXPECT_FALSE(mGame->faces()->is16BitEnabled());
    EXPECT_FALSE(KFSettings::sharedSettings()->boolForKey(KFString("16BitEnabled")));
    EXPECT_EQ(application->mountings, before + 1);
    // Flying was the mode before the switch, and in that mode the horizon is visible. With 16-bit
    // graphics off the town state has to be played in its place, and 40 steps leave time for the
    // horizon to fade out completely.
    step(40);
    EXPECT_EQ(mGame->horizonImageView()->alpha(), 0.0f) << "the town state";
    mGame->faces()->set16BitEnabled(true);
    EXPECT_TRUE(KFSettings::sharedSettings()->boolForKey(KFString("16BitEnabled")));
    EXPECT_EQ(application->mountings, before + 2);
    mGame->viewDidDisappear(false);
}

// The stress test.

TEST_F(GameViewControllerTest, TheStressTestRunsFastAndPressesARandomPositiveKey) {
    CountingApplication* application = countingApplication();
    ASSERT_NE(application, nullptr);
    Owned<KeyRecorder> recorder(new KeyRecorder());
    ASSERT_TRUE(makeFirstResponder(recorder.get()));
    GameVariables::sharedGameVariables()->setStory(KFString("StressTest"));
    // The scale is set to a known value first, so the 8 read after the step can only come from the
    // stress test's own update.
    application->setTimeScale(1.0f);
    step();
    EXPECT_EQ(application->timeScale(), 8.0f);
    ASSERT_EQ(recorder->presses.size(), 1u);
    EXPECT_TRUE(isPositiveAction(recorder->presses[0]));
    EXPECT_EQ(recorder->releases, recorder->presses) << "pressed and let go";

    // With no key bound to "positive" nothing is pressed (and nothing divides by zero).
    KFDictionary* mappings = loadActionKeyMappings();
    KFArray none;
    mappings->setObjectForKey(&none, KFString("positive"));
    recorder->presses.clear();
    step();
    EXPECT_TRUE(recorder->presses.empty());
    // The empty array put into the mappings lives on this function's stack, so the mappings must
    // be reset before it returns. Other tests also need keys bound to "positive".
    resetActionKeyMappings();
    application->setTimeScale(1.0f);
}

// The mini map.

class GameMiniMapTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        mApplication = countingApplication();
        ASSERT_NE(mApplication, nullptr);
        // The setting outlives a single test, so each one starts by switching 16-bit graphics on.
        // The view is then given the fixed size of 120 x 80 from which the expected dot positions
        // are worked out.
        mGame->faces()->set16BitEnabled(true);
        mGame->miniMap()->view()->setSize(120, 80);
    }
    void TearDown() override {
        // The slot is emptied before the window is released, so that nothing can look up a freed
        // window while the base fixture takes the game down.
        setSecondaryWindow(nullptr);
        if (mWindow)
            mWindow->release();
        GameTest::TearDown();
    }
    // 64 x 48 tiles of 16 points, the player at pixel (512, 384).
    Actor* openWorldMap(const char* name = "WorldMap.ktilemap") {
        // The file name matters: "WorldMap.ktilemap" gets the world map's treatment, while the
        // same cells under another name count as an ordinary map. Null comes back when the map
        // cannot be opened, so callers assert on the result.
        if (!openMapFile(name, 64, 48, {{"Ground", filled(64, 48, 1)}}))
            return nullptr;
        show();
        Actor* player = addPlayerAt(0, 0);
        // Given in pixels, not in tiles. (512, 384) is the exact middle of the 1024 x 768 map, so
        // the dot is expected in the middle of the mini map.
        player->setPosition(512, 384, 0);
        return player;
    }
    void openSecondWindow() {
        // Registers the window but sends no notice of its appearance; a test that needs
        // secondaryWindowDidAppear calls it itself. Use it at most once in a test, because
        // TearDown releases only the window stored last.
        mWindow = new KUWindow();
        setSecondaryWindow(mWindow);
    }

    CountingApplication* mApplication = nullptr;
    KUWindow* mWindow = nullptr;
};

TEST_F(GameMiniMapTest, TheWorldMapsDotSitsAtTheScaledPositionIn16Bit) {
    ASSERT_NE(openWorldMap(), nullptr);
    step();
    EXPECT_FALSE(mGame->miniMap()->view()->isHidden());
    EXPECT_FALSE(mGame->miniMap()->dotView()->isHidden());
    // The map is 1024 x 768 in 120 x 80: the scale is 80 / 768, the map 106.7 wide, centred.
    KFPoint dot = mGame->miniMap()->dotView()->origin();
    // The trace: 512 * 80 / 768 is 53.33, and the centred map starts at (120 - 106.67) / 2 = 6.67,
    // together 60. Downwards the map fills the full height, so 384 * 80 / 768 = 40 needs no
    // margin.
    EXPECT_NEAR(dot.x, 60.0f, 1e-3f);
    EXPECT_NEAR(dot.y, 40.0f, 1e-3f);
    mGame->viewDidDisappear(false);
}

TEST_F(GameMiniMapTest, In8BitItHidesOnOneScreenAndShowsWithASecondWindow) {
    ASSERT_NE(openWorldMap(), nullptr);
    mGame->faces()->set16BitEnabled(false);
    step();
    EXPECT_TRUE(mGame->miniMap()->view()->isHidden());
    openSecondWindow();
    step();
    EXPECT_FALSE(mGame->miniMap()->view()->isHidden());
    // Disabling outranks the second window: the window is still registered, yet the mini map has
    // to hide.
    mGame->miniMap()->setEnabled(false);
    step();
    EXPECT_TRUE(mGame->miniMap()->view()->isHidden()) << "disabled";
    mGame->viewDidDisappear(false);
}

TEST_F(GameMiniMapTest, OtherMapsShowItOnlyWithASecondWindow) {
    // Cells, size and player are the same as in the world map tests. Only the name differs, so the
    // name alone must be what hides the mini map on one screen.
    ASSERT_NE(openWorldMap("Town.ktilemap"), nullptr);
    step();
    EXPECT_TRUE(mGame->miniMap()->view()->isHidden());
    openSecondWindow();
    step();
    EXPECT_FALSE(mGame->miniMap()->view()->isHidden());
    mGame->viewDidDisappear(false);
}

TEST_F(GameMiniMapTest, WithoutAFollowedActorTheDotHides) {
    ASSERT_NE(openWorldMap(), nullptr);
    // The player stays on the map and stays the player. Only the camera stops following, which
    // shows that the dot marks the followed actor.
    mGame->camera()->setFollowingActor(nullptr);
    step();
    EXPECT_TRUE(mGame->miniMap()->dotView()->isHidden());
    EXPECT_TRUE(mGame->miniMap()->view()->isHidden()) << "one screen";
    openSecondWindow();
    step();
    EXPECT_FALSE(mGame->miniMap()->view()->isHidden());
    EXPECT_TRUE(mGame->miniMap()->dotView()->isHidden());
    mGame->viewDidDisappear(false);
}

TEST_F(GameMiniMapTest, TheCompassPointsTheCamerasHeadingOnlyWhileFlying) {
    ASSERT_NE(openWorldMap(), nullptr);
    Camera* camera = mGame->camera();
    // Turned off so that the heading set by hand below stands and is not replaced by one taken
    // from the followed actor.
    camera->setRotatesWithActor(false);
    KUView* compass = mGame->miniMap()->compassDotView();
    KFSize dot = mGame->miniMap()->dotView()->size();
    step();
    EXPECT_TRUE(compass->isHidden()) << "not flying";
    camera->setMode(KFString("flying"), false);
    // The compass dot travels round the edge of a box of the player dot's size. Heading 0 is the
    // middle of the top, 90 the middle of the left side and 180 the middle of the bottom, so
    // growing angles run counter-clockwise. The comparison has a tolerance because sine and cosine
    // of these angles are not exact in floating point.
    const struct {
        float degrees;
        float x, y;
    } headings[] = {{0, dot.width / 2, 0}, {90, 0, dot.height / 2}, {180, dot.width / 2, dot.height}};
    for (const auto& heading : headings) {
        SCOPED_TRACE(heading.degrees);
        camera->setTransform(matrixWithRotation(heading.degrees * float(M_PI) / 180.0f, 0, 0, 1));
        step();
        EXPECT_FALSE(compass->isHidden());
        EXPECT_NEAR(compass->origin().x, heading.x, 1e-4f);
        EXPECT_NEAR(compass->origin().y, heading.y, 1e-4f);
    }
    mGame->viewDidDisappear(false);
}

TEST_F(GameMiniMapTest, AMapWithoutCellsHidesTheMiniMap) {
    // Everything else would make the mini map show: the world map's name, 16-bit graphics and a
    // followed player. But its scale divides by the size of the map, which is zero here, so it has
    // to hide instead.
    Map* map = openMapFile("WorldMap.ktilemap", 0, 0, {});
    ASSERT_NE(map, nullptr);
    show();
    Actor* player = addPlayerAt(0, 0);
    player->setPosition(0, 0, 0);
    step();
    EXPECT_TRUE(mGame->miniMap()->view()->isHidden());
    mGame->viewDidDisappear(false);
}

TEST_F(GameMiniMapTest, ASecondWindowLendsItsMiniMapViewsAndTakesTheThumbnail) {
    ASSERT_NE(openWorldMap(), nullptr);
    // Both views are remembered now, because miniMap()->view() answers with whichever is in use at
    // the moment. Without this there would be nothing to compare with after the swap and after the
    // way back.
    KUView* own = mGame->miniMap()->view();
    KUView* theirs = mSecondScreen->controller->view()->viewWithObjectID("miniMapView");
    openSecondWindow();
    mGame->secondaryWindowDidAppear(mWindow, false);
    EXPECT_EQ(mGame->miniMap()->view(), theirs);
    EXPECT_TRUE(own->isHidden());
    EXPECT_EQ(mSecondScreen->imageName, text(mGame->mapActors()->map()->mapThumbnail()));
    step();
    EXPECT_NEAR(mGame->miniMap()->dotView()->origin().x, 60.0f, 1e-3f)
        << "placed in the second screen's 120 x 80";
    // The way back has to undo all of it: the game's own view is in use again, the borrowed one is
    // hidden and the second screen's image is cleared.
    mGame->secondaryWindowDidDisappear(mWindow, false);
    EXPECT_EQ(mGame->miniMap()->view(), own);
    EXPECT_TRUE(theirs->isHidden());
    EXPECT_EQ(mSecondScreen->imageName, "");
    mGame->viewDidDisappear(false);
}

// Whole frames.

TEST_F(GameViewControllerTest, AFrameOfTheVillageFillsTheScreenAndFlyingShowsTheSky) {
    Map* village = new Map(KFString("DerwentVillage"));
    ASSERT_NE(village->tileMap(), nullptr);
    mGame->opening()->openMap(village);
    // The game keeps the opened map, so the test's reference can go here; further on the map is
    // reached through mapActors().
    village->release();
    show();
    KFVector3 start = mGame->mapActors()->map()->locationForEntrance(KFString(""));
    addPlayerAt(start.x, start.y);
    step(2);
    mGame->view()->draw();
    writeFrame("game_view_village");
    // Looks at every eighth pixel in both directions, 30 x 20 = 600 points. An alpha below 255
    // would mean a gap where nothing opaque was drawn.
    for (int y = 0; y < 160; y += 8)
        for (int x = 0; x < 240; x += 8)
            ASSERT_EQ(readPixel(x, y).a, 255) << x << ", " << y;
    EXPECT_TRUE(mGame->miniMap()->view()->isHidden()) << "not the world map, one screen";

    mGame->camera()->setMode(KFString("flying"), true);
    step(40);
    mGame->view()->draw();
    writeFrame("game_view_village_flying");
    EXPECT_EQ(mGame->horizonImageView()->alpha(), 1.0f);
    Rgba sky = readPixel(4, 40);
    EXPECT_GT(sky.b, 200) << "the clouds' sky over the top of the map";
    EXPECT_EQ(readPixel(120, 120).a, 255) << "the map still fills the rest";
    mGame->viewDidDisappear(false);
}

// The real second screen: with no stand-in, the shared second-screen controller is the game's.

class GameWithSharedSecondScreenTest : public WorldTest {};

TEST_F(GameWithSharedSecondScreenTest, TheSharedControllerHostsOverlaysLendsItsPadAndIsResetAtTheEnd) {
    ASSERT_NE(countingApplication(), nullptr);
    // The game application keeps the shared controller once it has made one; then this test
    // borrows it and leaves it as it found it.
    SecondaryViewController* existing = SecondaryViewController::sharedController(false);
    SecondaryViewController* secondary = SecondaryViewController::sharedController(true);
    // Balances the release at the end. If the controller existed before, the extra reference taken
    // here is the one given back. If it was made just now, the release drops the first reference,
    // the controller goes, and the shared slot is null again, as the last check expects.
    if (existing)
        secondary->retain();
    secondary->view();
    Owned<KFDictionary> save(newSave());
    GameViewController* game = new GameViewController(KFString("Game"), save.get(), true, false);
    game->view();
    EXPECT_EQ(secondary->controlView()->delegate(), static_cast<ControlViewDelegate*>(game->movement()));
    Owned<Actor> player(new Actor(KFString("Harlo")));
    game->mapActors()->setPlayerActor(player.get(), false);
    EXPECT_TRUE(game->movement()->canHandleInput());
    Owned<KUViewController> shop(new KUViewController());
    secondary->presentViewController(shop.get(), false);
    EXPECT_TRUE(game->overlays()->hasOverlay());
    EXPECT_FALSE(game->movement()->canHandleInput());
    game->mapActors()->setPlayerActor(nullptr, false);
    // The shop overlay is still up and the pad still reports to this game. Both must be cleared
    // from the shared controller as the game ends, since the controller lives on and would
    // otherwise keep a delegate that no longer exists.
    game->release();
    EXPECT_EQ(secondary->childViewControllers()->count(), 0u) << "reset when the game ends";
    EXPECT_EQ(secondary->controlView()->delegate(), nullptr);
    secondary->release();
    EXPECT_EQ(SecondaryViewController::sharedController(false), existing);
}
