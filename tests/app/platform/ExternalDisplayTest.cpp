// An external display's window and context: made beside the main window's context, which stays
// current, sharing its textures; a picture drawn in the main context is what the display shows;
// the display holds the current slot while it is current and takes its window with it.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "app/platform/ExternalDisplay.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCRenderTarget.h"
#include "render/KCTexture.h"
#include "render/KCTexture_OpenGLES2.h"
#include "render/KCVertexBuffer.h"
#include "support/UIDrawingTestSupport.h"

namespace {

class ExternalDisplayTest : public UIDrawingTest {};

// The display's window pixel at (x, y) from the top, read with its context current.
Rgba displayPixel(ExternalDisplay* display, int x, int y) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    u8 p[4] = {0, 0, 0, 0};
    if (SDL_GL_MakeCurrent(display->window(), display->context()) == 0) {
        glReadPixels(x, int(display->drawingHeight()) - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    }
    SDL_GL_MakeCurrent(window, context);
    return Rgba{p[0], p[1], p[2], p[3]};
}

} // namespace

TEST_F(ExternalDisplayTest, ItsContextSharesTheMainOnesTexturesAndTheMainOneStaysCurrent) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    const u32 red = packRgba({255, 0, 0, 255});
    KCTexture* texture = makeTexture(1, 1, &red);
    ExternalDisplay* display = ExternalDisplay::create(SDL_Rect{1920, 0, 64, 48});
    ASSERT_NE(display, nullptr) << SDL_GetError();
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), window);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), context);
    int shares = -1;
    SDL_GL_GetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, &shares);
    EXPECT_EQ(shares, 0) << "later contexts share nothing unless they ask";
    EXPECT_EQ(display->drawingWidth(), 64u);
    EXPECT_EQ(display->drawingHeight(), 48u);

    // A texture made in the main context is a texture in the display's too.
    KCTexture_OpenGLES2* glTexture = dynamic_cast<KCTexture_OpenGLES2*>(texture);
    ASSERT_NE(glTexture, nullptr);
    ASSERT_EQ(SDL_GL_MakeCurrent(display->window(), display->context()), 0);
    EXPECT_EQ(glIsTexture(glTexture->textureName()), GL_TRUE);
    SDL_GL_MakeCurrent(window, context);
    texture->release();

    u32 id = SDL_GetWindowID(display->window());
    ExternalDisplay::setCurrent(display);
    display->release();
    EXPECT_NE(SDL_GetWindowFromID(id), nullptr) << "the current slot holds it";
    ExternalDisplay::setCurrent(nullptr);
    EXPECT_EQ(SDL_GetWindowFromID(id), nullptr) << "its window goes with it";
}

TEST_F(ExternalDisplayTest, APictureDrawnInTheMainContextIsWhatTheDisplayShows) {
    ExternalDisplay* display = ExternalDisplay::create(SDL_Rect{1920, 0, 64, 48});
    ASSERT_NE(display, nullptr) << SDL_GetError();
    KCRenderTarget* picture = display->pictureTarget();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(display->pictureTarget(), picture) << "kept while the size holds";
    // The picture's upper half green, its lower half blue, drawn as the main loop draws into it.
    KCRenderTarget* previous = currentRenderTarget();
    setRenderTarget(picture);
    setClearColor(0, 0, 1, 1);
    clearBuffers(1);
    float projection[16];
    renderTargetProjection(64, 48, projection);
    setProjectionMatrix(projection);
    setPrimaryColor(0, 1, 0, 1);
    KCVertexBuffer* quad = makeSolidQuad(0, 0, 64, 24);
    drawQuad(quad);
    setRenderTarget(previous);
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    display->present();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), context);
    EXPECT_EQ(display->presentedFrames(), 1u);
    EXPECT_EQ(displayPixel(display, 32, 4), (Rgba{0, 255, 0, 255})) << "the top row first";
    EXPECT_EQ(displayPixel(display, 32, 44), (Rgba{0, 0, 255, 255}));
    // The main context draws as before once the display has shown its picture.
    clearFrame();
    resetDevice();
    setPrimaryColor(1, 0, 0, 1);
    drawQuad(quad);
    EXPECT_EQ(readPixel(10, 10), (Rgba{255, 0, 0, 255}));
    quad->release();
    display->release();
}

// The render device caches what it last set in GL and sets only what differs; the display's
// context has state of its own (bound textures, the program in use), so once the main context
// is current again the device must not trust what it set over there. Here the main window's
// next draw asks for the very texture and program the display used last: a device still holding
// the display's state as the main context's skips the binding and draws with what the main
// context had bound before (a red texture). No reset of the device between: the main loop does
// none.
TEST_F(ExternalDisplayTest, TheMainWindowDrawsWithItsOwnStateAfterTheDisplayShowsItsPicture) {
    ExternalDisplay* display = ExternalDisplay::create(SDL_Rect{1920, 0, 64, 48});
    ASSERT_NE(display, nullptr) << SDL_GetError();
    KCRenderTarget* picture = display->pictureTarget();
    ASSERT_NE(picture, nullptr);
    KCRenderTarget* previous = currentRenderTarget();
    setRenderTarget(picture);
    setClearColor(0, 1, 0, 1);
    clearBuffers(1);
    setRenderTarget(previous);
    setClearColor(0, 0, 0, 0);
    // The main context's unit 0 holds red, drawn through the textured program.
    const u32 red = packRgba({255, 0, 0, 255});
    KCTexture* redTexture = makeTexture(1, 1, &red);
    KCVertexBuffer* quad = makeTexturedQuad(0, 0, 20, 20);
    bindTexture(redTexture, 0);
    drawQuad(quad);
    ASSERT_EQ(readPixel(10, 10), (Rgba{255, 0, 0, 255}));

    display->present();
    ASSERT_EQ(displayPixel(display, 32, 24), (Rgba{0, 255, 0, 255}));

    // The main loop's next frame sets its own screen's matrices, then draws the picture.
    setScreenMatrices();
    bindTexture(picture->colorTexture(), 0);
    drawQuad(quad);
    EXPECT_EQ(readPixel(10, 10), (Rgba{0, 255, 0, 255})) << "drawn with the main context's own binding";
    bindTexture(nullptr, 0);
    quad->release();
    redTexture->release();
    display->release();
}
