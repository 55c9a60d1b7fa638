#include "ui/KUAnimation.h"

#include "foundation/KFColor.h"
#include "foundation/KFEasingFunction.h"
#include "ui/KUAnimationProperties.h"
#include "ui/KUAnimationState.h"
#include "ui/KUAnimator.h"
#include "ui/KUView.h"

namespace {
// How many states one animation goes through at once, when states of no length or a play
// without animation follow next states: states that name each other would otherwise never end.
const u32 kMaxStatesAtOnce = 65;

// The start values: the view's present value of each property the target moves.
KUAnimationProperties* recordStart(const KUView* view, const KUAnimationProperties* to) {
    KUAnimationProperties* from = new KUAnimationProperties();
    if (to->hasAlpha())
        from->setAlpha(view->alpha());
    if (to->hasAnchor())
        from->setAnchor(view->anchor());
    if (to->hasBackgroundColor())
        from->setBackgroundColor(view->backgroundColor());
    if (to->hasContentOffset())
        from->setContentOffset(view->contentOffset());
    if (to->hasForegroundColor())
        from->setForegroundColor(view->foregroundColor());
    if (to->hasOrigin())
        from->setOrigin(view->origin());
    if (to->hasSize())
        from->setSize(view->size());
    if (to->hasTransform())
        from->setTransform(view->transform());
    return from;
}
} // namespace

// MARK: KUAnimation::AnimationPath

KUAnimation::AnimationPath::AnimationPath(KUView* view, KUAnimationProperties* to, bool holdsView)
    : mView(view), mFrom(recordStart(view, to)), mTo(to), mHoldsView(holdsView) {
    mTo->retain();
    if (mHoldsView) {
        mView->retain();
    }
}

void KUAnimation::AnimationPath::apply(float elapsed, float duration) {
    const KUAnimationProperties::Curve* curve = mTo->curve();
    KFEasingFunction f = curve ? curve->function : easingEaseInOut;
    float start = curve ? curve->start : 0.0f;
    float end = curve ? curve->end : 1.0f;
    float span = (end - start) * duration;
    // Easing clamps the parameter, so each property moves only inside [start, end] of the state.
    float u = span > 0.0f ? (elapsed - start * duration) / span : 1.0f;
    const KUAnimationProperties& a = *mFrom;
    const KUAnimationProperties& b = *mTo;
    if (b.hasAlpha()) {
        mView->setAlpha(f(a.alpha(), b.alpha(), u));
    }
    if (b.hasAnchor()) {
        KFPoint p = interpolatePoint(f, a.anchor(), b.anchor(), u);
        mView->setAnchor(p.x, p.y);
    }
    if (b.hasBackgroundColor()) {
        KFColor c = interpolateColor(f, a.backgroundColor(), b.backgroundColor(), u);
        mView->setBackgroundColor(c.r, c.g, c.b, c.a);
    }
    if (b.hasContentOffset()) {
        KFPoint p = interpolatePoint(f, a.contentOffset(), b.contentOffset(), u);
        mView->setContentOffset(p.x, p.y);
    }
    if (b.hasForegroundColor()) {
        KFColor c = interpolateColor(f, a.foregroundColor(), b.foregroundColor(), u);
        mView->setForegroundColor(c.r, c.g, c.b, c.a);
    }
    if (b.hasOrigin()) {
        KFPoint p = interpolatePoint(f, a.origin(), b.origin(), u);
        mView->setOrigin(p.x, p.y);
    }
    if (b.hasSize()) {
        KFSize s = interpolateSize(f, a.size(), b.size(), u);
        mView->setSize(s.width, s.height);
    }
    if (b.hasTransform()) {
        mView->setTransform(interpolateMatrix(f, a.transform(), b.transform(), u));
    }
    if (b.hasUserInputEnabled() && elapsed == duration) {
        mView->setUserInputEnabled(b.userInputEnabled());
    }
}

KUAnimation::AnimationPath::~AnimationPath() {
    mFrom->release();
    mTo->release();
    if (mHoldsView) {
        mView->release();
    }
}

// MARK: KUAnimation

