#pragma once
// KUMenuCell: the table cell that shows one item of a KUMenu: the item's own view (usually a
// label) in a content area, a check mark on the left in menus laid out in a column, the
// item's keyboard shortcut on the right, and half alpha while the item is disabled. The menu
// makes its cells through this class and sizes its rows with sizeForItem.
#include "ui/KUTableCell.h"

class KUImageView;
class KULabel;

class KUMenuCell : public KUTableCell {
public:
    // Like every cell made for a table, it waits in the table's reusable set from the start.
    KUMenuCell(const KFString& reuseIdentifier, KUTableView* tableView);

    KFString className() const override;
    void layoutSubviews() override;
    // Empties the content view; the base cell's preparation does not run.
    void prepareForReuse() override;
    // The area that holds the item view.
    KUView* contentView() const override;

    virtual void setCheckMarkHidden(bool hidden);
    virtual bool isCheckMarkHidden() const;
    // Not retained: the content view holds it.
    virtual void setItemView(KUView* view);
    virtual KUView* itemView() const;
    // A key code and modifier flags; either one 0x7fffffff means none.
    virtual void setShortcut(u32 keyCode, u32 modifierFlags);
    virtual void setChecked(bool checked);
    virtual bool isChecked() const;
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const;

    KUImageView* checkMarkView() const { return mCheckMarkView; }
    KULabel* shortcutLabel() const { return mShortcutLabel; }

    // The size a row needs for the item: the menu passes its horizontal flag as the
    // check-mark-hidden flag, so only column menus make room for check marks.
    static KFSize sizeForItem(bool checkMarkHidden, KUView* itemView, u32 keyCode, u32 modifierFlags);
    // The shortcut as shown: the key binding's description with "ctrl" for "command" and
    // "control".
    static KFString shortcutText(u32 keyCode, u32 modifierFlags);

private:
    static bool isSeparator(const KUView* view);
    static bool hasShortcut(u32 keyCode, u32 modifierFlags);
    void showCheckedImage();

    KUImageView* mCheckMarkView;
    KUView* mMenuContentView;
    KUView* mItemView;
    KULabel* mShortcutLabel;
    u32 mShortcutKey;
    u32 mShortcutModifiers;
    bool mChecked;
    bool mEnabled;
    bool mCheckMarkHidden;
};
