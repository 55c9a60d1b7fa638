/*
 * Checks the support code that the drawing tests lean on: the kind of context, the two projection
 * matrices and the pixel readers. The projection case is plain arithmetic on the CPU, while the
 * pixel case draws with raw GL calls, so it depends on no render device state.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/GLTestContext.h"

namespace {

// Where a point lands in normalised device coordinates through a projection (row vectors).
void project(const float m[16], float x, float y, float z, float* ndcX, float* ndcY) {
    // Elements 12, 13 and 15 add the translation part for a point whose w is 1. Clip z is left out
    // because only x and y are returned.
    float clipX = x * m[0] + y * m[4] + z * m[8] + m[12];
    float clipY = x * m[1] + y * m[5] + z * m[9] + m[13];
    float clipW = x * m[3] + y * m[7] + z * m[11] + m[15];
    *ndcX = clipX / clipW;
    *ndcY = clipY / clipW;
}

TEST_F(GLTest, ContextIsOpenGLESWithAnEightBitStencil) {
    const char* version = (const char*)glGetString(GL_VERSION);
    ASSERT_NE(nullptr, version);
    EXPECT_EQ(0, strncmp(version, "OpenGL ES", 9)) << version;
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_EQ(8, stencilBits);
}

struct ProjectionCase {
    float x, y;
    float ndcX, ndcY;
};

TEST(GLTestProjection, ScreenProjectionPutsTheOriginTopLeftAndTargetsTurnItOver) {
    float screen[16];
    float target[16];
    screenProjection(480, 320, screen);
    renderTargetProjection(480, 320, target);
    const ProjectionCase cases[] = {
        {0, 0, -1, 1}, {480, 320, 1, -1}, {240, 160, 0, 0}, {120, 80, -0.5f, 0.5f}};
    for (const ProjectionCase& row : cases) {
        float x, y;
        project(screen, row.x, row.y, 0, &x, &y);
        EXPECT_NEAR(row.ndcX, x, 1e-5f) << row.x << ", " << row.y;
        EXPECT_NEAR(row.ndcY, y, 1e-5f) << row.x << ", " << row.y;
        project(target, row.x, row.y, 0, &x, &y);
        EXPECT_NEAR(row.ndcX, x, 1e-5f) << row.x << ", " << row.y;
        // Only y changes sign: (120, 80) lands at 0.5 on the screen and at -0.5 in a target.
        EXPECT_NEAR(-row.ndcY, y, 1e-5f) << row.x << ", " << row.y;
    }
}

TEST_F(GLTest, PixelsAreReadWithYGrowingDownward) {
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom, so the top row is height - 1.
    glScissor(0, GLTestContext::height - 1, 1, 1);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ((Rgba{255, 0, 0, 255}), readPixel(0, 0));
    EXPECT_EQ((Rgba{0, 0, 0, 0}), readPixel(0, GLTestContext::height - 1));
    EXPECT_EQ(1, countPixels(Rgba{255, 0, 0, 255}));
    // The second pixel of this 2 × 1 rectangle is still clear, so one match must not be enough.
    EXPECT_FALSE(rectIs(0, 0, 2, 1, Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(0, 0, Rgba{254, 1, 0, 255}));
    EXPECT_FALSE(pixelNear(0, 0, Rgba{253, 0, 0, 255}));
}

} // namespace
