/*
 * Checks how a table's selection responds to direct calls, keys, focus changes and reloads, and
 * what the table then tells its delegate and its parent view. One source object serves as both
 * data source and delegate: its fixed cell sizes let offsets be worked out by hand, and its log
 * keeps selections and deselections in the order they were reported. The fixture loads key
 * bindings first, because the key tests rely on what the key codes are bound to. Tests that change
 * the source's rows or columns after the table is laid out reload it before checking anything. The
 * later tests put plain tables and outlines behind one wrapper to run the same first-key check on
 * both, and match those kinds against the list classes in the view registry.
 */
#include "ui/KUTableView.h"

#include <functional>
#include <string>
#include <vector>

#include "support/UITestSupport.h"

namespace {

class KUTableViewSelectionTest : public UITest {
protected:
    // The key tables bind the arrows to "up", "down", "left" and "right".
    void warm() override {
        KUScrollView view;
        // The search path is set before the mappings are loaded, so that the load finds the
        // fixture's key tables.
        useSearchPaths({fixturePath("keys")});
        loadActionKeyMappings();
        resetActionKeyMappings();
        settle();
    }
};

// A grid of 20-point rows and 50-point columns; every cell is selectable unless its row is
// listed.
class GridSource : public KUTableViewDataSource, public KUTableViewDelegate {
public:
    // The table is laid out with these defaults as soon as a Grid is made, so a test that changes
    // them must call reloadData before it relies on the new counts.
    s32 rows = 100;
    s32 columns = 1;
    std::vector<s32> unselectableRows;
    // Selections and deselections share one list, so a test can check their order as well as their
    // number.
    std::vector<std::string> events;

    s32 numberOfRows(KUTableView*) override { return rows; }
    s32 numberOfColumns(KUTableView*) override { return columns; }
    float heightOfRow(KUTableView*, s32) override { return 20; }
    float widthOfColumn(KUTableView*, s32) override { return 50; }
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate at) override {
        KUTableCell* cell = table->dequeueReusableCellWithIdentifier("cell");
        if (!cell) {
            cell = new KUTableCell("cell", table);
        }
        // The flag is worked out for each request and set either way below. A dequeued cell may
        // come from a row with the other setting, so setting it only for unselectable rows would
        // let a reused cell keep the wrong state.
        bool unselectable = false;
        for (s32 row : unselectableRows) {
            unselectable = unselectable || row == at.row;
        }
        cell->setSelectionEnabled(!unselectable);
        return cell;
    }
    void tableViewDidSelectCoordinate(KUTableView*, KUTableCoordinate at) override {
        events.push_back("select " + std::to_string(at.row) + "," + std::to_string(at.column));
    }
    void tableViewDidDeselectCoordinate(KUTableView*, KUTableCoordinate at) override {
        events.push_back("deselect " + std::to_string(at.row) + "," + std::to_string(at.column));
    }
};

// A 200 x 200 table at the origin showing ten 20-point rows. The source is a member and the table
// is released in the destructor's body, so this reference is given up while the source still
// exists. A test that adds the table to a parent must take it out again before the Grid goes, or
// the parent would keep a table whose source is gone.
struct Grid {
    GridSource source;
    KUTableView* view = new KUTableView();
    Grid() {
        view->setAnchor(0, 0);
        view->setSize(200, 200);
        view->setDataSource(&source);
        view->setDelegate(&source);
        view->layoutIfNeeded();
    }
    ~Grid() { view->release(); }
    // Gives the rows in the table's own index order, which the expectations depend on, and drops
    // the column. Tests with several columns need to look at the coordinates themselves.
    std::vector<s32> selectedRows() const {
        std::vector<s32> rows;
        for (u32 i = 0; i < view->numberOfSelectedCoordinates(); i++) {
            rows.push_back(view->selectedCoordinateAtIndex(i).row);
        }
        return rows;
    }
};

