#include "game/menus/AmountView.h"

#include <climits>
#include <cmath>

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
    : KUView(0.0f, 0.0f, 0.0f, kDefaultHeight), mTableView(new KUTableView()), mDelegate(nullptr),
      mMinimum(0), mMaximum(0), mMovingStrip(false) {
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
    s32 row = clamped(double(value)) - mMinimum;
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
    return s32(s64(mTableView->selectedCoordinateAtIndex(0).row) + mMinimum);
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
    s64 rows = s64(mMaximum) + 1 - s64(mMinimum);
    return rows <= 0 ? 0 : s32(rows > INT_MAX ? INT_MAX : rows);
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
        label = newAmountLabel(size);
        cell->addSubview(label);
        label->release();
    }
    label->setText(KFString::stringWithFormat("x%lld", (long long)(s64(coordinate.row) + mMinimum)));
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
    selectRowInPlace(clamped(std::trunc(rows + double(mMinimum))) - mMinimum);
    if (mDelegate) {
        mDelegate->amountDidChange(this);
    }
}

void AmountView::scrollViewDidEndScrolling(KUScrollView*) {}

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
    mTableView->release();
}
