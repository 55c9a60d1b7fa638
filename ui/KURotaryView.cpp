/*
 * Drags, wheel deltas, spin steps and resets all turn the view through rotateBy, while
 * setTransform works out the angular velocity of a change from the step duration that update
 * recorded. Lifting the finger sets the spinning state, and update then wears the velocity down by
 * friction until settle brings the view to rest. A non-zero mTouchStartTime marks a touch not yet
 * judged to be a turn or a press. The judgement clears it, and a press lives on as
 * mForwardedTouch, which holds back both dragging and the frame's step while it is kept.
 */
#include "ui/KURotaryView.h"

#include <cmath>

#include "foundation/KFDictionary.h"
#include "foundation/KFEasingFunction.h"
#include "foundation/KFEnvironment.h"
#include "ui/KUTouch.h"

namespace {
const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;
const float kAnimatedTurnSeconds = 0.3f;
const double kHandOverSeconds = 0.16666666666666666;
const double kLongPressSeconds = 1.0;
// Radians per second. It ends both the free spin in update and the approach to a snap angle in
// settle.
const float kRestingSpeed = 0.025f;

double now() {
    return KFEnvironment::sharedEnvironment()->currentTime();
}

float zRotation(const KFMatrix& transform) {
    return matrixRotation(transform).z;
}
} // namespace

KURotaryView::KURotaryView() {
    initializeRotaryView();
}

KURotaryView::KURotaryView(KFDictionary* dictionary) {
    // Defaults come first, because restoreState changes only what it finds in the dictionary.
    initializeRotaryView();
    if (dictionary) {
        restoreState(dictionary);
    }
}

void KURotaryView::initializeRotaryView() {
    mForwardedTouch = nullptr;
    mTouchStart = KFPoint();
    mTouchStartTime = 0.0;
    mLastStepDuration = 0.0;
    mRotationEnabled = true;
    mSecondFlag = true;
    mState = KURotaryStateAtRest;
    mSubviewCounterRotationEnabled = false;
    mCounterRotationTransform = KFMatrixIdentity;
    mThirdFlag = true;
    mSnapAngle = 0.0f;
    mAngularVelocity = 0.0f;
    mFriction = 4.0f;
    mDelegate = nullptr;
    setBackgroundColor(0, 0, 0, 0);
    // The middle anchor matches the centre about which touchMoved measures the finger's angle.
    setAnchor(0.5f, 0.5f);
}

KURotaryView::~KURotaryView() {
    releaseForwardedTouch();
}

KFObject* KURotaryView::copy() const {
    KFDictionary state = archiveDictionary();
    return new KURotaryView(&state);
}

KFString KURotaryView::className() const {
    return "KURotaryView";
}

void KURotaryView::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    KUView::restoreState(state);
    if (KFObject* enabled = state->objectForKey("isSubviewCounterRotationEnabled")) {
        mSubviewCounterRotationEnabled = enabled->boolValue();
    }
    applySubviewCounterRotation();
}

KFDictionary KURotaryView::stateDictionary() const {
    KFDictionary state = KUView::stateDictionary();
    // Of this class's own fields only this switch is stored. A view built from the dictionary
    // starts with default friction, no snap angle and no delegate.
    state.setBoolForKey(mSubviewCounterRotationEnabled, "isSubviewCounterRotationEnabled");
    return state;
}

// Turning.

float KURotaryView::rotationAngle() const {
    return std::fmod(zRotation(transform()), kTwoPi);
}

void KURotaryView::rotateBy(float delta, bool animated) {
    // The target is built from the angle alone, so any scale or offset in the old transform is not
    // carried over.
    KFMatrix target = matrixWithRotation(rotationAngle() + delta, 0, 0, 1);
    if (animated) {
        // While this state lasts update adds no step of its own, so spin and animation do not
        // compete. animatorDidFinishState ends it.
        mState = KURotaryStateAnimating;
    }
    animateTransform(target, animated ? kAnimatedTurnSeconds : 0.0f, 0.0f, easingEaseInOut, this);
}

