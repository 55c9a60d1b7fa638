/*
 * These tests drive a real AmountView inside a host window and check the amount it holds, the row
 * its table shows and what it tells its delegate. The fixture builds the picker, and a recorder
 * gathers the reported amounts in order. Tests set the bounds first, then change the amount
 * through the picker's own calls, a simulated drag or a direct scroll callback, and compare
 * amount, scroll offset and record. Row n sits at an offset of n × 32 points because a row is as
 * high as the picker.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/platform/KFPlatform.h"
#include "game/menus/AmountView.h"
#include "game/menus/AmountViewDelegate.h"
#include "support/OverlayTestSupport.h"
#include "ui/KULabel.h"
#include "ui/KUTableCell.h"
#include "ui/KUTouch.h"

using namespace overlaytest;

namespace {

// Reads the amount back from the picker during the callback, so a report sent before the new
// amount was stored would record the old one. Repeats are kept, which lets tests count the
// reports.
class AmountRecorder : public AmountViewDelegate {
public:
    void amountDidChange(AmountView* amountView) override { amounts.push_back(amountView->amount()); }
    std::vector<s32> amounts;
};

// A picker of 80 × 32 at (80, 64) on the 240 × 160 host, on a dark panel so the rows show.
class AmountViewTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        mHost = openHostWindow();
        mPicker = new AmountView();
        mPicker->setOrigin(80, 64);
        mPicker->setSize(80, 32);
        mPicker->setBackgroundColor(0.1f, 0.1f, 0.3f, 1.0f);
        mPicker->setDelegate(&mRecorder);
        mHost->view()->addSubview(mPicker);
        // The host's view holds its own reference after addSubview, so the raw pointer stays
        // usable while the picker is in that view.
        mPicker->release();
    }
    void TearDown() override {
        // dragBy leaves the clock overridden, and the override is static, so it is reset here to
        // keep it out of the next test.
        KFPlatform::setTimeOverride(-1.0);
        OverlayTest::TearDown();
    }
    // Clears the record last, so tests see only what is reported after the bounds are in place.
    void setBounds(s32 minimum, s32 maximum) {
        mPicker->setMinimum(minimum);
        mPicker->setMaximum(maximum);
        step();
        mRecorder.amounts.clear();
    }
    std::string rowText(s32 row) {
        KUTableCell* cell = mPicker->tableView()->cellAtCoordinate(KUMakeTableCoordinate(row, 0), true);
        KULabel* label = cell ? dynamic_cast<KULabel*>(cell->viewWithObjectID("amountLabel")) : nullptr;
        return label ? text(label->text()) : "<none>";
    }
    float offset() const { return mPicker->tableView()->contentOffset().y; }

    // A finger drags the strip up in half-point moves, 1/60 s apart, until the strip has
    // turned `rows` rows, then lifts; the frames run until the paging has settled.
    void dragBy(float rows) {
        KUTableView* table = mPicker->tableView();
        double time = 1000.0;
        KFPoint start = transformPoint(KFMakePoint(40, 16), table->transformToRoot());
        KFPlatform::setTimeOverride(time);
        KUTouch* touch = new KUTouch(table, 0, start.x, start.y);
        table->touchBegan(touch);
        float y = start.y;
        // The strip's own offset ends the drag, not the finger's distance, so travel that does not
        // scroll is made up for. The cap of 400 moves, 200 points of travel, stops a strip that
        // never follows.
        for (int i = 0; i < 400 && offset() < rows * 32.0f; i++) {
            time += kStep;
            KFPlatform::setTimeOverride(time);
            y -= 0.5f;
            touch->setLocation(true, start.x, y);
            touch->view()->touchMoved(touch);
        }
        EXPECT_NEAR(offset(), rows * 32.0f, 1.01f);
        touch->view()->touchEnded(touch);
        touch->release();
        // The clock and the frames advance together, for at most 600 frames, so a paging that
        // never settles fails the check below instead of hanging.
        for (int i = 0; i < 600 && table->isScrollAnimating(); i++) {
            time += kStep;
            KFPlatform::setTimeOverride(time);
            step();
        }
        EXPECT_FALSE(table->isScrollAnimating());
    }

    HostController* mHost = nullptr;
    AmountView* mPicker = nullptr;
    AmountRecorder mRecorder;
};

} // namespace

TEST_F(AmountViewTest, ZeroToZeroIsOneRowAndAnAmountOfOneClampsToZeroAndTells) {
    setBounds(0, 0);
    EXPECT_EQ(mPicker->tableView()->numberOfRows(), 1);
    EXPECT_EQ(rowText(0), "x0");
    mPicker->setAmount(1);
    EXPECT_EQ(mPicker->amount(), 0);
    EXPECT_EQ(mRecorder.amounts, std::vector<s32>{0});
}

TEST_F(AmountViewTest, SteppingPastTheBoundsStaysAndStillTells) {
    setBounds(1, 5);
    EXPECT_EQ(mPicker->tableView()->numberOfRows(), 5);
    EXPECT_EQ(rowText(4), "x5");
    mPicker->setAmount(5);
    mPicker->changeAmountBy(1);
    EXPECT_EQ(mPicker->amount(), 5);
    mPicker->setAmount(5);
    mPicker->changeAmountBy(-1);
    mPicker->setAmount(-7);
    mPicker->changeAmountBy(-1);
    // A request is compared with the current amount before it is clamped: at 5, asking for 6
    // clamps to 5 and tells, while asking for 5 tells nothing. Likewise -7 clamps to 1 and tells,
    // and the step from 1 to 0 tells 1 again.
    EXPECT_EQ(mRecorder.amounts, (std::vector<s32>{5, 5, 4, 1, 1})) << "the same amount again tells nothing";
    EXPECT_EQ(offset(), 0.0f);
    mPicker->setAmount(3);
    EXPECT_EQ(offset(), 64.0f) << "the strip shows the amount's row";
}

TEST_F(AmountViewTest, BoundsAtTheEndsOfTheRangeCountTheirRowsWithoutOverflow) {
    // Crossed bounds (5 to 4) give no rows, and the full s32 range, whose count of 2^32 does not
    // fit in an s32, is held to 100.
    struct Case {
        s32 minimum, maximum, rows;
    } cases[] = {
        {0, 99, 100}, {5, 4, 0}, {-2147483647 - 1, 2147483647, 100}, {2147483647, 2147483647, 1}};
    for (const Case& c : cases) {
        mPicker->setMinimum(c.minimum);
        mPicker->setMaximum(c.maximum);
        EXPECT_EQ(mPicker->numberOfRows(mPicker->tableView()), c.rows) << c.minimum << ".." << c.maximum;
    }
    // Both bounds are 2147483647 after the last case, so even the largest step down has to end
    // there.
    mPicker->changeAmountBy(-2147483647 - 1);
    EXPECT_EQ(mPicker->amount(), 2147483647);
}

// The table keeps a record per row: bounds of billions of values give the strip a stretch of
// 100 rows around the amount, which moves along as the amount leaves it.
TEST_F(AmountViewTest, WideBoundsHoldAStretchOfRowsThatFollowsTheAmount) {
    setBounds(0, 2147483646);
    step();
    EXPECT_EQ(mPicker->tableView()->numberOfRows(), 100);
    struct Case {
        s32 amount;
        s32 row;
    } cases[] = {{2147483646, 99}, {2147483600, 53}, {1000000, 50}, {1000001, 51}, {3, 3}, {0, 0}};
    // The order matters, as each case starts from the stretch the last one left. 2147483646 puts
    // the stretch at 2147483547 and up, so 2147483600 is row 53 without a move. 1000000 lies
    // outside and lands in the middle, row 50, and 3 finds the stretch stopped at the minimum, so
    // its row is 3.
    for (const Case& c : cases) {
        mPicker->setAmount(c.amount);
        step();
        EXPECT_EQ(mPicker->amount(), c.amount);
        EXPECT_EQ(mPicker->tableView()->numberOfRows(), 100) << c.amount;
        EXPECT_EQ(mPicker->tableView()->selectedCoordinateAtIndex(0).row, c.row) << c.amount;
        EXPECT_EQ(offset(), c.row * 32.0f) << c.amount;
        EXPECT_EQ(rowText(c.row), "x" + std::to_string(c.amount));
    }
    mPicker->setAmount(2147483646);
    // 2147483546 is one below the first row of the stretch that ends at the maximum, so this step
    // has to move it.
    mPicker->changeAmountBy(-100);
    EXPECT_EQ(mPicker->amount(), 2147483546);
    EXPECT_EQ(rowText(mPicker->tableView()->selectedCoordinateAtIndex(0).row), "x2147483546");
}

// Rounded to the nearest row, halves away from zero, as the paging settles.
TEST_F(AmountViewTest, ADragEndingBetweenRowsSettlesOnTheNearestRowAndReportsIt) {
    struct Case {
        float rows;
        s32 amount;
    } cases[] = {{1.4f, 2}, {1.5f, 3}, {2.7f, 4}};
    for (const Case& c : cases) {
        setBounds(1, 9);
        mPicker->tableView()->setContentOffset(0, 0);
        // Cleared again so that anything reported by rewinding the strip is not taken for the
        // drag's result.
        mRecorder.amounts.clear();
        dragBy(c.rows);
        EXPECT_EQ(mPicker->amount(), c.amount) << c.rows;
        EXPECT_NEAR(offset(), (c.amount - 1) * 32.0f, 0.3f) << c.rows;
        ASSERT_FALSE(mRecorder.amounts.empty());
        EXPECT_EQ(mRecorder.amounts.back(), c.amount) << c.rows;
    }
}

TEST_F(AmountViewTest, AStripWithoutHeightReadsAsNotScrolled) {
    setBounds(2, 9);
    mPicker->setSize(80, 0);
    // With a height of zero an offset cannot be turned into a row, so the strip must read as row
    // 0, the minimum of 2.
    mPicker->scrollViewDidScroll(mPicker->tableView());
    EXPECT_EQ(mPicker->amount(), 2);
    EXPECT_EQ(mRecorder.amounts, std::vector<s32>{2});
}

TEST_F(AmountViewTest, TheRowFillsThePickerInWhiteWithItsShadow) {
    setBounds(1, 20);
    mPicker->setAmount(12);
    step(2);
    writeFrame("amount-picker");
    // Only the one row shows: the panel around the picker is the host's green.
    EXPECT_EQ(readPixel(2 * 80 - 2, 2 * 80), (Rgba{51, 153, 51, 255}));
    int white = 0, shadow = 0;
    for (int y = 2 * 64; y < 2 * 96; y++) {
        for (int x = 2 * 80; x < 2 * 160; x++) {
            Rgba p = readPixel(x, y);
            white += p.r > 240 && p.g > 240 && p.b > 240;
            // The panel is about (26, 26, 77) in bytes, so these limits count only pixels darker
            // than it, and the blue above zero leaves out pure black.
            shadow += p.r < 20 && p.g < 20 && p.b < 60 && p.b > 0;
        }
    }
    EXPECT_GT(white, 40) << "\"x12\" in white";
    EXPECT_GT(shadow, 10) << "its shadow a pixel below";
    EXPECT_EQ(rowText(11), "x12");
}
