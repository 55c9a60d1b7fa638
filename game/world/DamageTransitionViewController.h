#pragma once
// DamageTransitionViewController: the screen flashes in the transition's colour (red) from the
// first update after presenting until 0.05 s later. The player keeps the controls
// and the second screen stays uncovered.
#include "game/world/TransitionViewController.h"

class DamageTransitionViewController : public TransitionViewController {
public:
    DamageTransitionViewController();

    bool releasesControls() const override;
    bool coversSecondaryScreen() const override;
    void loadView() override;
    KFString className() const override;

protected:
    void stepPhase(float elapsed) override;
};
