#pragma once
// NexusEffectViewController: a layered spinning picture from "NexusEffect.kinterface" (colour
// bars, a colour wheel, two hypnotic wheels turning against each other, a starburst mask),
// beneath the map unless its properties put it above.
#include "game/world/EffectViewController.h"

class KUImageView;

class NexusEffectViewController : public EffectViewController {
public:
    NexusEffectViewController();

    KFString className() const override;
    bool isOverlayEffect() const override;
    // The base keys, then "isOverlayEffect" and "monochromatic" (hides the colour bars).
    void restoreState(KFDictionary* state) override;
    void update(float elapsed) override;

    KUImageView* colorBarsImageView() const { return mColorBarsImageView; }
    KUImageView* colorWheelImageView() const { return mColorWheelImageView; }
    KUImageView* hypnoWheel1ImageView() const { return mHypnoWheel1ImageView; }
    KUImageView* hypnoWheel2ImageView() const { return mHypnoWheel2ImageView; }
    KUImageView* starburstMaskImageView() const { return mStarburstMaskImageView; }
    float elapsed() const { return mElapsed; }

private:
    KUImageView* imageViewWithObjectID(const char* objectID) const;

    KUImageView* mColorBarsImageView;
    KUImageView* mColorWheelImageView;
    KUImageView* mHypnoWheel1ImageView;
    KUImageView* mHypnoWheel2ImageView;
    KUImageView* mStarburstMaskImageView;
    float mElapsed;
    bool mOverlay;
};
