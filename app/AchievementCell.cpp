#include "app/AchievementCell.h"

#include "app/AchievementView.h"

AchievementCell::AchievementCell(const KFString& reuseIdentifier, KUTableView* tableView)
    : KUTableCell(reuseIdentifier, tableView), mAchievementView(new AchievementView()) {
    addSubview(mAchievementView);
    KFSize size = mAchievementView->size();
    setSize(size.width, size.height);
    setBackgroundColor(0, 0, 0, 0);
}

void AchievementCell::setAchievement(Achievement* achievement) {
    mAchievementView->setAchievement(achievement);
}

AchievementView* AchievementCell::achievementView() const {
    return mAchievementView;
}

KFString AchievementCell::className() const {
    return "AchievementCell";
}

AchievementCell::~AchievementCell() {
    mAchievementView->release();
}
