#include "app/save/SaveManagerCell.h"

#include "foundation/KFDictionary.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"

const char* const SaveManagerCell::ReuseIdentifier = "SaveManagerCell";

namespace {

// The text of a string value; the null string for anything else.
KFString stringValue(KFDictionary* dictionary, const char* key) {
    KFObject* value = dictionary ? dictionary->objectForKey(key) : nullptr;
    return value && value->objectType() == KFObjectTypeString ? *static_cast<KFString*>(value) : KFString();
}

void setLabelText(KULabel* label, const KFString& text) {
    if (label) {
        label->setText(text);
    }
}

} // namespace

SaveManagerCell::SaveManagerCell(KUTableView* tableView)
    : KUTableCell(ReuseIdentifier, tableView, "SaveManagerCell"), mMetadata(nullptr) {
    mIconImageView = dynamic_cast<KUImageView*>(viewWithObjectID("slotIconImageView"));
    mTitleLabel = dynamic_cast<KULabel*>(viewWithObjectID("slotTitleLabel"));
    mSubtitleLabel = dynamic_cast<KULabel*>(viewWithObjectID("slotSubtitleLabel"));
    mDescriptionLabel = dynamic_cast<KULabel*>(viewWithObjectID("slotDescriptionLabel"));
}

void SaveManagerCell::setMetadata(KFDictionary* metadata) {
    if (metadata) {
        metadata->retain();
    }
    if (mMetadata) {
        mMetadata->release();
    }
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
        KFString iconName = stringValue(mMetadata, "iconName");
        mIconImageView->setImage(iconName.byteLength() > 0 ? KGTexture::textureNamed(iconName) : nullptr);
    }
    if (mTitleLabel) {
        KFString title = stringValue(mMetadata, "title");
        if (title.isNull()) {
            title = "Untitled";
        }
        mTitleLabel->setText(cleared ? KFString::stringWithFormat("%s *", title.cString()) : title);
        if (cleared) {
            mTitleLabel->setTextColor(1.0f, 0.75f, 0.0f, 1.0f);
        } else {
            mTitleLabel->setTextColor(1.0f, 1.0f, 1.0f, 1.0f);
        }
    }
    KFString subtitle = stringValue(mMetadata, "subtitle");
    KFString description = stringValue(mMetadata, "description");
    setLabelText(mSubtitleLabel, subtitle.isNull() ? KFString("") : subtitle);
    setLabelText(mDescriptionLabel, description.isNull() ? KFString("") : description);
}

KFString SaveManagerCell::className() const {
    return "SaveManagerCell";
}

SaveManagerCell::~SaveManagerCell() {
    if (mMetadata) {
        mMetadata->release();
    }
}
