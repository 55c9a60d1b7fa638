#pragma once
// KUTouchAnimationHandler: takes a drag image off the screen once its fade-out has finished.
// One shared instance lives for the whole run; nobody retains or releases it.
#include "foundation/KFObject.h"
#include "ui/KUAnimatorListener.h"

class KUTouchAnimationHandler : public KFObject, public KUAnimatorListener {
public:
    static KUTouchAnimationHandler* sharedHandler();

    KFString className() const override;
    // The user info is the animated view: it leaves its superview.
    void animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                KFObject* userInfo) override;
};
