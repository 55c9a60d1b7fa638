/*
 * Adds one tiled layer and scrolls it vertically every frame at a speed set only in the
 * constructor, while answering that the effect is no overlay.
 */
#include "game/world/CloudsEffectViewController.h"

#include "ui/KUScrollView.h"

CloudsEffectViewController::CloudsEffectViewController() {
    mSpeed = 1.0f;
    mSnow1View = addTiledLayer("MainMenuBackground.png", "snow1View", false);
}

KFString CloudsEffectViewController::className() const {
    return KFString("CloudsEffectViewController");
}

bool CloudsEffectViewController::isOverlayEffect() const {
    return false;
}

void CloudsEffectViewController::update(float elapsed) {
    EffectViewController::update(elapsed);
    scrollLayer(mSnow1View, 0, mSpeed * -32);
}
