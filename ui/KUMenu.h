#pragma once
// KUMenu: a list of items that pops up in a popover and reports which one was picked: the
// option list of a drop-down, the context menus of lists. It is a control that owns a table
// view of menu cells, feeding it as data source and delegate. Items show a view (usually a
// label), and may carry a submenu, a check mark in an exclusive check group, an enabled flag,
// a key equivalent, a user object and a listener of their own. Picks, insertions and removals
// are told to KUMenuListener objects.
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "ui/KUControl.h"
#include "ui/KUMenuListener.h"
#include "ui/KUPopoverController.h"
#include "ui/KUTableView.h"

class KULabel;

// A key code and its modifier flags.
struct KUMenuKeyEquivalent {
    u32 keyCode;
    u32 modifierFlags;
};

class KUMenu : public KUControl,
               public KUTableViewDataSource,
               public KUTableViewDelegate,
               public KUPopoverControllerDelegate {
public:
    // One entry of the menu. It holds the view, the submenu and the user object.
    class KUMenuItem : public KFObject {
    public:
        // A KUMenu as the last object becomes the submenu, anything else the user object.
        KUMenuItem(KUMenu* menu, KUView* view, const KUMenuKeyEquivalent* keyEquivalent, KUMenuListener* listener,
                   KFObject* object);
        KUMenuItem(const KUMenuItem&) = delete;
        KUMenuItem& operator=(const KUMenuItem&) = delete;

        // Its view's objectID begins with "separator".
        bool isSeparator() const;
        void setUserObject(KFObject* object);

        KUMenu* menu;
        KFRef<KUView> view;
        KFRef<KUMenu> submenu;
        KUMenuKeyEquivalent keyEquivalent;
        bool checked;
        bool enabled;
        KFRef<KFObject> userObject;
        KUMenuListener* listener;

        ~KUMenuItem() override;
    };

    KUMenu();
    KUMenu(const KUMenu&) = delete;
    KUMenu& operator=(const KUMenu&) = delete;

    KFString className() const override;

    // A tapped menu cell performs its item; other actions go up the chain.
    void performAction(KFObject* sender, u32 controlEvents) override;
    // A key equivalent performs its item, searched through the submenus too; no key goes on.
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32 keyCode, u32 modifierFlags) override;
    // While shown, the row under the pointer is highlighted; nothing is picked.
    void mouseMoved(KUTouch* touch) override;
    // Grows the menu to its items (it never shrinks) and reloads the table.
    void layoutSubviews() override;

    // KUPopoverControllerDelegate: closing a submenu closes its parents too.
    void popoverControllerWillAppear(KUPopoverController* popover, bool animated) override;
    void popoverControllerDidAppear(KUPopoverController* popover, bool animated) override;
    void popoverControllerWillDismiss(KUPopoverController* popover, bool animated) override;
    void popoverControllerDidDismiss(KUPopoverController* popover, bool animated) override;

    // KUTableViewDataSource and KUTableViewDelegate.
    s32 numberOfRows(KUTableView* table) override;
    s32 numberOfColumns(KUTableView* table) override;
    float heightOfRow(KUTableView* table, s32 row) override;
    float widthOfColumn(KUTableView* table, s32 column) override;
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    // Picks the item, except in a popover, where the selection only follows the pointer.
    void tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidDeselectCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;

    virtual void setNeedsReload();
    // The menu cell's size for the item, each side raised to the minimum (separators aside).
    virtual KFSize sizeOfItemAtIndex(u32 index);
    // Depth first: each item, then its submenu's items. A menu met again is not searched twice.
    virtual KUMenuItem* itemWithKeyEquivalent(u32 keyCode, u32 modifierFlags);
    virtual void performItem(KUMenuItem* item);

    // Look.
    virtual void setHorizontal(bool horizontal);
    virtual bool isHorizontal() const;
    virtual void setMinimumItemSize(KFSize size);
    virtual KFSize minimumItemSize() const;

    // Listeners, not retained.
    virtual void addListener(KUMenuListener* listener);
    virtual void removeListener(KUMenuListener* listener);
    virtual void removeAllListeners();

    // Items. Indexes past the end are ignored (0x7fffffff stands for none); a null key
    // equivalent means none.
    virtual KFArray items() const;
    virtual u32 numberOfItems() const;
    virtual void insertItem(KUView* view, u32 index, KUMenuListener* listener, const KUMenuKeyEquivalent* key,
                            KFObject* object);
    // A submenu item in a column menu reads "title...". The menu holds the label.
    virtual KULabel* insertItemWithTitle(const KFString& title, const KFString& name, u32 index,
                                         KUMenuListener* listener, const KUMenuKeyEquivalent* key, KFObject* object);
    virtual KUView* insertSeparatorAtIndex(u32 index);
    virtual void addItem(KUView* view, KUMenuListener* listener, const KUMenuKeyEquivalent* key, KFObject* object);
    virtual KULabel* addItemWithTitle(const KFString& title, const KFString& name, KUMenuListener* listener,
                                      const KUMenuKeyEquivalent* key, KFObject* object);
    virtual KUView* addSeparator();
    // Listeners hear of the removal once the item has left.
    virtual void removeItemAtIndex(u32 index);
    virtual void removeItem(KUMenuItem* item);
    // From the last item to the first.
    virtual void removeAllItems();
    virtual KUView* viewAtIndex(u32 index) const;
    virtual u32 indexOfView(const KUView* view) const;
    virtual KUMenu* submenuAtIndex(u32 index) const;
    virtual KUMenu* submenuForView(const KUView* view) const;
    // Checking an item of a non-empty group unchecks the group's previous item.
    virtual void setItemCheckedAtIndex(u32 index, bool checked, const KFString& checkGroup);
    virtual void setViewChecked(const KUView* view, bool checked, const KFString& checkGroup);
    virtual bool isItemCheckedAtIndex(u32 index) const;
    virtual bool isViewChecked(const KUView* view) const;
    virtual void setItemEnabledAtIndex(u32 index, bool enabled);
    virtual void setViewEnabled(const KUView* view, bool enabled);
    virtual bool isItemEnabledAtIndex(u32 index) const;
    virtual bool isViewEnabled(const KUView* view) const;
    virtual void setUserInfoAtIndex(u32 index, KFObject* object);
    virtual void setViewUserInfo(const KUView* view, KFObject* object);
    virtual KFObject* userInfoAtIndex(u32 index) const;
    virtual KFObject* viewUserInfo(const KUView* view) const;

    // Shows the menu in a popover pointing at the anchor view, or at the point in it (null, or
    // (2147483648, 2147483648), for none). A menu already shown stays where it is.
    virtual void popUp(KUView* anchorView, const KFPoint* point);
    // Closes the menu's popover unless a submenu of it is open.
    virtual void dismiss();

    KUTableView* tableView() const { return mTableView; }
    KUPopoverController* popoverController() const { return mPopoverController; }
    KUMenu* parentMenu() const { return mParentMenu; }
    KUMenu* openSubmenu() const { return mOpenSubmenu; }
    KUImageView* backgroundImageView() const { return mBackgroundImageView; }

    ~KUMenu() override;

private:
    KUMenuItem* itemAtIndex(u32 index) const;
    void tellListeners(KUMenuItem* item);
    void forgetCheckedItem(KUMenuItem* item);
    u32 itemIndexOfCoordinate(KUTableCoordinate coordinate) const;

    KUImageView* mBackgroundImageView;
    KUTableView* mTableView;
    KFRef<KFArray> mItems;
    KFRef<KFSet> mListeners;

    KUMenu* mParentMenu;
    KUMenu* mOpenSubmenu;
    KUPopoverController* mPopoverController;
    bool mHorizontal;
    bool mNeedsReload;
    KFSize mMinimumItemSize;
    KFDictionary mCheckGroups;
};
