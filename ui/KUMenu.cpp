/*
 * Keeps a list of menu items and shows them through a table view that asks the menu for its rows,
 * columns and cells. Changes to items, check marks or the minimum size only set a flag; the next
 * layout measures the items, grows the menu and reloads the table. popUp puts the menu in a
 * popover. Picks come from a tapped cell, a key press or, outside a popover, a table selection,
 * and meet in performItem, which opens a submenu or tells the listeners, then calls dismiss. Open
 * menus are linked by mParentMenu and mOpenSubmenu, which settle the order of closing.
 */
#include "ui/KUMenu.h"

#include <cmath>
#include <vector>

#include "foundation/KFEnvironment.h"
#include "foundation/KFPointer.h"
#include "graphics/KGFont.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"
#include "ui/KUMenuCell.h"
#include "ui/KUTouch.h"

namespace {
// Stands for no index, no key code and no modifier flags. As an index it lies past the end of the
// item list, so itemAtIndex answers it with null.
const u32 kNone = 0x7fffffff;
// popUp takes a point as none only when both coordinates equal this value. It is a power of two,
// which a float holds exactly, so the equality test works.
const float kNoPoint = 2147483648.0f;
const u32 kFillsMenu = KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleHeight;
const float kSeparatorWidth = 80.0f;
const float kSeparatorHeight = 2.0f;
const float kTitleFitWidth = 1024.0f;
const float kTitleFitHeight = 2147483648.0f;
const char* const kCellIdentifier = "menuCell";
const char* const kMenuImage = "KUMenu.png";

// The cast is valid because addListener wraps a KUMenuListener pointer. Wrapping a pointer to a
// derived class instead could give a wrong address under multiple inheritance.
KUMenuListener* listenerOf(KFObject* object) {
    return static_cast<KUMenuListener*>(static_cast<KFPointer*>(object)->pointerValue());
}

// Depth first through the submenus; a menu reachable from itself is searched once.
KUMenu::KUMenuItem* searchKeyEquivalent(KUMenu* menu, u32 keyCode, u32 modifierFlags,
                                        std::vector<const KUMenu*>& visited) {
    // With A holding B and B holding A, a search from A visits A, then B, and stops on meeting A
    // again. Without this check the recursion would not end.
    for (const KUMenu* seen : visited) {
        if (seen == menu) {
            return nullptr;
        }
    }
    visited.push_back(menu);
    KFArray items = menu->items();
    for (u32 i = 0; i < items.count(); i++) {
        KUMenu::KUMenuItem* item = static_cast<KUMenu::KUMenuItem*>(items.objectAtIndex(i));
        // Both values must match exactly, and the first match wins. The enabled flag is not looked
        // at here; performItem tests it.
        if (item->keyEquivalent.keyCode == keyCode && item->keyEquivalent.modifierFlags == modifierFlags) {
            return item;
        }
        if (item->submenu) {
            if (KUMenu::KUMenuItem* found = searchKeyEquivalent(item->submenu, keyCode, modifierFlags, visited)) {
                return found;
            }
        }
    }
    return nullptr;
}
} // namespace

// MARK: KUMenu::KUMenuItem

KUMenu::KUMenuItem::KUMenuItem(KUMenu* owner, KUView* itemView, const KUMenuKeyEquivalent* key,
                               KUMenuListener* itemListener, KFObject* object)
    : menu(owner), view(itemView), submenu(dynamic_cast<KUMenu*>(object)), checked(false), enabled(true),
      listener(itemListener) {
    keyEquivalent = key ? *key : KUMenuKeyEquivalent{kNone, kNone};
    if (!submenu) {
        setUserObject(object);
    }
}

// The view's name alone decides. An item named this way escapes the minimum size and gets a row 2
// high in a column menu.
bool KUMenu::KUMenuItem::isSeparator() const {
    return view && view->name().hasPrefix("separator");
}

void KUMenu::KUMenuItem::setUserObject(KFObject* object) {
    userObject = object;
}

KUMenu::KUMenuItem::~KUMenuItem() {}

// MARK: Construction

