#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/MapRoof.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapView.h"
#include "game/world/TileMapViewController.h"
#include "support/FileTestSupport.h"
#include "support/WorldTestSupport.h"

namespace {

const float kFrame = 1.0f / 60.0f;

// The roof over a plain map view standing in for the game screen, with its own camera: no game
// view controller.
class MapRoofTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        mScreen = new TileMapViewController(worldtest::fixture("MapScreen.kinterface"));
        mScreen->view();
        mCamera = new Camera();
        mRoof = new MapRoof(mScreen);
    }
    void TearDown() override {
        mRoof->release();
        mCamera->release();
        mScreen->release();
        WorldTest::TearDown();
    }
    // An 8 × 8 map of the layers read from a file; null when it could not be written.
    TileMap* newTiles(const std::vector<gametest::Layer>& layers) {
        std::string path = mFolder.file("Roofs.ktilemap");
        if (!gametest::writeColourMap(path, 8, 8, layers))
            return nullptr;
        return new TileMap(KFString(path.c_str()));
    }
    // A second of frames of the view's animations.
    void settle() {
        for (int i = 0; i < 60; i++)
            mScreen->view()->update(kFrame);
    }
    float roofAlpha() const { return mScreen->layerTileMapView(4)->foregroundColor().a; }

    TemporaryFolder mFolder;
    TileMapViewController* mScreen = nullptr;
    Camera* mCamera = nullptr;
    MapRoof* mRoof = nullptr;
};

} // namespace

// The layer named "Roof" in any case holds the roofs; the ground alone (which the name lookup
// answers for a missing name) never does. The camera's target is the actor it follows, else
// its own location, rounded to the nearest tile.
TEST_F(MapRoofTest, TheRoofOverTheCamerasTargetIsFoundAndFadedAndTheGroundIsNever) {
    std::vector<u8> roof(8 * 8, 0);
    roof[4 * 8 + 2] = 5; // tile (2, 4)
    std::vector<u8> ground = gametest::filled(8, 8, 3);
    struct Case {
        const char* name;
        std::vector<gametest::Layer> layers;
        bool follows; // the camera follows an actor at the point (else it stands there)
        float x, y;
        s32 layerIndex;
        bool under;
    };
    const Case cases[] = {
        {"under the roof", {{"Ground", ground}, {"Roof", roof}}, false, 2, 4, 1, true},
        {"outside", {{"Ground", ground}, {"Roof", roof}}, false, 5, 5, 1, false},
        {"rounded onto the roof", {{"Ground", ground}, {"Roof", roof}}, false, 2.4f, 3.6f, 1, true},
        {"rounded off the roof", {{"Ground", ground}, {"Roof", roof}}, false, 2.6f, 3.6f, 1, false},
        {"a followed actor under the roof", {{"Ground", ground}, {"Roof", roof}}, true, 2, 4, 1, true},
        {"a lower-case layer", {{"Ground", ground}, {"roof", roof}}, false, 2, 4, 1, true},
        {"no roof layer, on the ground", {{"Ground", ground}}, false, 2, 4, -1, false},
        {"no roof layer, the roofs named otherwise", {{"Ground", ground}, {"Roofs", roof}}, false, 2, 4, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        worldtest::Owned<TileMap> tiles(newTiles(c.layers));
        ASSERT_NE(tiles.get(), nullptr);
        worldtest::Owned<Actor> actor(new Actor(KFString("Harlo")));
        actor->setLocation(c.x, c.y, 0);
        mCamera->setFollowingActor(c.follows ? actor.get() : nullptr);
        mCamera->setLocation(c.follows ? 7.0f : c.x, c.follows ? 7.0f : c.y, 0);
        mRoof->mapDidChange(tiles.get());
        settle();
        EXPECT_EQ(mRoof->roofLayerIndex(), c.layerIndex);
        EXPECT_FALSE(mRoof->isUnderRoof()) << "a new map starts outside";
        mRoof->update(tiles.get(), mCamera);
        EXPECT_EQ(mRoof->isUnderRoof(), c.under);
        settle();
        EXPECT_EQ(roofAlpha(), c.under ? 0.0f : 1.0f);
        // Walking away brings the roof back.
        mCamera->setFollowingActor(nullptr);
        mCamera->setLocation(7.0f, 7.0f, 0);
        mRoof->update(tiles.get(), mCamera);
        EXPECT_FALSE(mRoof->isUnderRoof());
        settle();
        EXPECT_EQ(roofAlpha(), 1.0f);
    }
}

// Without a map (or its tiles) nothing is under a roof and nothing is looked up.
TEST_F(MapRoofTest, WithoutTilesNothingIsUnderARoof) {
    mCamera->setLocation(2, 4, 0);
    mRoof->mapDidChange(nullptr);
    mRoof->update(nullptr, mCamera);
    EXPECT_EQ(mRoof->roofLayerIndex(), -1);
    EXPECT_FALSE(mRoof->isUnderRoof());
}
