/*
 * Shows one achievement in a banner and takes it away after a set time. The view is filled at
 * construction and placed once the interface has loaded; the clock starts in viewDidAppear, and
 * update adds the elapsed seconds until the display time is reached.
 */
#include "app/AchievementPopupViewController.h"

#include "app/AchievementView.h"
#include "ui/KUView.h"

AchievementPopupViewController::AchievementPopupViewController(Achievement* achievement)
    : KUViewController(KFString("AchievementPopup")), mAchievementView(KFRef<AchievementView>::adopt(new AchievementView())),
      mDisplayTime(DisplayTime), mElapsedTime(-1.0f) {
    mAchievementView->setAchievement(achievement);
}

AchievementView* AchievementPopupViewController::achievementView() const {
    return mAchievementView;
}

float AchievementPopupViewController::elapsedTime() const {
    return mElapsedTime;
}

void AchievementPopupViewController::viewDidLoad() {
    KUViewController::viewDidLoad();
    if (KUView* parent = view()->viewWithObjectID("achievementParentView")) {
        parent->addSubview(mAchievementView);
    }
}

void AchievementPopupViewController::viewDidAppear(bool animated) {
    KUViewController::viewDidAppear(animated);
    mElapsedTime = 0.0f;
}

void AchievementPopupViewController::update(float elapsed) {
    // Dismissing may drop the last outside reference; this one keeps the object whole until update
    // returns.
    KFRef<AchievementPopupViewController> keptAlive(this);
    KUViewController::update(elapsed);
    if (mElapsedTime >= 0.0f) {
        mElapsedTime += elapsed;
        if (mElapsedTime >= mDisplayTime) {
            // Negative again before the dismissal, so updates arriving while it is animated do not
            // dismiss a second time.
            mElapsedTime = -1.0f;
            dismiss(true);
        }
    }
}

KFString AchievementPopupViewController::className() const {
    return "AchievementPopupViewController";
}

AchievementPopupViewController::~AchievementPopupViewController() {
    mAchievementView->removeFromSuperview();
}
