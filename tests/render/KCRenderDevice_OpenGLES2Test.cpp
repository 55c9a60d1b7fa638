/*
 * Draws small scenes through the OpenGL ES 2 device and judges them in two ways: by the pixels
 * read back and by the number of GL calls sent. The counting cases mostly draw once so that the
 * context and program hold every value, reset the counters, make one change, then draw again and
 * compare. Render state changes wait for the next draw or clear, so a check on GL itself has to
 * follow one of those. Vertex buffers are held by the fixture until teardown, while textures and
 * targets are released by the case that made them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderDevice_OpenGLES2.h"
#include "render/KCRenderState.h"
#include "render/KCRenderTarget.h"
#include "render/KCRenderTarget_OpenGLES2.h"
#include "render/KCShader.h"
#include "render/KCTexture.h"
#include "render/KCVertexBuffer.h"
#include "support/GLTestContext.h"

namespace {

const Rgba kClear = {0, 0, 0, 0};
const Rgba kWhite = {255, 255, 255, 255};
const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};

class DeviceDrawing : public GLTest {
protected:
    // These cases watch what each draw sends the context; merging has cases of its own.
    void SetUp() override {
        // Counts are read straight after a draw, which only works with each quad drawn alone: a
        // held-back quad would show no draw call until the pending draws were finished.
        GLTest::SetUp();
        drawEachAlone();
    }
    void TearDown() override {
        for (KCVertexBuffer* buffer : buffers)
            buffer->release();
    }
    // The fixture keeps the reference and releases it in TearDown, so a case may pass the result
    // straight to a draw and must not release it. Buffers built by hand are added to the same list
    // for that reason.
    KCVertexBuffer* solid(float x, float y, float w, float h) {
        buffers.push_back(makeSolidQuad(x, y, w, h));
        return buffers.back();
    }
    KCVertexBuffer* textured(float x, float y, float w, float h) {
        buffers.push_back(makeTexturedQuad(x, y, w, h));
        return buffers.back();
    }
    std::vector<KCVertexBuffer*> buffers;
};

// Pixels

struct RectCase {
    int x, y, width, height;
};

TEST_F(DeviceDrawing, QuadCoversExactlyItsRectangle) {
    // The rows include the last pixel of the window, (479, 319), a strip of full height and the
    // whole window, where an error of one pixel at an edge would show.
    const RectCase cases[] = {
        {10, 20, 30, 40}, {0, 0, 1, 1}, {479, 319, 1, 1}, {100, 0, 3, 320}, {0, 0, 480, 320}};
    for (const RectCase& row : cases) {
        clearBuffers(KCClearColor);
        drawQuad(solid((float)row.x, (float)row.y, (float)row.width, (float)row.height));
        EXPECT_TRUE(rectIs(row.x, row.y, row.width, row.height, kWhite));
        // rectIs only looks inside the rectangle; the count catches white spilled outside it. For
        // the first row the total must be exactly 30 × 40 = 1200.
        EXPECT_EQ(row.width * row.height, countPixels(kWhite)) << row.x << "," << row.y;
    }
}

TEST_F(DeviceDrawing, PrimaryColourTintsAndPremultipliedColourBlendsOverTheBackground) {
    setClearColor(0, 0, 1, 1);
    clearBuffers(KCClearColor);
    // The colour is given already multiplied by its alpha, so full red at half opacity is written
    // as 0.5 red with 0.5 alpha.
    setPrimaryColor(0.5f, 0, 0, 0.5f);
    drawQuad(solid(0, 0, 10, 10));
    // One × source + (1 − source alpha) × destination: 127 red over 128 of the blue.
    EXPECT_TRUE(pixelNear(5, 5, Rgba{127, 0, 128, 255}));
    EXPECT_TRUE(rectIs(10, 0, 5, 5, kBlue));
}

TEST_F(DeviceDrawing, MultiplyingBlendModeDarkensTheBackground) {
    setClearColor(0.5f, 1, 1, 1);
    clearBuffers(KCClearColor);
    setBlendFunction(2, 0);
    setPrimaryColor(1, 0.5f, 0, 1);
    drawQuad(solid(0, 0, 4, 4));
    // Each channel is background times colour: red 0.5 × 1, green 1 × 0.5 and blue 1 × 0. A half
    // has no exact byte, so the comparison has to allow for rounding.
    EXPECT_TRUE(pixelNear(1, 1, Rgba{127, 127, 0, 255}));
}

TEST_F(DeviceDrawing, ScissorLimitsDrawingToItsRectangleCountedFromTheTop) {
    setScissorRect(true, 10, 20, 30, 40);
    drawQuad(solid(0, 0, 480, 320));
    EXPECT_TRUE(rectIs(10, 20, 30, 40, kWhite));
    EXPECT_EQ(30 * 40, countPixels(kWhite));
}

namespace {

::testing::AssertionResult scissorBoxIs(GLint x, GLint y, GLint width, GLint height) {
    // Asks GL for the box, so it sees what was really sent and not what the render state holds. A
    // draw must come before the check, because a new rectangle is only sent then.
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    if (box[0] == x && box[1] == y && box[2] == width && box[3] == height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "scissor box (" << box[0] << ", " << box[1] << ", " << box[2] << ", " << box[3] << ")";
}

// Called after a switch between screen and target, since the projection depends on the size of the
// surface and on which way up its rows are stored. `target` picks the matrix that is turned over
// in y.
void useProjection(float width, float height, bool target) {
    float projection[16];
    if (target)
        renderTargetProjection(width, height, projection);
    else
        screenProjection(width, height, projection);
    setProjectionMatrix(projection);
}

} // namespace

TEST_F(DeviceDrawing, ScissorReachesGLTurnedOverOnTheScreenAndUnchangedInATarget) {
    setScissorRect(true, 10, 20, 30, 40);
    drawQuad(solid(0, 0, 1, 1));
    // The rectangle's lower edge is 60 rows from the top of a window 320 high, so GL, counting
    // from the bottom, gets y = 320 - 20 - 40 = 260.
    EXPECT_TRUE(scissorBoxIs(10, 260, 30, 40));

    KCRenderTarget* target = createRenderTarget(64, 64, KCPixelFormatRGBA8888);
    setRenderTarget(target);
    drawQuad(solid(0, 0, 1, 1));
    // No new rectangle was set after the target was bound, and the box is now the target's whole
    // area instead of the screen's 30 × 40.
    EXPECT_TRUE(scissorBoxIs(0, 0, 64, 64)) << "the screen's rectangle reached the target";
    setScissorRect(true, 5, 6, 7, 8);
    drawQuad(solid(0, 0, 1, 1));
    // A target's rows already run from the top, so y stays 6. Turned over as on the screen it
    // would be 64 - 6 - 8 = 50.
    EXPECT_TRUE(scissorBoxIs(5, 6, 7, 8));
    setRenderTarget(nullptr);
    target->release();
}

// A clipping view may draw into a target part-way through (its canvas, a view rendered to a
// texture). The target is filled whole whatever clips the screen, and the screen's clipping
// holds again for every draw after the return. Each way of filling runs with the screen's
// rectangle already pushed and with it still waiting for its first draw.
TEST_F(DeviceDrawing, ScreenScissorStaysOutOfATargetAndHoldsAgainOnTheScreen) {
    const u32 white = packRgba(kWhite);
    KCTexture* texture = makeTexture(1, 1, &white);
    struct Fill {
        const char* name;
        std::function<void()> fill;
    } fills[] = {
        {"clear", [] { setClearColor(1, 1, 1, 1); clearBuffers(KCClearColor); }},
        {"quad", [&] { drawQuad(solid(0, 0, 64, 64)); }},
        // Another program, switched to inside the target.
        {"textured quad", [&] { bindTexture(texture, 0); drawQuad(textured(0, 0, 64, 64)); }},
    };
    KCRenderTarget* target = createRenderTarget(64, 64, KCPixelFormatRGBA8888);
    for (const Fill& row : fills) {
        for (bool pushedFirst : {true, false}) {
            SCOPED_TRACE(::testing::Message() << row.name << (pushedFirst ? ", pushed" : ", waiting"));
            resetDevice();
            // All rows share one target, so it is cleared first; white left by the row before
            // would otherwise hide a fill that was cut short.
            setRenderTarget(target);
            clearBuffers(KCClearColor);
            setRenderTarget(nullptr);
            setScissorRect(true, 10, 20, 30, 40);
            // This quad lies outside the rectangle at (10, 20) and leaves no pixel; its draw is
            // there to send the rectangle to GL before the target is bound.
            if (pushedFirst)
                drawQuad(solid(0, 0, 1, 1));

            setRenderTarget(target);
            useProjection(64, 64, true);
            row.fill();
            EXPECT_TRUE(rectIs(0, 0, 64, 64, kWhite));

            setRenderTarget(nullptr);
            useProjection(480, 320, false);
            bindTexture(nullptr, 0);
            // The quad covers the window and the rectangle is not set again, so the 30 × 40 pixels
            // that appear can only come from clipping restored on the return.
            drawQuad(solid(0, 0, 480, 320));
            EXPECT_TRUE(rectIs(10, 20, 30, 40, kWhite));
            EXPECT_EQ(30 * 40, countPixels(kWhite));
        }
    }
    target->release();
    texture->release();
}

// A view drawing through a target (a scaled window) clips its children in the target's
// coordinates; a canvas drawn part-way through is not cut by that rectangle, and the
// rectangle holds again in the first target after the canvas is done.
TEST_F(DeviceDrawing, ScissorSetInATargetClipsThereAndHoldsAgainAfterAnotherTarget) {
    KCRenderTarget* window = createRenderTarget(64, 64, KCPixelFormatRGBA8888);
    KCRenderTarget* canvas = createRenderTarget(32, 32, KCPixelFormatRGBA8888);
    setRenderTarget(window);
    useProjection(64, 64, true);
    clearBuffers(KCClearColor);
    setScissorRect(true, 5, 6, 7, 8);
    drawQuad(solid(0, 0, 64, 64));
    EXPECT_TRUE(rectIs(5, 6, 7, 8, kWhite));
    EXPECT_TRUE(rectIs(0, 0, 64, 6, kClear));
    // The rectangle covers x 5 to 11 and y 6 to 13, so everything from x = 12 rightwards must
    // still be clear, as must the six rows above it.
    EXPECT_TRUE(rectIs(12, 6, 52, 58, kClear));

    setRenderTarget(canvas);
    useProjection(32, 32, true);
    setClearColor(0, 0, 1, 1);
    clearBuffers(KCClearColor);
    EXPECT_TRUE(rectIs(0, 0, 32, 32, kBlue));

    setRenderTarget(window);
    useProjection(64, 64, true);
    // Red tells this draw from the white one made before the canvas. The rectangle is not set
    // again, so the clipping seen here is the one the window target had when it was left.
    setPrimaryColor(1, 0, 0, 1);
    drawQuad(solid(0, 0, 64, 64));
    EXPECT_TRUE(rectIs(5, 6, 7, 8, kRed));
    EXPECT_TRUE(rectIs(0, 0, 64, 6, kClear));
    EXPECT_TRUE(rectIs(12, 6, 52, 58, kClear));
    setScissorRect(false, 0, 0, 0, 0);
    setRenderTarget(nullptr);
    canvas->release();
    window->release();
}

TEST_F(DeviceDrawing, StencilMaskLimitsLaterDrawingAndIsItselfInvisible) {
    setPrimaryColor(1, 0, 0, 1);
    beginStencilMask();
    // The primary colour is red, so a mask that wrote colour as well as stencil would leave
    // visible pixels, and the count of clear ones would fall short of the whole window.
    drawQuad(solid(10, 10, 20, 20));
    endStencilMask();
    EXPECT_EQ(480 * 320, countPixels(kClear));

    setStencilTestEnabled(true);
    setPrimaryColor(1, 1, 1, 1);
    drawQuad(solid(0, 0, 480, 320));
    EXPECT_TRUE(rectIs(10, 10, 20, 20, kWhite));
    EXPECT_EQ(20 * 20, countPixels(kWhite));

    setStencilTestEnabled(false);
    clearBuffers(KCClearStencil);
    drawQuad(solid(100, 100, 5, 5));
    // With the test off, a quad outside the mask's area shows again. Its 25 pixels join the 400
    // drawn through the mask, which makes 425.
    EXPECT_EQ(20 * 20 + 25, countPixels(kWhite));
}

TEST_F(DeviceDrawing, TextureFirstRowShowsAtTheTop) {
    // Pixels are given row by row, so the two reds are the first row. Stretched over 40 pixels,
    // each of the two rows covers 20.
    const u32 pixels[4] = {packRgba(kRed), packRgba(kRed), packRgba(kBlue), packRgba(kBlue)};
    KCTexture* texture = makeTexture(2, 2, pixels);
    bindTexture(texture, 0);
    drawQuad(textured(0, 0, 40, 40));
    EXPECT_TRUE(rectIs(0, 0, 40, 20, kRed));
    EXPECT_TRUE(rectIs(0, 20, 40, 20, kBlue));
    texture->release();
}

// Particles: texture × vertex colour × primary colour.
TEST_F(DeviceDrawing, VertexColourTextureAndPrimaryColourMultiply) {
    const u32 texel = packRgba(Rgba{255, 255, 128, 255});
    KCTexture* texture = makeTexture(1, 1, &texel);
    // Format 0x15 has bits 0, 2 and 4 set, the same numbers as the attributes written below:
    // position, colour and texture coordinate.
    KCVertexBuffer* particle = KCVertexBuffer::create(4, 0x15);
    buffers.push_back(particle);
    const float corners[4][2] = {{20, 20}, {30, 20}, {20, 30}, {30, 30}};
    lockVertexBuffer(particle);
    for (int vertex = 0; vertex < 4; vertex++) {
        setVertexAttribute(particle, vertex, 0, corners[vertex][0], corners[vertex][1], 0, 0);
        setVertexAttribute(particle, vertex, 2, 1, 0.5f, 1, 1);
        setVertexAttribute(particle, vertex, 4, 0, 0, 0, 0);
    }
    unlockVertexBuffer(particle);
    bindTexture(texture, 0);
    setPrimaryColor(1, 1, 0.5f, 1);
    drawQuad(particle);
    // Red 1 × 1 × 1, green 1 × 127/255 × 1, blue 128/255 × 1 × 127/255.
    EXPECT_TRUE(pixelNear(25, 25, Rgba{255, 127, 64, 255}));
    // All four vertices share one colour and one texture coordinate, so nothing varies across the
    // quad and all 10 × 10 pixels must equal the sampled one.
    EXPECT_EQ(100, countPixels(readPixel(25, 25)));
    bindTexture(nullptr, 0);
    texture->release();
}

TEST_F(DeviceDrawing, DrawingIntoARenderTargetAndShowingItsTextureKeepsThePictureUpright) {
    KCRenderTarget* target = createRenderTarget(64, 32, KCPixelFormatRGBA8888);
    setRenderTarget(target);
    EXPECT_EQ(target, currentRenderTarget());
    float projection[16];
    renderTargetProjection(64, 32, projection);
    setProjectionMatrix(projection);
    setClearColor(0, 0, 1, 1);
    clearBuffers(KCClearColor | KCClearDepth | KCClearStencil);
    setPrimaryColor(0, 1, 0, 1);
    drawQuad(solid(0, 0, 16, 8));
    // Read back from the target itself: its first rows hold the top of the picture.
    EXPECT_TRUE(rectIs(0, 0, 16, 8, kGreen));
    // The two blue rectangles cover all that the 16 × 8 green corner leaves of the 64 × 32 target,
    // so a picture stored upside down would fail here.
    EXPECT_TRUE(rectIs(16, 0, 48, 32, kBlue));
    EXPECT_TRUE(rectIs(0, 8, 16, 24, kBlue));

    setRenderTarget(nullptr);
    screenProjection(480, 320, projection);
    setProjectionMatrix(projection);
    GLint viewport[4];
    // Leaving the target must also bring back the window's viewport; with the target's 64 × 32
    // still set, later screen draws would be squeezed into a corner.
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(480, viewport[2]);
    EXPECT_EQ(320, viewport[3]);
    setPrimaryColor(1, 1, 1, 1);
    setTextureFilter(target->colorTexture(), 0);
    bindTexture(target->colorTexture(), 0);
    // Drawn at the target's own size, so one texel falls on one pixel and every edge just moves by
    // 100: green covers x 100 to 115, and blue starts at 116.
    drawQuad(textured(100, 100, 64, 32));
    EXPECT_TRUE(rectIs(100, 100, 16, 8, kGreen));
    EXPECT_TRUE(rectIs(116, 100, 48, 32, kBlue));
    EXPECT_TRUE(rectIs(100, 108, 16, 24, kBlue));
    bindTexture(nullptr, 0);
    target->release();
}

TEST_F(DeviceDrawing, StencilMaskWorksInsideARenderTarget) {
    KCRenderTarget* target = createRenderTarget(32, 32, KCPixelFormatRGBA8888);
    setRenderTarget(target);
    float projection[16];
    renderTargetProjection(32, 32, projection);
    setProjectionMatrix(projection);
    // GL leaves the contents of new buffers undefined, so both colour and stencil need a known
    // start before the mask is drawn.
    clearBuffers(KCClearColor | KCClearStencil);
    beginStencilMask();
    drawQuad(solid(4, 4, 8, 8));
    endStencilMask();
    setStencilTestEnabled(true);
    drawQuad(solid(0, 0, 32, 32));
    EXPECT_TRUE(rectIs(4, 4, 8, 8, kWhite));
    EXPECT_TRUE(rectIs(0, 0, 32, 4, kClear));
    // The mask ends at x = 12, so the 20 columns to its right must stay clear from row 4 down to
    // row 31.
    EXPECT_TRUE(rectIs(12, 4, 20, 28, kClear));
    setStencilTestEnabled(false);
    setRenderTarget(nullptr);
    target->release();
}

TEST_F(DeviceDrawing, CreatingARenderTargetLeavesTheBoundFramebufferBound) {
    KCRenderTarget* first = createRenderTarget(16, 16, KCPixelFormatRGBA8888);
    setRenderTarget(first);
    // A framebuffer has to be bound while its attachments are set up, so creation must bind the
    // earlier one again afterwards. Otherwise draws meant for `first` would land in `second`.
    KCRenderTarget* second = createRenderTarget(256, 128, KCPixelFormatRGBA8888);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ((GLint) static_cast<KCRenderTarget_OpenGLES2*>(first)->framebufferName(), bound);
    EXPECT_EQ(256u, second->colorTexture()->width());
    EXPECT_EQ(128u, second->colorTexture()->height());
    EXPECT_EQ(8u, second->colorTexture()->pixelFormat());
    EXPECT_EQ(256u, second->width());
    EXPECT_EQ(GL_FRAMEBUFFER_COMPLETE, glCheckFramebufferStatus(GL_FRAMEBUFFER));
    setRenderTarget(nullptr);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(0, bound);
    first->release();
    second->release();
}

TEST_F(DeviceDrawing, UnbindingBeforeAnyTargetWasBoundIssuesNoCall) {
    // A new device is used because the shared one may already have switched targets in another
    // case, and then it would have a framebuffer to return to.
    KCRenderDevice_OpenGLES2* device = new KCRenderDevice_OpenGLES2();
    kcglResetCallCounts();
    device->setRenderTarget(nullptr);
    EXPECT_EQ(0u, kcglTotalCallCount());
    EXPECT_EQ(nullptr, device->currentRenderTarget());
    device->release();
}

TEST_F(DeviceDrawing, PrimitiveCodesAboveFourDrawNothing) {
    KCVertexBuffer* quad = solid(0, 0, 10, 10);
    kcglResetCallCounts();
    // The same buffer and range do draw as a triangle fan below, so it is the code 5 alone that
    // stops this call, before it reaches GL.
    drawVertexBuffer(quad, 5, 0, 4);
    EXPECT_EQ(0u, kcglCallCount(KCGLCallDrawArrays));
    EXPECT_EQ(480 * 320, countPixels(kClear));
    drawVertexBuffer(quad, KCPrimitiveTriangleFan, 0, 4);
    EXPECT_EQ(1u, kcglCallCount(KCGLCallDrawArrays));
}

struct RangeCase {
    s32 first, count;
    bool draws;
};

// A range reaching past the buffer is cut at its end rather than read from outside it.
TEST_F(DeviceDrawing, DrawRangeIsKeptInsideTheBuffer) {
    // The quad has four vertices: a count of 100 is cut to 4 and still draws it whole. A negative
    // start is refused instead of being moved to 0, and a start of 4 is already past the end.
    const RangeCase cases[] = {{0, 100, true}, {0, 4, true}, {-1, 4, false}, {4, 1, false}, {0, 0, false}};
    KCVertexBuffer* quad = solid(0, 0, 10, 10);
    for (const RangeCase& row : cases) {
        clearBuffers(KCClearColor);
        kcglResetCallCounts();
        drawVertexBuffer(quad, KCPrimitiveTriangleStrip, row.first, row.count);
        EXPECT_EQ(row.draws ? 1u : 0u, kcglCallCount(KCGLCallDrawArrays)) << row.first << ", " << row.count;
        EXPECT_EQ(row.draws ? 100 : 0, countPixels(kWhite)) << row.first << ", " << row.count;
    }
}

// Redundant state

TEST_F(DeviceDrawing, SecondDrawWithTheSameProgramAndNoChangePushesNoState) {
    KCVertexBuffer* quad = solid(0, 0, 10, 10);
    // The first draw sends whatever the program and context still lack, so it has to happen before
    // the counters are reset.
    drawQuad(quad);
    kcglResetCallCounts();
    drawQuad(quad);
    // Binding the buffer, describing its one attribute and the draw: nothing else.
    EXPECT_EQ(2u, kcglCallCount(KCGLCallBindBuffer));
    EXPECT_EQ(1u, kcglCallCount(KCGLCallVertexAttribPointer));
    EXPECT_EQ(1u, kcglCallCount(KCGLCallDrawArrays));
    EXPECT_EQ(4u, kcglTotalCallCount());
}

TEST_F(DeviceDrawing, SettingEqualValuesPushesNothing) {
    KCVertexBuffer* quad = solid(0, 0, 10, 10);
    drawQuad(quad);
    kcglResetCallCounts();
    // Each call from here to the translation repeats the value already in force. The colour is set
    // both as floats and as bytes, so 255 has to compare equal to 1.0. If the starting state of
    // the fixture changes, these values must follow.
    setBlendFunction(1, 5);
    setDepthTest(false, 7);
    setStencilTestEnabled(false);
    setScissorRect(false, 0, 0, 0, 0);
    setPrimaryColor(1, 1, 1, 1);
    setPrimaryColorBytes(255, 255, 255, 255);
    setClearColor(0, 0, 0, 0);
    bindTexture(nullptr, 0);
    translateWorldMatrix(0, 0, 0);
    drawQuad(quad);
    EXPECT_EQ(4u, kcglTotalCallCount());
}

// `call` is the GL call that stands for the changed block, and `calls` is how often the next draw
// must send it.
struct ChangeCase {
    const char* name;
    std::function<void()> change;
    KCGLCall call;
    u32 calls;
};

// After a change, the draw pushes the changed block and nothing else.
TEST_F(DeviceDrawing, EachChangedBlockIsPushedAloneAtTheNextDraw) {
    float moved[16];
    identityMatrix(moved);
    moved[12] = 5;
    const ChangeCase cases[] = {
        {"blend", [] { setBlendFunction(5, 6); }, KCGLCallBlendFunc, 1},
        {"depth", [] { setDepthTest(true, 3); }, KCGLCallDepthFunc, 1},
        {"scissor", [] { setScissorRect(true, 0, 0, 100, 100); }, KCGLCallScissor, 1},
        {"clear colour", [] { setClearColor(0.5f, 0, 0, 1); }, KCGLCallClearColor, 1},
        {"primary colour", [] { setPrimaryColor(0.5f, 0.5f, 0.5f, 1); }, KCGLCallUniform4f, 1},
        {"world matrix", [&] { setWorldMatrix(moved); }, KCGLCallUniformMatrix4fv, 1},
        {"view matrix", [&] { setViewMatrix(moved); }, KCGLCallUniformMatrix4fv, 1},
        {"line width", [] { KCRenderDevice::sharedDevice()->renderState()->markDirty(0x40); },
         KCGLCallLineWidth, 1},
        {"stencil test", [] { setStencilTestEnabled(true); }, KCGLCallStencilFunc, 1},
    };
    KCVertexBuffer* quad = solid(0, 0, 10, 10);
    for (const ChangeCase& row : cases) {
        // Without a reset the changes would pile up from row to row, and the draws would no longer
        // differ by a single block.
        resetDevice();
        drawQuad(quad);
        kcglResetCallCounts();
        row.change();
        drawQuad(quad);
        EXPECT_EQ(row.calls, kcglCallCount(row.call)) << row.name;
        EXPECT_EQ(0u, kcglCallCount(KCGLCallUseProgram)) << row.name;
        EXPECT_EQ(0u, kcglCallCount(KCGLCallActiveTexture)) << row.name;
        // The draw must clear every bit it has dealt with, or the same block would be sent again
        // at each later draw.
        EXPECT_EQ(0u, KCRenderDevice::sharedDevice()->renderState()->dirtyBits()) << row.name;
    }
    resetDevice();
}

// Blending, depth, clipping, line width, clear colour and texture bindings belong to the
// context, uniforms to each program: a switch sends the program only the uniforms it lacks, and
// a value changed while the other program drew reaches it at its next draw.
TEST_F(DeviceDrawing, AProgramSwitchSendsOnlyTheUniformsTheProgramLacks) {
    float moved[16];
    identityMatrix(moved);
    moved[12] = 100;
    // `colours` and `matrices` are the uniform calls expected when the textured program draws
    // again. `x` is a column inside the quad at that point, and `seen` is the colour expected
    // there.
    struct Row {
        const char* name;
        std::function<void(KCVertexBuffer* plain)> change;
        u32 colours, matrices;
        int x;
        Rgba seen;
    };
    const Row rows[] = {
        {"nothing changed", [](KCVertexBuffer*) {}, 0, 0, 5, kRed},
        {"colour changed while the other drew",
         [](KCVertexBuffer* plain) {
             // Only the plain program gets the green at this draw. The textured one then
             // multiplies it with its red texel, and red times green is black, hence the opaque
             // black this row expects.
             setPrimaryColor(0, 1, 0, 1);
             drawQuad(plain);
         },
         1, 0, 5, Rgba{0, 0, 0, 255}},
        {"moved while the other drew",
         [&](KCVertexBuffer* plain) {
             setWorldMatrix(moved);
             drawQuad(plain);
         },
         0, 1, 105, kRed},
        {"changed and changed back while the other drew",
         [](KCVertexBuffer* plain) {
             // The colour is back to white before the textured program draws, so that program
             // already holds the right value. No send is expected, which means values must be
             // compared, not changes counted.
             setPrimaryColor(0, 1, 0, 1);
             drawQuad(plain);
             setPrimaryColor(1, 1, 1, 1);
             drawQuad(plain);
         },
         0, 0, 5, kRed},
    };
    const u32 red = packRgba(kRed);
    KCTexture* texture = makeTexture(1, 1, &red);
    KCVertexBuffer* plain = solid(0, 0, 10, 10);
    KCVertexBuffer* quad = textured(0, 0, 10, 10);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetDevice();
        bindTexture(texture, 0);
        // Both programs are loaded and given every value first, so that only switching counts.
        drawQuad(quad);
        drawQuad(plain);
        row.change(plain);
        kcglResetCallCounts();
        // In every row the plain quad was drawn last, so this draw is a switch back to the
        // textured program, and exactly one program change must be counted.
        drawQuad(quad);
        EXPECT_EQ(1u, kcglCallCount(KCGLCallUseProgram));
        EXPECT_EQ(row.colours, kcglCallCount(KCGLCallUniform4f));
        EXPECT_EQ(row.matrices, kcglCallCount(KCGLCallUniformMatrix4fv));
        for (KCGLCall call : {KCGLCallBlendFunc, KCGLCallDepthFunc, KCGLCallColorMask, KCGLCallStencilFunc,
                              KCGLCallLineWidth, KCGLCallClearColor, KCGLCallScissor, KCGLCallEnable,
                              KCGLCallDisable, KCGLCallBindTexture, KCGLCallActiveTexture,
                              KCGLCallGetUniformLocation}) {
            EXPECT_EQ(0u, kcglCallCount(call)) << "call " << call;
        }
        // The count alone could hide a stale uniform, so the pixel is checked too. The moved quad
        // covers x 100 to 109 and is sampled at 105; the others cover 0 to 9 and are sampled at 5.
        EXPECT_TRUE(pixelNear(row.x, 5, row.seen));
    }
    bindTexture(nullptr, 0);
    texture->release();
    resetDevice();
}

// The device's belief about each program is dropped with the context: a program that already
// holds every value is sent them all again at its next draw.
TEST_F(DeviceDrawing, AChangedContextSendsEveryUniformAgain) {
    KCVertexBuffer* plain = solid(0, 0, 10, 10);
    drawQuad(plain);
    // The context is really the same one and still holds every value, so what the next draw sends
    // comes only from the device having dropped its record.
    KCRenderDevice::sharedDevice()->contextChanged();
    kcglResetCallCounts();
    drawQuad(plain);
    EXPECT_EQ(1u, kcglCallCount(KCGLCallUseProgram));
    EXPECT_EQ(1u, kcglCallCount(KCGLCallUniform4f));
    // The three are the world, view and projection matrices.
    EXPECT_EQ(3u, kcglCallCount(KCGLCallUniformMatrix4fv));
    EXPECT_EQ(1u, kcglCallCount(KCGLCallBlendFunc));
}

TEST_F(DeviceDrawing, SwitchingTexturesBindsOnlyTheChangedUnit) {
    const u32 red = packRgba(kRed);
    const u32 blue = packRgba(kBlue);
    KCTexture* first = makeTexture(1, 1, &red);
    KCTexture* second = makeTexture(1, 1, &blue);
    KCVertexBuffer* quad = textured(0, 0, 10, 10);
    bindTexture(first, 0);
    drawQuad(quad);
    kcglResetCallCounts();
    bindTexture(second, 0);
    drawQuad(quad);
    EXPECT_EQ(1u, kcglCallCount(KCGLCallBindTexture));
    // The first draw left unit 0 active, so changing the texture there needs the bind alone.
    EXPECT_EQ(0u, kcglCallCount(KCGLCallActiveTexture));
    EXPECT_TRUE(rectIs(0, 0, 10, 10, kBlue));
    bindTexture(nullptr, 0);
    first->release();
    second->release();
}

// A frame after another context's turn (a second display's) starts with a clear and every unit
// unknown: the clear samples nothing, so only the draw's own texture is bound, whichever
// texture unit 0 held before the clear; binds never outnumber draws. A texture uploaded
// before the clear still shows its new pixels at the draw.
TEST_F(DeviceDrawing, AClearAfterAContextChangeBindsNoTexture) {
    const u32 red = packRgba(kRed);
    const u32 blue = packRgba(kBlue);
    KCTexture* before = makeTexture(1, 1, &red);
    KCTexture* drawn = makeTexture(1, 1, &red);
    KCVertexBuffer* quad = textured(0, 0, 10, 10);
    // The upload in the second round turns `drawn` blue for good, so the round that expects red
    // has to run first.
    for (bool sameTexture : {false, true}) {
        SCOPED_TRACE(sameTexture ? "the clear's unit holds the drawn texture" : "another texture");
        bindTexture(before, 0);
        drawQuad(quad);
        finishPendingDraws();
        KCRenderDevice::sharedDevice()->contextChanged();
        bindTexture(sameTexture ? drawn : before, 0);
        if (sameTexture)
            drawn->upload(1, 1, KCPixelFormatRGBA8888, &blue);
        // Reset after the upload, so that only the clear and the draw are counted.
        kcglResetCallCounts();
        clearBuffers(KCClearColor);
        EXPECT_EQ(0u, kcglCallCount(KCGLCallBindTexture)) << "the clear bound a texture";
        bindTexture(drawn, 0);
        drawQuad(quad);
        finishPendingDraws();
        // The count still includes the clear, which had none, so this one bind belongs to the
        // draw.
        EXPECT_EQ(1u, kcglCallCount(KCGLCallBindTexture));
        EXPECT_TRUE(rectIs(0, 0, 10, 10, sameTexture ? kBlue : kRed));
    }
    bindTexture(nullptr, 0);
    before->release();
    drawn->release();
}

// An upload outside a draw binds its texture on unit 0 behind the device's back; the next
// draw must bind the unit's own texture again.
TEST_F(DeviceDrawing, UploadBetweenDrawsDoesNotLeaveItsTextureInUnitZero) {
    const u32 red = packRgba(kRed);
    const u32 blue = packRgba(kBlue);
    KCTexture* shown = makeTexture(1, 1, &red);
    KCVertexBuffer* quad = textured(0, 0, 10, 10);
    bindTexture(shown, 0);
    drawQuad(quad);
    // Creating this texture uploads its pixels and so leaves it bound on unit 0, though the render
    // state still names `shown`. If the next draw trusted its earlier bind, the quad would come
    // out blue.
    KCTexture* loaded = makeTexture(1, 1, &blue);
    drawQuad(quad);
    EXPECT_TRUE(rectIs(0, 0, 10, 10, kRed));
    bindTexture(nullptr, 0);
    shown->release();
    loaded->release();
}

TEST_F(DeviceDrawing, ClearPushesNoUniformsAndTheNextDrawStillUploadsThem) {
    KCVertexBuffer* quad = solid(0, 0, 10, 10);
    drawQuad(quad);
    float moved[16];
    identityMatrix(moved);
    moved[12] = 100;
    setWorldMatrix(moved);
    setPrimaryColor(0, 1, 0, 1);
    kcglResetCallCounts();
    // A clear runs no program, so the matrix and colour changed above are not needed yet. They
    // must stay marked as waiting, or the next draw would use the old position and colour.
    clearBuffers(KCClearStencil);
    EXPECT_EQ(0u, kcglCallCount(KCGLCallUniformMatrix4fv));
    EXPECT_EQ(0u, kcglCallCount(KCGLCallUniform4f));
    drawQuad(quad);
    EXPECT_EQ(0u, kcglCallCount(KCGLCallUseProgram));
    EXPECT_EQ(1u, kcglCallCount(KCGLCallUniformMatrix4fv));
    EXPECT_EQ(1u, kcglCallCount(KCGLCallUniform4f));
    // Green at x = 100 shows that both waiting values arrived, since the quad drawn first was
    // white and at x = 0.
    EXPECT_TRUE(rectIs(100, 0, 10, 10, kGreen));
}

TEST_F(DeviceDrawing, AttributeArraysAreSwitchedOnlyWhenTheFormatChanges) {
    KCVertexBuffer* plain = solid(0, 0, 10, 10);
    KCVertexBuffer* quad = textured(0, 0, 10, 10);
    drawQuad(quad);
    kcglResetCallCounts();
    drawQuad(quad);
    EXPECT_EQ(0u, kcglCallCount(KCGLCallEnableVertexAttribArray));
    // The plain quad has only a position, so going from textured to plain switches one array off
    // and none on.
    drawQuad(plain);
    EXPECT_EQ(0u, kcglCallCount(KCGLCallEnableVertexAttribArray));
    EXPECT_EQ(1u, kcglCallCount(KCGLCallDisableVertexAttribArray));
    drawQuad(quad);
    // The counters have run since the one reset above, so this is the only array switched on over
    // all three draws.
    EXPECT_EQ(1u, kcglCallCount(KCGLCallEnableVertexAttribArray));
}

TEST_F(DeviceDrawing, ABufferNeverWrittenIsNotDrawn) {
    // Created but never locked or given data. The draw must be dropped before the buffer is even
    // bound, as the missing bind call shows.
    KCVertexBuffer* empty = KCVertexBuffer::create(4, KCVertexFormatPosition);
    buffers.push_back(empty);
    kcglResetCallCounts();
    drawQuad(empty);
    EXPECT_EQ(0u, kcglCallCount(KCGLCallDrawArrays));
    EXPECT_EQ(0u, kcglCallCount(KCGLCallBindBuffer));
}

TEST_F(DeviceDrawing, RenderStateShaderIsUsedOnlyForItsOwnFormat) {
    KCShader* textureShader = KCShader::shaderForFormat(KCVertexFormatPosition | KCVertexFormatTexCoord0);
    KCShader* plainShader = KCShader::shaderForFormat(KCVertexFormatPosition);
    ASSERT_NE(nullptr, textureShader);
    ASSERT_NE(nullptr, plainShader);
    // The shader set here expects texture coordinates, which the solid quad lacks, so that draw
    // must fall back to the program of its own format. The textured quad then uses the shader
    // without its being set again.
    KCRenderDevice::sharedDevice()->renderState()->setShader(textureShader);
    GLint program = 0;
    drawQuad(solid(0, 0, 10, 10));
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ((GLint)plainShader->programName(), program);
    drawQuad(textured(0, 0, 10, 10));
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ((GLint)textureShader->programName(), program);
}

TEST_F(DeviceDrawing, ClearUsesTheClearColourAndOnlyTheFlaggedBuffers) {
    setClearColor(0, 1, 0, 1);
    clearBuffers(KCClearColor);
    EXPECT_EQ(480 * 320, countPixels(kGreen));
    // The clear colour turns red but only stencil and depth are flagged, so a clear that touched
    // colour as well would replace the green.
    setClearColor(1, 0, 0, 1);
    clearBuffers(KCClearStencil | KCClearDepth);
    EXPECT_EQ(480 * 320, countPixels(kGreen));
}

} // namespace
