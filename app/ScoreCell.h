#pragma once
// ScoreCell: a row of the leaderboard ("ScoreCell.kinterface"): the place, the score's name
// and player, and its value. The labels are brought up to date at the next layout after the
// score or the place changed.
#include "foundation/KFRef.h"
#include "ui/KUTableCell.h"

class KULabel;
class Score;

class ScoreCell : public KUTableCell {
public:
    // The table owns the cell (see KUTableCell).
    ScoreCell(const KFString& reuseIdentifier, KUTableView* tableView);

    // Retained; null empties the labels.
    virtual void setScore(Score* score);
    virtual Score* score() const;
    // 0 shows no place.
    virtual void setPlace(u32 place);
    virtual u32 place() const;
    virtual void updateLabels();

    void layoutSubviews() override;
    KFString className() const override;
    ~ScoreCell() override;

private:
    void markForUpdate();

    KFRef<Score> mScore;
    u32 mPlace;
    KULabel* mPlaceLabel;
    KULabel* mNameLabel;
    KULabel* mUserNameLabel;
    KULabel* mScoreLabel;
    KFString mValueFormat;
    bool mNeedsUpdate;
};
