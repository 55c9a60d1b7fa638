/*
 * Shows a data source's rows and columns with cells only for the part in view, and recycles the
 * rest. A layout asks the source for its counts and sizes, works out the visible ranges, returns
 * the cells outside them to the reuse list and places a cell at each coordinate inside. Scrolling,
 * a reload or a new source just mark the layout as needed. The selection is kept as coordinates
 * apart from the cells, so it outlives recycling, and cells take their look from it whenever they
 * are fetched. Keys, focus and drags all work through those coordinates.
 */
#include "ui/KUTableView.h"

#include <algorithm>
#include <cmath>

#include "foundation/KFClipboard.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFNumber.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KUTouch.h"

// Dragging stores its payload under this type and performDrop looks it up by the same one.
const char* const KUTableViewCellCoordinatesType = "com.kolvex.tableViewCellCoordinates";

namespace {

// Where the drop marker's point rests while no drag is over the table.
const float kHiddenMarker = 2147483648.0f;
const float kDropMarkerThickness = 2.0f;

// Takes over the reference of a freshly made value and lets it go once the dictionary has it.
void setOwnedValue(KFDictionary& dictionary, KFObject* value, const char* key) {
    dictionary.setObjectForKey(KFRef<KFObject>::adopt(value), KFString(key));
}

// Larger than any real index, so insideCounts and recordAt both turn it away without a special
// test.
const s32 kNotFound = 0x7fffffff;

// Null outside the array. The cast is unchecked, so the array must hold records of the type asked
// for.
template <typename Record> Record* recordAt(const KFArray& records, s32 index) {
    if (index < 0 || u32(index) >= records.count()) {
        return nullptr;
    }
    return static_cast<Record*>(records.objectAtIndex(u32(index)));
}

// Records are reused by index from layout to layout; only a reload removes them.
template <typename Record> Record* recordForIndex(KFArray& records, s32 index) {
    if (Record* record = recordAt<Record>(records, index)) {
        return record;
    }
    // A new record goes at the end whatever the index, so indices must be asked for in rising
    // order from 0, as buildGeometry does.
    auto record = KFRef<Record>::adopt(new Record());
    records.addObject(record);
    // The records hold it now.
    return record;
}

// Half open: location 3 with length 2 holds 3 and 4.
bool inRange(KFRange range, s32 index) {
    return index >= s32(range.location) && index < s32(range.location + range.length);
}

struct Span {
    float origin;
    float extent;
};

template <typename Record> Span spanOf(const Record* record);

// These two versions let the searches below serve both axes with the same code.
template <> Span spanOf(const KUTableView::KUTableViewRow* row) {
    return {row->origin, row->height};
}

template <> Span spanOf(const KUTableView::KUTableViewColumn* column) {
    return {column->origin, column->width};
}

// The records meeting [start, start + extent]: from the first whose far edge reaches the start
// (a row whose bottom touches the top stays) to the last that begins before the end.
template <typename Record> KFRange rangeMeeting(const KFArray& records, s32 count, float start, float extent) {
    // The binary search relies on origins and far edges that rise with the index, as the running
    // sums of buildGeometry give for sizes that are not negative. With rows 40 high, start 100 and
    // extent 80, row 1 ends at 80 and is passed over, row 2 ends at 120 and is the first.
    s32 low = 0;
    s32 high = count;
    while (low < high) {
        s32 middle = low + (high - low) / 2;
        Span span = spanOf(recordAt<Record>(records, middle));
        if (span.origin + span.extent < start) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    s32 first = low;
    s32 end = first;
    // In the same example, rows 2, 3 and 4 begin at 80, 120 and 160, before the end at 180, and
    // row 5 at 200 does not, so the range is 2 with length 3. A count of 0 gives an empty range.
    while (end < count && spanOf(recordAt<Record>(records, end)).origin < start + extent) {
        end++;
    }
    return KFMakeRange(u32(first), u32(end - first));
}

// The far edge belongs to the next record: with rows 40 high, position 80 lies in row 2, not in
// row 1.
template <typename Record> s32 indexHolding(const KFArray& records, KFRange range, float position) {
    for (u32 i = range.location; i < range.location + range.length; i++) {
        Span span = spanOf(recordAt<Record>(records, s32(i)));
        if (position >= span.origin && position < span.origin + span.extent) {
            return s32(i);
        }
    }
    return kNotFound;
}

// After a reload with fewer rows or columns a selection past the end moves to the last one, so
// the keys still have a place to step from.
void keepSelectionInside(KFArray& selection, s32 rows, s32 columns) {
    using Entry = KUTableView::KUTableViewSelection;
    // Runs backwards, so that taking an entry out does not move those still to be visited.
    for (u32 i = selection.count(); i > 0; i--) {
        Entry* entry = static_cast<Entry*>(selection.objectAtIndex(i - 1));
        // With 5 rows left, a selected row 7 becomes row 4 and row 3 stays.
        entry->coordinate.row = std::min(entry->coordinate.row, rows - 1);
        entry->coordinate.column = std::min(entry->coordinate.column, columns - 1);
        for (u32 j = 0; j + 1 < i; j++) {
            if (static_cast<Entry*>(selection.objectAtIndex(j))->coordinate == entry->coordinate) {
                selection.removeObjectAtIndex(i - 1);
                break;
            }
        }
    }
}

} // namespace

KUTableView::KUTableView() {
    initializeTableView();
}

KUTableView::KUTableView(KFDictionary* dictionary) {
    initializeTableView();
    if (dictionary) {
        restoreState(dictionary);
    }
}

void KUTableView::initializeTableView() {
    mVisibleCells = KFRef<KFArray>::adopt(new KFArray());
    mReusableCells = KFRef<KFArray>::adopt(new KFArray());
    mNumberOfRows = 0;
    mNumberOfColumns = 0;
    mRows = KFRef<KFArray>::adopt(new KFArray());
    mColumns = KFRef<KFArray>::adopt(new KFArray());
    mVisibleRows = KFMakeRange(0, 0);
    mVisibleColumns = KFMakeRange(0, 0);
    mEmptyView = nullptr;
    mDataSource = nullptr;
    // The first layout is thus treated as a reload.
    mNeedsReload = true;
    // The value verticalBarLeft gives when no bar shows, so a table without a bar has nothing to
    // adjust in its first update.
    mBarLeftLeftFor = -1.0f;
    mSelectionReloaded = false;
    mDelegate = nullptr;
    mEditingDelegate = nullptr;
    mDropMarkerShown = false;
    mDropMarkerPoint = KFMakePoint(kHiddenMarker, kHiddenMarker);
    mDropMarkerView = nullptr;
    mSelection = KFRef<KFArray>::adopt(new KFArray());
    mSelectionEnabled = true;
    mAllowsMultipleSelection = false;
    setAcceptsFirstResponder(true);
}

KUTableView::~KUTableView() {
    // The cells leave the tree before their sets let them go.
    removeAllSubviews();
}

KFObject* KUTableView::copy() const {
    // The copy goes through the archived form and the dictionary constructor; the caller receives
    // the new object's own reference.
    KFDictionary state = stateDictionary();
    return new KUTableView(&state);
}

KFString KUTableView::className() const {
    return "KUTableView";
}

// The source is not asked for anything here; the next layout clears the old cells and reads the
// new counts.
void KUTableView::setDataSource(KUTableViewDataSource* dataSource) {
    mDataSource = dataSource;
    mNeedsReload = true;
    setNeedsLayout();
}

void KUTableView::setEmptyView(KUView* view) {
    // The former view leaves the tree here. The new one enters it in showEmptyView, during a
    // layout that finds no cells to show.
    if (mEmptyView && mEmptyView != view) {
        mEmptyView->removeFromSuperview();
    }
    mEmptyView = view;
}

// With layoutNow the new cells exist when this returns. Otherwise the counts and geometry stay
// those of the last layout until the next one runs.
void KUTableView::reloadData(bool layoutNow) {
    mNeedsReload = true;
    setNeedsLayout();
    if (layoutNow) {
        layoutIfNeeded();
    }
}

s32 KUTableView::numberOfRows() const {
    return mNumberOfRows;
}

s32 KUTableView::numberOfColumns() const {
    return mNumberOfColumns;
}

// Answers from the records of the last layout without asking the source; an unknown row gives 0.
float KUTableView::heightOfRow(s32 row) const {
    KUTableViewRow* record = recordAt<KUTableViewRow>(*mRows, row);
    return record ? record->height : 0.0f;
}

float KUTableView::originOfRow(s32 row) const {
    KUTableViewRow* record = recordAt<KUTableViewRow>(*mRows, row);
    return record ? record->origin : 0.0f;
}

float KUTableView::originOfColumn(s32 column) const {
    KUTableViewColumn* record = recordAt<KUTableViewColumn>(*mColumns, column);
    return record ? record->origin : 0.0f;
}

// Gives the middle of the first selected cell's place in the superview's coordinates, from the
// records alone, so the cell need not exist. With no selection, or one without records, the
// table's own center is used.
KFPoint KUTableView::navigationPoint() const {
    if (numberOfSelectedCoordinates() == 0) {
        return center();
    }
    KUTableCoordinate selected = selectedCoordinateAtIndex(0);
    KUTableViewRow* row = recordAt<KUTableViewRow>(*mRows, selected.row);
    KUTableViewColumn* column = recordAt<KUTableViewColumn>(*mColumns, selected.column);
    if (!row || !column) {
        return center();
    }
    KFPoint point = KFMakePoint(column->origin + 0.5f * column->width, row->origin + 0.5f * row->height);
    if (superview()) {
        return convertPointToView(point, superview());
    }
    // Without a superview to convert to, the same point is found by hand from the frame and the
    // scroll offset.
    KFRect frame = KUView::frame();
    KFPoint offset = contentOffset();
    return KFMakePoint(frame.origin.x + point.x - offset.x, frame.origin.y + point.y - offset.y);
}

// Searches the visible ranges only. Each axis is looked up by itself, so a point beside the
// columns can still have a row while its column is kNotFound.
KUTableCoordinate KUTableView::coordinateAtPoint(float x, float y) const {
    return KUMakeTableCoordinate(indexHolding<KUTableViewRow>(*mRows, mVisibleRows, y),
                                 indexHolding<KUTableViewColumn>(*mColumns, mVisibleColumns, x));
}

KUTableCoordinate KUTableView::coordinateOfCell(const KUTableCell* cell) const {
    return cell->tableCoordinate();
}

// A live cell is returned as it is. With create set, the source may be asked for any coordinate
// inside the counts, even one out of view; such a cell has no superview until placeCell puts it in
// the table, and dropDetachedCells lets it go after a layout.
KUTableCell* KUTableView::cellAtCoordinate(KUTableCoordinate coordinate, bool create) {
    for (u32 i = 0; i < mVisibleCells->count(); i++) {
        KUTableCell* cell = static_cast<KUTableCell*>(mVisibleCells->objectAtIndex(i));
        if (cell->tableCoordinate() == coordinate) {
            return cell;
        }
    }
    if (!create || !mDataSource || coordinate.row < 0 || coordinate.column < 0 || coordinate.row >= mNumberOfRows ||
        coordinate.column >= mNumberOfColumns) {
        return nullptr;
    }
    KUTableCell* cell = mDataSource->cellForCoordinate(this, coordinate);
    if (!cell) {
        return nullptr;
    }
    // A cell the source took from the reuse list was already added here by the dequeue; a newly
    // made one was not.
    if (mVisibleCells->indexOfObject(cell) == KFNotFound) {
        mVisibleCells->addObject(cell);
    }
    // A new cell enters the reuse list in its constructor, so it must be taken out now, or it
    // could be handed out a second time while in use. It joins the visible cells first, so that
    // one of the lists keeps holding it.
    mReusableCells->removeObject(cell);
    cell->setCoordinate(coordinate);
    // Set either way, so a recycled cell loses the selected look of the row it showed before.
    cell->setSelected(isCoordinateSelected(coordinate));
    return cell;
}

KUTableCell* KUTableView::dequeueReusableCellWithIdentifier(const KFString& identifier) {
    for (u32 i = 0; i < mReusableCells->count(); i++) {
        KUTableCell* cell = static_cast<KUTableCell*>(mReusableCells->objectAtIndex(i));
        if (cell->reuseIdentifier().isEqualToString(identifier)) {
            cell->prepareForReuse();
            // Added before it is removed from the reuse list, whose reference may be the last one.
            mVisibleCells->addObject(cell);
            mReusableCells->removeObjectAtIndex(i);
            return cell;
        }
    }
    return nullptr;
}

void KUTableView::enqueueReusableCell(KUTableCell* cell) {
    if (!cell) {
        return;
    }
    // Keeps the cell alive while it changes lists and leaves the tree. New cells come through here
    // too, from their constructor, when they are in neither list.
    KFRef<KUTableCell> hold(cell);
    if (mReusableCells->indexOfObject(cell) == KFNotFound) {
        mReusableCells->addObject(cell);
    }
    mVisibleCells->removeObject(cell);
    cell->removeFromSuperview();
}

void KUTableView::reloadCellAtCoordinate(KUTableCoordinate coordinate) {
    KUTableCell* old = cellAtCoordinate(coordinate, true);
    if (!old) {
        return;
    }
    // Remembered because the replacement is put in place here and not through placeCell. The old
    // cell goes back to the list first, so the source may well hand out the same one again; it has
    // then left the tree and must be added anew.
    KFPoint origin = old->origin();
    enqueueReusableCell(old);
    if (KUTableCell* cell = cellAtCoordinate(coordinate, true)) {
        cell->setOrigin(origin.x, origin.y);
        if (cell->superview() != this) {
            addSubview(cell);
        }
    }
}

// Layout.

void KUTableView::contentOffsetDidChange() {
    // Each scroll thus leads to a layout, which recycles the cells that went out of view and
    // fetches those that came in.
    setNeedsLayout();
}

void KUTableView::scrollingDidEnd() {}

void KUTableView::layoutSubviews() {
    if (mNeedsReload) {
        clear();
        mNeedsReload = false;
        // Lets selectCoordinate tell the delegate once more about a row that is still selected,
        // since its contents may be different now.
        mSelectionReloaded = true;
    }
    // The product is 0 as soon as either count is, and then the empty view is shown.
    if (mDataSource && mDataSource->numberOfRows(this) * mDataSource->numberOfColumns(this) != 0) {
        if (mEmptyView) {
            mEmptyView->removeFromSuperview();
        }
        buildGeometry();
        // Needs the counts buildGeometry has just read, and must come before the cells are laid
        // out, because they take their selected look from these entries.
        keepSelectionInside(*mSelection, mNumberOfRows, mNumberOfColumns);
        layOutVisibleArea();
    } else {
        // The entries go without word to the delegate.
        mSelection->removeAllObjects();
        showEmptyView();
    }
    dropDetachedCells();
}

void KUTableView::update(float elapsed) {
    KUScrollView::update(elapsed);
    // The scroll bar can appear or vanish without a layout, so each frame compares its left edge
    // with the one the cells were last fitted to.
    if (verticalBarLeft() != mBarLeftLeftFor) {
        leaveRoomForVerticalBar();
    }
}

// Negative when no bar shows.
float KUTableView::verticalBarLeft() const {
    KUImageView* bar = verticalIndicator();
    if (!bar || !bar->superview() || !bar->image()) {
        return -1.0f;
    }
    return size().width - bar->image()->size().width;
}

void KUTableView::leaveRoomForVerticalBar() {
    float barLeft = verticalBarLeft();
    float offset = contentOffset().x;
    float zoom = zoomScale();
    for (u32 i = 0; i < mVisibleCells->count(); i++) {
        KUTableCell* cell = static_cast<KUTableCell*>(mVisibleCells->objectAtIndex(i));
        KFRect frame = cell->frame();
        // The cell's right end as the table shows it, and how far past the bar's left edge it reaches.
        float right = (frame.origin.x + frame.size.width - offset) * zoom;
        // Measured on screen and turned back into the cell's own points. In a view 320 wide with a
        // bar 10 wide, barLeft is 310; a cell ending at 320 is covered by 10 at zoom 1, and by 5
        // of its own points at zoom 2. Without a bar the room goes back to 0.
        float covered = barLeft < 0.0f ? 0.0f : std::fmax(right - barLeft, 0.0f) / zoom;
        cell->setSelectionRoomOnRight(covered);
    }
    mBarLeftLeftFor = barLeft;
}


void KUTableView::layOutVisibleArea() {
    KFPoint offset = contentOffset();
    KFSize view = size();
    // Both ranges are worked out from the records before any cell moves. buildGeometry must have
    // run for the current counts.
    KFRange rows = rangeMeeting<KUTableViewRow>(*mRows, mNumberOfRows, offset.y, view.height);
    KFRange columns = rangeMeeting<KUTableViewColumn>(*mColumns, mNumberOfColumns, offset.x, view.width);
    // Only the new ranges are built; whatever lay outside them goes back to the pool, so a
    // long jump never leaves cells behind on rows nobody sees.
    enqueueCellsOutside(rows, columns);
    // Stored for coordinateAtPoint, which looks no further than these ranges.
    mVisibleRows = rows;
    mVisibleColumns = columns;
    layOutRange(rows, columns);
    // Comes last, because the room depends on the final frames of the cells.
    leaveRoomForVerticalBar();
}

void KUTableView::clear() {
    // Each call takes the cell out of the visible list, so the loop ends when the list is empty.
    // The selection is not touched: a reload keeps it.
    while (mVisibleCells->count() > 0) {
        enqueueReusableCell(static_cast<KUTableCell*>(mVisibleCells->objectAtIndex(0)));
    }
    mNumberOfRows = 0;
    mNumberOfColumns = 0;
    mRows->removeAllObjects();
    mColumns->removeAllObjects();
    mVisibleRows = KFMakeRange(0, 0);
    mVisibleColumns = KFMakeRange(0, 0);
    removeAllSubviews();
    KUScrollView::setContentSize(0, 0);
}

// Asks the source for all counts and sizes and turns the sizes into origins by adding them up:
// heights 40, 60 and 40 give origins 0, 40 and 100 and a content height of 140. Any change in the
// source's counts must reach this before cells are laid out.
void KUTableView::buildGeometry() {
    // Negative counts from a faulty data source lay out nothing.
    mNumberOfRows = std::max(mDataSource->numberOfRows(this), 0);
    mNumberOfColumns = std::max(mDataSource->numberOfColumns(this), 0);
    float y = 0.0f;
    for (s32 row = 0; row < mNumberOfRows; row++) {
        KUTableViewRow* record = recordForIndex<KUTableViewRow>(*mRows, row);
        record->origin = y;
        record->height = mDataSource->heightOfRow(this, row);
        y += record->height;
    }
    float x = 0.0f;
    for (s32 column = 0; column < mNumberOfColumns; column++) {
        KUTableViewColumn* record = recordForIndex<KUTableViewColumn>(*mColumns, column);
        record->origin = x;
        record->width = mDataSource->widthOfColumn(this, column);
        x += record->width;
    }
    KUScrollView::setContentSize(x, y);
}

void KUTableView::enqueueCellsOutside(KFRange rows, KFRange columns) {
    // Backwards, because enqueueReusableCell removes the cell from this very list.
    for (u32 i = mVisibleCells->count(); i > 0; i--) {
        KUTableCell* cell = static_cast<KUTableCell*>(mVisibleCells->objectAtIndex(i - 1));
        KUTableCoordinate at = cell->tableCoordinate();
        if (!inRange(rows, at.row) || !inRange(columns, at.column)) {
            enqueueReusableCell(cell);
        }
    }
}

void KUTableView::layOutRange(KFRange rows, KFRange columns) {
    for (u32 row = rows.location; row < rows.location + rows.length; row++) {
        for (u32 column = columns.location; column < columns.location + columns.length; column++) {
            KUTableCell* cell = cellAtCoordinate(KUMakeTableCoordinate(s32(row), s32(column)), true);
            // The source may return no cell; its place then stays blank.
            if (cell) {
                placeCell(cell, s32(row), s32(column));
            }
        }
    }
}

// The cell covers exactly its row and column, whatever its anchor.
void KUTableView::placeCell(KUTableCell* cell, s32 row, s32 column) {
    KUTableViewRow* rowRecord = recordAt<KUTableViewRow>(*mRows, row);
    KUTableViewColumn* columnRecord = recordAt<KUTableViewColumn>(*mColumns, column);
    KFPoint anchor = cell->anchor();
    cell->setCoordinate(KUMakeTableCoordinate(row, column));
    cell->setSize(columnRecord->width, rowRecord->height);
    // The origin is where the anchor lies, so the anchor's share of the size is added: a column at
    // 100 that is 200 wide with anchor 0.5 gives 200, and the cell spans 100 to 300.
    cell->setOrigin(columnRecord->origin + anchor.x * columnRecord->width,
                    rowRecord->origin + anchor.y * rowRecord->height);
    if (cell->superview() != this) {
        addSubview(cell);
    }
}

void KUTableView::showEmptyView() {
    if (!mEmptyView) {
        return;
    }
    if (mEmptyView->superview() != this) {
        addSubview(mEmptyView);
    }
    KFSize view = size();
    KFPoint offset = contentOffset();
    KFPoint anchor = mEmptyView->anchor();
    mEmptyView->setSize(view.width, view.height);
    // Placed at the scroll offset and sized like the table, so it fills the visible part wherever
    // the content is scrolled.
    mEmptyView->setOrigin(offset.x + anchor.x * view.width, offset.y + anchor.y * view.height);
}

// Lets go of cells that were fetched for a coordinate but not placed, such as one made out of view
// to mark it deselected. They do not return to the reuse list.
void KUTableView::dropDetachedCells() {
    for (u32 i = mVisibleCells->count(); i > 0; i--) {
        KUTableCell* cell = static_cast<KUTableCell*>(mVisibleCells->objectAtIndex(i - 1));
        if (!cell->superview()) {
            mVisibleCells->removeObjectAtIndex(i - 1);
        }
    }
}

// Selection.

void KUTableView::setSelectionEnabled(bool enabled) {
    mSelectionEnabled = enabled;
    // The selected cells lose their look and the delegate hears of each one it had.
    if (!enabled) {
        deselectAll();
    }
}

bool KUTableView::isSelectionEnabled() const {
    return mSelectionEnabled;
}

void KUTableView::setAllowsMultipleSelection(bool allows) {
    // Acts on later selections; what is selected already stays.
    mAllowsMultipleSelection = allows;
}

bool KUTableView::allowsMultipleSelection() const {
    return mAllowsMultipleSelection;
}

u32 KUTableView::numberOfSelectedCoordinates() const {
    return mSelection->count();
}

// Entries stand in the order they were selected. Past the end both parts are kNotFound, which
// callers test for.
KUTableCoordinate KUTableView::selectedCoordinateAtIndex(u32 index) const {
    if (index >= mSelection->count()) {
        return KUMakeTableCoordinate(kNotFound, kNotFound);
    }
    return static_cast<KUTableViewSelection*>(mSelection->objectAtIndex(index))->coordinate;
}

KUTableCell* KUTableView::selectedCellAtIndex(u32 index) {
    KUTableCoordinate coordinate = selectedCoordinateAtIndex(index);
    // May have the source make the cell when the coordinate is out of view.
    return coordinate.row == kNotFound ? nullptr : cellAtCoordinate(coordinate, true);
}

bool KUTableView::isCoordinateSelected(KUTableCoordinate coordinate) const {
    for (u32 i = 0; i < mSelection->count(); i++) {
        if (static_cast<KUTableViewSelection*>(mSelection->objectAtIndex(i))->coordinate == coordinate) {
            return true;
        }
    }
    return false;
}

bool KUTableView::isCellSelected(const KUTableCell* cell) const {
    return cell && isCoordinateSelected(cell->tableCoordinate());
}

void KUTableView::selectCell(KUTableCell* cell, u32 mode) {
    if (cell) {
        selectCoordinate(cell->tableCoordinate(), mode);
    } else if (mode == KUTableSelectionReplace) {
        deselectAll();
    }
}

bool KUTableView::insideCounts(KUTableCoordinate coordinate) const {
    return coordinate.row >= 0 && coordinate.column >= 0 && coordinate.row < mNumberOfRows &&
           coordinate.column < mNumberOfColumns;
}

void KUTableView::selectCoordinate(KUTableCoordinate coordinate, u32 mode) {
    if (!mSelectionEnabled || !insideCounts(coordinate)) {
        return;
    }
    // Lays out the table if needed and shows the coordinate with the smallest move, so the cell
    // fetched next is normally already in place.
    scrollToCoordinate(coordinate, 0, false);
    KUTableCell* cell = cellAtCoordinate(coordinate, true);
    // The cell has a say as well: one with selection disabled is scrolled into view but not
    // selected, and the former selection stays.
    if (!cell || !cell->isSelectionEnabled()) {
        return;
    }
    // The row selected before a reload may show something else now: its dependents (a
    // description beside the list) hear of it again.
    if (isCoordinateSelected(coordinate)) {
        if (mSelectionReloaded && mDelegate) {
            // Cleared before the call, so a delegate that selects the same coordinate again does
            // not start the report over.
            mSelectionReloaded = false;
            mDelegate->tableViewDidSelectCoordinate(this, coordinate);
        }
        return;
    }
    // Extending needs an entry to start from; with none, the call goes on as a single selection.
    if (mode == KUTableSelectionExtend && mSelection->count() > 0) {
        extendSelection(coordinate);
        return;
    }
    if (mode == KUTableSelectionReplace || !mAllowsMultipleSelection) {
        // Runs before the new entry is added, so the delegate hears of the deselected cells before
        // the selected one.
        deselectAll();
    }
    auto entry = KFRef<KUTableViewSelection>::adopt(new KUTableViewSelection());
    entry->coordinate = coordinate;
    // The entry is in place before the cell and the delegate are told, so a delegate that asks for
    // the selection finds the new state.
    mSelection->addObject(entry);
    cell->setSelected(true);
    mSelectionReloaded = false;
    if (mDelegate) {
        mDelegate->tableViewDidSelectCoordinate(this, coordinate);
    }
}

// Every coordinate of the rectangle from the last selected one, column by column.
void KUTableView::extendSelection(KUTableCoordinate to) {
    // Copied, because the selection changes during the loop. From row 2 to row 4 in one column
    // this visits 2, 3 and 4; row 2 is selected already and gets no second entry. The add mode
    // keeps the inner calls from extending again.
    KUTableCoordinate from = selectedCoordinateAtIndex(mSelection->count() - 1);
    for (s32 column = std::min(from.column, to.column); column <= std::max(from.column, to.column); column++) {
        for (s32 row = std::min(from.row, to.row); row <= std::max(from.row, to.row); row++) {
            selectCoordinate(KUMakeTableCoordinate(row, column), KUTableSelectionAdd);
        }
    }
}

void KUTableView::selectCoordinateAndScroll(KUTableCoordinate coordinate, u32 position, bool animated, u32 mode) {
    scrollToCoordinate(coordinate, position, animated);
    selectCoordinate(coordinate, mode);
}

void KUTableView::selectFirst(bool animated, u32 mode) {
    scrollToStart(animated);
    selectCoordinate(KUMakeTableCoordinate(0, 0), mode);
}

void KUTableView::selectLast(bool animated, u32 mode) {
    scrollToEnd(animated);
    // An empty table gives -1 for both parts, which selectCoordinate turns away.
    selectCoordinate(KUMakeTableCoordinate(mNumberOfRows - 1, mNumberOfColumns - 1), mode);
}

void KUTableView::deselectCell(KUTableCell* cell) {
    if (cell) {
        deselectCoordinate(cell->tableCoordinate());
    }
}

void KUTableView::deselectCoordinate(KUTableCoordinate coordinate) {
    for (u32 i = 0; i < mSelection->count(); i++) {
        if (static_cast<KUTableViewSelection*>(mSelection->objectAtIndex(i))->coordinate == coordinate) {
            // The entry goes first: markDeselected may fetch the cell anew, and cellAtCoordinate
            // would mark it selected while the entry is still there.
            mSelection->removeObjectAtIndex(i);
            markDeselected(coordinate);
            return;
        }
    }
}

void KUTableView::deselectAll() {
    // The selection is empty before the first cell hears of it.
    KFRef<KFArray> former = std::move(mSelection);
    // A delegate that selects something while being told adds to this new array and not to the one
    // being walked.
    mSelection = KFRef<KFArray>::adopt(new KFArray());
    for (u32 i = 0; i < former->count(); i++) {
        markDeselected(static_cast<KUTableViewSelection*>(former->objectAtIndex(i))->coordinate);
    }
}

void KUTableView::markDeselected(KUTableCoordinate coordinate) {
    // The cell is made if it is not live. If the source gives none, the delegate is not told about
    // this coordinate.
    KUTableCell* cell = cellAtCoordinate(coordinate, true);
    if (!cell) {
        return;
    }
    cell->setSelected(false);
    if (mDelegate) {
        mDelegate->tableViewDidDeselectCoordinate(this, cell->tableCoordinate());
    }
}

namespace {

// The offset on one axis for an alignment (1 start, 2 middle, 3 end) or, with 0, the
// smallest move that shows [start, start + extent]; NAN when nothing moves.
float alignedOffset(u32 alignment, float start, float extent, float offset, float view) {
    if (alignment == 0) {
        // A row that starts above the view is aligned to its start, one that ends below it to its
        // end. With a view 100 high at offset 0, a row from 120 to 160 takes alignment 3.
        if (start < offset) {
            alignment = 1;
        } else if (start + extent > offset + view) {
            alignment = 3;
        } else {
            return NAN;
        }
    }
    // The share is 0, 0.5 or 1. For that row the start gives 120, the middle 120 + 20 - 50 = 90
    // and the end 120 + 40 - 100 = 60.
    float f = float(alignment - 1) * 0.5f;
    return start + f * extent - f * view;
}

} // namespace

void KUTableView::scrollToCoordinate(KUTableCoordinate coordinate, u32 position, bool animated) {
    // The counts and records must be up to date before the coordinate is tested against them and
    // its records are read.
    layoutIfNeeded();
    if (!insideCounts(coordinate)) {
        return;
    }
    KUTableViewRow* row = recordAt<KUTableViewRow>(*mRows, coordinate.row);
    KUTableViewColumn* column = recordAt<KUTableViewColumn>(*mColumns, coordinate.column);
    KFPoint offset = contentOffset();
    KFSize view = size();
    // The low two bits align the row and bits 4 and 5 the column, each as in alignedOffset. 0x12
    // puts the row in the middle and the column at the start.
    u32 vertical = position & 3;
    u32 horizontal = (position >> 4) & 3;
    float y = alignedOffset(vertical, row->origin, row->height, offset.y, view.height);
    float x = alignedOffset(horizontal, column->origin, column->width, offset.x, view.width);
    if (position == 0 && std::isnan(x) && std::isnan(y)) {
        return;
    }
    // An explicit position aligns only its own axes; the other stays.
    if (position != 0) {
        // alignedOffset treats 0 as the smallest move, which is not wanted here: with 0x02 the row
        // goes to the middle and x is dropped, so the sideways offset stays.
        x = horizontal ? x : NAN;
        y = vertical ? y : NAN;
    }
    setContentOffsetAnimated(std::isnan(x) ? offset.x : x, std::isnan(y) ? offset.y : y, animated);
}

// Incremental changes.

// Live cells and selection entries at or after the row move by the given number of rows.
void KUTableView::shiftRowsFrom(s32 row, s32 by) {
    // With 2 rows put in at row 3, a cell at row 3 becomes row 5 and one at row 2 stays. The cells
    // keep their contents; the next layout finds them under their new coordinates and moves them
    // without asking the source again.
    for (u32 i = 0; i < mVisibleCells->count(); i++) {
        KUTableCell* cell = static_cast<KUTableCell*>(mVisibleCells->objectAtIndex(i));
        KUTableCoordinate at = cell->tableCoordinate();
        if (at.row >= row) {
            cell->setCoordinate(KUMakeTableCoordinate(at.row + by, at.column));
        }
    }
    for (u32 i = 0; i < mSelection->count(); i++) {
        KUTableViewSelection* entry = static_cast<KUTableViewSelection*>(mSelection->objectAtIndex(i));
        if (entry->coordinate.row >= row) {
            entry->coordinate.row += by;
        }
    }
}

// The source must report the new count before this is called, because buildGeometry asks it. A row
// equal to the present count adds at the end.
void KUTableView::insertRows(s32 row, s32 count) {
    if (!mDataSource || count <= 0 || row < 0 || row > mNumberOfRows) {
        return;
    }
    shiftRowsFrom(row, count);
    buildGeometry();
    layOutVisibleArea();
    dropDetachedCells();
}

void KUTableView::removeRows(s32 row, s32 count) {
    if (!mDataSource || row < 0 || row >= mNumberOfRows || count <= 0) {
        return;
    }
    // With 10 rows, removing 5 from row 8 takes just 2.
    count = std::min(count, mNumberOfRows - row);
    for (u32 i = mVisibleCells->count(); i > 0; i--) {
        KUTableCell* cell = static_cast<KUTableCell*>(mVisibleCells->objectAtIndex(i - 1));
        s32 at = cell->tableCoordinate().row;
        if (at >= row && at < row + count) {
            // The removed rows lose their selected look and their entries without a call to the
            // delegate.
            cell->setSelected(false);
            enqueueReusableCell(cell);
        }
    }
    for (u32 i = mSelection->count(); i > 0; i--) {
        s32 at = static_cast<KUTableViewSelection*>(mSelection->objectAtIndex(i - 1))->coordinate.row;
        if (at >= row && at < row + count) {
            mSelection->removeObjectAtIndex(i - 1);
        }
    }
    // Comes after the removed cells and entries are gone; otherwise a row moving up would share a
    // coordinate with one being removed. Removing 2 rows at 3 turns row 5 into row 3.
    shiftRowsFrom(row + count, -count);
    buildGeometry();
    layOutVisibleArea();
    dropDetachedCells();
}

// Navigation.

bool KUTableView::isDirectionKey(u32 keyCode) const {
    return isKeyForAction(keyCode, "up") || isKeyForAction(keyCode, "down") || isKeyForAction(keyCode, "left") ||
           isKeyForAction(keyCode, "right");
}

// Writes the neighbor into *to even when it returns false at an edge, so the result counts only
// when the answer is true. With row 0 selected, "up" gives row -1 and false.
bool KUTableView::stepForKey(u32 keyCode, KUTableCoordinate from, KUTableCoordinate* to) const {
    *to = from;
    if (isKeyForAction(keyCode, "up")) {
        to->row--;
        return from.row > 0;
    }
    if (isKeyForAction(keyCode, "down")) {
        to->row++;
        return from.row < mNumberOfRows - 1;
    }
    if (isKeyForAction(keyCode, "left")) {
        to->column--;
        return from.column > 0;
    }
    if (isKeyForAction(keyCode, "right")) {
        to->column++;
        return from.column < mNumberOfColumns - 1;
    }
    return false;
}

void KUTableView::navigateTo(KUTableCoordinate coordinate, bool animated) {
    selectCoordinateAndScroll(coordinate, 0, animated, KUTableSelectionReplace);
    // Posted after the selection, so a listener finds the new coordinate. It goes out even when
    // the cell refused to be selected.
    KFMessageDispatcher::sharedDispatcher()->postMessage(KFString("KFMessageViewNavigation"), this);
}

// The first row that holds an item, past the rows of the list's own buttons above the items
// (reached from it by stepping up); the first row when every row is such a header.
KUTableCoordinate KUTableView::firstItemCoordinate() {
    for (s32 row = 0; row < mNumberOfRows; row++) {
        // Fetches cells from the top until one is not a header; a place without a cell counts as
        // an item.
        KUTableCell* cell = cellAtCoordinate(KUMakeTableCoordinate(row, 0), true);
        if (!cell || !cell->isListHeader()) {
            return KUMakeTableCoordinate(row, 0);
        }
    }
    return KUMakeTableCoordinate(0, 0);
}

// A list with nothing framed (opened under a finger, before any key) frames its first item at
// the first direction or confirm key: the confirm is not lost, it never chooses a row the
// player has not seen framed, and it neither frames nor presses a header's button.
void KUTableView::keyDown(u32 keyCode, u32 modifierFlags) {
    if (mSelection->count() == 0) {
        if ((isDirectionKey(keyCode) || isPositiveAction(keyCode)) && hasCells()) {
            navigateTo(firstItemCoordinate(), true);
            return;
        }
        KUScrollView::keyDown(keyCode, modifierFlags);
        return;
    }
    KUTableCoordinate from = selectedCoordinateAtIndex(0);
    KUTableCoordinate to = from;
    // Steps from the first selected coordinate. At an edge there is no step, and the direction key
    // goes on to the scroll view below.
    if (stepForKey(keyCode, from, &to)) {
        navigateTo(to, false);
        return;
    }
    // A key bound both to a direction and to the positive action counts as a direction, so it does
    // not activate the cell.
    if (!isDirectionKey(keyCode) && isPositiveAction(keyCode)) {
        if (KUTableCell* cell = cellAtCoordinate(from, true)) {
            cell->activate();
        }
        return;
    }
    KUScrollView::keyDown(keyCode, modifierFlags);
}

// A release the table used for its own step must not also move the focus.
void KUTableView::keyUp(u32 keyCode, u32 modifierFlags) {
    if (mSelection->count() == 0) {
        // Covers a release that finds nothing selected, for instance when the press went
        // elsewhere. Unlike the press, a confirm key does not frame an item here.
        if (isDirectionKey(keyCode) && hasCells()) {
            selectCoordinateAndScroll(firstItemCoordinate(), 0, true, KUTableSelectionReplace);
            return;
        }
        KUScrollView::keyUp(keyCode, modifierFlags);
        return;
    }
    KUTableCoordinate to;
    // stepForKey serves as a test only, and its coordinate is not used. The test runs against the
    // selection as it is now, after any step made by the press.
    if (stepForKey(keyCode, selectedCoordinateAtIndex(0), &to) ||
        (!isDirectionKey(keyCode) && isPositiveAction(keyCode))) {
        return;
    }
    KUScrollView::keyUp(keyCode, modifierFlags);
}

void KUTableView::didReceiveFocus(u32 direction) {
    // Starts from the present selection, or 0,0 without one, and the direction then overrides one
    // axis. In a table of 10 rows with row 3 selected, direction 1 selects row 9 in the same
    // column, and a value other than 1, 2, 4 or 8 keeps row 3.
    KUTableCoordinate at = selectedCoordinateAtIndex(0);
    if (at.row == kNotFound) {
        at.row = 0;
    }
    if (at.column == kNotFound) {
        at.column = 0;
    }
    if (direction == 1) {
        at.row = mNumberOfRows - 1;
    } else if (direction == 2) {
        at.row = 0;
    } else if (direction == 4) {
        at.column = mNumberOfColumns - 1;
    } else if (direction == 8) {
        at.column = 0;
    }
    selectCoordinate(at, KUTableSelectionReplace);
}

// Dragging cells.

void KUTableView::touchDidPassDragThreshold(KUTouch* touch) {
    // The table starts a cell drag only while it has the focus itself and the touch landed on the
    // table's own view; other touches scroll as usual.
    if (!touch || !touch->isDraggingEnabled() || firstResponder() != this || touch->view() != this) {
        KUScrollView::touchDidPassDragThreshold(touch);
        return;
    }
    KUTableCoordinate coordinate;
    // A selected cell is dragged even when the finger is on another one. With nothing selected,
    // the cell under the touch is taken; outside the rows the coordinate is kNotFound and no cell
    // comes back.
    if (numberOfSelectedCoordinates() > 0) {
        coordinate = selectedCoordinateAtIndex(0);
    } else {
        KFPoint point = touch->locationInView(this);
        coordinate = coordinateAtPoint(point.x, point.y);
    }
    KUTableCell* cell = cellAtCoordinate(coordinate, true);
    if (!cell) {
        return;
    }
    auto payload = KFRef<KFDictionary>::adopt(new KFDictionary());
    // performDrop compares this entry with its own table, so rows and columns of another table are
    // not mistaken for its own.
    payload->setObjectForKey(this, KFString("tableView"));
    setOwnedValue(*payload, new KFNumber(int(coordinate.row)), "row");
    setOwnedValue(*payload, new KFNumber(int(coordinate.column)), "column");
    auto clipboard = KFRef<KFClipboard>::adopt(new KFClipboard());
    clipboard->setObjectForType(payload, KUTableViewCellCoordinatesType);
    touch->beginDragging(clipboard, cell, nullptr);
}

void KUTableView::draggingEntered(KUTouch* touch) {
    showDropMarker(touch);
}

void KUTableView::draggingUpdated(KUTouch* touch) {
    showDropMarker(touch);
}

void KUTableView::draggingExited(KUTouch*) {
    hideDropMarker();
}

void KUTableView::showDropMarker(KUTouch* touch) {
    if (!touch) {
        return;
    }
    mDropMarkerShown = true;
    mDropMarkerPoint = touch->locationInView(this);
    drawDropMarker(mDropMarkerPoint);
    setNeedsDisplay();
}

void KUTableView::hideDropMarker() {
    mDropMarkerShown = false;
    // The resting point outside any table, kept while no drag is over it.
    mDropMarkerPoint = KFMakePoint(kHiddenMarker, kHiddenMarker);
    if (mDropMarkerView) {
        mDropMarkerView->removeFromSuperview();
    }
    setNeedsDisplay();
}

void KUTableView::drawDropMarker(KFPoint point) {
    // The marker is a line between rows, so it is drawn for tables with one column only.
    if (mColumns->count() != 1 || mRows->count() == 0) {
        return;
    }
    s32 row = coordinateAtPoint(point.x, point.y).row;
    // The line goes to the top of the row under the point. With three rows 40 high, a point at 50
    // lies in row 1 and gives 40; a point in no visible row gives 120, below the last.
    float y = recordAt<KUTableViewRow>(*mRows, row) ? originOfRow(row)
                                                     : originOfRow(s32(mRows->count()) - 1) +
                                                           heightOfRow(s32(mRows->count()) - 1);
    placeDropMarker(0.0f, y);
}

void KUTableView::placeDropMarker(float x, float y) {
    if (!mDropMarkerView) {
        mDropMarkerView = KFRef<KUView>::adopt(new KUView());
        mDropMarkerView->setBackgroundColor(0.0f, 0.0f, 0.0f, 1.0f);
        // The marker must not take the touches meant for the table under it.
        mDropMarkerView->setUserInputEnabled(false);
        mDropMarkerView->setAnchor(0.0f, 0.0f);
    }
    mDropMarkerView->setSize(std::fmax(size().width - x, 0.0f), kDropMarkerThickness);
    // Centered on the edge: for y 40 the line covers 39 to 41. The zero anchor makes the origin
    // its top left corner.
    mDropMarkerView->setOrigin(x, y - kDropMarkerThickness / 2.0f);
    if (mDropMarkerView->superview() != this) {
        addSubview(mDropMarkerView);
    } else {
        // Cells added by a layout during the drag would otherwise lie over the marker.
        mDropMarkerView->bringToFront();
    }
}

void KUTableView::performDrop(KUTouch* touch) {
    // Comes before the tests, so the marker goes away even when the drop is refused.
    hideDropMarker();
    // The dynamic casts give null for a missing or different object, so drags of another kind end
    // here without effect.
    KFClipboard* clipboard = touch ? dynamic_cast<KFClipboard*>(touch->draggedObject()) : nullptr;
    if (!mEditingDelegate || !clipboard) {
        return;
    }
    KFDictionary* payload = dynamic_cast<KFDictionary*>(clipboard->objectForType(KUTableViewCellCoordinatesType));
    if (!payload || payload->objectForKey("tableView") != this) {
        return;
    }
    KFObject* row = payload->objectForKey("row");
    KFObject* column = payload->objectForKey("column");
    if (!row || !column) {
        return;
    }
    KUTableCoordinate from = KUMakeTableCoordinate(s32(row->longLongValue()), s32(column->longLongValue()));
    KFPoint point = touch->locationInView(this);
    KUTableCoordinate to = coordinateAtPoint(point.x, point.y);
    // A drop on the cell's own place does nothing. A drop where no visible row lies hands the
    // delegate a row of kNotFound, so it must be ready for that value.
    KUTableCell* cell = from != to ? cellAtCoordinate(from, true) : nullptr;
    if (!cell) {
        return;
    }
    // The delegate changes its data first, and the reload, left to the next layout, then reads the
    // new order.
    mEditingDelegate->tableViewMoveCell(this, cell, from, to);
    reloadData(false);
    touch->endDragging(true);
}
