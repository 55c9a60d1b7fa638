#pragma once
// AchievementCell: a row of the achievements list, holding one AchievementView on a
// transparent background (the view's own plate too, which a popup keeps).
#include "foundation/KFRef.h"
#include "ui/KUTableCell.h"

class Achievement;
class AchievementView;

class AchievementCell : public KUTableCell {
public:
    // The table owns the cell (see KUTableCell).
    AchievementCell(const KFString& reuseIdentifier, KUTableView* tableView);

    virtual void setAchievement(Achievement* achievement);
    virtual AchievementView* achievementView() const;

    KFString className() const override;
    ~AchievementCell() override;

private:
    KFRef<AchievementView> mAchievementView;
};