void KURotaryView::resetRotation(bool animated) {
    rotateBy(-zRotation(transform()), animated);
}

void KURotaryView::setTransform(const KFMatrix& newTransform) {
    KFMatrix old = transform();
    // A small turn across the angle's wrap-around is a small turn, not nearly a whole one.
    float turned = std::remainder(zRotation(old) - zRotation(newTransform), kTwoPi);
    // Until update has recorded a step there is no time to divide by, so no speed is measured.
    if (mLastStepDuration > 0.0) {
        float speed = float(turned / mLastStepDuration);
        mAngularVelocity = speed < kPi ? speed : kPi;
    } else {
        mAngularVelocity = 0.0f;
    }
    KUView::setTransform(newTransform);
    applySubviewCounterRotation();
    // Told last, so the delegate sees the new transform and the subviews already counter-rotated.
    // Setting an equal transform tells it nothing.
    if (mDelegate && !matrixIsEqual(old, newTransform)) {
        mDelegate->rotaryViewDidRotate(this);
    }
}

void KURotaryView::applySubviewCounterRotation() {
    if (!mSubviewCounterRotationEnabled) {
        return;
    }
    // The inverse cancels the dial's own turn, leaving the counter transform as the net result.
    // With identity there, a dial at 30 degrees gives each subview -30 degrees, replacing whatever
    // transform it had.
    KFMatrix upright = matrixMultiply(matrixInverse(transform()), mCounterRotationTransform);
    const KFArray& views = subviews();
    for (u32 i = 0; i < views.count(); i++) {
        static_cast<KUView*>(views.objectAtIndex(i))->setTransform(upright);
    }
}

void KURotaryView::animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                          KFObject* userInfo) {
    KUView::animatorDidFinishState(animator, stateName, finished, userInfo);
    if (mState == KURotaryStateAnimating) {
        // With no speed left, friction has nothing to do and the dial goes straight to settling,
        // where a snap angle can still pull it. This happens whether or not the animation ran to
        // its end.
        mState = mAngularVelocity == 0.0f ? KURotaryStateSettling : KURotaryStateSpinning;
    }
}

void KURotaryView::scrollWheel(KFPoint* delta) {
    if (delta) {
        rotateBy(delta->x, false);
    }
}

// Hit testing.

KUView* KURotaryView::hitTest(KFPoint point, bool includeInputDisabled, bool includeHidden) {
    if (!includeInputDisabled && !isUserInputEnabled()) {
        return nullptr;
    }
    // With rotation off, subviews are hit directly and the touch methods fall back to the base
    // class.
    if (!mRotationEnabled) {
        return KUView::hitTest(point, includeInputDisabled, includeHidden);
    }
    bool visible = includeHidden || alpha() > 0.1f;
    return visible && pointInside(point.x, point.y) ? this : nullptr;
}

// Touches and their hand-over.

void KURotaryView::releaseForwardedTouch() {
    if (mForwardedTouch) {
        mForwardedTouch.reset();
    }
}

bool KURotaryView::forwardToSubviewAt(KFPoint local, KFPoint screen) {
    // The dial's own hitTest answers itself while rotation is on, hence the base search. The dial
    // is refused as a result, since handing the touch to itself would re-enter touchBegan, which
    // drops it.
    KUView* found = KUView::hitTestWithOptions(&local, false, false, false);
    if (!found || found == this || !found->isUserInputEnabled()) {
        return false;
    }
    mForwardedTouch = KFRef<KUTouch>::adopt(new KUTouch(found, 0, screen.x, screen.y));
    found->touchBegan(mForwardedTouch);
    return true;
}

