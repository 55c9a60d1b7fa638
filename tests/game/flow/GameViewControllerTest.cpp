#include <gtest/gtest.h>

#include "game/flow/GameViewController.h"
#include "game/flow/ScriptHandler.h"
#include "game/world/MovableObject.h"
#include "game/world/TileMapView.h"
#include "game/world/TransitionViewController.h"
#include "support/MapTestSupport.h"
#include "support/WorldTestSupport.h"
#include "ui/KUAnimator.h"
#include "ui/KUView.h"

using namespace worldtest;

namespace {

// The least player: it stands where it is.
class Standing : public MovableObject {
public:
    float moveInDirection(float, float, float, float) override { return 0.0f; }
    void willReachNode() override {}
    void setPosition(float x, float y, float z) override { mAt = KFMakeVector3(x, y, z); }
    KFVector3 position() override { return mAt; }

private:
    KFVector3 mAt = KFMakeVector3(0, 0, 0);
};

} // namespace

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
    EXPECT_EQ(mGame->camera(), nullptr);
}

TEST_F(GameViewControllerTest, AcceptsPlayerInputOnlyWithAPlayerAndNoTransitionOrOverlay) {
    EXPECT_FALSE(mGame->acceptsPlayerInput());
    Owned<Standing> player(new Standing());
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
