#pragma once
// KURotaryView: a view the user turns like a dial. A drag about its centre rotates the whole
// view, a flick leaves it spinning against friction, and a snap angle lets it settle on the
// nearest multiple. Taps and long presses are no turns: they are handed to the subview under
// the finger, so buttons on the dial still work. Subviews may be counter-rotated to stay
// upright. Interface files make it as "KURotaryView".
#include "foundation/KFMatrix.h"
#include "ui/KUView.h"

class KURotaryView;
class KUTouch;

// Told when the finger lifts, when the dial comes to rest and whenever it turns.
class KURotaryViewDelegate {
public:
    virtual void rotaryViewDidEndTouch(KURotaryView* view) = 0;
    virtual void rotaryViewDidStop(KURotaryView* view) = 0;
    virtual void rotaryViewDidRotate(KURotaryView* view) = 0;
    virtual ~KURotaryViewDelegate() = default;
};

class KURotaryView : public KUView {
public:
    enum : u32 {
        KURotaryStateAtRest = 0,
        KURotaryStateAnimating = 1,
        KURotaryStateSpinning = 2,
        KURotaryStateSettling = 3,
    };

    KURotaryView();
    // Restored from the archive when the dictionary is not null.
    explicit KURotaryView(KFDictionary* dictionary);

    KFObject* copy() const override;
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;
    void touchBegan(KUTouch* touch) override;
    void touchMoved(KUTouch* touch) override;
    void touchEnded(KUTouch* touch) override;
    void touchCancelled(KUTouch* touch) override;
    void scrollWheel(KFPoint* delta) override;
    void animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                KFObject* userInfo) override;
    // Measures the turn's speed from the step before, the short way round.
    void setTransform(const KFMatrix& transform) override;
    // While rotation is on, the dial answers for its subviews: touches reach it first.
    KUView* hitTest(KFPoint point, bool includeInputDisabled, bool includeHidden) override;
    using KUView::hitTest;
    void update(float elapsed) override;

    virtual void applySubviewCounterRotation();
    virtual void setRotationEnabled(bool enabled);
    virtual bool isRotationEnabled() const;
    virtual void setSecondFlag(bool flag);
    virtual bool secondFlag() const;
    virtual void setSubviewCounterRotationEnabled(bool enabled);
    virtual bool isSubviewCounterRotationEnabled() const;
    virtual void setCounterRotationTransform(const KFMatrix& transform);
    virtual KFMatrix counterRotationTransform() const;
    virtual void setThirdFlag(bool flag);
    virtual bool thirdFlag() const;
    virtual void setFriction(float friction);
    virtual float friction() const;
    virtual void setSnapAngle(float angle);
    virtual float snapAngle() const;
    // Radians per second; each step turns the view by −velocity × step. Non-zero spins.
    virtual void setAngularVelocity(float velocity);
    virtual float angularVelocity() const;
    // The z rotation of the transform, within (−2π, 2π).
    virtual float rotationAngle() const;
    virtual bool isRotating() const;
    // Not retained.
    virtual void setDelegate(KURotaryViewDelegate* delegate);
    virtual KURotaryViewDelegate* delegate() const;
    // To a pure rotation by the current angle plus delta, over 0.3 s when animated.
    virtual void rotateBy(float delta, bool animated);
    virtual void resetRotation(bool animated);

    // Whether the touch is handed to a subview now: a touch held still for 1/6 s, or ended,
    // within 1 point of where it began.
    bool forwardTouchIfHeld(KUTouch* touch, bool ended);

    u32 rotationState() const { return mState; }
    KUTouch* forwardedTouch() const { return mForwardedTouch.get(); }

    ~KURotaryView() override;

private:
    void initializeRotaryView();
    void releaseForwardedTouch();
    // Hands a new touch at the screen point to the subview under `local`; whether it did.
    bool forwardToSubviewAt(KFPoint local, KFPoint screen);
    void settle();

    KFRef<KUTouch> mForwardedTouch;
    KFPoint mTouchStart;
    double mTouchStartTime;
    double mLastStepDuration;
    bool mRotationEnabled;
    bool mSecondFlag;
    u32 mState;
    bool mSubviewCounterRotationEnabled;
    KFMatrix mCounterRotationTransform;
    bool mThirdFlag;
    float mSnapAngle;
    float mAngularVelocity;
    float mFriction;
    KURotaryViewDelegate* mDelegate;
};
