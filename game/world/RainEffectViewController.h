#pragma once
// RainEffectViewController: three tile-map overlays of rain, gusts and winds sliding down and
// left at their own speeds, and a white layer that flashes at random moments as lightning.
#include "game/world/EffectViewController.h"

class RainEffectViewController : public EffectViewController {
public:
    RainEffectViewController();

    KFString className() const override;
    void update(float elapsed) override;

    TileMapView* rainView() const { return mRainView; }
    TileMapView* gustsView() const { return mGustsView; }
    TileMapView* windsView() const { return mWindsView; }
    KUView* lightningView() const { return mLightningView; }
    // Seconds until the next flash.
    float lightningTimer() const { return mLightningTimer; }

private:
    void flash();

    TileMapView* mRainView;
    TileMapView* mGustsView;
    TileMapView* mWindsView;
    KUView* mLightningView;
    float mLightningTimer;
};