KUMenu::KUMenu()
    : mBackgroundImageView(nullptr), mTableView(nullptr), mItems(KFRef<KFArray>::adopt(new KFArray(4))),
      mListeners(KFRef<KFSet>::adopt(new KFSet(2))), mParentMenu(nullptr), mOpenSubmenu(nullptr),
      mPopoverController(nullptr), mHorizontal(false), mNeedsReload(false) {
    // The default minimum item is a square whose side is the larger of the two heights: 30 and 18
    // give 30 by 30.
    float h = std::max(KFEnvironment::sharedEnvironment()->minimumControlHeight(),
                       KGFont::defaultFont()->measuredLineHeight());
    mMinimumItemSize = KFMakeSize(h, h);
    setAcceptsFirstResponder(false);
    setBackgroundColor(1, 1, 1, 0);
    setSize(16, h);
    // Held by the menu as its subview.
    auto tableView = KFRef<KUTableView>::adopt(new KUTableView());
    mTableView = tableView;
    mTableView->setAcceptsFirstResponder(false);
    // The table starts at the menu's own size with both sides flexible, so it follows when
    // layoutSubviews grows the menu.
    mTableView->setAutoresizingMask(kFillsMenu);
    mTableView->setBackgroundColor(0, 0, 0, 0);
    mTableView->setDataSource(this);
    mTableView->setDelegate(static_cast<KUTableViewDelegate*>(this));
    mTableView->setSize(16, h);
    addSubview(mTableView);
    setNeedsReload();
}

KFString KUMenu::className() const {
    return "KUMenu";
}

// MARK: Items

KUMenu::KUMenuItem* KUMenu::itemAtIndex(u32 index) const {
    // The public getters and setters that take an index rely on this check: past the end they do
    // nothing, or return false, null or a zero size.
    return index < mItems->count() ? static_cast<KUMenuItem*>(mItems->objectAtIndex(index)) : nullptr;
}

KFArray KUMenu::items() const {
    KFArray copy;
    copy.addObjectsFromArray(*mItems, false);
    return copy;
}

u32 KUMenu::numberOfItems() const {
    return mItems->count();
}

void KUMenu::insertItem(KUView* view, u32 index, KUMenuListener* listener, const KUMenuKeyEquivalent* key,
                        KFObject* object) {
    // An index equal to the count appends: with 3 items, 3 is accepted and 4 is ignored.
    if (!view || index > mItems->count()) {
        return;
    }
    // The tag is the position at insertion. Later insertions and removals here do not renumber the
    // other views, so find a position with indexOfView.
    view->setTag(s32(index));
    mItems->insertObjectAtIndex(KFRef<KUMenuItem>::adopt(new KUMenuItem(this, view, key, listener, object)),
                                index);
    // The item is in the list before the listeners hear of it, so they can look its view up. They
    // are gathered first, so the loop does not walk the set itself while a listener adds or
    // removes one.
    KFArray listeners = mListeners->allObjects();
    for (u32 i = 0; i < listeners.count(); i++) {
        listenerOf(listeners.objectAtIndex(i))->menuDidAddItem(this, view);
    }
    setNeedsReload();
}

KULabel* KUMenu::insertItemWithTitle(const KFString& title, const KFString& name, u32 index,
                                     KUMenuListener* listener, const KUMenuKeyEquivalent* key, KFObject* object) {
    // Tested here as well because insertItem drops a bad index silently: the label would then have
    // no owner and the returned pointer would dangle.
    if (index > mItems->count()) {
        return nullptr;
    }
    KFString text = title;
    // The dots are settled at insertion: "Open" with a submenu becomes "Open...", while "More..."
    // stays as it is. A later setHorizontal does not rewrite the text.
    if (dynamic_cast<KUMenu*>(object) && !mHorizontal && !title.hasSuffix("...")) {
        text = KFString::stringWithFormat("%s...", title.cString() ? title.cString() : "");
    }
    auto label = KFRef<KULabel>::adopt(new KULabel());
    label->setName(name);
    label->setTextAlignment(16);
    label->setTextColor(0, 0, 0, 1);
    label->setText(text);
    KFSize fitted = label->sizeThatFits(KFMakeSize(kTitleFitWidth, kTitleFitHeight));
    label->setSize(fitted.width, fitted.height);
    insertItem(label, index, listener, key, object);
    // The item's constructor keeps a submenu out of the user object, but this call stores the
    // object whatever its type. For items made here, userInfoAtIndex therefore returns the submenu
    // too.
    setViewUserInfo(label, object);
    // The item holds it now.
    return label;
}

