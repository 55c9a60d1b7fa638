#pragma once
// KUAnimation: one playing of an animator state on a view tree. It finds the views the state
// addresses under the target view, records their present values as the start of one path per
// view, then moves every path towards the state's end values over the state's duration, after
// its delay, each along its own easing curve, and may go on into the state named as next.
// KUAnimator makes one per play and steps the running ones every frame; the states of a
// chain reuse the paths of the states before them, so a looping chain allocates nothing.
#include "foundation/KFArray.h"
#include "foundation/KFColor.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFMatrix.h"
#include "foundation/KFPoint.h"
#include "foundation/KFRef.h"
#include "foundation/KFSize.h"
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
        // An empty path, for a state to give a view and a target.
        AnimationPath();
        AnimationPath(KUView* view, KUAnimationProperties* to, bool holdsView);
        AnimationPath(const AnimationPath&) = delete;
        AnimationPath& operator=(const AnimationPath&) = delete;

        // Gives the path another view and target, letting go of the ones it had; a state
        // that follows reuses its predecessor's paths this way instead of making new ones.
        void retarget(KUView* view, KUAnimationProperties* to, bool holdsView);
        // Lets go of the view and the target; the path waits empty for a later state.
        void clear();
        // Applies the target's plain view keys, then records the view's present values of
        // the properties the target moves as the start of the path.
        void start();
        // Sets every property the target names to its value at `elapsed` of `duration`;
        // "userInputEnabled" only once elapsed has reached the duration.
        void apply(float elapsed, float duration);

        ~AnimationPath() override;

    private:
        // The view's values when the state started, read only for the properties the
        // target moves.
        struct StartValues {
            float alpha;
            KFPoint anchor;
            KFColor backgroundColor;
            KFPoint contentOffset;
            KFColor foregroundColor;
            KFPoint origin;
            KFSize size;
            KFMatrix transform;
        };

        void recordStart();

        KUView* mView;
        KFRef<KUAnimationProperties> mTo;
        StartValues mFrom;
        // The view as well, when the path was asked to hold it.
        KFRef<KUView> mHeldView;
    };

    // Nothing is retained. A missing state leaves the animation finished from the start.
    KUAnimation(KFDictionary* states, const KFString& stateName, KUView* targetView, bool followsNextState,
                KFObject* userInfo);
    KUAnimation(const KUAnimation&) = delete;
    KUAnimation& operator=(const KUAnimation&) = delete;

    KFString className() const override;

    // Advances by `seconds`: the delay first, then the properties, and the time left when a
    // state ends goes on into the next state in the same step. False once the animation
    // has ended: in the step after the one that set the last state's end values.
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
    AnimationPath* pathAt(u32 index);
    void clearPaths(u32 from);
    float countDownDelay(float seconds);
    bool followsOn() const;
    void applyAtTime(float t);
    void end();

    KFDictionary* mStates;
    KUAnimationState* mState;
    // Every path made so far; the first mPathCount belong to the present state, the others
    // wait empty for a later state with more views.
    KFRef<KFArray> mPaths;
    u32 mPathCount;
    KFString mStateName;
    KFString mNextStateName;
    float mDuration;
    float mDelay;
    float mElapsed;
    KFObject* mUserInfo;
    KUView* mTargetView;
    bool mFollowsNextState;
};
