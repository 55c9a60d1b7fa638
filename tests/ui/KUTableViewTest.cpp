/*
 * Drives a table view with a scripted data source and checks which rows hold cells after scrolls,
 * jumps, reloads, inserts and removals. ListSource answers the table's questions and counts them,
 * Table joins that source to a 200-point-wide view, and rowsMeeting works out independently which
 * rows should be live. The two seeded tests change the table step by step and compare it with that
 * model after each step. A test that changes the source's counts then tells the table through a
 * reload, insert or remove call, and a scroll is followed by a layout before cells are read.
 */
#include "ui/KUTableView.h"

#include <functional>
#include <random>
#include <set>
#include <vector>

#include "support/UITestSupport.h"

namespace {

class KUTableViewTest : public UITest {
protected:
    void warm() override { KUScrollView view; }
};

// Rows of one height in one column; counts how often it is asked for a cell and makes a
// cell only when none waits for reuse.
class ListSource : public KUTableViewDataSource {
public:
    s32 rows = 100;
    s32 columns = 1;
    float rowHeight = 20;
    float columnWidth = 200;
    int asked = 0;
    int made = 0;
    bool answersNull = false;
    // Runs for new and reused cells alike, before the table gets the cell, so a test can mark each
    // cell that has just been handed out.
    std::function<void(KUTableCell*)> onCell;

    s32 numberOfRows(KUTableView*) override { return rows; }
    s32 numberOfColumns(KUTableView*) override { return columns; }
    float heightOfRow(KUTableView*, s32) override { return rowHeight; }
    float widthOfColumn(KUTableView*, s32) override { return columnWidth; }
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate) override {
        // Counted before the null answer, so a refused request still shows in the count.
        asked++;
        if (answersNull) {
            return nullptr;
        }
        KUTableCell* cell = table->dequeueReusableCellWithIdentifier("row");
        // An allocation happens only when the reuse queue has nothing, so made is the number of
        // distinct cells and serves as the measure of reuse.
        if (!cell) {
            made++;
            cell = new KUTableCell("row", table);
        }
        if (onCell) {
            onCell(cell);
        }
        return cell;
    }
};

struct Table {
    ListSource source;
    KUTableView* view = new KUTableView();
    explicit Table(float height = 200) {
        view->setAnchor(0, 0);
        view->setSize(200, height);
        view->setDataSource(&source);
        // Laid out here so that a test starts with its first cells in place: rows 0 to 9 at the
        // default height.
        view->layoutIfNeeded();
    }
    // The body runs before the members are destroyed, so the view is released while its data
    // source still exists.
    ~Table() { view->release(); }
    void scrollTo(float y) {
        view->setContentOffset(0, y);
        view->layoutIfNeeded();
    }
    // A set makes the comparison independent of the order in which the table lists its cells.
    std::set<s32> liveRows() const {
        std::set<s32> rows;
        const KFArray& cells = view->visibleCells();
        for (u32 i = 0; i < cells.count(); i++) {
            rows.insert(static_cast<KUTableCell*>(cells.objectAtIndex(i))->tableCoordinate().row);
        }
        return rows;
    }
    // Passes false for create, so looking for a cell never makes the table ask the source for one.
    KUTableCell* cell(s32 row) { return view->cellAtCoordinate(KUMakeTableCoordinate(row, 0), false); }
};

// The model of a live row: its bottom edge may touch the top of the area, but its top edge must
// lie above the area's bottom. With top 20, height 200 and rows of 20, row 0 counts (20 >= 20),
// row 10 counts (200 < 220) and row 11 does not (220 < 220 fails), which makes 11 rows.
std::set<s32> rowsMeeting(float top, float height, float rowHeight, s32 rows) {
    std::set<s32> result;
    for (s32 row = 0; row < rows; row++) {
        float origin = row * rowHeight;
        if (origin + rowHeight >= top && origin < top + height) {
            result.insert(row);
        }
    }
    return result;
}

TEST_F(KUTableViewTest, OnlyTheRowsMeetingTheVisibleAreaHaveCellsAndTheyAreReused) {
    Table table;
    EXPECT_EQ(table.view->visibleCells().count(), 10u);
    EXPECT_EQ(table.view->contentSize().height, 2000);
    table.scrollTo(10);
    EXPECT_EQ(table.view->visibleCells().count(), 11u);
    KUTableCell* first = table.cell(0);
    ASSERT_NE(first, nullptr);
    int made = table.source.made;
    // At offset 30 row 0 ends at 20 and drops out, while row 11 begins at 220, above the lower
    // edge at 230. One row leaves as one enters, so no new cell is needed.
    table.scrollTo(30);
    EXPECT_EQ(table.cell(0), nullptr);
    EXPECT_EQ(table.cell(11), first) << "row 0's cell shows row 11";
    EXPECT_EQ(table.source.made, made);
    EXPECT_FLOAT_EQ(first->frame().origin.y, 220);
    EXPECT_FLOAT_EQ(first->frame().size.height, 20);
}

