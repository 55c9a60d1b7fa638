/*
 * Checks a table cell alone and inside a table: who owns it, how selection, activation and swipes
 * work, and how its coordinate and archive are written. Cells built without a table show the plain
 * state changes, while TableScene supplies a laid-out table whose parent records activations.
 * Touches go either straight to a cell or through the table, and the results are read from the
 * table's selection, the recorded action or the counted swipe calls.
 */
#include "ui/KUTableCell.h"

#include <cstdio>

#include "foundation/KFDictionary.h"
#include "support/UITestSupport.h"
#include "ui/KUTableView.h"
#include "ui/KUTouch.h"

namespace {

class KUTableCellTest : public UITest {
protected:
    void warm() override { KUScrollView view; }
};

// Replaces the swipe state: neither override calls the base, so setSwiped only records and
// isSwiped answers from the field. A test can set the field directly to start swiped without
// raising the count.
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

// Keeps the last action sent to it. Null and 0 mean that none has arrived, and the sender is a
// plain pointer that is not retained.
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
    // The count of 1 is the table's reference, not the creator's, so the test must not release the
    // cell; releasing the table is enough.
    EXPECT_EQ(cell->retainCount(), 1);
    ASSERT_EQ(table->reusableCells().count(), 1u);
    EXPECT_EQ(table->reusableCells().objectAtIndex(0), cell);
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("other"), nullptr);
    // A matching dequeue moves the cell from the reusable list to the visible one; the lookup for
    // another identifier left it in place.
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
            // Selects before the enabled flag is applied, since a disabled cell refuses to be
            // selected.
            cell.setSelected(true);
            // Written to the field, so swipeCalls counts only the call that deselecting makes.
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
    // Row -1 may fill only the low 32 bits. If its sign spread upward, column 0 would turn into
    // -1.
    cell.setCoordinate(KUMakeTableCoordinate(-1, 0));
    EXPECT_EQ(cell.coordinate(), 0xffffffffull);
    char expected[80];
    // The description prints the column first, the reverse of KUMakeTableCoordinate, so row -1 in
    // column 0 reads as 0,-1.
    std::snprintf(expected, sizeof expected, "KUTableCell(%p) at 0,-1", static_cast<void*>(&cell));
    EXPECT_STREQ(cell.description().cString(), expected);
}

TEST_F(KUTableCellTest, TheArchiveAlwaysHoldsSelectionEnabled) {
    KUTableCell cell("row", nullptr);
    KFDictionary state = cell.stateDictionary();
    // The key is written for an untouched cell too, so its presence is checked apart from its
    // value.
    ASSERT_NE(state.objectForKey("isSelectionEnabled"), nullptr);
    EXPECT_TRUE(state.boolForKey("isSelectionEnabled"));
    cell.setSelectionEnabled(false);
    KFDictionary off = cell.stateDictionary();
    KUTableCell restored(&off);
    EXPECT_FALSE(restored.isSelectionEnabled());
}

// Ten rows of 20 in a 200 × 100 table inside a parent that hears the activations.
class RowSource : public KUTableViewDataSource {
public:
    s32 numberOfRows(KUTableView*) override { return 10; }
    s32 numberOfColumns(KUTableView*) override { return 1; }
    float heightOfRow(KUTableView*, s32) override { return 20; }
    float widthOfColumn(KUTableView*, s32) override { return 200; }
    // Takes a waiting cell before making one. A new cell is not released here, because the table
    // owns it. The cells made here are SwipeCounting objects, which the cast in TableScene::cell
    // relies on.
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate) override {
        KUTableCell* cell = table->dequeueReusableCellWithIdentifier("row");
        return cell ? cell : new SwipeCounting("row", table);
    }
};

struct TableScene {
    ActionRecorder parent;
    RowSource source;
    KUTableView* table = new KUTableView();
    TableScene() {
        table->setAnchor(0, 0);
        table->setOrigin(0, 0);
        table->setSize(200, 100);
        // Needed by the control and shift cases, which end with more than one row selected.
        table->setAllowsMultipleSelection(true);
        table->setDataSource(&source);
        parent.addSubview(table);
        table->release();
        // Layout brings in the cells in view. A height of 100 with rows of 20 covers rows 0 to 4,
        // so the tests can ask for cells 2 and 3.
        table->layoutIfNeeded();
    }
    SwipeCounting* cell(s32 row) {
        return static_cast<SwipeCounting*>(table->cellAtCoordinate(KUMakeTableCoordinate(row, 0), false));
    }
    // A press and lift on a cell, straight to the cell as the scroll view hands it on.
    void tap(s32 row, u32 flags) {
        KUTableCell* target = cell(row);
        KUTouch* touch = new KUTouch(target, flags, 10, row * 20.0f + 10);
        target->touchBegan(touch);
        target->touchEnded(touch);
        touch->release();
    }
    std::vector<s32> selectedRows() const {
        std::vector<s32> rows;
        for (u32 i = 0; i < table->numberOfSelectedCoordinates(); i++) {
            rows.push_back(table->selectedCoordinateAtIndex(i).row);
        }
        return rows;
    }
};

