/*
 * Makes one hidden OpenGL ES 2.0 window for the drawing tests and supplies the matrices, quads,
 * textures and pixel reads they compare against. GLTest::SetUp drives it: the context is ensured
 * first, then the shader folders are put back on the search paths, the shared device is reset and
 * cleared, and the call counters are zeroed last. Draws may be held back by the device, so the
 * helpers that read pixels finish them before asking GL. A test works on the state left by that
 * reset, which lives in the shared render device and the current context.
 */
#include "GLTestContext.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#include "foundation/KFEnvironment.h"
#include "foundation/KFMatrix.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice_OpenGL.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderState.h"
#include "render/KCShader.h"
#include "render/KCRenderTarget.h"
#include "render/KCTexture.h"
#include "render/KCVertexBuffer.h"

// The channels are cast to int because a stream prints a byte as a character: 65 would show as "A"
// in a failure message.
std::ostream& operator<<(std::ostream& stream, const Rgba& colour) {
    return stream << "(" << (int)colour.r << ", " << (int)colour.g << ", " << (int)colour.b << ", "
                  << (int)colour.a << ")";
}

// Stays empty until a step of makeContext fails; snprintf cuts a longer message to 255 characters
// and its terminator.
static char sContextError[256] = "";

// The shaders are found through the environment's search paths, as the application sets
// them at start-up: the configured resource folder, then the source tree's.
static void addResourceSearchPaths() {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    const KFString candidates[2] = {environment->resourcePath(), KFString(KVX_SOURCE_DIR "/resources")};
    for (const KFString& path : candidates) {
        // The list is read again for each candidate, so when both name the same folder the second
        // finds the first already there and is not added twice.
        KFArray paths = environment->searchPaths();
        bool present = false;
        for (u32 i = 0; i < paths.count() && !present; i++)
            present = ((KFString*)paths.objectAtIndex(i))->isEqualToString(path);
        // A null resource path is passed over, which leaves the source tree's folder to serve the
        // shaders.
        if (!present && !path.isNull())
            environment->addSearchPath(path);
    }
}

static bool makeContext() {
    // A driver chosen in the environment wins. The default has to be in place before SDL_Init,
    // which picks the video driver.
    if (!getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        snprintf(sContextError, sizeof(sContextError), "SDL_Init: %s", SDL_GetError());
        return false;
    }
    // SDL reads these attributes when the window and context are created, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow("kolvex-tests", 0, 0, GLTestContext::width, GLTestContext::height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        snprintf(sContextError, sizeof(sContextError), "SDL_CreateWindow: %s", SDL_GetError());
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context || SDL_GL_MakeCurrent(window, context) != 0) {
        snprintf(sContextError, sizeof(sContextError), "SDL_GL_CreateContext: %s", SDL_GetError());
        return false;
    }
    // The sizes asked for above are only requests, so the stencil depth actually granted is
    // checked before the context is accepted.
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    if (stencilBits < 8) {
        snprintf(sContextError, sizeof(sContextError), "only %d stencil bits", stencilBits);
        return false;
    }
    // Window and context stay for the whole process on purpose: see the header.
    addResourceSearchPaths();
    return true;
}

bool GLTestContext::ensure() {
    // The static runs makeContext once and remembers a failure too: later calls return false with
    // the same message and do not try again.
    static bool made = makeContext();
    return made;
}

const char* GLTestContext::error() {
    return sContextError;
}

void identityMatrix(float out[16]) {
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    memcpy(out, identity, sizeof(identity));
}

// Points are translated first, then scaled, then go through the frustum.
static void projection(float width, float height, float yScale, float out[16]) {
    // Bottom is given as +height/2 and top as -height/2, which makes y grow downward. For width
    // 480, a point at x = 480, z = 0 moves to x = 240, z = -256, then scales to x = 61440; the
    // perspective divide by 256 gives 240, the frustum's right edge. With yScale -1, y = 0 lands
    // on the bottom edge instead of the top.
    KFMatrix frustum = matrixWithFrustum(-width / 2, width / 2, height / 2, -height / 2, 1, 10000);
    KFMatrix matrix =
        matrixTranslate(matrixScale(frustum, 256, 256 * yScale, 1), -width / 2, -height / 2, -256);
    memcpy(out, matrix.elements(), sizeof(float) * 16);
}

void screenProjection(float width, float height, float out[16]) {
    projection(width, height, 1, out);
}

void renderTargetProjection(float width, float height, float out[16]) {
    projection(width, height, -1, out);
}

