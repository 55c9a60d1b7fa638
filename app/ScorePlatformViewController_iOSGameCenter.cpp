/*
 * Ties the game service's own screen to this controller's visibility. Appearing presents that
 * screen and disappearing dismisses it, both through the one shared GameCenterDelegate, after the
 * base class has done its part. The two calls form a pair, so an override that drops one leaves
 * the screens out of step.
 */
#include "app/ScorePlatformViewController_iOSGameCenter.h"

#include "app/platform/GameCenterDelegate.h"

ScorePlatformViewController_iOSGameCenter::ScorePlatformViewController_iOSGameCenter() {}

ScorePlatformViewController_iOSGameCenter* ScorePlatformViewController_iOSGameCenter::sharedController() {
    static ScorePlatformViewController_iOSGameCenter* shared =
        new ScorePlatformViewController_iOSGameCenter();
    return shared;
}

void ScorePlatformViewController_iOSGameCenter::viewWillAppear(bool animated) {
    ScorePlatformViewController::viewWillAppear(animated);
    GameCenterDelegate::sharedGameCenterDelegate()->presentServiceScreen();
}

void ScorePlatformViewController_iOSGameCenter::viewWillDisappear(bool animated) {
    ScorePlatformViewController::viewWillDisappear(animated);
    GameCenterDelegate::sharedGameCenterDelegate()->dismissServiceScreen();
}

KFString ScorePlatformViewController_iOSGameCenter::className() const {
    return "ScorePlatformViewController_iOSGameCenter";
}