bool KURotaryView::forwardTouchIfHeld(KUTouch* touch, bool ended) {
    if (mForwardedTouch) {
        return true;
    }
    // Before 1/6 s a moving touch stays undecided and the start time is kept, so a later move can
    // ask again. Lifting the finger decides at once.
    if (mTouchStartTime == 0.0 || (now() - mTouchStartTime < kHandOverSeconds && !ended)) {
        return false;
    }
    // The question is settled once per touch: after this a touch that has moved too far remains a
    // turn until it ends.
    mTouchStartTime = 0.0;
    KFPoint screen = touch->locationInView(nullptr);
    float dx = screen.x - mTouchStart.x, dy = screen.y - mTouchStart.y;
    // Squared distances are compared: an offset of (0.6, 0.6) gives 0.72 and is a press, (0.6,
    // 0.8) gives 1.0 and is a turn.
    if (dx * dx + dy * dy >= 1.0f) {
        return false;
    }
    return forwardToSubviewAt(touch->locationInView(this), screen);
}

void KURotaryView::touchBegan(KUTouch* touch) {
    if (!mRotationEnabled) {
        KUView::touchBegan(touch);
        return;
    }
    // A new touch during a hand-over only drops it. With no start time it cannot become a press,
    // though its moves can still turn the dial.
    if (mForwardedTouch) {
        releaseForwardedTouch();
        mTouchStartTime = 0.0;
        return;
    }
    // Kept in screen coordinates, as the view's own coordinates turn with the dial.
    mTouchStart = touch->locationInView(nullptr);
    mTouchStartTime = now();
}

void KURotaryView::touchMoved(KUTouch* touch) {
    if (!mRotationEnabled) {
        KUView::touchMoved(touch);
        return;
    }
    if (forwardTouchIfHeld(touch, false)) {
        KFPoint screen = touch->locationInView(nullptr);
        mForwardedTouch->setLocation(true, screen.x, screen.y);
        mForwardedTouch->view()->touchMoved(mForwardedTouch);
        return;
    }
    KFSize own = size();
    float cx = own.width / 2, cy = own.height / 2;
    KFPoint p = touch->locationInView(this);
    KFPoint q = touch->previousLocationInView(this);
    // Crossing the atan2 seam does no harm: from 3.1 to -3.1 the delta is -6.2, the same rotation
    // as 0.083.
    rotateBy(std::atan2(p.y - cy, p.x - cx) - std::atan2(q.y - cy, q.x - cx), false);
}

void KURotaryView::touchEnded(KUTouch* touch) {
    if (!mRotationEnabled) {
        KUView::touchEnded(touch);
        return;
    }
    // Set even when the touch was no turn: update then finds no speed, settles and tells the
    // delegate that the dial stopped.
    mState = KURotaryStateSpinning;
    if (mDelegate) {
        mDelegate->rotaryViewDidEndTouch(this);
    }
    // A quick tap is handed over only here, so the subview gets touchBegan and touchEnded back to
    // back.
    if (forwardTouchIfHeld(touch, true)) {
        mForwardedTouch->view()->touchEnded(mForwardedTouch);
    }
    releaseForwardedTouch();
}

void KURotaryView::touchCancelled(KUTouch*) {
    if (mForwardedTouch) {
        mForwardedTouch->view()->touchCancelled(mForwardedTouch);
    }
}

// The frame's step.

void KURotaryView::update(float elapsed) {
    KUView::update(elapsed);
    if (mForwardedTouch) {
        return;
    }
    // A finger held still may send no moves, so the frame has to notice the long press. The
    // subview gets the touch where it began.
    if (mTouchStartTime != 0.0 && now() - mTouchStartTime >= kLongPressSeconds) {
        mTouchStartTime = 0.0;
        if (forwardToSubviewAt(convertPointFromView(mTouchStart, nullptr), mTouchStart)) {
            return;
        }
    }
    // Recorded before the turn below, because setTransform divides by it. It is also recorded at
    // rest, so that a drag can be measured.
    mLastStepDuration = elapsed;
    if (mState == KURotaryStateAtRest || mState == KURotaryStateAnimating) {
        return;
    }
    rotateBy(-mAngularVelocity * elapsed, false);
    if (mState == KURotaryStateSpinning) {
        // At friction 4 a step of 1/60 s keeps about 0.933 of the speed.
        mAngularVelocity *= 1.0f - mFriction * elapsed;
        if (std::fabs(mAngularVelocity) >= kRestingSpeed) {
            return;
        }
        mState = KURotaryStateSettling;
    }
    settle();
}

