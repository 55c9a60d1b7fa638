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

// Steps of a frame's length add up with rounding errors; a state this close to its end has
// reached it, so that it does not take one more frame to end.
const float kTimeTolerance = 1e-5f;
} // namespace

// MARK: KUAnimation::AnimationPath

KUAnimation::AnimationPath::AnimationPath() : mView(nullptr), mFrom() {}

KUAnimation::AnimationPath::AnimationPath(KUView* view, KUAnimationProperties* to, bool holdsView)
    : AnimationPath() {
    retarget(view, to, holdsView);
    recordStart();
}

void KUAnimation::AnimationPath::retarget(KUView* view, KUAnimationProperties* to, bool holdsView) {
    // The holders take the new ones before the old ones go, which may be the same objects.
    mTo = to;
    mHeldView = holdsView ? view : nullptr;
    mView = view;
}

void KUAnimation::AnimationPath::clear() {
    mTo.reset();
    mHeldView.reset();
    mView = nullptr;
}

void KUAnimation::AnimationPath::start() {
    if (KFDictionary* properties = mTo->properties()) {
        mView->restoreState(properties);
    }
    recordStart();
}

void KUAnimation::AnimationPath::recordStart() {
    const KUAnimationProperties& to = *mTo;
    if (to.hasAlpha())
        mFrom.alpha = mView->alpha();
    if (to.hasAnchor())
        mFrom.anchor = mView->anchor();
    if (to.hasBackgroundColor())
        mFrom.backgroundColor = mView->backgroundColor();
    if (to.hasContentOffset())
        mFrom.contentOffset = mView->contentOffset();
    if (to.hasForegroundColor())
        mFrom.foregroundColor = mView->foregroundColor();
    if (to.hasOrigin())
        mFrom.origin = mView->origin();
    if (to.hasSize())
        mFrom.size = mView->size();
    if (to.hasTransform())
        mFrom.transform = mView->transform();
}

void KUAnimation::AnimationPath::apply(float elapsed, float duration) {
    if (!mTo) {
        return;
    }
    const KUAnimationProperties::Curve* curve = mTo->curve();
    KFEasingFunction f = curve ? curve->function : easingEaseInOut;
    float start = curve ? curve->start : 0.0f;
    float end = curve ? curve->end : 1.0f;
    float span = (end - start) * duration;
    // Easing clamps the parameter, so each property moves only inside [start, end] of the state.
    float u = span > 0.0f ? (elapsed - start * duration) / span : 1.0f;
    const StartValues& a = mFrom;
    const KUAnimationProperties& b = *mTo;
    if (b.hasAlpha()) {
        mView->setAlpha(f(a.alpha, b.alpha(), u));
    }
    if (b.hasAnchor()) {
        KFPoint p = interpolatePoint(f, a.anchor, b.anchor(), u);
        mView->setAnchor(p.x, p.y);
    }
    if (b.hasBackgroundColor()) {
        KFColor c = interpolateColor(f, a.backgroundColor, b.backgroundColor(), u);
        mView->setBackgroundColor(c.r, c.g, c.b, c.a);
    }
    if (b.hasContentOffset()) {
        KFPoint p = interpolatePoint(f, a.contentOffset, b.contentOffset(), u);
        mView->setContentOffset(p.x, p.y);
    }
    if (b.hasForegroundColor()) {
        KFColor c = interpolateColor(f, a.foregroundColor, b.foregroundColor(), u);
        mView->setForegroundColor(c.r, c.g, c.b, c.a);
    }
    if (b.hasOrigin()) {
        KFPoint p = interpolatePoint(f, a.origin, b.origin(), u);
        mView->setOrigin(p.x, p.y);
    }
    if (b.hasSize()) {
        KFSize s = interpolateSize(f, a.size, b.size(), u);
        mView->setSize(s.width, s.height);
    }
    if (b.hasTransform()) {
        mView->setTransform(interpolateMatrix(f, a.transform, b.transform(), u));
    }
    if (b.hasUserInputEnabled() && elapsed == duration) {
        mView->setUserInputEnabled(b.userInputEnabled());
    }
}

KUAnimation::AnimationPath::~AnimationPath() {
    clear();
}

// MARK: KUAnimation