KUView* KUMenu::insertSeparatorAtIndex(u32 index) {
    if (index > mItems->count()) {
        return nullptr;
    }
    auto separator = KFRef<KUView>::adopt(new KUView(0, 0, kSeparatorWidth, kSeparatorHeight));
    // isSeparator looks for this name; without it the strip would be raised to the minimum item
    // size.
    separator->setName("separator");
    separator->setBackgroundColor(0.5f, 0.5f, 0.5f, 1);
    // Covers half of the strip, leaving one grey line and one white line, each 1 high.
    auto highlight = KFRef<KUView>::adopt(new KUView(0, 1, kSeparatorWidth, 1));
    highlight->setBackgroundColor(1, 1, 1, 1);
    highlight->setAutoresizingMask(26);
    separator->addSubview(highlight);
    insertItem(separator, index, nullptr, nullptr, nullptr);
    // The item holds it now.
    return separator;
}

void KUMenu::addItem(KUView* view, KUMenuListener* listener, const KUMenuKeyEquivalent* key, KFObject* object) {
    insertItem(view, mItems->count(), listener, key, object);
}

KULabel* KUMenu::addItemWithTitle(const KFString& title, const KFString& name, KUMenuListener* listener,
                                  const KUMenuKeyEquivalent* key, KFObject* object) {
    return insertItemWithTitle(title, name, mItems->count(), listener, key, object);
}

KUView* KUMenu::addSeparator() {
    return insertSeparatorAtIndex(mItems->count());
}

void KUMenu::removeItemAtIndex(u32 index) {
    // The listeners are told of the view of an item the menu no longer holds.
    KFRef<KUMenuItem> item = itemAtIndex(index);
    if (!item) {
        return;
    }
    mItems->removeObjectAtIndex(index);
    // Done before the listeners are told, so one that changes check marks in its callback does not
    // meet the removed item as a group's current one.
    forgetCheckedItem(item);
    setNeedsReload();
    KFArray listeners = mListeners->allObjects();
    for (u32 i = 0; i < listeners.count(); i++) {
        listenerOf(listeners.objectAtIndex(i))->menuDidRemoveItem(this, item->view);
    }
}

// A check group does not keep an item that has left the menu.
void KUMenu::forgetCheckedItem(KUMenuItem* item) {
    // The keys are collected first so that entries can be removed during the walk. It goes on
    // after a hit because one item can stand in several groups, if it was checked under several
    // names.
    KFArray groups = mCheckGroups.allKeys();
    for (u32 i = 0; i < groups.count(); i++) {
        if (mCheckGroups.objectForKey(groups.objectAtIndex(i)) == item) {
            mCheckGroups.removeObjectForKey(groups.objectAtIndex(i));
        }
    }
}

void KUMenu::removeItem(KUMenuItem* item) {
    u32 index = item ? mItems->indexOfObject(item) : kNone;
    if (index != KFNotFound) {
        removeItemAtIndex(index);
    }
}

void KUMenu::removeAllItems() {
    // Going through removeItemAtIndex cleans the check groups and tells the listeners for each
    // item. Backwards, 3 items go as 2, 1, 0 and the indexes still to come stay valid. If a
    // listener removes items meanwhile, an index past the end is ignored.
    for (u32 i = mItems->count(); i > 0; i--) {
        removeItemAtIndex(i - 1);
    }
}

KUView* KUMenu::viewAtIndex(u32 index) const {
    KUMenuItem* item = itemAtIndex(index);
    return item ? item->view.get() : nullptr;
}

u32 KUMenu::indexOfView(const KUView* view) const {
    // Compares pointers, so the first item wins if one view was inserted twice. A null view skips
    // the loop.
    for (u32 i = 0; view && i < mItems->count(); i++) {
        if (itemAtIndex(i)->view == view) {
            return i;
        }
    }
    // The methods that take a view hand this to their index counterparts, where it finds no item:
    // an unknown view changes nothing and reads as false or null.
    return kNone;
}

KUMenu* KUMenu::submenuAtIndex(u32 index) const {
    KUMenuItem* item = itemAtIndex(index);
    return item ? item->submenu.get() : nullptr;
}

