/*
 * Drives a stack of image views from one running clock. The constructor finds the views in the
 * loaded interface, restoreState applies the effect's flags, and update adds the frame's time to
 * the clock and works out angles and opacities from the total. As these come from the total and
 * not from per-view sums, the wheels and fades keep step with each other.
 */
#include "game/world/NexusEffectViewController.h"

#include <cmath>

#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "ui/KUImageView.h"

namespace {

// Falls back to the bare file name when the lookup finds no path.
KFString nexusInterfacePath() {
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(KFString("NexusEffect.kinterface"));
    return path.isNull() ? KFString("NexusEffect.kinterface") : path;
}

void turn(KUView* view, float angle) {
    if (view) {
        view->setTransform(matrixWithRotation(angle, 0, 0, 1));
    }
}

void fade(KUView* view, float alpha) {
    if (view) {
        view->setAlpha(alpha);
    }
}

} // namespace

NexusEffectViewController::NexusEffectViewController() : EffectViewController(nexusInterfacePath()) {
    mColorBarsImageView = imageViewWithObjectID("colorBarsImageView");
    mColorWheelImageView = imageViewWithObjectID("colorWheelImageView");
    mHypnoWheel1ImageView = imageViewWithObjectID("hypnoWheel1ImageView");
    mHypnoWheel2ImageView = imageViewWithObjectID("hypnoWheel2ImageView");
    mStarburstMaskImageView = imageViewWithObjectID("starburstMaskImageView");
    mElapsed = 0.0f;
    mOverlay = false;
}

KUImageView* NexusEffectViewController::imageViewWithObjectID(const char* objectID) const {
    // Null when the lookup gives null or a view of another kind; turn and fade then skip it.
    return dynamic_cast<KUImageView*>(viewWithObjectID(objectID));
}

KFString NexusEffectViewController::className() const {
    return KFString("NexusEffectViewController");
}

bool NexusEffectViewController::isOverlayEffect() const {
    return mOverlay;
}

void NexusEffectViewController::restoreState(KFDictionary* state) {
    EffectViewController::restoreState(state);
    if (!state) {
        return;
    }
    mOverlay = state->boolForKey("isOverlayEffect");
    // Hidden rather than made transparent, since update rewrites the bars' alpha on each call.
    if (mColorBarsImageView && state->boolForKey("monochromatic")) {
        mColorBarsImageView->setHidden(true);
    }
}

void NexusEffectViewController::update(float elapsed) {
    EffectViewController::update(elapsed);
    mElapsed += elapsed;
    turn(mColorWheelImageView, mElapsed);
    turn(mHypnoWheel1ImageView, mElapsed / 4);
    turn(mHypnoWheel2ImageView, -mElapsed / 4);
    // Swings between 0 and 1; a full cycle takes 4π, about 12.6 seconds.
    fade(mColorBarsImageView, 0.5f + 0.5f * std::sin(mElapsed / 2));
    fade(mColorWheelImageView, 0.5f);
    // Both stay between 0.6 and 0.85, a quarter cycle apart: at time 0 they stand at 0.725 and
    // 0.85.
    fade(mHypnoWheel1ImageView, 0.725f + 0.125f * std::sin(mElapsed));
    fade(mHypnoWheel2ImageView, 0.725f + 0.125f * std::cos(mElapsed));
}
