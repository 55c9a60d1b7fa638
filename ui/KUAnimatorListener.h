#pragma once
// KUAnimatorListener: told when a state an animator played has finished. Views and view
// controllers implement it beside their own base, as do the game objects that wait for an
// animation (the camera, battle commands). Not an engine object.
#include "foundation/KFTypes.h"

class KFObject;
class KFString;
class KUAnimator;

class KUAnimatorListener {
public:
    // `stateName` is the name the animation was played with, never that of a next state it
    // went on to; `userInfo` is what the player of the state handed over (not retained).
    virtual void animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                        KFObject* userInfo) = 0;
    virtual ~KUAnimatorListener() = default;
};
