#pragma once
// TransitionViewControllerDelegate: told of the four moments of a screen transition. The game
// view controller changes maps once the screen is covered and drops the transition once it
// is uncovered.
class TransitionViewController;

class TransitionViewControllerDelegate {
public:
    virtual void transitionWillPresent(TransitionViewController*, bool) {}
    virtual void transitionDidPresent(TransitionViewController*, bool) {}
    virtual void transitionWillDismiss(TransitionViewController*, bool) {}
    virtual void transitionDidDismiss(TransitionViewController*, bool) {}
    virtual ~TransitionViewControllerDelegate() = default;
};
