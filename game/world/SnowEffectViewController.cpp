/*
 * Builds three tiled layers on construction and, after the base class's own update, scrolls each
 * by a fixed pair of values; the pairs differ, so the layers move against one another.
 */
#include "game/world/SnowEffectViewController.h"

#include "ui/KUScrollView.h"

SnowEffectViewController::SnowEffectViewController() {
    mSnow1View = addTiledLayer("SnowFlakes1.png", "snow1View", true);
    mSnow2View = addTiledLayer("SnowFlakes2.png", "snow2View", true);
    mWindsView = addTiledLayer("SnowWinds.png", "windsView", true);
}

KFString SnowEffectViewController::className() const {
    return KFString("SnowEffectViewController");
}

void SnowEffectViewController::update(float elapsed) {
    EffectViewController::update(elapsed);
    scrollLayer(mSnow1View, -32, -64);
    scrollLayer(mSnow2View, -64, -32);
    scrollLayer(mWindsView, -32, -32);
}
