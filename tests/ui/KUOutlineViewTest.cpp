/*
 * Drives an outline view, a table whose rows are the shown part of a tree, from a small tree in
 * memory. TreeSource is both data source and delegate: the view asks it for children, cells and
 * widths, and it records the selections and activations it is told about. A test changes the tree
 * or acts on the view, then compares the rows, written as name and depth, with the records. Items
 * are compared by address, so each name must keep one string object, and the source has to outlive
 * the view. Later tests put in sources that offer menus, and drag rows inside a window.
 */
#include "ui/KUOutlineView.h"

#include <map>
#include <string>
#include <vector>

#include "foundation/KFString.h"
#include "support/ControlTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KUMenu.h"
#include "ui/KUOutlineItemDescriptor.h"
#include "ui/KUTouch.h"
#include "ui/KUWindow.h"

namespace {

// The shipped key table binds the arrows to "left" and "right" and return to "positive".
class KUOutlineViewTest : public KeyBoundTest {
protected:
    void warm() override {
        KeyBoundTest::warm();
        KUScrollView view;
        // A menu's first use makes the shared default font, and its titles' text is cached.
        KUMenu* menu = new KUMenu();
        // Two titles that share their beginning with the ones MenuTree builds, so the letters used
        // there have been met before.
        menu->addItemWithTitle(KFString("Rename a"), KFString("warm"), nullptr, nullptr, nullptr);
        menu->addItemWithTitle(KFString("Rename b"), KFString("warm"), nullptr, nullptr, nullptr);
        menu->release();
    }
};

// A tree of names: "" is the root; an item expands when it is listed as a parent.
class TreeSource : public KUOutlineViewDataSource, public KUOutlineViewDelegate {
public:
    // Being listed and having children are separate things: "b" is expandable but empty, while "c"
    // is not listed and so is a leaf.
    std::map<std::string, std::vector<std::string>> tree = {
        {"", {"a", "b", "c"}},
        {"a", {"a1", "a2"}},
        {"a1", {"a1x"}},
        {"b", {}},
    };
    s32 columns = 1;
    // A negative width stands for no answer, and the view then shares out its own width among the
    // columns.
    float width = -1.0f;
    std::vector<std::string> selections;
    std::vector<std::string> activations;

    // A null item is the root and gives the empty name, the key of the top level in the tree. The
    // cast relies on every item having come from interned().
    static std::string nameOf(KFObject* item) { return item ? static_cast<KFString*>(item)->cString() : ""; }
    s32 numberOfColumns(KUOutlineView*) override { return columns; }
    s32 numberOfChildrenOfItem(KUOutlineView*, KFObject* item) override {
        auto found = tree.find(nameOf(item));
        return found == tree.end() ? 0 : s32(found->second.size());
    }
    KFObject* childOfItem(KUOutlineView*, s32 index, KFObject* item) override {
        // The view must ask only for an index below the count given by numberOfChildrenOfItem. The
        // index is not checked, and looking up an unlisted name this way would add it to the tree
        // and so make it expandable.
        const std::string& name = tree[nameOf(item)][size_t(index)];
        return interned(name);
    }
    bool isItemExpandable(KUOutlineView*, KFObject* item) override { return tree.count(nameOf(item)) > 0; }
    // The points used by the tests rest on this height: y 10 is in row 0, y 30 in row 1 and y 50
    // in row 2.
    float heightOfRowForItem(KUOutlineView*, KFObject*) override { return 20; }
    KUTableCell* cellForItem(KUOutlineView* outline, s32, KFObject*) override {
        KUTableCell* cell = outline->dequeueReusableCellWithIdentifier("item");
        return cell ? cell : new KUTableCell("item", outline);
    }
    void selectionDidChange(KUOutlineView*, KFObject* item) override { selections.push_back(nameOf(item)); }
    void itemActivated(KUOutlineView*, KFObject* item) override { activations.push_back(nameOf(item)); }
    float columnWidth(KUOutlineView*) override { return width; }

