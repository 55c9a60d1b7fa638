#pragma once
// KUOutlineView: a table view showing a tree. Each row is an item from a data source, indented
// by its depth; items with children expand and collapse by key, by double tap or from code.
// The outline is its own table's data source: the rows are the descriptors of the shown items,
// in display order. Selection always takes a whole row and is reported by item.
#include "foundation/KFDictionary.h"
#include "ui/KUTableView.h"

class KUMenu;
class KUOutlineItemDescriptor;
class KUOutlineView;

class KUOutlineViewDataSource {
public:
    virtual s32 numberOfColumns(KUOutlineView* outline) = 0;
    // A null item is the root.
    virtual s32 numberOfChildrenOfItem(KUOutlineView* outline, KFObject* item) = 0;
    virtual KFObject* childOfItem(KUOutlineView* outline, s32 index, KFObject* item) = 0;
    virtual bool isItemExpandable(KUOutlineView* outline, KFObject* item) = 0;
    virtual float heightOfRowForItem(KUOutlineView* outline, KFObject* item) = 0;
    virtual KUTableCell* cellForItem(KUOutlineView* outline, s32 column, KFObject* item) = 0;
    virtual ~KUOutlineViewDataSource() = default;
};

class KUOutlineViewDelegate {
public:
    // The first selected item, or null.
    virtual void selectionDidChange(KUOutlineView* outline, KFObject* item) = 0;
    // The positive action on the selection, or a double tap on an item that cannot expand.
    virtual void itemActivated(KUOutlineView* outline, KFObject* item) = 0;
    // −1.0 asks for the table's width shared evenly between the columns.
    virtual float columnWidth(KUOutlineView* outline) = 0;
    // Fills the outline's context menu (emptied before) for the item under a touch, which may
    // be null; a menu left empty is not shown.
    virtual void prepareMenu(KUOutlineView* outline, KUMenu* menu, KFObject* item) {}
    virtual ~KUOutlineViewDelegate() = default;
};

class KUOutlineViewEditingDelegate {
public:
    // A row moved by dragging: the owner moves the item in its model and reloads. A null
    // parent is the top level.
    virtual void moveItem(KUOutlineView* outline, KFObject* item, KFObject* oldParent, s32 oldIndex,
                          KFObject* newParent, s32 newIndex) = 0;
    virtual ~KUOutlineViewEditingDelegate() = default;
};

// The clipboard type dragged rows travel as: {"outlineView", "items"}.
extern const char* const KUOutlineViewItemsType;

// Where dragged rows would land: under a parent item (null: the top level) at an index, with
// the marker line starting at a point.
struct KUOutlineDropTarget {
    KFObject* parent;
    s32 index;
    KFPoint marker;
};

class KUOutlineView : public KUTableView, public KUTableViewDataSource, public KUTableViewEditingDelegate {
public:
    KUOutlineView();
    explicit KUOutlineView(KFDictionary* dictionary);

