#include <gtest/gtest.h>

#include <string>

#include "game/flow/GameMiniMap.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/Map.h"
#include "support/MapTestSupport.h"
#include "support/StandInGameTestSupport.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KUView.h"
#include "ui/KUViewController.h"

using menutest::StandInGame;

namespace {
// A view of the size named for the mini map's lookup, added to the parent.
KUView* addNamedView(KUView* parent, const char* name, float width, float height) {
    KUView* view = new KUView(0, 0, width, height);
    view->setName(KFString(name));
    parent->addSubview(view);
    view->release();
    return view;
}
} // namespace

// The mini map of a stand-in game (its own screen with the three views, a camera, the
// movement fixtures' maps), no game view controller.
class GameMiniMapAloneTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        mSearchPath = new maptest::ScopedSearchPath(std::string(KVX_FIXTURE_DIR) + "/game/movement");
        mScreen = new KUViewController();
        worldtest::Owned<KUView> root(new KUView(0, 0, 320, 240));
        KUView* miniMap = addNamedView(root.get(), "miniMapView", 120, 80);
        KUView* dot = addNamedView(miniMap, "miniMapDotView", 4, 4);
        addNamedView(dot, "miniMapCompassDotView", 2, 2);
        mScreen->setView(root.get());
        mCamera = new Camera();
        mGame = new StandInGame(mScreen, mScreen);
        mGame->gameCamera = mCamera;
        mMiniMap = new GameMiniMap(mGame);
        mMiniMap->takeViews(mScreen->view());
        mWalker = new Actor(KFString("Harlo"));
        mWorld = new Map(KFString("WorldMap.ktilemap"));
        mTown = new Map(KFString("MovementTown.ktilemap"));
    }
    void TearDown() override {
        mCamera->setFollowingActor(nullptr);
        mWalker->setMap(nullptr);
        mWalker->release();
        mWorld->release();
        mTown->release();
        mMiniMap->release();
        delete mGame;
        mCamera->release();
        mScreen->release();
        delete mSearchPath;
    }
    // The map, the walker on it at the tile, followed (or not) by the camera.
    void playOn(Map* map, float x, float y, bool followed) {
        mGame->gameMap = map;
        mMiniMap->mapDidChange(map);
        mWalker->setMap(map);
        mWalker->setLocation(x, y, 0);
        mCamera->setFollowingActor(followed ? mWalker : nullptr);
    }

    maptest::ScopedSearchPath* mSearchPath = nullptr;
    KUViewController* mScreen = nullptr;
    Camera* mCamera = nullptr;
    StandInGame* mGame = nullptr;
    GameMiniMap* mMiniMap = nullptr;
    Actor* mWalker = nullptr;
    // The walker holds no reference to its map: the maps outlive it here.
    Map* mWorld = nullptr;
    Map* mTown = nullptr;
};

// On one screen the mini map shows over the world map only, in 16-bit graphics, with someone
// to follow, and while enabled.
TEST_F(GameMiniMapAloneTest, OnOneScreenItShowsOnlyOverTheWorldMapInSixteenBitFollowingSomeone) {
    struct Case {
        const char* name;
        Map* map;
        bool enhanced, followed, enabled, shows;
    };
    const Case cases[] = {
        {"world map", mWorld, true, true, true, true},     {"8-bit", mWorld, false, true, true, false},
        {"town", mTown, true, true, true, false},          {"nobody followed", mWorld, true, false, true, false},
        {"disabled", mWorld, true, true, false, false},
    };
    for (const Case& c : cases) {
        playOn(c.map, 1, 1, c.followed);
        mGame->enhanced = c.enhanced;
        mMiniMap->setEnabled(c.enabled);
        mMiniMap->update();
        EXPECT_EQ(!mMiniMap->view()->isHidden(), c.shows) << c.name;
        if (!c.followed)
            EXPECT_TRUE(mMiniMap->dotView()->isHidden()) << c.name;
    }
}

TEST_F(GameMiniMapAloneTest, TheDotFollowsTheWalkerAcrossTheScaledMap) {
    ASSERT_GT(mWorld->width(), 1u);
    playOn(mWorld, 0, 0, true);
    mMiniMap->update();
    float left = mMiniMap->dotView()->origin().x;
    playOn(mWorld, float(mWorld->width() - 1), 0, true);
    mMiniMap->update();
    float right = mMiniMap->dotView()->origin().x;
    EXPECT_FALSE(mMiniMap->dotView()->isHidden());
    EXPECT_LT(left, right);
    EXPECT_GE(left, 0.0f);
    EXPECT_LE(right, mMiniMap->view()->size().width);
}

TEST_F(GameMiniMapAloneTest, ItMovesToTheSecondWindowsViewsWithTheThumbnailAndBack) {
    gametest::RecordingSecondScreen second;
    playOn(mWorld, 1, 1, true);
    KUView* own = mMiniMap->view();
    mMiniMap->moveToSecondWindow();
    EXPECT_NE(mMiniMap->view(), own);
    EXPECT_EQ(mMiniMap->view(), second.controller->view()->viewWithObjectID("miniMapView"));
    EXPECT_EQ(second.imageName, worldtest::text(mWorld->mapThumbnail()));
    EXPECT_TRUE(own->isHidden());
    mMiniMap->moveBackFromSecondWindow();
    EXPECT_EQ(mMiniMap->view(), own);
    EXPECT_EQ(second.imageName, "");
}

// The game screen's own mini map (its interface as the game ships it) shows the map's picture
// under the dot, as the second screen's does: the world map's thumbnail over the world map,
// each map's own after a change, none for a map without one.
TEST_F(GameMiniMapAloneTest, TheGameScreensMiniMapShowsTheMapsPictureUnderTheDot) {
    KUViewController* screen = new KUViewController(KFString("Game.kinterface"));
    ASSERT_FALSE(screen->interfaceFileFailed());
    GameMiniMap* miniMap = new GameMiniMap(mGame);
    miniMap->takeViews(screen->view());
    ASSERT_NE(miniMap->view(), nullptr);
    ASSERT_NE(miniMap->imageView(), nullptr) << "the interface has a picture in its mini map";
    EXPECT_TRUE(miniMap->imageView()->isDescendantOfView(miniMap->view()));
    EXPECT_LT(miniMap->view()->indexOfSubview(miniMap->imageView()), miniMap->view()->indexOfSubview(miniMap->dotView()))
        << "the dot is drawn over the picture";
    const struct {
        const char* name;
        Map* map;
    } maps[] = {{"world map", mWorld}, {"town", mTown}, {"world map again", mWorld}};
    for (const auto& row : maps) {
        SCOPED_TRACE(row.name);
        miniMap->mapDidChange(row.map);
        KGTexture* picture = miniMap->imageView()->image();
        std::string wanted = worldtest::text(row.map->mapThumbnail());
        EXPECT_EQ(picture ? worldtest::text(picture->name()) : std::string(), wanted);
        if (row.map == mWorld)
            EXPECT_NE(picture, nullptr);
    }
    miniMap->release();
    screen->release();
}
