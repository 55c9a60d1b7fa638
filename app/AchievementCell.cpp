#include "app/AchievementCell.h"

#include "app/AchievementView.h"

AchievementCell::AchievementCell(const KFString& reuseIdentifier, KUTableView* tableView)
    : KUTableCell(reuseIdentifier, tableView), mAchievementView(new AchievementView()) {
    // The row stands on the list's own panel like the other lists' rows, so the cell's
    // selection shows under the whole row instead of a strip below an opaque achievement.
    mAchievementView->setBackgroundColor(0, 0, 0, 0);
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