    // One string object per name, so items compare by identity as a model's objects would.
    KFObject* interned(const std::string& name) {
        auto found = items.find(name);
        if (found == items.end()) {
            found = items.emplace(name, KFString(name.c_str())).first;
        }
        return &found->second;
    }
    std::map<std::string, KFString> items;
};

// The source is a member and the destructor releases the view in its body, before members are
// destroyed, so the view can still reach its source while it goes away.
struct Outline {
    TreeSource source;
    KUOutlineView* view = new KUOutlineView();
    Outline() {
        view->setAnchor(0, 0);
        view->setSize(300, 200);
        view->setOutlineDelegate(&source);
        view->setOutlineDataSource(&source);
    }
    ~Outline() { view->release(); }
    KFObject* item(const char* name) { return source.interned(name); }
    // Writes the shown rows as "name:depth" with spaces between them. With only "a" expanded that
    // is "a:0 a1:1 a2:1 b:0 c:0", so one comparison covers order, nesting and what is hidden.
    std::string rows() const {
        std::string text;
        for (u32 i = 0; i < view->numberOfShownRows(); i++) {
            KUOutlineItemDescriptor* descriptor = view->descriptorAtRow(s32(i));
            text += (i ? " " : "") + TreeSource::nameOf(descriptor->item()) + ":" + std::to_string(descriptor->depth());
        }
        return text;
    }
};

TEST_F(KUOutlineViewTest, TheRootShowsTheTopLevelItemsAtDepthZero) {
    Outline outline;
    EXPECT_EQ(outline.rows(), "a:0 b:0 c:0");
    EXPECT_EQ(outline.view->numberOfRows(), 3);
    EXPECT_EQ(outline.view->rowForItem(outline.item("c")), 2);
    // An item without a row gives the largest s32, here because "a" is collapsed. The root has no
    // row either and gives the same answer.
    EXPECT_EQ(outline.view->rowForItem(outline.item("a1")), 0x7fffffff);
    EXPECT_EQ(outline.view->rowForItem(nullptr), 0x7fffffff);
    // The root has a descriptor although it is not shown. Its depth of -1 is what puts the
    // top-level items at depth 0.
    EXPECT_EQ(outline.view->descriptorForItem(nullptr)->depth(), -1);
    EXPECT_EQ(outline.view->descriptorForItem(nullptr)->row(), -1);
    EXPECT_EQ(outline.view->descriptorAtRow(3), nullptr);
    EXPECT_EQ(outline.view->visibleCells().count(), 3u);
}

TEST_F(KUOutlineViewTest, ACollapsedParentReopensWithItsExpandedChild) {
    Outline outline;
    outline.view->expandItem(outline.item("a"), false, false);
    outline.view->expandItem(outline.item("a1"), false, false);
    EXPECT_EQ(outline.rows(), "a:0 a1:1 a1x:2 a2:1 b:0 c:0");
    outline.view->collapseItem(outline.item("a"), false, false);
    EXPECT_EQ(outline.rows(), "a:0 b:0 c:0");
    EXPECT_TRUE(outline.view->isItemExpanded(outline.item("a1"))) << "kept for the next expansion";
    EXPECT_FALSE(outline.view->isItemExpanded(outline.item("a")));
    // Only "a" is expanded again, yet a1x is back as well: collapsing hid a1 but left its own mark
    // set. The count is three top-level rows, two children and one grandchild.
    outline.view->expandItem(outline.item("a"), false, false);
    EXPECT_EQ(outline.rows(), "a:0 a1:1 a1x:2 a2:1 b:0 c:0");
    EXPECT_EQ(outline.view->numberOfRows(), 6);
    EXPECT_EQ(outline.view->parentItem(outline.item("a1x")), outline.item("a1"));
    EXPECT_EQ(outline.view->parentItem(outline.item("a")), nullptr);
}

// The edge cases run on one outline, each starting from the state the one before has left. "b"
// takes the mark because it is listed as a parent, "c" refuses it because it is not.
TEST_F(KUOutlineViewTest, ExpandingEdgeCases) {
    Outline outline;
    // No children: the flag is set and nothing is inserted.
    outline.view->expandItem(outline.item("b"), false, false);
    EXPECT_TRUE(outline.view->isItemExpanded(outline.item("b")));
    EXPECT_EQ(outline.rows(), "a:0 b:0 c:0");
    // Not expandable: never expands.
    outline.view->expandItem(outline.item("c"), false, false);
    EXPECT_FALSE(outline.view->isItemExpanded(outline.item("c")));
    // Recursive: every expandable descendant opens.
    outline.view->expandItem(outline.item("a"), true, false);
    EXPECT_EQ(outline.rows(), "a:0 a1:1 a1x:2 a2:1 b:0 c:0");
    // Again: only the cell is refreshed.
    outline.view->expandItem(outline.item("a"), false, false);
    EXPECT_EQ(outline.view->numberOfRows(), 6);
    // A recursive collapse clears the marks below.
    outline.view->collapseItem(outline.item("a"), true, false);
    EXPECT_FALSE(outline.view->isItemExpanded(outline.item("a1")));
    EXPECT_EQ(outline.rows(), "a:0 b:0 c:0");
}

TEST_F(KUOutlineViewTest, LeftAndRightCollapseExpandAndClimb) {
    Outline outline;
    KUOutlineView* view = outline.view;
    // Keys go straight to the view, so no focus is needed. The key up follows at once, which
    // leaves no key held between two presses.
    auto key = [view](u32 code, u32 flags = 0) {
        view->keyDown(code, flags);
        view->keyUp(code, flags);
    };
    view->selectItem(outline.item("a"), false);
    ASSERT_EQ(view->selectedItem(), outline.item("a"));
    key(KUKeyRightArrow);
    EXPECT_EQ(outline.rows(), "a:0 a1:1 a2:1 b:0 c:0");
    view->selectItem(outline.item("a2"), false);
    // Three presses of the same key do three things: from a2 the selection climbs to "a", then "a"
    // collapses, then "a", collapsed and without a parent to climb to, is deselected.
    key(KUKeyLeftArrow);
    EXPECT_EQ(view->selectedItem(), outline.item("a")) << "a collapsed item climbs to its parent";
    key(KUKeyLeftArrow);
    EXPECT_EQ(outline.rows(), "a:0 b:0 c:0") << "an expanded one collapses";
    key(KUKeyLeftArrow);
    EXPECT_EQ(view->selectedItem(), nullptr) << "the top level clears the selection";
    view->selectItem(outline.item("a"), false);
    // Until now a1 has not been expanded here, so a1x can only appear because this press opens the
    // descendants too. The plain arrow above showed a1 and a2 alone.
    key(KUKeyRightArrow, 0x80000);
    EXPECT_EQ(outline.rows(), "a:0 a1:1 a1x:2 a2:1 b:0 c:0") << "the option key expands recursively";
    view->selectItem(outline.item("c"), false);
    key(KUKeyReturn);
    EXPECT_EQ(outline.source.activations, std::vector<std::string>{"c"});
}

TEST_F(KUOutlineViewTest, ARowSelectsAllItsColumnsAndTellsTheDelegateOnce) {
    Outline outline;
    outline.source.columns = 3;
    // The view already holds rows with one column, so it has to reload before the new count takes
    // effect. The list of notices is emptied afterwards to count only those of the calls below.
    outline.view->reloadData(true);
    outline.source.selections.clear();
    // Row 1, column 2 is a single cell of "b", but the selection spreads over all three cells of
    // the row while the delegate hears of one item.
    outline.view->selectCoordinate(KUMakeTableCoordinate(1, 2), KUTableSelectionReplace);
    EXPECT_EQ(outline.view->numberOfSelectedCoordinates(), 3u);
    EXPECT_EQ(outline.source.selections, std::vector<std::string>{"b"});
    // Adding does not extend the selection while multiple selection is off: "c" takes the place of
    // "b".
    outline.view->selectCoordinate(KUMakeTableCoordinate(2, 0), KUTableSelectionAdd);
    EXPECT_EQ(outline.view->selectedItems()->count(), 1u) << "one item at a time unless allowed";
    outline.view->setAllowsMultipleSelection(true);
    outline.view->selectCoordinate(KUMakeTableCoordinate(0, 0), KUTableSelectionAdd);
    EXPECT_EQ(outline.view->selectedItems()->count(), 2u);
    // Naming one cell of "a" deselects its whole row. Of the six cells selected before, the three
    // of "c" remain.
    outline.view->deselectCoordinate(KUMakeTableCoordinate(0, 1));
    EXPECT_EQ(outline.view->numberOfSelectedCoordinates(), 3u);
    EXPECT_EQ(outline.view->selectedItem(), outline.item("c"));
}

TEST_F(KUOutlineViewTest, ColumnWidthsShareTheWidthUnlessTheDelegateAnswers) {
    Outline outline;
    outline.source.columns = 7;
    // 300 points over 7 columns are 42.86 each, cut to 42 whole points. The fraction is dropped,
    // so the columns together take 294.
    EXPECT_EQ(outline.view->widthOfColumn(outline.view, 3), 42.0f);
    outline.source.width = 55.0f;
    EXPECT_EQ(outline.view->widthOfColumn(outline.view, 3), 55.0f);
    KUOutlineView empty;
    EXPECT_EQ(empty.numberOfColumns(&empty), 0);
    EXPECT_EQ(empty.numberOfRows(&empty), 0);
    // Without a data source or delegate the height comes from the view's own default, which
    // happens to equal the one TreeSource answers.
    EXPECT_EQ(empty.heightOfRow(&empty, 0), 20.0f);
}

TEST_F(KUOutlineViewTest, AFullReloadReselectsTheItemOrItsParent) {
    struct Row {
        const char* selected;
        std::vector<std::string> top;
        const char* reselected;
    };
    const Row rows[] = {
        {"b", {"a", "b", "c"}, "b"},
        {"a2", {"a", "b", "c"}, "a"}, // the tree comes back collapsed: the parent
        {"c", {"a", "b"}, ""},        // gone at the top level: nothing
    };
    for (const Row& row : rows) {
        Outline outline;
        // Done for every row so that a2 is shown and can be selected. The full reload drops this
        // expansion, which is why a2 cannot be selected again and its parent takes over.
        outline.view->expandItem(outline.item("a"), false, false);
        outline.view->selectItem(outline.item(row.selected), false);
        ASSERT_EQ(outline.view->selectedItem(), outline.item(row.selected));
        outline.source.selections.clear();
        outline.source.tree[""] = row.top;
        outline.view->reloadData(true);
        // The comparison by address works across the reload because the source hands out the same
        // string objects as before.
        KFObject* expected = *row.reselected ? outline.item(row.reselected) : nullptr;
        EXPECT_EQ(outline.view->selectedItem(), expected) << row.selected;
        EXPECT_TRUE(outline.source.selections.empty()) << "no notices while reloading";
    }
}

TEST_F(KUOutlineViewTest, APartialReloadAsksTheParentAgainAndFallsBackToIt) {
    Outline outline;
    outline.view->expandItem(outline.item("a"), false, false);
    outline.view->selectItem(outline.item("a1"), false);
    outline.source.tree["a"] = {"a2"};
    // Unlike a full reload this keeps "a" expanded and asks for its children again. The selected
    // a1 is no longer among them, so the selection goes to its parent.
    outline.view->reloadData(false);
    EXPECT_EQ(outline.rows(), "a:0 a2:1 b:0 c:0");
    EXPECT_EQ(outline.view->selectedItem(), outline.item("a"));
}

// The view has already shown a2 under "a" when the source moves it to "b", and no reload is asked
// for. Expanding "b" must give it the new parent and not the one remembered from before.
TEST_F(KUOutlineViewTest, AReusedDescriptorTakesItsNewParent) {
    Outline outline;
    outline.view->expandItem(outline.item("a"), false, false);
    outline.source.tree["a"] = {"a1"};
    outline.source.tree["b"] = {"a2"};
    outline.view->collapseItem(outline.item("a"), false, false);
    outline.view->expandItem(outline.item("b"), false, false);
    EXPECT_EQ(outline.rows(), "a:0 b:0 a2:1 c:0");
    EXPECT_EQ(outline.view->parentItem(outline.item("a2")), outline.item("b"));
}

// Records each move as old parent and index, then new parent and index, and leaves the tree alone.
// The root has no name, so "b #1 -> a1#1" means that b, second at the top level, becomes the
// second child of a1.
class MoveLog : public KUOutlineViewEditingDelegate {
public:
    std::vector<std::string> moves;
    void moveItem(KUOutlineView*, KFObject* item, KFObject* oldParent, s32 oldIndex, KFObject* newParent,
                  s32 newIndex) override {
        moves.push_back(TreeSource::nameOf(item) + " " + TreeSource::nameOf(oldParent) + "#" +
                        std::to_string(oldIndex) + " -> " + TreeSource::nameOf(newParent) + "#" +
                        std::to_string(newIndex));
    }
};

// Rows of 20: a:0 a1:1 a1x:2 a2:1 b:0 c:0, indented 16 points a level.
TEST_F(KUOutlineViewTest, DropTargetsFollowTheRowAboveAndClimbALevelPer16Points) {
    Outline outline;
    outline.view->expandItem(outline.item("a"), false, false);
    outline.view->expandItem(outline.item("a1"), false, false);
    struct Row {
        float x;
        float y;
        const char* parent;
        s32 index;
        float markerX;
        float markerY;
    };
    // At y 52 the pointer is over a1x, whose indentation is 32. At x 40 the drop stays on that
    // level. At x 5 it climbs, since a1x is a last child, but only to a1's level, because a2 still
    // follows a1. The marker lies on the lower edge of the row, 60, and its x is 16 times the
    // depth.
    const Row rows[] = {
        {40, 52, "a1", 1, 32, 60}, // after a1x among its siblings
        {5, 52, "a", 1, 16, 60},   // left of a last child: one level up, after a1
        {50, 32, "a1", 0, 32, 40}, // right of an expanded item's indentation: into it
        {5, 112, "", 3, 0, 120},   // after the last top-level item
    };
    for (const Row& row : rows) {
        KUOutlineDropTarget target;
        ASSERT_TRUE(outline.view->dropTargetForPoint(KFMakePoint(row.x, row.y), &target)) << row.x << "," << row.y;
        EXPECT_EQ(TreeSource::nameOf(target.parent), row.parent) << row.x << "," << row.y;
        EXPECT_EQ(target.index, row.index) << row.x << "," << row.y;
        EXPECT_EQ(target.marker.x, row.markerX) << row.x << "," << row.y;
        EXPECT_EQ(target.marker.y, row.markerY) << row.x << "," << row.y;
    }
    // Six rows of 20 end at 120, so this point is below them all and yields no target, not even
    // the end of the top level.
    KUOutlineDropTarget none;
    EXPECT_FALSE(outline.view->dropTargetForPoint(KFMakePoint(5, 500), &none));
}

TEST_F(KUOutlineViewTest, MovingARowAsksTheEditingDelegateButNeverIntoItsOwnSubtree) {
    Outline outline;
    MoveLog log;
    outline.view->setOutlineEditingDelegate(&log);
    outline.view->expandItem(outline.item("a"), false, false);
    outline.view->expandItem(outline.item("a1"), false, false);
    // The log only records, so the rows stay a, a1, a1x, a2, b, c and the numbers in all four
    // calls refer to that same order.
    outline.view->moveRow(4, 1);  // b onto the expanded a1: its last child
    outline.view->moveRow(5, 99); // c past the end: after itself among the top level
    outline.view->moveRow(0, 2);  // a under its own grandchild's parent: refused
    outline.view->moveRow(3, 4);  // a2 onto b: where b stands
    // Four calls leave three entries, because moving "a" into its own subtree does not reach the
    // delegate. In the second entry the new index still counts c at its old place, so 3 means just
    // after itself.
    EXPECT_EQ(log.moves, (std::vector<std::string>{"b #1 -> a1#1", "c #2 -> #3", "a2 a#1 -> #1"}));
}

TEST_F(KUOutlineViewTest, ADoubleTapTogglesAnExpandableItemAndActivatesAnyOther) {
    Outline outline;
    ASSERT_TRUE(makeFirstResponder(outline.view));
    // The tap count is set before the touch begins, so the view sees a double tap from the start.
    // The height picks the row, and the flags stand for the keys held down.
    auto doubleTap = [&outline](float y, u32 flags) {
        KUTouch* touch = new KUTouch(outline.view, flags, 10, y);
        touch->setTapCount(2);
        outline.view->touchBegan(touch);
        outline.view->touchEnded(touch);
        EXPECT_EQ(outline.view->forwardedTouch(), nullptr) << "the cell's press ends with the double tap";
        touch->release();
    };
    doubleTap(10, 0x80000);
    EXPECT_EQ(outline.rows(), "a:0 a1:1 a1x:2 a2:1 b:0 c:0") << "the option key expands recursively";
    doubleTap(10, 0);
    EXPECT_EQ(outline.rows(), "a:0 b:0 c:0");
    // With "a" collapsed again y 50 is the row of "c". While "a" was fully open the same point
    // would have met a1x.
    doubleTap(50, 0);
    EXPECT_EQ(outline.source.activations, std::vector<std::string>{"c"});
    makeFirstResponder(nullptr);
}

// Offers one entry for an item, none for empty space.
class MenuTree : public TreeSource {
public:
    std::vector<std::string> prepared;
    void prepareMenu(KUOutlineView*, KUMenu* menu, KFObject* item) override {
        // Requests for empty space are recorded too, with the empty name, so a test can tell an
        // empty menu from a menu that was not asked for.
        prepared.push_back(nameOf(item));
        if (item) {
            menu->addItemWithTitle(KFString(("Rename " + nameOf(item)).c_str()), KFString("rename"), nullptr, nullptr, nullptr);
        }
    }
};

// A row cell with a menu of its own.
class MenuCell : public KUTableCell {
public:
    MenuCell(KUTableView* table, KFObject* menu) : KUTableCell("menuItem", table), mMenu(menu) {}
    KFObject* contextMenuForTouch(KUTouch*) override { return mMenu; }

private:
    // Handed out as it is and not released here, so its owner must outlive the cell.
    KFObject* mMenu;
};

class CellMenuTree : public MenuTree {
public:
    // Stands in for a menu: the test only compares its address, so a plain string object will do.
    KFString own{"own"};
    KUTableCell* cellForItem(KUOutlineView* outline, s32, KFObject*) override {
        // The identifier must be the same one that MenuCell passes to its base, or a used cell
        // would not be found again and a new one would be made each time.
        KUTableCell* cell = outline->dequeueReusableCellWithIdentifier("menuItem");
        return cell ? cell : new MenuCell(outline, &own);
    }
};

// An outline over a menu-offering source, and the menu a touch at a height asks for.
struct MenuOutline {
    // Starts with its own TreeSource, which the constructor replaces with the given one. That
    // source belongs to the test and is declared before this object, so it is destroyed after it.
    Outline outline;
    explicit MenuOutline(TreeSource* source) {
        outline.view->setOutlineDelegate(source);
        outline.view->setOutlineDataSource(source);
        // Brings the rows up to date with the new source at once, since menuAt() sends its touches
        // without stepping a frame.
        outline.view->updateIfNeeded(true);
    }
    ~MenuOutline() { outline.view->setOutlineDelegate(nullptr); }
    KFObject* menuAt(float y) {
        KUTouch* touch = new KUTouch(outline.view, 0, 10, y);
        KFObject* menu = outline.view->contextMenuForTouch(touch);
        touch->release();
        return menu;
    }
};

TEST_F(KUOutlineViewTest, AContextMenuSelectsTheRowAndIsFilledForItsItem) {
    MenuTree source;
    MenuOutline shown(&source);
    KUOutlineView* view = shown.outline.view;
    KFObject* menu = shown.menuAt(30);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, view->contextMenu());
    EXPECT_EQ(TreeSource::nameOf(view->selectedItem()), "b") << "the row under the touch is selected";
    EXPECT_EQ(view->contextMenu()->numberOfItems(), 1u);
    // Compared with the menu of the first touch, this one is filled for "a". The count of one
    // below shows that the entry for "b" did not stay behind.
    EXPECT_EQ(shown.menuAt(10), view->contextMenu()) << "made once and reused";
    EXPECT_EQ(view->contextMenu()->numberOfItems(), 1u) << "emptied before it is filled again";
    EXPECT_EQ(shown.menuAt(150), nullptr) << "below the rows the delegate adds nothing: no menu";
    EXPECT_EQ(source.prepared, (std::vector<std::string>{"b", "a", ""}));
}

