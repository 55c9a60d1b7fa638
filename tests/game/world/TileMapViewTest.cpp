#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/KFNumber.h"
#include "foundation/KFSet.h"
#include "foundation/platform/KFPlatform.h"
#include "game/world/TileLayer.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapView.h"
#include "graphics/KGTexture.h"
#include "render/KCVertexBuffer.h"
#include "support/MapViewTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "support/WorldTestSupport.h"
#include "ui/KUImageView.h"

using namespace worldtest;
using mapviewtest::colourMap;
using mapviewtest::gidColour;
using mapviewtest::layer;
using mapviewtest::numberedCells;
using mapviewtest::tileColour;
using plisttest::arr;
using plisttest::dict;
using plisttest::integer;
using plisttest::real;

namespace {

const Rgba kClear = {0, 0, 0, 0};

// The gid the 8 × 4 numbered map shows at a view pixel for a content offset.
u32 numberedGidAt(int x, int y, int ox, int oy) {
    auto cell = [](int pixel, int size) {
        int c = int(std::floor((pixel) / 16.0));
        return ((c % size) + size) % size;
    };
    return u32(1 + cell(x + ox, 8) + cell(y + oy, 4) * 8);
}

// The "animation" of a tile, set on the map's tile properties.
void animate(TileMap* map, u32 gid, std::vector<int> frames, KFObject* duration) {
    KFArray* list = static_cast<KFArray*>(arr({}));
    for (int frame : frames) {
        KFNumber* number = new KFNumber(frame);
        list->addObject(number);
        number->release();
    }
    KFDictionary* animation = static_cast<KFDictionary*>(dict({{"frames", list}}));
    if (duration)
        animation->setObjectForKey(duration, KFString("duration"));
    Owned<KFDictionary> properties(static_cast<KFDictionary*>(dict({})));
    properties->setObjectForKey(dict({{"animation", animation}}), KFString::stringWithFormat("tile-%u", gid));
    properties->objectForKey(KFString::stringWithFormat("tile-%u", gid))->release();
    map->addTileProperties(*properties.get());
    if (duration)
        duration->release();
}

} // namespace

class TileMapViewTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        mFiltering = KGTexture::isFilteringEnabled();
        // Tiles are read back texel by texel.
        KGTexture::setFilteringEnabled(false);
    }
    void TearDown() override {
        KFPlatform::setTimeOverride(-1.0);
        KGTexture::setFilteringEnabled(mFiltering);
    }
    static void redraw(KUView* view) {
        setClearColor(0, 0, 0, 0);
        clearBuffers(1 | 2 | 4);
        kcglResetCallCounts();
        view->draw();
        // As the frame's end does: what is held back to be merged is drawn.
        finishPendingDraws();
    }

    bool mFiltering = true;
};

TEST_F(TileMapViewTest, OffsetsPickTheFirstCellAndTheMapRepeatsPastItsEdges) {
    Owned<TileMap> map(colourMap(8, 4, {layer("Ground", numberedCells(8, 4))}));
    struct Case {
        int ox, oy;
    } cases[] = {{0, 0}, {20, 0}, {-5, 0}, {7, 13}, {-1000, -1000}, {4099, -77}};
    for (const Case& c : cases) {
        Owned<TileMapView> view(new TileMapView(0, 0, 240, 160));
        view->setTileMap(map.get());
        view->setContentOffset(float(c.ox), float(c.oy));
        redraw(view.get());
        for (int y = 0; y < 160; y += 5) {
            for (int x = 0; x < 240; x += 3) {
                ASSERT_EQ(readPixel(x, y), gidColour(numberedGidAt(x, y, c.ox, c.oy)))
                    << "offset (" << c.ox << ", " << c.oy << ") at (" << x << ", " << y << ")";
            }
        }
    }
    // The two classic cases spelt out: (20, 0) shows column 1 from x = −4, (−5, 0) column 0
    // from x = 5 with the last column left of it.
    Owned<TileMapView> view(new TileMapView(0, 0, 240, 160));
    view->setTileMap(map.get());
    view->setContentOffset(20, 0);
    redraw(view.get());
    EXPECT_TRUE(rectIs(0, 0, 12, 16, gidColour(2)));
    EXPECT_TRUE(rectIs(12, 0, 16, 16, gidColour(3)));
    view->setContentOffset(-5, 0);
    redraw(view.get());
    EXPECT_TRUE(rectIs(0, 0, 5, 16, gidColour(8)));
    EXPECT_TRUE(rectIs(5, 0, 16, 16, gidColour(1)));
    writeFrame("tile_map_view_offset");
}

