#pragma once
// AmountView: the quantity picker of the shop's purchase and sale panels. A vertical, paged
// strip of rows "x1", "x2", ... of which exactly one fills the view; the player scrolls it by
// touch or steps it with keys, and the delegate hears of every change. The amount is not
// stored: it is the selected row plus the value of the strip's first row. The strip holds at
// most 100 rows around the amount, however wide the bounds, and moves along as it changes.
#include "foundation/KFRef.h"
#include "ui/KUScrollView.h"
#include "ui/KUTableView.h"

class AmountViewDelegate;

class AmountView : public KUView, public KUTableViewDataSource, public KUScrollViewDelegate {
public:
    static constexpr float kDefaultHeight = 32.0f;

    AmountView();
    AmountView(const AmountView&) = delete;
    AmountView& operator=(const AmountView&) = delete;

    // KUView. The strip follows the view's size, one row a page.
    void setSize(float width, float height) override;
    KFString className() const override;

    // KUTableViewDataSource: one column, one row per value of the strip's stretch of the bounds.
    s32 numberOfRows(KUTableView* table) override;
    s32 numberOfColumns(KUTableView* table) override;
    float heightOfRow(KUTableView* table, s32 row) override;
    float widthOfColumn(KUTableView* table, s32 column) override;
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;

    // KUScrollViewDelegate: the row nearest the offset becomes the amount.
    void scrollViewDidScroll(KUScrollView* scrollView) override;
    void scrollViewDidEndScrolling(KUScrollView* scrollView) override;

    virtual void setMinimum(s32 minimum);
    virtual s32 minimum() const;
    virtual void setMaximum(s32 maximum);
    virtual s32 maximum() const;
    // Clamped to the bounds (the maximum first, then the minimum); the delegate is told even
    // when clamping kept the amount. Nothing happens when the value is the amount already.
    virtual void setAmount(s32 value);
    virtual s32 amount() const;
    // Not retained.
    virtual void setDelegate(AmountViewDelegate* delegate);
    virtual AmountViewDelegate* delegate() const;
    virtual void changeAmountBy(s32 delta);

    KUTableView* tableView() const { return mTableView; }

    ~AmountView() override;

private:
    s32 clamped(double value) const;
    // Selects the row without moving the strip: a drag or the paging owns the offset.
    void selectRowInPlace(s32 row);
    void boundsDidChange();
    s64 rowsInStrip() const;
    s32 rowInStrip(s32 value);
    void centreStripOn(s32 value);

    KFRef<KUTableView> mTableView;
    AmountViewDelegate* mDelegate;
    s32 mMinimum;
    s32 mMaximum;
    // The value of the strip's first row.
    s64 mFirstValue;
    // Set while the picker moves its own strip, so that the move is not read back as a scroll.
    bool mMovingStrip;
};
