/*
 * Builds the row from its interface file, remembers the text that file gave the label, and swaps
 * it for the key prompt and back as the table marks the row waiting or not.
 */
#include "app/input/KeyConfigurationNewBindingCell.h"

#include "app/input/KeyConfigurationCellText.h"

const char* const KeyConfigurationNewBindingCell::ReuseIdentifier = "addNewBindingCell";

KeyConfigurationNewBindingCell::KeyConfigurationNewBindingCell(KUTableView* tableView)
    : KUTableCell(ReuseIdentifier, tableView, "KeyConfigurationNewBindingCell"), mWaiting(false) {
    mLabel = dynamic_cast<KULabel*>(viewWithObjectID("label"));
    mSelectedLabel = dynamic_cast<KULabel*>(viewWithObjectID("selectedLabel"));
    // Read before a prompt can overwrite it; setWaiting(false) gives a reused cell this text back.
    mText = mLabel ? mLabel->text() : KFString("");
}

void KeyConfigurationNewBindingCell::setWaiting(bool waiting) {
    mWaiting = waiting;
    KFString text = waiting ? KFString("Press new key...") : mText;
    setKeyConfigurationCellText(mLabel, mSelectedLabel, text);
}

bool KeyConfigurationNewBindingCell::isWaiting() const {
    return mWaiting;
}

KFString KeyConfigurationNewBindingCell::className() const {
    return "KeyConfigurationNewBindingCell";
}

KeyConfigurationNewBindingCell::~KeyConfigurationNewBindingCell() {}
