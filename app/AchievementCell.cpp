#include "app/AchievementCell.h"

#include "app/AchievementView.h"
#include "foundation/KFColor.h"

namespace {
const KFColor kChosenPlate = {0.25f, 0.3f, 0.55f, 1.0f};
} // namespace

AchievementCell::AchievementCell(const KFString& reuseIdentifier, KUTableView* tableView)
    : KUTableCell(reuseIdentifier, tableView), mAchievementView(KFRef<AchievementView>::adopt(new AchievementView())) {
    KFSize size = mAchievementView->size();
    setSize(size.width, size.height);
    setBackgroundColor(0, 0, 0, 0);
    // The chosen row wears a plate of its own, the leaderboard rows' blue, not the image a game
    // ships for its tables' selection: a gold one would swallow the gold titles, the more so
    // those of locked achievements, which are dimmed. It goes in first, behind the achievement.
    auto plate = KFRef<KUView>::adopt(new KUView(0, 0, size.width, size.height));
    plate->setBackgroundColor(kChosenPlate.r, kChosenPlate.g, kChosenPlate.b, kChosenPlate.a);
    plate->setAutoresizingMask(0x12);
    plate->setAlpha(isSelected() ? 1.0f : 0.0f);
    setSelectedBackgroundView(plate);
    // The row stands on the list's own panel like the other lists' rows, so the cell's
    // selection shows under the whole row instead of a strip below an opaque achievement.
    mAchievementView->setBackgroundColor(0, 0, 0, 0);
    addSubview(mAchievementView);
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

AchievementCell::~AchievementCell() {}
