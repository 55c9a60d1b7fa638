/*
 * Slides three overlays and counts down to the next lightning flash. The constructor adds the
 * overlays first and the white layer after them, then starts the first fade and the timer. From
 * then on update moves the overlays and either shortens the timer or calls flash, which starts a
 * new fade and sets the timer again.
 */
#include "game/world/RainEffectViewController.h"

#include <cstdlib>

#include "foundation/KFRandomGenerator.h"
#include "foundation/KFRef.h"
#include "game/world/TileMapView.h"

namespace {

// How fast each overlay slides (pixels a second) and the size its pattern repeats at.
struct Drift {
    float vx, vy;
    float wrapX, wrapY;
};
const Drift kRainDrift = {128, 256, 120, 80};
const Drift kGustsDrift = {128, 128, 256, 256};
const Drift kWindsDrift = {32, 32, 256, 256};

const float kOpeningFlash = 0.5f;

// A number in [0, 1) from the C library's generator, which tests seed.
float randomFraction() {
    return KFRandomGenerator::unitValue(u32(std::rand()));
}

// The offset falls by speed times time and is then wrapped at the pattern's size: in 0.25 s the
// rain's offset drops by 32 across and 64 down.
void drift(KUView* layer, const Drift& speed, float elapsed) {
    KFPoint offset = layer->contentOffset();
    layer->setContentOffset(EffectViewController::wrapOffset(offset.x - speed.vx * elapsed, speed.wrapX),
                            EffectViewController::wrapOffset(offset.y - speed.vy * elapsed, speed.wrapY));
}

} // namespace

RainEffectViewController::RainEffectViewController() {
    mRainView = addMapLayer("EffectRainOverlay1.tmx", "rainView");
    mGustsView = addMapLayer("EffectRainOverlay2.tmx", "gustsView");
    mWindsView = addMapLayer("EffectRainOverlay3.tmx", "windsView");
    KFSize size = this->size();
    auto lightning = KFRef<KUView>::adopt(new KUView(0, 0, size.width, size.height));
    // The member is a plain pointer; the local reference keeps the new view alive until addLayer
    // has been given it.
    mLightningView = lightning;
    mLightningView->setBackgroundColor(1, 1, 1, 1);
    addLayer(lightning, "lightningView");
    fadeIn(mRainView);
    fadeIn(mGustsView);
    fadeIn(mWindsView);
    // The rain opens with a flash.
    mLightningView->setAlpha(1.0f);
    mLightningView->animateAlpha(0.0f, kOpeningFlash, 0.0f, easingEaseInOut, nullptr);
    // The first wait is 2 to 10 seconds, longer than the opening fade.
    mLightningTimer = 2.0f + 8.0f * randomFraction();
}

KFString RainEffectViewController::className() const {
    return KFString("RainEffectViewController");
}

void RainEffectViewController::update(float elapsed) {
    EffectViewController::update(elapsed);
    drift(mRainView, kRainDrift, elapsed);
    drift(mGustsView, kGustsDrift, elapsed);
    drift(mWindsView, kWindsDrift, elapsed);
    // With 0.01 s left and a frame of 0.016 s the flash comes now, and the overshoot is dropped
    // because flash sets a fresh wait.
    if (mLightningTimer >= elapsed) {
        mLightningTimer -= elapsed;
    } else {
        flash();
    }
}

void RainEffectViewController::flash() {
    mLightningView->setAlpha(1.0f);
    // The fade lasts 0.2 to 0.7 s and the next wait at least 2 s, so a fade has time to end before
    // another flash.
    mLightningView->animateAlpha(0.0f, 0.2f + 0.5f * randomFraction(), 0.0f, easingEaseInOut, nullptr);
    mLightningTimer = 2.0f + 6.0f * randomFraction();
}
