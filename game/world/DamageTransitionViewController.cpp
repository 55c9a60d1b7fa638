/*
 * Switches a one-colour panel fully on at one timer expiry and fully off at a later one, with no
 * fade between. The base's phase decides which of the two an expiry means.
 */
#include "game/world/DamageTransitionViewController.h"

#include "ui/KUView.h"

namespace {
const float kFlashTime = 0.05f;
} // namespace

DamageTransitionViewController::DamageTransitionViewController() {
    setColor(KFMakeColor(1.0f, 0.0f, 0.0f, 1.0f));
}

KFString DamageTransitionViewController::className() const {
    return KFString("DamageTransitionViewController");
}

bool DamageTransitionViewController::releasesControls() const {
    return false;
}

bool DamageTransitionViewController::coversSecondaryScreen() const {
    return false;
}

void DamageTransitionViewController::loadView() {
    loadPanelRoot("damageTransitionView");
}

void DamageTransitionViewController::stepPhase(float elapsed) {
    if (timer() > elapsed) {
        setTimer(timer() - elapsed);
        return;
    }
    // Rearmed at the full interval before the phase is reported ended, so the overshoot of a long
    // step is dropped rather than carried over.
    setTimer(kFlashTime);
    if (state() == TransitionStatePresenting) {
        view()->setAlpha(1.0f);
        didPresent(true);
    } else {
        view()->setAlpha(0.0f);
        didDismiss(true);
    }
}
