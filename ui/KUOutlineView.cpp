#include "ui/KUOutlineView.h"

#include <algorithm>
#include <cmath>

#include "ui/KUInputActions.h"
#include "ui/KUOutlineItemDescriptor.h"
#include "ui/KUTouch.h"

namespace {

const float kDefaultRowHeight = 20.0f;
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

void KUOutlineView::initializeOutlineView() {
    mOutlineDataSource = nullptr;
    mOutlineDelegate = nullptr;
    mAllowsMultipleItems = false;
    mHandledKey = kNoKey;
    mDescriptors = new KFDictionary();
    mRowDescriptors = new KFArray();
    mRoot = new KUOutlineItemDescriptor(this, nullptr, nullptr);
    setDataSource(this);
}

KUOutlineView::~KUOutlineView() {
    forgetDescriptors();
    mRoot->detachFromOutlineView();
    mRoot->release();
    mDescriptors->release();
    mRowDescriptors->release();
}

// Descriptors outlive nothing of the outline: each loses its way back before it goes.
void KUOutlineView::forgetDescriptors() {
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
    if (row < 0 || u32(row) >= mRowDescriptors->count()) {
        return nullptr;
    }
    return static_cast<KUOutlineItemDescriptor*>(mRowDescriptors->objectAtIndex(u32(row)));
}

KUOutlineItemDescriptor* KUOutlineView::knownDescriptorForItem(KFObject* item) const {
    return item ? static_cast<KUOutlineItemDescriptor*>(mDescriptors->objectForKey(item)) : nullptr;
}

KUOutlineItemDescriptor* KUOutlineView::descriptorForItem(KFObject* item) const {
    return item ? knownDescriptorForItem(item) : mRoot;
}

s32 KUOutlineView::rowForItem(KFObject* item) const {
    KUOutlineItemDescriptor* descriptor = knownDescriptorForItem(item);
    if (!descriptor) {
        return kNoRow;
    }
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
    u32 at = std::min(u32(row), mRowDescriptors->count());
    mRowDescriptors->insertObjectAtIndex(descriptor, at);
}

void KUOutlineView::removeDescriptor(KUOutlineItemDescriptor* descriptor) {
    s32 row = descriptor ? rowForItem(descriptor->item()) : kNoRow;
    if (row != kNoRow) {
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
    if (descriptor->isExpanded()) {
        descriptor->setExpanded(false, false, false);
        descriptor->setExpanded(true, false, false);
    }
}

// Selection: whole rows.

void KUOutlineView::setAllowsMultipleSelection(bool allows) {
    mAllowsMultipleItems = allows;
}

bool KUOutlineView::allowsMultipleSelection() const {
    return mAllowsMultipleItems;
}

void KUOutlineView::selectCoordinate(KUTableCoordinate coordinate, u32 mode) {
    // The table always takes several coordinates: one row is several columns.
    KUTableView::setAllowsMultipleSelection(true);
    if (isCoordinateSelected(coordinate)) {
        return;
    }
    u32 first = mAllowsMultipleItems ? mode : u32(KUTableSelectionReplace);
    if (first == KUTableSelectionExtend) {
        // A rectangle of whole rows from the last selected row.
        first = KUTableSelectionExtend;
    }
    KUTableView::selectCoordinate(KUMakeTableCoordinate(coordinate.row, 0), first);
    for (s32 column = 1; column < KUTableView::numberOfColumns(); column++) {
        KUTableView::selectCoordinate(KUMakeTableCoordinate(coordinate.row, column), KUTableSelectionAdd);
    }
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

KFArray KUOutlineView::selectedItems() const {
    KFArray items;
    for (u32 i = 0; i < numberOfSelectedCoordinates(); i++) {
        KFObject* item = itemAtRow(selectedCoordinateAtIndex(i).row);
        if (item && items.indexOfObject(item) == KFNotFound) {
            items.addObject(item);
        }
    }
    return items;
}

// Reloading.

void KUOutlineView::reloadData(bool full) {
    KUOutlineViewDelegate* delegate = mOutlineDelegate;
    mOutlineDelegate = nullptr;
    KFObject* selected = selectedItem();
    KFObject* parent = selected ? parentItem(selected) : nullptr;
    if (selected) {
        selected->retain();
    }
    if (parent) {
        parent->retain();
    }
    if (!full && mDescriptors->count() > 0) {
        reloadItem(parent);
        KUTableView::reloadData(true);
    } else {
        deselectAll();
        mRoot->setExpanded(false, true, false);
        forgetDescriptors();
        KUTableView::reloadData(true);
        mRoot->setExpanded(true, false, false);
        setContentOffset(0, 0);
        KUTableView::reloadData(true);
    }
    if (selected) {
        reselect(selected, parent);
        selected->release();
    }
    if (parent) {
        parent->release();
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
    expandItem(item, recursive, true);
    return true;
}

void KUOutlineView::keyDown(u32 keyCode, u32 modifierFlags) {
    KFObject* item = selectedItem();
    mHandledKey = kNoKey;
    if (item && isKeyForAction(keyCode, "left")) {
        mHandledKey = keyCode;
        handleLeft();
        return;
    }
    if (item && isKeyForAction(keyCode, "right")) {
        mHandledKey = keyCode;
        handleRight((modifierFlags & KUModifierAlternate) != 0);
        return;
    }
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
