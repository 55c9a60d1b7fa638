// A table drawn for real on the offscreen context: plain cells are white as views made in code
// are, the selected row shows its fill, the scroll indicator lies over the table's right edge
// while it moves and is gone once it has faded.
#include "ui/KUTableView.h"

#include "foundation/KFEnvironment.h"
#include "render/KCDrawingFunctions.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KUImageView.h"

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

} // namespace