TEST_F(TileMapViewTest, HalfOpacityGivesHalfVertexColours) {
    Owned<TileMap> map(colourMap(2, 1, {layer("Ground", {1, 2}, true, 0.5f)}));
    Owned<TileMapView> view(new TileMapView(0, 0, 32, 16));
    view->setTileMap(map.get());
    redraw(view.get());
    // White foreground, alpha 1: every vertex colour is (127, 127, 127, 127), so each texel
    // arrives scaled by 127/255, alpha 127, over the clear frame.
    for (u32 gid = 1; gid <= 2; gid++) {
        Rgba tile = gidColour(gid);
        Rgba expected = {u8(tile.r * 127 / 255), u8(tile.g * 127 / 255), u8(tile.b * 127 / 255), 127};
        EXPECT_TRUE(pixelNear(int(gid - 1) * 16 + 8, 8, expected, 1));
    }
}

TEST_F(TileMapViewTest, AnimatedGidShowsItsFramesInTurn) {
    Owned<TileMap> map(colourMap(1, 1, {layer("Ground", {101})}, 16, {mapviewtest::hundredTiles(), mapviewtest::colourSetFrom(101)}));
    animate(map.get(), 101, {3, 1, 2}, new KFNumber(0.3));
    Owned<TileMapView> view(new TileMapView(0, 0, 16, 16));
    view->setTileMap(map.get());
    // gid 101 + k shows tile k of the colours again. Steps of 50 ms.
    const u32 shownEvery50ms[] = {103, 103, 101, 101, 102, 102, 103, 103, 101};
    for (u32 shown : shownEvery50ms) {
        redraw(view.get());
        EXPECT_EQ(readPixel(8, 8), tileColour(shown - 101)) << "at " << view->elapsedMilliseconds() << " ms";
        view->update(0.05f);
    }
    EXPECT_EQ(view->elapsedMilliseconds(), 450u);
}

TEST_F(TileMapViewTest, FramesOutsideTheSetAndBrokenDurationsNeitherCrashNorDrawStrayTiles) {
    struct Case {
        std::vector<int> frames;
        double duration;
        // The tile of the colour set shown at 0, 100 and 200 ms; −1 for none.
        int shown[3];
    } cases[] = {
        // Frames 40, −100 and −200 name gids 140, 0 and −100: outside the map's 133 gids.
        {{40, -100, -200}, 0.3, {-1, -1, -1}},
        // A negative or non-finite duration stays on the first frame.
        {{2, 3}, -1.0, {1, 1, 1}},
        {{2, 3}, std::numeric_limits<double>::infinity(), {1, 1, 1}},
        {{2, 3}, std::numeric_limits<double>::quiet_NaN(), {1, 1, 1}},
        // No duration: the first frame.
        {{4, 1}, 0.0, {3, 3, 3}},
    };
    for (const Case& c : cases) {
        Owned<TileMap> map(colourMap(1, 1, {layer("Ground", {101})}, 16, {mapviewtest::hundredTiles(), mapviewtest::colourSetFrom(101)}));
        animate(map.get(), 101, c.frames, c.duration != 0.0 ? new KFNumber(c.duration) : nullptr);
        Owned<TileMapView> view(new TileMapView(0, 0, 16, 16));
        view->setTileMap(map.get());
        for (int step = 0; step < 3; step++) {
            redraw(view.get());
            Rgba expected = c.shown[step] < 0 ? kClear : tileColour(u32(c.shown[step]));
            EXPECT_EQ(readPixel(8, 8), expected) << "duration " << c.duration << " step " << step;
            view->update(0.1f);
        }
    }
}

