/*
 * Fills a scroll view with a grid of cells, all views of one named class. The setters record a
 * value and ask for layout; layoutSubviews then makes the cells that are lacking and places the
 * grid. The methods that hand out, fill or sort cells call layoutIfNeeded first, so pending
 * changes are taken in before the list is used. They all share mCells, kept row by row, whose
 * order decides where each cell stands.
 */
#include "ui/KUMatrixView.h"

#include <algorithm>
#include <vector>

#include "foundation/KFDictionary.h"
#include "ui/KUViewClassRegistry.h"

namespace {

const float kSortMoveSeconds = 1.0f;

// The description of the key's value in the cell's state, or null text without one.
KFString keyText(KUView* cell, const KFString& key) {
    // Kept in a local because the value found belongs to it and has to be described before it
    // goes.
    KFDictionary state = cell->stateDictionary();
    KFObject* value = state.objectForKey(key);
    return value ? value->description() : KFString();
}

} // namespace

KUMatrixView::KUMatrixView() {
    initializeMatrixView();
}

KUMatrixView::KUMatrixView(KFDictionary* dictionary) : KUScrollView(dictionary) {
    initializeMatrixView();
}

void KUMatrixView::initializeMatrixView() {
    mCellSize = KFSize();
    mNumberOfRows = 0;
    mNumberOfColumns = 0;
    mCells = nullptr;
    mUserValue = 0;
    mCellSpacing = KFPoint();
}

KUMatrixView::~KUMatrixView() {
    dropCells();
}

KFString KUMatrixView::className() const {
    return "KUMatrixView";
}

u32 KUMatrixView::capacity() const {
    // Both counts are checked, since two negative ones would multiply to a positive capacity: -2
    // and -3 would give 6.
    if (mNumberOfRows <= 0 || mNumberOfColumns <= 0) {
        return 0;
    }
    return u32(mNumberOfRows) * u32(mNumberOfColumns);
}

void KUMatrixView::layoutSubviews() {
    // The list is missing before the first layout and again after dropCells, and is made anew
    // here.
    if (!mCells) {
        mCells = KFRef<KFArray>::adopt(new KFArray(capacity()));
    }
    // A negative count lays out nothing.
    s32 rows = std::max(mNumberOfRows, 0);
    s32 columns = std::max(mNumberOfColumns, 0);
    for (s32 r = 0; r < rows; r++) {
        for (s32 c = 0; c < columns; c++) {
            // Row by row: with 4 columns, row 2 and column 1 give index 9.
            u32 index = u32(r) * u32(columns) + u32(c);
            // Cells already made are used again and only moved. Indexes are visited in rising
            // order, so a new cell appended to the list lands at the index it was made for.
            KUView* cell = index < mCells->count() ? static_cast<KUView*>(mCells->objectAtIndex(index)) : nullptr;
            if (!cell) {
                auto made = KFRef<KUView>::adopt(createViewOfClass(mCellClassName, nullptr));
                // When no view can be made the layout stops, leaving the cells placed so far and
                // the content size as it was.
                if (!made) {
                    return;
                }
                addSubview(made);
                mCells->addObject(made);
                // The matrix and its cell list hold it now.
                cell = made;
            }
            KFPoint anchor = cell->anchor();
            cell->setSize(mCellSize.width, mCellSize.height);
            // The origin is where the cell's anchor lies, hence the added share of its size. With
            // cells 100 wide, a spacing of 10 and an anchor of 0.5, column 2 gets 2 × 110 + 50 =
            // 270.
            cell->setOrigin(float(c) * (mCellSize.width + mCellSpacing.x) + anchor.x * mCellSize.width,
                            float(r) * (mCellSize.height + mCellSpacing.y) + anchor.y * mCellSize.height);
        }
    }
    setContentSize(float(columns) * mCellSize.width, float(rows) * mCellSize.height);
}

void KUMatrixView::setCellSize(float width, float height) {
    if (width != mCellSize.width || height != mCellSize.height) {
        mCellSize = KFMakeSize(width, height);
        setNeedsLayout();
    }
}

KFSize KUMatrixView::cellSize() const {
    return mCellSize;
}

void KUMatrixView::setNumberOfColumns(s32 count) {
    if (count != mNumberOfColumns) {
        mNumberOfColumns = count;
        setNeedsLayout();
    }
}

s32 KUMatrixView::numberOfColumns() const {
    return mNumberOfColumns;
}

void KUMatrixView::setNumberOfRows(s32 count) {
    if (count != mNumberOfRows) {
        mNumberOfRows = count;
        setNeedsLayout();
    }
}

s32 KUMatrixView::numberOfRows() const {
    return mNumberOfRows;
}

void KUMatrixView::setCellClassName(const KFString& name) {
    if (name.isEqualToString(mCellClassName)) {
        return;
    }
    mCellClassName = name;
    // Cells of the old class have to go: the layout uses whatever the list holds and does not
    // check its class.
    dropCells();
    setNeedsLayout();
}

