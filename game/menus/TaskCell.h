#pragma once
// TaskCell: one step of the selected quest in the quest log ("TaskCell.kinterface"): a box,
// ticked and greyed once the step is done, and the step's text.
#include "ui/KUTableCell.h"

class KUImageView;
class KULabel;

class TaskCell : public KUTableCell {
public:
    // The table owns the cell; the reuse identifier is "TaskCell".
    explicit TaskCell(KUTableView* tableView);

    // The height a row needs for the text within the width, beside the box.
    static float heightForText(const KFString& text, float width);

    virtual void setText(const KFString& text);
    virtual void setChecked(bool checked);
    virtual bool isChecked() const;
    KULabel* titleLabel() const { return mTitleLabel; }
    KUImageView* completedImageView() const { return mCompletedImageView; }

    KFString className() const override;
    ~TaskCell() override;

private:
    KULabel* mTitleLabel;
    KUImageView* mCompletedImageView;
    bool mChecked;
};
