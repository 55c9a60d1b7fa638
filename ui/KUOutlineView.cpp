/*
 * Presents a data source's tree as a flat table by acting as the table's own data source. Two
 * stores carry the state: mDescriptors maps the items met so far to their descriptors and survives
 * collapsing, while mRowDescriptors lists just the rows now shown, in order. Descriptors change
 * them through insertDescriptor and removeDescriptor, and the table's questions about rows are
 * answered from the second. Keys, taps, menus and drags first turn a selection or a point into an
 * item, then act on its descriptor or tell a delegate. A full reload empties both stores and
 * starts again from the root.
 */
#include "ui/KUOutlineView.h"

#include <algorithm>
#include <cmath>

#include "foundation/KFClipboard.h"
#include "ui/KUInputActions.h"
#include "ui/KUMenu.h"
#include "ui/KUOutlineItemDescriptor.h"
#include "ui/KUTouch.h"

// Tags the clipboard entry when a drag starts; performDrop looks the rows up under the same type.
const char* const KUOutlineViewItemsType = "com.kolvex.outlineViewItems";

namespace {

// How far each level of the tree is indented, and so how far a drop moves sideways per level.
const float kIndentPerLevel = 16.0f;

// Used for a row without an item or a data source, and for the empty space below the last row when
// a drop is aimed.
const float kDefaultRowHeight = 20.0f;
// KUOutlineItemDescriptor compares rows with this same number written out, so the two have to
// change together.
const s32 kNoRow = 0x7fffffff;
const u32 kNoKey = 0xffffffffu;

} // namespace

KUOutlineView::KUOutlineView() {
    initializeOutlineView();
}

KUOutlineView::KUOutlineView(KFDictionary* dictionary) {
    initializeOutlineView();
    if (dictionary) {
        restoreState(dictionary);
    }
}

// Both constructors come here. The stores and the root are made before the table receives this
// object as its data source, so that its questions can be answered from then on.
void KUOutlineView::initializeOutlineView() {
    mOutlineDataSource = nullptr;
    mOutlineDelegate = nullptr;
    mOutlineEditingDelegate = nullptr;
    mAllowsMultipleItems = false;
    mHandledKey = kNoKey;
    mContextMenu = nullptr;
    mFindingContextMenu = false;
    mDescriptors = KFRef<KFDictionary>::adopt(new KFDictionary());
    mRowDescriptors = KFRef<KFArray>::adopt(new KFArray());
    mRoot = KFRef<KUOutlineItemDescriptor>::adopt(new KUOutlineItemDescriptor(this, nullptr, nullptr));
    setDataSource(this);
    setEditingDelegate(this);
}

KUOutlineView::~KUOutlineView() {
    forgetDescriptors();
    // The root has no item and so is not in mDescriptors; it has to be detached separately.
    mRoot->detachFromOutlineView();
}

// Descriptors outlive nothing of the outline: each loses its way back before it goes.
void KUOutlineView::forgetDescriptors() {
    // The keys are copied into an array first, and the stores are emptied only after each
    // descriptor has been detached.
    KFArray items = mDescriptors->allKeys();
    for (u32 i = 0; i < items.count(); i++) {
        static_cast<KUOutlineItemDescriptor*>(mDescriptors->objectForKey(items.objectAtIndex(i)))
            ->detachFromOutlineView();
    }
    mDescriptors->removeAllObjects();
    mRowDescriptors->removeAllObjects();
}

KFObject* KUOutlineView::copy() const {
    KFDictionary state = stateDictionary();
    return new KUOutlineView(&state);
}

KFString KUOutlineView::className() const {
    return "KUOutlineView";
}

void KUOutlineView::setOutlineDataSource(KUOutlineViewDataSource* dataSource) {
    mOutlineDataSource = dataSource;
    reloadData(true);
}

// The table's questions.

s32 KUOutlineView::numberOfRows(KUTableView*) {
    // Expanding and collapsing change this list before they call insertRows or removeRows, so the
    // count given here is already the new one.
    return s32(mRowDescriptors->count());
}

s32 KUOutlineView::numberOfColumns(KUTableView*) {
    return mOutlineDataSource ? mOutlineDataSource->numberOfColumns(this) : 0;
}

