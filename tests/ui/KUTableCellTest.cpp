#include "ui/KUTableCell.h"

#include <cstdio>

#include "foundation/KFDictionary.h"
#include "support/UITestSupport.h"
#include "ui/KUTableView.h"

namespace {

class KUTableCellTest : public UITest {
protected:
    void warm() override { KUScrollView view; }
};

class SwipeCounting : public KUTableCell {
public:
    using KUTableCell::KUTableCell;
    int swipeCalls = 0;
    bool swiped = false;
    void setSwiped(bool value) override {
        swipeCalls++;
        swiped = value;
    }
    bool isSwiped() const override { return swiped; }
};

class ActionRecorder : public KUView {
public:
    KFObject* sender = nullptr;
    u32 events = 0;
    void performAction(KFObject* from, u32 controlEvents) override {
        sender = from;
        events = controlEvents;
    }
};

TEST_F(KUTableCellTest, ACellMadeForATableIsOwnedByTheTableAlone) {
    KUTableView* table = new KUTableView();
    KUTableCell* cell = new KUTableCell("row", table);
    EXPECT_EQ(cell->retainCount(), 1);
    ASSERT_EQ(table->reusableCells().count(), 1u);
    EXPECT_EQ(table->reusableCells().objectAtIndex(0), cell);
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("other"), nullptr);
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("row"), cell);
    EXPECT_EQ(table->visibleCells().count(), 1u);
    EXPECT_EQ(table->reusableCells().count(), 0u);
    table->release();
}

TEST_F(KUTableCellTest, SelectionSwitchesTheBackgroundsByAlphaOnly) {
    struct Row {
        bool enabled;
        bool startSelected;
        bool request;
        bool selected;
        int swipeCalls;
    };
    const Row rows[] = {
        {true, false, true, true, 0},
        {false, false, true, false, 0},  // disabled: stays unselected, alphas unchanged
        {true, false, false, false, 0},  // deselecting an unselected cell: no swipe hook
        {true, true, false, false, 1},   // deselecting a swiped selected cell unswipes it
    };
    for (const Row& row : rows) {
        SwipeCounting cell("row", nullptr);
        if (row.startSelected) {
            cell.setSelected(true);
            cell.swiped = true;
        }
        cell.setSelectionEnabled(row.enabled);
        cell.setSelected(row.request);
        EXPECT_EQ(cell.isSelected(), row.selected);
        EXPECT_EQ(cell.backgroundView()->alpha(), row.selected ? 0.0f : 1.0f);
        EXPECT_EQ(cell.selectedBackgroundView()->alpha(), row.selected ? 1.0f : 0.0f);
        EXPECT_FALSE(cell.backgroundView()->isHidden());
        EXPECT_EQ(cell.swipeCalls, row.swipeCalls);
    }
}

TEST_F(KUTableCellTest, WithoutTheImageTheSelectedBackgroundIsABlueFill) {
    KUTableCell cell("row", nullptr);
    KFColor fill = cell.selectedBackgroundView()->backgroundColor();
    EXPECT_EQ(fill.r, 0.0f);
    EXPECT_FLOAT_EQ(fill.g, 0.4f);
    EXPECT_EQ(fill.b, 1.0f);
    EXPECT_EQ(cell.size().width, 320);
    EXPECT_EQ(cell.size().height, 40);
    EXPECT_EQ(cell.subviews().objectAtIndex(2), cell.contentView());
}

TEST_F(KUTableCellTest, ActivationSendsItsEventToTheParentResponder) {
    ActionRecorder parent;
    KUTableCell* cell = new KUTableCell("row", nullptr);
    parent.addSubview(cell);
    cell->activate();
    EXPECT_EQ(parent.sender, cell);
    EXPECT_EQ(parent.events, 0x2000u);
    cell->release();
}

TEST_F(KUTableCellTest, CoordinatePacksRowLowAndColumnHigh) {
    KUTableCell cell("row", nullptr);
    cell.setCoordinate(KUMakeTableCoordinate(3, 7));
    EXPECT_EQ(cell.coordinate(), (u64(7) << 32) | 3u);
    cell.setCoordinate(KUMakeTableCoordinate(-1, 0));
    EXPECT_EQ(cell.coordinate(), 0xffffffffull);
    char expected[80];
    std::snprintf(expected, sizeof expected, "KUTableCell(%p) at 0,-1", static_cast<void*>(&cell));
    EXPECT_STREQ(cell.description().cString(), expected);
}

TEST_F(KUTableCellTest, TheArchiveAlwaysHoldsSelectionEnabled) {
    KUTableCell cell("row", nullptr);
    KFDictionary state = cell.stateDictionary();
    ASSERT_NE(state.objectForKey("isSelectionEnabled"), nullptr);
    EXPECT_TRUE(state.boolForKey("isSelectionEnabled"));
    cell.setSelectionEnabled(false);
    KFDictionary off = cell.stateDictionary();
    KUTableCell restored(&off);
    EXPECT_FALSE(restored.isSelectionEnabled());
}

} // namespace
