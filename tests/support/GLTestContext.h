#pragma once
// The drawing tests' graphics context: one offscreen SDL window with an OpenGL ES 2.0
// context (8-bit stencil, 24-bit depth), made at the first drawing test and kept for the
// whole process: unloading the GL library would make its allocations look like leaks.
// GLTest resets the shared render device to the main loop's screen set-up before each test
// and zeroes the GL call counters; the helpers read pixels back with y growing downward.
#include <gtest/gtest.h>

#include <ostream>

#include "foundation/KFTypes.h"
#include "render/KCGL.h"

class KCTexture;
class KCVertexBuffer;

struct Rgba {
    u8 r, g, b, a;
    bool operator==(const Rgba& other) const {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }
    bool operator!=(const Rgba& other) const { return !(*this == other); }
};
std::ostream& operator<<(std::ostream& stream, const Rgba& colour);

class GLTestContext {
public:
    // Made on first call; false when no context could be made (the reason is in error()).
    static bool ensure();
    static const char* error();
    // The default framebuffer's size.
    static const int width = 480;
    static const int height = 320;
};

// The main loop's screen projection for a w × h drawing size: a perspective frustum from
// z = 1 to 10000, scaled by 256 and moved back by 256, so that z = 0 lands one to one on the
// pixels, origin top left, y downward.
void screenProjection(float width, float height, float out[16]);
// The projection for drawing into a render target of that size: the same, with y turned
// over, so that the picture's top row is the target texture's first row.
void renderTargetProjection(float width, float height, float out[16]);
void identityMatrix(float out[16]);
// The main loop's matrices for the whole default framebuffer: its screen projection, and the
// identity as view and world matrices.
void setScreenMatrices();

// A pixel of what is bound for drawing: the default framebuffer with y from the top of the
// window, or the current render target by its own rows (row 0 first).
Rgba readPixel(int x, int y);
// Every pixel of the rectangle equals the colour exactly (opaque comparisons).
::testing::AssertionResult rectIs(int x, int y, int width, int height, Rgba colour);
// Within ±tolerance per channel (blended comparisons).
::testing::AssertionResult pixelNear(int x, int y, Rgba expected, int tolerance = 1);
// How many pixels of the whole default framebuffer equal the colour.
int countPixels(Rgba colour);

// Quads as views draw them: a 4-vertex triangle strip from the top-left corner. The caller
// owns the buffer.
KCVertexBuffer* makeSolidQuad(float x, float y, float width, float height);
KCVertexBuffer* makeTexturedQuad(float x, float y, float width, float height, float u0 = 0, float v0 = 0,
                                 float u1 = 1, float v1 = 1);
void drawQuad(KCVertexBuffer* quad);
// A texture from 32-bit RGBA pixels, top row first (red in the low byte); caller owns it.
KCTexture* makeTexture(int width, int height, const u32* pixels, u32 filter = 0);
// 0xAABBGGRR as the pixel buffers hold it.
u32 packRgba(Rgba colour);

// Drawing tests: each starts from the screen set-up of the main loop on a cleared
// transparent-black framebuffer, with white primary colour and counters at zero.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    static void resetDevice();
    // Every draw made at once with its own program: for cases that watch what one draw sends
    // the context. Each test's set-up turns merging on.
    static void drawEachAlone();
};