float KUOutlineView::heightOfRow(KUTableView*, s32 row) {
    KFObject* item = itemAtRow(row);
    return mOutlineDataSource && item ? mOutlineDataSource->heightOfRowForItem(this, item) : kDefaultRowHeight;
}

float KUOutlineView::widthOfColumn(KUTableView*, s32) {
    // A width of -1, from the delegate or for want of one, means an even share rounded down: 320
    // across 3 columns gives 106 each.
    float width = mOutlineDelegate ? mOutlineDelegate->columnWidth(this) : -1.0f;
    if (width != -1.0f) {
        return width;
    }
    s32 columns = numberOfColumns(this);
    return columns > 0 ? std::floor(size().width / float(columns)) : 0.0f;
}

KUTableCell* KUOutlineView::cellForCoordinate(KUTableView*, KUTableCoordinate coordinate) {
    KFObject* item = itemAtRow(coordinate.row);
    return mOutlineDataSource && item ? mOutlineDataSource->cellForItem(this, coordinate.column, item) : nullptr;
}

// Items and descriptors.

KFObject* KUOutlineView::itemAtRow(s32 row) const {
    KUOutlineItemDescriptor* descriptor = descriptorAtRow(row);
    return descriptor ? descriptor->item() : nullptr;
}

KUOutlineItemDescriptor* KUOutlineView::descriptorAtRow(s32 row) const {
    // kNoRow lies past the end as well, so the result of a failed lookup can be passed in and
    // gives null.
    if (row < 0 || u32(row) >= mRowDescriptors->count()) {
        return nullptr;
    }
    return static_cast<KUOutlineItemDescriptor*>(mRowDescriptors->objectAtIndex(u32(row)));
}

KUOutlineItemDescriptor* KUOutlineView::knownDescriptorForItem(KFObject* item) const {
    return item ? static_cast<KUOutlineItemDescriptor*>(mDescriptors->objectForKey(item)) : nullptr;
}

KUOutlineItemDescriptor* KUOutlineView::descriptorForItem(KFObject* item) const {
    // Null stands for the root here, unlike in knownDescriptorForItem. That is why expandItem,
    // collapseItem and reloadItem act on the whole tree when given null.
    return item ? knownDescriptorForItem(item) : mRoot.get();
}

s32 KUOutlineView::rowForItem(KFObject* item) const {
    KUOutlineItemDescriptor* descriptor = knownDescriptorForItem(item);
    if (!descriptor) {
        return kNoRow;
    }
    // A known item may be hidden under a closed parent. Its descriptor is then missing from this
    // list, and the answer is kNoRow, as for an unknown item.
    for (u32 i = 0; i < mRowDescriptors->count(); i++) {
        if (mRowDescriptors->objectAtIndex(i) == descriptor) {
            return s32(i);
        }
    }
    return kNoRow;
}

KFObject* KUOutlineView::parentItem(KFObject* item) const {
    KUOutlineItemDescriptor* descriptor = knownDescriptorForItem(item);
    KUOutlineItemDescriptor* parent = descriptor ? descriptor->parentDescriptor() : nullptr;
    // A top-level item gives null too, because its parent is the root and the root's item is null.
    // Null is then usable as a parent wherever descriptorForItem is asked.
    return parent ? parent->item() : nullptr;
}

bool KUOutlineView::isItemExpandable(KFObject* item) const {
    KUOutlineItemDescriptor* descriptor = descriptorForItem(item);
    return descriptor && descriptor->isExpandable();
}

bool KUOutlineView::isItemExpanded(KFObject* item) const {
    KUOutlineItemDescriptor* descriptor = descriptorForItem(item);
    return descriptor && descriptor->isExpanded();
}

void KUOutlineView::insertDescriptor(KUOutlineItemDescriptor* descriptor, s32 row) {
    if (!descriptor || row < 0) {
        return;
    }
    if (descriptor->item()) {
        mDescriptors->setObjectForKey(descriptor, descriptor->item());
    }
    // A row past the end is clamped, so the descriptor is appended.
    u32 at = std::min(u32(row), mRowDescriptors->count());
    mRowDescriptors->insertObjectAtIndex(descriptor, at);
}