TEST_F(KUTableViewTest, ARowWhoseBottomTouchesTheTopStaysLive) {
    Table table;
    KUTableCell* first = table.cell(0);
    table.scrollTo(20);
    EXPECT_EQ(table.cell(0), first);
    EXPECT_EQ(table.liveRows(), rowsMeeting(20, 200, 20, 100));
}

TEST_F(KUTableViewTest, AfterSeededScrollsJumpsAndReloadsTheLiveCellsAreExactlyTheVisibleRows) {
    Table table;
    // The fixed seed repeats the same steps on each run, so the step number in a failure message
    // is enough to find it again.
    std::mt19937 random(20);
    for (int i = 0; i < 300; i++) {
        // Six in ten steps scroll by up to about 30 points, three jump anywhere, and one reloads
        // with 50 to 149 rows. The limit of 1800 is the last full screen of the initial 100 rows:
        // 2000 - 200.
        int kind = random() % 10;
        if (kind < 6) {
            float y = float(table.view->contentOffset().y) + float(int(random() % 61) - 30) + 0.5f;
            table.scrollTo(std::max(0.0f, std::min(y, 1800.0f)));
        } else if (kind < 9) {
            table.scrollTo(float(random() % 1800) + 0.25f);
        } else {
            table.source.rows = 50 + random() % 100;
            table.view->reloadData(true);
        }
        // Read back from the table instead of reusing the requested value, so the model follows
        // the offset the table really has after a reload changed the row count.
        float top = table.view->contentOffset().y;
        ASSERT_EQ(table.liveRows(), rowsMeeting(top, 200, 20, table.source.rows)) << "step " << i;
        const KFArray& cells = table.view->visibleCells();
        for (u32 c = 0; c < cells.count(); c++) {
            KUTableCell* cell = static_cast<KUTableCell*>(cells.objectAtIndex(c));
            ASSERT_EQ(cell->superview(), table.view);
            ASSERT_FLOAT_EQ(cell->frame().origin.y, cell->tableCoordinate().row * 20.0f);
        }
    }
    // At most 11 rows of 20 points meet an area 200 high, so over 300 steps the cells made must
    // stay close to that number.
    EXPECT_LE(table.source.made, 13);
}

// Each live cell remembers the item it was made for through its tag; an insert or a removal
// must keep every item on its own row.
TEST_F(KUTableViewTest, InsertsAndRemovalsKeepCellsAndSelectionWithTheirRows) {
    Table table;
    std::vector<s32> items;
    for (s32 i = 0; i < 100; i++) {
        items.push_back(i);
    }
    // Tags only cells marked -1, that is, those handed out since the last call. A cell that stayed
    // live keeps its old tag, so if the table gives it the wrong row after an insert, the tag no
    // longer matches items. Item numbers are never negative, so the mark cannot be taken for one.
    auto tagCells = [&] {
        const KFArray& cells = table.view->visibleCells();
        for (u32 c = 0; c < cells.count(); c++) {
            KUTableCell* cell = static_cast<KUTableCell*>(cells.objectAtIndex(c));
            if (cell->tag() < 0) {
                cell->setTag(items[cell->tableCoordinate().row]);
            }
        }
    };
    table.source.onCell = [](KUTableCell* cell) { cell->setTag(-1); };
    table.view->reloadData(true);
    tagCells();
    table.view->selectCoordinate(KUMakeTableCoordinate(6, 0), KUTableSelectionReplace);
    std::mt19937 random(7);
    for (int step = 0; step < 200; step++) {
        s32 at = s32(random() % (items.size() + 1));
        s32 count = 1 + s32(random() % 4);
        if (random() % 2 && items.size() > 20) {
            // Trims the removal to the rows that exist, with the start held at the last row. With
            // 100 items, a start of 98 and a count of 4 give 2; a start of 100 becomes 99 with a
            // count of 1. Removal needs more than 20 items, so at least 17 remain.
            count = std::min<s32>(count, s32(items.size()) - std::min<s32>(at, s32(items.size()) - 1));
            at = std::min<s32>(at, s32(items.size()) - 1);
            items.erase(items.begin() + at, items.begin() + at + count);
            table.source.rows = s32(items.size());
            table.view->removeRows(at, count);
        } else {
            for (s32 i = 0; i < count; i++) {
                // Inserting at the same place each time leaves the new items in reverse order. At
                // most four are added a step, so step * 10 + i never repeats a number.
                items.insert(items.begin() + at, 1000 + step * 10 + i);
            }
            // The model and the source hold the new count before the table is told, so a count the
            // table asks for during the call is already right.
            table.source.rows = s32(items.size());
            table.view->insertRows(at, count);
        }
        if (step % 5 == 0) {
            table.scrollTo(float(random() % 400) + 0.5f);
        }
        tagCells();
        float top = table.view->contentOffset().y;
        ASSERT_EQ(table.liveRows(), rowsMeeting(top, 200, 20, table.source.rows)) << "step " << step;
        const KFArray& cells = table.view->visibleCells();
        for (u32 c = 0; c < cells.count(); c++) {
            KUTableCell* cell = static_cast<KUTableCell*>(cells.objectAtIndex(c));
            s32 row = cell->tableCoordinate().row;
            ASSERT_EQ(cell->tag(), items[row]) << "step " << step << " row " << row;
            ASSERT_FLOAT_EQ(cell->frame().origin.y, row * 20.0f);
            ASSERT_EQ(cell->isSelected(), table.view->isCoordinateSelected(cell->tableCoordinate()));
        }
        // Passes with nothing selected as well, because a removal may take item 6 itself; whatever
        // is still selected has to be that item.
        for (u32 i = 0; i < table.view->numberOfSelectedCoordinates(); i++) {
            ASSERT_EQ(items[table.view->selectedCoordinateAtIndex(i).row], 6) << "the selection follows item 6";
        }
    }
}