KUAnimation::KUAnimation(KFDictionary* states, const KFString& stateName, KUView* targetView,
                         bool followsNextState, KFObject* userInfo)
    : mStates(states), mState(nullptr), mPaths(new KFArray(1)), mStateName(stateName), mNextStateName(""),
      mDuration(-1.0f), mDelay(0.0f), mElapsed(0.0f), mUserInfo(userInfo), mTargetView(targetView),
      mFollowsNextState(followsNextState) {
    loadState(stateName);
}

KFString KUAnimation::className() const {
    return "KUAnimation";
}

// States of no length without delay end inside the load and hand on to their next state at
// once; a chain of them is followed for at most kMaxStatesAtOnce states.
void KUAnimation::loadState(KFString name) {
    for (u32 loaded = 1;; loaded++) {
        if (!prepareState(name) || mDuration != 0.0f || mDelay > 0.0f) {
            return;
        }
        applyAtTime(0.0f);
        if (!mFollowsNextState || mNextStateName.length() == 0 || loaded >= kMaxStatesAtOnce) {
            end();
            return;
        }
        name = mNextStateName;
    }
}

bool KUAnimation::prepareState(const KFString& name) {
    mPaths->removeAllObjects();
    mState =
        mStates && !name.isNull() ? static_cast<KUAnimationState*>(mStates->objectForKey(name)) : nullptr;
    if (!mState) {
        mDuration = -1.0f;
        return false;
    }
    float speed = KUAnimator::speedFactor();
    mElapsed = 0.0f;
    mDuration = mState->duration() / speed;
    mDelay = mState->delay() / speed;
    // A negative length would read as "finished"; it means no length at all.
    if (!(mDuration > 0.0f)) {
        mDuration = 0.0f;
    }
    mNextStateName = mState->nextState();
    KFArray objectIDs = mState->objectIDs();
    for (u32 i = 0; i < objectIDs.count() && mTargetView; i++) {
        KFString* objectID = static_cast<KFString*>(objectIDs.objectAtIndex(i));
        KUAnimationProperties* to = mState->propertiesForObjectID(*objectID, false);
        KUView* view = mTargetView->viewWithObjectID(*objectID);
        if (!to || !view) {
            continue;
        }
        if (KFDictionary* properties = to->properties()) {
            view->restoreState(properties);
        }
        AnimationPath* path = new AnimationPath(view, to, view != mTargetView);
        mPaths->addObject(path);
        path->release();
    }
    return true;
}

bool KUAnimation::step(float seconds) {
    if (mDuration < 0.0f) {
        return false;
    }
    if (mDelay > 0.0f) {
        mDelay = mDelay - seconds > 0.0f ? mDelay - seconds : 0.0f;
        return true;
    }
    if (mElapsed < mDuration) {
        applyAtTime(mElapsed + seconds);
        return true;
    }
    applyAtTime(mDuration);
    if (mFollowsNextState && mNextStateName.length() > 0) {
        loadState(mNextStateName);
        return true;
    }
    end();
    return false;
}

void KUAnimation::applyAtTime(float t) {
    if (mDuration < 0.0f) {
        return;
    }
    mElapsed = t < mDuration ? t : mDuration;
    u32 count = mPaths->count();
    for (u32 i = 0; i < count; i++) {
        static_cast<AnimationPath*>(mPaths->objectAtIndex(i))->apply(mElapsed, mDuration);
    }
}

// Played without animation, each state lands on its end values whatever its delay: the
// delay is skipped and the state's end is reached in one step.
void KUAnimation::finish(bool complete) {
    for (u32 i = 0; complete && i < kMaxStatesAtOnce && mDuration >= 0.0f; i++) {
        mDelay = 0.0f;
        mElapsed = mDuration;
        if (!step(0.0f)) {
            return;
        }
    }
    end();
}

bool KUAnimation::isFinished() const {
    return mDuration < 0.0f;
}

KFString KUAnimation::stateName() const {
    return mStateName;
}

KFObject* KUAnimation::userInfo() const {
    return mUserInfo;
}

void KUAnimation::end() {
    mDuration = -1.0f;
    mState = nullptr;
    mPaths->removeAllObjects();
}

KUAnimation::~KUAnimation() {
    mPaths->release();
}
