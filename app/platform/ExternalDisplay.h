#pragma once
// ExternalDisplay: the window over an external display, with a GL context of its own that shares
// the objects (textures, buffers, programs) of the main window's. While one stands, the main loop
// shows the second screen there and only the first in the main window. The screens are drawn in
// the main window's context, the second into this display's picture: framebuffers are the one
// kind of object two contexts do not share, and the views' windows and canvases keep theirs from
// frame to frame. This display's own context then only puts the picture up and shows it.
#include <SDL2/SDL.h>

#include "foundation/KFObject.h"
#include "foundation/KFRef.h"
#include "foundation/KFTypes.h"

class KCRenderTarget;
class KGTexture;
class KUImageView;

class ExternalDisplay : public KFObject {
public:
    // The display whose window stands now, or null. The game's screen handler sets it as a
    // display comes and clears it as it goes.
    static ExternalDisplay* current();
    // Retained; the one before is released.
    static void setCurrent(ExternalDisplay* display);
    // A window with the empty title at those bounds (full screen, borderless, high pixel density)
    // and its context, sharing the objects of the context current now, which is current again
    // afterwards; null, with nothing left made, when either cannot be made.
    static ExternalDisplay* create(const SDL_Rect& bounds);

    ExternalDisplay(SDL_Window* window, SDL_GLContext context);
    ExternalDisplay(const ExternalDisplay&) = delete;
    ExternalDisplay& operator=(const ExternalDisplay&) = delete;

    KFString className() const override;

    SDL_Window* window() const { return mWindow; }
    SDL_GLContext context() const { return mContext; }
    // The window's drawable in whole pixels, each side rounded down to even as the main window's
    // drawing size is.
    virtual u32 drawingWidth() const;
    virtual u32 drawingHeight() const;
    // The picture the second screen is drawn into, in the current (main) context, at the drawing
    // size (made again when that changed); null for a size without area.
    KCRenderTarget* pictureTarget();
    // The picture put up in this display's window and shown; the context current before is
    // current again after, and the render device forgets what it knew of either.
    virtual void present();
    // The frames shown here.
    u32 presentedFrames() const { return mPresentedFrames; }

    // The context, then the window.
    ~ExternalDisplay() override;

private:
    void drawPicture(u32 width, u32 height);

    SDL_Window* mWindow;
    SDL_GLContext mContext;
    KFRef<KCRenderTarget> mPicture;
    KFRef<KGTexture> mPictureTexture;
    KFRef<KUImageView> mPictureView;
    u32 mPresentedFrames;
};
