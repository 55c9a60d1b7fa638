// A table drawn for real on the offscreen context: plain cells are white as views made in code
// are, the selected row shows its fill, the scroll indicator lies over the table's right edge
// while it moves and is gone once it has faded.
#include "ui/KUTableView.h"

#include <utility>
#include <vector>

#include "foundation/KFClipboard.h"
#include "foundation/KFEnvironment.h"
#include "render/KCDrawingFunctions.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KUImageView.h"
#include "ui/KUTouch.h"
#include "ui/KUWindow.h"

namespace {

class KUTableViewDrawingTest : public UIDrawingTest {};

const Rgba kWhite{255, 255, 255, 255};
const Rgba kSelectedFill{0, 102, 255, 255};

class RowSource : public KUTableViewDataSource {
public:
    s32 numberOfRows(KUTableView*) override { return 20; }
    s32 numberOfColumns(KUTableView*) override { return 1; }
    float heightOfRow(KUTableView*, s32) override { return 20; }
    float widthOfColumn(KUTableView*, s32) override { return 200; }
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate) override {
        KUTableCell* cell = table->dequeueReusableCellWithIdentifier("row");
        return cell ? cell : new KUTableCell("row", table);
    }
};

TEST_F(KUTableViewDrawingTest, TheSelectedRowAndTheIndicatorShowAndTheIndicatorFades) {
    KUView* screen = new KUView(0, 0, GLTestContext::width, GLTestContext::height);
    screen->setBackgroundColor(0, 0, 0, 0);
    RowSource source;
    KUTableView* table = new KUTableView();
    table->setAnchor(0, 0);
    table->setSize(200, 100);
    table->setDataSource(&source);
    screen->addSubview(table);
    table->release();
    table->layoutIfNeeded();
    table->selectCoordinate(KUMakeTableCoordinate(1, 0), KUTableSelectionReplace);

    clearFrame();
    screen->updateIfNeeded(true);
    screen->draw();
    writeFrame("table-selected");
    EXPECT_TRUE(rectIs(0, 20, 200, 20, kSelectedFill));
    EXPECT_TRUE(rectIs(0, 0, 200, 20, kWhite));
    EXPECT_TRUE(rectIs(0, 40, 200, 60, kWhite));

    // Half a row down: the selected row moves up and the indicator shows at the right edge.
    table->setContentOffset(0, 10);
    for (int i = 0; i < 20; i++) {
        screen->update(1.0f / 60.0f);
    }
    clearFrame();
    screen->updateIfNeeded(true);
    screen->draw();
    writeFrame("table-indicator");
    EXPECT_TRUE(rectIs(0, 10, 190, 20, kSelectedFill));
    KUImageView* bar = table->verticalIndicator();
    ASSERT_EQ(bar->superview(), screen);
    Rgba middle = readPixel(int(bar->frame().origin.x) + 3, int(bar->frame().origin.y + bar->frame().size.height / 2));
    EXPECT_LT(middle.r, 200) << "the translucent bar darkens the row under it";

    for (int i = 0; i < 60; i++) {
        screen->update(1.0f / 60.0f);
    }
    clearFrame();
    screen->updateIfNeeded(true);
    screen->draw();
    EXPECT_EQ(bar->superview(), nullptr);
    EXPECT_TRUE(rectIs(190, 0, 10, 10, kWhite));
    EXPECT_TRUE(rectIs(194, 40, 6, 60, kWhite));
    screen->release();
}

