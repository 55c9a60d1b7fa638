/*
 * Creates the weather and scenery effects by name and checks how their layers move, fade, tile and
 * draw. Two sources of motion are kept apart: rain, lightning and the nexus advance by the seconds
 * passed to update, while fog, blizzard and the scroll helpers read the platform clock, which the
 * fixture fixes. An effect is made by name, sized to the view, optionally restored from a
 * dictionary, and then updated. The drawing test at the end puts rain over a map with known tile
 * colours and counts pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "foundation/KFDictionary.h"
#include "foundation/platform/KFPlatform.h"
#include "game/world/BlizzardEffectViewController.h"
#include "game/world/CloudsEffectViewController.h"
#include "game/world/EffectViewController.h"
#include "game/world/FogEffectViewController.h"
#include "game/world/NexusEffectViewController.h"
#include "game/world/RainEffectViewController.h"
#include "game/world/SnowEffectViewController.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapView.h"
#include "graphics/KGTexture.h"
#include "support/MapViewTestSupport.h"
#include "support/PropertyListTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "support/WorldTestSupport.h"
#include "ui/KUImageView.h"
#include "ui/KUScreen.h"
#include "ui/KUScrollView.h"
#include "ui/KUWindow.h"

using namespace worldtest;
using plisttest::dict;
using plisttest::real;

namespace {

const double kTwoPi = 6.283185307179586;

KFDictionary* properties(std::initializer_list<std::pair<const char*, KFObject*>> entries) {
    return static_cast<KFDictionary*>(dict(entries));
}

KFObject* yes() {
    return new KFNumber(true);
}

} // namespace

class EffectViewControllerTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        addSearchPathIfMissing(std::string(KVX_SOURCE_DIR) + "/resources");
        // A fixed clock makes offsets that depend on the time repeatable; tests that need motion
        // set a later time themselves.
        KFPlatform::setTimeOverride(1000.0);
    }
    void TearDown() override { KFPlatform::setTimeOverride(-1.0); }

    // An effect as the game view places it: made by name, then sized to the view.
    static EffectViewController* effect(const char* name, float width = 240, float height = 160) {
        // The caller owns the result, hence the Owned wrappers in the tests.
        EffectViewController* made = EffectViewController::effectNamed(KFString(name));
        if (made)
            made->setSize(width, height);
        return made;
    }
    // Stopping half a step early keeps float rounding from adding or losing an update. For 2.1 s
    // in steps of 0.05 the limit is 2.075, which gives 42 updates.
    static void step(KUView* view, float seconds, float dt = 1.0f / 60) {
        for (float t = 0; t < seconds - dt / 2; t += dt)
            view->update(dt);
    }
};

// Case is ignored but the rest of the name must match in full: "rain " with a space and "fogs"
// give null. Clouds and nexus are the two kinds that don't start as overlays.
TEST_F(EffectViewControllerTest, NamesIgnoreCaseAndPickTheKindAndItsPlace) {
    const struct {
        const char* name;
        const char* className;
        bool overlay;
    } rows[] = {
        {"rain", "RainEffectViewController", true},      {"Rain", "RainEffectViewController", true},
        {"FOG", "FogEffectViewController", true},        {"denseFog", "FogEffectViewController", true},
        {"snow", "SnowEffectViewController", true},      {"Blizzard", "BlizzardEffectViewController", true},
        {"clouds", "CloudsEffectViewController", false}, {"nexus", "NexusEffectViewController", false},
    };
    for (const auto& row : rows) {
        Owned<EffectViewController> made(effect(row.name));
        ASSERT_NE(made.get(), nullptr) << row.name;
        EXPECT_EQ(text(made->className()), row.className) << row.name;
        EXPECT_EQ(made->isOverlayEffect(), row.overlay) << row.name;
        // An effect covers the view, so it must leave touches to what lies beneath it.
        EXPECT_FALSE(made->isUserInputEnabled()) << row.name;
        EXPECT_EQ(made->autoresizingMask(), 18u) << row.name;
    }
    for (const char* unknown : {"", "hail", "rain ", "fogs"})
        EXPECT_EQ(EffectViewController::effectNamed(KFString(unknown)), nullptr) << unknown;
}

// Sizes are in pixels, tiles times tile size. Offsets wrap at these sizes, so a map of another
// size would change the results the rain and fog tests expect.
TEST_F(EffectViewControllerTest, TheOverlayMapsHaveTheirWrapSizes) {
    const struct {
        const char* file;
        u32 width, height;
    } maps[] = {{"EffectRainOverlay1.tmx", 120, 80},     {"EffectRainOverlay2.tmx", 256, 256},
                {"EffectRainOverlay3.tmx", 256, 256},     {"EffectFogOverlay1.tmx", 256, 256},
                {"EffectDenseFogOverlay1.tmx", 256, 256}, {"EffectFogOverlay2.tmx", 256, 256}};
    for (const auto& expected : maps) {
        Owned<TileMap> map(new TileMap(KFString(expected.file)));
        EXPECT_EQ(map->width() * map->tileWidth(), expected.width) << expected.file;
        EXPECT_EQ(map->height() * map->tileHeight(), expected.height) << expected.file;
        EXPECT_GT(map->tileSets()->count(), 0u) << expected.file;
    }
}

// The start offsets make some axes cross zero within 0.1 s. The rain layer moves by (-12.8,
// -25.6): x goes from 10 to -2.8 and wraps by 120 to 117.2, while y goes from 30 to 4.4 without
// wrapping.
TEST_F(EffectViewControllerTest, RainSlidesEachLayerAndWrapsNegativeOffsets) {
    Owned<RainEffectViewController> rain(static_cast<RainEffectViewController*>(effect("rain")));
    rain->rainView()->setContentOffset(10, 30);
    rain->gustsView()->setContentOffset(0, 255);
    rain->windsView()->setContentOffset(3, 0);
    rain->update(0.1f);
    EXPECT_NEAR(rain->rainView()->contentOffset().x, 117.2f, 1e-3);
    EXPECT_NEAR(rain->rainView()->contentOffset().y, 4.4f, 1e-3);
    EXPECT_NEAR(rain->gustsView()->contentOffset().x, 243.2f, 1e-3);
    EXPECT_NEAR(rain->gustsView()->contentOffset().y, 242.2f, 1e-3);
    // The winds layer moves 3.2 back on both axes, so 3 becomes -0.2 and then 255.8 in its
    // 256-pixel map.
    EXPECT_NEAR(rain->windsView()->contentOffset().x, 255.8f, 1e-3);
    EXPECT_NEAR(rain->windsView()->contentOffset().y, 252.8f, 1e-3);
    const KFArray& layers = rain->subviews();
    ASSERT_EQ(layers.count(), 4u);
    // Later subviews draw over earlier ones, so the lightning has to come last to light up the
    // whole picture.
    const char* order[] = {"rainView", "gustsView", "windsView", "lightningView"};
    for (u32 i = 0; i < 4; i++)
        EXPECT_EQ(text(static_cast<KUView*>(layers.objectAtIndex(i))->name()), order[i]);
}

// The first wait is drawn from 2 to 10 seconds and later ones from 2 to 8. Several seeds are
// tried, because a single one could hit the range by luck.
TEST_F(EffectViewControllerTest, LightningComesFirstWithin2To10SecondsThenEvery2To8) {
    for (unsigned seed : {1u, 7u, 42u, 1234u}) {
        SCOPED_TRACE(seed);
        // Seeded before the effect is made, since the first wait is already set when the
        // constructor returns.
        std::srand(seed);
        Owned<RainEffectViewController> rain(static_cast<RainEffectViewController*>(effect("rain")));
        KUView* lightning = rain->lightningView();
        EXPECT_FLOAT_EQ(lightning->alpha(), 1.0f) << "the rain opens with a flash";
        float first = rain->lightningTimer();
        EXPECT_GE(first, 2.0f);
        EXPECT_LT(first, 10.0f);
        const float dt = 0.01f;
        for (int flash = 0; flash < 3; flash++) {
            float waited = 0;
            float before = rain->lightningTimer();
            // The timer counts down, so a value above the last one means that it was refilled and
            // a flash has started.
            while (rain->lightningTimer() <= before) {
                rain->update(dt);
                waited += dt;
                // Keeps the mark one step above the falling timer, so rounding can't end the loop
                // early; only the refill to 2 or more gets past it.
                before = std::min(before, rain->lightningTimer() + dt);
                // The longest wait is below 10 seconds, so 11 means that no flash came and stops
                // an endless loop.
                ASSERT_LT(waited, 11.0f);
            }
            float next = rain->lightningTimer();
            EXPECT_GE(next, 2.0f);
            EXPECT_LT(next, 8.0f);
            // The refill and the full flash happen in the same update, so alpha is 1 at this very
            // moment.
            EXPECT_NEAR(lightning->alpha(), 1.0f, 1e-6) << "flash " << flash;
            float lit = 0;
            // The limit of 1 second ends the loop if the flash never fades; the check after it
            // then fails.
            while (lightning->alpha() > 0.0f && lit < 1.0f) {
                rain->update(dt);
                lit += dt;
            }
            // Alpha is seen only once per step, so the measured fade may be off by one dt at
            // either end of 0.2 to 0.7 seconds.
            EXPECT_GE(lit, 0.2f - dt);
            EXPECT_LE(lit, 0.7f + dt);
        }
    }
}

// A new blizzard has speed 1, but restoring a dictionary without a speed sets it to 0, not back to
// that default.
TEST_F(EffectViewControllerTest, ABlizzardRestoredWithoutSpeedStandsStill) {
    Owned<BlizzardEffectViewController> still(static_cast<BlizzardEffectViewController*>(effect("blizzard")));
    Owned<KFDictionary> empty(properties({}));
    still->restoreState(empty.get());
    Owned<BlizzardEffectViewController> drifting(static_cast<BlizzardEffectViewController*>(effect("blizzard")));
    EXPECT_FLOAT_EQ(still->speed(), 0.0f);
    EXPECT_FLOAT_EQ(drifting->speed(), 1.0f);
    // Both are updated once at the fixed time, so the offsets read next are a baseline for the
    // later move.
    still->update(0.1f);
    drifting->update(0.1f);
    KFPoint stillBefore = still->snow1View()->contentOffset();
    KFPoint driftBefore = drifting->snow1View()->contentOffset();
    // Only the clock moves on, by 0.25 s, while the step passed to update stays 0.1. The expected
    // distance follows the clock.
    KFPlatform::setTimeOverride(1000.25);
    still->update(0.1f);
    drifting->update(0.1f);
    EXPECT_EQ(still->snow1View()->contentOffset().x, stillBefore.x);
    EXPECT_EQ(still->snow1View()->contentOffset().y, stillBefore.y);
    // −256 × 0.25 and −128 × 0.25, wrapped by the 128-pixel flakes.
    KFPoint driftAfter = drifting->snow1View()->contentOffset();
    // Adding 128 keeps the difference positive when the offset has wrapped: from 0 the layer goes
    // to -64, stored as 64, and 0 - 64 + 128 gives the 64 travelled.
    EXPECT_NEAR(std::fmod(driftBefore.x - driftAfter.x + 128, 128.0), 64.0, 1e-2);
    EXPECT_NEAR(std::fmod(driftBefore.y - driftAfter.y + 128, 128.0), 32.0, 1e-2);
}

// The offset is speed times time, brought into the range from 0 up to the size. At 10.5 s a speed
// of -32 gives -336, and adding three times 128 gives 48.
TEST_F(EffectViewControllerTest, ScrollOffsetsFollowTheClockAndWrap) {
    // The zero size must give 0 rather than a division by zero. The huge speeds check that
    // wrapping stays finite and in range: floats that large are whole multiples of 16, so nothing
    // remains.
    const struct {
        double t;
        float sx, sy;
        float w, h;
        float x, y;
    } rows[] = {
        {10, -32, -64, 128, 128, 64, 0},   {10.5, -32, -64, 128, 128, 48, 96},
        {1, 0, 100, 64, 64, 0, 36},        {3, 5, 7, 0, 0, 0, 0},
        {2, 1e30f, -1e30f, 16, 16, 0, 0},  {0.25, -1, -1, 1, 1, 0.75f, 0.75f},
    };
    for (const auto& row : rows) {
        KFPlatform::setTimeOverride(row.t);
        KFPoint offset = EffectViewController::scrollOffset(KFMakeSize(row.w, row.h), KFMakePoint(row.sx, row.sy));
        EXPECT_NEAR(offset.x, row.x, 1e-3) << row.t << " " << row.sx;
        EXPECT_NEAR(offset.y, row.y, 1e-3) << row.t << " " << row.sy;
        EXPECT_TRUE(offset.x >= 0 && offset.y >= 0 && (row.w == 0 || offset.x < row.w));
    }
    EXPECT_EQ(EffectViewController::cameraVisibleRect().origin.x, 0.0f) << "no game: the camera at the origin";
}

// Each layer swings 8 across and 2 down over a period of 8 seconds, the second with the sign
// reversed. At 2 s, a quarter of the way round, the first stands at x 8 and the second at -8,
// which wraps to 248.
TEST_F(EffectViewControllerTest, FogSwaysBothLayersAgainstEachOther) {
    Owned<FogEffectViewController> fog(static_cast<FogEffectViewController*>(effect("fog")));
    for (double t : {0.0, 1.0, 2.0, 5.5}) {
        KFPlatform::setTimeOverride(t);
        fog->update(0.0f);
        double a = kTwoPi * t / 8;
        // fmod keeps the sign of its argument, so 256 is added and the remainder taken again: -8
        // becomes 248, and 8 stays 8.
        auto wrap = [](double v) { return std::fmod(std::fmod(v, 256.0) + 256.0, 256.0); };
        EXPECT_NEAR(fog->fog1View()->contentOffset().x, wrap(8 * std::sin(a)), 1e-3) << t;
        EXPECT_NEAR(fog->fog1View()->contentOffset().y, wrap(2 * std::cos(a)), 1e-3) << t;
        EXPECT_NEAR(fog->fog2View()->contentOffset().x, wrap(-8 * std::sin(a)), 1e-3) << t;
        EXPECT_NEAR(fog->fog2View()->contentOffset().y, wrap(-2 * std::cos(a)), 1e-3) << t;
    }
    EXPECT_FLOAT_EQ(fog->fog1View()->foregroundColor().a, 0.3f);
    EXPECT_FLOAT_EQ(fog->fog2View()->foregroundColor().a, 0.2f);
    Owned<FogEffectViewController> dense(static_cast<FogEffectViewController*>(effect("densefog")));
    ASSERT_NE(dense->fog1View()->tileMap(), nullptr);
    EXPECT_GT(dense->fog1View()->tileMap()->tileSets()->count(), 0u);
}

// With no map, or one without tiles, there is no size to wrap by. The sway must then be zero,
// because a remainder by zero would give NaN offsets.
TEST_F(EffectViewControllerTest, AnEmptyOverlayMapSwaysByNothing) {
    TileMapView view(0, 0, 100, 100);
    KFPoint offset = EffectViewController::swayOffsetOverMap(&view, KFMakePoint(8, 2), 8);
    EXPECT_EQ(offset.x, 0.0f);
    EXPECT_EQ(offset.y, 0.0f);
    Owned<TileMap> empty(new TileMap());
    view.setTileMap(empty.get());
    offset = EffectViewController::swayOffsetOverMap(&view, KFMakePoint(8, 2), 8);
    EXPECT_EQ(offset.x, 0.0f);
    EXPECT_EQ(offset.y, 0.0f);
    // The map was declared after the view and so is destroyed first; the view lets go of it before
    // that.
    view.setTileMap(nullptr);
}

// The nexus adds up the seconds passed to update, so two updates of 1 s give an elapsed time of 2
// although the clock stands still.
TEST_F(EffectViewControllerTest, TheNexusTurnsItsWheelsAndBreathes) {
    Owned<NexusEffectViewController> nexus(static_cast<NexusEffectViewController*>(effect("nexus")));
    ASSERT_NE(nexus->colorBarsImageView(), nullptr);
    ASSERT_NE(nexus->colorWheelImageView(), nullptr);
    ASSERT_NE(nexus->hypnoWheel1ImageView(), nullptr);
    ASSERT_NE(nexus->hypnoWheel2ImageView(), nullptr);
    ASSERT_NE(nexus->starburstMaskImageView(), nullptr);
    KFMatrix maskBefore = nexus->starburstMaskImageView()->transform();
    nexus->update(1.0f);
    nexus->update(1.0f);
    const float e = 2.0f;
    EXPECT_FLOAT_EQ(nexus->elapsed(), e);
    // Reads the turn back out of the matrix. The result lies between -pi and pi, and the largest
    // angle here, 2, stays below that limit.
    auto angle = [](KUView* view) { return std::atan2(view->transform().m12, view->transform().m11); };
    EXPECT_NEAR(angle(nexus->colorWheelImageView()), e, 1e-5);
    EXPECT_NEAR(angle(nexus->hypnoWheel1ImageView()), e / 4, 1e-5);
    EXPECT_NEAR(angle(nexus->hypnoWheel2ImageView()), -e / 4, 1e-5);
    EXPECT_NEAR(nexus->colorBarsImageView()->alpha(), 0.5 + 0.5 * std::sin(e / 2), 1e-5);
    EXPECT_NEAR(nexus->colorWheelImageView()->alpha(), 0.5, 1e-6);
    // The hypno wheels breathe between 0.6 and 0.85, one by sine and the other by cosine, so they
    // don't peak together.
    EXPECT_NEAR(nexus->hypnoWheel1ImageView()->alpha(), 0.725 + 0.125 * std::sin(e), 1e-5);
    EXPECT_NEAR(nexus->hypnoWheel2ImageView()->alpha(), 0.725 + 0.125 * std::cos(e), 1e-5);
    // The mask stays as it was while the wheels behind the other views turn.
    EXPECT_TRUE(matrixIsEqual(nexus->starburstMaskImageView()->transform(), maskBefore));

    EXPECT_FALSE(nexus->isOverlayEffect());
    // Restoring can change the overlay flag that the kind starts with. The monochromatic flag
    // hides the colour bars but leaves the colour wheel showing.
    Owned<KFDictionary> state(properties({{"isOverlayEffect", yes()}, {"monochromatic", yes()}}));
    nexus->restoreState(state.get());
    EXPECT_TRUE(nexus->isOverlayEffect());
    EXPECT_TRUE(nexus->colorBarsImageView()->isHidden());
    EXPECT_FALSE(nexus->colorWheelImageView()->isHidden());
}

// The haze comes from the shared restore step, so it has to work for each kind. It is added last,
// over the effect's own layers, and with its anchor in the middle it sits at half of 300 by 200,
// which is (150, 100).
TEST_F(EffectViewControllerTest, DreamsAddTheCentredHazeToAnyEffect) {
    for (const char* name : {"rain", "fog", "densefog", "snow", "blizzard", "clouds", "nexus"}) {
        Owned<EffectViewController> made(effect(name, 300, 200));
        u32 before = made->subviews().count();
        Owned<KFDictionary> state(properties({{"isDream", yes()}}));
        made->restoreState(state.get());
        ASSERT_EQ(made->subviews().count(), before + 1) << name;
        KUImageView* haze = dynamic_cast<KUImageView*>(made->subviews().lastObject());
        ASSERT_NE(haze, nullptr) << name;
        EXPECT_EQ(text(haze->image()->name()), "DreamHaze.png");
        EXPECT_EQ(haze->size().width, 512.0f);
        EXPECT_EQ(haze->size().height, 512.0f);
        EXPECT_EQ(haze->anchor().x, 0.5f);
        EXPECT_EQ(haze->origin().x, 150.0f) << name;
        EXPECT_EQ(haze->origin().y, 100.0f) << name;
        EXPECT_EQ(haze->autoresizingMask(), 45u);
    }
    // The counterpart: a state without the dream key must not add a view.
    Owned<EffectViewController> plain(effect("snow"));
    u32 before = plain->subviews().count();
    Owned<KFDictionary> awake(properties({}));
    plain->restoreState(awake.get());
    EXPECT_EQ(plain->subviews().count(), before);
}

// Columns and rows are the tiles needed to cover the frame, rounded up, plus one. A width of 240
// needs 2 tiles of 128 and gets 3, so a layer shifted by almost a tile still leaves no gap.
TEST_F(EffectViewControllerTest, TiledLayersCoverTheFramePlusATile) {
    KGTexture* flakes = KGTexture::textureNamed(KFString("SnowFlakes1.png"));
    ASSERT_NE(flakes, nullptr);
    // The table's counts and the positions below depend on this tile size, so the test stops here
    // if the picture changes.
    ASSERT_EQ(flakes->size().width, 128.0f);
    const struct {
        float width, height;
        u32 columns, rows;
    } frames[] = {{240, 160, 3, 3}, {256, 128, 3, 2}, {1, 1, 2, 2}, {0, 0, 1, 1}};
    for (const auto& frame : frames) {
        Owned<KUScrollView> layer(EffectViewController::makeTiledLayer(KFMakeRect(0, 0, frame.width, frame.height), flakes));
        ASSERT_EQ(layer->subviews().count(), frame.columns * frame.rows) << frame.width;
        // Tiles are added so that the last one is in the bottom right corner; its place therefore
        // confirms the spacing on both axes.
        KUView* last = static_cast<KUView*>(layer->subviews().lastObject());
        EXPECT_EQ(last->origin().x, 128.0f * (frame.columns - 1));
        EXPECT_EQ(last->origin().y, 128.0f * (frame.rows - 1));
        // The content size is one tile, not the whole grid, because the picture repeats after that
        // distance and offsets wrap by it.
        EXPECT_EQ(layer->contentSize().width, 128.0f);
        EXPECT_EQ(layer->autoresizingMask(), 18u);
    }
}

// A null texture and one that was never loaded are treated alike: no tiles are laid, and the
// scroll offset stays zero although the speed isn't.
TEST_F(EffectViewControllerTest, ATextureWithoutSizeGivesALayerWithoutImagesThatStaysAtZero) {
    Owned<KGTexture> blank(new KGTexture());
    for (KGTexture* texture : {blank.get(), static_cast<KGTexture*>(nullptr)}) {
        Owned<KUScrollView> layer(EffectViewController::makeTiledLayer(KFMakeRect(0, 0, 240, 160), texture));
        EXPECT_EQ(layer->subviews().count(), 0u);
        KFPoint offset = EffectViewController::scrollOffsetForLayer(layer.get(), KFMakePoint(-32, -64));
        EXPECT_EQ(offset.x, 0.0f);
        EXPECT_EQ(offset.y, 0.0f);
    }
}

// Turns texture filtering off for tests that read pixels. The flag is global to the textures, so
// the old value is kept and put back.
class EffectDrawingTest : public EffectViewControllerTest {
protected:
    void SetUp() override {
        EffectViewControllerTest::SetUp();
        mFiltering = KGTexture::isFilteringEnabled();
        KGTexture::setFilteringEnabled(false);
    }
    void TearDown() override {
        KGTexture::setFilteringEnabled(mFiltering);
        EffectViewControllerTest::TearDown();
    }
    bool mFiltering = true;
};

// Checks the rain by statistics rather than by a fixed picture: enough pixels are clearly lighter,
// most stay near the map's colour, and none gets darker.
TEST_F(EffectDrawingTest, RainDrawsLightStreaksOverTheMap) {
    using mapviewtest::colourMap;
    using mapviewtest::gidColour;
    // Each cell has its own number and thus a known colour, so the map's colour under a rain pixel
    // can be worked out without drawing the map alone.
    Owned<TileMap> map(colourMap(8, 4, {mapviewtest::layer("Ground", mapviewtest::numberedCells(8, 4))}));
    // The effect takes the size of the main window, as in the game.
    KUWindow* window = new KUWindow(0, 0, 240, 160);
    screenNamed(KFString("mainScreen"))->addSubview(window);
    window->release();
    KFSize size = windowForScreen(nullptr)->size();
    Owned<KUView> root(new KUView(0, 0, size.width, size.height));
    root->setBackgroundColor(0, 0, 0, 0);
    TileMapView* mapView = new TileMapView(0, 0, size.width, size.height);
    mapView->setTileMap(map.get());
    root->addSubview(mapView);
    mapView->release();
    // The constructor draws the first lightning wait, so the seed has to be set before the effect
    // is made.
    std::srand(3);
    RainEffectViewController* rain =
        static_cast<RainEffectViewController*>(EffectViewController::effectNamed(KFString("rain")));
    // The effect has taken its size by now, so the screens can go; the drawing goes through the
    // separate root view.
    removeAllScreens();
    // Added after the map view, so the rain is drawn on top of it.
    root->addSubview(rain);
    rain->release();
    ASSERT_GT(rain->lightningTimer(), 2.5f) << "seed 3 keeps the sky dark through the fade";
    EXPECT_EQ(rain->rainView()->size().width, size.width);
    EXPECT_EQ(rain->rainView()->frame().origin.x, 0.0f);
    // Long enough for the opening flash to fade, and shorter than the wait checked above, so no
    // second flash lights the frame.
    step(root.get(), 2.1f, 0.05f);
    EXPECT_FLOAT_EQ(rain->lightningView()->alpha(), 0.0f);

    setClearColor(0, 0, 0, 0);
    clearBuffers(1 | 2 | 4);
    root->draw();
    writeFrame("rain_over_map");
    // Streaks lighten a pixel a lot, the wind wisps a little; nothing darkens the map.
    int streaks = 0, nearlyMap = 0, darker = 0;
    for (int y = 0; y < int(size.height); y++) {
        for (int x = 0; x < int(size.width); x++) {
            // Tiles are 16 pixels wide and the 8 by 4 map repeats across the view. Pixel (20, 40)
            // is in column 1 and row 2, which gives 1 + 1 + 16 = 18.
            Rgba under = gidColour(1 + (x / 16) % 8 + ((y / 16) % 4) * 8);
            Rgba seen = readPixel(x, y);
            int lift = (seen.r + seen.g + seen.b) - (under.r + under.g + under.b);
            streaks += lift > 120 ? 1 : 0;
            // Adds up absolute differences, so that a rise in one channel can't hide a drop in
            // another, as it could in the plain sum above.
            nearlyMap += std::abs(seen.r - under.r) + std::abs(seen.g - under.g) + std::abs(seen.b - under.b) <= 60;
            // The small allowance absorbs rounding in the blending, which could otherwise count as
            // darkening.
            darker += lift < -3 ? 1 : 0;
        }
    }
    // For 240 by 160 there are 38400 pixels, so the limits below mean more than 384 and fewer than
    // 9600 streak pixels, with over 19200 close to the map.
    int pixels = int(size.width * size.height);
    EXPECT_GT(streaks, pixels / 100) << "rain shows";
    EXPECT_LT(streaks, pixels / 4) << "rain is streaks, not a sheet";
    EXPECT_GT(nearlyMap, pixels / 2) << "the map shows through";
    EXPECT_EQ(darker, 0) << "rain and wind only lighten";
}
