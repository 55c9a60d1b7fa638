#include <gtest/gtest.h>

#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFEnvironment.h"
#include "game/world/TileDrawingWarmUpView.h"
#include "graphics/KGDecodedImageCache.h"
#include "graphics/KGTexture.h"
#include "render/KCGL.h"
#include "support/MapViewTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "support/WorldTestSupport.h"

using namespace worldtest;
using mapviewtest::tileSetEntry;

namespace {

const Rgba kScreen = {40, 80, 120, 255};

class TileDrawingWarmUpViewTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        KGDecodedImageCache::sharedCache()->forgetAll();
    }
    void TearDown() override {
        KGDecodedImageCache::sharedCache()->forgetAll();
        KGTexture::unloadAllTextures();
        KGTexture::removeUnusedTexturesFromCache();
    }
    // One frame: the screen filled with its colour, the view drawn over it; the draw calls made.
    static u32 frame(KUView* view) {
        setClearColor(kScreen.r / 255.0f, kScreen.g / 255.0f, kScreen.b / 255.0f, 1.0f);
        clearBuffers(1 | 2 | 4);
        kcglResetCallCounts();
        view->draw();
        return kcglCallCount(KCGLCallDrawArrays);
    }
};

KFArray entries(const std::vector<KFObject*>& sets) {
    KFArray list;
    for (KFObject* set : sets) {
        list.addObject(set);
        set->release();
    }
    return list;
}

} // namespace

TEST_F(TileDrawingWarmUpViewTest, DrawsOneTileSetAFrameAndLeavesTheScreenAsItWas) {
    struct Case {
        const char* name;
        KFArray sets;
        // Draw calls of each frame until it is finished (a set whose picture is missing draws none).
        std::vector<u32> draws;
    } cases[] = {
        {"one set", entries({tileSetEntry("Colours", 1, "colours128x64.png", 128, 64)}), {1}},
        {"two sets",
         entries({tileSetEntry("Colours", 1, "colours128x64.png", 128, 64),
                  tileSetEntry("Strip", 33, "scroll64x16.png", 64, 16)}),
         {1, 1}},
        {"a missing picture between",
         entries({tileSetEntry("Strip", 1, "scroll64x16.png", 64, 16),
                  tileSetEntry("Gone", 5, "no_such_tiles.png", 64, 16),
                  tileSetEntry("Colours", 9, "colours128x64.png", 128, 64)}),
         {1, 0, 1}},
        {"no sets", KFArray(), {}},
    };
    for (Case& c : cases) {
        Owned<TileDrawingWarmUpView> view(new TileDrawingWarmUpView(0, 0, 64, 48, c.sets));
        for (size_t i = 0; i < c.draws.size(); i++) {
            EXPECT_FALSE(view->isFinished()) << c.name << ", frame " << i;
            EXPECT_EQ(frame(view.get()), c.draws[i]) << c.name << ", frame " << i;
            EXPECT_TRUE(rectIs(0, 0, 64, 48, kScreen)) << c.name << ", frame " << i;
        }
        EXPECT_TRUE(view->isFinished()) << c.name;
        EXPECT_EQ(frame(view.get()), 0u) << c.name;
        EXPECT_TRUE(rectIs(0, 0, 64, 48, kScreen)) << c.name;
    }
}

TEST_F(TileDrawingWarmUpViewTest, LeavesEachPictureDecodedForTheMapsFirstLoadAfterTheTextureIsUnloaded) {
    Owned<TileDrawingWarmUpView> view(new TileDrawingWarmUpView(
        0, 0, 64, 48, entries({tileSetEntry("Colours", 1, "colours128x64.png", 128, 64)})));
    frame(view.get());
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource("colours128x64.png");
    ASSERT_FALSE(path.isNull());
    EXPECT_TRUE(KGDecodedImageCache::sharedCache()->holdsImage(path));

    // The texture budget unloads the title's texture; the map's load takes the decoded picture.
    KGTexture* tiles = KGTexture::textureNamed("colours128x64.png");
    ASSERT_TRUE(tiles);
    tiles->unload();
    tiles->load();
    EXPECT_TRUE(tiles->isLoaded());
    EXPECT_FALSE(KGDecodedImageCache::sharedCache()->holdsImage(path));
    EXPECT_FLOAT_EQ(tiles->pixelSize().width, 128.0f);
}