// A game that ships "KUTableCellSelectedBackgroundImage.png" shows its selected rows with that
// image instead of the blue fill; the lookup is made again for this test and after it.
TEST_F(KUTableViewDrawingTest, ASelectedBackgroundImageReplacesTheFill) {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    KFArray saved;
    saved.addObjectsFromArray(environment->searchPaths(), false);
    environment->addSearchPath(KFString(uiImagePath("selected-background").c_str()));
    KUTableCell::forgetSelectedBackgroundLookup();
    KUView* screen = new KUView(0, 0, GLTestContext::width, GLTestContext::height);
    RowSource source;
    KUTableView* table = new KUTableView();
    table->setAnchor(0, 0);
    table->setSize(200, 100);
    table->setDataSource(&source);
    screen->addSubview(table);
    table->release();
    table->layoutIfNeeded();
    table->selectCoordinate(KUMakeTableCoordinate(2, 0), KUTableSelectionReplace);
    KUTableCell* cell = table->cellAtCoordinate(KUMakeTableCoordinate(2, 0), false);
    ASSERT_NE(dynamic_cast<KUImageView*>(cell->selectedBackgroundView()), nullptr);

    clearFrame();
    screen->updateIfNeeded(true);
    screen->draw();
    writeFrame("table-selected-image");
    EXPECT_TRUE(rectIs(0, 40, 200, 20, Rgba{255, 128, 0, 255}));
    EXPECT_TRUE(rectIs(0, 20, 200, 20, kWhite));
    screen->release();

    environment->removeAllSearchPaths();
    for (u32 i = 0; i < saved.count(); i++) {
        environment->addSearchPath(*static_cast<KFString*>(saved.objectAtIndex(i)));
    }
    KUTableCell::forgetSelectedBackgroundLookup();
}

class MoveRecorder : public KUTableViewEditingDelegate {
public:
    std::vector<std::pair<s32, s32>> moves;
    void tableViewMoveCell(KUTableView*, KUTableCell*, KUTableCoordinate from, KUTableCoordinate to) override {
        moves.push_back({from.row, to.row});
    }
};

// A selected row dragged over the table shows a line at the top of the row under the finger;
// the drop asks the editing delegate to move the row there and the drag ends accepted.
TEST_F(KUTableViewDrawingTest, ADraggedRowShowsTheMarkerLineAndItsDropAsksTheEditingDelegate) {
    KUWindow* window = new KUWindow(0, 0, GLTestContext::width, GLTestContext::height);
    window->setBackgroundColor(0, 0, 0, 0);
    RowSource source;
    MoveRecorder editing;
    KUTableView* table = new KUTableView();
    table->setAnchor(0, 0);
    table->setSize(200, 100);
    table->setDataSource(&source);
    table->setEditingDelegate(&editing);
    window->addSubview(table);
    table->release();
    table->layoutIfNeeded();
    table->selectCoordinate(KUMakeTableCoordinate(1, 0), KUTableSelectionReplace);
    ASSERT_TRUE(makeFirstResponder(table));

    KUTouch* touch = new KUTouch(table, 0, 50, 30);
    touch->setDraggingEnabled(true);
    touch->setLocation(true, 50, 40);
    ASSERT_TRUE(touch->isDragging());
    KFClipboard* clipboard = dynamic_cast<KFClipboard*>(touch->draggedObject());
    ASSERT_NE(clipboard, nullptr);
    KFDictionary* payload =
        dynamic_cast<KFDictionary*>(clipboard->objectForType("com.kolvex.tableViewCellCoordinates"));
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->objectForKey("tableView"), table);
    EXPECT_EQ(payload->objectForKey("row")->intValue(), 1);

    touch->setLocation(true, 50, 85);
    table->draggingEntered(touch);
    EXPECT_TRUE(table->isDropMarkerShown());
    clearFrame();
    window->updateIfNeeded(true);
    window->draw();
    writeFrame("table-drop-marker");
    EXPECT_TRUE(rectIs(0, 79, 200, 2, Rgba{0, 0, 0, 255})) << "the line at the top of row 4";
    EXPECT_TRUE(rectIs(0, 82, 200, 10, kWhite));

    table->performDrop(touch);
    EXPECT_EQ(editing.moves, (std::vector<std::pair<s32, s32>>{{1, 4}}));
    EXPECT_FALSE(touch->isDragging()) << "accepted";
    EXPECT_FALSE(table->isDropMarkerShown());
    EXPECT_EQ(table->dropMarkerView()->superview(), nullptr);

    touch->release();
    makeFirstResponder(nullptr);
    window->release();
}

} // namespace