    KFObject* copy() const override;
    KFString className() const override;
    // "left" collapses the selected item or moves to its parent, "right" expands it
    // (recursively with the option key), the positive action activates it.
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32 keyCode, u32 modifierFlags) override;
    void moveLeft(KFObject* origin, bool extendSelection) override;
    void moveRight(KFObject* origin, bool extendSelection) override;
    // A double tap toggles an expandable item and activates any other.
    void touchEnded(KUTouch* touch) override;
    // Selects the row under the touch unless it is selected already; the view under the touch
    // offers its own menu first, else the outline's menu as the delegate fills it.
    KFObject* contextMenuForTouch(KUTouch* touch) override;
    // Made on first use and reused; null before.
    KUMenu* contextMenu() const { return mContextMenu.get(); }
    // Dragging rows (while the outline is first responder) carries their items; a drop moves
    // them through the editing delegate.
    void touchDidPassDragThreshold(KUTouch* touch) override;
    void performDrop(KUTouch* touch) override;
    void drawDropMarker(KFPoint point) override;
    // The table's editing: a row moved from one place to another.
    void tableViewMoveCell(KUTableView* table, KUTableCell* cell, KUTableCoordinate from,
                           KUTableCoordinate to) override;
    virtual void moveRow(s32 from, s32 to);
    // False when no row lies under the point.
    bool dropTargetForPoint(KFPoint point, KUOutlineDropTarget* target) const;

    // The table's questions, answered from the shown descriptors.
    s32 numberOfRows(KUTableView* table) override;
    s32 numberOfColumns(KUTableView* table) override;
    float heightOfRow(KUTableView* table, s32 row) override;
    float widthOfColumn(KUTableView* table, s32 column) override;
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    using KUTableView::heightOfRow;
    using KUTableView::numberOfColumns;
    using KUTableView::numberOfRows;

    // Partial: the selected item's parent is asked for its children again. Full: the whole
    // tree is rebuilt from the root. Either way the selected item, or else its parent, stays
    // selected.
    void reloadData(bool full) override;
    void setAllowsMultipleSelection(bool allows) override;
    bool allowsMultipleSelection() const override;
    // Whole rows: every column of the row joins or leaves the selection.
    void selectCoordinate(KUTableCoordinate coordinate, u32 mode) override;
    void deselectCoordinate(KUTableCoordinate coordinate) override;

    // Not retained.
    void setOutlineDataSource(KUOutlineViewDataSource* dataSource);
    KUOutlineViewDataSource* outlineDataSource() const { return mOutlineDataSource; }
    void setOutlineDelegate(KUOutlineViewDelegate* delegate) { mOutlineDelegate = delegate; }
    // Not retained; without one rows cannot be moved.
    void setOutlineEditingDelegate(KUOutlineViewEditingDelegate* delegate) { mOutlineEditingDelegate = delegate; }

    // 0x7fffffff when the item is not shown; null asks for the root, which has no row.
    s32 rowForItem(KFObject* item) const;
    // Null gives the root descriptor.
    KUOutlineItemDescriptor* descriptorForItem(KFObject* item) const;
    // Only a descriptor already made for the item; never the root.
    KUOutlineItemDescriptor* knownDescriptorForItem(KFObject* item) const;
    KUOutlineItemDescriptor* descriptorAtRow(s32 row) const;
    KFObject* parentItem(KFObject* item) const;
    // The item's place among its parent's children; −1 when not known.
    s32 indexOfItem(KFObject* item) const;
    // The item itself or one of its descendants is the other.
    bool isItemInSubtree(KFObject* other, KFObject* item) const;
    bool isItemExpandable(KFObject* item) const;
    bool isItemExpanded(KFObject* item) const;
    void expandItem(KFObject* item, bool recursive, bool animated);
    void collapseItem(KFObject* item, bool recursive, bool animated);
    // Reloads the item's cells and asks an expanded item for its children anew; null reloads
    // the whole tree so.
    void reloadItem(KFObject* item);
    // Null deselects all.
    void selectItem(KFObject* item, bool extend);
    KFObject* selectedItem() const;
    // A new array of the selected rows' items, in selection order.
    KFRef<KFArray> selectedItems() const;

    // Row bookkeeping of the descriptors.
    void insertDescriptor(KUOutlineItemDescriptor* descriptor, s32 row);
    void removeDescriptor(KUOutlineItemDescriptor* descriptor);
    u32 numberOfShownRows() const { return mRowDescriptors->count(); }

    ~KUOutlineView() override;

private:
    void initializeOutlineView();
    void forgetDescriptors();
    void notifySelection();
    // The item at a row, null outside the rows.
    KFObject* itemAtRow(s32 row) const;
    bool handleLeft();
    bool handleRight(bool recursive);
    void reselect(KFObject* item, KFObject* parent);
    bool isLastChild(KFObject* item) const;
    bool moveItemTo(KFObject* item, KFObject* parent, s32 index);

    KUOutlineViewDataSource* mOutlineDataSource;
    KUOutlineViewDelegate* mOutlineDelegate;
    KUOutlineViewEditingDelegate* mOutlineEditingDelegate;
    KFRef<KUOutlineItemDescriptor> mRoot;
    KFRef<KFDictionary> mDescriptors;
    KFRef<KFArray> mRowDescriptors;
    bool mAllowsMultipleItems;
    // The "left" or "right" key whose press the outline handled, until its release.
    u32 mHandledKey;
    KFRef<KUMenu> mContextMenu;
    // The view under a touch hands a menu request up its chain, back to the outline.
    bool mFindingContextMenu;
};
