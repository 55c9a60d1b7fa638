#pragma once
// KeyConfigurationBindingCell: one bound key of the selected action: its glyph and its name.
#include "ui/KUTableCell.h"

class KUImageView;
class KULabel;

class KeyConfigurationBindingCell : public KUTableCell {
public:
    explicit KeyConfigurationBindingCell(KUTableView* tableView);
    static const char* const ReuseIdentifier;

    // The glyph and the key's name ("Unknown key %d" when it has none) on both labels.
    virtual void setKeyCode(s32 keyCode);
    virtual s32 keyCode() const;
    KULabel* label() const { return mLabel; }

    KFString className() const override;
    ~KeyConfigurationBindingCell() override;

private:
    s32 mKeyCode;
    KULabel* mLabel;
    KULabel* mSelectedLabel;
    KUImageView* mImageView;
};
