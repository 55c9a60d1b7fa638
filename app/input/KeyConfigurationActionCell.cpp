#include "app/input/KeyConfigurationActionCell.h"

#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "app/input/KeyConfigurationCellText.h"

const char* const KeyConfigurationActionCell::ReuseIdentifier = "actionCell";

KeyConfigurationActionCell::KeyConfigurationActionCell(KUTableView* tableView)
    : KUTableCell(ReuseIdentifier, tableView, "KeyConfigurationActionCell") {
    mLabel = dynamic_cast<KULabel*>(viewWithObjectID("label"));
    mSelectedLabel = dynamic_cast<KULabel*>(viewWithObjectID("selectedLabel"));
    mKeyboardEditingView = viewWithObjectID("keyboardBindingEditingView");
    mKeyboardImageView = dynamic_cast<KUImageView*>(viewWithObjectID("keyboardBindingImageView"));
    mGamepadEditingView = viewWithObjectID("gamepadBindingEditingView");
    mGamepadImageView = dynamic_cast<KUImageView*>(viewWithObjectID("gamepadBindingImageView"));
    setKeyboardEditing(false);
    setGamepadEditing(false);
}

void KeyConfigurationActionCell::setAction(const KFString& name, const KFString& title) {
    mAction = name;
    setKeyConfigurationCellText(mLabel, mSelectedLabel, title);
    if (mKeyboardImageView) {
        mKeyboardImageView->setImage(glyphTextureForAction(name, true, false));
    }
    if (mGamepadImageView) {
        mGamepadImageView->setImage(glyphTextureForAction(name, false, true));
    }
}

KFString KeyConfigurationActionCell::action() const {
    return mAction;
}

void KeyConfigurationActionCell::setKeyboardEditing(bool editing) {
    if (mKeyboardEditingView) {
        mKeyboardEditingView->setHidden(!editing);
    }
}

void KeyConfigurationActionCell::setGamepadEditing(bool editing) {
    if (mGamepadEditingView) {
        mGamepadEditingView->setHidden(!editing);
    }
}

bool KeyConfigurationActionCell::isKeyboardEditing() const {
    return mKeyboardEditingView && !mKeyboardEditingView->isHidden();
}

bool KeyConfigurationActionCell::isGamepadEditing() const {
    return mGamepadEditingView && !mGamepadEditingView->isHidden();
}

KFString KeyConfigurationActionCell::className() const {
    return "KeyConfigurationActionCell";
}

KeyConfigurationActionCell::~KeyConfigurationActionCell() {}
