// KUView: animated properties. Each animated setter plays a private animator of its own, and
// the notices of those animators tell the view which of them have finished.
#include "ui/KUView.h"

#include <cstring>

#include "foundation/KFDictionary.h"
#include "ui/KUAnimator.h"
#include "ui/KUObjectSnapshot.h"

// 3. Notices.

namespace {
// The keys of the private animators of the animated setters begin with it, as do the names of
// their states.
const char* const kPrivateKeyPrefix = "_KUView_";
} // namespace

void KUView::animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool, KFObject* userInfo) {
    const char* name = stateName.cString();
    if (userInfo != this || !name || std::strncmp(name, kPrivateKeyPrefix, std::strlen(kPrivateKeyPrefix)) != 0) {
        return;
    }
    if (!mFinishedAnimators) {
        mFinishedAnimators = KFRef<KFSet>::adopt(new KFSet(1));
    }
    mFinishedAnimators->addObject(animator);
}

void KUView::didReceiveFocus(u32) {}

// 8. Animated setters. Each property has its own private animator, stored under a key that
// begins with "_KUView_", and its state of the same name addresses this view alone.

KUAnimator* KUView::animatorForKey(const KFString& key) {
    auto animator = KFRef<KUAnimator>::adopt(new KUAnimator(this));
    animator->addListener(this);
    if (!mAnimators) {
        mAnimators = KFRef<KFDictionary>::adopt(new KFDictionary(4));
    }
    // The one replaced stops where it is, also when an update still holds it.
    if (KUAnimator* replaced = static_cast<KUAnimator*>(mAnimators->objectForKey(key))) {
        replaced->setView(nullptr);
    }
    mAnimators->setObjectForKey(animator, key);
    // The view holds it under its key.
    return animator;
}

namespace {
// With neither duration nor delay the plain setter runs at once; otherwise the key's private
// animator gets a one-state animation to the target and plays it with the view as user info.
template <typename SetNow, typename SetTarget>
void animateProperty(KUView* view, const char* key, float duration, float delay, KFEasingFunction curve,
                     KUAnimatorListener* listener, SetNow setNow, SetTarget setTarget) {
    if (duration <= 0.0f && delay <= 0.0f) {
        setNow();
        return;
    }
    KFString state(key);
    KUAnimator* animator = view->animatorForKey(state);
    animator->addListener(listener);
    animator->setDelay(state, delay);
    animator->setDuration(state, duration);
    animator->setCurve(curve, state, view);
    setTarget(animator, state);
    animator->playStateWithUserInfo(state, true, view);
}
} // namespace

void KUView::animateAnchor(float x, float y, float duration, float delay, KFEasingFunction curve,
                           KUAnimatorListener* listener) {
    animateProperty(this, "_KUView_anchorPoint", duration, delay, curve, listener, [&] { setAnchor(x, y); },
                    [&](KUAnimator* a, const KFString& s) { a->setAnchor(s, this, x, y); });
}

void KUView::animateContentOffset(float x, float y, float duration, float delay, KFEasingFunction curve,
                                  KUAnimatorListener* listener) {
    animateProperty(this, "_KUView_contentOffset", duration, delay, curve, listener, [&] { setContentOffset(x, y); },
                    [&](KUAnimator* a, const KFString& s) { a->setContentOffset(s, this, x, y); });
}

void KUView::animateOrigin(float x, float y, float duration, float delay, KFEasingFunction curve,
                           KUAnimatorListener* listener) {
    animateProperty(this, "_KUView_origin", duration, delay, curve, listener, [&] { setOrigin(x, y); },
                    [&](KUAnimator* a, const KFString& s) { a->setOrigin(s, this, x, y); });
}

void KUView::animateSize(float width, float height, float duration, float delay, KFEasingFunction curve,
                         KUAnimatorListener* listener) {
    animateProperty(this, "_KUView_size", duration, delay, curve, listener, [&] { setSize(width, height); },
                    [&](KUAnimator* a, const KFString& s) { a->setSize(s, this, width, height); });
}

void KUView::animateTransform(const KFMatrix& transform, float duration, float delay, KFEasingFunction curve,
                              KUAnimatorListener* listener) {
    animateProperty(this, "_KUView_transform", duration, delay, curve, listener, [&] { setTransform(transform); },
                    [&](KUAnimator* a, const KFString& s) { a->setTransform(s, this, transform); });
}

void KUView::animateAlpha(float alpha, float duration, float delay, KFEasingFunction curve,
                          KUAnimatorListener* listener) {
    animateProperty(this, "_KUView_alpha", duration, delay, curve, listener, [&] { setAlpha(alpha); },
                    [&](KUAnimator* a, const KFString& s) { a->setAlpha(s, this, alpha); });
}

void KUView::animateBackgroundColor(const KFColor& color, float duration, float delay, KFEasingFunction curve,
                                    KUAnimatorListener* listener) {
    animateProperty(this, "_KUView_backgroundColor", duration, delay, curve, listener,
                    [&] { setBackgroundColor(color.r, color.g, color.b, color.a); },
                    [&](KUAnimator* a, const KFString& s) {
                        a->setBackgroundColor(s, this, color.r, color.g, color.b, color.a);
                    });
}

void KUView::animateForegroundColor(const KFColor& color, float duration, float delay, KFEasingFunction curve,
                                    KUAnimatorListener* listener) {
    animateProperty(this, "_KUView_foregroundColor", duration, delay, curve, listener,
                    [&] { setForegroundColor(color.r, color.g, color.b, color.a); },
                    [&](KUAnimator* a, const KFString& s) {
                        a->setForegroundColor(s, this, color.r, color.g, color.b, color.a);
                    });
}

// Steps a copy of the animators: a listener told inside a step may start a new animation of
// the same property, replacing the entry being walked (the replaced one has stopped).
void KUView::updateAnimators(float elapsed) {
    if (!mAnimators) {
        return;
    }
    {
        KUObjectSnapshot animators(mAnimators);
        for (u32 i = 0; i < animators.count(); i++) {
            static_cast<KUAnimator*>(animators.at(i))->update(elapsed);
        }
    }
    if (mFinishedAnimators) {
        KUObjectSnapshot finished(mFinishedAnimators);
        for (u32 i = 0; i < finished.count() && mAnimators; i++) {
            KUAnimator* animator = static_cast<KUAnimator*>(finished.at(i));
            KFString key = animator->currentStateName();
            if (mAnimators->objectForKey(key) == animator) {
                mAnimators->removeObjectForKey(key);
            }
        }
        mFinishedAnimators.reset();
    }
    if (mAnimators && mAnimators->count() == 0) {
        mAnimators.reset();
    }
}