TEST_F(TileMapViewTest, ScrollingSetSlidesAQuarterOfItsImageASecondByTheClockTheBuildRead) {
    Owned<TileMap> map(colourMap(1, 1, {layer("Ground", {33})}, 16, {mapviewtest::colourSetFrom(1), mapviewtest::scrollingStrip(33)}));
    Owned<TileMapView> view(new TileMapView(0, 0, 16, 16));
    view->setTileMap(map.get());
    // The strip's tiles have the colours 20 to 23; 16 points a second over 64 points.
    KFPlatform::setTimeOverride(1000.0);
    redraw(view.get());
    EXPECT_TRUE(rectIs(0, 0, 16, 16, tileColour(20)));
    // A quarter of a second later the picture slid a sixteenth of the image: 4 points.
    KFPlatform::setTimeOverride(1000.25);
    view->update(0.25f);
    redraw(view.get());
    EXPECT_TRUE(rectIs(0, 0, 4, 16, tileColour(23)));
    EXPECT_TRUE(rectIs(4, 0, 12, 16, tileColour(20)));
    // A whole second: a quarter, a whole tile.
    KFPlatform::setTimeOverride(1001.0);
    view->update(0.75f);
    redraw(view.get());
    EXPECT_TRUE(rectIs(0, 0, 16, 16, tileColour(23)));
    // Without an update the quads, and the time they were built for, stay.
    KFPlatform::setTimeOverride(1001.5);
    redraw(view.get());
    EXPECT_TRUE(rectIs(0, 0, 16, 16, tileColour(23)));
}

TEST_F(TileMapViewTest, FilteredAndInvisibleLayersDrawNothing) {
    // Counted a draw a layer: merged, the layers of one texture would share one.
    drawEachAlone();
    Owned<TileMap> map(colourMap(2, 1, {layer("Below", {1, 1}), layer("Hidden", {2, 2}, false), layer("Above", {0, 3})}));
    TileLayer* below = map->layerAtIndex(0);
    TileLayer* above = map->layerAtIndex(2);
    struct Case {
        std::vector<TileLayer*> filter;
        bool all;
        Rgba left, right;
        u32 drawCalls;
    } cases[] = {
        {{}, true, gidColour(1), gidColour(3), 2},
        {{below}, false, gidColour(1), gidColour(1), 1},
        {{above}, false, kClear, gidColour(3), 1},
        {{map->layerAtIndex(1)}, false, kClear, kClear, 0},
        {{}, false, kClear, kClear, 0},
    };
    for (const Case& c : cases) {
        Owned<TileMapView> view(new TileMapView(0, 0, 32, 16));
        view->setTileMap(map.get());
        if (!c.all) {
            Owned<KFSet> filter(new KFSet());
            for (TileLayer* layer : c.filter)
                filter->addObject(layer);
            view->setLayerFilter(filter.get());
        }
        redraw(view.get());
        EXPECT_EQ(readPixel(8, 8), c.left);
        EXPECT_EQ(readPixel(24, 8), c.right);
        EXPECT_EQ(kcglDrawCallCount(), c.drawCalls);
    }
}

