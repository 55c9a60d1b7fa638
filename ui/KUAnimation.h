#pragma once
// KUAnimation: one playing of an animator state on a view tree. It finds the views the state
// addresses under the target view, records their present values as the start of one path per
// view, then moves every path towards the state's end values over the state's duration, after
// its delay, each along its own easing curve, and may go on into the state named as next.
// KUAnimator makes one per play and steps the running ones every frame.
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"

class KUAnimationProperties;
class KUAnimationState;
class KUView;

class KUAnimation : public KFObject {
public:
    // The animation of one view within one state: the view's values when the state started
    // and the state's target set. A path holds its view, so a view freed by its owner while a
    // state runs is never written to; the animator's own target view is not held, because a
    // view's private animators would then keep the view alive for ever.
    class AnimationPath : public KFObject {
    public:
        AnimationPath(KUView* view, KUAnimationProperties* to, bool holdsView);
        AnimationPath(const AnimationPath&) = delete;
        AnimationPath& operator=(const AnimationPath&) = delete;

        // Sets every property the target names to its value at `elapsed` of `duration`;
        // "userInputEnabled" only once elapsed has reached the duration.
        void apply(float elapsed, float duration);

        ~AnimationPath() override;

    private:
        KUView* mView;
        KUAnimationProperties* mFrom;
        KUAnimationProperties* mTo;
        bool mHoldsView;
    };

    // Nothing is retained. A missing state leaves the animation finished from the start.
    KUAnimation(KFDictionary* states, const KFString& stateName, KUView* targetView, bool followsNextState,
                KFObject* userInfo);
    KUAnimation(const KUAnimation&) = delete;
    KUAnimation& operator=(const KUAnimation&) = delete;

    KFString className() const override;

    // Advances by `seconds`; false once the animation has ended.
    virtual bool step(float seconds);
    // With complete, runs at once to the end values of this state and of the states that
    // follow it (at most 65 states); otherwise stops where it is.
    virtual void finish(bool complete);
    virtual bool isFinished() const;
    // The name the animation was started with, never that of a next state it went on to.
    virtual KFString stateName() const;
    virtual KFObject* userInfo() const;

    ~KUAnimation() override;

private:
    void loadState(KFString name);
    bool prepareState(const KFString& name);
    void applyAtTime(float t);
    void end();

    KFDictionary* mStates;
    KUAnimationState* mState;
    KFArray* mPaths;
    KFString mStateName;
    KFString mNextStateName;
    float mDuration;
    float mDelay;
    float mElapsed;
    KFObject* mUserInfo;
    KUView* mTargetView;
    bool mFollowsNextState;
};
