#include "game/menus/AmountView.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "foundation/KFRef.h"
#include "game/menus/AmountViewDelegate.h"
#include "graphics/KGFont.h"
#include "ui/KULabel.h"
#include "ui/KUTableCell.h"

namespace {
const char* const kCellIdentifier = "AmountCell";
const char* const kLabelID = "amountLabel";
const char* const kFontName = "pixChicago";
const float kFontSize = 8.0f;
// Flexible width and height.
const u32 kFillsParent = 0x12;
const u32 kLabelAlignment = 0x12;
// The rows the strip holds at once. The bounds may span billions of values and the table keeps
// a record per row, so the strip holds a stretch of them around the amount and moves along
// when the amount leaves it; the default amount limit's 100 values fit in one stretch.
const s64 kStripRows = 100;

void clearBackground(KUView* view) {
    if (view) {
        view->setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

KULabel* newAmountLabel(KFSize size) {
    KULabel* label = new KULabel(0.0f, 0.0f, size.width, size.height);
    label->setName(kLabelID);
    label->setAutoresizingMask(kFillsParent);
    label->setTextAlignment(kLabelAlignment);
    label->setTextColor(1.0f, 1.0f, 1.0f, 1.0f);
    label->setShadowColor(0.0f, 0.0f, 0.0f, 0.5f);
    label->setShadowOffset(0.0f, 1.0f);
    label->setFont(KGFont::fontNamed(KFString(kFontName), kFontSize));
    return label;
}
} // namespace

AmountView::AmountView()
    : KUView(0.0f, 0.0f, 0.0f, kDefaultHeight), mTableView(KFRef<KUTableView>::adopt(new KUTableView())),
      mDelegate(nullptr), mMinimum(0), mMaximum(0), mFirstValue(0), mMovingStrip(false) {
    clearBackground(this);
    mTableView->setOrigin(0.0f, 0.0f);
    mTableView->setSize(0.0f, kDefaultHeight);
    mTableView->setAutoresizingMask(kFillsParent);
    clearBackground(mTableView);
    mTableView->setDataSource(this);
    mTableView->setDelegate(static_cast<KUScrollViewDelegate*>(this));
    mTableView->setPageSize(0.0f, kDefaultHeight);
    mTableView->setShowsHorizontalScrollIndicator(false);
    mTableView->setShowsVerticalScrollIndicator(false);
    addSubview(mTableView);
}

KFString AmountView::className() const {
    return KFString("AmountView");
}

// Autoresizing leaves a subview alone while the view has no area (the picker starts 0 wide),
// so the strip is given the view's size here as its mask would.
void AmountView::setSize(float width, float height) {
    KUView::setSize(width, height);
    mTableView->setSize(width, height);
    KFSize size = mTableView->size();
    mTableView->setPageSize(size.width, size.height);
}

// MARK: Bounds and amount

void AmountView::setMinimum(s32 minimum) {
    mMinimum = minimum;
    boundsDidChange();
}

s32 AmountView::minimum() const {
    return mMinimum;
}

void AmountView::setMaximum(s32 maximum) {
    mMaximum = maximum;
    boundsDidChange();
}

s32 AmountView::maximum() const {
    return mMaximum;
}

void AmountView::boundsDidChange() {
    mFirstValue = mMinimum;
    mTableView->reloadData(false);
    setNeedsLayout();
}

s32 AmountView::clamped(double value) const {
    value = std::fmin(value, double(mMaximum));
    value = std::fmax(value, double(mMinimum));
    return s32(value);
}

void AmountView::setAmount(s32 value) {
    if (value == amount()) {
        return;
    }
    s32 row = rowInStrip(clamped(double(value)));
    mMovingStrip = true;
    mTableView->selectCoordinateAndScroll(KUMakeTableCoordinate(row, 0), KUTableScrollTop, false,
                                          KUTableSelectionReplace);
    mMovingStrip = false;
    if (mDelegate) {
        mDelegate->amountDidChange(this);
    }
}

s32 AmountView::amount() const {
    if (mTableView->numberOfSelectedCoordinates() == 0) {
        return mMinimum;
    }
    return s32(s64(mTableView->selectedCoordinateAtIndex(0).row) + mFirstValue);
}

s64 AmountView::rowsInStrip() const {
    s64 rows = s64(mMaximum) + 1 - mFirstValue;
    return rows <= 0 ? 0 : (rows > kStripRows ? kStripRows : rows);
}

// The row of a value within the bounds, moving the strip first when the value lies outside it:
// the value then sits in the middle of the new stretch, or as near as the bounds allow.
s32 AmountView::rowInStrip(s32 value) {
    if (value < mFirstValue || value >= mFirstValue + rowsInStrip()) {
        centreStripOn(value);
    }
    return s32(s64(value) - mFirstValue);
}

void AmountView::centreStripOn(s32 value) {
    s64 first = std::min(s64(value) - kStripRows / 2, s64(mMaximum) + 1 - kStripRows);
    mFirstValue = std::max(first, s64(mMinimum));
    // The new rows are laid out at once, so that the row can be scrolled to; the offset the
    // reload leaves is no scroll of the player's.
    bool moving = mMovingStrip;
    mMovingStrip = true;
    mTableView->reloadData(true);
    mMovingStrip = moving;
}

void AmountView::changeAmountBy(s32 delta) {
    s64 target = s64(amount()) + delta;
    setAmount(s32(target < INT_MIN ? INT_MIN : (target > INT_MAX ? INT_MAX : target)));
}

void AmountView::setDelegate(AmountViewDelegate* delegate) {
    mDelegate = delegate;
}

AmountViewDelegate* AmountView::delegate() const {
    return mDelegate;
}

// MARK: The strip

s32 AmountView::numberOfRows(KUTableView*) {
    return s32(rowsInStrip());
}

s32 AmountView::numberOfColumns(KUTableView*) {
    return 1;
}

float AmountView::heightOfRow(KUTableView* table, s32) {
    return table->size().height;
}

float AmountView::widthOfColumn(KUTableView* table, s32) {
    return table->size().width;
}

KUTableCell* AmountView::cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) {
    KUTableCell* cell = table->dequeueReusableCellWithIdentifier(KFString(kCellIdentifier));
    if (!cell) {
        cell = new KUTableCell(KFString(kCellIdentifier), table);
    }
    KFSize size = table->size();
    cell->setSize(size.width, size.height);
    clearBackground(cell);
    clearBackground(cell->contentView());
    clearBackground(cell->backgroundView());
    // The one row showing is always the selected one: the game's selected-row plate would
    // cover the whole picker, so the strip has none.
    cell->setSelectedBackgroundView(nullptr);
    KULabel* label = dynamic_cast<KULabel*>(cell->viewWithObjectID(kLabelID));
    if (!label) {
        auto made = KFRef<KULabel>::adopt(newAmountLabel(size));
        cell->addSubview(made);
        label = made;
    }
    label->setText(KFString::stringWithFormat("x%lld", (long long)(s64(coordinate.row) + mFirstValue)));
    return cell;
}

// A strip without height has no rows to count: it reads as not scrolled.
void AmountView::scrollViewDidScroll(KUScrollView* scrollView) {
    if (mMovingStrip) {
        return;
    }
    float height = mTableView->size().height;
    double rows = height > 0.0f ? std::round(double(scrollView->contentOffset().y) / double(height)) : 0.0;
    if (!std::isfinite(rows)) {
        rows = 0.0;
    }
    double last = double(mFirstValue + std::max(rowsInStrip(), s64(1)) - 1);
    double value = std::fmin(std::fmax(std::trunc(rows + double(mFirstValue)), double(mFirstValue)), last);
    selectRowInPlace(s32(clamped(value) - mFirstValue));
    if (mDelegate) {
        mDelegate->amountDidChange(this);
    }
}

// A drag moves within the strip; once it settles at the strip's edge, the strip moves along so
// that the next drag can go on past it.
void AmountView::scrollViewDidEndScrolling(KUScrollView*) {
    if (mTableView->numberOfSelectedCoordinates() == 0) {
        return;
    }
    s64 row = mTableView->selectedCoordinateAtIndex(0).row;
    bool atEdge = (row == 0 && mFirstValue > mMinimum) ||
                  (row == rowsInStrip() - 1 && mFirstValue + rowsInStrip() - 1 < s64(mMaximum));
    if (!atEdge) {
        return;
    }
    s32 value = amount();
    centreStripOn(value);
    mMovingStrip = true;
    mTableView->selectCoordinateAndScroll(KUMakeTableCoordinate(s32(s64(value) - mFirstValue), 0), KUTableScrollTop,
                                          false, KUTableSelectionReplace);
    mMovingStrip = false;
}

// Selecting scrolls the row fully into view; mid-drag that would snatch the strip from the
// finger, so the offset is put back (without restarting any paging) once the row is selected.
void AmountView::selectRowInPlace(s32 row) {
    KFPoint offset = mTableView->contentOffset();
    mMovingStrip = true;
    mTableView->selectCoordinate(KUMakeTableCoordinate(row, 0), KUTableSelectionReplace);
    if (mTableView->contentOffset().y != offset.y || mTableView->contentOffset().x != offset.x) {
        mTableView->KUView::setContentOffset(offset.x, offset.y);
        mTableView->contentOffsetDidChange();
    }
    mMovingStrip = false;
}

AmountView::~AmountView() {
    mTableView->setDataSource(nullptr);
    mTableView->setDelegate(static_cast<KUScrollViewDelegate*>(nullptr));
}
