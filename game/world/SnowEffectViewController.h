#pragma once
// SnowEffectViewController: two layers of gently falling flakes and one of wind.
#include "game/world/EffectViewController.h"

class SnowEffectViewController : public EffectViewController {
public:
    SnowEffectViewController();

    KFString className() const override;
    void update(float elapsed) override;

    KUScrollView* snow1View() const { return mSnow1View; }
    KUScrollView* snow2View() const { return mSnow2View; }
    KUScrollView* windsView() const { return mWindsView; }

private:
    KUScrollView* mSnow1View;
    KUScrollView* mSnow2View;
    KUScrollView* mWindsView;
};
