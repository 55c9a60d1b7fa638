/*
 * Checks a bar whose width is shared by two image views: the progress view takes the left part,
 * the track view the rest, and each shows the matching part of its own image. Most tests put a
 * fraction into a dictionary, build the bar from it, size it and lay it out, then read back
 * frames, image regions or archived state. The last test draws the bar inside a root view and
 * reads pixels, so it also depends on the colours of the shipped images.
 */
#include "ui/KUProgressBar.h"

#include <cmath>
#include <string>

#include "foundation/KFDictionary.h"
#include "graphics/KGTexture.h"
#include "support/UIDrawingTestSupport.h"
#include "support/UITestSupport.h"
#include "ui/KUImageView.h"
#include "ui/KUViewClassRegistry.h"

namespace {

// The bar's images come from the shipped resources, so every test runs on the GL context.
class KUProgressBarTest : public UIDrawingTest {};

// A missing key and a value of another type both give an empty string, so a wrong archive fails
// the comparison instead of crashing on a null pointer.
std::string stringIn(const KFDictionary& state, const char* key) {
    KFObject* value = state.objectForKey(key);
    return value && value->objectType() == KFObjectTypeString ? static_cast<KFString*>(value)->cString() : "";
}

// These are the colours inside the two images, clear of their outline. They have to change
// together with the shipped images.
const Rgba kProgressInside{64, 176, 88, 255};
const Rgba kTrackInside{48, 48, 60, 255};

// The caller owns the returned bar and must release it. Layout has already run, so the frames can
// be read at once.
KUProgressBar* barWithProgress(float progress, float width, float height) {
    KFDictionary state;
    state.setFloatForKey(progress, "progress");
    KUProgressBar* bar = new KUProgressBar(&state);
    bar->setSize(width, height);
    bar->layoutIfNeeded();
    return bar;
}

void expectRect(KFRect rect, float x, float y, float width, float height, const char* what) {
    EXPECT_FLOAT_EQ(rect.origin.x, x) << what;
    EXPECT_FLOAT_EQ(rect.origin.y, y) << what;
    EXPECT_FLOAT_EQ(rect.size.width, width) << what;
    EXPECT_FLOAT_EQ(rect.size.height, height) << what;
}

TEST_F(KUProgressBarTest, TheSplitRoundsHalvesAwayAndEachViewShowsItsShareOfItsImage) {
    // Both shipped images are 64 × 12 points.
    struct Row {
        float progress, width;
        float split;
    };
    // The products that end in a half go up: 0.5 × 101 = 50.5 gives 51, and 0.25 × 30 = 7.5 gives
    // 8. Rounding halves to even would give 50 in the first row.
    const Row rows[] = {{0.5f, 101, 51}, {0.0f, 101, 0}, {1.0f, 101, 101}, {0.25f, 30, 8}, {0.75f, 10, 8}};
    for (const Row& row : rows) {
        KUProgressBar* bar = barWithProgress(row.progress, row.width, 12);
        ASSERT_NE(bar->progressView(), nullptr);
        ASSERT_NE(bar->trackView(), nullptr);
        expectRect(bar->progressView()->frame(), 0, 0, row.split, 12, "progress frame");
        expectRect(bar->trackView()->frame(), row.split, 0, row.width - row.split, 12, "track frame");
        // The image regions use the exact fraction, not the rounded split. At 0.25 the progress
        // region is 16 of 64 points, while the frame is 8 of 30.
        expectRect(bar->progressView()->imageRect(), 0, 0, 64 * row.progress, 12, "progress region");
        expectRect(bar->trackView()->imageRect(), 64 * row.progress, 0, 64 * (1 - row.progress), 12,
                   "track region");
        EXPECT_TRUE(bar->isInternalSubview(bar->progressView()));
        EXPECT_TRUE(bar->isInternalSubview(bar->trackView()));
        bar->release();
    }
}

TEST_F(KUProgressBarTest, ANewBarShowsTheWholeTrackAndNoProgress) {
    KUProgressBar bar;
    bar.setSize(80, 12);
    bar.layoutIfNeeded();
    EXPECT_EQ(bar.progress(), 0.0f);
    EXPECT_EQ(bar.backgroundColor().a, 0.0f);
    expectRect(bar.progressView()->frame(), 0, 0, 0, 12, "progress");
    expectRect(bar.trackView()->frame(), 0, 0, 80, 12, "track");
    expectRect(bar.trackView()->imageRect(), 0, 0, 64, 12, "whole track image");
}

TEST_F(KUProgressBarTest, TheArchivedFractionIsClampedIntoZeroToOne) {
    // Each row holds the archived value and the fraction expected from it. The clamped value is
    // also what gets written back: 1.7 goes in and 1.0 comes out.
    const float rows[][2] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.0f, 0.0f}, {0.3f, 0.3f}, {1.0f, 1.0f}};
    for (const auto& row : rows) {
        KUProgressBar* bar = barWithProgress(row[0], 100, 10);
        EXPECT_FLOAT_EQ(bar->progress(), row[1]) << row[0];
        KFDictionary state = bar->stateDictionary();
        EXPECT_FLOAT_EQ(state.objectForKey("progress")->floatValue(), row[1]) << row[0];
        bar->release();
    }
    KFDictionary notANumber;
    // NaN compares false with both bounds, so a clamp made of plain comparisons could let it
    // through. The bar has to end up at 0.
    notANumber.setFloatForKey(std::nanf(""), "progress");
    KUProgressBar odd(&notANumber);
    EXPECT_EQ(odd.progress(), 0.0f);
}

