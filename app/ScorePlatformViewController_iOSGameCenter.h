#pragma once
// ScorePlatformViewController_iOSGameCenter: the service screen the options screen opens. It
// shows nothing of its own (opaque black): while it is on screen, the game service's own
// screen is presented over everything on the platform window's root view controller, and
// when the player leaves that, the service screen closes too (GameCenterDelegate).
#include "app/ScorePlatformViewController.h"

class ScorePlatformViewController_iOSGameCenter : public ScorePlatformViewController {
public:
    ScorePlatformViewController_iOSGameCenter();
    // Made on first use; lives until the program ends.
    static ScorePlatformViewController_iOSGameCenter* sharedController();

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    KFString className() const override;
};