void KUOutlineView::removeDescriptor(KUOutlineItemDescriptor* descriptor) {
    s32 row = descriptor ? rowForItem(descriptor->item()) : kNoRow;
    if (row != kNoRow) {
        // Just the row goes. The entry in mDescriptors stays, with the expanded flag that a later
        // expand of the parent reads.
        mRowDescriptors->removeObjectAtIndex(u32(row));
    }
}

void KUOutlineView::expandItem(KFObject* item, bool recursive, bool animated) {
    if (KUOutlineItemDescriptor* descriptor = descriptorForItem(item)) {
        descriptor->setExpanded(true, recursive, animated);
    }
}

void KUOutlineView::collapseItem(KFObject* item, bool recursive, bool animated) {
    if (KUOutlineItemDescriptor* descriptor = descriptorForItem(item)) {
        descriptor->setExpanded(false, recursive, animated);
    }
}

void KUOutlineView::reloadItem(KFObject* item) {
    KUOutlineItemDescriptor* descriptor = descriptorForItem(item);
    if (!descriptor) {
        return;
    }
    s32 row = item ? rowForItem(item) : kNoRow;
    if (row != kNoRow) {
        for (s32 column = 0; column < KUTableView::numberOfColumns(); column++) {
            reloadCellAtCoordinate(KUMakeTableCoordinate(row, column));
        }
    }
    // Closing and opening again makes the descriptor ask the data source for its children afresh.
    // The close is not recursive, so open descendants keep their flags and are reopened, with
    // their children read again too.
    if (descriptor->isExpanded()) {
        descriptor->setExpanded(false, false, false);
        descriptor->setExpanded(true, false, false);
    }
}

// Selection: whole rows.

void KUOutlineView::setAllowsMultipleSelection(bool allows) {
    // Kept apart from the table's own setting, which selectCoordinate turns on regardless. This
    // flag alone decides whether several rows may be selected.
    mAllowsMultipleItems = allows;
}

bool KUOutlineView::allowsMultipleSelection() const {
    return mAllowsMultipleItems;
}

void KUOutlineView::selectCoordinate(KUTableCoordinate coordinate, u32 mode) {
    // The table always takes several coordinates: one row is several columns.
    KUTableView::setAllowsMultipleSelection(true);
    // A row already selected is left as it is, and the delegate hears nothing.
    if (isCoordinateSelected(coordinate)) {
        return;
    }
    // With single selection every mode becomes a replacement, whatever the caller asked for.
    u32 first = mAllowsMultipleItems ? mode : u32(KUTableSelectionReplace);
    if (first == KUTableSelectionExtend) {
        // A rectangle of whole rows from the last selected row.
        first = KUTableSelectionExtend;
    }
    // Only column 0 uses the chosen mode; the other columns are added. Replacing for each would
    // drop the column before it: with 3 columns, selecting row 4 replaces with (4, 0), then adds
    // (4, 1) and (4, 2).
    KUTableView::selectCoordinate(KUMakeTableCoordinate(coordinate.row, 0), first);
    for (s32 column = 1; column < KUTableView::numberOfColumns(); column++) {
        KUTableView::selectCoordinate(KUMakeTableCoordinate(coordinate.row, column), KUTableSelectionAdd);
    }
    // Told once, after the last column, so the delegate sees the whole row selected.
    notifySelection();
}

void KUOutlineView::deselectCoordinate(KUTableCoordinate coordinate) {
    if (!isCoordinateSelected(coordinate)) {
        return;
    }
    for (s32 column = 0; column < KUTableView::numberOfColumns(); column++) {
        KUTableView::deselectCoordinate(KUMakeTableCoordinate(coordinate.row, column));
    }
    notifySelection();
}

void KUOutlineView::notifySelection() {
    if (mOutlineDelegate) {
        mOutlineDelegate->selectionDidChange(this, selectedItem());
    }
}

void KUOutlineView::selectItem(KFObject* item, bool extend) {
    if (!item) {
        deselectAll();
        return;
    }
    s32 row = rowForItem(item);
    // An item that is hidden or unknown leaves the present selection alone; only a null item
    // clears it.
    if (row == kNoRow) {
        return;
    }
    KUTableCoordinate coordinate = KUMakeTableCoordinate(row, 0);
    scrollToCoordinate(coordinate, 0, false);
    selectCoordinate(coordinate, extend ? KUTableSelectionAdd : KUTableSelectionReplace);
}

