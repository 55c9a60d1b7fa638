/*
 * Exercises the camera on small maps written to a temporary folder, stepping it with chosen frame
 * times and reading back position, visible rectangle, scroll offsets and rotation. CameraTest
 * drives a bare camera with plain views, while CameraModeTest takes the camera out of a loaded
 * game, because modes and flying depend on the game's animator. Tests set a map, position, path
 * node or followed actor first and then call update, which is where queued moves, rotation and
 * following advance. Angles are read back from the view's matrix, where 0 degrees faces up the
 * map, (0, -1), and 90 faces left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/flow/GameViewController.h"
#include "game/flow/ScriptHandler.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/PropertyListTestSupport.h"
#include "support/SpriteTestSupport.h"
#include "ui/KUAnimator.h"
#include "ui/KUView.h"

using namespace worldtest;
// The helpers' text() is named whole: beside other tests in one unity batch, argument lookup
// may also find another helper library's.

namespace {

const float kPi = float(M_PI);

// Recovers the rotation from the first row of the matrix. atan2 yields values from -pi to pi, so a
// half turn can read as +180 or -180 degrees; a comparison near there has to accept both signs.
float zAngleOf(const KFMatrix& m) {
    return std::atan2(m.m12, m.m11);
}

float degreesOf(const KFMatrix& m) {
    return zAngleOf(m) * 180.0f / kPi;
}

} // namespace

// Owns one reference to a camera, a 240 x 160 view and each map made by map(). Tests that need
// another view size, or a second scrolling view, create and release their own.
class CameraTest : public spritetest::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        mCamera = new Camera();
        mView = new KUView(0, 0, 240, 160);
    }
    void TearDown() override {
        // The camera goes before the maps it was given, and the base class is torn down last
        // because these objects were created after its SetUp.
        mCamera->release();
        mView->release();
        for (Map* map : mMaps)
            map->release();
        SpriteTest::TearDown();
    }
    // A map of 16-pixel tiles, wrapping or not.
    Map* map(u32 width, u32 height, bool repeats = false) {
        KFDictionary* properties = static_cast<KFDictionary*>(plisttest::dict({{"repeats", plisttest::boolean(repeats)}}));
        // The number of maps made so far goes into the file name, so a second map in one test gets
        // its own file: Map0.ktilemap, then Map1.ktilemap.
        std::string name = "Map" + std::to_string(mMaps.size()) + ".ktilemap";
        std::vector<u8> gids(width * height, maptest::gidForFlags(0));
        EXPECT_TRUE(maptest::writeMap(mFolder.file(name), width, height, 16, gids, properties));
        properties->release();
        Map* made = new Map(KFString(mFolder.file(name).c_str()));
        // The list takes over the reference from new, so callers use the returned pointer without
        // releasing it.
        mMaps.push_back(made);
        return made;
    }

    TemporaryFolder mFolder;
    std::vector<Map*> mMaps;
    Camera* mCamera = nullptr;
    KUView* mView = nullptr;
};

TEST_F(CameraTest, TheVisibleRectCentresOnThePositionClampedToAMapThatDoesNotWrap) {
    // The corner is the position less half the view, held between 0 and map size less view size.
    // In the first row y gives 300 - 160 = 140, cut to 400 - 320 = 80. In the fourth, 64 tiles are
    // 1024 pixels, so the limits are 1024 - 240 = 784 and 1024 - 160 = 864. The last row shows
    // whole pixels: 180.5 becomes 181 and 120.4 becomes 120.
    const struct {
        float viewWidth, viewHeight;
        u32 mapWidth, mapHeight;
        bool repeats;
        float x, y;
        float left, top;
    } cases[] = {
        {480, 320, 25, 25, false, 300, 300, 0, 80},     // 400 pixels wide: x stays 0
        {480, 320, 25, 25, false, -50, 100, 0, 0},
        {240, 160, 64, 64, false, 100, 60, 0, 0},       // (-20, -20) clamped
        {240, 160, 64, 64, false, 1000, 1000, 784, 864},
        {240, 160, 64, 64, true, 100, 60, -20, -20},    // wraps: not clamped
        {240, 160, 64, 64, false, 300.5f, 200.4f, 181, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Drops the view of the previous case, so that the size of the visible rectangle comes
        // from this case's view alone.
        mCamera->removeAllScrollingViews();
        KUView* view = new KUView(0, 0, c.viewWidth, c.viewHeight);
        mCamera->addScrollingView(view, 1.0f);
        // The camera's list keeps the view alive from here on; visibleRect still reads its size
        // below.
        view->release();
        mCamera->setMap(map(c.mapWidth, c.mapHeight, c.repeats));
        mCamera->setPosition(c.x, c.y, 0);
        KFRect rect = mCamera->visibleRect();
        EXPECT_EQ(rect.origin.x, c.left);
        EXPECT_EQ(rect.origin.y, c.top);
        EXPECT_EQ(rect.size.width, c.viewWidth);
    }
}

// With no view to give a size, there is no half width or height to subtract, so the corner is the
// position itself. The closing update has no expectation of its own: it has to get through with a
// map but nothing to scroll.
TEST_F(CameraTest, WithoutAScrollingViewTheVisibleRectIsEmptyAtThePosition) {
    mCamera->setMap(map(10, 10));
    mCamera->setPosition(30, 40, 0);
    KFRect rect = mCamera->visibleRect();
    EXPECT_EQ(rect.origin.x, 30.0f);
    EXPECT_EQ(rect.origin.y, 40.0f);
    EXPECT_EQ(rect.size.width, 0.0f);
    EXPECT_EQ(rect.size.height, 0.0f);
    mCamera->update(1.0f / 60);
}

TEST_F(CameraTest, ScrollsEachViewByItsFactorOnlyWithAMap) {
    KUView* background = new KUView(0, 0, 240, 160);
    mCamera->addScrollingView(mView, 1.0f);
    mCamera->addScrollingView(background, 0.5f);
    background->release();
    // The offset checked next must stay 0 although the position is far from the origin, because
    // without a map update does not scroll.
    mCamera->setPosition(220, 120, 0);
    mCamera->update(1.0f / 60);
    EXPECT_EQ(mView->contentOffset().x, 0.0f);
    mCamera->setMap(map(64, 64));
    // Set again after setMap, so the result does not rest on what a map change does to the
    // position. The corner is (220 - 120, 120 - 80) = (100, 40), and the half-speed background
    // gets (50, 20).
    mCamera->setPosition(220, 120, 0);
    mCamera->update(1.0f / 60);
    EXPECT_EQ(mView->contentOffset().x, 100.0f);
    EXPECT_EQ(mView->contentOffset().y, 40.0f);
    EXPECT_EQ(background->contentOffset().x, 50.0f);
    EXPECT_EQ(background->contentOffset().y, 20.0f);
}

TEST_F(CameraTest, AnAnimatedMoveToItsOwnPositionCompletesAtOnce) {
    mCamera->setMap(map(20, 20));
    // After the map, which loads its own script state.
    ASSERT_TRUE(maptest::runLua("completions = 0 function cameraDone(c) completions = completions + 1 end"));
    mCamera->setPosition(50, 50, 0);
    mCamera->scriptHandler()->setFunctionForCue("cameraDone", "onPathCompletion", nullptr);
    // The duration of -1 leaves the timing to the camera's speed. With no distance to cover, the
    // completion cue runs inside this call, before any update.
    mCamera->moveToPosition(50, 50, 0, -1, true);
    EXPECT_EQ(maptest::luaNumber("completions"), 1);
    EXPECT_FALSE(mCamera->isAnimating());
    // Elsewhere: a queued step at the camera's speed, measured by its true length.
    mCamera->scriptHandler()->setFunctionForCue("cameraDone", "onPathCompletion", nullptr);
    // The step is (30, 40), whose length is 50. Measuring by the longer axis would give 40 frames,
    // and adding the axes 70.
    mCamera->moveToPosition(80, 90, 0, -1, true);
    EXPECT_TRUE(mCamera->isAnimating());
    int frames = 0;
    // The frame limit ends the loop should the path never empty. Inside it the count must stay at
    // 1, so completion is not reported while a node is still queued.
    while (mCamera->pathNodes() && frames < 100) {
        EXPECT_EQ(maptest::luaNumber("completions"), 1);
        mCamera->update(1.0f / 60);
        frames++;
    }
    EXPECT_NEAR(frames, 50, 1) << "50 pixels at a pixel a frame";
    EXPECT_EQ(maptest::luaNumber("completions"), 2);
    EXPECT_NEAR(mCamera->position().x, 80.0f, 1e-3f);
    EXPECT_NEAR(mCamera->position().y, 90.0f, 1e-3f);
    // Eased over a time, and tile locations go to their centres.
    mCamera->moveToLocation(2, 3, 0, 1.0f, true);
    mCamera->update(0.5f);
    // Tile (2, 3) has its centre at 2 * 16 + 8 = 40 and 3 * 16 + 8 = 56. Halfway through the
    // second the easing is also halfway along, so x is midway between 80 and 40.
    EXPECT_NEAR(mCamera->position().x, (80 + 40) / 2.0f, 0.01f);
    mCamera->update(0.5f);
    EXPECT_EQ(mCamera->position().x, 40.0f);
    EXPECT_EQ(mCamera->position().y, 56.0f);
    EXPECT_FALSE(mCamera->isAnimating());
}

TEST_F(CameraTest, ARotationNodeTurnsTheViewOverHalfASecondEased) {
    mCamera->setView(mView);
    mCamera->setMap(map(20, 20));
    KFDictionary* properties =
        static_cast<KFDictionary*>(plisttest::dict({{"rotation", plisttest::dict({{"z", plisttest::real(90)}})}}));
    mCamera->addPathNode(1, 0, 0, 0, 0, 0, properties);
    properties->release();
    // A quarter of the half second. Linear turning would be at 22.5 degrees here, so a smaller
    // angle shows the easing; at half time the curve meets the linear value, 45.
    mCamera->update(0.125f);
    float quarter = degreesOf(mView->transform());
    EXPECT_GT(quarter, 0.0f);
    EXPECT_LT(quarter, 22.5f) << "eased: slow at first";
    mCamera->update(0.125f);
    EXPECT_NEAR(degreesOf(mView->transform()), 45.0f, 0.01f);
    mCamera->update(0.25f);
    EXPECT_NEAR(degreesOf(mView->transform()), 90.0f, 0.01f);
    EXPECT_NEAR(mCamera->facing().x, -1.0f, 1e-5f);
    // Time past the end of the node must leave the angle at 90 rather than carry on turning.
    mCamera->update(0.25f);
    EXPECT_NEAR(degreesOf(mView->transform()), 90.0f, 0.01f);
}

// The mode's name is kept, yet flying stays off, since there is no game whose animator could play
// the state.
TEST_F(CameraTest, WithoutAGameAModeIsOnlyStored) {
    mCamera->setMode("flying", false);
    EXPECT_FALSE(mCamera->isFlying());
    EXPECT_EQ(worldtest::text(mCamera->mode()), "flying");
}

TEST_F(CameraTest, FacingAndTransformGoThroughTheViewAndReadAsIdentityWithoutOne) {
    // No view is set yet, so there is nowhere to keep the rotation: the facing still reads (0,
    // -1). The same call after setView gives -90 degrees.
    mCamera->setFacing(1, 0);
    EXPECT_TRUE(mCamera->transform().isIdentity);
    EXPECT_EQ(mCamera->facing().y, -1.0f);
    mCamera->setView(mView);
    mCamera->setFacing(1, 0);
    EXPECT_NEAR(degreesOf(mView->transform()), -90.0f, 0.01f);
    EXPECT_NEAR(mCamera->facing().x, 1.0f, 1e-5f);
    EXPECT_NEAR(mCamera->facing().y, 0.0f, 1e-5f);
}

TEST_F(CameraTest, FollowingJumpsOntoTheActorButWaitsWhileAQueueRuns) {
    mCamera->setMap(map(64, 64));
    Actor* actor = new Actor(KFString("four"));
    actor->setMap(mMaps[0]);
    actor->setPosition(100.5f, 60.4f, 0);
    mCamera->setFollowingActor(actor);
    // Following takes effect in setFollowingActor itself, without an update, and lands on whole
    // pixels: 100.5 becomes 101 and 60.4 becomes 60.
    EXPECT_EQ(mCamera->position().x, 101.0f);
    EXPECT_EQ(mCamera->position().y, 60.0f);
    mCamera->moveToPosition(300, 60, 0, -1, true);
    float farthest = 0;
    // From 101 to 300 is 199 pixels at about one a frame, so 300 frames are enough. The update
    // that ends the queue may already return the camera to the actor, hence a largest sampled x
    // that can fall just short of 300.
    for (int i = 0; i < 300 && mCamera->pathNodes(); i++) {
        mCamera->update(1.0f / 60);
        farthest = std::fmax(farthest, mCamera->position().x);
    }
    EXPECT_NEAR(farthest, 299.0f, 1.01f) << "the queue ran its whole way";
    // Once the queue is done the camera is back on the actor.
    EXPECT_EQ(mCamera->position().x, 101.0f);
    actor->setPosition(150, 60, 0);
    mCamera->update(1.0f / 60);
    EXPECT_EQ(mCamera->position().x, 150.0f);
    // Cleared before the release, so the camera is not left following an actor the test has let
    // go.
    mCamera->setFollowingActor(nullptr);
    actor->release();
}

class CameraModeTest : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        mGame = new GameViewController(fixture("MapScreen.kinterface"));
        // Called for its effect, ahead of viewWillAppear; the tests then find the game's camera,
        // animator and views ready.
        mGame->view();
        mGame->viewWillAppear(false);
    }
    void TearDown() override {
        // Mirrors SetUp. The game goes before the base fixture releases the maps, since its camera
        // may still be using one of them.
        mGame->viewDidDisappear(false);
        mGame->release();
        CameraTest::TearDown();
    }
    GameViewController* mGame = nullptr;
};

TEST_F(CameraModeTest, ModesPlayTheGamesAnimatorStatesAndFlyingFollowsTheMode) {
    Camera* camera = mGame->camera();
    camera->setMode("flying", false);
    EXPECT_TRUE(camera->isFlying());
    EXPECT_EQ(worldtest::text(mGame->animator()->currentStateName()), "flying");
    // An animated change keeps flying until its state finishes.
    camera->setMode("town", true);
    EXPECT_TRUE(camera->isFlying());
    EXPECT_EQ(worldtest::text(camera->mode()), "town");
    // One second of game time, stepped through the game because the animator that has to finish
    // the state belongs to it. The unanimated change further down needs no update to end flying.
    for (int i = 0; i < 10; i++)
        mGame->update(0.1f);
    EXPECT_FALSE(camera->isFlying());
    camera->setMode("flying", false);
    camera->setMode("overworld", false);
    EXPECT_FALSE(camera->isFlying());
}

TEST_F(CameraModeTest, FlyingTurnsTowardTheActorsHeadingAtMostFortyFiveDegreesASecondTheShorterWay) {
    Camera* camera = mGame->camera();
    camera->setMap(mMaps.empty() ? map(64, 64) : mMaps[0]);
    Actor* actor = new Actor(KFString("four"));
    actor->setMap(mMaps[0]);
    actor->setLocation(10, 10, 0);
    camera->setFollowingActor(actor);
    camera->setMode("flying", false);
    const struct {
        float start;   // degrees
        float x, y;    // the actor's heading
        float after;   // degrees after 0.5 s
    } cases[] = {
        {0, 1, 0, -22.5f},      // east: a quarter turn clockwise, 22.5 degrees in half a second
        {0, -1, 0, 22.5f},      // west
        {170, 0, 1, 180},   // south, across the half turn: the shorter way, not back through 0
        {-170, 0, 1, -180},
        {10, 0, -1, 0},         // north: reached and held
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        camera->setTransform(matrixWithRotation(c.start * kPi / 180, 0, 0, 1));
        actor->setDirection(c.x, c.y, 0);
        for (int i = 0; i < 5; i++)
            camera->update(0.1f);
        float after = degreesOf(camera->transform());
        // Around the half turn a tiny error flips the sign of the angle, so only its size is
        // compared.
        if (c.after == 180 || c.after == -180)
            EXPECT_NEAR(std::fabs(after), 180.0f, 1.0f) << after;
        else
            EXPECT_NEAR(after, c.after, 0.01f);
    }
    // Not while rotatesWithActor is off.
    camera->setRotatesWithActor(false);
    camera->setTransform(KFMatrixIdentity);
    actor->setDirection(1, 0, 0);
    camera->update(0.5f);
    EXPECT_NEAR(degreesOf(camera->transform()), 0.0f, 0.01f);
    // The camera belongs to the game and outlives this test body, so it must stop following before
    // the actor is released.
    camera->setFollowingActor(nullptr);
    actor->release();
}

TEST_F(CameraModeTest, ANewMapResetsRotationEasingAndMode) {
    Camera* camera = mGame->camera();
    EXPECT_EQ(camera->view(), mGame->worldRotationView());
    EXPECT_EQ(camera->scrollingViews()->count(), 10u);
    camera->setMap(map(64, 64));
    camera->setMode("flying", false);
    KFDictionary* properties =
        static_cast<KFDictionary*>(plisttest::dict({{"rotation", plisttest::dict({{"z", plisttest::real(90)}})}}));
    camera->addPathNode(1, 0, 0, 0, 0, 0, properties);
    properties->release();
    camera->update(0.1f);
    camera->moveToPosition(500, 500, 0, 2.0f, true);
    camera->update(0.1f);
    EXPECT_TRUE(camera->isAnimating());
    EXPECT_GT(std::fabs(degreesOf(camera->transform())), 1.0f);
    // Straightens the view by hand, so any angle seen after the next update could only come from a
    // rotation still easing.
    camera->setTransform(KFMatrixIdentity);
    camera->setMap(map(32, 32));
    // Read after setMap and compared after an update: a leftover move toward (500, 500) would
    // shift it.
    KFVector3 at = camera->position();
    camera->update(0.1f);
    EXPECT_FALSE(camera->isAnimating());
    EXPECT_EQ(camera->position().x, at.x);
    EXPECT_NEAR(degreesOf(camera->transform()), 0.0f, 0.01f);
    EXPECT_EQ(worldtest::text(camera->mode()), "overworld");
    EXPECT_FALSE(camera->isFlying());
    EXPECT_EQ(camera->speed(), 1.0f);
}