KUMenu* KUMenu::submenuForView(const KUView* view) const {
    return submenuAtIndex(indexOfView(view));
}

void KUMenu::setItemCheckedAtIndex(u32 index, bool checked, const KFString& checkGroup) {
    KUMenuItem* item = itemAtIndex(index);
    if (!item) {
        return;
    }
    if (checkGroup.length() > 0) {
        // mCheckGroups maps a group name to the item checked in it. With A checked in a group,
        // checking B finds A as current, clears A's flag and points the group at B. Unchecking an
        // item that is not the current one leaves the entry alone.
        KUMenuItem* current = static_cast<KUMenuItem*>(mCheckGroups.objectForKey(checkGroup));
        if (checked && current) {
            current->checked = false;
        } else if (!checked && current == item) {
            mCheckGroups.removeObjectForKey(checkGroup);
        }
        if (checked) {
            mCheckGroups.setObjectForKey(item, checkGroup);
        }
    }
    // Set last because current may be this same item: checking it again clears its flag above, and
    // this line sets it back.
    item->checked = checked;
    setNeedsReload();
}

void KUMenu::setViewChecked(const KUView* view, bool checked, const KFString& checkGroup) {
    setItemCheckedAtIndex(indexOfView(view), checked, checkGroup);
}

bool KUMenu::isItemCheckedAtIndex(u32 index) const {
    KUMenuItem* item = itemAtIndex(index);
    return item && item->checked;
}

bool KUMenu::isViewChecked(const KUView* view) const {
    return isItemCheckedAtIndex(indexOfView(view));
}

void KUMenu::setItemEnabledAtIndex(u32 index, bool enabled) {
    if (KUMenuItem* item = itemAtIndex(index)) {
        item->enabled = enabled;
        // Cells receive the flag in cellForCoordinate, so they show the change only after a
        // reload.
        setNeedsReload();
    }
}

void KUMenu::setViewEnabled(const KUView* view, bool enabled) {
    setItemEnabledAtIndex(indexOfView(view), enabled);
}

bool KUMenu::isItemEnabledAtIndex(u32 index) const {
    KUMenuItem* item = itemAtIndex(index);
    return item && item->enabled;
}

bool KUMenu::isViewEnabled(const KUView* view) const {
    return isItemEnabledAtIndex(indexOfView(view));
}

void KUMenu::setUserInfoAtIndex(u32 index, KFObject* object) {
    if (KUMenuItem* item = itemAtIndex(index)) {
        item->setUserObject(object);
    }
}

void KUMenu::setViewUserInfo(const KUView* view, KFObject* object) {
    setUserInfoAtIndex(indexOfView(view), object);
}

KFObject* KUMenu::userInfoAtIndex(u32 index) const {
    KUMenuItem* item = itemAtIndex(index);
    return item ? item->userObject.get() : nullptr;
}

KFObject* KUMenu::viewUserInfo(const KUView* view) const {
    return userInfoAtIndex(indexOfView(view));
}

// MARK: Listeners

void KUMenu::addListener(KUMenuListener* listener) {
    if (listener) {
        // The set holds a wrapper around a bare address, so a listener must be removed before it
        // is destroyed, or the menu would call a dead object.
        mListeners->addObject(KFRef<KFPointer>::adopt(new KFPointer(listener, false)));
    }
}

void KUMenu::removeListener(KUMenuListener* listener) {
    if (listener) {
        // A fresh wrapper serves as the search key, which relies on two KFPointer objects being
        // equal when they wrap the same address.
        KFPointer holder(listener, false);
        mListeners->removeObject(&holder);
    }
}

void KUMenu::removeAllListeners() {
    mListeners->removeAllObjects();
}

// MARK: Look and layout