// Row 1 is chosen first and row 3 is then chosen with the mode under test. Extend fills the gap
// and gives 1, 2, 3, while Add gives 1, 3. With multiple selection off, both leave just row 3. A
// mode of 7 ends like Add.
TEST_F(KUTableViewSelectionTest, ModesReplaceAddAndExtendTheSelection) {
    struct Row {
        u32 mode;
        bool multiple;
        std::vector<s32> rows;
    };
    const Row rows[] = {
        {KUTableSelectionReplace, true, {3}},
        {KUTableSelectionAdd, true, {1, 3}},
        {KUTableSelectionExtend, true, {1, 2, 3}},
        {KUTableSelectionAdd, false, {3}},
        {KUTableSelectionExtend, false, {3}},
        {7, true, {1, 3}},
    };
    for (const Row& row : rows) {
        Grid grid;
        grid.view->setAllowsMultipleSelection(row.multiple);
        grid.view->selectCoordinate(KUMakeTableCoordinate(1, 0), KUTableSelectionReplace);
        grid.view->selectCoordinate(KUMakeTableCoordinate(3, 0), row.mode);
        EXPECT_EQ(grid.selectedRows(), row.rows) << "mode " << row.mode << " multiple " << row.multiple;
        // The highlight on a cell and the table's record of selected coordinates are separate
        // answers, so they are compared for rows 0 to 4, including rows that should not be
        // selected.
        for (s32 r = 0; r < 5; r++) {
            KUTableCell* cell = grid.view->cellAtCoordinate(KUMakeTableCoordinate(r, 0), false);
            EXPECT_EQ(cell->isSelected(), grid.view->isCoordinateSelected(KUMakeTableCoordinate(r, 0))) << r;
        }
    }
}

// A selection that changes nothing or cannot be made must be silent, and must also leave the
// current selection alone: a refused row that first cleared row 1 would show up as a deselect in
// the log.
TEST_F(KUTableViewSelectionTest, SelectedOrUnselectableCoordinatesCallNoDelegate) {
    Grid grid;
    grid.source.unselectableRows = {2};
    // The first layout ran in the Grid's constructor, before row 2 was listed, so the cells have
    // to be asked for again to pick up the setting.
    grid.view->reloadData(true);
    grid.view->selectCoordinate(KUMakeTableCoordinate(1, 0), KUTableSelectionReplace);
    grid.view->selectCoordinate(KUMakeTableCoordinate(1, 0), KUTableSelectionReplace);
    grid.view->selectCoordinate(KUMakeTableCoordinate(2, 0), KUTableSelectionReplace);
    // Rows run from 0 to 99, so 100 is the first one past the end; the next call tries the largest
    // s32, where adding one to the row would overflow.
    grid.view->selectCoordinate(KUMakeTableCoordinate(100, 0), KUTableSelectionReplace);
    grid.view->selectCoordinate(KUMakeTableCoordinate(0x7fffffff, 0), KUTableSelectionReplace);
    EXPECT_EQ(grid.source.events, std::vector<std::string>{"select 1,0"});
    grid.view->selectCoordinate(KUMakeTableCoordinate(4, 0), KUTableSelectionReplace);
    // On a replacement the old row's deselect is reported before the new row's select.
    EXPECT_EQ(grid.source.events, (std::vector<std::string>{"select 1,0", "deselect 1,0", "select 4,0"}));
    // Turning selection off clears what was selected and reports it, so a delegate is not left
    // believing that row 4 is still chosen.
    grid.view->setSelectionEnabled(false);
    EXPECT_EQ(grid.view->numberOfSelectedCoordinates(), 0u);
    EXPECT_EQ(grid.source.events.back(), "deselect 4,0");
}

// Row 25 covers 500 to 520, below the view, so its bottom edge is brought to the view's bottom:
// 520 - 200 = 320. Row 3 starts at 60, above that offset, so its top edge is brought to the top:
// 60.
TEST_F(KUTableViewSelectionTest, SelectingScrollsTheRowIntoViewByTheSmallestMove) {
    Grid grid;
    grid.view->selectCoordinate(KUMakeTableCoordinate(25, 0), KUTableSelectionReplace);
    EXPECT_EQ(grid.view->contentOffset().y, 320) << "row 25 ends at the bottom";
    grid.view->selectCoordinate(KUMakeTableCoordinate(3, 0), KUTableSelectionReplace);
    EXPECT_EQ(grid.view->contentOffset().y, 60);
    ASSERT_NE(grid.view->selectedCellAtIndex(0), nullptr);
    EXPECT_TRUE(grid.view->selectedCellAtIndex(0)->isSelected());
    // An index past the last selected coordinate is allowed: the cell comes back null and the
    // coordinate's row comes back as 0x7fffffff, so callers have to check before using either.
    EXPECT_EQ(grid.view->selectedCellAtIndex(1), nullptr);
    EXPECT_EQ(grid.view->selectedCoordinateAtIndex(1).row, 0x7fffffff);
}

