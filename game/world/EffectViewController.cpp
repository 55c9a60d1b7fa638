/*
 * Makes atmosphere views by name and supplies the layers and offsets they move with. Layers are
 * added through addMapLayer or addTiledLayer, both of which place them with addLayer, and
 * scrollLayer then shifts a layer's content. The offsets keep no state of their own: each is
 * computed afresh from the current time and the camera's origin, so a skipped or long step causes
 * no drift. wrapOffset folds them into one period, which for a tiled layer is the size of a single
 * tile.
 */
#include "game/world/EffectViewController.h"

#include <cmath>

#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFRef.h"
#include "game/world/BlizzardEffectViewController.h"
#include "game/world/Camera.h"
#include "game/world/CloudsEffectViewController.h"
#include "game/world/FogEffectViewController.h"
#include "game/world/NexusEffectViewController.h"
#include "game/world/RainEffectViewController.h"
#include "game/world/SnowEffectViewController.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapView.h"
#include "game/world/WorldHost.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KUScrollView.h"
#include "ui/KUWindow.h"

namespace {

const u32 kFlexibleSize = KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleHeight;
// The haze keeps its place in the middle whatever the effect's size.
const u32 kCentredMargins = KUAutoresizingFlexibleLeftMargin | KUAutoresizingFlexibleRightMargin |
                            KUAutoresizingFlexibleTopMargin | KUAutoresizingFlexibleBottomMargin;
const float kHazeSize = 512.0f;
const float kFadeInDuration = 2.0f;
const double kTwoPi = 6.283185307179586;

typedef EffectViewController* (*EffectMaker)();

struct EffectName {
    const char* name;
    EffectMaker make;
};

// Names must be in lower case, since effectNamed lowers the requested name before comparing. The
// casts give the lambdas the base pointer as return type, without which they would not convert to
// EffectMaker.
const EffectName kEffects[] = {
    {"blizzard", [] { return static_cast<EffectViewController*>(new BlizzardEffectViewController()); }},
    {"clouds", [] { return static_cast<EffectViewController*>(new CloudsEffectViewController()); }},
    {"densefog", [] { return static_cast<EffectViewController*>(new FogEffectViewController(true)); }},
    {"fog", [] { return static_cast<EffectViewController*>(new FogEffectViewController(false)); }},
    {"nexus", [] { return static_cast<EffectViewController*>(new NexusEffectViewController()); }},
    {"rain", [] { return static_cast<EffectViewController*>(new RainEffectViewController()); }},
    {"snow", [] { return static_cast<EffectViewController*>(new SnowEffectViewController()); }},
};

double now() {
    return KFEnvironment::sharedEnvironment()->currentTime();
}

} // namespace

EffectViewController::EffectViewController() {
    setUpEffectView();
    setBackgroundColor(0, 0, 0, 0);
    // Without a window the view keeps the size its base constructor gave it.
    if (KUWindow* window = windowForScreen(nullptr)) {
        KFSize size = window->size();
        setSize(size.width, size.height);
    }
}

EffectViewController::EffectViewController(const KFString& interfaceFile) : KUView(interfaceFile) {
    // Size and background are left as the base constructor set them from the interface file.
    setUpEffectView();
}

void EffectViewController::setUpEffectView() {
    setAutoresizingMask(kFlexibleSize);
    setUserInputEnabled(false);
}

EffectViewController* EffectViewController::effectNamed(const KFString& name) {
    KFString lower = name.lowercaseString();
    for (const EffectName& effect : kEffects) {
        if (lower.isEqualToString(KFString(effect.name))) {
            return effect.make();
        }
    }
    return nullptr;
}

KFString EffectViewController::className() const {
    return KFString("EffectViewController");
}

bool EffectViewController::isOverlayEffect() const {
    return true;
}

void EffectViewController::restoreState(KFDictionary* state) {
    KUView::restoreState(state);
    // The base has its turn even when the state is null; only the haze needs a dictionary.
    if (!state || !state->boolForKey("isDream")) {
        return;
    }
    auto haze =
        KFRef<KUImageView>::adopt(new KUImageView(KGTexture::textureNamed(KFString("DreamHaze.png"))));
    haze->setAutoresizingMask(kCentredMargins);
    haze->setSize(kHazeSize, kHazeSize);
    // With the anchor in the middle the origin names the haze's centre: in a view of 960 by 640 it
    // sits at (480, 320) and spans 224 to 736 across.
    haze->setAnchor(0.5f, 0.5f);
    KFSize size = this->size();
    haze->setOrigin(size.width / 2, size.height / 2);
    addSubview(haze);
}

// Offsets.

float EffectViewController::wrapOffset(double value, float wrap) {
    // Written as a negated comparison so that a wrap that is not a number is turned away too,
    // along with zero and negative ones.
    if (!(wrap > 0.0f) || !std::isfinite(value)) {
        return 0.0f;
    }
    double wrapped = std::fmod(value, double(wrap));
    // fmod keeps the sign of the value, so a camera left of the origin gives a negative remainder:
    // -30 with a wrap of 256 becomes 226.
    if (wrapped < 0) {
        wrapped += wrap;
    }
    // A tiny negative remainder rounds up to the wrap itself as a float.
    float result = float(wrapped);
    return result >= wrap ? 0.0f : result;
}

KFPoint EffectViewController::scrollOffset(KFSize wrap, KFPoint speed) {
    double t = now();
    KFPoint camera = cameraVisibleRect().origin;
    // The sum stays in double until it is wrapped, because a large clock value held as a float
    // would lose the small change between steps. At speed 10, time 100 and camera 50, a wrap of
    // 256 gives 1050 - 1024 = 26.
    return KFMakePoint(wrapOffset(speed.x * t + camera.x, wrap.width), wrapOffset(speed.y * t + camera.y, wrap.height));
}

