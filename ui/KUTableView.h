#pragma once
// KUTableView: a scroll view showing a grid of rows and columns of cells made on demand by a
// data source. Only the cells meeting the visible area are alive; cells that leave it wait
// in a pool and are reused by identifier, so a list of thousands of entries costs about as
// many cells as fit on the screen. Every list of the game's menus is one.
#include "ui/KUScrollView.h"
#include "ui/KUTableCell.h"

class KUTableView;

class KUTableViewDataSource {
public:
    virtual s32 numberOfRows(KUTableView* table) = 0;
    virtual s32 numberOfColumns(KUTableView* table) = 0;
    virtual float heightOfRow(KUTableView* table, s32 row) = 0;
    virtual float widthOfColumn(KUTableView* table, s32 column) = 0;
    // A cell for a place inside the counts; null leaves the place empty.
    virtual KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) = 0;
    virtual ~KUTableViewDataSource() = default;
};

class KUTableViewDelegate {
public:
    // After the coordinate joined the selection and its cell shows it.
    virtual void tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate coordinate) = 0;
    virtual void tableViewDidDeselectCoordinate(KUTableView* table, KUTableCoordinate coordinate) = 0;
    virtual ~KUTableViewDelegate() = default;
};

class KUTableViewEditingDelegate {
public:
    // A dragged cell was dropped on another coordinate of the same table.
    virtual void tableViewMoveCell(KUTableView* table, KUTableCell* cell, KUTableCoordinate from,
                                   KUTableCoordinate to) = 0;
    virtual ~KUTableViewEditingDelegate() = default;
};

// The clipboard type a dragged cell travels as: {"tableView", "row", "column"}.
extern const char* const KUTableViewCellCoordinatesType;

// How a selection joins the existing one.
enum KUTableSelectionMode : u32 {
    KUTableSelectionReplace = 0,
    KUTableSelectionAdd = 1,
    // A rectangle from the last selected coordinate.
    KUTableSelectionExtend = 2,
};

// Where a coordinate lands when scrolled into view: bits 0-1 vertical (1 top, 2 middle,
// 3 bottom), bits 4-5 horizontal (1 left, 2 centre, 3 right); 0 the smallest move.
enum : u32 {
    KUTableScrollTop = 1,
    KUTableScrollMiddle = 2,
    KUTableScrollBottom = 3,
    KUTableScrollLeft = 0x10,
    KUTableScrollCentre = 0x20,
    KUTableScrollRight = 0x30,
};

class KUTableView : public KUScrollView {
public:
    // One record per row or column: where its edge lies in the content and how big it is.
    class KUTableViewRow : public KFObject {
    public:
        float height = 0.0f;
        float origin = 0.0f;
    };
    class KUTableViewColumn : public KFObject {
    public:
        float width = 0.0f;
        float origin = 0.0f;
    };

    class KUTableViewSelection : public KFObject {
    public:
        KUTableCoordinate coordinate = {0, 0};
    };

    KUTableView();
    explicit KUTableView(KFDictionary* dictionary);