Rgba readPixel(int x, int y) {
    u8 pixel[4] = {0, 0, 0, 0};
    // GL counts rows from the bottom, so in the 320-high window y = 0 reads row 319. A render
    // target is drawn turned over already and its rows are used as they are.
    int row = currentRenderTarget() ? y : GLTestContext::height - 1 - y;
    finishPendingDraws();
    glReadPixels(x, row, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return Rgba{pixel[0], pixel[1], pixel[2], pixel[3]};
}

::testing::AssertionResult rectIs(int x, int y, int width, int height, Rgba colour) {
    // Stops at the first pixel that differs and names it. Every pixel costs its own read back from
    // GL, so large rectangles are slow.
    for (int row = y; row < y + height; row++) {
        for (int column = x; column < x + width; column++) {
            Rgba found = readPixel(column, row);
            if (found != colour)
                return ::testing::AssertionFailure()
                       << "pixel (" << column << ", " << row << ") is " << found << ", expected " << colour;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult pixelNear(int x, int y, Rgba expected, int tolerance) {
    Rgba found = readPixel(x, y);
    // The bytes are promoted to int before subtracting, so 250 against 255 gives -5 and does not
    // wrap round.
    const int deltas[4] = {found.r - expected.r, found.g - expected.g, found.b - expected.b,
                           found.a - expected.a};
    for (int delta : deltas) {
        if (abs(delta) > tolerance)
            return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << found
                                                 << ", expected " << expected << " within " << tolerance;
    }
    return ::testing::AssertionSuccess();
}

int countPixels(Rgba colour) {
    // Static because it takes 480 × 320 × 4 = 614400 bytes, a lot for a stack; a later call
    // overwrites it.
    static u8 pixels[GLTestContext::width * GLTestContext::height * 4];
    finishPendingDraws();
    glReadPixels(0, 0, GLTestContext::width, GLTestContext::height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    int count = 0;
    for (int i = 0; i < GLTestContext::width * GLTestContext::height; i++) {
        const u8* p = pixels + i * 4;
        if (p[0] == colour.r && p[1] == colour.g && p[2] == colour.b && p[3] == colour.a)
            count++;
    }
    return count;
}

KCVertexBuffer* makeSolidQuad(float x, float y, float width, float height) {
    // Strip order: top left, top right, bottom left, bottom right. The two triangles share the
    // diagonal between the second and third corners.
    const float vertices[12] = {x, y, 0, x + width, y, 0, x, y + height, 0, x + width, y + height, 0};
    KCVertexBuffer* quad = KCVertexBuffer::create(4, KCVertexFormatPosition);
    quad->setData(-1, vertices, 4);
    return quad;
}

KCVertexBuffer* makeTexturedQuad(float x, float y, float width, float height, float u0, float v0, float u1,
                                 float v1) {
    // Five floats a vertex, position then texture coordinate, matching the format flags below; v0
    // goes with the top edge and v1 with the bottom.
    const float vertices[20] = {x, y,          0, u0, v0, x + width, y,          0, u1, v0,
                                x, y + height, 0, u0, v1, x + width, y + height, 0, u1, v1};
    KCVertexBuffer* quad = KCVertexBuffer::create(4, KCVertexFormatPosition | KCVertexFormatTexCoord0);
    quad->setData(-1, vertices, 4);
    return quad;
}

void drawQuad(KCVertexBuffer* quad) {
    drawVertexBuffer(quad, KCPrimitiveTriangleStrip, 0, 4);
}

KCTexture* makeTexture(int width, int height, const u32* pixels, u32 filter) {
    KCTexture* texture = KCTexture::create();
    texture->setFilter(filter);
    texture->setImage(width, height, KCPixelFormatRGBA8888, pixels);
    return texture;
}

u32 packRgba(Rgba colour) {
    // Rgba{1, 2, 3, 4} gives 0x04030201. The casts come before the shifts because an alpha of 128
    // or more shifted by 24 would not fit a signed int.
    return (u32)colour.r | (u32)colour.g << 8 | (u32)colour.b << 16 | (u32)colour.a << 24;
}

void setScreenMatrices() {
    float matrix[16];
    screenProjection(GLTestContext::width, GLTestContext::height, matrix);
    setProjectionMatrix(matrix);
    identityMatrix(matrix);
    setViewMatrix(matrix);
    setWorldMatrix(matrix);
}

void GLTest::resetDevice() {
    KCRenderDevice* device = KCRenderDevice::sharedDevice();
    KCRenderState* state = device->renderState();
    // What an earlier test left held back is made now, before the clear covers it.
    finishPendingDraws();
    // Back to the window's framebuffer before its size and viewport are set, in case a test ended
    // while drawing into a texture.
    setRenderTarget(nullptr);
    setRenderWidth(GLTestContext::width);
    setRenderHeight(GLTestContext::height);
    glViewport(0, 0, GLTestContext::width, GLTestContext::height);
    // Pushes a test left unmatched are popped before the identity world matrix is set, since
    // popping brings back an older matrix.
    while (device->worldMatrixStackCount() > 0)
        popWorldMatrix();
    setScreenMatrices();
    setDepthTest(false, 7);
    setBlendFunction(1, 5);
    endStencilMask();
    setStencilTestEnabled(false);
    setScissorRect(false, 0, 0, 0, 0);
    setPrimaryColor(1, 1, 1, 1);
    for (u32 unit = 0; unit < KCRenderStateTextureUnits; unit++)
        bindTexture(nullptr, unit);
    state->setShader(nullptr);
    setClearColor(0, 0, 0, 0);
    // Every block is pushed again, whatever a test did to GL directly.
    state->markDirty(0x7fff);
    KCShader::forgetPushedUniforms();
    // The clear follows the target and scissor resets because GL confines a clear to the bound
    // framebuffer and the scissor rectangle.
    clearBuffers(KCClearColor | KCClearDepth | KCClearStencil);
}

// Lasts until the next SetUp; on a device that is not the OpenGL one the cast gives null and
// nothing changes.
void GLTest::drawEachAlone() {
    if (KCRenderDevice_OpenGL* glDevice = dynamic_cast<KCRenderDevice_OpenGL*>(KCRenderDevice::sharedDevice()))
        glDevice->setMergesDraws(false);
}

void GLTest::SetUp() {
    // A failed assertion returns from SetUp here, so no GL call below runs without a context, and
    // googletest skips the test's body.
    ASSERT_TRUE(GLTestContext::ensure()) << GLTestContext::error();
    // Tests of the environment may have emptied the search paths; a drawing test must
    // still find every shader, whatever ran before it in the same process.
    addResourceSearchPaths();
    if (KCRenderDevice_OpenGL* glDevice = dynamic_cast<KCRenderDevice_OpenGL*>(KCRenderDevice::sharedDevice()))
        glDevice->setMergesDraws(true);
    resetDevice();
    // Zeroed last, or the GL calls made by the reset would count towards the test.
    kcglResetCallCounts();
}
