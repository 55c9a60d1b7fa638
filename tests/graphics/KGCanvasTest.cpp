/*
 * Checks a canvas that strokes lines and arcs into a render target of its own and then draws that
 * target as a picture on the screen. Lines added with moveToPoint and addLineToPoint wait as
 * polylines until strokePaths draws them and empties the list, while an arc reaches the target at
 * once. Pixels are read from whichever target is current, so a test either looks at the screen or
 * switches to the canvas's target first. The target, projection, world matrix and scissor
 * rectangle in force before the canvas draws must be in force again afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/KGCanvas.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderTarget.h"
#include "render/KCTexture.h"
#include "render/KCVertexBuffer.h"
#include "support/GLTestContext.h"

namespace {

// Both colours are black: only alpha tells ink from a pixel nothing was drawn on.
const Rgba kClear = {0, 0, 0, 0};
const Rgba kInk = {0, 0, 0, 255};

class KGCanvasTest : public GLTest {};

// What the canvas's own target holds at a canvas point (row 0 = canvas y 0).
Rgba canvasPixel(KGCanvas* canvas, int x, int y) {
    // The read goes to the current target, so the canvas's is bound for it and the caller's put
    // back; otherwise the caller's next draw would land in the canvas.
    KCRenderTarget* previous = currentRenderTarget();
    setRenderTarget(canvas->renderTarget());
    Rgba pixel = readPixel(x, y);
    setRenderTarget(previous);
    return pixel;
}

} // namespace

// Each segment gives four vertices of three floats: start and end moved by an offset, then start
// and end moved the opposite way. The offset is the direction turned a quarter and scaled to half
// the width: (0, 5) to (10, 5) at width 1 gives (0, 0.5), so the corners at y 5.5 come before
// those at 4.5.
TEST(KGCanvasStroke, SegmentsBecomeQuadsOfTheLineWidth) {
    struct Case {
        KFPoint p, q;
        float width;
        float corners[4][2];
    } cases[] = {
        {{0, 5}, {10, 5}, 1, {{0, 5.5f}, {10, 5.5f}, {0, 4.5f}, {10, 4.5f}}},
        {{3, 0}, {3, 8}, 2, {{2, 0}, {2, 8}, {4, 0}, {4, 8}}},
        // A segment of no length has no direction: its quad collapses onto the point.
        {{7, 7}, {7, 7}, 4, {{7, 7}, {7, 7}, {7, 7}, {7, 7}}},
    };
    for (const Case& c : cases) {
        KFPoint points[2] = {c.p, c.q};
        float out[4 * 3];
        ASSERT_EQ(KGCanvas::fillStrokeVertices(points, 2, c.width, out), 4u);
        for (int i = 0; i < 4; i++) {
            EXPECT_FLOAT_EQ(out[i * 3], c.corners[i][0]) << "corner " << i;
            EXPECT_FLOAT_EQ(out[i * 3 + 1], c.corners[i][1]) << "corner " << i;
            EXPECT_FLOAT_EQ(out[i * 3 + 2], 0.0f);
        }
    }
    KFPoint three[3] = {{0, 0}, {10, 0}, {10, 10}};
    // Three points make two segments, and neighbours share no vertices at the joint: 2 × 4
    // vertices of three floats.
    float out[8 * 3];
    EXPECT_EQ(KGCanvas::fillStrokeVertices(three, 3, 1, out), 8u);
    // The second segment runs down: its offset points to -x.
    EXPECT_FLOAT_EQ(out[4 * 3], 9.5f);
    // A single point makes no segment, so the count is 0.
    EXPECT_EQ(KGCanvas::fillStrokeVertices(three, 1, 1, out), 0u);
}

TEST_F(KGCanvasTest, LinesFromTheLastEndContinueOnePolyline) {
    KGCanvas* canvas = new KGCanvas(KFMakeSize(32, 32));
    // With no moveToPoint before it, the line starts at (0, 0); two lines therefore give three
    // points.
    canvas->addLineToPoint(KFMakePoint(10, 0));
    canvas->addLineToPoint(KFMakePoint(10, 10));
    ASSERT_EQ(canvas->polylineCount(), 1u);
    ASSERT_EQ(canvas->pointCount(0), 3u);
    EXPECT_FLOAT_EQ(canvas->pointAt(0, 0).x, 0.0f);
    EXPECT_FLOAT_EQ(canvas->pointAt(0, 2).y, 10.0f);

    canvas->moveToPoint(KFMakePoint(20, 20));
    canvas->addLineToPoint(KFMakePoint(30, 20));
    ASSERT_EQ(canvas->polylineCount(), 2u);
    EXPECT_EQ(canvas->pointCount(1), 2u);
    EXPECT_FLOAT_EQ(canvas->pointAt(1, 0).x, 20.0f);

    // Stroking uses the paths up. If they stayed, the next strokePaths would draw them a second
    // time.
    canvas->strokePaths();
    EXPECT_EQ(canvas->polylineCount(), 0u);
    canvas->release();
}

TEST_F(KGCanvasTest, CanvasRowZeroShowsAtTheTop) {
    KGCanvas* canvas = new KGCanvas(KFMakeSize(100, 60));
    // A line one unit wide centred on y 10.5 covers 10 to 11, exactly pixel row 10; centred on 10
    // it would straddle two rows.
    canvas->moveToPoint(KFMakePoint(0, 10.5f));
    canvas->addLineToPoint(KFMakePoint(100, 10.5f));
    canvas->strokePaths();
    EXPECT_EQ(canvasPixel(canvas, 50, 10), kInk);

    // A canvas shown upside down would put the line on row 49 (60 - 1 - 10) instead of row 10.
    canvas->draw();
    EXPECT_TRUE(rectIs(0, 10, 100, 1, kInk));
    EXPECT_TRUE(rectIs(0, 0, 100, 10, kClear));
    EXPECT_TRUE(rectIs(0, 11, 100, 49, kClear));
    canvas->release();
}

TEST_F(KGCanvasTest, ArcsDrawTheirPartOfTheCircle) {
    // Ink counted in each quarter of a circle of radius 20 about (50, 50), leaving out a
    // band of 3 pixels along the axes; y grows downward, so 90 degrees is below the centre.
    struct Case {
        // Both are in radians, and a positive sweep runs clockwise on the screen. A sweep of 0.5
        // from 0 ends near (67.6, 59.6), still in the lower right quarter. At 131072 neighbouring
        // floats lie 1/64 apart, so adding a step under 1/128 leaves the angle unchanged.
        float start, sweep;
        bool lowerRight, lowerLeft, upperLeft, upperRight;
    } cases[] = {
        {0, 7, true, true, true, true}, // more than a turn: the whole circle
        {0, float(M_PI), true, true, false, false},
        {float(M_PI), float(M_PI) / 2, false, false, true, false},
        {0, 0.5f, true, false, false, false},
        {-float(M_PI) / 2, float(M_PI) / 2, false, false, false, true},
        // So far from zero that one step added to the angle rounds back to it: the arc must
        // still advance and end after one turn.
        {131072.0f, 7, true, true, true, true},
    };
    for (const Case& c : cases) {
        KGCanvas* canvas = new KGCanvas(KFMakeSize(100, 100));
        canvas->addArc(KFMakePoint(50, 50), 20, c.start, c.sweep);
        // No strokePaths follows: the arc is already in the target and leaves no polyline waiting.
        EXPECT_EQ(canvas->polylineCount(), 0u);
        const bool expected[4] = {c.lowerRight, c.lowerLeft, c.upperLeft, c.upperRight};
        // Each box is 21 pixels wide and high, 26 to 46 or 53 to 73, which takes in the circle's
        // extent of 30 to 70 apart from the band along the axes.
        const int xs[4] = {53, 26, 26, 53}, ys[4] = {53, 53, 26, 26};
        for (int q = 0; q < 4; q++) {
            int ink = 0;
            for (int y = ys[q]; y < ys[q] + 21; y++)
                for (int x = xs[q]; x < xs[q] + 21; x++)
                    ink += canvasPixel(canvas, x, y) == kInk;
            // Only the presence of ink is compared, so the check does not depend on how many
            // pixels the arc's pieces cover.
            EXPECT_EQ(ink > 0, expected[q])
                << "quarter " << q << " has " << ink << " for " << c.start << "+" << c.sweep;
        }
        // Just the outline is drawn; a filled disc would leave ink here.
        EXPECT_EQ(canvasPixel(canvas, 50, 50), kClear);
        canvas->release();
    }
}

TEST_F(KGCanvasTest, ZeroLengthLineDrawsNothingAndIsDiscarded) {
    KGCanvas* canvas = new KGCanvas(KFMakeSize(40, 40));
    canvas->moveToPoint(KFMakePoint(5, 5));
    canvas->addLineToPoint(KFMakePoint(5, 5));
    canvas->strokePaths();
    // The path is dropped even though its quad covered no pixel.
    EXPECT_EQ(canvas->polylineCount(), 0u);
    canvas->draw();
    EXPECT_EQ(countPixels(kClear), GLTestContext::width * GLTestContext::height);
    canvas->release();
}

TEST_F(KGCanvasTest, SameSizeKeepsThePictureAndANewSizeClearsIt) {
    KGCanvas* canvas = new KGCanvas(KFMakeSize(64, 64));
    canvas->moveToPoint(KFMakePoint(0, 20.5f));
    canvas->addLineToPoint(KFMakePoint(64, 20.5f));
    canvas->strokePaths();
    // Kept to tell whether setSize makes a new target: the same size must leave this one in place,
    // picture included.
    KCRenderTarget* target = canvas->renderTarget();

    canvas->setSize(KFMakeSize(64, 64));
    EXPECT_EQ(canvas->renderTarget(), target);
    canvas->draw();
    EXPECT_TRUE(rectIs(0, 20, 64, 1, kInk));

    canvas->setSize(KFMakeSize(80, 64));
    EXPECT_EQ(canvas->renderTarget()->width(), 80u);
    EXPECT_FLOAT_EQ(canvas->texture()->size().width, 80.0f);
    // The first draw left its line on the screen, and a transparent canvas drawn over it would not
    // hide it. Without this clear the next check would see the old ink.
    clearBuffers(KCClearColor);
    canvas->draw();
    EXPECT_TRUE(rectIs(0, 0, 80, 64, kClear));
    EXPECT_EQ(canvasPixel(canvas, 10, 20), kClear);
    canvas->release();
}

TEST_F(KGCanvasTest, DrawingRestoresTheTargetProjectionAndWorldMatrix) {
    KGCanvas* canvas = new KGCanvas(KFMakeSize(32, 32));
    float projection[16];
    getProjectionMatrix(projection);
    KCRenderDevice* device = KCRenderDevice::sharedDevice();
    s32 depth = device->worldMatrixStackCount();

    // A transform other than the identity, so that a world matrix left behind would matter to
    // later drawing.
    canvas->setTransform(matrixWithTranslation(4, 4, 0));
    canvas->beginDrawing();
    EXPECT_TRUE(canvas->isDrawing());
    EXPECT_EQ(currentRenderTarget(), canvas->renderTarget());
    canvas->beginDrawing(); // a second begin changes nothing
    // Two begins push one matrix. A second push would need a second pop to get back to the earlier
    // depth.
    EXPECT_EQ(device->worldMatrixStackCount(), depth + 1);
    canvas->endDrawing();
    // The extra end must do nothing: popping again would take a matrix the canvas never pushed and
    // leave the depth one too low.
    canvas->endDrawing();

    float after[16];
    getProjectionMatrix(after);
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(after[i], projection[i]);
    // A null target stands for the screen.
    EXPECT_EQ(currentRenderTarget(), nullptr);
    EXPECT_EQ(device->worldMatrixStackCount(), depth);
    EXPECT_FALSE(canvas->isDrawing());
    canvas->release();
}

TEST_F(KGCanvasTest, TransformMovesWhatIsStroked) {
    KGCanvas* canvas = new KGCanvas(KFMakeSize(64, 64));
    // Moves the line from y 0.5 to 30.5, so its ink belongs on row 30 and row 0 stays clear.
    canvas->setTransform(matrixWithTranslation(0, 30, 0));
    canvas->moveToPoint(KFMakePoint(0, 0.5f));
    canvas->addLineToPoint(KFMakePoint(64, 0.5f));
    canvas->strokePaths();
    EXPECT_EQ(canvasPixel(canvas, 32, 30), kInk);
    EXPECT_EQ(canvasPixel(canvas, 32, 0), kClear);
    canvas->release();
}

TEST_F(KGCanvasTest, DrawRightAfterCreationShowsATransparentCanvas) {
    // Green makes faults visible: an opaque canvas would cover it, and a canvas cleared with this
    // colour would read green rather than transparent.
    setClearColor(0, 1, 0, 1);
    clearBuffers(KCClearColor);
    KGCanvas* canvas = new KGCanvas(KFMakeSize(50, 50));
    canvas->draw();
    EXPECT_EQ(canvasPixel(canvas, 25, 25), kClear);
    // The area checked is larger than the 50 × 50 canvas, so it takes in the canvas's edges and
    // the screen around them.
    EXPECT_TRUE(rectIs(0, 0, 60, 60, Rgba{0, 255, 0, 255}));
    canvas->release();
}

TEST_F(KGCanvasTest, DrawTextureCopiesATexturePartIntoTheCanvas) {
    // The lowest byte is red and the highest alpha: red and green in the first row, blue and white
    // in the second.
    u32 pixels[4] = {0xff0000ff, 0xff00ff00, 0xffff0000, 0xffffffff};
    // Pixel (5, 5) samples the texture at x 1.275, between the centres of the red and green texels
    // (0.5 and 1.5). Linear filtering would mix them, so the pure green expected below needs it
    // off.
    KGTexture::setFilteringEnabled(false);
    KGTexture* texture = KGTexture::textureWithPixels(pixels, 2, 2, 1.0f);
    KGCanvas* canvas = new KGCanvas(KFMakeSize(40, 40));
    canvas->clear();
    canvas->beginDrawing();
    // The top-right texel (green) stretched over the canvas's top-left 20 x 20.
    canvas->drawTexture(texture, KFMakeRect(0, 0, 20, 20), KFMakeRect(1, 0, 1, 1));
    canvas->endDrawing();
    EXPECT_EQ(canvasPixel(canvas, 5, 5), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(canvasPixel(canvas, 30, 30), kClear);
    texture->release();
    canvas->release();
    // The setting is shared by textures in general, so it is put back for the tests that follow.
    KGTexture::setFilteringEnabled(true);
}

// A view that clips its children may own a canvas: the screen's clipping rectangle must not
// cut the canvas's clear or its lines, and it clips the screen again once the canvas is done.
TEST_F(KGCanvasTest, AClippingViewsRectangleCutsNeitherClearNorLinesAndClipsTheScreenAfter) {
    const Rgba white = {255, 255, 255, 255};
    KGCanvas* canvas = new KGCanvas(KFMakeSize(100, 60));
    // Inked before the rectangle is set, this row shows later whether the clear reached the whole
    // canvas: a clear cut to the rectangle would leave ink left of x 10 and right of x 39.
    canvas->moveToPoint(KFMakePoint(0, 50.5f));
    canvas->addLineToPoint(KFMakePoint(100, 50.5f));
    canvas->strokePaths();

    // Lets through x 10 to 39 and y 20 to 59. Of the lines stroked below, row 5 lies wholly
    // outside and row 30 crosses both sides.
    setScissorRect(true, 10, 20, 30, 40);
    KCVertexBuffer* dot = makeSolidQuad(0, 0, 1, 1);
    drawQuad(dot); // the view's own content pushes the rectangle
    canvas->clear();
    canvas->moveToPoint(KFMakePoint(0, 5.5f));
    canvas->addLineToPoint(KFMakePoint(100, 5.5f));
    canvas->moveToPoint(KFMakePoint(0, 30.5f));
    canvas->addLineToPoint(KFMakePoint(100, 30.5f));
    canvas->strokePaths();
    // rectIs reads the current target, so the canvas's stays bound for these three checks.
    setRenderTarget(canvas->renderTarget());
    EXPECT_TRUE(rectIs(0, 5, 100, 1, kInk)) << "a line outside the rectangle was cut";
    EXPECT_TRUE(rectIs(0, 30, 100, 1, kInk));
    EXPECT_TRUE(rectIs(0, 50, 100, 1, kClear)) << "the clear was cut";
    setRenderTarget(nullptr);

    canvas->draw();
    EXPECT_TRUE(rectIs(10, 30, 30, 1, kInk));
    EXPECT_EQ(readPixel(9, 30), kClear);
    EXPECT_EQ(readPixel(40, 30), kClear);
    EXPECT_EQ(readPixel(20, 5), kClear);
    // A quad over the whole screen shows that the rectangle is in force again and unchanged: just
    // 30 × 40 = 1200 pixels may turn white.
    KCVertexBuffer* screen = makeSolidQuad(0, 0, GLTestContext::width, GLTestContext::height);
    drawQuad(screen);
    EXPECT_TRUE(rectIs(10, 20, 30, 40, white));
    EXPECT_EQ(countPixels(white), 30 * 40);
    screen->release();
    dot->release();
    canvas->release();
}