TEST_F(KUOutlineViewTest, AViewUnderTheTouchOffersItsOwnMenuFirst) {
    CellMenuTree source;
    MenuOutline shown(&source);
    EXPECT_EQ(shown.menuAt(10), &source.own) << "the row's cell answers first";
    // The delegate was not asked at all: the cell's answer ends the search before the outline
    // prepares its shared menu.
    EXPECT_TRUE(source.prepared.empty());
}

TEST_F(KUOutlineViewTest, InterfaceFilesAndCopiesMakeOutlineViews) {
    // The view is made from its class name, and the copy must be an outline view as well, not a
    // plain table. Both belong to the caller, who releases them.
    KUView* view = createViewOfClass("KUOutlineView", nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->className().cString(), "KUOutlineView");
    KFObject* copy = view->copy();
    EXPECT_STREQ(copy->className().cString(), "KUOutlineView");
    copy->release();
    view->release();
}

class KUOutlineViewDragTest : public UIDrawingTest {};

// Dragged rows travel as their items; a drop right of an item's indentation goes into it, and
// one into the dragged item's own subtree is refused.
TEST_F(KUOutlineViewDragTest, ADropMovesTheDraggedItemsThroughTheEditingDelegate) {
    struct Row {
        const char* dragged;
        float x;
        float y;
        std::vector<std::string> moves;
    };
    const Row rows[] = {
        {"b", 30, 15, {"b #1 -> a#0"}}, // into the expanded a, first
        {"a", 40, 35, {}},              // into a1, inside a itself
    };
    for (const Row& row : rows) {
        KUWindow* window = new KUWindow(0, 0, GLTestContext::width, GLTestContext::height);
        Outline outline;
        MoveLog log;
        outline.view->setOutlineEditingDelegate(&log);
        window->addSubview(outline.view);
        outline.view->expandItem(outline.item("a"), false, false);
        // The selection decides what travels. The touch below starts over the row of "a" in both
        // cases, yet the first one moves "b".
        outline.view->selectItem(outline.item(row.dragged), false);
        ASSERT_TRUE(makeFirstResponder(outline.view));
        KUTouch* touch = new KUTouch(outline.view, 0, 100, 5);
        touch->setDraggingEnabled(true);
        // A move of 10 points from the start is enough to turn the touch into a drag. Only then
        // does it go to the place of the drop.
        touch->setLocation(true, 100, 15);
        ASSERT_TRUE(touch->isDragging()) << row.dragged;
        touch->setLocation(true, row.x, row.y);
        outline.view->draggingUpdated(touch);
        // The marker is shown for the refused drop too. The dragged item's own subtree is ruled
        // out only when the drop is performed.
        EXPECT_TRUE(outline.view->isDropMarkerShown());
        outline.view->performDrop(touch);
        EXPECT_EQ(log.moves, row.moves) << row.dragged;
        EXPECT_EQ(touch->isDragging(), row.moves.empty()) << "accepted only when something moved";
        // An accepted drop has already ended the dragging, while a refused one leaves it running,
        // so it is ended here before the touch is released.
        touch->endDragging(false);
        touch->release();
        makeFirstResponder(nullptr);
        // The outline still holds its reference to the view and releases it at the end of the
        // round, so the view leaves the window before the window goes.
        outline.view->removeFromSuperview();
        window->release();
    }
}

} // namespace
