// A table drawn for real on the offscreen context: plain cells are white as views made in code
// are, the selected row shows its fill, the scroll indicator lies over the table's right edge
// while it moves, beside the chosen row's frame, and is gone once it has faded.
#include "ui/KUTableView.h"

#include <utility>
#include <vector>

#include "foundation/KFClipboard.h"
#include "foundation/KFEnvironment.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KUTouch.h"
#include "ui/KUWindow.h"

namespace {

class KUTableViewDrawingTest : public UIDrawingTest {
protected:
    // Frames of updates at 60 a second, then the screen drawn on a cleared frame.
    static void stepAndDraw(KUView* screen, int frames) {
        for (int i = 0; i < frames; i++) {
            screen->update(1.0f / 60.0f);
        }
        clearFrame();
        screen->updateIfNeeded(true);
        screen->draw();
    }
};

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

// A 200 x 100 table at the screen's top left (the screen holds it), laid out with a row chosen.
KUTableView* chosenTable(KUView* screen, KUTableViewDataSource* source, s32 chosen) {
    KUTableView* table = new KUTableView();
    table->setAnchor(0, 0);
    table->setSize(200, 100);
    table->setDataSource(source);
    screen->addSubview(table);
    table->release();
    table->layoutIfNeeded();
    table->selectCoordinate(KUMakeTableCoordinate(chosen, 0), KUTableSelectionReplace);
    return table;
}

TEST_F(KUTableViewDrawingTest, TheSelectedRowAndTheIndicatorShowAndTheIndicatorFades) {
    KUView* screen = new KUView(0, 0, GLTestContext::width, GLTestContext::height);
    screen->setBackgroundColor(0, 0, 0, 0);
    RowSource source;
    KUTableView* table = chosenTable(screen, &source, 1);

    stepAndDraw(screen, 0);
    writeFrame("table-selected");
    EXPECT_TRUE(rectIs(0, 20, 200, 20, kSelectedFill));
    EXPECT_TRUE(rectIs(0, 0, 200, 20, kWhite));
    EXPECT_TRUE(rectIs(0, 40, 200, 60, kWhite));

    // Half a row down: the selected row moves up and the indicator shows at the right edge.
    table->setContentOffset(0, 10);
    stepAndDraw(screen, 20);
    writeFrame("table-indicator");
    EXPECT_TRUE(rectIs(0, 10, 190, 20, kSelectedFill));
    KUImageView* bar = table->verticalIndicator();
    ASSERT_EQ(bar->superview(), screen);
    Rgba middle = readPixel(int(bar->frame().origin.x) + 3, int(bar->frame().origin.y + bar->frame().size.height / 2));
    EXPECT_LT(middle.r, 200) << "the translucent bar darkens the row under it";

    stepAndDraw(screen, 60);
    EXPECT_EQ(bar->superview(), nullptr);
    EXPECT_TRUE(rectIs(190, 0, 10, 10, kWhite));
    EXPECT_TRUE(rectIs(194, 40, 6, 60, kWhite));
    screen->release();
}

// A chosen row's frame: a rim of its own colour around a fill, as the menus' plates are.
const Rgba kRim{200, 160, 40, 255};
const Rgba kRimFill{0, 0, 160, 255};

class FramedRowSource : public RowSource {
public:
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate) override {
        KUTableCell* cell = table->dequeueReusableCellWithIdentifier("framed");
        if (cell) {
            return cell;
        }
        cell = new KUTableCell("framed", table);
        KFSize size = cell->size();
        KUView* frame = solidView(nullptr, 0, 0, size.width, size.height, kRim);
        frame->setAutoresizingMask(KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleHeight);
        KUView* fill = solidView(frame, 2, 2, size.width - 4, size.height - 4, kRimFill);
        fill->setAutoresizingMask(KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleHeight);
        cell->setSelectedBackgroundView(frame);
        frame->release();
        return cell;
    }
};