TEST_F(KUTableViewSelectionTest, ScrollPositionsAlignTheRow) {
    struct Row {
        u32 position;
        float y;
    };
    // Row 25 at y 500, height 20, view 200.
    const Row rows[] = {{KUTableScrollTop, 500}, {KUTableScrollMiddle, 410}, {KUTableScrollBottom, 320}};
    // Top puts the row's start at the view's start, 25 * 20 = 500. Middle lines up the centres,
    // 510 - 100 = 410. Bottom lines up the ends, 520 - 200 = 320. A fresh Grid for each case keeps
    // the previous offset out of the result.
    for (const Row& row : rows) {
        Grid grid;
        grid.view->scrollToCoordinate(KUMakeTableCoordinate(25, 0), row.position, false);
        EXPECT_EQ(grid.view->contentOffset().y, row.y) << row.position;
        EXPECT_EQ(grid.view->contentOffset().x, 0);
    }
}

TEST_F(KUTableViewSelectionTest, ASelectedRowStaysSelectedWhenItsCellIsReused) {
    Grid grid;
    grid.view->selectCoordinate(KUMakeTableCoordinate(0, 0), KUTableSelectionReplace);
    // At 600 the view covers exactly rows 30 to 39, so row 0 is out of sight and its cell is free
    // to serve one of them. The highlight has to follow the coordinate and not the cell object:
    // none of the ten may show it, and row 0 must show it again on return.
    grid.view->setContentOffset(0, 600);
    grid.view->layoutIfNeeded();
    for (s32 r = 30; r < 40; r++) {
        EXPECT_FALSE(grid.view->cellAtCoordinate(KUMakeTableCoordinate(r, 0), false)->isSelected()) << r;
    }
    grid.view->setContentOffset(0, 0);
    grid.view->layoutIfNeeded();
    EXPECT_TRUE(grid.view->cellAtCoordinate(KUMakeTableCoordinate(0, 0), false)->isSelected());
}

TEST_F(KUTableViewSelectionTest, SelectFirstAndLastScrollToTheEnds) {
    Grid grid;
    grid.view->selectLast(false, KUTableSelectionReplace);
    EXPECT_EQ(grid.selectedRows(), std::vector<s32>{99});
    // The content is 100 * 20 = 2000 points high, so the furthest offset is 2000 - 200 = 1800.
    EXPECT_EQ(grid.view->contentOffset().y, 1800);
    grid.view->selectFirst(false, KUTableSelectionReplace);
    EXPECT_EQ(grid.selectedRows(), std::vector<s32>{0});
    EXPECT_EQ(grid.view->contentOffset().y, 0);
}

// Stands in as the table's parent to see the action a cell sends up. It keeps just the latest
// event value, so it can tell which action arrived but not how many.
class ActivationCatcher : public KUView {
public:
    u32 events = 0;
    void performAction(KFObject*, u32 controlEvents) override { events = controlEvents; }
};

