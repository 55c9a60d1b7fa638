#pragma once
// AchievementView: one achievement as the popup and the achievements list show it, made from
// "Achievement.kinterface": its icon, title and text. A locked achievement is shown dimmed
// and without its icon, so that the list does not give away what it looks like.
#include "foundation/KFRef.h"
#include "ui/KUView.h"

class Achievement;
class KUImageView;
class KULabel;

class AchievementView : public KUView {
public:
    AchievementView();
    AchievementView(const AchievementView&) = delete;
    AchievementView& operator=(const AchievementView&) = delete;

    // Retained; null shows nothing.
    virtual void setAchievement(Achievement* achievement);
    virtual Achievement* achievement() const;

    KFString className() const override;
    ~AchievementView() override;

private:
    KFRef<Achievement> mAchievement;
    KUImageView* mIconImageView;
    KULabel* mTitleLabel;
    KULabel* mTextLabel;
};
