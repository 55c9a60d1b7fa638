#pragma once
// KCRenderTarget_OpenGLES2: a framebuffer object with the colour texture as its first colour
// attachment and one packed depth-and-stencil renderbuffer, so that stencil masks work
// inside a target as on the screen.
#include "render/KCRenderTarget_OpenGL.h"

class KCRenderTarget_OpenGLES2 : public KCRenderTarget_OpenGL {
public:
    KCRenderTarget_OpenGLES2(u32 width, u32 height, u32 format);

    u32 framebufferName() const { return mFramebuffer; }

    ~KCRenderTarget_OpenGLES2() override;

private:
    u32 mFramebuffer;
    u32 mRenderbuffer;
};