// With five rows the whole list fits in the view, so scrolling plays no part. With nothing
// selected, up and down both land on row 0. At either end, and for left and right in a single
// column, the selection stays where it is and the key goes on to the parent.
TEST_F(KUTableViewSelectionTest, DirectionKeysMoveTheSelectionWithoutWrappingAndPassOnAtTheEdges) {
    struct Row {
        s32 startRow;   // -1: nothing selected
        u32 key;
        s32 row;        // selected row afterwards
        bool passedOn;
    };
    const Row rows[] = {
        {-1, KUKeyUpArrow, 0, false},  {-1, KUKeyDownArrow, 0, false}, {3, KUKeyUpArrow, 2, false},
        {3, KUKeyDownArrow, 4, false}, {0, KUKeyUpArrow, 0, true},     {4, KUKeyDownArrow, 4, true},
        {2, KUKeyLeftArrow, 2, true},  {2, KUKeyRightArrow, 2, true},
    };
    for (const Row& row : rows) {
        ActivationCatcher parent;
        Grid grid;
        grid.source.rows = 5;
        grid.view->reloadData(true);
        parent.addSubview(grid.view);
        if (row.startRow >= 0) {
            grid.view->selectCoordinate(KUMakeTableCoordinate(row.startRow, 0), KUTableSelectionReplace);
        }
        // Started after the first selection is made and stopped before the checks, so that it
        // counts only what the key press causes. One message means the table used the key itself;
        // none means it passed the key on.
        MessageCounter navigation("KFMessageViewNavigation");
        grid.view->keyDown(row.key, 0);
        grid.view->keyUp(row.key, 0);
        navigation.stop();
        EXPECT_EQ(grid.selectedRows(), std::vector<s32>{row.row}) << row.startRow << " key " << row.key;
        EXPECT_EQ(navigation.count, row.passedOn ? 0 : 1) << row.startRow << " key " << row.key;
        // The Grid is destroyed before the parent, which was declared first. Without this the
        // parent would still hold the table after its source had gone.
        grid.view->removeFromSuperview();
    }
}

TEST_F(KUTableViewSelectionTest, ThePositiveActionActivatesTheSelectedCell) {
    ActivationCatcher parent;
    Grid grid;
    parent.addSubview(grid.view);
    grid.view->selectCoordinate(KUMakeTableCoordinate(2, 0), KUTableSelectionReplace);
    // The key going down is enough for the action to reach the parent; no key up is sent.
    grid.view->keyDown(KUKeyReturn, 0);
    EXPECT_EQ(parent.events, 0x2000u);
    grid.view->removeFromSuperview();
}

// With nothing selected the point is the table's own centre: origin (100, 40) plus half of 200 x
// 200 gives (200, 140).
TEST_F(KUTableViewSelectionTest, TheNavigationPointIsTheFirstSelectedCellsCentreInTheSuperview) {
    KUView parent(0, 0, 480, 320);
    Grid grid;
    grid.source.columns = 3;
    grid.view->reloadData(true);
    grid.view->setOrigin(100, 40);
    parent.addSubview(grid.view);
    KFPoint centre = grid.view->navigationPoint();
    EXPECT_EQ(centre.x, 200);
    EXPECT_EQ(centre.y, 140);
    grid.view->setContentOffset(0, 60);
    grid.view->setAllowsMultipleSelection(true);
    // Both cells must already be in view, because selecting a row out of view would scroll and
    // change the expected point. At offset 60 the view covers 60 to 260, which takes in row 4 (80
    // to 100) and row 9 (180 to 200).
    grid.view->selectCoordinate(KUMakeTableCoordinate(4, 1), KUTableSelectionReplace);
    grid.view->selectCoordinate(KUMakeTableCoordinate(9, 2), KUTableSelectionAdd);
    KFPoint point = grid.view->navigationPoint();
    // Column 1 spans 50 to 100, so its centre is 75; row 4's centre is 90, less the 60 scrolled.
    // That gives (175, 70). The second selected cell has no influence.
    EXPECT_EQ(point.x, 100 + 75);
    EXPECT_EQ(point.y, 40 + 90 - 60);
    grid.view->removeFromSuperview();
}

// Direction 1 moves the selection to the last row and 2 to the first, even though row 7 was
// already selected. Directions 4 and 8 leave row 7 as it was.
TEST_F(KUTableViewSelectionTest, FocusFromBelowSelectsTheLastRowAndFromAboveTheFirst) {
    struct Row {
        u32 direction;
        s32 row;
    };
    const Row rows[] = {{1, 99}, {2, 0}, {4, 7}, {8, 7}};
    for (const Row& row : rows) {
        Grid grid;
        grid.view->selectCoordinate(KUMakeTableCoordinate(7, 0), KUTableSelectionReplace);
        grid.view->didReceiveFocus(row.direction);
        EXPECT_EQ(grid.selectedRows(), std::vector<s32>{row.row}) << row.direction;
    }
}

