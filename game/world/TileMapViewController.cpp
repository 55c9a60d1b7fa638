/*
 * Shows a tile map with sprites between its layers, as ten stacked views inside one rotation view:
 * for each group of layers a tile view, then a sprite view. Layer names choose the group, and each
 * tile view gets the same map with a filter holding its group's layers. Sprites are held in one
 * array, which keeps them even while there are no views, and are also subviews of the sprite view
 * for their layer. Each update inverts the world's turning for the sprites, then sizes the world
 * view, then moves the shaken views. Sprites, a map or a layer change may arrive before the views
 * exist, so methods test the view pointers first.
 */
#include "game/world/TileMapViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "foundation/KFRandomGenerator.h"
#include "foundation/KFRef.h"
#include "foundation/KFSet.h"
#include "game/world/Camera.h"
#include "game/world/Sprite.h"
#include "game/world/TileLayer.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapView.h"
#include "ui/KUScrollView.h"

namespace {
// The side of the world view while it turns: enough to cover the screen at any angle.
const float kRotatedWorldSide = 1024.0f;
// How far outside the world view a sprite still counts as on screen.
const float kVisibleMargin = 32.0f;
const u32 kFlexibleSize = KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleHeight;
const s32 kReflectionLayer = 1;

// Layer-name prefixes by group, in the order they are tested: "overlayRoof" is an overlay.
struct GroupPrefix {
    const char* prefix;
    u32 group;
};
const GroupPrefix kGroupPrefixes[] = {
    {"overlay", 3}, {"lighting", 3}, {"shadows", 3}, {"underwater", 1}, {"background", 0}, {"ground", 2}, {"roof", 4},
};

typedef std::pair<const KFObject*, u32> SortPlace;

// The places the sprites of the view being sorted stood in before the sort, by address.
thread_local const std::vector<SortPlace>* tSortPlaces = nullptr;

// std::less orders any two pointers consistently, which the built-in comparison does not promise
// for unrelated objects. The sort in sortSprites and the search in placeBeforeSort must both use
// this order.
bool addressBefore(const SortPlace& a, const SortPlace& b) {
    return std::less<const KFObject*>()(a.first, b.first);
}

// A binary search, so the table must already be sorted by addressBefore. A view that is not in the
// table, or a call outside a sort, gives place 0.
u32 placeBeforeSort(const KFObject* view) {
    if (!tSortPlaces) {
        return 0;
    }
    SortPlace key(view, 0);
    auto found = std::lower_bound(tSortPlaces->begin(), tSortPlaces->end(), key, addressBefore);
    return found != tSortPlaces->end() && found->first == view ? found->second : 0;
}

// Ties keep the order the sprites stood in (at first, the order they were added), never their
// addresses, which differ from run to run: overlapping sprites of one depth show the same one in
// front in every run, and the sort's random pivots take the same numbers from the generator the
// game draws from.
s32 compareDrawOrder(KFObject* a, KFObject* b) {
    s32 left = static_cast<KUView*>(a)->drawOrder();
    s32 right = static_cast<KUView*>(b)->drawOrder();
    if (left != right) {
        return left < right ? -1 : 1;
    }
    if (a == b) {
        return 0;
    }
    // Each subview has its own index in the table, so two different views of one draw order have
    // different places. Sprites of draw order 5 that stood at places 2 and 7 come out in that
    // order again.
    return placeBeforeSort(a) < placeBeforeSort(b) ? -1 : 1;
}

bool nearlyIdentity(const KFMatrix& m) {
    const float* e = m.elements();
    for (int i = 0; i < 16; i++) {
        // In sixteen elements laid out flat, the diagonal of a 4 × 4 matrix is at 0, 5, 10 and 15,
        // the multiples of 5.
        float expected = (i % 5 == 0) ? 1.0f : 0.0f;
        // The comparison is negated so that an element that is not a number fails it too, and the
        // matrix counts as turned.
        if (!(std::fabs(e[i] - expected) <= 1e-6f)) {
            return false;
        }
    }
    return true;
}

// The inverse's turning without its displacement.
KFMatrix counterRotation(const KFMatrix& combined) {
    // The elements m41 to m43, which hold the displacement, keep the identity's values. A sprite
    // given this matrix turns about its own place; with the whole inverse it would also be carried
    // off by the world's displacement.
    KFMatrix inverse = matrixInverse(combined);
    KFMatrix counter = KFMatrixIdentity;
    counter.m11 = inverse.m11, counter.m12 = inverse.m12, counter.m13 = inverse.m13, counter.m14 = inverse.m14;
    counter.m21 = inverse.m21, counter.m22 = inverse.m22, counter.m23 = inverse.m23, counter.m24 = inverse.m24;
    counter.m31 = inverse.m31, counter.m32 = inverse.m32, counter.m33 = inverse.m33, counter.m34 = inverse.m34;
    counter.m44 = inverse.m44;
    // update takes mWorldUnrotated from this flag, so it has to be worked out again from the
    // elements just written over the copied identity.
    counter.isIdentity = nearlyIdentity(counter);
    counter.isStale = true;
    return counter;
}

void moveBy(KUView* view, float dx, float dy) {
    if (view) {
        KFPoint origin = view->origin();
        view->setOrigin(origin.x + dx, origin.y + dy);
    }
}

// A value in [−1, 1) from one draw of the C library's generator.
float shakeFactor() {
    // A unit value of 0 gives −1, 0.25 gives −0.5 and 0.5 gives 0.
    return 2.0f * KFRandomGenerator::unitValue(u32(std::rand())) - 1.0f;
}
} // namespace

