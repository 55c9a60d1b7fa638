#pragma once
// AchievementPopupViewController: the banner that tells the player an achievement was just
// unlocked ("AchievementPopup.kinterface"). It counts its display time from the moment it has
// appeared and then dismisses itself; the application shows it in a window of its own.
#include "foundation/KFRef.h"
#include "ui/KUViewController.h"

class Achievement;
class AchievementView;

class AchievementPopupViewController : public KUViewController {
public:
    // Seconds the banner stays once it has appeared.
    static constexpr float DisplayTime = 3.0f;

    explicit AchievementPopupViewController(Achievement* achievement);

    virtual AchievementView* achievementView() const;
    // Seconds shown so far; negative while not counting.
    virtual float elapsedTime() const;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void update(float elapsed) override;
    KFString className() const override;
    ~AchievementPopupViewController() override;

private:
    KFRef<AchievementView> mAchievementView;
    float mDisplayTime;
    float mElapsedTime;
};