KFObject* KUOutlineView::selectedItem() const {
    return numberOfSelectedCoordinates() > 0 ? itemAtRow(selectedCoordinateAtIndex(0).row) : nullptr;
}

KFRef<KFArray> KUOutlineView::selectedItems() const {
    auto items = KFRef<KFArray>::adopt(new KFArray());
    for (u32 i = 0; i < numberOfSelectedCoordinates(); i++) {
        KFObject* item = itemAtRow(selectedCoordinateAtIndex(i).row);
        // A selected row counts once per column, so two rows of 3 columns give six coordinates but
        // two items. The array is new for each call, and touchDidPassDragThreshold adds to its
        // copy.
        if (item && items->indexOfObject(item) == KFNotFound) {
            items->addObject(item);
        }
    }
    return items;
}

// Reloading.

void KUOutlineView::reloadData(bool full) {
    KUOutlineViewDelegate* delegate = mOutlineDelegate;
    // With the delegate taken out, the clearing and reselecting below are not reported to it. Any
    // new way out of this method has to put it back first.
    mOutlineDelegate = nullptr;
    // The reload lets the data source's items go; the selection is looked up again after it.
    KFRef<KFObject> selected = selectedItem();
    KFRef<KFObject> parent = selected ? parentItem(selected) : nullptr;
    // The lighter reload reads again the children of the selected item's parent, along with the
    // open subtrees below them. With a top-level item or no selection the parent is null, which
    // means the root.
    if (!full && mDescriptors->count() > 0) {
        reloadItem(parent);
        KUTableView::reloadData(true);
    } else {
        deselectAll();
        // The collapse has to come before forgetDescriptors: a detached descriptor ignores
        // setExpanded. Afterwards the root opens with new descriptors, all closed, so only the top
        // level is shown.
        mRoot->setExpanded(false, true, false);
        forgetDescriptors();
        KUTableView::reloadData(true);
        mRoot->setExpanded(true, false, false);
        setContentOffset(0, 0);
        KUTableView::reloadData(true);
    }
    if (selected) {
        reselect(selected, parent);
    }
    mOutlineDelegate = delegate;
}

// The remembered item again, or, when the data source no longer has it, its parent.
void KUOutlineView::reselect(KFObject* item, KFObject* parent) {
    if (rowForItem(item) != kNoRow) {
        selectItem(item, false);
        reloadItem(item);
        return;
    }
    // After a full reload just the top level is shown, so a nested item is not found even if it
    // still exists. At depth 1 its parent is selected instead; at depth 2 the parent is hidden as
    // well and the selection is cleared.
    if (parent && rowForItem(parent) != kNoRow) {
        selectItem(parent, false);
    } else {
        deselectAll();
    }
}

// Keys and touches.

bool KUOutlineView::handleLeft() {
    KFObject* item = selectedItem();
    if (!item) {
        return false;
    }
    // Left first closes an open item, then on the next press moves to the parent. A closed
    // top-level item has no parent item, so the selection is cleared. False comes back only when
    // nothing was selected.
    if (isItemExpanded(item)) {
        collapseItem(item, false, true);
        return true;
    }
    KFObject* parent = parentItem(item);
    if (parent) {
        selectItem(parent, false);
    } else {
        deselectAll();
    }
    return true;
}

bool KUOutlineView::handleRight(bool recursive) {
    KFObject* item = selectedItem();
    if (!item) {
        return false;
    }
    // Counts as handled even when the item cannot open, so moveRight does not pass it on to the
    // table.
    expandItem(item, recursive, true);
    return true;
}

void KUOutlineView::keyDown(u32 keyCode, u32 modifierFlags) {
    KFObject* item = selectedItem();
    mHandledKey = kNoKey;
    if (item && isKeyForAction(keyCode, "left")) {
        // Noted before handleLeft, which may clear the selection; keyUp could not otherwise tell
        // that this press was the outline's.
        mHandledKey = keyCode;
        handleLeft();
        return;
    }
    if (item && isKeyForAction(keyCode, "right")) {
        mHandledKey = keyCode;
        handleRight((modifierFlags & KUModifierAlternate) != 0);
        return;
    }
    // The key is used up here even without a delegate to tell.
    if (item && isPositiveAction(keyCode)) {
        if (mOutlineDelegate) {
            mOutlineDelegate->itemActivated(this, item);
        }
        return;
    }
    KUTableView::keyDown(keyCode, modifierFlags);
}

