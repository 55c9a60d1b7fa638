/*
 * Builds three tiled layers in the constructor and scrolls them every frame at different
 * velocities, all scaled by one speed factor that restored properties may replace.
 */
#include "game/world/BlizzardEffectViewController.h"

#include "foundation/KFDictionary.h"
#include "ui/KUScrollView.h"

BlizzardEffectViewController::BlizzardEffectViewController() {
    mSnow1View = addTiledLayer("BlizzardSnow1.png", "snow1View", true);
    mSnow2View = addTiledLayer("BlizzardSnow2.png", "snow2View", true);
    mWindsView = addTiledLayer("BlizzardClouds.png", "windsView", true);
    mSpeed = 1.0f;
}

KFString BlizzardEffectViewController::className() const {
    return KFString("BlizzardEffectViewController");
}

// A missing "speed" reads as 0: the properties then ask for a still blizzard.
void BlizzardEffectViewController::restoreState(KFDictionary* state) {
    EffectViewController::restoreState(state);
    // Without a dictionary the speed keeps its value, which is 1 after construction.
    if (state) {
        mSpeed = state->floatForKey("speed");
    }
}

void BlizzardEffectViewController::update(float elapsed) {
    EffectViewController::update(elapsed);
    // At speed 0.5 the three layers get (-128, -64), (-128, -16) and (-192, -32).
    scrollLayer(mSnow1View, mSpeed * -256, mSpeed * -128);
    scrollLayer(mSnow2View, mSpeed * -256, mSpeed * -32);
    scrollLayer(mWindsView, mSpeed * -384, mSpeed * -64);
}
