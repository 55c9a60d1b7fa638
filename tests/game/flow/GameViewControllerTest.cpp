#include <gtest/gtest.h>

#include "game/flow/GameViewController.h"
#include "game/flow/ScriptHandler.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/EffectViewController.h"
#include "game/world/TileMapView.h"
#include "game/world/TransitionViewController.h"
#include "support/MapTestSupport.h"
#include "support/WorldTestSupport.h"
#include "ui/KUAnimator.h"
#include "ui/KUScrollView.h"
#include "ui/KUView.h"

using namespace worldtest;


class GameViewControllerTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        mGame = new GameViewController(fixture("MapScreen.kinterface"));
        mGame->view();
    }
    void TearDown() override {
        mGame->release();
        EXPECT_EQ(GameViewController::sharedController(), nullptr);
    }

    GameViewController* mGame = nullptr;
};

TEST_F(GameViewControllerTest, IsTheSharedControllerWhileItShows) {
    EXPECT_EQ(GameViewController::sharedController(), nullptr);
    mGame->viewWillAppear(false);
    EXPECT_EQ(GameViewController::sharedController(), mGame);
    mGame->viewDidDisappear(false);
    EXPECT_EQ(GameViewController::sharedController(), nullptr);
    // Gone while shown: the slot empties with it.
    GameViewController* other = new GameViewController(fixture("MapScreen.kinterface"));
    other->viewWillAppear(false);
    EXPECT_EQ(GameViewController::sharedController(), other);
    other->release();
    EXPECT_EQ(GameViewController::sharedController(), nullptr);
}

TEST_F(GameViewControllerTest, AcceptsPlayerInputOnlyWithAPlayerAndNoTransitionOrOverlay) {
    EXPECT_FALSE(mGame->acceptsPlayerInput());
    Owned<Actor> player(new Actor(KFString("Harlo")));
    mGame->setPlayerActor(player.get());
    EXPECT_TRUE(mGame->acceptsPlayerInput());

    Owned<TransitionViewController> transition(transitionNamed(KFString("fade")));
    mGame->setTransition(transition.get());
    EXPECT_FALSE(mGame->acceptsPlayerInput());
    mGame->setTransition(nullptr);
    EXPECT_TRUE(mGame->acceptsPlayerInput());

    Owned<KUViewController> overlay(new KUViewController());
    mGame->presentViewController(overlay.get(), false);
    EXPECT_TRUE(mGame->hasOverlay());
    EXPECT_FALSE(mGame->acceptsPlayerInput());
    mGame->dismissViewController(overlay.get(), false);
    EXPECT_TRUE(mGame->acceptsPlayerInput());
}

TEST_F(GameViewControllerTest, TransitionsTakeTheGameViewsSizeAndGoOverTheMap) {
    mGame->viewWillAppear(false);
    Owned<TransitionViewController> transition(transitionNamed(KFString("shutter")));
    EXPECT_EQ(transition->view()->size().width, 240.0f);
    EXPECT_EQ(transition->view()->size().height, 160.0f);
    mGame->setTransition(transition.get());
    EXPECT_EQ(transition->delegate(), mGame);
    EXPECT_EQ(transition->view()->superview(), mGame->transitionContainerView());
    // The container lies over the map's world view.
    const KFArray& front = mGame->view()->subviews();
    EXPECT_EQ(front.objectAtIndex(front.count() - 1), mGame->transitionContainerView());
    mGame->viewDidDisappear(false);
}

TEST_F(GameViewControllerTest, ATransitionDroppedByTheGameInsideItsOwnDismissalFinishesSafely) {
    // Only the game holds the transition; its script keeps the screen covered.
    ASSERT_TRUE(maptest::runLua("function holdCovered(t) end"));
    TransitionViewController* transition = transitionNamed(KFString("shutter"));
    transition->scriptHandler()->setFunctionForCue(KFString("holdCovered"), KFString("onTransition"), nullptr);
    mGame->setTransition(transition);
    transition->release();
    transition->present(false);
    EXPECT_EQ(mGame->transition(), transition);
    // Uncovered at once: the game drops it in transitionDidDismiss, inside this call.
    transition->dismiss(false);
    EXPECT_EQ(mGame->transition(), nullptr);
    // The same for a damage flash ended inside an update.
    TransitionViewController* damage = transitionNamed(KFString("damage"));
    mGame->setTransition(damage);
    damage->release();
    damage->present(true);
    for (int i = 0; i < 10 && mGame->transition(); i++)
        damage->update(1.0f / 60);
    EXPECT_EQ(mGame->transition(), nullptr);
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
    animator->playState(KFString("town"), true);
    for (int i = 0; i < 10; i++)
        mGame->update(0.1f);
    EXPECT_TRUE(mGame->isWorldUnrotated());
    EXPECT_EQ(mGame->worldView()->size().width, 240.0f);
    mGame->viewDidDisappear(false);
}

