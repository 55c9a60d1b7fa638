#pragma once
// BlizzardEffectViewController: two layers of driven snow and one of clouds racing left, at a
// speed its properties may change ("speed"; a blizzard restored without it stands still).
#include "game/world/EffectViewController.h"

class BlizzardEffectViewController : public EffectViewController {
public:
    BlizzardEffectViewController();

    KFString className() const override;
    void restoreState(KFDictionary* state) override;
    void update(float elapsed) override;

    KUScrollView* snow1View() const { return mSnow1View; }
    KUScrollView* snow2View() const { return mSnow2View; }
    KUScrollView* windsView() const { return mWindsView; }
    float speed() const { return mSpeed; }

private:
    KUScrollView* mSnow1View;
    KUScrollView* mSnow2View;
    KUScrollView* mWindsView;
    float mSpeed;
};
