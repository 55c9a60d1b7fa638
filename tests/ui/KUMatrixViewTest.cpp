/*
 * Checks how a matrix view lays out, sorts and rebuilds its cells. The helper sets up one small
 * grid of labels, feeds texts in as state dictionaries and reads them back from the cells in index
 * order, so a test can compare a whole grid with one string. Positions are checked before and
 * after a sort, because the two layouts differ. The last test builds its own views with plain
 * cells and counts below one.
 */
#include "ui/KUMatrixView.h"

#include <string>
#include <vector>

#include "foundation/KFDictionary.h"
#include "support/UITestSupport.h"
#include "ui/KULabel.h"

namespace {

// 2 rows × 3 columns of labels of 50 × 20, 4 apart sideways and 2 apart downwards.
struct Matrix {
    KUMatrixView* view = new KUMatrixView();
    Matrix() {
        view->setCellClassName("KULabel");
        view->setNumberOfRows(2);
        view->setNumberOfColumns(3);
        view->setCellSize(50, 20);
        view->setCellSpacing(4, 2);
    }
    ~Matrix() { view->release(); }
    // A null text gives a dictionary without the "text" key. The list may be shorter than the six
    // cells; the tests pass two texts as well.
    void setTexts(const std::vector<const char*>& texts) {
        KFArray states;
        for (const char* text : texts) {
            KFDictionary* state = new KFDictionary();
            if (text) {
                state->setStringForKey(text, "text");
            }
            states.addObject(state);
            state->release();
        }
        view->setCellStates(states);
    }
    // Joins six texts with single spaces, none after the last. The cast holds only while the cell
    // class is KULabel.
    std::string texts() {
        std::string result;
        for (u32 i = 0; i < 6; i++) {
            KULabel* label = static_cast<KULabel*>(view->cellAtIndex(i));
            result += std::string(label->text().cString()) + (i < 5 ? " " : "");
        }
        return result;
    }
};

class KUMatrixViewTest : public UITest {
protected:
    // Labels keep their font and text caches once used.
    void warm() override {
        Matrix matrix;
        matrix.setTexts({"9", "a"});
        matrix.view->sortCellsByKey("text", true, false);
        matrix.view->cellStates();
    }
};

TEST_F(KUMatrixViewTest, CellsLieInRowMajorOrderWithSpacingButTheContentLeavesItOut) {
    Matrix matrix;
    // With three columns, index 4 is row 1, column 1: x = 50 + 4 = 54 and y = 20 + 2 = 22.
    KUView* cell = matrix.view->cellAtIndex(4);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->frame().origin.x, 54);
    EXPECT_EQ(cell->frame().origin.y, 22);
    EXPECT_EQ(cell->frame().size.width, 50);
    // 3 × 50 and 2 × 20; with the gaps it would be 158 × 42.
    EXPECT_EQ(matrix.view->contentSize().width, 150);
    EXPECT_EQ(matrix.view->contentSize().height, 40);
    EXPECT_EQ(matrix.view->cellAtIndex(6), nullptr);
    // The largest u32, so a bounds check that adds to the index first would wrap round.
    EXPECT_EQ(matrix.view->cellAtIndex(u32(-1)), nullptr);
    EXPECT_EQ(matrix.view->subviews().count(), 6u);
}

TEST_F(KUMatrixViewTest, SortingByTextComparesBytesAndPlacesCellsEdgeToEdge) {
    Matrix matrix;
    matrix.setTexts({"9", "10", "b", "a", "9", "2"});
    matrix.view->sortCellsByKey("text", true, false);
    // "1" is a smaller byte than "2", so "10" comes before "2", and digits come before letters.
    // Both 9s stay.
    EXPECT_EQ(matrix.texts(), "10 2 9 9 a b");
    EXPECT_EQ(matrix.view->cellAtIndex(4)->frame().origin.x, 50) << "no spacing after a sort";
    EXPECT_EQ(matrix.view->cellAtIndex(4)->frame().origin.y, 20);
    matrix.view->sortCellsByKey("text", false, false);
    EXPECT_EQ(matrix.texts(), "b a 9 9 2 10");
}

TEST_F(KUMatrixViewTest, CellStatesRoundTripAndANewClassDropsTheCells) {
    Matrix matrix;
    // Four cells get no state here, yet one comes back for each of the six.
    matrix.setTexts({"one", "two"});
    KFArray states = matrix.view->cellStates();
    ASSERT_EQ(states.count(), 6u);
    KFDictionary* second = static_cast<KFDictionary*>(states.objectAtIndex(1));
    EXPECT_STREQ(static_cast<KFString*>(second->objectForKey("text"))->cString(), "two");
    KUView* old = matrix.view->cellAtIndex(0);
    matrix.view->setCellClassName("KUView");
    // The old cells go at once; the next cellAtIndex makes one of the new class.
    EXPECT_EQ(matrix.view->subviews().count(), 0u);
    EXPECT_STREQ(matrix.view->cellAtIndex(0)->className().cString(), "KUView");
    EXPECT_NE(matrix.view->cellAtIndex(0), old);
}

TEST_F(KUMatrixViewTest, NegativeCountsLayOutNothing) {
    struct Row {
        s32 rows;
        s32 columns;
    };
    // -2 × -3 is 6, so testing the product alone would let that row through.
    const Row rows[] = {{-1, 3}, {2, -3}, {-2, -3}, {0, 5}};
    for (const Row& row : rows) {
        KUMatrixView view;
        view.setCellClassName("KUView");
        view.setCellSize(10, 10);
        view.setNumberOfRows(row.rows);
        view.setNumberOfColumns(row.columns);
        EXPECT_EQ(view.cellAtIndex(0), nullptr) << row.rows << " × " << row.columns;
        EXPECT_EQ(view.contentSize().width * view.contentSize().height, 0.0f);
    }
}

} // namespace