void KUMatrixView::dropCells() {
    if (!mCells) {
        return;
    }
    // The list still holds each cell while it leaves the matrix, and is released only after the
    // loop.
    for (u32 i = 0; i < mCells->count(); i++) {
        static_cast<KUView*>(mCells->objectAtIndex(i))->removeFromSuperview();
    }
    mCells.reset();
}

KFString KUMatrixView::cellClassName() const {
    return mCellClassName;
}

void KUMatrixView::setCellStates(const KFArray& states) {
    layoutIfNeeded();
    if (!mCells) {
        return;
    }
    // Surplus on either side is ignored: 5 states for 3 cells fill three, and 2 states leave the
    // third cell as it is.
    u32 count = std::min(states.count(), mCells->count());
    for (u32 i = 0; i < count; i++) {
        KFObject* state = states.objectAtIndex(i);
        // An entry that is no dictionary skips its cell, so the later states still match their
        // positions.
        if (state && state->objectType() == KFObjectTypeDictionary) {
            mCells->objectAtIndex(i)->restoreState(static_cast<KFDictionary*>(state));
        }
    }
}

KFArray KUMatrixView::cellStates() const {
    KFArray states(mCells ? mCells->count() : 0);
    for (u32 i = 0; mCells && i < mCells->count(); i++) {
        KFDictionary state = mCells->objectAtIndex(i)->stateDictionary();
        // Each state is a local that ends with the pass, so a copy of it goes into the array.
        states.addObject(KFRef<KFObject>::adopt(state.copy()));
    }
    return states;
}

void KUMatrixView::setUserValue(s32 value) {
    if (value != mUserValue) {
        mUserValue = value;
        setNeedsLayout();
    }
}

s32 KUMatrixView::userValue() const {
    return mUserValue;
}

void KUMatrixView::setCellSpacing(float x, float y) {
    if (x != mCellSpacing.x || y != mCellSpacing.y) {
        mCellSpacing = KFMakePoint(x, y);
        setNeedsLayout();
    }
}

KFPoint KUMatrixView::cellSpacing() const {
    return mCellSpacing;
}

KUView* KUMatrixView::cellAtIndex(u32 index) {
    layoutIfNeeded();
    // Null past the last cell. A pointer returned here is still the matrix's own, and a change of
    // cell class drops that cell.
    if (!mCells || index >= mCells->count()) {
        return nullptr;
    }
    return static_cast<KUView*>(mCells->objectAtIndex(index));
}

// A stable sort on the keys read once per cell, so equal keys keep their order and the
// result never depends on a random pivot.
void KUMatrixView::sortCellsByKey(const KFString& key, bool ascending, bool animated) {
    layoutIfNeeded();
    if (!mCells || mCells->count() < 2) {
        return;
    }
    // Each cell is held while the list is emptied and filled again in the new order.
    struct Entry {
        KFRef<KUView> cell;
        KFString text;
    };
    std::vector<Entry> entries;
    for (u32 i = 0; i < mCells->count(); i++) {
        KUView* cell = static_cast<KUView*>(mCells->objectAtIndex(i));
        entries.push_back({cell, keyText(cell, key)});
    }
    std::stable_sort(entries.begin(), entries.end(), [ascending](const Entry& a, const Entry& b) {
        // A cell without the key comes first whichever way the sort runs.
        if (a.text.isNull() || b.text.isNull()) {
            // Two cells without the key must compare as equal, or the ordering would contradict
            // itself and the sort would be undefined.
            return a.text.isNull() && !b.text.isNull();
        }
        s32 order = a.text.compare(b.text);
        // Descending order swaps the test instead of reversing the result, so equal keys keep
        // their order that way too.
        return ascending ? order < 0 : order > 0;
    });
    mCells->removeAllObjects();
    for (u32 i = 0; i < entries.size(); i++) {
        mCells->addObject(entries[i].cell);
    }
    float duration = animated ? kSortMoveSeconds : 0.0f;
    // At least 1, so that the remainder and the division below never have a zero divisor.
    s32 columns = std::max(mNumberOfColumns, 1);
    // Cells beyond rows times columns are sorted in the list but not moved.
    for (u32 i = 0; i < mCells->count() && i < capacity(); i++) {
        KUView* cell = static_cast<KUView*>(mCells->objectAtIndex(i));
        // With 3 columns, index 7 goes to column 1 of row 2.
        float c = float(s32(i) % columns);
        float r = float(s32(i) / columns);
        KFPoint anchor = cell->anchor();
        // Sorted cells sit edge to edge: the placement leaves the spacing out.
        cell->animateOrigin(c * mCellSize.width + anchor.x * mCellSize.width,
                            r * mCellSize.height + anchor.y * mCellSize.height, duration, 0, easingEaseInOut,
                            nullptr);
        cell->animateSize(mCellSize.width, mCellSize.height, duration, 0, easingEaseInOut, nullptr);
    }
}
