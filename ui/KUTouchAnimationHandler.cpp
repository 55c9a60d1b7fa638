/*
 * Takes an animated view out of its superview when its animation state ends, finished or not;
 * KUTouch passes the shared instance when fading out an unaccepted drag image.
 */
#include "ui/KUTouchAnimationHandler.h"

#include "foundation/KFString.h"
#include "ui/KUView.h"

KUTouchAnimationHandler* KUTouchAnimationHandler::sharedHandler() {
    static KUTouchAnimationHandler* handler = new KUTouchAnimationHandler();
    return handler;
}

KFString KUTouchAnimationHandler::className() const {
    return "KUTouchAnimationHandler";
}

void KUTouchAnimationHandler::animatorDidFinishState(KUAnimator*, const KFString&, bool, KFObject* userInfo) {
    if (KUView* view = dynamic_cast<KUView*>(userInfo)) {
        view->removeFromSuperview();
    }
}
