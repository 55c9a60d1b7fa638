// Merged draws: consecutive flat quads of one material are one draw call, and every change
// that the held-back quads depend on makes them first, so the pixels come out as if each quad
// had been drawn alone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "render/KCQuadBatch.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderDevice_OpenGL.h"
#include "render/KCRenderState.h"
#include "render/KCRenderTarget.h"
#include "render/KCShader.h"
#include "render/KCShaderBuiltInSources.h"
#include "render/KCTexture.h"
#include "render/KCVertexBuffer.h"
#include "support/GLTestContext.h"

namespace quad_batch_test {

const Rgba kClear = {0, 0, 0, 0};
const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};
const Rgba kWhite = {255, 255, 255, 255};
const Rgba kOpaqueBlack = {0, 0, 0, 255};

u32 draws() {
    return kcglCallCount(KCGLCallDrawArrays);
}

class QuadBatch : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        const u32 redGreen[2] = {packRgba(kRed), packRgba(kGreen)};
        pair = track(makeTexture(2, 1, redGreen));
        const u32 white = packRgba(kWhite);
        plain = track(makeTexture(1, 1, &white));
        kcglResetCallCounts();
    }
    void TearDown() override {
        for (KFObject* object : objects)
            object->release();
    }
    template <typename T> T* track(T* object) {
        objects.push_back(object);
        return object;
    }
    KCVertexBuffer* textured(float x, float y, float w, float h, float u0 = 0, float u1 = 1) {
        return track(makeTexturedQuad(x, y, w, h, u0, 0, u1, 1));
    }
    KCVertexBuffer* solid(float x, float y, float w, float h) { return track(makeSolidQuad(x, y, w, h)); }
    // B of the clipping cases at (x, y): see AClippingBoxThatCutsNothingHeldBackKeepsTheBatch.
    void drawClipped(int picture, float x, float y);
    KCVertexBuffer* rowOfThree = nullptr;
    // A program for textured quads that paints them blue, whatever they sample.
    KCShader* blueProgram() {
        KCShader* shader = KCShader::buildShader(0x11, KCShaderBuiltInSources::sourceNamed("kvx_0011_v.shader"),
                                                 "#version 100\nprecision mediump float;\n"
                                                 "void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n");
        return shader ? track(shader) : nullptr;
    }

public:
    // Two textures: its left texel red and its right one green; and a white one.
    KCTexture* pair = nullptr;
    KCTexture* plain = nullptr;
    std::vector<KFObject*> objects;
    std::vector<std::vector<Rgba>> mergedShown;
};

TEST_F(QuadBatch, SixteenQuadsOfOneTextureAreOneDrawAndEachLandsWhereItWasPlaced) {
    bindTexture(pair, 0);
    for (int i = 0; i < 16; i++) {
        pushWorldMatrix();
        translateWorldMatrix(float(i * 20), float((i % 4) * 10), 0);
        drawQuad(textured(0, 0, 10, 10, i % 2 ? 0.5f : 0.0f, i % 2 ? 1.0f : 0.5f));
        popWorldMatrix();
    }
    EXPECT_EQ(0u, draws());
    finishPendingDraws();
    EXPECT_EQ(1u, draws());
    for (int i = 0; i < 16; i++) {
        EXPECT_TRUE(rectIs(i * 20, (i % 4) * 10, 10, 10, i % 2 ? kGreen : kRed)) << i;
        EXPECT_EQ(kClear, readPixel(i * 20 + 12, (i % 4) * 10 + 2)) << i;
    }
}

// Alternating textures flush at each change. A fill joins whatever texture is pending, or the one
// that comes next: a fill and a picture share a program and a draw.
TEST_F(QuadBatch, EachChangeOfTextureIsOneDrawAndFillsJoinThePicturesAroundThem) {
    for (int i = 0; i < 8; i++) {
        setPrimaryColor(0, i % 2 ? 1.0f : 0.0f, 1, 1);
        drawQuad(solid(float(i * 20), 20, 10, 10));
        setPrimaryColor(1, 1, 1, 1);
        bindTexture(i % 2 ? plain : pair, 0);
        drawQuad(textured(float(i * 20), 0, 10, 10, 0, 0.5f));
    }
    finishPendingDraws();
    EXPECT_EQ(8u, draws());
    EXPECT_GE(1u, kcglProgramSwitchCount());
    EXPECT_GE(8u, kcglCallCount(KCGLCallBindTexture));
    for (int i = 0; i < 8; i++) {
        EXPECT_TRUE(rectIs(i * 20, 0, 10, 10, i % 2 ? kWhite : kRed)) << i;
        EXPECT_TRUE(rectIs(i * 20, 20, 10, 10, Rgba{0, u8(i % 2 ? 255 : 0), 255, 255})) << i;
    }
}

