/*
 * Covers the screen with two panels of the view's own size that slide in from above and below, and
 * uncovers it by sliding them out again. Both directions go through movePanels, which either
 * animates the panels or places them at once. An animated phase ends in animatorDidFinishState,
 * which tells closing from opening by where the bottom panel stands; an immediate one is ended by
 * present or dismiss itself. The panels exist just while the view is loaded, so both entry points
 * ask for the view first.
 */
#include "game/world/ShutterTransitionViewController.h"

#include "ui/KUView.h"

ShutterTransitionViewController::ShutterTransitionViewController()
    : mTopShutterView(nullptr), mBottomShutterView(nullptr), mDismissing(false) {}

KFString ShutterTransitionViewController::className() const {
    return KFString("ShutterTransitionViewController");
}

void ShutterTransitionViewController::loadView() {
    KFRef<KUView> root = makeRootView("shutterTransitionView");
    KFSize size = root->size();
    mTopShutterView = KFRef<KUView>::adopt(new KUView(0.0f, -size.height, size.width, size.height));
    mTopShutterView->setName(KFString("topShutterView"));
    mBottomShutterView = KFRef<KUView>::adopt(new KUView(0.0f, size.height, size.width, size.height));
    mBottomShutterView->setName(KFString("bottomShutterView"));
    root->addSubview(mTopShutterView);
    root->addSubview(mBottomShutterView);
    colorDidChange();
    setView(root);
}

void ShutterTransitionViewController::viewWillUnload() {
    mTopShutterView.reset();
    mBottomShutterView.reset();
    TransitionViewController::viewWillUnload();
}

void ShutterTransitionViewController::colorDidChange() {
    KFColor c = color();
    // Both panels are made and dropped together, so testing one covers both. A colour set before
    // the view is loaded is picked up when loadView calls this.
    if (mTopShutterView) {
        mTopShutterView->setBackgroundColor(c.r, c.g, c.b, c.a);
        mBottomShutterView->setBackgroundColor(c.r, c.g, c.b, c.a);
    }
}

bool ShutterTransitionViewController::movePanels(float topY, float bottomY, float duration) {
    // A duration that is not above 0 moves at once and ends no animation: the phase ends here.
    if (!(duration > 0.0f)) {
        mTopShutterView->setOrigin(0.0f, topY);
        mBottomShutterView->setOrigin(0.0f, bottomY);
        return false;
    }
    mTopShutterView->animateOrigin(0.0f, topY, duration, 0.0f, easingEaseInOut, nullptr);
    mBottomShutterView->animateOrigin(0.0f, bottomY, duration, 0.0f, easingEaseInOut, this);
    return true;
}

void ShutterTransitionViewController::present(bool animated) {
    view();
    TransitionViewController::present(animated);
    float height = view()->size().height;
    float duration = animated ? presentTime() : 0.0f;
    // In a view 320 high the top panel goes to y -160 and the bottom one to 160, so their edges
    // meet at 160.
    if (!movePanels(height / 2 - mTopShutterView->size().height, height / 2, duration)) {
        didPresent(false);
    }
}

void ShutterTransitionViewController::dismiss(bool animated) {
    if (mDismissing) {
        return;
    }
    // Nothing clears this again, so one controller opens its panels once.
    mDismissing = true;
    view();
    TransitionViewController::dismiss(animated);
    float height = view()->size().height;
    // The shutter opens in the time it took to close.
    float duration = animated ? presentTime() : 0.0f;
    if (!movePanels(-mTopShutterView->size().height, height, duration)) {
        didDismiss(false);
    }
}

void ShutterTransitionViewController::animatorDidFinishState(KUAnimator* animator, const KFString& stateName,
                                                             bool finished, KFObject* userInfo) {
    if (!mBottomShutterView || userInfo != mBottomShutterView) {
        TransitionViewController::animatorDidFinishState(animator, stateName, finished, userInfo);
        return;
    }
    if (mBottomShutterView->origin().y < view()->size().height) {
        didPresent(true);
    } else {
        didDismiss(true);
    }
}

ShutterTransitionViewController::~ShutterTransitionViewController() {}