// The release of a "left" that cleared the selection is still the outline's: passed to the
// table, which selects the first row when a direction key is released with nothing selected,
// it would undo the clearing at once.
void KUOutlineView::keyUp(u32 keyCode, u32 modifierFlags) {
    bool handled = keyCode == mHandledKey;
    // Cleared before the test, so one press accounts for one release.
    mHandledKey = kNoKey;
    if (handled || (selectedItem() && (isKeyForAction(keyCode, "left") || isKeyForAction(keyCode, "right")))) {
        return;
    }
    KUTableView::keyUp(keyCode, modifierFlags);
}

void KUOutlineView::moveLeft(KFObject* origin, bool extendSelection) {
    if (!handleLeft()) {
        KUTableView::moveLeft(origin, extendSelection);
    }
}

void KUOutlineView::moveRight(KFObject* origin, bool extendSelection) {
    if (!handleRight(false)) {
        KUTableView::moveRight(origin, extendSelection);
    }
}

void KUOutlineView::touchEnded(KUTouch* touch) {
    // Single taps, and taps while something else is first responder, keep the table's behaviour.
    if (!touch || touch->tapCount() <= 1 || firstResponder() != this) {
        KUTableView::touchEnded(touch);
        return;
    }
    KFPoint point = touch->locationInView(this);
    KFObject* item = itemAtRow(coordinateAtPoint(point.x, point.y).row);
    if (!item) {
        KUTableView::touchEnded(touch);
        return;
    }
    // The press the scroll view may have handed to a cell ends here as cancelled, so the cell
    // does not take the second tap for an activation of its own.
    KUTableView::touchCancelled(touch);
    // A second tap activates an item that cannot open and toggles one that can; with the alternate
    // modifier, opening takes in the whole subtree.
    if (!isItemExpandable(item)) {
        if (mOutlineDelegate) {
            mOutlineDelegate->itemActivated(this, item);
        }
    } else if (isItemExpanded(item)) {
        collapseItem(item, false, true);
    } else {
        expandItem(item, (touch->modifierFlags() & KUModifierAlternate) != 0, true);
    }
}

// The context menu.

KFObject* KUOutlineView::contextMenuForTouch(KUTouch* touch) {
    // The view asked below may pass the question back up to this one. The flag answers that inner
    // call with null, which ends the loop and lets the outline's own menu be used.
    if (!touch || mFindingContextMenu) {
        return nullptr;
    }
    mFindingContextMenu = true;
    KFPoint point = touch->locationInView(this);
    KFObject* item = itemAtRow(coordinateAtPoint(point.x, point.y).row);
    // An item outside the selection becomes the only one selected. One inside it leaves a
    // selection of several rows whole, so the menu can apply to all of them.
    if (item && !selectedItems()->containsObject(item)) {
        selectItem(item, false);
    }
    KFObject* menu = nullptr;
    // The scroll view keeps touches itself; the view under one is found as a press is handed on.
    KUView* under = contentViewAt(point);
    if (under) {
        menu = under->contextMenuForTouch(touch);
    }
    if (!menu) {
        if (!mContextMenu) {
            mContextMenu = KFRef<KUMenu>::adopt(new KUMenu());
        }
        // The same menu object is used again each time, so the entries from the last call are
        // removed first. The item may be null, when the touch is not on a row.
        mContextMenu->removeAllItems();
        if (mOutlineDelegate) {
            mOutlineDelegate->prepareMenu(this, mContextMenu, item);
        }
        // A menu left without entries is reported as no menu.
        menu = mContextMenu->numberOfItems() > 0 ? mContextMenu.get() : nullptr;
    }
    mFindingContextMenu = false;
    return menu;
}

// Dragging rows.

