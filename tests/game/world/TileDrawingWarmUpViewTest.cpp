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
        // As the frame's end does: what is held back to be merged is drawn.
        finishPendingDraws();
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

namespace {
double sWarmUpClock = 0;
double warmUpClock() {
    return sWarmUpClock;
}
} // namespace

// Textures given are drawn one a frame after the sets, unseen; the draw counts as a use, so the
// texture budget's purge of what stood unused for a second spares a texture made long before
// and drawn since. One unloaded meanwhile is not loaded again only to be drawn.
TEST_F(TileDrawingWarmUpViewTest, DrawsTheTexturesGivenOneAFrameAndTheDrawKeepsThemFromThePurge) {
    KGTexture::setClock(warmUpClock);
    sWarmUpClock = 0;
    KGTexture* kept = KGTexture::textureNamed("colours128x64.png");
    KGTexture* gone = KGTexture::textureNamed("tiles64x32.png");
    ASSERT_TRUE(kept && kept->isLoaded() && gone && gone->isLoaded());
    Owned<TileDrawingWarmUpView> view(new TileDrawingWarmUpView(
        0, 0, 64, 48, entries({tileSetEntry("Strip", 1, "scroll64x16.png", 64, 16)})));
    view->addTexture(kept);
    view->addTexture(gone);
    view->addTexture(nullptr);
    sWarmUpClock = 0.9;
    gone->unload();
    // The set, then each texture given: the unloaded one draws nothing.
    std::vector<u32> draws = {1, 1, 0};
    for (size_t i = 0; i < draws.size(); i++) {
        EXPECT_FALSE(view->isFinished()) << "frame " << i;
        EXPECT_EQ(frame(view.get()), draws[i]) << "frame " << i;
        EXPECT_TRUE(rectIs(0, 0, 64, 48, kScreen)) << "frame " << i;
    }
    EXPECT_TRUE(view->isFinished());
    EXPECT_FALSE(gone->isLoaded());
    EXPECT_EQ(frame(view.get()), 0u);
    sWarmUpClock = 1.5;
    KGTexture::purgeUnusedTextures();
    EXPECT_TRUE(kept->isLoaded()) << "drawn at 0.9 s, half a second ago";
    KGTexture::setClock(nullptr);
}