TEST_F(QuadBatch, FillsBetweenPicturesOfOneTextureShareTheirDraw) {
    bindTexture(pair, 0);
    for (int i = 0; i < 6; i++) {
        drawQuad(textured(float(i * 20), 0, 10, 10, 0, 0.5f));
        setPrimaryColor(0, i % 2 ? 1.0f : 0.0f, 1, 1);
        drawQuad(solid(float(i * 20), 20, 10, 10));
        setPrimaryColor(1, 1, 1, 1);
    }
    finishPendingDraws();
    EXPECT_EQ(1u, draws());
    for (int i = 0; i < 6; i++) {
        EXPECT_TRUE(rectIs(i * 20, 0, 10, 10, kRed)) << i;
        EXPECT_TRUE(rectIs(i * 20, 20, 10, 10, Rgba{0, u8(i % 2 ? 255 : 0), 255, 255})) << i;
    }
}

// Coordinates that far out would read as the program's solid mark: such a picture is drawn
// alone, as it always was, repeating its texture.
TEST_F(QuadBatch, APictureReachingTheSolidMarkIsDrawnAloneAndStillSamples) {
    bindTexture(pair, 0);
    pair->setWrap(true, true);
    drawQuad(textured(0, 0, 10, 10, KCQuadBatch::kSolidMark, KCQuadBatch::kSolidMark + 0.5f));
    KCRenderDevice_OpenGL* device = dynamic_cast<KCRenderDevice_OpenGL*>(KCRenderDevice::sharedDevice());
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(0, device->pendingVertexCount());
    EXPECT_EQ(1u, draws());
    EXPECT_TRUE(rectIs(0, 0, 10, 10, kRed));
}

// More quads than the batch holds go out in as many draws as it takes, none lost.
TEST_F(QuadBatch, AFullBatchIsDrawnAndTheNextQuadsStartAnother) {
    const int quads = KCQuadBatch::kCapacity / 6 + 10;
    KCVertexBuffer* quad = textured(0, 0, 1, 1, 0, 0.5f);
    bindTexture(pair, 0);
    for (int i = 0; i < quads; i++) {
        pushWorldMatrix();
        translateWorldMatrix(float(i % 480), float(i / 480), 0);
        drawQuad(quad);
        popWorldMatrix();
    }
    finishPendingDraws();
    EXPECT_EQ(2u, draws());
    EXPECT_EQ(quads, countPixels(kRed));
}

