// The game screen as the world's host: the world's actors, camera, effects and transitions see
// the screen through these, not through the screen's own class.
#include "game/flow/GameViewController.h"
#include "ui/KUView.h"

bool GameViewController::hostTakesInput() {
    return canHandleInput();
}

KUAnimator* GameViewController::hostAnimator() {
    return animator();
}

Camera* GameViewController::hostCamera() {
    return camera();
}

KFSize GameViewController::hostViewSize() {
    return view()->size();
}