TEST_F(KUProgressBarTest, ImageNamesRoundTripAndAnEmptyNameLeavesTheProgressViewAsItWas) {
    KUProgressBar* bar = barWithProgress(0.5f, 100, 12);
    KFDictionary names;
    // Only the track's name is in this dictionary. A key that is missing leaves its setting alone,
    // so the progress image's name must survive the restore.
    names.setStringForKey("KUSliderBackground.png", "trackImageName");
    bar->restoreState(&names);
    KFDictionary state = bar->stateDictionary();
    EXPECT_EQ(stringIn(state, "trackImageName"), "KUSliderBackground.png");
    EXPECT_EQ(stringIn(state, "progressImageName"), "KUProgressBarProgress.png");
    EXPECT_EQ(bar->trackView()->image(), bar->trackImage());

    KFDictionary empty;
    empty.setStringForKey("", "progressImageName");
    empty.setFloatForKey(0.25f, "progress");
    bar->restoreState(&empty);
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->progressImage(), nullptr);
    EXPECT_EQ(bar->progressView()->image(), nullptr);
    // Without a progress image, layout leaves that view at its earlier 0.5 × 100 = 50 points and
    // moves only the track, to 0.25 × 100 = 25. The two frames then overlap from 25 to 50.
    expectRect(bar->progressView()->frame(), 0, 0, 50, 12, "progress frame kept");
    expectRect(bar->trackView()->frame(), 25, 0, 75, 12, "track follows");
    state = bar->stateDictionary();
    EXPECT_EQ(stringIn(state, "progressImageName"), "KUProgressBarProgress.png");

    // The archive makes the same bar again through the registry.
    state.setStringForKey("KUProgressBar", "class");
    KUView* again = createViewFromDictionary(&state);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->className().cString(), "KUProgressBar");
    EXPECT_FLOAT_EQ(static_cast<KUProgressBar*>(again)->progress(), 0.25f);
    again->release();
    bar->release();
}

TEST_F(KUProgressBarTest, TheTwoImagesMeetAtTheSplitOnThePixels) {
    KUView* screen = new KUView(0, 0, GLTestContext::width, GLTestContext::height);
    screen->setBackgroundColor(0, 0, 0, 0);
    KUProgressBar* bar = barWithProgress(0.25f, 128, 24);
    bar->setOrigin(10, 10);
    screen->addSubview(bar);
    // The superview keeps the bar alive from here on, so the test gives up its own reference.
    bar->release();
    screen->updateIfNeeded(true);
    screen->draw();
    writeFrame("progress-bar");
    // The images' one-pixel outline becomes two pixels at twice the size.
    EXPECT_TRUE(rectIs(13, 14, 26, 16, kProgressInside));
    // The split lies at 0.25 × 128 = 32 points, which is x = 42 on the screen. The progress check
    // stops at 39 and the track check starts at 43, so neither touches the seam's outline.
    EXPECT_TRUE(rectIs(43, 14, 90, 16, kTrackInside));
    // The bar ends at 10 + 128 = 138, so nothing may be drawn from 140 on.
    EXPECT_TRUE(rectIs(140, 10, 20, 24, Rgba{0, 0, 0, 0}));
    // The images' cut corners show what lies behind the bar.
    EXPECT_TRUE(rectIs(10, 10, 1, 1, Rgba{0, 0, 0, 0}));
    screen->release();
}

} // namespace