KUAnimation::KUAnimation(KFDictionary* states, const KFString& stateName, KUView* targetView,
                         bool followsNextState, KFObject* userInfo)
    : mStates(states), mState(nullptr), mPaths(KFRef<KFArray>::adopt(new KFArray(1))), mPathCount(0),
      mStateName(stateName), mNextStateName(""), mDuration(-1.0f), mDelay(0.0f), mElapsed(0.0f),
      mUserInfo(userInfo), mTargetView(targetView), mFollowsNextState(followsNextState) {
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
    mState =
        mStates && !name.isNull() ? static_cast<KUAnimationState*>(mStates->objectForKey(name)) : nullptr;
    if (!mState) {
        clearPaths(0);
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
    // The views are found first, while nothing else runs, because the walk over the state's
    // entries must not be disturbed; then each view takes its keys and its start is recorded.
    u32 count = 0;
    for (KFObject* key = mTargetView ? mState->firstObjectID() : nullptr; key; key = mState->nextObjectID()) {
        const KFString& objectID = *static_cast<KFString*>(key);
        KUAnimationProperties* to = mState->propertiesForObjectID(objectID, false);
        KUView* view = mTargetView->viewWithObjectID(objectID);
        if (to && view) {
            pathAt(count++)->retarget(view, to, view != mTargetView);
        }
    }
    clearPaths(count);
    mPathCount = count;
    for (u32 i = 0; i < mPathCount; i++) {
        static_cast<AnimationPath*>(mPaths->objectAtIndex(i))->start();
    }
    return true;
}

KUAnimation::AnimationPath* KUAnimation::pathAt(u32 index) {
    if (index < mPaths->count()) {
        return static_cast<AnimationPath*>(mPaths->objectAtIndex(index));
    }
    auto path = KFRef<AnimationPath>::adopt(new AnimationPath());
    mPaths->addObject(path);
    // The paths hold it now.
    return path;
}

void KUAnimation::clearPaths(u32 from) {
    for (u32 i = from; i < mPaths->count(); i++) {
        static_cast<AnimationPath*>(mPaths->objectAtIndex(i))->clear();
    }
    mPathCount = from < mPathCount ? from : mPathCount;
}

// The time the delay does not use up; the delay shrinks by what it uses.
float KUAnimation::countDownDelay(float seconds) {
    if (seconds < mDelay) {
        mDelay -= seconds;
        return 0.0f;
    }
    float left = seconds - mDelay;
    mDelay = 0.0f;
    return left;
}

// The time a step has left when a state ends goes into the state that follows in the same
// step, and what a delay leaves goes into the movement, so a chain keeps to the clock. A
// state with none to follow stays on its end values and ends at the next step, as every
// animation does: listeners hear of the end one step after the end values were set.
bool KUAnimation::step(float seconds) {
    if (mDuration < 0.0f) {
        return false;
    }
    if (mDelay <= 0.0f && mElapsed >= mDuration && !followsOn()) {
        // Set once more, so that views that measure their own motion see it stop.
        applyAtTime(mDuration);
        end();
        return false;
    }
    float left = seconds > 0.0f ? seconds : 0.0f;
    for (u32 started = 1;; started++) {
        if (mDelay > 0.0f) {
            left = countDownDelay(left);
            if (mDelay > 0.0f) {
                return true;
            }
        }
        float rest = mDuration - mElapsed;
        if (left < rest - kTimeTolerance) {
            // With no time left (a delay that has just run out) the view stays untouched.
            if (left > 0.0f) {
                applyAtTime(mElapsed + left);
            }
            return true;
        }
        left = left > rest ? left - rest : 0.0f;
        applyAtTime(mDuration);
        if (!followsOn()) {
            return true;
        }
        loadState(mNextStateName);
        // Past kMaxStatesAtOnce in one step, states far shorter than a frame give up the rest
        // of the step instead of running on for ever.
        if (mDuration < 0.0f || !(left > 0.0f) || started >= kMaxStatesAtOnce) {
            return true;
        }
    }
}

bool KUAnimation::followsOn() const {
    return mFollowsNextState && mNextStateName.length() > 0;
}

void KUAnimation::applyAtTime(float t) {
    if (mDuration < 0.0f) {
        return;
    }
    mElapsed = t < mDuration ? t : mDuration;
    for (u32 i = 0; i < mPathCount; i++) {
        static_cast<AnimationPath*>(mPaths->objectAtIndex(i))->apply(mElapsed, mDuration);
    }
}

// Played without animation, each state lands on its end values whatever its delay: the
// delay is skipped and the state's end is set at once.
void KUAnimation::finish(bool complete) {
    for (u32 i = 0; complete && i < kMaxStatesAtOnce && mDuration >= 0.0f; i++) {
        mDelay = 0.0f;
        applyAtTime(mDuration);
        if (!followsOn()) {
            break;
        }
        loadState(mNextStateName);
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
    clearPaths(0);
}

KUAnimation::~KUAnimation() {
    // From the end, one by one: emptying the array at once would allocate.
    for (u32 n = mPaths->count(); n > 0; n--) {
        mPaths->removeObjectAtIndex(n - 1);
    }
}
