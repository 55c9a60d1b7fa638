/*
 * Builds and tints two map layers once, then gives each a newly computed content offset on every
 * update.
 */
#include "game/world/FogEffectViewController.h"

#include "game/world/TileMapView.h"

namespace {

const float kSwayPeriod = 8.0f;

} // namespace

FogEffectViewController::FogEffectViewController(bool dense) {
    // Only this layer's file depends on dense; tints, fades and sway are the same for both kinds.
    mFog1View = addMapLayer(dense ? "EffectDenseFogOverlay1.tmx" : "EffectFogOverlay1.tmx", "fog1View");
    mFog2View = addMapLayer("EffectFogOverlay2.tmx", "fog2View");
    mFog1View->setForegroundColor(0.0f, 0.625f, 1.0f, 0.3f);
    mFog2View->setForegroundColor(0.0f, 0.625f, 1.0f, 0.2f);
    fadeIn(mFog1View);
    fadeIn(mFog2View);
}

KFString FogEffectViewController::className() const {
    return KFString("FogEffectViewController");
}

void FogEffectViewController::update(float elapsed) {
    EffectViewController::update(elapsed);
    KFPoint sway1 = swayOffsetOverMap(mFog1View, KFMakePoint(8, 2), kSwayPeriod);
    mFog1View->setContentOffset(sway1.x, sway1.y);
    // The exact negative of the first layer's vector over the same period; changing one alone
    // would unbalance the opposed motion.
    KFPoint sway2 = swayOffsetOverMap(mFog2View, KFMakePoint(-8, -2), kSwayPeriod);
    mFog2View->setContentOffset(sway2.x, sway2.y);
}