// A reload with fewer rows keeps the highlight on a row that exists, and "up" steps from there.
TEST_F(KUTableViewSelectionTest, AReloadWithFewerRowsMovesTheSelectionToTheLastRow) {
    struct Row {
        s32 selected;
        s32 rowsAfter;
        s32 selectedAfter; // -1: nothing selected
        s32 afterUp;       // -1: nothing selected
    };
    // Row 7 of 10 is kept if it still exists and otherwise becomes the new last row: with 5 rows
    // left it moves to 4, and up then gives 3. With one row left, up has nowhere to go and row 0
    // stays. With none left, nothing is selected and up selects nothing.
    const Row rows[] = {{7, 10, 7, 6}, {7, 5, 4, 3}, {7, 1, 0, 0}, {7, 0, -1, -1}, {0, 3, 0, 0}};
    for (const Row& row : rows) {
        ActivationCatcher parent;
        Grid grid;
        grid.source.rows = 10;
        grid.view->reloadData(true);
        parent.addSubview(grid.view);
        grid.view->selectCoordinate(KUMakeTableCoordinate(row.selected, 0), KUTableSelectionReplace);
        grid.source.rows = row.rowsAfter;
        grid.view->reloadData(true);
        // Turns the table's -1 into an empty list, so the case with no rows is compared in the
        // same way as the others.
        auto expected = [](s32 at) { return at < 0 ? std::vector<s32>{} : std::vector<s32>{at}; };
        EXPECT_EQ(grid.selectedRows(), expected(row.selectedAfter)) << row.rowsAfter;
        // With no row left there is no cell to look up, so the highlight check is made only when a
        // selection is expected.
        if (row.selectedAfter >= 0) {
            KUTableCell* cell = grid.view->cellAtCoordinate(KUMakeTableCoordinate(row.selectedAfter, 0), false);
            ASSERT_NE(cell, nullptr) << row.rowsAfter;
            EXPECT_TRUE(cell->isSelected()) << "the highlight shows on the row";
        }
        grid.view->keyDown(KUKeyUpArrow, 0);
        grid.view->keyUp(KUKeyUpArrow, 0);
        EXPECT_EQ(grid.selectedRows(), expected(row.afterUp)) << row.rowsAfter;
        grid.view->removeFromSuperview();
    }
}

} // namespace

namespace {

// After a reload the selected row may hold something else (another member's spells in the same
// list): every way of selecting tells the delegate of that row once more, and only once.
TEST_F(KUTableViewSelectionTest, AfterAReloadSelectingTheSelectedRowTellsTheDelegateOnce) {
    struct Way {
        const char* name;
        std::function<void(KUTableView*)> select;
        s32 row;
    };
    const Way ways[] = {
        {"selectCoordinate", [](KUTableView* t) { t->selectCoordinate(KUMakeTableCoordinate(0, 0), KUTableSelectionReplace); }, 0},
        {"selectCoordinate adding", [](KUTableView* t) { t->selectCoordinate(KUMakeTableCoordinate(0, 0), KUTableSelectionAdd); }, 0},
        {"selectCoordinateAndScroll",
         [](KUTableView* t) { t->selectCoordinateAndScroll(KUMakeTableCoordinate(0, 0), 0, false, KUTableSelectionReplace); }, 0},
        {"selectFirst", [](KUTableView* t) { t->selectFirst(false, KUTableSelectionReplace); }, 0},
        {"selectLast", [](KUTableView* t) { t->selectLast(false, KUTableSelectionReplace); }, 9},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Grid grid;
        grid.source.rows = 10;
        grid.view->reloadData(true);
        // The second call finds the row already selected and must add nothing to the log.
        way.select(grid.view);
        way.select(grid.view);
        std::string told = "select " + std::to_string(way.row) + ",0";
        EXPECT_EQ(grid.source.events, std::vector<std::string>{told}) << "no news without a reload";
        grid.view->reloadData(true);
        way.select(grid.view);
        way.select(grid.view);
        // Two select entries and nothing else also shows that the reload itself reports nothing:
        // it keeps the row selected without a deselect, and the next selecting call brings the one
        // extra report.
        EXPECT_EQ(grid.source.events, (std::vector<std::string>{told, told})) << "the reload's news, once";
        EXPECT_EQ(grid.selectedRows(), std::vector<s32>{way.row});
    }
}

} // namespace

#include <memory>

#include "ui/KUOutlineView.h"
#include "ui/KUViewClassRegistry.h"

