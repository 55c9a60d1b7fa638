#pragma once
// FlashTransitionViewController: the screen blinks in the transition's colour (white): shown
// for 0.125 s, dark for 0.125 s (until the script dismisses it when it handles the covered
// moment), then shown for 0.125 s again. The second screen stays uncovered.
#include "game/world/TransitionViewController.h"

class FlashTransitionViewController : public TransitionViewController {
public:
    FlashTransitionViewController();

    bool coversSecondaryScreen() const override;
    void loadView() override;
    KFString className() const override;

protected:
    void stepPhase(float elapsed) override;
};
