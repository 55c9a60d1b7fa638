#pragma once
// KeyConfigurationCategoryCell: one column of the key-configuration screen's category row.
#include "ui/KUTableCell.h"

class KULabel;

class KeyConfigurationCategoryCell : public KUTableCell {
public:
    // Made from its interface file; the table owns it (see KUTableCell).
    explicit KeyConfigurationCategoryCell(KUTableView* tableView);
    static const char* const ReuseIdentifier;

    // On both labels (plain and selected look).
    virtual void setTitle(const KFString& title);
    virtual KFString title() const;

    KFString className() const override;
    ~KeyConfigurationCategoryCell() override;

private:
    KFString mTitle;
    KULabel* mLabel;
    KULabel* mSelectedLabel;
};
