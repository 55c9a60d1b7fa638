#pragma once
// KeyConfigurationActionCell: one action row of the key-configuration screen: its title and the
// glyphs of its keyboard and gamepad keys, with a marker on the side being remapped. The glyphs
// stand at the row's right end at their own widths; a key without a glyph image is named in
// text in its place.
#include "ui/KUTableCell.h"

class KUImageView;
class KULabel;

class KeyConfigurationActionCell : public KUTableCell {
public:
    explicit KeyConfigurationActionCell(KUTableView* tableView);
    static const char* const ReuseIdentifier;

    virtual void setAction(const KFString& name, const KFString& title);
    virtual KFString action() const;
    // Show or hide the editing marker of each side; both start hidden.
    virtual void setKeyboardEditing(bool editing);
    virtual void setGamepadEditing(bool editing);
    bool isKeyboardEditing() const;
    bool isGamepadEditing() const;

    KFString className() const override;
    ~KeyConfigurationActionCell() override;

private:
    // Shows the key ending at the given right edge; its left edge, or the right edge again
    // when there is no key.
    float showKey(KUImageView* image, KULabel* name, KUView* editing, u32 keyCode, float right);

    KFString mAction;
    KULabel* mLabel;
    KULabel* mSelectedLabel;
    KUView* mKeyboardEditingView;
    KUImageView* mKeyboardImageView;
    KUView* mGamepadEditingView;
    KUImageView* mGamepadImageView;
    KULabel* mKeyboardNameLabel;
    KULabel* mGamepadNameLabel;
};