s32 KUOutlineView::indexOfItem(KFObject* item) const {
    KUOutlineItemDescriptor* descriptor = knownDescriptorForItem(item);
    KUOutlineItemDescriptor* parent = descriptor ? descriptor->parentDescriptor() : nullptr;
    if (!parent) {
        return -1;
    }
    // Children are listed only while their parent is open, so this index is the item's place among
    // its shown siblings.
    u32 index = parent->childDescriptors().indexOfObject(descriptor);
    return index == KFNotFound ? -1 : s32(index);
}

bool KUOutlineView::isItemInSubtree(KFObject* other, KFObject* item) const {
    // Climbs from other to the top level, starting with other itself, so an item counts as inside
    // its own subtree. A null other gives false.
    for (KFObject* at = other; at; at = parentItem(at)) {
        if (at == item) {
            return true;
        }
    }
    return false;
}

bool KUOutlineView::isLastChild(KFObject* item) const {
    KUOutlineItemDescriptor* descriptor = knownDescriptorForItem(item);
    KUOutlineItemDescriptor* parent = descriptor ? descriptor->parentDescriptor() : nullptr;
    return parent && parent->childDescriptors().count() > 0 &&
           parent->childDescriptors().objectAtIndex(parent->childDescriptors().count() - 1) == descriptor;
}

bool KUOutlineView::dropTargetForPoint(KFPoint point, KUOutlineDropTarget* target) const {
    s32 under = coordinateAtPoint(point.x, point.y).row;
    // Looking half a row higher picks the row whose lower edge is nearest. With rows 20 high from
    // y 0, a point at 35 looks at 25 and lands below row 1, while one at 25 looks at 15 and lands
    // below row 0.
    float half = 0.5f * (descriptorAtRow(under) ? KUTableView::heightOfRow(under) : kDefaultRowHeight);
    s32 row = coordinateAtPoint(point.x, std::fmax(point.y - half, 0.0f)).row;
    KUOutlineItemDescriptor* descriptor = descriptorAtRow(row);
    if (!descriptor || !target) {
        return false;
    }
    KFObject* item = descriptor->item();
    float x = originOfColumn(0) + kIndentPerLevel * float(descriptor->depth());
    float y = originOfRow(row) + KUTableView::heightOfRow(row);
    // More than one indent to the right of the item's own x means into the item. With column 0 at
    // x 0, an item at depth 1 starts at 16, so a point beyond 32 goes inside.
    if (descriptor->isExpandable() && point.x > x + kIndentPerLevel) {
        KUOutlineViewDataSource* source = mOutlineDataSource;
        // An open item takes the drop as its first child, just under its row where the marker is.
        // A closed one takes it after its last child, which needs the count from the data source.
        s32 known = source ? source->numberOfChildrenOfItem(const_cast<KUOutlineView*>(this), item) : 0;
        *target = {item, descriptor->isExpanded() ? 0 : known, KFMakePoint(x + kIndentPerLevel, y)};
        return true;
    }
    // Left of the indentation below a last child, each level further left climbs one parent.
    while (point.x <= x - kIndentPerLevel && isLastChild(item) && parentItem(item)) {
        // For example, at depth 2 with x 32, a point at 16 climbs once and x becomes 16; the next
        // step would need 0 or less. Only a last child may climb, since below any other child the
        // next place still belongs to the same parent.
        item = parentItem(item);
        x -= kIndentPerLevel;
    }
    *target = {parentItem(item), indexOfItem(item) + 1, KFMakePoint(x, y)};
    return true;
}

void KUOutlineView::drawDropMarker(KFPoint point) {
    KUOutlineDropTarget target;
    // Uses the same calculation as performDrop, so the marker shows where a release at this point
    // would insert.
    if (dropTargetForPoint(point, &target)) {
        placeDropMarker(target.marker.x, target.marker.y);
    }
}

