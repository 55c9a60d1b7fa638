/*
 * Manages a second full-screen window and the picture shown in it. Each frame, pictureTarget gives
 * the main context a target to draw into, and present then switches to this window's context,
 * draws that picture over the whole window and swaps. The render size, the clear colour and the
 * render device's record of GL state are shared by both contexts, so they are put back or
 * forgotten around each switch. create and setCurrent govern which display stands and who owns it.
 */
#include "app/platform/ExternalDisplay.h"

#include "app/MainLoop.h"
#include "foundation/KFString.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderState.h"
#include "render/KCRenderTarget.h"
#include "render/KCTexture.h"
#include "ui/KUImageView.h"

namespace {
const u32 kWindowFlags = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALLOW_HIGHDPI;
const u32 kClearAll = 7;
// Owns one reference to the display, taken and given up in setCurrent.
ExternalDisplay* gCurrent = nullptr;

// The context current now is current again when this goes.
class KeepCurrentContext {
public:
    KeepCurrentContext() : mWindow(SDL_GL_GetCurrentWindow()), mContext(SDL_GL_GetCurrentContext()) {}
    KeepCurrentContext(const KeepCurrentContext&) = delete;
    KeepCurrentContext& operator=(const KeepCurrentContext&) = delete;
    ~KeepCurrentContext() {
        // Switching is skipped when the context never changed.
        if (SDL_GL_GetCurrentContext() != mContext) {
            SDL_GL_MakeCurrent(mWindow, mContext);
        }
    }

private:
    SDL_Window* mWindow;
    SDL_GLContext mContext;
};
} // namespace

ExternalDisplay* ExternalDisplay::current() {
    return gCurrent;
}

void ExternalDisplay::setCurrent(ExternalDisplay* display) {
    if (display == gCurrent) {
        return;
    }
    // The current display keeps a reference of its own; the one before goes once it is replaced.
    KFRef<ExternalDisplay> held(display);
    // Takes over the reference gCurrent held and releases it at the end of the function. By then
    // gCurrent names the new display, so the old one's destructor never runs while current() still
    // returns it.
    auto previous = KFRef<ExternalDisplay>::adopt(gCurrent);
    gCurrent = held.take();
}

ExternalDisplay* ExternalDisplay::create(const SDL_Rect& bounds) {
    // Creating a context makes it current, so this guard brings the caller's back on every return,
    // failures included.
    KeepCurrentContext keep;
    // Must be set before the context is created: SDL reads the attribute at that moment and shares
    // with whichever context is current.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_Window* window = SDL_CreateWindow("", bounds.x, bounds.y, bounds.w, bounds.h, kWindowFlags);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    // Contexts made later (a window of a test) share nothing unless they ask.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!context) {
        if (window) {
            SDL_DestroyWindow(window);
        }
        return nullptr;
    }
    // The main window's swap paces the loop; this one's never waits for its display.
    SDL_GL_SetSwapInterval(0);
    return new ExternalDisplay(window, context);
}

ExternalDisplay::ExternalDisplay(SDL_Window* window, SDL_GLContext context)
    : mWindow(window), mContext(context), 
      mPresentedFrames(0) {}

KFString ExternalDisplay::className() const {
    return "ExternalDisplay";
}

u32 ExternalDisplay::drawingWidth() const {
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(mWindow, &width, &height);
    // Clearing the lowest bit rounds down to even: 1081 becomes 1080, and a width of 1 becomes 0,
    // which pictureTarget treats as no area.
    return width > 0 ? u32(width) & ~1u : 0;
}

u32 ExternalDisplay::drawingHeight() const {
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(mWindow, &width, &height);
    return height > 0 ? u32(height) & ~1u : 0;
}

KCRenderTarget* ExternalDisplay::pictureTarget() {
    u32 width = drawingWidth();
    u32 height = drawingHeight();
    // The same target is handed out until the drawable's size changes, so the usual frame
    // allocates nothing.
    if (mPicture && mPicture->width() == width && mPicture->height() == height) {
        return mPicture;
    }
    mPictureTexture.reset();
    mPicture.reset();
    if (width == 0 || height == 0) {
        return nullptr;
    }
    mPicture.resetAdopting(KCRenderTarget::create(width, height, KCPixelFormatRGB888));
    if (!mPicture) {
        return nullptr;
    }
    // The picture is put up at exactly its own size, one texel to a pixel, so nearest filtering
    // loses nothing.
    mPicture->colorTexture()->setFilter(KCTextureFilterNearest);
    mPictureTexture.resetAdopting(KGTexture::textureWithDeviceTexture(mPicture->colorTexture()));
    if (!mPictureView) {
        mPictureView.resetAdopting(new KUImageView(0, 0, 0, 0));
    }
    mPictureView->setImage(mPictureTexture);
    return mPicture;
}

void ExternalDisplay::present() {
    u32 width = drawingWidth();
    u32 height = drawingHeight();
    // Without a picture of the current size nothing is shown or counted; pictureTarget has to be
    // called first, and again after a resize.
    if (!mPicture || mPicture->width() != width || mPicture->height() != height) {
        return;
    }
    // What the main context drew is finished before the other context reads it.
    finishPendingDraws();
    glFlush();
    KeepCurrentContext keep;
    if (SDL_GL_MakeCurrent(mWindow, mContext) != 0) {
        return;
    }
    KCRenderDevice* device = KCRenderDevice::sharedDevice();
    // The device's record describes the main context; unless it is dropped, state calls could be
    // left out as already made.
    device->contextChanged();
    drawPicture(width, height);
    // Draws still waiting have to be issued while this context is current and before the swap, or
    // they would miss the frame.
    finishPendingDraws();
    SDL_GL_SwapWindow(mWindow);
    mPresentedFrames++;
    // The main context comes back as this goes; the device forgets this one's state first.
    device->contextChanged();
}

void ExternalDisplay::drawPicture(u32 width, u32 height) {
    u32 renderSize[2] = {renderWidth(), renderHeight()};
    const u8* clear = KCRenderDevice::sharedDevice()->renderState()->clearColor();
    // The device keeps the colour as bytes while setClearColor takes fractions, so 255 turns back
    // into 1.0.
    float formerClear[4] = {clear[0] / 255.0f, clear[1] / 255.0f, clear[2] / 255.0f, clear[3] / 255.0f};
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    setRenderWidth(width);
    setRenderHeight(height);
    setClearColor(0, 0, 0, 1);
    clearBuffers(kClearAll);
    float projection[16];
    mainLoopProjection(float(width), float(height), projection);
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    setDepthTest(false, 7);
    setBlendFunction(1, 5);
    setProjectionMatrix(projection);
    setViewMatrix(identity);
    setWorldMatrix(identity);
    mPictureView->setOrigin(0, 0);
    mPictureView->setSize(float(width), float(height));
    mPictureView->updateIfNeeded(true);
    mPictureView->draw();
    // The main window's drawing goes on after this, so it must find its own clear colour and
    // render size again.
    setClearColor(formerClear[0], formerClear[1], formerClear[2], formerClear[3]);
    setRenderWidth(renderSize[0]);
    setRenderHeight(renderSize[1]);
}

ExternalDisplay::~ExternalDisplay() {
    // The picture and its texture are let go before the context and window are destroyed, and the
    // context before the window it was made for.
    mPictureView.reset();
    mPictureTexture.reset();
    mPicture.reset();
    SDL_GL_DeleteContext(mContext);
    SDL_DestroyWindow(mWindow);
}
