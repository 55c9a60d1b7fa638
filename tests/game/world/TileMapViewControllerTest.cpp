/*
 * Checks the controller that stacks a tile map's layers and the sprites into five groups of views,
 * from back to front. The fixture loads a controller from a small interface file; a test gives it
 * a map and sprites, steps a frame, and then inspects the view tree or reads drawn pixels. Sprites
 * and controller refer to each other: a sprite's layer picks the view it lives in, and the
 * controller tells the sprite whether it is on screen. A sprite therefore needs a stepped frame
 * before it is drawn. The last two tests use the shipped village map in place of made-up ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "foundation/KFEnvironment.h"
#include "foundation/KFSet.h"
#include "game/world/Sprite.h"
#include "game/world/TileLayer.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapView.h"
#include "game/world/TileMapViewController.h"
#include "graphics/KGTexture.h"
#include "support/MapViewTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "support/WorldTestSupport.h"
#include "ui/KUScrollView.h"

using namespace worldtest;
using mapviewtest::colourMap;
using mapviewtest::gidColour;
using mapviewtest::layer;

namespace {

const float kPi = 3.14159265f;

// A null filter counts as no layers. The names are sorted because a set promises no order, and the
// expected lists must be written in the same byte order.
std::vector<std::string> layerNamesIn(KFSet* filter) {
    std::vector<std::string> names;
    if (!filter)
        return names;
    KFArray layers = filter->allObjects();
    for (u32 i = 0; i < layers.count(); i++)
        names.push_back(text(static_cast<TileLayer*>(layers.objectAtIndex(i))->name()));
    std::sort(names.begin(), names.end());
    return names;
}

// A plain sprite of one colour over a rectangle, in the map's layer 2 unless moved.
Sprite* spriteAt(float x, float y, float width, float height, Rgba colour) {
    // The caller owns the sprite; adding it to a controller does not take that reference over.
    // Colour parts go from 0 to 255 down to 0 to 1.
    Sprite* sprite = new Sprite();
    sprite->setOrigin(x, y);
    sprite->setSize(width, height);
    sprite->setBackgroundColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
    return sprite;
}

// Compares with a tolerance, since the sine and cosine of a float near a quarter turn don't come
// out as exact zeros and ones.
bool matricesNear(const KFMatrix& a, const KFMatrix& b) {
    for (int i = 0; i < 16; i++) {
        if (std::fabs(a.elements()[i] - b.elements()[i]) > 1e-5f)
            return false;
    }
    return true;
}

} // namespace

class TileMapViewControllerTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Filtering and reflections are settings shared by the whole process, so their old values
        // are kept here and put back in TearDown for the tests that run later.
        mFiltering = KGTexture::isFilteringEnabled();
        // Pixels are compared with exact colours, which blending between neighbouring texels would
        // spoil.
        KGTexture::setFilteringEnabled(false);
        mReflections = spriteReflectionsEnabled();
        setSpriteReflectionsEnabled(false);
        mController = new TileMapViewController(fixture("MapScreen.kinterface"));
        // Called for its effect: the tests ask for the layer views straight away, so the interface
        // has to be loaded and the view shown as appearing first.
        mController->view();
        mController->viewWillAppear(false);
    }
    void TearDown() override {
        mController->release();
        KGTexture::setFilteringEnabled(mFiltering);
        setSpriteReflectionsEnabled(mReflections);
    }

    // As the application does: the controller, then the view tree with its sprites.
    void stepFrame() {
        // The controller goes first, so the shake and the world's size are settled before the
        // sprites, updated with the view tree, ask whether they are visible.
        mController->update(1.0f / 60);
        mController->view()->update(1.0f / 60);
    }

    // Holds the reference from new, which TearDown releases.
    TileMapViewController* mController = nullptr;
    bool mFiltering = true;
    bool mReflections = true;
};

// Each group has its tile view at 2 * i and its sprite view directly after it. Subviews draw in
// order, so the sprites of group 2, at place 5, lie over tile view 2 at place 4 and under tile
// view 3 at place 6.
TEST_F(TileMapViewControllerTest, BuildsTenLayerViewsInsideTheRotationViewBackToFront) {
    KUView* rotation = mController->worldRotationView();
    ASSERT_TRUE(rotation);
    ASSERT_EQ(mController->worldView(), rotation->superview());
    ASSERT_EQ(rotation->subviews().count(), 10u);
    for (u32 i = 0; i < 5; i++) {
        KUView* tiles = static_cast<KUView*>(rotation->subviews().objectAtIndex(2 * i));
        KUView* sprites = static_cast<KUView*>(rotation->subviews().objectAtIndex(2 * i + 1));
        EXPECT_EQ(text(tiles->name()), "layerTileMapView" + std::to_string(i));
        EXPECT_EQ(text(sprites->name()), "layerSpriteScrollView" + std::to_string(i));
        EXPECT_EQ(tiles, mController->layerTileMapView(i));
        EXPECT_EQ(sprites, mController->layerSpriteView(i));
        // Centred on their anchors over the whole 240 × 160 screen.
        EXPECT_EQ(tiles->frame().origin.x, 0.0f);
        EXPECT_EQ(sprites->frame().size.height, 160.0f);
        EXPECT_EQ(sprites->autoresizingMask(), 18u);
        EXPECT_FALSE(sprites->clipsToBounds());
    }
}

// The five views show the same map and differ only in their layer filter. Matching ignores case
// and looks at the start of the name: "OverlayRoof" goes with the overlays although it contains
// "Roof". "Collision" matches no group, so it is in none of the filters.
TEST_F(TileMapViewControllerTest, LayersGoToTheGroupOfTheirFirstMatchingPrefix) {
    struct Case {
        std::vector<const char*> layers;
        // The sorted layer names of each of the five views; an empty group hides its view.
        std::vector<std::vector<std::string>> groups;
    } cases[] = {
        {{"Ground", "GroundDetail", "Overlay1", "Lighting", "Collision", "RoofA"},
         {{}, {}, {"Ground", "GroundDetail"}, {"Lighting", "Overlay1"}, {"RoofA"}}},
        {{"OverlayRoof"}, {{}, {}, {}, {"OverlayRoof"}, {}}},
        {{"BACKGROUND", "underwaterWeeds", "Shadows", "roof"}, {{"BACKGROUND"}, {"underwaterWeeds"}, {}, {"Shadows"}, {"roof"}}},
        {{}, {{}, {}, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        std::vector<mapviewtest::TestLayer> layers;
        for (const char* name : c.layers)
            layers.push_back(layer(name, {1}));
        Owned<TileMap> map(colourMap(1, 1, layers));
        mController->setTileMap(map.get());
        for (u32 i = 0; i < 5; i++) {
            TileMapView* view = mController->layerTileMapView(i);
            EXPECT_EQ(view->tileMap(), map.get());
            EXPECT_EQ(layerNamesIn(view->layerFilter()), c.groups[i]) << "view " << i;
            EXPECT_EQ(view->isHidden(), c.groups[i].empty()) << "view " << i;
        }
    }
}

// A sprite's setLayer reaches the controller by itself once the sprite has been added, which is
// why the views change below without a further call.
TEST_F(TileMapViewControllerTest, SpritesMoveBetweenLayerViewsOnlyWhenTheirLayerChanges) {
    Owned<Sprite> first(spriteAt(0, 0, 8, 8, Rgba{255, 0, 0, 255}));
    Owned<Sprite> second(spriteAt(0, 0, 8, 8, Rgba{0, 0, 255, 255}));
    mController->addSprite(first.get());
    EXPECT_EQ(first->spriteManager(), mController);
    EXPECT_EQ(first->superview(), mController->layerSpriteView(2));
    first->setLayer(4);
    EXPECT_EQ(first->superview(), mController->layerSpriteView(4));
    EXPECT_EQ(mController->layerSpriteView(2)->subviews().count(), 0u);
    // The same layer again changes nothing, not even the order within the view.
    second->setLayer(4);
    mController->addSprite(second.get());
    mController->spriteLayerDidChange(first.get());
    EXPECT_EQ(mController->layerSpriteView(4)->subviews().objectAtIndex(0), first.get());
    // Layers from scripts outside the five count as the nearest.
    first->setLayer(9);
    EXPECT_EQ(first->superview(), mController->layerSpriteView(4));
    first->setLayer(-3);
    EXPECT_EQ(first->superview(), mController->layerSpriteView(0));
    EXPECT_EQ(mController->sprites()->count(), 2u);
    // Removal undoes both links, the manager and the superview, while the test's own reference
    // keeps the sprite alive.
    mController->removeSprite(first.get());
    EXPECT_EQ(first->spriteManager(), nullptr);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(mController->sprites()->count(), 1u);
    mController->removeAllSprites();
    EXPECT_EQ(second->superview(), nullptr);
    EXPECT_EQ(mController->sprites()->count(), 0u);
}

// The test is on the sprite's origin, not its extent. With a 240 × 160 world, x may run from -32
// to 272 and y up to 192, both ends included.
TEST_F(TileMapViewControllerTest, SpritesCountAsOnScreenWithin32PointsOfTheWorldView) {
    Owned<Sprite> sprite(spriteAt(0, 0, 8, 8, Rgba{255, 0, 0, 255}));
    mController->addSprite(sprite.get());
    struct Case {
        float x, y, offsetX;
        bool visible;
    } cases[] = {
        {-33, 0, 0, false}, {-32, 0, 0, true},  {272, 0, 0, true},   {273, 0, 0, false},
        {0, 192, 0, true},  {0, -33, 0, false}, {67, 0, 100, false}, {68, 0, 100, true},
    };
    for (const Case& c : cases) {
        sprite->setOrigin(c.x, c.y);
        // The scroll offset is taken off before the check: with an offset of 100, x = 68 lands on
        // -32 and counts, while x = 67 lands on -33 and doesn't. No frame is stepped in between,
        // so the answer must come from the current positions.
        mController->layerSpriteView(2)->setContentOffset(c.offsetX, 0);
        EXPECT_EQ(mController->isSpriteVisible(sprite.get()), c.visible) << c.x << ", " << c.y << " offset " << c.offsetX;
    }
}

TEST_F(TileMapViewControllerTest, ShakeMovesTheMiddleLayersWithinItsMagnitudeAndReturnsToRest) {
    // Tile views 1 to 4 shake, but only sprite views 1 and 2 do. The farthest group and the
    // sprites of the two front groups stay still.
    std::vector<KUView*> shaking = {mController->layerTileMapView(1), mController->layerTileMapView(2),
                                    mController->layerTileMapView(3), mController->layerTileMapView(4),
                                    mController->layerSpriteView(1),  mController->layerSpriteView(2)};
    std::vector<KUView*> still = {mController->layerTileMapView(0), mController->layerSpriteView(0),
                                  mController->layerSpriteView(3), mController->layerSpriteView(4)};
    // One resting point serves for the whole list, since the layer views share the same origin
    // when nothing shakes.
    KFPoint rest = shaking[0]->origin();
    // A fixed seed gives std::rand the same sequence on each run, so the check on the largest
    // movement below doesn't depend on chance.
    std::srand(7);
    mController->setShakeMagnitude(4, 0);
    float largest = 0;
    for (int frame = 0; frame < 200; frame++) {
        mController->update(1.0f / 60);
        float dx = shaking[0]->origin().x - rest.x;
        largest = std::fmax(largest, std::fabs(dx));
        for (KUView* view : shaking) {
            // The small extra allows for float rounding in the subtraction. The views must also
            // move together, or the layers would come apart at their edges, and only sideways.
            ASSERT_LE(std::fabs(view->origin().x - rest.x), 4.0f + 1e-4f);
            ASSERT_NEAR(view->origin().x, shaking[0]->origin().x, 1e-4f);
            ASSERT_EQ(view->origin().y, rest.y);
        }
        for (KUView* view : still)
            ASSERT_EQ(view->origin().x, rest.x);
    }
    // Without this the limits above would also pass for a shake that never moved. Over 200 frames
    // it must get past three quarters of its magnitude.
    EXPECT_GT(largest, 3.0f);
    // Setting the magnitude to 0 is not enough by itself: the next update is what the test relies
    // on to bring the views back.
    mController->setShakeMagnitude(0, 0);
    mController->update(1.0f / 60);
    for (KUView* view : shaking)
        EXPECT_NEAR(view->origin().x, rest.x, 1e-4f);
}

TEST_F(TileMapViewControllerTest, TurningTheWorldGrowsItAndKeepsSpritesUpright) {
    Owned<Sprite> sprite(spriteAt(10, 10, 8, 8, Rgba{255, 0, 0, 255}));
    mController->addSprite(sprite.get());
    KUView* world = mController->worldView();
    mController->update(1.0f / 60);
    EXPECT_TRUE(mController->isWorldUnrotated());
    EXPECT_EQ(world->size().width, 240.0f);

    // The test turns the view directly; the controller picks the rotation up from its transform in
    // the next update.
    mController->worldRotationView()->setTransform(matrixWithRotation(kPi / 2, 0, 0, 1));
    mController->update(1.0f / 60);
    EXPECT_FALSE(mController->isWorldUnrotated());
    // A turned 240 × 160 world would leave the corners of the screen bare. A square of 1024 is far
    // longer than the screen's diagonal of about 288, so it covers the screen at any angle.
    EXPECT_EQ(world->size().width, 1024.0f);
    EXPECT_EQ(world->size().height, 1024.0f);
    // Half of 240 × 160, so the larger world stays centred on the screen.
    EXPECT_EQ(world->origin().x, 120.0f);
    EXPECT_EQ(world->origin().y, 80.0f);
    // The opposite quarter turn on the sprite cancels the one on the world, which leaves it
    // upright.
    EXPECT_TRUE(matricesNear(sprite->transform(), matrixWithRotation(-kPi / 2, 0, 0, 1)));

    mController->worldRotationView()->setTransform(KFMatrixIdentity);
    mController->update(1.0f / 60);
    EXPECT_TRUE(mController->isWorldUnrotated());
    EXPECT_EQ(world->size().width, 240.0f);
    EXPECT_EQ(world->size().height, 160.0f);
}

TEST_F(TileMapViewControllerTest, ALayerTwoSpriteLiesAboveTheGroundAndBelowTheOverlay) {
    std::vector<u16> ground(8 * 4, 1);
    std::vector<u16> overlay(8 * 4, 0);
    // Index 2 is row 0, column 2, so the overlay covers x from 32 to 47. The sprite spans 16 to
    // 63, which leaves it visible on both sides of that tile.
    overlay[2] = 2;
    Owned<TileMap> map(colourMap(8, 4, {layer("Ground", ground), layer("Overlay", overlay)}));
    mController->setTileMap(map.get());
    const Rgba magenta = {255, 0, 255, 255};
    Owned<Sprite> sprite(spriteAt(16, 0, 48, 16, magenta));
    mController->addSprite(sprite.get());
    // Sprites draw once their manager has said they are on screen.
    stepFrame();
    mController->view()->draw();
    // From left to right: bare ground, sprite over ground, overlay over sprite, sprite again, and
    // bare ground past its end. Overlay cells of 0 let what lies below show through.
    EXPECT_TRUE(rectIs(0, 0, 16, 16, gidColour(1)));
    EXPECT_TRUE(rectIs(16, 0, 16, 16, magenta));
    EXPECT_TRUE(rectIs(32, 0, 16, 16, gidColour(2)));
    EXPECT_TRUE(rectIs(48, 0, 16, 16, magenta));
    EXPECT_TRUE(rectIs(64, 0, 16, 16, gidColour(1)));
    writeFrame("tile_map_view_controller_layers");
}

TEST_F(TileMapViewControllerTest, SortingPutsTheLowerDrawOrderBehind) {
    const Rgba red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255};
    Owned<Sprite> front(spriteAt(0, 0, 16, 16, red));
    Owned<Sprite> back(spriteAt(0, 0, 16, 16, green));
    Owned<Sprite> middle(spriteAt(0, 0, 16, 16, blue));
    front->setDrawOrder(5);
    back->setDrawOrder(-2);
    middle->setDrawOrder(3);
    mController->addSprite(front.get());
    mController->addSprite(back.get());
    mController->addSprite(middle.get());
    stepFrame();
    mController->view()->draw();
    // A draw order has no effect by itself, even after a stepped frame: the sprite added last, the
    // blue one, is still on top. Only sortSprites rearranges the subviews.
    EXPECT_EQ(readPixel(8, 8), blue);
    mController->sortSprites();
    const KFArray& order = mController->layerSpriteView(2)->subviews();
    EXPECT_EQ(order.objectAtIndex(0), back.get());
    EXPECT_EQ(order.objectAtIndex(1), middle.get());
    EXPECT_EQ(order.objectAtIndex(2), front.get());
    mController->view()->draw();
    EXPECT_EQ(readPixel(8, 8), red);
}

// Each row: the sprites' draw orders in the order they are added, and the order the sort leaves
// them in (indices into the first list). The sprites are added from the highest address down,
// so an order that followed addresses would turn every tie round.
TEST_F(TileMapViewControllerTest, EqualDrawOrdersKeepTheOrderTheSpritesWereAddedIn) {
    struct Row {
        std::vector<s32> drawOrders;
        std::vector<u32> sorted;
    };
    // In the second row the two zeros, at 1 and 3, come before the two fives, at 0 and 2, and each
    // pair keeps its order. In the last, the twos come first (1, 2, 4), then the sevens (0, 5),
    // then the nine (3).
    const Row rows[] = {
        {{0, 0, 0}, {0, 1, 2}},
        {{5, 0, 5, 0}, {1, 3, 0, 2}},
        {{3, 3, -1, 3}, {2, 0, 1, 3}},
        {{7, 2, 2, 9, 2, 7}, {1, 2, 4, 0, 5, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.drawOrders));
        std::vector<Sprite*> sprites;
        for (size_t i = 0; i < row.drawOrders.size(); i++)
            sprites.push_back(spriteAt(0, 0, 16, 16, Rgba{0, 0, 0, 255}));
        std::sort(sprites.begin(), sprites.end(), std::greater<Sprite*>());
        for (size_t i = 0; i < sprites.size(); i++) {
            // The colour encodes the index, so the pixel read later tells which sprite is in
            // front: index 3 has red 120 and blue 135. This works for up to seven sprites in a
            // row; an eighth would need 280.
            sprites[i]->setBackgroundColor(40 * i / 255.0f, 1.0f, (255 - 40 * i) / 255.0f, 1.0f);
            sprites[i]->setDrawOrder(row.drawOrders[i]);
            mController->addSprite(sprites[i]);
        }
        // A second sort, as the next frame makes, keeps what the first gave.
        for (int pass = 0; pass < 2; pass++) {
            mController->sortSprites();
            const KFArray& order = mController->layerSpriteView(2)->subviews();
            ASSERT_EQ(order.count(), u32(row.sorted.size()));
            for (size_t i = 0; i < row.sorted.size(); i++)
                EXPECT_EQ(order.objectAtIndex(u32(i)), sprites[row.sorted[i]]) << "place " << i << ", pass " << pass;
        }
        stepFrame();
        mController->view()->draw();
        const u32 front = row.sorted.back();
        EXPECT_EQ(readPixel(8, 8), (Rgba{u8(40 * front), 255, u8(255 - 40 * front), 255}));
        // The rows share one controller, and the count checked after sorting only fits if the
        // previous row's sprites are gone.
        for (Sprite* sprite : sprites) {
            mController->removeSprite(sprite);
            sprite->release();
        }
    }
}

TEST_F(TileMapViewControllerTest, SpritesThatOutliveTheControllerForgetIt) {
    Owned<Sprite> sprite(spriteAt(0, 0, 8, 8, Rgba{255, 0, 0, 255}));
    TileMapViewController* controller = new TileMapViewController(fixture("MapScreen.kinterface"));
    controller->addSprite(sprite.get());
    // Drops the test's only reference to this controller while the sprite lives on. The sprite
    // must not keep it alive, nor go on pointing at it.
    controller->release();
    EXPECT_EQ(sprite->spriteManager(), nullptr);
    // Its next update asks nobody.
    sprite->update(1.0f / 60);
    // With no manager to ask, a sprite counts as visible.
    EXPECT_TRUE(sprite->isVisible());
}

// Without the world views there is nothing to hold layers or sprites, yet each of the calls below
// must still return normally. Visibility is false here, as there is no world view to measure
// against.
TEST_F(TileMapViewControllerTest, AnInterfaceWithoutTheWorldViewsBuildsNoLayers) {
    Owned<TileMapViewController> controller(new TileMapViewController(fixture("nowhere.kinterface")));
    controller->view();
    EXPECT_EQ(controller->worldView(), nullptr);
    EXPECT_EQ(controller->layerTileMapView(0), nullptr);
    Owned<TileMap> map(colourMap(1, 1, {layer("Ground", {1})}));
    controller->setTileMap(map.get());
    Owned<Sprite> sprite(spriteAt(0, 0, 8, 8, Rgba{255, 0, 0, 255}));
    controller->addSprite(sprite.get());
    sprite->setLayer(3);
    controller->update(1.0f / 60);
    controller->sortSprites();
    EXPECT_FALSE(controller->isSpriteVisible(sprite.get()));
    controller->removeSprite(sprite.get());
}

TEST_F(TileMapViewControllerTest, TheShippedVillageFillsTheScreenWithItsLayers) {
    Owned<TileMap> village(new TileMap(KFString("DerwentVillage.ktilemap")));
    // A file that can't be loaded gives an empty map instead of an error, so this stops the test
    // at the cause and not at a missing pixel later.
    ASSERT_GT(village->layerCount(), 3u);
    mController->setTileMap(village.get());
    // The base and the ground in the ground's view, overlay and roof in theirs; nothing in the
    // far background (its cells would drift from the cells they name), the collision layer in
    // none.
    for (u32 i = 0; i < 5; i++)
        EXPECT_EQ(mController->layerTileMapView(i)->isHidden(), i <= 1) << i;
    for (u32 i = 0; i < 5; i++)
        mController->layerTileMapView(i)->setContentOffset(40, 24);
    stepFrame();
    mController->view()->draw();
    // The base layer leaves no hole: every pixel of the screen is opaque.
    for (int y = 0; y < 160; y += 4) {
        for (int x = 0; x < 240; x += 4)
            ASSERT_EQ(readPixel(x, y).a, 255) << x << ", " << y;
    }
    writeFrame("tile_map_view_controller_village");
}

// The game screen stretched to the content a window of another shape gives it (320 x 200 at
// the least scale of 2 gives 160 x 100; 16 : 9 gives 320 x 180; 1001 x 751 gives 251 x 188).
// The layer views were once sized to the stretched screen inside a world view still at the
// designed 240 x 160, then shrank again with it: at 160 x 100 the map filled a 112 x 62
// corner. Every layer view covers the whole content, and the shipped village, drawn, leaves no
// pixel of it empty.
TEST_F(TileMapViewControllerTest, TheGameScreensMapFillsContentOfEveryShape) {
    Owned<TileMap> village(new TileMap(KFString("DerwentVillage.ktilemap")));
    ASSERT_GT(village->layerCount(), 0u);
    const KFSize contents[] = {KFMakeSize(160, 100), KFMakeSize(320, 180), KFMakeSize(251, 188)};
    for (const KFSize& content : contents) {
        SCOPED_TRACE(testing::Message() << content.width << " x " << content.height);
        Owned<TileMapViewController> game(
            new TileMapViewController(KFEnvironment::sharedEnvironment()->pathForResource(KFString("Game.kinterface"))));
        KUView* root = game->view();
        ASSERT_NE(root, nullptr);
        // The size changes after the view has loaded and before it appears, the point at which a
        // stretched screen and a world still at its designed size could disagree.
        root->setSize(content.width, content.height);
        game->viewWillAppear(false);
        game->setTileMap(village.get());
        // More than one frame, so that a size which an update changes again shows up in the
        // checks.
        for (int i = 0; i < 3; i++) {
            game->update(1.0f / 60);
            root->update(1.0f / 60);
        }
        // Uses the controller's own group count. The tests above write 5 and 10 out, so a change
        // to the number of groups has to be carried over to them.
        for (u32 i = 0; i < TileMapViewController::kLayerGroupCount; i++) {
            TileMapView* tiles = game->layerTileMapView(i);
            // The view's own rectangle is expressed in the root's coordinates, which takes in the
            // views between them. It may be larger than the content but must not fall short on any
            // side.
            KFRect frame = tiles->convertRectToView(KFMakeRect(0, 0, tiles->size().width, tiles->size().height), root);
            EXPECT_LE(frame.origin.x, 0.0f) << i;
            EXPECT_LE(frame.origin.y, 0.0f) << i;
            EXPECT_GE(frame.origin.x + frame.size.width, content.width) << i;
            EXPECT_GE(frame.origin.y + frame.size.height, content.height) << i;
        }
        // Clearing to alpha 0 removes what the previous size drew, so a sampled pixel that nothing
        // covers can't pass as opaque.
        setClearColor(0, 0, 0, 0);
        clearBuffers(1 | 2 | 4);
        root->draw();
        // Gaps are counted and checked once, so a failure says how much is bare instead of
        // reporting each pixel. Every third pixel is sampled: 54 × 34 = 1836 of them at 160 × 100.
        int empty = 0;
        for (int y = 0; y < int(content.height); y += 3)
            for (int x = 0; x < int(content.width); x += 3)
                empty += readPixel(x, y).a != 255;
        EXPECT_EQ(empty, 0);
    }
}