namespace {

// Hears what leaves a list: the keys it passes on and the action of a cell it activates.
class ListParent : public KUView {
public:
    std::vector<u32> keysPassedOn;
    u32 actions = 0;
    // Records the key and does not call the base class, so a key passed on by the list ends here.
    void keyDown(u32 keyCode, u32) override { keysPassedOn.push_back(keyCode); }
    // The comparison adds 1 for 0x2000 and 0 for other event values, so unrelated actions do not
    // raise the count.
    void performAction(KFObject*, u32 controlEvents) override { actions += controlEvents == 0x2000; }
};

// Three top-level items, none with children.
class FlatOutlineSource : public KUOutlineViewDataSource, public KUOutlineViewDelegate {
public:
    // Must not exceed 3, the size of the items array, since childOfItem indexes the array without
    // a check.
    s32 count = 3;
    u32 activations = 0;
    KFString items[3] = {KFString("a"), KFString("b"), KFString("c")};
    s32 numberOfColumns(KUOutlineView*) override { return 1; }
    // A null item stands for the root, whose children are the top-level rows; a real item has
    // none.
    s32 numberOfChildrenOfItem(KUOutlineView*, KFObject* item) override { return item ? 0 : count; }
    // Hands out pointers into this object, so the source must outlive any use the outline makes of
    // its items.
    KFObject* childOfItem(KUOutlineView*, s32 index, KFObject*) override { return &items[index]; }
    bool isItemExpandable(KUOutlineView*, KFObject*) override { return false; }
    float heightOfRowForItem(KUOutlineView*, KFObject*) override { return 20; }
    KUTableCell* cellForItem(KUOutlineView* outline, s32, KFObject*) override {
        KUTableCell* cell = outline->dequeueReusableCellWithIdentifier("item");
        return cell ? cell : new KUTableCell("item", outline);
    }
    void selectionDidChange(KUOutlineView*, KFObject*) override {}
    void itemActivated(KUOutlineView*, KFObject*) override { activations++; }
    float columnWidth(KUOutlineView*) override { return -1.0f; }
};

// Every kind of list the interface files can name, with rows (or none) and a count of what it chose.
struct AnyList {
    // Lists are deleted through a unique_ptr to this base, so the destructor has to be virtual for
    // the derived one to run and release its view.
    virtual ~AnyList() = default;
    virtual KUTableView* view() = 0;
    // The parent is passed in because the two kinds report differently: a plain table's choice
    // arrives as an action at the parent, while an outline tells its own delegate.
    virtual u32 chosen(const ListParent& parent) const = 0;
};

// The Grid has already laid itself out with 100 rows by the time the constructor's body runs, so
// the wanted count takes effect only through the reload.
struct PlainList : AnyList {
    Grid grid;
    explicit PlainList(s32 rows) {
        grid.source.rows = rows;
        grid.view->reloadData(true);
    }
    KUTableView* view() override { return grid.view; }
    u32 chosen(const ListParent& parent) const override { return parent.actions; }
};

// The count is set before the source is attached, so the first layout already sees the right
// number of rows and no reload is needed. As in Grid, the view is released before the source
// member is destroyed.
struct OutlineList : AnyList {
    FlatOutlineSource source;
    KUOutlineView* outline = new KUOutlineView();
    explicit OutlineList(s32 rows) {
        source.count = rows;
        outline->setAnchor(0, 0);
        outline->setSize(200, 200);
        outline->setOutlineDelegate(&source);
        outline->setOutlineDataSource(&source);
        outline->layoutIfNeeded();
    }
    ~OutlineList() override { outline->release(); }
    KUTableView* view() override { return outline; }
    u32 chosen(const ListParent&) const override { return source.activations; }
};

// Each maker returns a new list that the caller owns. The names are compared with the registry's,
// so they must match its spelling exactly, and a new list class needs an entry here.
const struct ListKind {
    const char* className;
    std::function<AnyList*(s32 rows)> make;
} kListKinds[] = {
    {"KUTableView", [](s32 rows) -> AnyList* { return new PlainList(rows); }},
    {"KUOutlineView", [](s32 rows) -> AnyList* { return new OutlineList(rows); }},
};

} // namespace

