#pragma once
// FogEffectViewController: two tinted tile-map overlays of fog swaying against each other; the
// dense kind draws a thicker first layer.
#include "game/world/EffectViewController.h"

class FogEffectViewController : public EffectViewController {
public:
    explicit FogEffectViewController(bool dense);

    KFString className() const override;
    void update(float elapsed) override;

    TileMapView* fog1View() const { return mFog1View; }
    TileMapView* fog2View() const { return mFog2View; }

private:
    TileMapView* mFog1View;
    TileMapView* mFog2View;
};
