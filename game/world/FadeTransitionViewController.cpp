/*
 * Animates one coloured panel between clear and opaque and ends a phase of the transition when the
 * panel arrives. present and dismiss start the fade through fadeTo; animatorDidFinishState reports
 * the end of an animated one, while an immediate change is reported by the caller itself.
 */
#include "game/world/FadeTransitionViewController.h"

#include "ui/KUView.h"

FadeTransitionViewController::FadeTransitionViewController() : mBlinderView(nullptr), mDismissing(false) {}

KFString FadeTransitionViewController::className() const {
    return KFString("FadeTransitionViewController");
}

void FadeTransitionViewController::loadView() {
    KFRef<KUView> root = makeRootView("fadeTransitionView");
    KFSize size = root->size();
    mBlinderView = KFRef<KUView>::adopt(new KUView(0.0f, 0.0f, size.width, size.height));
    mBlinderView->setName(KFString("blinderView"));
    mBlinderView->setAlpha(0.0f);
    root->addSubview(mBlinderView);
    // A colour set before the panel existed was skipped by colorDidChange, so it is applied now.
    colorDidChange();
    setView(root);
}

void FadeTransitionViewController::viewWillUnload() {
    mBlinderView.reset();
    TransitionViewController::viewWillUnload();
}

void FadeTransitionViewController::colorDidChange() {
    KFColor c = color();
    if (mBlinderView) {
        mBlinderView->setBackgroundColor(c.r, c.g, c.b, c.a);
    }
}

// The panel must exist already, as it is used unchecked. False tells the caller that no animation
// will report the end, so it must do so itself.
bool FadeTransitionViewController::fadeTo(float alpha, float duration) {
    // A duration that is not above 0 changes at once and ends no animation.
    if (!(duration > 0.0f)) {
        mBlinderView->setAlpha(alpha);
        return false;
    }
    mBlinderView->animateAlpha(alpha, duration, 0.0f, easingEaseInOut, this);
    return true;
}

void FadeTransitionViewController::present(bool animated) {
    // Asks for the view first, so that loadView has made the panel before fadeTo uses it.
    view();
    TransitionViewController::present(animated);
    if (!fadeTo(1.0f, animated ? presentTime() : 0.0f)) {
        didPresent(false);
    }
}

void FadeTransitionViewController::dismiss(bool animated) {
    if (mDismissing) {
        return;
    }
    // Stays set afterwards, so a controller dismisses once in its life.
    mDismissing = true;
    view();
    TransitionViewController::dismiss(animated);
    if (!fadeTo(0.0f, animated ? dismissTime() : 0.0f)) {
        didDismiss(false);
    }
}

void FadeTransitionViewController::animatorDidFinishState(KUAnimator* animator, const KFString& stateName,
                                                          bool finished, KFObject* userInfo) {
    // Animations of other objects belong to the base.
    if (!mBlinderView || userInfo != mBlinderView) {
        TransitionViewController::animatorDidFinishState(animator, stateName, finished, userInfo);
        return;
    }
    // The alpha reached tells which fade ended, whatever `finished` says; a value in between, such
    // as 0.4, ends neither phase.
    float alpha = mBlinderView->alpha();
    if (alpha == 1.0f) {
        didPresent(true);
    } else if (alpha == 0.0f) {
        didDismiss(true);
    }
}

FadeTransitionViewController::~FadeTransitionViewController() {}