TileMapViewController::TileMapViewController(const KFString& interfaceFile)
    : KUViewController(interfaceFile), mWorldView(nullptr), mWorldRotationView(nullptr), mWorldUnrotated(true),
      mTileMap(nullptr), mSprites(64), mShakeOffset(KFMakePoint(0.0f, 0.0f)),
      mShakeMagnitude(KFMakePoint(0.0f, 0.0f)), mCounterRotation(KFMatrixIdentity) {
    for (u32 i = 0; i < kLayerGroupCount; i++) {
        mLayerTileMapViews[i] = nullptr;
        mLayerSpriteViews[i] = nullptr;
    }
}

KFString TileMapViewController::className() const {
    return KFString("TileMapViewController");
}

// Views.

void TileMapViewController::viewDidLoad() {
    KUViewController::viewDidLoad();
    KUView* root = view();
    mWorldView = root->viewWithObjectID("worldView");
    mWorldRotationView = mWorldView ? mWorldView->viewWithObjectID("worldRotationView") : nullptr;
    if (!mWorldRotationView) {
        // Clearing this too keeps both world pointers set or both null. Other methods test just
        // one of them and then use the layer views without a further test.
        mWorldView = nullptr;
        return;
    }
    KFSize size = root->size();
    for (u32 i = 0; i < kLayerGroupCount; i++) {
        auto tiles = KFRef<TileMapView>::adopt(new TileMapView(0.0f, 0.0f, size.width, size.height));
        tiles->setName(KFString::stringWithFormat("layerTileMapView%u", i));
        tiles->setAnchor(0.5f, 0.5f);
        tiles->setAutoresizingMask(kFlexibleSize);
        tiles->setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
        // Group i takes places 2i and 2i + 1. The ground tiles (group 2) are at 4 and their
        // sprites at 5, under the overlay tiles at 6.
        mWorldRotationView->insertSubviewAtIndex(tiles, 2 * i);
        // The member is a plain pointer, and the local reference ends with this pass of the loop.
        // The view then lives on through the view tree, which is why viewWillUnload clears these
        // members.
        mLayerTileMapViews[i] = tiles;

        auto sprites = KFRef<KUScrollView>::adopt(new KUScrollView(0.0f, 0.0f, size.width, size.height));
        sprites->setName(KFString::stringWithFormat("layerSpriteScrollView%u", i));
        sprites->setAnchor(0.5f, 0.5f);
        sprites->setAutoresizingMask(kFlexibleSize);
        sprites->setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
        sprites->setClipsToBounds(false);
        // The camera moves these; scroll bars over the map would only show its workings.
        sprites->setShowsHorizontalScrollIndicator(false);
        sprites->setShowsVerticalScrollIndicator(false);
        mWorldRotationView->insertSubviewAtIndex(sprites, 2 * i + 1);
        mLayerSpriteViews[i] = sprites;
    }
    // A map set before the view existed is sorted into the new views now.
    if (mTileMap) {
        assignLayerViews();
    }
}

