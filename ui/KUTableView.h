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

    KUTableView();
    explicit KUTableView(KFDictionary* dictionary);

    KFObject* copy() const override;
    KFString className() const override;
    void layoutSubviews() override;
    void contentOffsetDidChange() override;
    void scrollingDidEnd() override;

    // Not retained.
    virtual void setDataSource(KUTableViewDataSource* dataSource);
    KUTableViewDataSource* dataSource() const { return mDataSource; }
    // Retained; shown over the visible area when there is nothing to show.
    virtual void setEmptyView(KUView* view);
    KUView* emptyView() const { return mEmptyView; }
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

    // The cells in use and those waiting for reuse.
    const KFArray& visibleCells() const { return *mVisibleCells; }
    const KFArray& reusableCells() const { return *mReusableCells; }
    // First row (or column) and count of the live ranges.
    KFRange visibleRows() const { return mVisibleRows; }
    KFRange visibleColumns() const { return mVisibleColumns; }

    ~KUTableView() override;

private:
    void initializeTableView();
    void clear();
    void buildGeometry();
    KFRange visibleRange(const KFArray& records, bool rows, float start, float extent) const;
    void enqueueCellsOutside(KFRange rows, KFRange columns);
    void layOutRange(KFRange rows, KFRange columns);
    void placeCell(KUTableCell* cell, s32 row, s32 column);
    void showEmptyView();
    void dropDetachedCells();

    KFArray* mVisibleCells;
    KFArray* mReusableCells;
    s32 mNumberOfRows;
    s32 mNumberOfColumns;
    KFArray* mRows;
    KFArray* mColumns;
    KFRange mVisibleRows;
    KFRange mVisibleColumns;
    KUView* mEmptyView;
    KUTableViewDataSource* mDataSource;
    bool mNeedsReload;
};
