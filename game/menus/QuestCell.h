#pragma once
// QuestCell: one row of the quest log's title table ("QuestCell.kinterface"): the quest's
// title, grey once the quest is complete.
#include "ui/KUTableCell.h"

class KULabel;

class QuestCell : public KUTableCell {
public:
    // The table owns the cell; the reuse identifier is "QuestCell".
    explicit QuestCell(KUTableView* tableView);

    // The height a row needs for the text within the width (wrapped in "pixChicago" 8).
    static float heightForText(const KFString& text, float width);

    virtual void setText(const KFString& text);
    virtual void setDimmed(bool dimmed);
    virtual bool isDimmed() const;
    KULabel* titleLabel() const { return mTitleLabel; }

    KFString className() const override;
    ~QuestCell() override;

private:
    KULabel* mTitleLabel;
    bool mDimmed;
};