    KFObject* copy() const override;
    KFString className() const override;
    // Direction actions move the selection one step, the positive action activates it; at an
    // edge the key leaves the table for the neighbouring view. With nothing selected, either
    // selects the first row.
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32 keyCode, u32 modifierFlags) override;
    // Entering from below selects the last row, from above the first; likewise for columns.
    void didReceiveFocus(u32 direction) override;
    // The centre of the first selected cell in the superview, so that focus moving away from
    // the table starts from the highlighted entry; the table's centre without a selection.
    KFPoint navigationPoint() const override;
    void layoutSubviews() override;
    // Besides the scroll view's work, gives the cells room for the vertical bar when it comes
    // or goes.
    void update(float elapsed) override;
    void contentOffsetDidChange() override;
    // Dragging a cell (only while the table is the first responder) carries its coordinate;
    // a drop on another row asks the editing delegate to move it there.
    void touchDidPassDragThreshold(KUTouch* touch) override;
    void draggingEntered(KUTouch* touch) override;
    void draggingUpdated(KUTouch* touch) override;
    void draggingExited(KUTouch* touch) override;
    void performDrop(KUTouch* touch) override;
    void scrollingDidEnd() override;

    // Not retained.
    virtual void setDataSource(KUTableViewDataSource* dataSource);
    KUTableViewDataSource* dataSource() const { return mDataSource; }
    // Retained; shown over the visible area when there is nothing to show.
    virtual void setEmptyView(KUView* view);
    KUView* emptyView() const { return mEmptyView.get(); }
    // Marks the table for a rebuild at the next layout; with the flag it rebuilds now. The
    // content offset stays.
    virtual void reloadData(bool layoutNow);
    virtual s32 numberOfRows() const;
    virtual s32 numberOfColumns() const;
    virtual float heightOfRow(s32 row) const;
    virtual float originOfRow(s32 row) const;
    virtual float originOfColumn(s32 column) const;
    // In content coordinates; a part outside the visible rows or columns is 0x7fffffff.
    virtual KUTableCoordinate coordinateAtPoint(float x, float y) const;
    virtual KUTableCoordinate coordinateOfCell(const KUTableCell* cell) const;
    // The live cell there; with create, asks the data source for a missing one inside the counts.
    virtual KUTableCell* cellAtCoordinate(KUTableCoordinate coordinate, bool create);
    virtual KUTableCell* dequeueReusableCellWithIdentifier(const KFString& identifier);
    virtual void enqueueReusableCell(KUTableCell* cell);
    virtual void reloadCellAtCoordinate(KUTableCoordinate coordinate);
    // Incremental changes: the data source already answers with the new rows. Cells and
    // selection entries after the block move with their rows.
    virtual void insertRows(s32 row, s32 count);
    virtual void removeRows(s32 row, s32 count);

    using KUScrollView::setDelegate;
    // Not retained.
    virtual void setDelegate(KUTableViewDelegate* delegate) { mDelegate = delegate; }
    // Not retained; without one no drop is taken.
    void setEditingDelegate(KUTableViewEditingDelegate* delegate) { mEditingDelegate = delegate; }
    // A line across the table at the top edge of the row under the point (content
    // coordinates), or under the last row; only for a table of one column.
    virtual void drawDropMarker(KFPoint point);
    bool isDropMarkerShown() const { return mDropMarkerShown; }
    KUView* dropMarkerView() const { return mDropMarkerView; }
    KUTableViewDelegate* delegate() const { return mDelegate; }

    // Selection, in the order coordinates were selected.
    virtual void setSelectionEnabled(bool enabled);
    virtual bool isSelectionEnabled() const;
    virtual void setAllowsMultipleSelection(bool allows);
    virtual bool allowsMultipleSelection() const;
    virtual u32 numberOfSelectedCoordinates() const;
    // (0x7fffffff, 0x7fffffff) past the end.
    virtual KUTableCoordinate selectedCoordinateAtIndex(u32 index) const;
    virtual KUTableCell* selectedCellAtIndex(u32 index);
    virtual bool isCoordinateSelected(KUTableCoordinate coordinate) const;
    virtual bool isCellSelected(const KUTableCell* cell) const;
    virtual void selectCell(KUTableCell* cell, u32 mode);
    virtual void selectCoordinate(KUTableCoordinate coordinate, u32 mode);
    virtual void selectCoordinateAndScroll(KUTableCoordinate coordinate, u32 position, bool animated, u32 mode);
    virtual void selectFirst(bool animated, u32 mode);
    virtual void selectLast(bool animated, u32 mode);
    virtual void deselectCell(KUTableCell* cell);
    virtual void deselectCoordinate(KUTableCoordinate coordinate);
    virtual void deselectAll();
    void scrollToCoordinate(KUTableCoordinate coordinate, u32 position, bool animated);

    // The cells in use and those waiting for reuse.
    const KFArray& visibleCells() const { return *mVisibleCells; }
    const KFArray& reusableCells() const { return *mReusableCells; }
    // First row (or column) and count of the live ranges.
    KFRange visibleRows() const { return mVisibleRows; }

    ~KUTableView() override;

protected:
    // Lays the drop line across the table from x to the right edge at y (content coordinates).
    void placeDropMarker(float x, float y);

private:
    void initializeTableView();
    void clear();
    void buildGeometry();
    void enqueueCellsOutside(KFRange rows, KFRange columns);
    void layOutRange(KFRange rows, KFRange columns);
    void placeCell(KUTableCell* cell, s32 row, s32 column);
    void showEmptyView();
    void dropDetachedCells();
    bool insideCounts(KUTableCoordinate coordinate) const;
    void extendSelection(KUTableCoordinate to);
    void markDeselected(KUTableCoordinate coordinate);
    void layOutVisibleArea();
    // While the vertical bar shows over the table's right edge, every visible cell's selected
    // background ends where the bar begins, so the bar never covers a chosen row's frame; once
    // the bar is gone they are whole again.
    void leaveRoomForVerticalBar();
    float verticalBarLeft() const;
    // The coordinate one step in the direction of a key's action, or false at an edge or for
    // another key.
    bool stepForKey(u32 keyCode, KUTableCoordinate from, KUTableCoordinate* to) const;
    bool hasCells() const { return mNumberOfRows > 0 && mNumberOfColumns > 0; }
    bool isDirectionKey(u32 keyCode) const;
    void navigateTo(KUTableCoordinate coordinate, bool animated);
    KUTableCoordinate firstItemCoordinate();
    void shiftRowsFrom(s32 row, s32 by);
    void showDropMarker(KUTouch* touch);
    void hideDropMarker();

    KFRef<KFArray> mVisibleCells;
    KFRef<KFArray> mReusableCells;
    s32 mNumberOfRows;
    s32 mNumberOfColumns;
    KFRef<KFArray> mRows;
    KFRef<KFArray> mColumns;
    KFRange mVisibleRows;
    KFRange mVisibleColumns;
    KFRef<KUView> mEmptyView;
    KUTableViewDataSource* mDataSource;
    KUTableViewDelegate* mDelegate;
    KUTableViewEditingDelegate* mEditingDelegate;
    bool mDropMarkerShown;
    KFPoint mDropMarkerPoint;
    // The line itself: a thin view among the cells, made on first use.
    KFRef<KUView> mDropMarkerView;
    KFRef<KFArray> mSelection;
    bool mSelectionEnabled;
    bool mAllowsMultipleSelection;
    bool mNeedsReload;
    // Where the vertical bar began when the cells last left room for it (in the table's own
    // coordinates), or a negative number when it did not show.
    float mBarLeftLeftFor;
    // A reload since the delegate last heard of the selection: the selected rows may hold other
    // content now, so selecting one of them again is news.
    bool mSelectionReloaded;
};