TEST_F(GameViewControllerTest, TheCameraScrollsTheLayerViewsTheFarBackgroundAtHalfPace) {
    Camera* camera = mGame->camera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->view(), mGame->worldRotationView());
    ASSERT_EQ(camera->scrollingViews()->count(), 2 * TileMapViewController::kLayerGroupCount);
    Map* map = new Map(KFString("DerwentVillage"));
    ASSERT_GE(map->width(), 28u);
    ASSERT_GE(map->height(), 18u);
    camera->setMap(map);
    mGame->viewWillAppear(false);
    camera->setPosition(320, 200, 0);
    mGame->update(1.0f / 60);
    EXPECT_EQ(mGame->layerTileMapView(0)->contentOffset().x, 100.0f);
    EXPECT_EQ(mGame->layerSpriteView(0)->contentOffset().y, 60.0f);
    for (u32 i = 1; i < TileMapViewController::kLayerGroupCount; i++) {
        EXPECT_EQ(mGame->layerTileMapView(i)->contentOffset().x, 200.0f);
        EXPECT_EQ(mGame->layerSpriteView(i)->contentOffset().y, 120.0f);
    }
    mGame->viewDidDisappear(false);
    camera->setMap(nullptr);
    map->release();
}

TEST_F(GameViewControllerTest, ActorsRunTheirUpdateCueOnlyWhileTheGameTakesInput) {
    ASSERT_TRUE(maptest::runLua("updates = 0 function countUpdate(actor) updates = updates + 1 end"));
    Owned<Actor> actor(new Actor(KFString("Harlo")));
    actor->scriptHandler()->setFunctionForCue(KFString("countUpdate"), KFString("onUpdate"), nullptr);
    actor->update(1.0f / 60);
    EXPECT_EQ(maptest::luaNumber("updates"), 0) << "no game";
    mGame->viewWillAppear(false);
    actor->update(1.0f / 60);
    EXPECT_EQ(maptest::luaNumber("updates"), 0) << "no player";
    mGame->setPlayerActor(actor.get());
    actor->update(1.0f / 60);
    actor->update(1.0f / 60);
    EXPECT_EQ(maptest::luaNumber("updates"), 2) << "the cue stays for the next frame";
    Owned<TransitionViewController> transition(transitionNamed(KFString("fade")));
    mGame->setTransition(transition.get());
    actor->update(1.0f / 60);
    EXPECT_EQ(maptest::luaNumber("updates"), 2) << "a transition runs";
    mGame->setTransition(nullptr);
    mGame->setPlayerActor(nullptr);
    mGame->viewDidDisappear(false);
}

TEST_F(GameViewControllerTest, EffectsFollowTheVisibleRectOfTheShownGamesCamera) {
    Camera* camera = mGame->camera();
    ASSERT_NE(camera, nullptr);
    Map* map = new Map(KFString("DerwentVillage"));
    camera->setMap(map);
    camera->setPosition(320, 200, 0);
    mGame->update(1.0f / 60);
    EXPECT_EQ(EffectViewController::cameraVisibleRect().size.width, 0.0f) << "not shown: no game";
    mGame->viewWillAppear(false);
    KFRect expected = camera->visibleRect();
    KFRect seen = EffectViewController::cameraVisibleRect();
    EXPECT_GT(expected.size.width, 0.0f);
    EXPECT_EQ(seen.origin.x, expected.origin.x);
    EXPECT_EQ(seen.origin.y, expected.origin.y);
    EXPECT_EQ(seen.size.width, expected.size.width);
    mGame->viewDidDisappear(false);
    camera->setMap(nullptr);
    map->release();
}

TEST_F(GameViewControllerTest, TheSecondaryWindowIndicatorIsLeftAloneWithoutItsView) {
    ASSERT_EQ(mGame->view()->viewWithObjectID("secondaryWindowIndicatorView"), nullptr);
    mGame->setSecondaryWindowIndicatorVisible(true, true);
    mGame->setSecondaryWindowIndicatorVisible(false, false);
    EXPECT_EQ(mGame->view()->animators(), nullptr);
}