void TileMapViewController::viewWillUnload() {
    forgetViews();
    KUViewController::viewWillUnload();
}

void TileMapViewController::forgetViews() {
    mWorldView = nullptr;
    mWorldRotationView = nullptr;
    for (u32 i = 0; i < kLayerGroupCount; i++) {
        mLayerTileMapViews[i] = nullptr;
        mLayerSpriteViews[i] = nullptr;
    }
}

void TileMapViewController::viewWillAppear(bool animated) {
    KUViewController::viewWillAppear(animated);
    // The world view first takes the screen's size (it may still have the designed one, when the
    // screen was stretched to a window of another shape): the layer views sized below would
    // otherwise change again with it at the first update.
    if (mWorldView && mWorldRotationView) {
        fitWorldView(mWorldUnrotated);
    }
    KFSize size = view()->size();
    for (u32 i = 0; i < kLayerGroupCount; i++) {
        KUView* pair[2] = {mLayerTileMapViews[i], mLayerSpriteViews[i]};
        for (KUView* layerView : pair) {
            if (layerView) {
                layerView->setSize(size.width, size.height);
                // The layer views are anchored at their middle, so half the size centres them: on
                // a 480 × 320 screen the origin is (240, 160).
                layerView->setOrigin(size.width / 2, size.height / 2);
            }
        }
    }
}

TileMapView* TileMapViewController::layerTileMapView(u32 index) const {
    return index < kLayerGroupCount ? mLayerTileMapViews[index] : nullptr;
}

KUScrollView* TileMapViewController::layerSpriteView(u32 index) const {
    return index < kLayerGroupCount ? mLayerSpriteViews[index] : nullptr;
}

namespace {
const float kTileMapFarBackgroundScrollFactor = 0.5f;
} // namespace

void TileMapViewController::attachLayerViewsToCamera(Camera* camera) {
    camera->removeAllScrollingViews();
    for (u32 i = 0; i < kLayerGroupCount; i++) {
        float factor = i == 0 ? kTileMapFarBackgroundScrollFactor : 1.0f;
        KUView* pair[2] = {layerTileMapView(i), layerSpriteView(i)};
        for (KUView* layerView : pair) {
            if (layerView) {
                layerView->setUserInputEnabled(false);
                camera->addScrollingView(layerView, factor);
            }
        }
    }
    camera->setView(worldRotationView());
}

// A layer number comes from scripts: one outside the five views counts as the nearest.
KUScrollView* TileMapViewController::spriteViewForLayer(s32 layer) const {
    // Layer −2 uses view 0 and layer 7 uses view 4. The comparison is done in signed numbers so
    // that a negative layer does not turn into a huge index. The result is null until viewDidLoad
    // has made the views, so callers test a world view pointer first.
    s32 last = s32(kLayerGroupCount) - 1;
    return mLayerSpriteViews[layer < 0 ? 0 : (layer > last ? last : layer)];
}

// The map and its layers.

void TileMapViewController::setTileMap(TileMap* tileMap) {
    mTileMap = tileMap;
    // Before the views exist this changes nothing, and viewDidLoad sorts the layers later. A null
    // map empties each group, which hides the tile views.
    assignLayerViews();
}

TileMap* TileMapViewController::tileMap() const {
    return mTileMap;
}

u32 TileMapViewController::groupForLayerName(const KFString& name) {
    // Lower case makes the test ignore capitals: "Ground_2" falls in group 2. A name with none of
    // the prefixes gives 5, which assignLayerViews leaves out of the sets, so no view draws that
    // layer.
    KFString lower = name.lowercaseString();
    for (const GroupPrefix& entry : kGroupPrefixes) {
        if (lower.hasPrefix(KFString(entry.prefix))) {
            return entry.group;
        }
    }
    return kLayerGroupCount;
}

void TileMapViewController::assignLayerViews() {
    KFRef<KFSet> groups[kLayerGroupCount];
    for (KFRef<KFSet>& group : groups) {
        // Every group gets a set, even one that stays empty: a null filter would make a
        // TileMapView draw all layers of the map instead of none.
        group = KFRef<KFSet>::adopt(new KFSet());
    }
    u32 count = mTileMap ? mTileMap->layerCount() : 0;
    for (u32 i = 0; i < count; i++) {
        TileLayer* layer = mTileMap->layerAtIndex(i);
        u32 group = groupForLayerName(layer->name());
        if (group < kLayerGroupCount) {
            groups[group]->addObject(layer);
        }
    }
    for (u32 i = 0; i < kLayerGroupCount; i++) {
        TileMapView* tiles = mLayerTileMapViews[i];
        if (!tiles) {
            continue;
        }
        tiles->setTileMap(mTileMap);
        tiles->setLayerFilter(groups[i]);
        tiles->setHidden(groups[i]->count() == 0);
    }
}