// A plain tap on an unselected row replaces the selection, so {1} becomes {3}. Control toggles the
// tapped row alone, and shift fills the range from row 1 to row 3. On a selected row a plain or
// shift tap keeps {1, 3} and activates the cell instead.
TEST_F(KUTableCellTest, TapsSelectThenActivateAndModifiersToggleOrExtend) {
    const u32 shift = 0x20000;
    const u32 control = 0x40000;
    struct Row {
        const char* name;
        u32 flags;
        std::vector<s32> selected;
        bool activated;
    };
    // Row 1 is selected before each tap on row 3, and row 3 too where its tap starts selected.
    const Row rows[] = {
        {"tap selects alone", 0, {3}, false},
        {"control adds", control, {1, 3}, false},
        {"shift extends", shift, {1, 2, 3}, false},
        {"control wins over shift", control | shift, {1, 3}, false},
        {"secondary button", 1, {1}, false},
        {"tap on selected activates", 0, {1, 3}, true},
        {"control on selected deselects", control, {1}, false},
        {"shift on selected activates", shift, {1, 3}, true},
    };
    for (const Row& row : rows) {
        TableScene scene;
        scene.table->selectCoordinate(KUMakeTableCoordinate(1, 0), KUTableSelectionReplace);
        // The name drives the setup: one containing "on selected" has row 3 selected beforehand,
        // so rewording a name can change what its case tests.
        bool startsSelected = std::string(row.name).find("on selected") != std::string::npos;
        if (startsSelected) {
            scene.table->selectCoordinate(KUMakeTableCoordinate(3, 0), KUTableSelectionAdd);
        }
        scene.tap(3, row.flags);
        EXPECT_EQ(scene.selectedRows(), row.selected) << row.name;
        EXPECT_EQ(scene.parent.events, row.activated ? 0x2000u : 0u) << row.name;
        EXPECT_EQ(scene.parent.sender, row.activated ? scene.cell(3) : nullptr) << row.name;
    }
}

TEST_F(KUTableCellTest, ASwipeNeedsMoreThan25SidewaysAndUnder20UpOrDown) {
    struct Row {
        float dx;
        float dy;
        bool swiped;
    };
    // Both limits are strict and the direction does not matter: 30 by 10 and -30 by -10 are
    // swipes, 30 by 20 fails on the vertical limit and 25 by 0 on the sideways one.
    const Row rows[] = {{30, 10, true}, {-30, -10, true}, {30, 20, false}, {25, 0, false}};
    for (const Row& row : rows) {
        TableScene scene;
        SwipeCounting* cell = scene.cell(2);
        KUTouch* touch = new KUTouch(cell, 0, 50, 50);
        cell->touchBegan(touch);
        touch->setLocation(true, 50 + row.dx, 50 + row.dy);
        cell->touchMoved(touch);
        EXPECT_EQ(cell->swiped, row.swiped) << row.dx << ", " << row.dy;
        // Cancelling ends the touch without a tap, so the selection stays empty even where the
        // move was no swipe.
        cell->touchCancelled(touch);
        touch->release();
        EXPECT_TRUE(scene.selectedRows().empty());
    }
}

TEST_F(KUTableCellTest, ATapThroughTheTablesScrollViewSelectsTheRowUnderIt) {
    TableScene scene;
    scene.table->setContentOffset(0, 30);
    // Goes to the table and not to the cell as in tap(), so the scroll offset counts: 15 + 30 = 45
    // falls in row 2, from 40 to 60, where 15 alone would be row 0.
    KUTouch* touch = new KUTouch(scene.table, 0, 20, 15);
    scene.table->touchBegan(touch);
    scene.table->touchEnded(touch);
    touch->release();
    EXPECT_EQ(scene.selectedRows(), std::vector<s32>{2}) << "y 15 + offset 30 lies in row 2";
}

TEST_F(KUTableCellTest, WithoutATableTouchesGoUpTheChain) {
    struct Parent : public KUView {
        int heard = 0;
        void touchMoved(KUTouch*) override { heard++; }
        void touchEnded(KUTouch*) override { heard++; }
    } parent;
    SwipeCounting* cell = new SwipeCounting("row", nullptr);
    parent.addSubview(cell);
    KUTouch* touch = new KUTouch(cell, 0, 5, 5);
    // Moving 55 sideways would be a swipe inside a table. Without one the cell neither swipes nor
    // selects, and hands both events to its parent.
    touch->setLocation(true, 60, 5);
    cell->touchMoved(touch);
    cell->touchEnded(touch);
    EXPECT_EQ(parent.heard, 2);
    EXPECT_EQ(cell->swipeCalls, 0);
    EXPECT_FALSE(cell->isSelected());
    touch->release();
    cell->release();
}

} // namespace
