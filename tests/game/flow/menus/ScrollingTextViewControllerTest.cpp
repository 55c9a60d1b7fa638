/*
 * Drives the scrolling credits frame by frame over a host controller and checks how text becomes
 * rows, how rows move and when the credits leave. A test hands its text to present(), which ties
 * the dismissal cue to a Lua function that counts in "ended", then runs frames and reads the row
 * views, the host's children or the drawn pixels. Layout is measured in points on a screen 240
 * wide and 160 high, while pixel reads use twice those values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/flow/ScriptHandler.h"
#include "game/menus/ScrollingTextViewController.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/OverlayTestSupport.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"

using namespace overlaytest;

namespace {

const Rgba kBlack{0, 0, 0, 255};

class ScrollingTextTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        mHost = openHostWindow();
        makeFirstResponder(mHost);
        // The counter and its function must exist before present() names the function for the cue.
        ASSERT_TRUE(maptest::runLua("ended = 0\nfunction onCreditsEnd(credits) ended = ended + 1 end\n"));
    }

    // Drops the reference each credits object was created with. Until then a test can still ask
    // dismissed credits for their rows and parent.
    void TearDown() override {
        for (ScrollingTextViewController* credits : mShown)
            credits->release();
        OverlayTest::TearDown();
    }

    // Presented over the host, with the cue counted in "ended"; the test keeps them until it
    // ends, to look at them after they have gone. A null text leaves the credits without one.
    ScrollingTextViewController* present(const char* text) {
        ScrollingTextViewController* credits = new ScrollingTextViewController();
        // Recorded before anything else is done with it, so TearDown releases it even when a test
        // stops at a failed assertion.
        mShown.push_back(credits);
        if (text)
            credits->setText(KFString(text));
        credits->scriptHandler()->setFunctionForCue(KFString("onCreditsEnd"), KFString("onDismiss"), nullptr);
        mHost->presentViewController(credits, true);
        return credits;
    }
    // Frames without drawing: the long runs only need the motion.
    void advance(int frames) {
        for (int i = 0; i < frames; i++)
            mWindow->update(kStep);
    }
    static KUView* row(ScrollingTextViewController* credits, u32 index) {
        return static_cast<KUView*>(credits->rowViews()->objectAtIndex(index));
    }
    // Credits that have no row list yet count as having zero rows.
    static u32 rowCount(ScrollingTextViewController* credits) {
        return credits->rowViews() ? credits->rowViews()->count() : 0;
    }
    // Dismissed credits no longer have the host as parent, which is how the tests tell that they
    // have left.
    bool presented(ScrollingTextViewController* credits) const {
        return credits->parentViewController() == mHost;
    }
    static double ended() { return maptest::luaNumber("ended"); }

    HostController* mHost = nullptr;
    std::vector<ScrollingTextViewController*> mShown;
};

} // namespace

TEST_F(ScrollingTextTest, LinesEndAtLineFeedsOnlyAndAFinalOneStartsNoLine) {
    // A line feed closes the line before it, so "\n" is one blank line and "One\nTwo\n" is two.
    // Blank lines in the middle count, and "\r\n" breaks once, not twice.
    struct Case {
        const char* text;
        u32 lines;
    } cases[] = {{"", 0},           {"\n", 1},         {"One", 1}, {"One\nTwo\n", 2},
                 {"One\n\nTwo", 3}, {"One\r\nTwo", 2}, {"\n\n", 2}};
    ScrollingTextViewController credits;
    for (const Case& c : cases) {
        credits.setText(KFString(c.text));
        EXPECT_EQ(credits.lineCount(), c.lines) << c.text;
        // One controller takes all the texts in turn, and each must leave reading at its first
        // line.
        EXPECT_EQ(credits.nextLineIndex(), 0u) << c.text;
    }
}

TEST_F(ScrollingTextTest, AnEmptyOrMissingTextEndsOnTheFirstFrameAndTellsTheCueOnce) {
    for (const char* text : {"", static_cast<const char*>(nullptr)}) {
        // Both rounds share one Lua state, so the count starts again for each.
        ASSERT_TRUE(maptest::runLua("ended = 0"));
        ScrollingTextViewController* credits = present(text);
        EXPECT_FALSE(mHost->view()->isUserInputEnabled()) << "the credits hold the map's input";
        step();
        EXPECT_EQ(ended(), 1.0) << "the credits end on the first frame";
        EXPECT_EQ(rowCount(credits), 0u);
        step();
        EXPECT_FALSE(presented(credits)) << "and have left by the next";
        // Half a second more, long enough to catch a cue that repeats.
        advance(30);
        EXPECT_EQ(ended(), 1.0) << "the cue fires once";
        EXPECT_TRUE(mHost->view()->isUserInputEnabled()) << "the map takes input again";
    }
}

TEST_F(ScrollingTextTest, ALineFeedAloneShowsOneBlankRowThatScrollsOffThenTheCreditsEnd) {
    ScrollingTextViewController* credits = present("\n");
    step();
    ASSERT_EQ(rowCount(credits), 1u);
    KULabel* label = dynamic_cast<KULabel*>(row(credits, 0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(text(label->text()), "");
    // 8 points of margin on either side of 224 fill the 240-point width, and y 160 places the row
    // just below the visible area.
    EXPECT_EQ(label->size().width, 224.0f);
    EXPECT_EQ(label->size().height, 16.0f);
    EXPECT_EQ(label->origin().x, 8.0f);
    EXPECT_EQ(label->origin().y, 160.0f);
    EXPECT_EQ(label->textAlignment(), 1u);
    // 176 pixels to leave the top at 12 a second: 14 2/3 seconds.
    advance(875);
    // At 0.2 points a frame, 875 frames lift the row 175 points, leaving one point of it on
    // screen. Five more frames clear it, and the ten below include time to leave.
    EXPECT_TRUE(presented(credits));
    EXPECT_EQ(ended(), 0.0);
    advance(10);
    EXPECT_FALSE(presented(credits));
    EXPECT_EQ(ended(), 1.0);
}

TEST_F(ScrollingTextTest, AnImageCommandShowsTheTextureCentredAndOtherCommandsNothing) {
    // The command needs its exact word, a space and the name of a texture that loads; failing any
    // of these, the line adds no row.
    struct Case {
        const char* line;
        bool shows;
    } cases[] = {{"@img CreditsLogo.png", true},
                 {"@imgCreditsLogo.png", false},
                 {"@img", false},
                 {"@picture CreditsLogo.png", false},
                 {"@img NoSuchImage.png", false}};
    for (const Case& c : cases) {
        ScrollingTextViewController* credits = present(c.line);
        // Credits without a row end on the first frame and are gone by the second, so two frames
        // settle either outcome.
        step(2);
        ASSERT_EQ(rowCount(credits), c.shows ? 1u : 0u) << c.line;
        EXPECT_EQ(presented(credits), c.shows) << c.line;
        if (!c.shows)
            continue;
        KUImageView* image = dynamic_cast<KUImageView*>(row(credits, 0));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size().width, 96.0f);
        EXPECT_EQ(image->size().height, 40.0f);
        // Centred: (240 - 96) / 2 = 72.
        EXPECT_EQ(image->origin().x, 72.0f);
        // Only credits with a row are still up here; they must go before the next case presents
        // its own.
        mHost->dismissAllViewControllers(false);
    }
}

TEST_F(ScrollingTextTest, OnAnEmptyScreenACommandWithoutARowEndsTheCreditsThoughLinesFollow) {
    ScrollingTextViewController* credits = present("@img\nStill here");
    step(2);
    EXPECT_FALSE(presented(credits));
    // The command line was consumed, but "Still here" was never reached.
    EXPECT_EQ(credits->nextLineIndex(), 1u);
    EXPECT_EQ(rowCount(credits), 0u);
    EXPECT_EQ(ended(), 1.0);
}

// Each row enters as soon as the one above has cleared the bottom edge and sits right below
// it; a command between them that shows nothing leaves no gap either.
TEST_F(ScrollingTextTest, RowsRiseAt12PixelsASecondAndFollowWithoutGaps) {
    // Unlike a command on an empty screen, "@bogus" comes while earlier rows are still visible, so
    // the credits carry on past it.
    ScrollingTextViewController* credits = present("One\nTwo\n@bogus\nThree\n@img CreditsLogo.png\nFour");
    step();
    ASSERT_EQ(rowCount(credits), 1u);
    advance(60);
    EXPECT_NEAR(row(credits, 0)->origin().y, 148.0f, 0.01f);
    // After 12 points of rise the 16-point first row still crosses the bottom edge, so no second
    // row has entered.
    u32 seen = 1;
    // With the 60 frames before it, this makes 780 frames, or 156 points: the first row only
    // reaches y 4. No row leaves during the loop, so a larger count means a new one entered.
    for (int frame = 0; frame < 60 * 12; frame++) {
        advance(1);
        u32 count = rowCount(credits);
        for (u32 i = 0; i + 1 < count; i++) {
            KFRect above = row(credits, i)->frame();
            ASSERT_NEAR(row(credits, i + 1)->origin().y, above.origin.y + above.size.height, 0.001f)
                << "frame " << frame;
        }
        if (count > seen) {
            // The newest row is last, so count - 2 is the one it follows.
            KFRect above = row(credits, count - 2)->frame();
            EXPECT_LT(above.origin.y + above.size.height, 160.0f);
            // A frame a line: a command line that shows nothing holds the next row back one frame.
            EXPECT_GT(above.origin.y + above.size.height, 160.0f - 0.41f) << "entered late, frame " << frame;
        }
        seen = count;
    }
    // Commands count as lines too, shown or not.
    EXPECT_EQ(credits->nextLineIndex(), 6u);
}

TEST_F(ScrollingTextTest, TheCreditsDrawWhiteTextAndTheLogoOnBlack) {
    present("@img CreditsLogo.png\nTHE END");
    stepFor(6.0f);
    writeFrame("credits");
    // These are pixels, so the strip is the top 10 points, which nothing has reached yet.
    EXPECT_TRUE(rectIs(0, 0, 480, 20, kBlack));
    // The logo entered at the bottom (y 160) and rose 72 pixels: its frame is at (72, 88).
    EXPECT_TRUE(pixelNear(2 * 72 + 1, 2 * 88 + 1, Rgba{249, 175, 20, 255}, 2));
    // "THE END" follows 40 pixels below, on a 16-pixel row.
    int white = 0;
    for (int y = 2 * 128; y < 2 * 144; y++) {
        for (int x = 0; x < 480; x++) {
            Rgba p = readPixel(x, y);
            // All three channels must be bright, which keeps coloured pixels such as the logo's
            // orange out of the count.
            white += p.r > 200 && p.g > 200 && p.b > 200;
        }
    }
    EXPECT_GT(white, 40);
    EXPECT_EQ(readPixel(2, 2 * 136), kBlack) << "the row's own background is clear";
}

// A line wider than the screen stays on its own row: its letters fill that row's band and none
// spill into the blank row below it.
TEST_F(ScrollingTextTest, ALineWiderThanTheScreenFitsOnItsOwnRow) {
    // The first line feed ends the long line and the other two make blank rows, so any text that
    // spilled over would show up in an empty band.
    ScrollingTextViewController* credits =
        present("Lantern lighting, rope work and cavern maps by the Derwent guild\n\n\n");
    stepFor(4.0f);
    drawFrame();
    writeFrame("credits-long-line");
    // The blank row must have entered, or the check below it would prove nothing.
    ASSERT_GE(rowCount(credits), 2u);
    KFRect band = row(credits, 0)->frame();
    // Takes a band in points and counts its near-white pixels across the full width.
    auto whiteIn = [](float top, float bottom) {
        int white = 0;
        for (int y = int(2 * top); y < int(2 * bottom); y++) {
            for (int x = 0; x < 480; x++) {
                Rgba p = readPixel(x, y);
                white += p.r > 200 && p.g > 200 && p.b > 200;
            }
        }
        return white;
    };
    EXPECT_GT(whiteIn(band.origin.y, band.origin.y + band.size.height), 40) << "the line on its row";
    EXPECT_EQ(whiteIn(band.origin.y + band.size.height, band.origin.y + 2 * band.size.height), 0)
        << "nothing wrapped into the row below";
    // Start values beyond any pixel row, so the first bright pixel replaces both. The count on
    // this band has already checked that there are some.
    int top = 10000, bottom = -1;
    for (int y = int(2 * band.origin.y); y < int(2 * (band.origin.y + band.size.height)); y++) {
        for (int x = 0; x < 480; x++) {
            Rgba p = readPixel(x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // The bright rows span at most 19 of the band's 32 pixels, too few for two lines of letters.
    EXPECT_LE(bottom - top, 2 * 9) << "one line, not two squeezed into the row";
}