// Shake and rotation.

void TileMapViewController::setShakeMagnitude(float x, float y) {
    mShakeMagnitude = KFMakePoint(x, y);
}

KFPoint TileMapViewController::shakeMagnitude() const {
    return mShakeMagnitude;
}

bool TileMapViewController::isWorldUnrotated() const {
    return mWorldUnrotated;
}

void TileMapViewController::update(float elapsed) {
    KUViewController::update(elapsed);
    if (!mWorldView || !mWorldRotationView) {
        return;
    }
    KFMatrix combined = matrixMultiply(mWorldView->transform(), mWorldRotationView->transform());
    // Both transforms are combined first, so sprites undo the turning of the world view and of the
    // rotation view together. If the two add up to 30 degrees, each sprite is turned back by 30.
    mCounterRotation = counterRotation(combined);
    mWorldUnrotated = mCounterRotation.isIdentity;
    if (!mWorldUnrotated) {
        keepSpritesUpright();
    }
    // This test includes the displacement, unlike mWorldUnrotated. A world that is moved but not
    // turned needs no counter-rotation, yet gets the larger side here.
    fitWorldView(nearlyIdentity(combined));
    shake();
}

void TileMapViewController::keepSpritesUpright() {
    for (KUScrollView* layerView : mLayerSpriteViews) {
        const KFArray& subviews = layerView->subviews();
        for (u32 i = 0; i < subviews.count(); i++) {
            // This replaces whatever transform the subview had, so one set elsewhere on a sprite
            // does not outlast an update of a turned world. The layer views are not tested for
            // null because update returns early without the world views.
            static_cast<KUView*>(subviews.objectAtIndex(i))->setTransform(mCounterRotation);
        }
    }
}

void TileMapViewController::fitWorldView(bool unrotated) {
    KUView* superview = mWorldView->superview();
    if (!superview) {
        return;
    }
    KFSize outer = superview->size();
    if (unrotated) {
        mWorldView->setSize(outer.width, outer.height);
    } else {
        mWorldView->setSize(kRotatedWorldSide, kRotatedWorldSide);
    }
    // Placing the anchor at its own fraction of the superview keeps the view centred at either
    // size: with an anchor of 0.5 in a width of 480, x is 240 for a side of 480 and for 1024
    // alike.
    KFPoint anchor = mWorldView->anchor();
    mWorldView->setOrigin(outer.width * anchor.x, outer.height * anchor.y);
}

// The far background and the two top layers stay; the rest moves by the change of offset.
void TileMapViewController::shake() {
    // Two random numbers are drawn on each call, even at magnitude 0.
    float x = mShakeMagnitude.x * shakeFactor();
    float y = mShakeMagnitude.y * shakeFactor();
    // The views move by the difference from the last offset, so the shaking does not pile up: from
    // an offset of 3 to one of −1 they move by −4. Once the magnitude is 0, the next update takes
    // the last offset back.
    float dx = x - mShakeOffset.x;
    float dy = y - mShakeOffset.y;
    for (u32 i = 1; i < kLayerGroupCount; i++) {
        moveBy(mLayerTileMapViews[i], dx, dy);
    }
    // Of the sprite views just 1 and 2 follow the shake, while the loop above moves tile views 1
    // to 4.
    moveBy(mLayerSpriteViews[1], dx, dy);
    moveBy(mLayerSpriteViews[2], dx, dy);
    mShakeOffset = KFMakePoint(x, y);
}

// Sprites.

