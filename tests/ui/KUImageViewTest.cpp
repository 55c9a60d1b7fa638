/*
 * Steps KUImageView animations by hand and compares the frame number, then draws views and
 * compares pixels, source cells and placements. The animation tests share animate(), which sets up
 * frames 4 to 7, and step(), which calls update() repeatedly, so their expected frames follow from
 * one rate. The drawing tests use small pictures with flat colours, so that a wrong cell, scale or
 * filter shows as a wrong pixel. They also cover an unloaded texture, the archive and the reuse of
 * buffers between draws.
 */
#include "ui/KUImageView.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFEdgeInsets.h"
#include "graphics/KGTexture.h"
#include "render/KCGL.h"
#include "support/UIDrawingTestSupport.h"
#include "support/UITestSupport.h"
#include "ui/KUViewClassRegistry.h"

namespace {

class KUImageViewTest : public UITest {};
class KUImageViewDrawingTest : public UIDrawingTest {};

class FinishCounter : public KUImageViewAnimationDelegate {
public:
    // Counts each call, so a delegate told again on a later step would show as 2.
    void imageViewAnimationDidFinish(KUImageView*) override { count++; }
    int count = 0;
};

// Frames 4 to 7 over half a second, stepped a tenth of a second at a time.
void animate(KUImageView* view, s32 repeats, FinishCounter* delegate) {
    view->setAnimationCellSize(16, 16);
    view->setAnimationFrames(KFMakeRange(4, 4));
    // Four frames in half a second are 8 frames a second, so a step of 0.1 seconds advances the
    // frame by 0.8.
    view->setAnimationDuration(0.5f);
    // The count is of plays after the first: 0 plays once, 1 plays twice and a negative count
    // never ends.
    view->setAnimationRepeatCount(repeats);
    view->setAnimationDelegate(delegate);
}

// The seconds are the length of each step and not of the whole run.
void step(KUImageView* view, int steps, float seconds = 0.1f) {
    for (int i = 0; i < steps; i++) {
        view->update(seconds);
    }
}

TEST_F(KUImageViewTest, AFiniteAnimationStopsOnItsLastFrameAndTellsTheDelegateOnce) {
    struct Row {
        s32 repeats;
        int steps;
        float frame;
        int finished;
    };
    // Four steps reach 4 + 3.2 = 7.2. The fifth reaches the end at 8, so a last play goes back to
    // 7 and finishes, while a play with repeats left wraps to 4. The rows with 9 and 100 steps
    // check that a finished animation stays put and that an endless one keeps its place after 20
    // rounds.
    const Row rows[] = {
        {0, 4, 7.2f, 0}, {0, 5, 7.0f, 1}, {0, 9, 7.0f, 1}, {1, 5, 4.0f, 0}, {1, 10, 7.0f, 1},
        {-1, 5, 4.0f, 0}, {-1, 6, 4.8f, 0}, {-1, 100, 4.0f, 0},
    };
    for (const Row& row : rows) {
        KUImageView view;
        FinishCounter delegate;
        animate(&view, row.repeats, &delegate);
        step(&view, row.steps);
        EXPECT_NEAR(view.currentFrame(), row.frame, 1e-3) << row.repeats << " after " << row.steps;
        EXPECT_EQ(delegate.count, row.finished) << row.repeats << " after " << row.steps;
    }
}

TEST_F(KUImageViewTest, SettingFramesRewindsAndSettingRepeatsRearms) {
    KUImageView view;
    FinishCounter delegate;
    animate(&view, 0, &delegate);
    step(&view, 5);
    ASSERT_EQ(delegate.count, 1);
    // Setting the same count again still re-arms the animation, but it leaves the frame at 7.
    view.setAnimationRepeatCount(0);
    step(&view, 1);
    EXPECT_EQ(delegate.count, 1); // re-armed: the last frame plays again
    // The first step went from 7 to 7.8, short of the end at 8. This one passes it and finishes a
    // second time.
    step(&view, 1);
    EXPECT_EQ(delegate.count, 2);
    // New frames also start a finished animation again, from their own first frame. Three frames
    // in the same half second give 0.6 a step, so two steps lead from 2 to 3.2.
    view.setAnimationFrames(KFMakeRange(2, 3));
    EXPECT_EQ(view.currentFrame(), 2.0f);
    step(&view, 2);
    EXPECT_NEAR(view.currentFrame(), 3.2f, 1e-3);
}

TEST_F(KUImageViewTest, NoAdvanceInsideAHiddenOrClearSuperviewUnlessAsked) {
    enum Cover { Hidden, Clear };
    for (Cover cover : {Hidden, Clear}) {
        for (bool asked : {false, true}) {
            KUView parent;
            KUImageView* view = new KUImageView();
            parent.addSubview(view);
            // The parent holds the view now and keeps it alive for the rest of the round.
            view->release();
            animate(view, -1, nullptr);
            view->setAnimatesWhenHidden(asked);
            if (cover == Hidden) {
                // The cover is put on the parent, not on the view, so the view has to look up its
                // superviews to know that it cannot be seen.
                parent.setHidden(true);
            } else {
                parent.setAlpha(0.0f);
            }
            step(view, 1);
            EXPECT_NEAR(view->currentFrame(), asked ? 4.8f : 4.0f, 1e-3) << cover << asked;
        }
    }
}

// No duration, a negative one or no frames give no rate: the frame stays, the delegate is not
// told, and a step of any length returns.
TEST_F(KUImageViewTest, AnimationsWithoutDurationOrFramesStayPut) {
    struct Row {
        float duration;
        u32 length;
        s32 repeats;
    };
    const Row rows[] = {{0.0f, 4, 0}, {-1.0f, 4, -1}, {0.5f, 0, -1}, {0.5f, 0, 0}};
    for (const Row& row : rows) {
        KUImageView view;
        FinishCounter delegate;
        animate(&view, row.repeats, &delegate);
        // Replaces the frames set by animate(); the duration is replaced next. With a length of 0
        // the first frame, 4, is still the current one.
        view.setAnimationFrames(KFMakeRange(4, row.length));
        view.setAnimationDuration(row.duration);
        step(&view, 3, 1e9f);
        EXPECT_EQ(view.currentFrame(), 4.0f) << row.duration << " " << row.length;
        EXPECT_EQ(delegate.count, 0);
    }
    KUImageView forever;
    animate(&forever, -1, nullptr);
    // At 8 frames a second this step covers 8e9 frames, or two billion rounds, so a loop taking
    // off one round at a time would not do. Only the range is checked, not the exact frame.
    step(&forever, 1, 1e9f);
    EXPECT_GE(forever.currentFrame(), 4.0f);
    EXPECT_LT(forever.currentFrame(), 8.0f);
}

TEST_F(KUImageViewDrawingTest, SheetCellsAndPlacementsShowOnThePixels) {
    KGTexture* sheet = KGTexture::textureNamed("sheet64x32.png");
    ASSERT_NE(sheet, nullptr);
    KUImageView* cell = new KUImageView(0, 0, 16, 16);
    cell->setImage(sheet);
    cell->setAnimationCellSize(16, 16);
    // The sheet has 64 / 16 = 4 cells in a row, so cell 5 is column 1 of row 1 and starts at 16,
    // 16.
    cell->setAnimationFrames(KFMakeRange(5, 1));
    KFRect rect = cell->imageRect();
    EXPECT_EQ(rect.origin.x, 16.0f);
    EXPECT_EQ(rect.origin.y, 16.0f);
    EXPECT_EQ(rect.size.width, 16.0f);
    cell->draw();
    EXPECT_TRUE(rectIs(0, 0, 16, 16, Rgba{0, 255, 255, 255}));
    cell->release();

    KUImageView narrow(sheet);
    // A cell wider than the 64 pixel sheet must still count as one column, as 64 / 100 would round
    // down to none. Cell 1 then falls to the next row, at 0, 16.
    narrow.setAnimationCellSize(100, 16);
    narrow.setAnimationFrames(KFMakeRange(1, 1));
    rect = narrow.imageRect();
    EXPECT_EQ(rect.origin.x, 0.0f);
    EXPECT_EQ(rect.origin.y, 16.0f);

    struct Row {
        u32 mode;
        float x, y, width, height;
    };
    // The picture is 100 by 50 and the view 200 by 200. Mode 2 scales by the smaller ratio, 2, and
    // leaves 50 above and below. Mode 3 scales by the larger, 4, so 100 hangs over on each side.
    // Modes 5 to 13 keep the size and move the picture to the centre, an edge or a corner. Modes
    // 0, 1 and 4 stretch it over the view.
    const Row rows[] = {
        {2, 0, 50, 200, 100},   {3, -100, 0, 400, 200}, {5, 50, 75, 100, 50},  {6, 50, 0, 100, 50},
        {7, 50, 150, 100, 50},  {8, 0, 75, 100, 50},    {9, 100, 75, 100, 50}, {10, 0, 0, 100, 50},
        {11, 100, 0, 100, 50},  {12, 0, 150, 100, 50},  {13, 100, 150, 100, 50}, {0, 0, 0, 200, 200},
        {1, 0, 0, 200, 200},    {4, 0, 0, 200, 200},
    };
    KGTexture* halves = KGTexture::textureNamed("image100x50.png");
    for (const Row& row : rows) {
        KUImageView view(0, 0, 200, 200);
        view.setImage(halves);
        view.setContentMode(row.mode);
        // Brings the layout up to date before the frame of the picture is read.
        view.updateIfNeeded(false);
        KFRect frame = view.imageFrame();
        EXPECT_EQ(frame.origin.x, row.x) << row.mode;
        EXPECT_EQ(frame.origin.y, row.y) << row.mode;
        EXPECT_EQ(frame.size.width, row.width) << row.mode;
        EXPECT_EQ(frame.size.height, row.height) << row.mode;
    }
    clearFrame();
    KUImageView* fitted = new KUImageView(0, 0, 200, 200);
    // With a clear background the bands beside the picture keep the cleared pixels, which the
    // checks below expect.
    fitted->setBackgroundColor(0, 0, 0, 0);
    fitted->setImage(halves);
    fitted->setContentMode(KUContentModeAspectFit);
    fitted->draw();
    writeFrame("image-view-fit");
    // Centred: (200 − 100) / 2 from the top; the halves meet at row 100, where they blend.
    EXPECT_TRUE(rectIs(0, 0, 200, 50, Rgba{0, 0, 0, 0}));
    // The upper half covers rows 50 to 99. The check stays one pixel inside it, on rows 51 to 98
    // and columns 1 to 198, to keep clear of blended borders.
    EXPECT_TRUE(rectIs(1, 51, 198, 48, Rgba{255, 255, 0, 255}));
    EXPECT_TRUE(rectIs(1, 101, 198, 48, Rgba{255, 0, 255, 255}));
    EXPECT_TRUE(rectIs(0, 150, 200, 50, Rgba{0, 0, 0, 0}));
    fitted->release();
}

// A texture unloaded (as the budget's purge leaves one) keeps its picture's size: the view still
// places its cell and draws it, loading the picture at that draw and not to measure it.
TEST_F(KUImageViewDrawingTest, AViewShowsItsPictureAfterItsTextureWasUnloaded) {
    KGTexture* sheet = KGTexture::textureNamed("sheet64x32.png");
    // The picture has to be loaded at first, or unloading it below would prove nothing.
    ASSERT_TRUE(sheet && sheet->isLoaded());
    KUImageView* cell = new KUImageView(0, 0, 16, 16);
    cell->setImage(sheet);
    cell->setAnimationCellSize(16, 16);
    cell->setAnimationFrames(KFMakeRange(5, 1));
    KFRect before = cell->imageRect();
    sheet->unload();
    ASSERT_FALSE(sheet->isLoaded());
    KFRect after = cell->imageRect();
    EXPECT_FALSE(sheet->isLoaded()) << "loaded to be measured";
    EXPECT_EQ(after.origin.x, before.origin.x);
    EXPECT_EQ(after.origin.y, before.origin.y);
    EXPECT_EQ(after.size.width, before.size.width);
    EXPECT_EQ(after.size.height, before.size.height);
    // Cleared first, so that the cyan cell can only come from the draw that follows.
    clearFrame();
    cell->draw();
    EXPECT_TRUE(sheet->isLoaded());
    EXPECT_TRUE(rectIs(0, 0, 16, 16, Rgba{0, 255, 255, 255}));
    cell->release();
}

TEST_F(KUImageViewDrawingTest, NinePatchesFilteringArchivesAndTheSameTextureAgain) {
    KGTexture* patch = KGTexture::textureNamed("ninepatch.png");
    // Keeps 4 pixels on each side unstretched: in the 64 by 48 view the corners stay 4 by 4, and
    // the middle takes the remaining 56 by 40.
    patch->setResizeRegion(4, 4, 4, 4);
    KUImageView* stretched = new KUImageView(0, 0, 64, 48);
    stretched->setImage(patch);
    stretched->draw();
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
    EXPECT_TRUE(rectIs(0, 0, 4, 4, red));
    EXPECT_TRUE(rectIs(60, 0, 4, 4, red));
    EXPECT_TRUE(rectIs(0, 44, 4, 4, red));
    EXPECT_TRUE(rectIs(60, 44, 4, 4, red));
    // The edge strips are 4 thick. The checks take only the outer 3 pixels and start at 10, away
    // from the corners and from the inner border where colours may blend.
    EXPECT_TRUE(rectIs(10, 0, 44, 3, blue));
    EXPECT_TRUE(rectIs(0, 10, 3, 28, blue));
    EXPECT_TRUE(rectIs(10, 10, 44, 28, green));
    stretched->release();

    // Four times the sheet: nearest filtering keeps the edge between cells 0 and 1 sharp.
    KGTexture* sheet = KGTexture::textureNamed("sheet64x32.png");
    for (bool filtering : {true, false}) {
        clearFrame();
        KUImageView* big = new KUImageView(0, 0, 256, 128);
        big->setImage(sheet);
        big->setFilteringEnabled(filtering);
        big->draw();
        // Cell 0 is 16 wide and drawn four times as large, so column 63 is its last and column 64
        // the first of cell 1. Linear filtering mixes red and green there.
        bool sharp = readPixel(63, 30) == Rgba{255, 0, 0, 255} && readPixel(64, 30) == Rgba{0, 255, 0, 255};
        EXPECT_EQ(sharp, !filtering);
        // The texture is shared, so a view that draws unfiltered must not leave it that way for
        // others.
        EXPECT_TRUE(sheet->filter());
        big->release();
    }
    // Shows the unfiltered picture, as that was the last round of the loop.
    writeFrame("image-view-nearest");

    KFDictionary state;
    state.setStringForKey(KFString("KUImageView"), "class");
    state.setStringForKey(KFString("image100x50.png"), "imageName");
    // The dictionary gives no frame, so the view takes the size of its picture, 100 by 50.
    KUView* made = createViewFromDictionary(&state);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->className().isEqualToString("KUImageView"));
    EXPECT_EQ(made->size().width, 100.0f);
    EXPECT_EQ(made->size().height, 50.0f);
    KFDictionary archived = made->stateDictionary();
    KFObject* name = archived.objectForKey("imageName");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(static_cast<KFString*>(name)->isEqualToString("image100x50.png"));
    made->release();

    KUImageView view(sheet);
    view.updateIfNeeded(false);
    KGTexture* before = static_cast<KGTexture*>(view.images()->objectAtIndex(0));
    // Setting the texture it already shows must change nothing: no new layout, and still the one
    // entry in the list of images.
    view.setImage(sheet);
    EXPECT_FALSE(view.needsLayout());
    EXPECT_EQ(view.images()->count(), 1u);
    EXPECT_EQ(view.images()->objectAtIndex(0), before);
    // The first draw may fill vertex buffers. The counts are reset after it, so the zero below
    // says that an unchanged view uploads nothing when drawn again.
    view.draw();
    kcglResetCallCounts();
    view.draw();
    EXPECT_EQ(kcglCallCount(KCGLCallBufferData), 0u);
}

} // namespace