KFPoint EffectViewController::scrollOffsetForLayer(KUView* layer, KFPoint speed) {
    return scrollOffset(layer->contentSize(), speed);
}

KFPoint EffectViewController::swayOffset(KFSize wrap, KFPoint amplitude, float period) {
    // One turn of the circle takes a period. A period that is not positive holds the angle at 0,
    // which leaves x at the camera and y a full amplitude away from it.
    double a = period > 0.0f ? kTwoPi * now() / period : 0.0;
    KFPoint camera = cameraVisibleRect().origin;
    // Sine on x and cosine on y trace an ellipse about the camera's origin: a quarter of the way
    // through the period x is out by its whole amplitude and y by none.
    return KFMakePoint(wrapOffset(amplitude.x * std::sin(a) + camera.x, wrap.width),
                       wrapOffset(amplitude.y * std::cos(a) + camera.y, wrap.height));
}

KFPoint EffectViewController::swayOffsetOverMap(TileMapView* mapView, KFPoint amplitude, float period) {
    TileMap* map = mapView->tileMap();
    // The wrap is the map's size in pixels, so 40 tiles of 32 wrap at 1280. A view without a map
    // passes an empty size, for which wrapOffset answers 0. The view itself must not be null.
    KFSize wrap = map ? KFMakeSize(float(map->width() * map->tileWidth()), float(map->height() * map->tileHeight()))
                      : KFSize();
    return swayOffset(wrap, amplitude, period);
}

// The game's camera; without a game view controller or its camera the origin.
KFRect EffectViewController::cameraVisibleRect() {
    WorldHost* game = WorldHost::currentHost();
    Camera* camera = game ? game->hostCamera() : nullptr;
    return camera ? camera->visibleRect() : KFMakeRect(0, 0, 0, 0);
}

// Layers.

KUScrollView* EffectViewController::makeTiledLayer(KFRect frame, KGTexture* texture) {
    KUScrollView* layer = new KUScrollView(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    layer->setAnchor(0.5f, 0.5f);
    // The anchor is now the middle, so the frame's corner is converted to its centre to keep the
    // layer where the frame says.
    layer->setOrigin(frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2);
    layer->setAutoresizingMask(kFlexibleSize);
    layer->setBackgroundColor(0, 0, 0, 0);
    KFSize tile = texture ? texture->size() : KFSize();
    // scrollOffsetForLayer reads this size as its wrap. One tile is the right period because the
    // picture repeats there, so the jump back to 0 does not show.
    layer->setContentSize(tile.width, tile.height);
    // Returns before the divisions below, which a tile without width or height would turn into an
    // unusable count.
    if (!(tile.width > 0.0f) || !(tile.height > 0.0f)) {
        return layer;
    }
    // The extra row and column fill the edge uncovered by scrolling. A frame 480 wide with tiles
    // of 256 needs 2 columns at rest and gets 3, or 768, enough for an offset just under 256.
    u32 rows = u32(std::ceil(frame.size.height / tile.height)) + 1;
    u32 columns = u32(std::ceil(frame.size.width / tile.width)) + 1;
    for (u32 row = 0; row < rows; row++) {
        for (u32 column = 0; column < columns; column++) {
            auto image = KFRef<KUImageView>::adopt(new KUImageView(texture));
            image->setSize(tile.width, tile.height);
            image->setOrigin(tile.width * column, tile.height * row);
            layer->addSubview(image);
        }
    }
    return layer;
}

void EffectViewController::fadeIn(KUView* layer) {
    layer->setAlpha(0.0f);
    layer->animateAlpha(1.0f, kFadeInDuration, 0.0f, easingEaseInOut, nullptr);
}

void EffectViewController::addLayer(KUView* layer, const char* name) {
    // Centred by the effect's size at the time of the call; the mask handles later resizing. The
    // layer's own size is not touched, so the caller must have built it to fit.
    KFSize size = this->size();
    layer->setName(KFString(name));
    layer->setAnchor(0.5f, 0.5f);
    layer->setOrigin(size.width / 2, size.height / 2);
    layer->setAutoresizingMask(kFlexibleSize);
    addSubview(layer);
}

TileMapView* EffectViewController::addMapLayer(const char* resource, const char* name) {
    KFSize size = this->size();
    auto view = KFRef<TileMapView>::adopt(new TileMapView(0, 0, size.width, size.height));
    view->setTileMap(KFRef<TileMap>::adopt(new TileMap(KFString(resource))));
    view->setBackgroundColor(0, 0, 0, 0);
    addLayer(view, name);
    // The local reference ends here and the view tree keeps the layer, so the pointer is good only
    // while the layer stays in the tree.
    return view;
}

KUScrollView* EffectViewController::addTiledLayer(const char* texture, const char* name, bool fades) {
    KFSize size = this->size();
    // makeTiledLayer returns an owned layer, which is adopted here so that the reference is
    // released once the tree holds it.
    auto layer = KFRef<KUScrollView>::adopt(makeTiledLayer(KFMakeRect(0, 0, size.width, size.height),
                                                           KGTexture::textureNamed(KFString(texture))));
    addLayer(layer, name);
    if (fades) {
        fadeIn(layer);
    }
    return layer;
}

void EffectViewController::scrollLayer(KUView* layer, float speedX, float speedY) {
    // The content offset is replaced, not added to, so calling this twice in one step does no
    // harm.
    KFPoint offset = scrollOffsetForLayer(layer, KFMakePoint(speedX, speedY));
    layer->setContentOffset(offset.x, offset.y);
}