void KUMenu::setHorizontal(bool horizontal) {
    mHorizontal = horizontal;
    // The image view also marks that the horizontal look is in place, so setting the same
    // direction twice builds or removes nothing and only asks for a reload.
    if (horizontal && !mBackgroundImageView) {
        setBackgroundColor(0, 0, 0, 0);
        KFSize size = KUView::size();
        // Held by the menu as its subview.
        auto image = KFRef<KUImageView>::adopt(new KUImageView(0, 0, size.width, size.height));
        mBackgroundImageView = image;
        mBackgroundImageView->setImage(KGTexture::textureNamed(kMenuImage));
        mBackgroundImageView->setAutoresizingMask(kFillsMenu);
        addSubview(mBackgroundImageView);
        // The image is added after the table, so without this it would lie over the items.
        mBackgroundImageView->sendToBack();
    } else if (!horizontal && mBackgroundImageView) {
        mBackgroundImageView->removeFromSuperview();
        mBackgroundImageView = nullptr;
        setBackgroundColor(1, 1, 1, 0);
    }
    setNeedsReload();
}

bool KUMenu::isHorizontal() const {
    return mHorizontal;
}

void KUMenu::setMinimumItemSize(KFSize size) {
    mMinimumItemSize = size;
    setNeedsReload();
}

KFSize KUMenu::minimumItemSize() const {
    return mMinimumItemSize;
}

void KUMenu::setNeedsReload() {
    // Only marks the work: ten changes before the next layout cost one measuring pass and one
    // reload.
    mNeedsReload = true;
    setNeedsLayout();
}

KFSize KUMenu::sizeOfItemAtIndex(u32 index) {
    KUMenuItem* item = itemAtIndex(index);
    if (!item) {
        return KFMakeSize(0, 0);
    }
    KFSize size = KUMenuCell::sizeForItem(mHorizontal, item->view, item->keyEquivalent.keyCode,
                                          item->keyEquivalent.modifierFlags);
    // With a minimum of 30 by 30, a 50 by 20 item becomes 50 by 30, while a separator keeps its
    // measured size.
    if (!item->isSeparator()) {
        size.width = std::max(size.width, mMinimumItemSize.width);
        size.height = std::max(size.height, mMinimumItemSize.height);
    }
    return size;
}

void KUMenu::layoutSubviews() {
    if (mNeedsReload) {
        // Cleared before the work, so that a change made during the reload stays pending for
        // another pass.
        mNeedsReload = false;
        float w = 0, h = 0;
        for (u32 i = 0; i < mItems->count(); i++) {
            KFSize item = sizeOfItemAtIndex(i);
            // Sizes add up along the menu and the largest counts across it. Items of 60 by 30 and
            // 90 by 30 need 90 by 60 in a column and 150 by 30 in a row.
            w = mHorizontal ? w + item.width : std::max(w, item.width);
            h = mHorizontal ? std::max(h, item.height) : h + item.height;
        }
        if (mHorizontal) {
            h = std::max(h, mMinimumItemSize.height);
        } else {
            w = std::max(w, mMinimumItemSize.width);
        }
        KFSize current = KUView::size();
        // The size is set before the reload because heightOfRow and widthOfColumn read the table's
        // size, which follows the menu's. Fractions round up, 90.2 to 91, so the items still fit.
        setSize(std::ceil(std::max(current.width, w)), std::ceil(std::max(current.height, h)));
        mTableView->reloadData(true);
    }
    KUControl::layoutSubviews();
}

// MARK: The table's data source and delegate

s32 KUMenu::numberOfRows(KUTableView*) {
    return mHorizontal ? 1 : s32(mItems->count());
}

s32 KUMenu::numberOfColumns(KUTableView*) {
    return mHorizontal ? s32(mItems->count()) : 1;
}

float KUMenu::heightOfRow(KUTableView* table, s32 row) {
    if (mHorizontal) {
        return std::max(mMinimumItemSize.height, table->size().height);
    }
    KUMenuItem* item = itemAtIndex(u32(row));
    if (item && item->isSeparator()) {
        return kSeparatorHeight;
    }
    return std::max(mMinimumItemSize.height, sizeOfItemAtIndex(u32(row)).height);
}

float KUMenu::widthOfColumn(KUTableView* table, s32 column) {
    if (!mHorizontal) {
        return std::max(mMinimumItemSize.width, table->size().width);
    }
    return std::max(mMinimumItemSize.width, sizeOfItemAtIndex(u32(column)).width);
}

u32 KUMenu::itemIndexOfCoordinate(KUTableCoordinate coordinate) const {
    // The table is a single line of cells, so one half of the coordinate is the item's index: row
    // 2 in a column menu and column 2 in a horizontal one both mean item 2.
    return u32(mHorizontal ? coordinate.column : coordinate.row);
}