void TileMapViewController::addSprite(Sprite* sprite) {
    if (!sprite) {
        return;
    }
    // Called for its effect, not its result: a sprite can be placed only after viewDidLoad has
    // made the layer views.
    view();
    sprite->setSpriteManager(this);
    if (!mSprites.containsObject(sprite)) {
        mSprites.addObject(sprite);
    }
    // Without the world views the sprite stays held and managed, but is shown nowhere.
    if (!mWorldRotationView) {
        return;
    }
    spriteViewForLayer(sprite->layer())->addSubview(sprite);
    // A sprite on the ground or higher has its reflection in sprite view 1, which lies behind the
    // ground tiles, so the reflection shows where those tiles leave gaps.
    Sprite* reflection = sprite->layer() >= 2 ? sprite->reflection() : nullptr;
    if (reflection) {
        if (!mSprites.containsObject(reflection)) {
            mSprites.addObject(reflection);
        }
        spriteViewForLayer(kReflectionLayer)->addSubview(reflection);
    }
}

void TileMapViewController::removeSprite(Sprite* sprite) {
    if (!sprite) {
        return;
    }
    // The array or the superview may hold the last reference to the sprite. This one keeps it
    // alive until both have let go.
    KFRef<Sprite> hold(sprite);
    sprite->setSpriteManager(nullptr);
    if (Sprite* reflection = sprite->reflection()) {
        // The reflection leaves its superview while the array still holds it; the other order
        // could destroy it before this call.
        reflection->removeFromSuperview();
        mSprites.removeObject(reflection);
    }
    sprite->removeFromSuperview();
    mSprites.removeObject(sprite);
}

void TileMapViewController::removeAllSprites() {
    for (u32 i = mSprites.count(); i > 0; i--) {
        static_cast<Sprite*>(mSprites.objectAtIndex(i - 1))->removeFromSuperview();
    }
    mSprites.removeAllObjects();
}

void TileMapViewController::spriteLayerDidChange(Sprite* sprite) {
    if (!sprite || !mWorldRotationView) {
        return;
    }
    KUScrollView* target = spriteViewForLayer(sprite->layer());
    // Two layer numbers can share a view: a change from 4 to 9 ends at the same target and leaves
    // the sprite where it is.
    if (sprite->superview() == target) {
        return;
    }
    target->addSubview(sprite);
    Sprite* reflection = sprite->reflection();
    if (!reflection) {
        return;
    }
    if (sprite->layer() < 2) {
        spriteViewForLayer(kReflectionLayer)->addSubview(reflection);
    } else {
        KFRef<Sprite> hold(reflection);
        reflection->removeFromSuperview();
        mSprites.removeObject(reflection);
    }
}

bool TileMapViewController::isSpriteVisible(Sprite* sprite) {
    if (!sprite || !mWorldView) {
        return false;
    }
    // Just the sprite's origin is tested, not its size. With a content offset of 500 and a world
    // 480 wide, x = 1000 lies at 500 and counts as visible (the limit is 512), but x = 1020 lies
    // at 520 and does not.
    KFPoint position = sprite->origin();
    KFPoint offset = spriteViewForLayer(sprite->layer())->contentOffset();
    float x = position.x - offset.x;
    float y = position.y - offset.y;
    KFSize world = mWorldView->size();
    return x >= -kVisibleMargin && x <= world.width + kVisibleMargin && y >= -kVisibleMargin &&
           y <= world.height + kVisibleMargin;
}

void TileMapViewController::sortSprites() {
    for (KUScrollView* layerView : mLayerSpriteViews) {
        if (!layerView) {
            continue;
        }
        const KFArray& views = layerView->subviews();
        mSortPlaces.clear();
        for (u32 i = 0; i < views.count(); i++) {
            mSortPlaces.push_back(SortPlace(views.objectAtIndex(i), i));
        }
        std::sort(mSortPlaces.begin(), mSortPlaces.end(), addressBefore);
        // The compare function takes two views and nothing more, so the table reaches it through
        // this thread-local pointer. It is set only around the sort, because the next layer view
        // refills the same vector.
        tSortPlaces = &mSortPlaces;
        layerView->sortSubviewsUsingFunction(compareDrawOrder);
        tSortPlaces = nullptr;
    }
}

TileMapViewController::~TileMapViewController() {
    for (u32 i = 0; i < mSprites.count(); i++) {
        Sprite* sprite = static_cast<Sprite*>(mSprites.objectAtIndex(i));
        // A sprite that has since been given to another manager keeps that one.
        if (sprite->spriteManager() == this) {
            sprite->setSpriteManager(nullptr);
        }
    }
    mSprites.removeAllObjects();
}
