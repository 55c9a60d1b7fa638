/*
 * Runs a screen transition as two phases, covering and uncovering, and picks the transition class
 * for a name. present() and dismiss() set the phase and tell the delegate; while a phase is set,
 * update() hands the elapsed time to stepPhase(), where subclasses do their animation.
 * didPresent() and didDismiss() end a phase by setting the state back to idle, then call the
 * script cue and the delegate. A cover that no script function takes charge of leads straight into
 * dismiss().
 */
#include "game/world/TransitionViewController.h"

#include <cmath>

#include "foundation/KFDictionary.h"
#include "game/world/DamageTransitionViewController.h"
#include "game/world/FadeTransitionViewController.h"
#include "game/world/FlashTransitionViewController.h"
#include "game/world/ScriptCaller.h"
#include "game/world/ShutterTransitionViewController.h"
#include "game/world/TransitionViewControllerDelegate.h"
#include "game/world/WorldHost.h"
#include "ui/KUView.h"

namespace {
const float kDefaultPhaseTime = 0.5f;
const float kDefaultRootWidth = 320.0f;
const float kDefaultRootHeight = 240.0f;

// A time option that is no finite number, or is negative, keeps the present value.
void readTime(KFDictionary* state, const char* key, float* seconds) {
    KFObject* value = state->objectForKey(key);
    if (!value || value->objectType() != KFObjectTypeNumber) {
        return;
    }
    float read = value->floatValue();
    // Zero is accepted, so code that divides by a phase time must allow for it. With 0.5 stored,
    // -1 or infinity leaves 0.5, while 0 replaces it.
    if (std::isfinite(read) && read >= 0.0f) {
        *seconds = read;
    }
}
} // namespace

TransitionViewController* transitionNamed(const KFString& name) {
    // Lowercasing makes the match ignore case: "Fade" and "FADE" both give the fade.
    KFString lower = name.lowercaseString();
    if (lower.isEqualToString(KFString("damage"))) {
        return new DamageTransitionViewController();
    }
    if (lower.isEqualToString(KFString("fade"))) {
        return new FadeTransitionViewController();
    }
    if (lower.isEqualToString(KFString("flash"))) {
        return new FlashTransitionViewController();
    }
    // Any other name, an empty one included, ends here, so the result is never null. It is a bare
    // new object that the caller has to take over.
    return new ShutterTransitionViewController();
}

TransitionViewController::TransitionViewController()
    : mDelegate(nullptr), mState(TransitionStateIdle), mTimer(0.0f), mColor(KFMakeColor(0.0f, 0.0f, 0.0f, 1.0f)),
      mPresentTime(kDefaultPhaseTime), mDismissTime(kDefaultPhaseTime) {}

KFString TransitionViewController::className() const {
    return KFString("TransitionViewController");
}

bool TransitionViewController::releasesControls() const {
    return true;
}

bool TransitionViewController::coversSecondaryScreen() const {
    return true;
}

KFRef<KUView> TransitionViewController::makeRootView(const char* name) const {
    float width = kDefaultRootWidth;
    float height = kDefaultRootHeight;
    // The root takes the host's view size; 320 by 240 stands only when there is no current host.
    if (WorldHost* game = WorldHost::currentHost()) {
        KFSize size = game->hostViewSize();
        width = size.width;
        height = size.height;
    }
    auto root = KFRef<KUView>::adopt(new KUView(0.0f, 0.0f, width, height));
    root->setName(KFString(name));
    root->setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
    return root;
}

void TransitionViewController::colorDidChange() {
    if (isViewLoaded()) {
        view()->setBackgroundColor(mColor.r, mColor.g, mColor.b, mColor.a);
    }
}

void TransitionViewController::loadPanelRoot(const char* name) {
    KFRef<KUView> root = makeRootView(name);
    root->setAlpha(0.0f);
    setView(root);
    // This has to follow setView(), because colorDidChange() skips a view that is not loaded and
    // the root would keep its clear background.
    colorDidChange();
}

// The base has no animation and ends no phase: a subclass must override this or end the phase some
// other way.
void TransitionViewController::stepPhase(float) {}

// The phases.

void TransitionViewController::present(bool animated) {
    mState = TransitionStatePresenting;
    if (mDelegate) {
        mDelegate->transitionWillPresent(this, animated);
    }
}

void TransitionViewController::dismiss(bool animated) {
    mState = TransitionStateDismissing;
    if (mDelegate) {
        mDelegate->transitionWillDismiss(this, animated);
    }
}

// Without a script function for the moment the screen is covered, nothing keeps it covered.
// The delegate may drop its reference on the way: the call holds one of its own.
void TransitionViewController::didPresent(bool animated) {
    KFRef<TransitionViewController> hold(this);
    // Idle is set before the cue and dismiss(): set afterwards, it would wipe out the dismissing
    // state and update() would stop stepping the phase.
    mState = TransitionStateIdle;
    ScriptCaller* cues = scriptHandler();
    if (!cues || !cues->callFunctionForCue(KFString("onTransition"), false, nullptr, false)) {
        dismiss(true);
    }
    // If dismiss() ran above, the delegate has already received transitionWillDismiss() when this
    // call arrives.
    if (mDelegate) {
        mDelegate->transitionDidPresent(this, animated);
    }
}

void TransitionViewController::didDismiss(bool animated) {
    KFRef<TransitionViewController> hold(this);
    mState = TransitionStateIdle;
    // The result is ignored here, since nothing depends on whether the script has such a function.
    if (ScriptCaller* cues = scriptHandler())
        cues->callFunctionForCue(KFString("onDismiss"), false, nullptr, false);
    if (mDelegate) {
        mDelegate->transitionDidDismiss(this, animated);
    }
}

void TransitionViewController::restoreState(KFDictionary* state) {
    ScriptableViewController::restoreState(state);
    if (!state) {
        return;
    }
    KFObject* color = state->objectForKey("color");
    if (color && color->objectType() == KFObjectTypeDictionary) {
        mColor = colorFromDictionary(static_cast<KFDictionary*>(color));
        // Recolours a view that is already loaded; otherwise the stored colour waits for
        // loadPanelRoot().
        colorDidChange();
    }
    readTime(state, "presentTime", &mPresentTime);
    readTime(state, "dismissTime", &mDismissTime);
}

void TransitionViewController::update(float elapsed) {
    // A step may end the phase and make the delegate drop its reference, so this one keeps the
    // object alive until update() returns.
    KFRef<TransitionViewController> hold(this);
    ScriptableViewController::update(elapsed);
    if (mState != TransitionStateIdle) {
        stepPhase(elapsed);
    }
}

TransitionViewController::~TransitionViewController() {}