KUTableCell* KUMenu::cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) {
    // The cast rests on this identifier being used for KUMenuCell objects alone.
    KUMenuCell* cell = static_cast<KUMenuCell*>(table->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = new KUMenuCell(kCellIdentifier, table);
    }
    KUMenuItem* item = itemAtIndex(itemIndexOfCoordinate(coordinate));
    if (!item) {
        return cell;
    }
    // A reused cell may still carry another item's settings, so each property is written every
    // time, false values included. Anything new that a cell shows must be set here too.
    cell->setItemView(item->view);
    cell->setShortcut(item->keyEquivalent.keyCode, item->keyEquivalent.modifierFlags);
    cell->setEnabled(item->enabled);
    cell->setCheckMarkHidden(mHorizontal);
    cell->setChecked(item->checked);
    return cell;
}

void KUMenu::tableViewDidSelectCoordinate(KUTableView*, KUTableCoordinate coordinate) {
    // mouseMoved selects the row under the pointer, and that selection arrives here. Without this
    // test, hovering in a popover would pick the item; there the pick comes through performAction.
    if (!mPopoverController) {
        performItem(itemAtIndex(itemIndexOfCoordinate(coordinate)));
    }
}

void KUMenu::tableViewDidDeselectCoordinate(KUTableView*, KUTableCoordinate) {}

// MARK: Showing and closing

void KUMenu::popUp(KUView* anchorView, const KFPoint* point) {
    if (mPopoverController) {
        return;
    }
    bool hasPoint = point && !(point->x == kNoPoint && point->y == kNoPoint);
    // Listeners are told before the layout below, so items they add or change in menuWillPopUp are
    // measured and shown.
    KFArray listeners = mListeners->allObjects();
    for (u32 i = 0; i < listeners.count(); i++) {
        listenerOf(listeners.objectAtIndex(i))->menuWillPopUp(this);
    }
    mTableView->deselectAll();
    // Undoes the switch-off that dismiss made when the menu last closed.
    setUserInputEnabled(true);
    setNeedsLayout();
    // Runs the pending reload now, so that the popover is built around the menu's grown size.
    layoutIfNeeded();
    auto wrapper = KFRef<KUViewController>::adopt(new KUViewController());
    wrapper->setView(this);
    auto popover = KFRef<KUPopoverController>::adopt(new KUPopoverController(wrapper));
    popover->setDelegate(this);
    mPopoverController = popover;
    if (!mParentMenu) {
        if (hasPoint) {
            popover->presentFromPoint(*point, anchorView, KUPopoverArrowDirectionAny, false);
        } else {
            popover->presentFromView(anchorView, KUPopoverArrowDirectionAny, false);
        }
    } else if (hasPoint) {
        popover->presentFromPoint(*point, anchorView, KUPopoverArrowDirectionAny, false);
    } else if (anchorView) {
        KFSize size = anchorView->size();
        bool column = !mParentMenu->isHorizontal();
        // The submenu points at the far edge of its anchor: for a view of 100 by 20 that is (100,
        // 10) under a column menu and (50, 20) under a horizontal one. The arrow directions keep
        // to the same axis.
        KFPoint edge = column ? KFMakePoint(size.width, size.height / 2) : KFMakePoint(size.width / 2, size.height);
        u32 directions = column ? (KUPopoverArrowDirectionLeft | KUPopoverArrowDirectionRight)
                                : (KUPopoverArrowDirectionUp | KUPopoverArrowDirectionDown);
        popover->presentFromPoint(edge, anchorView, directions, false);
    }
    // A popover that could not show (no window) goes with these references: forget it.
    if (!popover->isPresented()) {
        mPopoverController = nullptr;
    }
}

void KUMenu::dismiss() {
    mTableView->deselectAll();
    if (mPopoverController && !mOpenSubmenu) {
        setUserInputEnabled(false);
        KUPopoverController* popover = mPopoverController;
        // Cleared before the call, so that a dismiss arriving while the popover closes finds
        // nothing left to close. The local pointer keeps the address for the call.
        mPopoverController = nullptr;
        popover->dismiss(true);
    }
}

void KUMenu::popoverControllerWillAppear(KUPopoverController*, bool) {}

void KUMenu::popoverControllerDidAppear(KUPopoverController*, bool) {}