void KURotaryView::settle() {
    if (mSnapAngle > 0.0f) {
        float r = std::fmod(zRotation(transform()), mSnapAngle);
        // The speed is four times the distance left, so the approach slows as it nears. With a
        // snap angle of 0.5, an angle of 0.6 gives 0.4 and turns back to 0.5, while 0.9 gives -0.4
        // and turns on to 1.0.
        mAngularVelocity = r < mSnapAngle / 2 ? 4.0f * r : -4.0f * (mSnapAngle - r);
    }
    // Without a snap angle the dial rests at once. With one it stops within 0.025 / 4 = 0.00625
    // radians of the multiple, not exactly on it.
    if (!(mSnapAngle > 0.0f) || std::fabs(mAngularVelocity) < kRestingSpeed) {
        mState = KURotaryStateAtRest;
        if (mDelegate) {
            mDelegate->rotaryViewDidStop(this);
        }
    }
}

// Settings.

void KURotaryView::setRotationEnabled(bool enabled) {
    mRotationEnabled = enabled;
}

bool KURotaryView::isRotationEnabled() const {
    return mRotationEnabled;
}

void KURotaryView::setSecondFlag(bool flag) {
    mSecondFlag = flag;
}

bool KURotaryView::secondFlag() const {
    return mSecondFlag;
}

void KURotaryView::setSubviewCounterRotationEnabled(bool enabled) {
    // Takes effect at the next transform change. Switching it off leaves the subviews with the
    // transforms they last got.
    mSubviewCounterRotationEnabled = enabled;
}

bool KURotaryView::isSubviewCounterRotationEnabled() const {
    return mSubviewCounterRotationEnabled;
}

void KURotaryView::setCounterRotationTransform(const KFMatrix& counter) {
    mCounterRotationTransform = counter;
    applySubviewCounterRotation();
}

KFMatrix KURotaryView::counterRotationTransform() const {
    return mCounterRotationTransform;
}

void KURotaryView::setThirdFlag(bool flag) {
    mThirdFlag = flag;
}

bool KURotaryView::thirdFlag() const {
    return mThirdFlag;
}

void KURotaryView::setFriction(float friction) {
    mFriction = friction;
}

float KURotaryView::friction() const {
    return mFriction;
}

void KURotaryView::setSnapAngle(float angle) {
    // Read only while settling, so a dial already at rest does not move. Zero or less means no
    // snapping.
    mSnapAngle = angle;
}

float KURotaryView::snapAngle() const {
    return mSnapAngle;
}

void KURotaryView::setAngularVelocity(float velocity) {
    mAngularVelocity = velocity;
    // Zero leaves the state alone, so a spinning dial goes through settling on the next step
    // instead of stopping dead.
    if (velocity != 0.0f) {
        mState = KURotaryStateSpinning;
    }
}

float KURotaryView::angularVelocity() const {
    return mAngularVelocity;
}

bool KURotaryView::isRotating() const {
    // Animated turns and settling count too. A drag from rest does not until the finger lifts, as
    // touchMoved leaves the state alone.
    return mState != KURotaryStateAtRest;
}

void KURotaryView::setDelegate(KURotaryViewDelegate* delegate) {
    mDelegate = delegate;
}

KURotaryViewDelegate* KURotaryView::delegate() const {
    return mDelegate;
}