void KUOutlineView::touchDidPassDragThreshold(KUTouch* touch) {
    if (!touch || !touch->isDraggingEnabled() || firstResponder() != this || touch->view() != this) {
        KUTableView::touchDidPassDragThreshold(touch);
        return;
    }
    // The whole selection is dragged; without one, the row under the touch is added instead. If
    // there is no row either, no drag starts.
    KFRef<KFArray> items = selectedItems();
    if (items->count() == 0) {
        KFPoint point = touch->locationInView(this);
        if (KFObject* item = itemAtRow(coordinateAtPoint(point.x, point.y).row)) {
            items->addObject(item);
        }
    }
    if (items->count() == 0) {
        return;
    }
    auto payload = KFRef<KFDictionary>::adopt(new KFDictionary());
    // Lets performDrop recognise rows that came from this same outline view.
    payload->setObjectForKey(this, KFString("outlineView"));
    payload->setObjectForKey(items, KFString("items"));
    auto clipboard = KFRef<KFClipboard>::adopt(new KFClipboard());
    clipboard->setObjectForType(payload, KUOutlineViewItemsType);
    KUTableCell* cell = numberOfSelectedCoordinates() > 0 ? selectedCellAtIndex(0) : nullptr;
    touch->beginDragging(clipboard, cell, nullptr);
}

// One item to its new place, unless it is there already or the place lies inside the item
// itself: a tree holding itself would never end expanding.
bool KUOutlineView::moveItemTo(KFObject* item, KFObject* parent, s32 index) {
    // Both callers check the editing delegate before they get here; it is used below without a
    // test.
    if (item == parent || isItemInSubtree(parent, item)) {
        return false;
    }
    KFObject* oldParent = parentItem(item);
    // Both indexes count the children as the descriptors list them, with the item still in its old
    // place. Moving child 0 behind child 2 of the same parent passes 0 and 3, not 0 and 2.
    s32 oldIndex = indexOfItem(item);
    if (oldParent == parent && oldIndex == index) {
        return false;
    }
    mOutlineEditingDelegate->moveItem(this, item, oldParent, oldIndex, parent, index);
    return true;
}

void KUOutlineView::performDrop(KUTouch* touch) {
    KFClipboard* clipboard = touch ? dynamic_cast<KFClipboard*>(touch->draggedObject()) : nullptr;
    KFDictionary* payload =
        clipboard ? dynamic_cast<KFDictionary*>(clipboard->objectForType(KUOutlineViewItemsType)) : nullptr;
    KUOutlineDropTarget target;
    // The order of the tests matters: a payload exists only when there was a touch, so the touch
    // can be used for the drop point. Rows from another outline view go to the table's own
    // handling.
    if (!mOutlineEditingDelegate || !payload || payload->objectForKey("outlineView") != this ||
        !dropTargetForPoint(touch->locationInView(this), &target)) {
        KUTableView::performDrop(touch);
        return;
    }
    KFArray* items = dynamic_cast<KFArray*>(payload->objectForKey("items"));
    bool moved = false;
    s32 index = target.index;
    for (u32 i = 0; items && i < items->count(); i++) {
        // The move stands before the || so that it runs for every item, even after one has moved.
        // The index rises each time, so three items dropped at 2 go to 2, 3 and 4 and keep their
        // order.
        moved = moveItemTo(items->objectAtIndex(i), target.parent, index++) || moved;
    }
    KUTableView::performDrop(nullptr);
    // When every item was refused or already in place, nothing is reloaded and the drag is not
    // ended here.
    if (moved) {
        reloadData(false);
        touch->endDragging(true);
    }
}

// Whole rows move, so the columns of both coordinates are ignored.
void KUOutlineView::tableViewMoveCell(KUTableView*, KUTableCell*, KUTableCoordinate from, KUTableCoordinate to) {
    moveRow(from.row, to.row);
}

void KUOutlineView::moveRow(s32 from, s32 to) {
    KFObject* item = itemAtRow(from);
    s32 last = s32(mRowDescriptors->count()) - 1;
    if (!item || !mOutlineEditingDelegate || last < 0) {
        return;
    }
    // Noted before the clamp below loses it: with 5 rows, a move to row 5 is clamped to row 4 but
    // has to land after that row's item, not before it.
    bool pastEnd = to > last;
    KFObject* target = itemAtRow(std::min(std::max(to, 0), last));
    KFObject* parent = nullptr;
    s32 index = 0;
    // Moving onto an open item appends to its children. Otherwise the item takes the target's
    // place under the target's parent.
    if (isItemExpanded(target)) {
        parent = target;
        index = mOutlineDataSource ? mOutlineDataSource->numberOfChildrenOfItem(this, target) : 0;
    } else {
        parent = parentItem(target);
        index = indexOfItem(target) + (pastEnd ? 1 : 0);
    }
    moveItemTo(item, parent, index);
}