TEST_F(TileMapViewTest, BuffersHoldTheVisibleCellsWithAMarginOneDrawCallPerLayerAndImageAndOnlyGrow) {
    // Counted a draw a buffer: merged, buffers of one texture would share one.
    drawEachAlone();
    // Two layers; the second uses both the colours and the scrolling strip.
    std::vector<u16> mixed = numberedCells(8, 4);
    mixed[0] = 33;
    Owned<TileMap> map(colourMap(8, 4, {layer("Ground", numberedCells(8, 4)), layer("Detail", mixed)}, 16,
                                 {mapviewtest::colourSetFrom(1), mapviewtest::scrollingStrip(33)}));
    Owned<TileMapView> view(new TileMapView(0, 0, 240, 160));
    view->setTileMap(map.get());
    redraw(view.get());
    EXPECT_EQ(kcglDrawCallCount(), 3u);
    ASSERT_EQ(view->bufferCountForLayer(0), 1u);
    ASSERT_EQ(view->bufferCountForLayer(1), 2u);
    // 16 × 11 cells in view, 18 × 13 with the margin: 1,404 vertices.
    KCVertexBuffer* ground = view->bufferForLayer(0, 0);
    EXPECT_EQ(ground->capacity(), 1404);
    EXPECT_EQ(view->bufferForLayer(1, 0)->capacity(), 1404);
    // Every cell of the 18 × 13 block is filled (the map repeats), six vertices each; the
    // strip's one cell repeats 3 × 4 times in the block.
    EXPECT_EQ(ground->vertexCount(), 1404);
    EXPECT_EQ(view->bufferForLayer(1, 0)->vertexCount() + view->bufferForLayer(1, 1)->vertexCount(), 1404);
    // Smaller: the same buffer, not shrunk; larger: grown.
    view->setSize(100, 50);
    view->update(1.0f / 60);
    redraw(view.get());
    EXPECT_EQ(view->bufferForLayer(0, 0), ground);
    EXPECT_EQ(ground->capacity(), 1404);
    view->setSize(480, 320);
    view->update(1.0f / 60);
    redraw(view.get());
    EXPECT_EQ(view->bufferForLayer(0, 0)->capacity(), (31 * 6 + 12) * 23);
}

TEST_F(TileMapViewTest, MapsWithoutCellsTileSizeOrImageDrawNothing) {
    struct Case {
        const char* what;
        TileMap* map;
    } cases[] = {
        {"no cells", colourMap(0, 0, {})},
        {"tile size 0", colourMap(2, 1, {layer("Ground", {1, 2})}, 0)},
        {"missing image", colourMap(2, 1, {layer("Ground", {33, 34})}, 16, {mapviewtest::colourSetFrom(1), {"Lost", 33, "missing.png", 64, 16}})},
    };
    for (const Case& c : cases) {
        Owned<TileMap> map(c.map);
        Owned<TileMapView> view(new TileMapView(0, 0, 64, 32));
        view->setTileMap(map.get());
        view->setContentOffset(-37, 91);
        redraw(view.get());
        EXPECT_EQ(kcglDrawCallCount(), 0u) << c.what;
        EXPECT_EQ(countPixels(kClear), GLTestContext::width * GLTestContext::height) << c.what;
        Owned<KGTexture> image(view->renderMapImage());
        EXPECT_EQ(image.get() != nullptr, std::string(c.what) == "missing image") << c.what;
    }
}

TEST_F(TileMapViewTest, RenderMapImageDrawsTheWholeMapWhateverTheViewShows) {
    Owned<TileMap> map(colourMap(8, 4, {layer("Ground", numberedCells(8, 4))}));
    Owned<TileMapView> view(new TileMapView(0, 0, 40, 24));
    view->setTileMap(map.get());
    view->setContentOffset(20, 5);
    Owned<KGTexture> image(view->renderMapImage());
    ASSERT_TRUE(image.get());
    EXPECT_EQ(image->size().width, 128.0f);
    EXPECT_EQ(image->size().height, 64.0f);
    EXPECT_EQ(view->size().width, 40.0f);
    EXPECT_EQ(view->contentOffset().x, 20.0f);
    Owned<KUImageView> shown(new KUImageView(image.get()));
    redraw(shown.get());
    for (u32 y = 0; y < 4; y++) {
        for (u32 x = 0; x < 8; x++)
            EXPECT_TRUE(rectIs(int(x * 16), int(y * 16), 16, 16, gidColour(1 + x + y * 8))) << x << ", " << y;
    }
    writeFrame("tile_map_view_whole_map");
}
