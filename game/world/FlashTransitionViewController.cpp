/*
 * Blinks a one-colour panel by toggling its alpha each time the timer runs out. The alpha itself
 * remembers which half of the blink is running, so no separate flag is kept.
 */
#include "game/world/FlashTransitionViewController.h"

#include "ui/KUView.h"

namespace {
const float kBlinkTime = 0.125f;
} // namespace

FlashTransitionViewController::FlashTransitionViewController() {
    setColor(KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f));
}

KFString FlashTransitionViewController::className() const {
    return KFString("FlashTransitionViewController");
}

bool FlashTransitionViewController::coversSecondaryScreen() const {
    return false;
}

void FlashTransitionViewController::loadView() {
    loadPanelRoot("flashTransitionView");
}

// Each blink turns the panel on, or off and ends the phase that runs.
void FlashTransitionViewController::stepPhase(float elapsed) {
    if (timer() > elapsed) {
        setTimer(timer() - elapsed);
        return;
    }
    setTimer(kBlinkTime);
    KUView* root = view();
    // A hidden panel is only shown, and the phase goes on; it ends at the next expiry, when the
    // panel is hidden again. Each phase thus needs two expiries, provided it starts with the panel
    // at 0.
    if (root->alpha() == 0.0f) {
        root->setAlpha(1.0f);
        return;
    }
    root->setAlpha(0.0f);
    if (state() == TransitionStatePresenting) {
        didPresent(true);
    } else {
        didDismiss(true);
    }
}
