#pragma once
// KUAnimator: plays named animation states on a tree of views. A state says, for views of the
// tree addressed by objectID, which properties go to which values, over which duration, after
// which delay, along which curve, and which state follows. Every view controller owns one,
// read from the "animator" of its interface file; views keep private ones for their animated
// setters; game code builds and plays its own. Listeners hear when a played state has ended.
#include "foundation/KFArray.h"
#include "foundation/KFColor.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFMatrix.h"
#include "foundation/KFRef.h"
#include "foundation/KFSet.h"
#include "foundation/KFString.h"
#include "ui/KUAnimationProperties.h"

class KUAnimation;
class KUAnimationState;
class KUAnimatorListener;
class KUView;
class KUViewController;

class KUAnimator : public KFObject {
public:
    KUAnimator();
    explicit KUAnimator(KUView* view);
    // The target view is the controller's view (loaded when needed).
    explicit KUAnimator(KUViewController* viewController);
    // Restored from the dictionary when it is not null.
    KUAnimator(KFDictionary* dictionary, KUViewController* viewController);
    KUAnimator(const KUAnimator&) = delete;
    KUAnimator& operator=(const KUAnimator&) = delete;

    // "states" replaces every state and silently drops the running animations; without it
    // nothing changes.
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    // Target and listeners. Neither the view, the controller nor a listener is retained.
    virtual void setViewController(KUViewController* viewController);
    virtual KUViewController* viewController() const;
    // A new target stops the running animations (they address the old tree) without telling
    // anyone; the controller calls it whenever its view changes.
    virtual void setView(KUView* view);
    virtual KUView* view() const;
    virtual void addListener(KUAnimatorListener* listener);
    virtual void removeListener(KUAnimatorListener* listener);
    virtual bool isAnimating() const;

    // States. An empty name makes no state.
    virtual bool hasState(const KFString& name) const;
    virtual KUAnimationState* stateNamed(const KFString& name, bool create);
    // Duration 0.5 s, no delay, no next state; replaces any state of that name.
    virtual KUAnimationState* addState(const KFString& name);
    virtual void setDuration(const KFString& stateName, float seconds);
    virtual void setDelay(const KFString& stateName, float seconds);
    virtual void setNextState(const KFString& stateName, const KFString& nextState);
    virtual KUAnimationProperties* propertiesForView(const KFString& stateName, const KUView* view,
                                                     bool create);
    virtual void setAlpha(const KFString& stateName, const KUView* view, float alpha);
    virtual void setAnchor(const KFString& stateName, const KUView* view, float x, float y);
    virtual void setBackgroundColor(const KFString& stateName, const KUView* view, float r, float g, float b,
                                    float a);
    virtual void setContentOffset(const KFString& stateName, const KUView* view, float x, float y);
    virtual void setForegroundColor(const KFString& stateName, const KUView* view, float r, float g, float b,
                                    float a);
    virtual void setOrigin(const KFString& stateName, const KUView* view, float x, float y);
    virtual void setSize(const KFString& stateName, const KUView* view, float width, float height);
    virtual void setTransform(const KFString& stateName, const KUView* view, const KFMatrix& transform);
    virtual KUAnimationProperties::Curve* curveForView(const KFString& stateName, const KUView* view,
                                                       bool create);
    // A null view gives the curve to every view the state finds; a null curve is "easeInOut".
    virtual void setCurve(KFEasingFunction curve, const KFString& stateName, const KUView* view);
    // The views of the state's entries found under the target view.
    virtual KFArray viewsForState(const KFString& stateName) const;
    // Copies the source's state, and from another animator the chain of its next states too,
    // stopping at a name already copied.
    virtual void copyState(const KFString& name, const KFString& sourceName, KUAnimator* source);

    // Playing. Without animation a state lands on its end values (and those of the states
    // that follow it) at once and nobody is told. The user info comes back to the listeners.
    virtual void playStateWithUserInfo(const KFString& name, bool animated, KFObject* userInfo);
    virtual void playState(const KFString& name, bool animated);
    virtual void animateToState(const KFString& name);
    virtual KFString currentStateName() const;
    // Drops, where they stand and without telling anyone, the running plays started with this
    // user info: a presenter cuts its overlay's transition short this way and leaves the
    // controller's other states running.
    void stopAnimationsWithUserInfo(KFObject* userInfo);
    // Steps the running animations by the elapsed time, at most 0.25 s, and tells the
    // listeners of those that ended. True while one of them goes on.
    virtual bool update(float elapsed);

    // Divides every state's duration and delay when it starts; always 1.
    static float speedFactor();

    // Running animations are dropped without telling the listeners.
    ~KUAnimator() override;

private:
    void initialize();
    void notifyFinished();
    void tellListeners(KUAnimation* animation);
    bool hasListener(KUAnimatorListener* listener) const;

    KFRef<KFDictionary> mStates;
    KFString mCurrentStateName;
    KFRef<KFSet> mRunningAnimations;
    // An array, which keeps its storage from one update to the next, so that animations
    // ending in steady play allocate nothing; empty between updates.
    KFRef<KFArray> mFinishedAnimations;
    KUView* mView;
    KUViewController* mViewController;
    KFRef<KFSet> mListeners;
    bool mFollowsNextStates;
};
