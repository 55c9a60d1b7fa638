#pragma once
// KeyConfigurationNewBindingCell: the row that adds a binding, and the placeholder row that
// waits for the key to bind ("Press new key...").
#include "ui/KUTableCell.h"

class KULabel;

class KeyConfigurationNewBindingCell : public KUTableCell {
public:
    explicit KeyConfigurationNewBindingCell(KUTableView* tableView);
    static const char* const ReuseIdentifier;

    // While waiting both labels ask for the key; otherwise they show the file's text.
    virtual void setWaiting(bool waiting);
    virtual bool isWaiting() const;
    KULabel* label() const { return mLabel; }

    KFString className() const override;
    ~KeyConfigurationNewBindingCell() override;

private:
    KFString mText;
    bool mWaiting;
    KULabel* mLabel;
    KULabel* mSelectedLabel;
};
