#include "app/input/KeyConfigurationBindingCell.h"

#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "app/input/KeyConfigurationCellText.h"

const char* const KeyConfigurationBindingCell::ReuseIdentifier = "bindingCell";

KeyConfigurationBindingCell::KeyConfigurationBindingCell(KUTableView* tableView)
    : KUTableCell(ReuseIdentifier, tableView, "KeyConfigurationBindingCell"), mKeyCode(0) {
    mLabel = dynamic_cast<KULabel*>(viewWithObjectID("label"));
    mSelectedLabel = dynamic_cast<KULabel*>(viewWithObjectID("selectedLabel"));
    mImageView = dynamic_cast<KUImageView*>(viewWithObjectID("imageView"));
}

void KeyConfigurationBindingCell::setKeyCode(s32 keyCode) {
    mKeyCode = keyCode;
    if (mImageView) {
        mImageView->setImage(glyphTextureForKey((u32)keyCode));
    }
    KFString text = describeKeyBinding((u32)keyCode, 0);
    if (text.isNull() || text.byteLength() == 0) {
        text = KFString::stringWithFormat("Unknown key %d", (int)keyCode);
    }
    setKeyConfigurationCellText(mLabel, mSelectedLabel, text);
}

s32 KeyConfigurationBindingCell::keyCode() const {
    return mKeyCode;
}

KFString KeyConfigurationBindingCell::className() const {
    return "KeyConfigurationBindingCell";
}

KeyConfigurationBindingCell::~KeyConfigurationBindingCell() {}
