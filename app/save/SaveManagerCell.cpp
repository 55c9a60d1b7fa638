/*
 * Shows one slot's metadata in the views of a table row. setMetadata only keeps the dictionary and
 * requests layout; layoutSubviews then reads it and fills the icon and labels. Rows are reused, so
 * a layout pass writes empty values too, or the previous slot's content would stay visible.
 */
#include "app/save/SaveManagerCell.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"

const char* const SaveManagerCell::ReuseIdentifier = "SaveManagerCell";

namespace {

void setLabelText(KULabel* label, const KFString& text) {
    if (label) {
        label->setText(text);
    }
}

} // namespace

SaveManagerCell::SaveManagerCell(KUTableView* tableView)
    : KUTableCell(ReuseIdentifier, tableView, "SaveManagerCell") {
    // The casts give null for a view that is absent or of another type, hence the checks before
    // each use.
    mIconImageView = dynamic_cast<KUImageView*>(viewWithObjectID("slotIconImageView"));
    mTitleLabel = dynamic_cast<KULabel*>(viewWithObjectID("slotTitleLabel"));
    mSubtitleLabel = dynamic_cast<KULabel*>(viewWithObjectID("slotSubtitleLabel"));
    mDescriptionLabel = dynamic_cast<KULabel*>(viewWithObjectID("slotDescriptionLabel"));
}

void SaveManagerCell::setMetadata(KFDictionary* metadata) {
    mMetadata = metadata;
    setNeedsLayout();
}

KFDictionary* SaveManagerCell::metadata() const {
    return mMetadata;
}

void SaveManagerCell::layoutSubviews() {
    KUTableCell::layoutSubviews();
    bool cleared = mMetadata && mMetadata->boolForKey("cleared");
    if (mIconImageView) {
        KFString iconName = stringValueForKey(mMetadata, "iconName", KFString());
        // Without an icon name the image is cleared.
        mIconImageView->setImage(iconName.byteLength() > 0 ? KGTexture::textureNamed(iconName) : nullptr);
    }
    if (mTitleLabel) {
        KFString title = stringValueForKey(mMetadata, "title", KFString());
        // Only a null title gets the fallback; the mark is added after it, so a cleared slot
        // without a title reads "Untitled *".
        if (title.isNull()) {
            title = "Untitled";
        }
        mTitleLabel->setText(cleared ? KFString::stringWithFormat("%s *", title.cString()) : title);
        if (cleared) {
            mTitleLabel->setTextColor(1.0f, 0.75f, 0.0f, 1.0f);
        } else {
            // White is set explicitly because a reused row may still be gold.
            mTitleLabel->setTextColor(1.0f, 1.0f, 1.0f, 1.0f);
        }
    }
    KFString subtitle = stringValueForKey(mMetadata, "subtitle", KFString());
    KFString description = stringValueForKey(mMetadata, "description", KFString());
    setLabelText(mSubtitleLabel, subtitle.isNull() ? KFString("") : subtitle);
    setLabelText(mDescriptionLabel, description.isNull() ? KFString("") : description);
}

KFString SaveManagerCell::className() const {
    return "SaveManagerCell";
}

SaveManagerCell::~SaveManagerCell() {}