// The registry's classes that are lists. Made before the test counts live objects: a view of
// each class made once fills shared caches (fonts, pictures) that outlive it.
class KUTableViewListClassesTest : public KUTableViewSelectionTest {
protected:
    void warm() override {
        KUTableViewSelectionTest::warm();
        // The names live in a static that outlasts a single fixture, so they are emptied first;
        // otherwise a second run would list each class twice.
        listClasses().clear();
        KFArray names = viewClassRegistry()->allKeys();
        for (u32 i = 0; i < names.count(); i++) {
            const KFString& name = *static_cast<KFString*>(names.objectAtIndex(i));
            KUView* made = createViewOfClass(name, nullptr);
            // The cast also accepts classes derived from KUTableView, which is how the outline is
            // found. On a null view it simply gives null, so only the release below needs its own
            // check.
            if (dynamic_cast<KUTableView*>(made))
                listClasses().push_back(name.cString());
            if (made)
                made->release();
        }
    }
    // A static inside a function, so that what warm gathers is still there for the test's body to
    // read.
    static std::vector<std::string>& listClasses() {
        static std::vector<std::string> names;
        return names;
    }
};

// Every list class the interface files can name is among the kinds the next test walks.
TEST_F(KUTableViewListClassesTest, EveryListClassOfTheRegistryIsWalked) {
    // Without a minimum, an empty list of classes would let the loop below pass without checking
    // anything.
    EXPECT_GE(listClasses().size(), 2u);
    for (const std::string& name : listClasses()) {
        bool walked = false;
        for (const ListKind& kind : kListKinds)
            walked = walked || name == kind.className;
        EXPECT_TRUE(walked) << name << " is a list the walk does not cover";
    }
}

// A list with nothing framed yet (opened under a finger, before any key) is no dead end for the
// keys: the confirm key frames the first row as a direction key does, without choosing it (the
// player has not seen it framed), and the next confirm chooses it. An empty list passes the keys on.
TEST_F(KUTableViewSelectionTest, TheFirstKeyOnAListWithNothingFramedFramesTheFirstRowAndTheNextConfirmChoosesIt) {
    const struct {
        const char* name;
        u32 key;
    } keys[] = {{"Return", KUKeyReturn},       {"Up", KUKeyUpArrow},       {"Down", KUKeyDownArrow},
                {"Left", KUKeyLeftArrow},      {"Right", KUKeyRightArrow}};
    for (const ListKind& kind : kListKinds) {
        for (const auto& key : keys) {
            SCOPED_TRACE(std::string(kind.className) + ", " + key.name);
            ListParent parent;
            // Declared after the parent and so destroyed before it, which is why the view is taken
            // out of the parent at the end of each round.
            std::unique_ptr<AnyList> list(kind.make(3));
            KUTableView* view = list->view();
            parent.addSubview(view);
            ASSERT_EQ(view->numberOfSelectedCoordinates(), 0u);
            view->keyDown(key.key, 0);
            view->keyUp(key.key, 0);
            ASSERT_EQ(view->numberOfSelectedCoordinates(), 1u) << "a row framed";
            EXPECT_EQ(view->selectedCoordinateAtIndex(0).row, 0) << "the first";
            // Checked before the confirm below, so that the later count of 1 can only come from
            // that second press. This matters most for Return, which is sent both times.
            EXPECT_EQ(list->chosen(parent), 0u) << "nothing chosen unseen";
            EXPECT_TRUE(parent.keysPassedOn.empty()) << "the key was the list's";
            view->keyDown(KUKeyReturn, 0);
            view->keyUp(KUKeyReturn, 0);
            EXPECT_EQ(list->chosen(parent), 1u) << "the framed row chosen";
            view->removeFromSuperview();
        }
        SCOPED_TRACE(std::string(kind.className) + ", empty");
        ListParent parent;
        std::unique_ptr<AnyList> empty(kind.make(0));
        parent.addSubview(empty->view());
        // The parent records keys as they go down, so no key up is needed to see that the key was
        // passed on exactly once.
        empty->view()->keyDown(KUKeyReturn, 0);
        EXPECT_EQ(parent.keysPassedOn, std::vector<u32>{KUKeyReturn}) << "an empty list passes the key on";
        EXPECT_EQ(empty->view()->numberOfSelectedCoordinates(), 0u);
        empty->view()->removeFromSuperview();
    }
}
