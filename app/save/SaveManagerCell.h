#pragma once
// SaveManagerCell: one row of the save-manager screen: the slot's icon, title, subtitle and
// description from its metadata. A cleared story's title ends in " *" and is drawn in gold.
#include "foundation/KFRef.h"
#include "ui/KUTableCell.h"

class KFDictionary;
class KUImageView;
class KULabel;

class SaveManagerCell : public KUTableCell {
public:
    // Made from "SaveManagerCell.kinterface"; the table owns it (see KUTableCell).
    explicit SaveManagerCell(KUTableView* tableView);

    static const char* const ReuseIdentifier;

    // Retained; null shows an untitled slot. Marks the cell for layout.
    virtual void setMetadata(KFDictionary* metadata);
    virtual KFDictionary* metadata() const;
    void layoutSubviews() override;

    KULabel* titleLabel() const { return mTitleLabel; }
    KULabel* subtitleLabel() const { return mSubtitleLabel; }
    KULabel* descriptionLabel() const { return mDescriptionLabel; }
    KUImageView* iconImageView() const { return mIconImageView; }
    KFString className() const override;
    ~SaveManagerCell() override;

private:
    KFRef<KFDictionary> mMetadata;
    KUImageView* mIconImageView;
    KULabel* mTitleLabel;
    KULabel* mSubtitleLabel;
    KULabel* mDescriptionLabel;
};