// The popover releases itself once it has closed, whoever closed it: the menu forgets it now.
void KUMenu::popoverControllerWillDismiss(KUPopoverController* popover, bool) {
    if (popover == mPopoverController) {
        mPopoverController = nullptr;
    }
    // Both links are cut before the parent is asked to close, because dismiss leaves a menu open
    // while its mOpenSubmenu is set. With A, B and C open in turn, closing C closes B, whose own
    // popover then reports here and closes A.
    if (KUMenu* parent = mParentMenu) {
        mParentMenu = nullptr;
        parent->mOpenSubmenu = nullptr;
        parent->dismiss();
    }
}

void KUMenu::popoverControllerDidDismiss(KUPopoverController*, bool) {}

// MARK: Picking

void KUMenu::performItem(KUMenuItem* item) {
    // A listener may empty the menu or drop it.
    KFRef<KUMenu> holdMenu(this);
    // A null or disabled item opens nothing and tells no listener, but still reaches the dismiss
    // below.
    if (item && item->enabled) {
        KFRef<KUMenuItem> holdItem(item);
        KUMenu* submenu = item->submenu;
        // A menu shown already (this one, or one above it) does not open again as a submenu.
        if (submenu && submenu != this && !submenu->mPopoverController) {
            // Both links are set before popUp, which reads mParentMenu to choose the side.
            // mOpenSubmenu then keeps the dismiss below from closing this menu under its submenu.
            mOpenSubmenu = submenu;
            submenu->mParentMenu = this;
            submenu->popUp(item->view, nullptr);
        } else if (!submenu) {
            // Must come before dismiss: tellListeners climbs the mParentMenu links, and closing
            // clears them.
            tellListeners(item);
        }
    }
    dismiss();
}

// The item's own listener, then the listeners of its menu and of each menu above it.
void KUMenu::tellListeners(KUMenuItem* item) {
    if (item->listener) {
        item->listener->menuDidSelectItem(item->menu, item->view);
    }
    // Menus up the chain all report item->menu, so a listener on the top menu can tell which
    // submenu the pick belongs to.
    for (KUMenu* menu = this; menu; menu = menu->mParentMenu) {
        KFArray listeners = menu->mListeners->allObjects();
        for (u32 i = 0; i < listeners.count(); i++) {
            listenerOf(listeners.objectAtIndex(i))->menuDidSelectItem(item->menu, item->view);
        }
    }
}

KUMenu::KUMenuItem* KUMenu::itemWithKeyEquivalent(u32 keyCode, u32 modifierFlags) {
    std::vector<const KUMenu*> visited;
    return searchKeyEquivalent(this, keyCode, modifierFlags, visited);
}

// MARK: Input

void KUMenu::performAction(KFObject* sender, u32 controlEvents) {
    KUTableCell* cell = dynamic_cast<KUTableCell*>(sender);
    if (controlEvents == KUControlEventPerformAction && cell) {
        performItem(itemAtIndex(itemIndexOfCoordinate(mTableView->coordinateOfCell(cell))));
        return;
    }
    KUResponder::performAction(sender, controlEvents);
}

void KUMenu::keyDown(u32 keyCode, u32 modifierFlags) {
    // The match may sit in a submenu, which is not opened first; its item is performed directly.
    if (KUMenuItem* item = itemWithKeyEquivalent(keyCode, modifierFlags)) {
        performItem(item);
    }
}

void KUMenu::keyUp(u32, u32) {}

void KUMenu::mouseMoved(KUTouch* touch) {
    // Outside a popover a selection counts as a pick, so the pointer must not select anything
    // there.
    if (!mPopoverController || !touch) {
        return;
    }
    KFPoint point = touch->locationInView(mTableView);
    KUTableCoordinate coordinate = mTableView->coordinateAtPoint(point.x, point.y);
    // Both halves must name a real cell. The casts bring the signed coordinates to the type of
    // kNone.
    if (u32(coordinate.row) != kNone && u32(coordinate.column) != kNone) {
        mTableView->selectCoordinate(coordinate, KUTableSelectionReplace);
    }
}

// The items, listener wrappers and check groups go with their members. The other menus and the
// popover are bare pointers and are not released here.
KUMenu::~KUMenu() {}