TEST_F(QuadBatch, AReaderFindsEveryHeldBackQuadOnceThePendingDrawsAreFinished) {
    bindTexture(pair, 0);
    drawQuad(textured(10, 10, 20, 20, 0, 0.5f));
    finishPendingDraws();
    u8 pixel[4] = {0, 0, 0, 0};
    glReadPixels(15, GLTestContext::height - 1 - 15, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(kRed, (Rgba{pixel[0], pixel[1], pixel[2], pixel[3]}));
    EXPECT_EQ(1u, draws());
}

// Quad A (red, 10..30) is drawn, the change made, quad B (green, same texture, 20..40) drawn.
// Each row names what must show at A's own corner, where the two overlap, at B's own corner and
// at one more point, and how many draws it takes: two where the change must draw A first, one
// where A and B may share a draw.
struct ChangeCase {
    const char* change;
    std::function<void(QuadBatch&)> between;
    Rgba aOnly, overlap, bOnly;
    int px, py;
    Rgba atPoint;
    u32 draws;
    // False where B's pixels are blends the row does not pin down.
    bool bChecked;
};

TEST_F(QuadBatch, EveryChangeTheHeldBackQuadsDependOnDrawsThemFirst) {
    float view[16], projection[16];
    identityMatrix(view);
    view[12] = 100.0f;
    screenProjection(240, 160, projection);
    KCRenderTarget* target = track(createRenderTarget(64, 64, KCPixelFormatRGBA8888));
    KCShader* blue = blueProgram();
    ASSERT_NE(nullptr, blue);
    const ChangeCase cases[] = {
        {"texture", [](QuadBatch& t) { bindTexture(t.plain, 0); }, kRed, kWhite, kWhite, 0, 0, kClear, 2, true},
        {"blend", [](QuadBatch&) { setBlendFunction(KCBlendSourceZero, KCBlendDestinationOne); }, kRed, kRed,
         kClear, 0, 0, kClear, 2, true},
        // B, cut by the box, is trimmed to it (see the clipping cases below): no box to draw A under.
        {"scissor", [](QuadBatch&) { setScissorRect(true, 30, 30, 100, 100); }, kRed, kRed, kGreen, 25, 35,
         kClear, 1, true},
        {"depth", [](QuadBatch&) { setDepthTest(true, 0); }, kRed, kRed, kClear, 0, 0, kClear, 2, true},
        {"stencil", [](QuadBatch&) { beginStencilMask(); }, kRed, kRed, kClear, 0, 0, kClear, 2, true},
        {"view", [&](QuadBatch&) { setViewMatrix(view); }, kRed, kRed, kClear, 125, 25, kGreen, 2, true},
        {"projection", [&](QuadBatch&) { setProjectionMatrix(projection); }, kRed, kRed, kClear, 50, 50, kGreen,
         2, true},
        {"render target", [&](QuadBatch&) { setRenderTarget(target); }, kRed, kRed, kClear, 0, 0, kClear, 2, true},
        {"program", [&](QuadBatch&) { KCRenderDevice::sharedDevice()->renderState()->setShader(blue); }, kRed,
         kBlue, kBlue, 0, 0, kClear, 2, true},
        {"clear", [](QuadBatch&) { clearBuffers(KCClearColor); }, kClear, kGreen, kGreen, 0, 0, kClear, 2, true},
        {"texture pixels",
         [](QuadBatch& t) {
             const u32 blueGreen[2] = {packRgba(kBlue), packRgba(kGreen)};
             t.pair->setImage(2, 1, KCPixelFormatRGBA8888, blueGreen);
         },
         kRed, kGreen, kGreen, 0, 0, kClear, 2, true},
        // A's right edge samples both texels once the filter is linear.
        {"texture filter", [](QuadBatch& t) { t.pair->setFilter(KCTextureFilterLinear); }, kRed, kClear, kClear,
         29, 12, kRed, 2, false},
        {"world matrix", [](QuadBatch&) { translateWorldMatrix(100, 0, 0); }, kRed, kRed, kClear, 125, 25, kGreen,
         1, true},
        {"primary colour", [](QuadBatch&) { setPrimaryColor(0, 0, 0, 1); }, kRed, kOpaqueBlack, kOpaqueBlack, 0,
         0, kClear, 1, true},
    };
    KCVertexBuffer* a = textured(10, 10, 20, 20, 0, 0.5f);
    KCVertexBuffer* b = textured(20, 20, 20, 20, 0.5f, 1);
    for (const ChangeCase& row : cases) {
        resetDevice();
        const u32 redGreen[2] = {packRgba(kRed), packRgba(kGreen)};
        pair->setImage(2, 1, KCPixelFormatRGBA8888, redGreen);
        pair->setFilter(KCTextureFilterNearest);
        bindTexture(pair, 0);
        kcglResetCallCounts();
        drawQuad(a);
        row.between(*this);
        drawQuad(b);
        finishPendingDraws();
        EXPECT_EQ(row.draws, draws()) << row.change;
        setRenderTarget(nullptr);
        endStencilMask();
        EXPECT_EQ(row.aOnly, readPixel(12, 12)) << row.change;
        if (row.bChecked) {
            EXPECT_EQ(row.overlap, readPixel(25, 25)) << row.change;
            EXPECT_EQ(row.bOnly, readPixel(35, 35)) << row.change;
        }
        if (row.px || row.py)
            EXPECT_EQ(row.atPoint, readPixel(row.px, row.py)) << row.change;
    }
    resetDevice();
}

// A clipping box set and put back around quads it cuts nothing of changes no pixel of them, so
// the batch goes on through both changes, whatever box the quads before were drawn in. A quad
// along the window's axes that a box cuts is trimmed to the box, its texture coordinates with
// it, and needs no box either, while no pixel centre it keeps samples near a texel's edge, where
// the last bit of an interpolated coordinate picks the texel; a quad wholly outside its box is
// dropped. Any other the box cuts (turned, sampled smoothly, a texel's edge on a pixel centre)
// is drawn under its box, with the quads before it when the box cuts nothing of them, else
// after them. Red A (10..30) is drawn, the box set, B drawn (green, or a white fill, a row of
// three green quads, ...), another box set around red C (50..60), C drawn and the draws finished
// under that box; on the screen and in a target, the same pixels as every quad drawn alone (in a
// target its rows are its own: the box, set in them, holds what it holds on the screen). And on
// a screen whose viewport was set directly, twice the render size, as a main loop sets its own:
// the boxes stay in the window's pixels while the quads land twice as far, so the device must
// place them through the context's own viewport, whatever target was bound before.
enum ClippedPicture { Aligned, Fill, RowOfThree, Smooth, TexelEdgeOnACentre, Turned };

void QuadBatch::drawClipped(int picture, float x, float y) {
    pushWorldMatrix();
    translateWorldMatrix(x, y, 0);
    switch (picture) {
    case Fill:
        drawQuad(solid(0, 0, 20, 20));
        break;
    case RowOfThree:
        drawVertexBuffer(rowOfThree, KCPrimitiveTriangles, 0, 18);
        break;
    case TexelEdgeOnACentre:
        // Two texels over 21 pixels: the centre 10.5 pixels in lies on the edge between them.
        drawQuad(textured(0, 0, 21, 20, 0, 1));
        break;
    case Turned: {
        const float c = std::cos(0.5f), s = std::sin(0.5f);
        const float turn[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        multiplyWorldMatrix(turn);
        drawQuad(textured(0, 0, 20, 20, 0.5f, 1));
        break;
    }
    default:
        drawQuad(textured(0, 0, 20, 20, 0.5f, 1));
    }
    popWorldMatrix();
}

struct ClipCase {
    const char* clip;
    s32 box[4];
    float bx, by;
    ClippedPicture picture;
    u32 draws;
};

TEST_F(QuadBatch, AClippingBoxThatCutsNothingHeldBackKeepsTheBatch) {
    const ClipCase cases[] = {
        {"A and B inside the box", {5, 5, 50, 40}, 20, 20, Aligned, 1},
        {"A and B touching the box's edges", {10, 10, 30, 30}, 20, 20, Aligned, 1},
        {"box beyond the window", {-10, -10, 1000, 1000}, 20, 20, Aligned, 1},
        {"B cut by the box, trimmed to it", {5, 5, 30, 30}, 20, 20, Aligned, 1},
        {"A outside the box", {32, 32, 22, 22}, 33, 33, Aligned, 1},
        {"B cut by the box, A outside it", {25, 25, 10, 10}, 20, 20, Aligned, 1},
        {"B wholly outside the box", {0, 0, 15, 15}, 20, 20, Aligned, 1},
        {"a fill cut by the box", {5, 5, 30, 30}, 20, 20, Fill, 1},
        {"a row of quads, one inside, one cut, one outside", {5, 5, 30, 30}, 20, 20, RowOfThree, 1},
        {"a smoothly sampled B cut by the box", {5, 5, 30, 30}, 20, 20, Smooth, 2},
        {"a smoothly sampled B cut, A outside", {25, 25, 10, 10}, 20, 20, Smooth, 3},
        {"a texel's edge on a pixel centre B keeps", {5, 5, 30, 30}, 20, 20, TexelEdgeOnACentre, 2},
        {"a turned B cut by the box", {5, 5, 30, 30}, 20, 20, Turned, 2},
    };
    KCRenderTarget* target = track(createRenderTarget(GLTestContext::width, GLTestContext::height,
                                                      KCPixelFormatRGBA8888));
    rowOfThree = track(createVertexBuffer(18, KCVertexFormatPosition | KCVertexFormatTexCoord0));
    {
        // Three 6 × 20 quads in triangles, as a label's glyphs come: inside the box, cut by it
        // and outside it, at B's place.
        std::vector<float> positions, coordinates;
        for (float left : {0.0f, 10.0f, 17.0f}) {
            const float corners[6][2] = {{0, 0}, {6, 0}, {0, 20}, {6, 0}, {6, 20}, {0, 20}};
            for (const auto& corner : corners) {
                positions.insert(positions.end(), {left + corner[0], corner[1], 0});
                coordinates.insert(coordinates.end(), {0.5f + corner[0] / 12.0f, corner[1] / 20.0f});
            }
        }
        lockVertexBuffer(rowOfThree);
        setVertexBufferData(rowOfThree, 0, positions.data(), 18);
        setVertexBufferData(rowOfThree, 4, coordinates.data(), 18);
        unlockVertexBuffer(rowOfThree);
    }
    enum Place { OnTheScreen, InATarget, UnderADoubledViewport };
    const char* const placeNames[] = {" on the screen", " in a target", " under a doubled viewport"};
    for (Place place : {OnTheScreen, InATarget, UnderADoubledViewport}) {
        bool inTarget = place == InATarget;
        const int side = place == UnderADoubledViewport ? 130 : 70;
        for (bool merged : {true, false}) {
            std::vector<std::vector<Rgba>> shown;
            for (const ClipCase& row : cases) {
                resetDevice();
                // A target bound and left first: the screen's framebuffer is then known.
                setRenderTarget(target);
                setRenderTarget(inTarget ? target : nullptr);
                if (place == UnderADoubledViewport)
                    // Its top half fills the window: what the render size puts at the top stays there.
                    glViewport(0, -GLTestContext::height, 2 * GLTestContext::width, 2 * GLTestContext::height);
                if (inTarget) {
                    float projection[16];
                    renderTargetProjection(float(GLTestContext::width), float(GLTestContext::height), projection);
                    setProjectionMatrix(projection);
                }
                dynamic_cast<KCRenderDevice_OpenGL*>(KCRenderDevice::sharedDevice())->setMergesDraws(merged);
                pair->setFilter(row.picture == Smooth ? KCTextureFilterLinear : KCTextureFilterNearest);
                setClearColor(0, 0, 0, 0);
                clearBuffers(KCClearColor);
                bindTexture(pair, 0);
                kcglResetCallCounts();
                drawQuad(textured(10, 10, 20, 20, 0, 0.5f));
                setScissorRect(true, row.box[0], row.box[1], row.box[2], row.box[3]);
                drawClipped(row.picture, row.bx, row.by);
                setScissorRect(true, 45, 45, 20, 20);
                drawQuad(textured(50, 50, 10, 10, 0, 0.5f));
                finishPendingDraws();
                setScissorRect(false, 0, 0, 0, 0);
                if (merged && place != UnderADoubledViewport)
                    EXPECT_EQ(row.draws, draws()) << row.clip << placeNames[place];
                std::vector<Rgba> pixels;
                for (int y = 0; y < side; y++)
                    for (int x = 0; x < side; x++)
                        pixels.push_back(readPixel(x, y));
                shown.push_back(pixels);
            }
            if (merged) {
                mergedShown = shown;
                continue;
            }
            for (size_t i = 0; i < shown.size(); i++)
                EXPECT_TRUE(shown[i] == mergedShown[i]) << cases[i].clip << placeNames[place];
        }
    }
    pair->setFilter(KCTextureFilterNearest);
    setRenderTarget(nullptr);
    dynamic_cast<KCRenderDevice_OpenGL*>(KCRenderDevice::sharedDevice())->setMergesDraws(true);
    resetDevice();
}

// A quad given its own colours keeps them: the primary colour would have to be multiplied in,
// which the bytes of one vertex cannot do exactly, so such a quad is drawn alone.
TEST_F(QuadBatch, ColouredVerticesUnderATintAreDrawnAloneAndExactly) {
    const u8 colours[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    const float positions[12] = {0, 0, 0, 8, 0, 0, 0, 8, 0, 8, 8, 0};
    const float coordinates[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    KCVertexBuffer* buffer = track(
        createVertexBuffer(4, KCVertexFormatPosition | KCVertexFormatColor | KCVertexFormatTexCoord0));
    lockVertexBuffer(buffer);
    setVertexBufferData(buffer, 0, positions, 4);
    setVertexBufferData(buffer, 2, colours, 4);
    setVertexBufferData(buffer, 4, coordinates, 4);
    unlockVertexBuffer(buffer);
    bindTexture(plain, 0);
    drawQuad(buffer);
    KCRenderDevice_OpenGL* device = dynamic_cast<KCRenderDevice_OpenGL*>(KCRenderDevice::sharedDevice());
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(6, device->pendingVertexCount());
    setPrimaryColorBytes(128, 0, 0, 128);
    drawQuad(buffer);
    EXPECT_EQ(0, device->pendingVertexCount());
    EXPECT_EQ(2u, draws());
    EXPECT_TRUE(pixelNear(4, 4, Rgba{255, 127, 127, 255}));
}

} // namespace quad_batch_test