// However the rows come to move (the offset set, a key stepping past the last row shown, a row
// chosen and scrolled to), the bar that shows over the table's right edge leaves the chosen
// row's frame whole: its right rim stands just left of the bar. Once the bar has faded the frame
// reaches the row's end again.
TEST_F(KUTableViewDrawingTest, TheBarLeavesTheChosenRowsFrameWholeHoweverTheRowsMove) {
    struct Way {
        const char* name;
        s32 chosen;
        void (*move)(KUTableView* table);
    } const ways[] = {
        {"the offset set", 1, [](KUTableView* table) { table->setContentOffset(0, 10); }},
        {"a key past the last row shown", 4,
         [](KUTableView* table) {
             table->keyDown(KUKeyDownArrow, 0);
             table->keyUp(KUKeyDownArrow, 0);
         }},
        {"a row chosen and scrolled to", 1,
         [](KUTableView* table) {
             table->selectCoordinateAndScroll(KUMakeTableCoordinate(8, 0), KUTableScrollBottom, false,
                                              KUTableSelectionReplace);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        KUView* screen = new KUView(0, 0, GLTestContext::width, GLTestContext::height);
        screen->setBackgroundColor(0, 0, 0, 0);
        FramedRowSource source;
        KUTableView* table = chosenTable(screen, &source, way.chosen);
        way.move(table);
        stepAndDraw(screen, 20);
        writeFrame("table-bar-beside-frame");
        KUImageView* bar = table->verticalIndicator();
        ASSERT_EQ(bar->superview(), screen) << "the bar shows while the rows move";
        ASSERT_EQ(table->numberOfSelectedCoordinates(), 1u);
        KUTableCell* chosen = table->selectedCellAtIndex(0);
        ASSERT_NE(chosen, nullptr);
        KFRect row = chosen->convertRectToView(KFMakeRect(0, 0, chosen->size().width, chosen->size().height), screen);
        ASSERT_GE(row.origin.y, 0.0f) << "the chosen row shows whole";
        ASSERT_LE(row.origin.y + row.size.height, 100.0f) << "the chosen row shows whole";
        int barLeft = int(bar->frame().origin.x);
        int middle = int(row.origin.y) + 4;
        EXPECT_EQ(barLeft, 194);
        EXPECT_TRUE(rectIs(barLeft - 2, middle, 2, 12, kRim)) << "the frame's right rim stands beside the bar";
        EXPECT_TRUE(rectIs(2, middle, barLeft - 4, 12, kRimFill)) << "the fill inside the rims";
        Rgba underBar = readPixel(barLeft + 3, int(bar->frame().origin.y + bar->frame().size.height / 2));
        EXPECT_LT(underBar.r, 200) << "the bar itself shows";

        for (int i = 0; i < 600 && bar->superview(); i++) {
            screen->update(1.0f / 60.0f);
        }
        stepAndDraw(screen, 0);
        ASSERT_EQ(bar->superview(), nullptr) << "motion " << table->motionState();
        EXPECT_TRUE(rectIs(198, middle, 2, 12, kRim)) << "the whole frame again once the bar has gone";
        EXPECT_TRUE(rectIs(2, middle, 196, 12, kRimFill));
        screen->release();
    }
}

// A game that ships "KUTableCellSelectedBackgroundImage.png" shows its selected rows with that
// image instead of the blue fill; the lookup is made again for this test and after it.
TEST_F(KUTableViewDrawingTest, ASelectedBackgroundImageReplacesTheFill) {
    SelectionImageOnSearchPath image;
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
    KUImageView* plate = dynamic_cast<KUImageView*>(cell->selectedBackgroundView());
    ASSERT_NE(plate, nullptr);
    // The picture the game prepares by name (its stretch insets set once), not a copy of its own
    // that reads and uploads the file a second time.
    EXPECT_EQ(plate->image(), KGTexture::textureNamed("KUTableCellSelectedBackgroundImage.png"));

    clearFrame();
    screen->updateIfNeeded(true);
    screen->draw();
    writeFrame("table-selected-image");
    EXPECT_TRUE(rectIs(0, 40, 200, 20, Rgba{255, 128, 0, 255}));
    EXPECT_TRUE(rectIs(0, 20, 200, 20, kWhite));
    screen->release();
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
