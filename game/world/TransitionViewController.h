#pragma once
// TransitionViewController: a screen transition. It covers the map, tells the script (its cue
// "onTransition") that the screen is covered, the moment to change maps, and uncovers it
// again, firing "onDismiss". The kinds, made by name with transitionNamed: the shutter (the
// default), the fade, the flash and the damage flash. The game view controller shows one over
// the map and is its delegate; scripts make them with options ("color", "presentTime",
// "dismissTime").
#include "foundation/KFColor.h"
#include "foundation/KFRef.h"
#include "game/world/ScriptableViewController.h"

class TransitionViewControllerDelegate;

enum TransitionState : u32 {
    TransitionStateIdle = 0,
    TransitionStatePresenting = 1,
    TransitionStateDismissing = 2,
};

class TransitionViewController : public ScriptableViewController {
public:
    TransitionViewController();
    TransitionViewController(const TransitionViewController&) = delete;
    TransitionViewController& operator=(const TransitionViewController&) = delete;

    // Not retained.
    void setDelegate(TransitionViewControllerDelegate* delegate) { mDelegate = delegate; }
    TransitionViewControllerDelegate* delegate() const { return mDelegate; }
    u32 state() const { return mState; }
    KFColor color() const { return mColor; }
    float presentTime() const { return mPresentTime; }
    float dismissTime() const { return mDismissTime; }

    // Whether the player's held controls are let go while it runs.
    virtual bool releasesControls() const;
    // Whether the second screen is covered too when it shows in the main window.
    virtual bool coversSecondaryScreen() const;
    virtual void present(bool animated);
    // Starts uncovering (it replaces leaving a presenter: a transition is shown, not presented).
    void dismiss(bool animated) override;

    // The ends of the two phases.
    void didPresent(bool animated);
    void didDismiss(bool animated);

    // Options: "color" ({"r", "g", "b", "a"}), "presentTime" and "dismissTime" (seconds).
    void restoreState(KFDictionary* state) override;
    // Holds the transition for the whole update, so that a callback cannot destroy it midway.
    void update(float elapsed) override;
    KFString className() const override;

    ~TransitionViewController() override;

protected:
    void setColor(const KFColor& color) { mColor = color; }
    // The root view of every kind: the game view's size, else 320 × 240.
    KFRef<KUView> makeRootView(const char* name) const;
    // The kinds recolour their panels when the options change the colour; by default the
    // root view is the panel.
    virtual void colorDidChange();
    // The flash kinds' view: a root of the transition's colour, hidden (alpha 0).
    void loadPanelRoot(const char* name);
    // The timed kinds' step, run after each update while a phase runs.
    virtual void stepPhase(float elapsed);
    float timer() const { return mTimer; }
    void setTimer(float seconds) { mTimer = seconds; }

private:
    TransitionViewControllerDelegate* mDelegate;
    u32 mState;
    float mTimer;
    KFColor mColor;
    float mPresentTime;
    float mDismissTime;
};

// A new transition the caller owns: "damage", "fade" or "flash" in any case, else the shutter.
TransitionViewController* transitionNamed(const KFString& name);
