#pragma once
// CloudsEffectViewController: one tiled picture of clouds drifting up, drawn beneath the map.
#include "game/world/EffectViewController.h"

class CloudsEffectViewController : public EffectViewController {
public:
    CloudsEffectViewController();

    KFString className() const override;
    bool isOverlayEffect() const override;
    void update(float elapsed) override;

    KUScrollView* snow1View() const { return mSnow1View; }
    float speed() const { return mSpeed; }

private:
    float mSpeed;
    KUScrollView* mSnow1View;
};