TEST_F(KUTableViewTest, AJumpFarAwayBuildsOnlyTheNewRange) {
    Table table(320);
    table.source.rows = 10000;
    table.view->reloadData(true);
    table.scrollTo(5000 * 20);
    // Offset 100000 lies at row 5000. Row 4999 ends exactly there and still counts, and row 5015
    // is the last to begin above 100320, which makes 17. The limit of 34 cells allows two such
    // ranges and none of the thousands of rows in between.
    EXPECT_EQ(table.view->visibleCells().count(), 17u);
    EXPECT_EQ(table.view->visibleRows().location, 4999u);
    EXPECT_LE(table.source.made, 17 + 17);
}

TEST_F(KUTableViewTest, CoordinateAtPointFindsOnlyVisibleRows) {
    Table table;
    KUTableCoordinate inside = table.view->coordinateAtPoint(10, 45);
    EXPECT_EQ(inside.row, 2);
    EXPECT_EQ(inside.column, 0);
    // Row 25 would lie at 500, but the visible area ends at 200, so the answer is the not-found
    // value 0x7fffffff.
    KUTableCoordinate below = table.view->coordinateAtPoint(10, 500);
    EXPECT_EQ(below.row, 0x7fffffff);
    EXPECT_EQ(table.view->coordinateAtPoint(250, 45).column, 0x7fffffff);
}

TEST_F(KUTableViewTest, CellAtCoordinateAsksTheDataSourceOnlyWithCreateAndInsideTheCounts) {
    Table table;
    int asked = table.source.asked;
    // Row 50 exists but is not live. Without create the answer is null; rows 100 and -1 are
    // outside the counts and give null even with create, and none of the three reaches the source.
    EXPECT_EQ(table.view->cellAtCoordinate(KUMakeTableCoordinate(50, 0), false), nullptr);
    EXPECT_EQ(table.view->cellAtCoordinate(KUMakeTableCoordinate(100, 0), true), nullptr);
    EXPECT_EQ(table.view->cellAtCoordinate(KUMakeTableCoordinate(-1, 0), true), nullptr);
    EXPECT_EQ(table.source.asked, asked);
    EXPECT_NE(table.view->cellAtCoordinate(KUMakeTableCoordinate(50, 0), true), nullptr);
    EXPECT_EQ(table.source.asked, asked + 1);
}

TEST_F(KUTableViewTest, ReloadingNowKeepsTheOffsetAndRebuildsTheCells) {
    Table table;
    table.scrollTo(400);
    table.view->reloadData(true);
    EXPECT_EQ(table.view->contentOffset().y, 400);
    EXPECT_EQ(table.liveRows(), rowsMeeting(400, 200, 20, 100));
}

TEST_F(KUTableViewTest, NoRowsShowsTheEmptyViewOverTheVisibleArea) {
    Table table;
    table.scrollTo(300);
    KUView* empty = new KUView();
    table.view->setEmptyView(empty);
    // The test gives up its own reference and goes on using the pointer, relying on the table to
    // keep the view even after taking it out of the hierarchy.
    empty->release();
    table.source.rows = 0;
    table.view->reloadData(true);
    EXPECT_EQ(table.view->visibleCells().count(), 0u);
    ASSERT_EQ(empty->superview(), table.view);
    // The empty view is placed in content coordinates, so at offset 300 it has to start at 300 to
    // cover what is visible.
    EXPECT_EQ(empty->frame().origin.y, 300);
    EXPECT_EQ(empty->frame().size.height, 200);
    table.source.rows = 5;
    table.view->reloadData(true);
    EXPECT_EQ(empty->superview(), nullptr);
}

TEST_F(KUTableViewTest, ADataSourceAnsweringNoCellLeavesThePlaceEmpty) {
    Table table;
    table.source.answersNull = true;
    table.view->reloadData(true);
    // The ten cells of the first layout must go too, not just fail to be replaced.
    EXPECT_EQ(table.view->visibleCells().count(), 0u);
    EXPECT_GT(table.source.asked, 0);
}

TEST_F(KUTableViewTest, NegativeCountsLayOutNothing) {
    Table table;
    table.source.rows = -3;
    table.source.columns = -2;
    table.view->reloadData(true);
    EXPECT_EQ(table.view->visibleCells().count(), 0u);
    // The table reports a negative count from the source as 0.
    EXPECT_EQ(table.view->numberOfRows(), 0);
}

} // namespace
