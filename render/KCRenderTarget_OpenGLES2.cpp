/*
 * Builds the framebuffer in the constructor and deletes its GL names in the destructor, so the
 * graphics context must be current at both ends. The texture gets its image first and is then
 * attached as colour; the renderbuffer is sized and then attached for depth and stencil. The
 * earlier framebuffer and renderbuffer bindings are put back last.
 */
#include "render/KCRenderTarget_OpenGLES2.h"

#include "render/KCGL.h"
#include "render/KCTexture_OpenGLES2.h"

KCRenderTarget_OpenGLES2::KCRenderTarget_OpenGLES2(u32 width, u32 height, u32 format)
    : KCRenderTarget_OpenGL(width, height), mFramebuffer(0), mRenderbuffer(0) {
    // Made directly, not through KCTexture::create: the target holds the only reference.
    KCTexture_OpenGLES2* texture = new KCTexture_OpenGLES2();
    mColorTexture.resetAdopting(texture);
    u32 textureName = texture->textureName();
    texture->setImage(width, height, format, nullptr);

    // Whatever the caller had bound stays bound.
    GLint savedRenderbuffer = 0;
    GLint savedFramebuffer = 0;
    kcglGetIntegerv(GL_RENDERBUFFER_BINDING, &savedRenderbuffer);
    kcglGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);

    kcglBindTexture(GL_TEXTURE_2D, textureName);
    // A new texture starts with a mipmap filter and repeat wrapping. OpenGL ES 2.0 samples sizes
    // that are not powers of two only with edge clamping and a filter without mipmaps.
    kcglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    kcglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    kcglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    kcglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    kcglGenFramebuffers(1, &mFramebuffer);
    kcglBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    kcglFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureName, 0);

    kcglGenRenderbuffers(1, &mRenderbuffer);
    kcglBindRenderbuffer(GL_RENDERBUFFER, mRenderbuffer);
    kcglRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    // Core OpenGL ES 2.0 has no joint depth and stencil attachment point, so the one renderbuffer
    // is attached twice.
    kcglFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mRenderbuffer);
    kcglFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mRenderbuffer);

    // An incomplete framebuffer is not reported: drawing into it simply has no effect.
    kcglCheckFramebufferStatus(GL_FRAMEBUFFER);

    kcglBindFramebuffer(GL_FRAMEBUFFER, (GLuint)savedFramebuffer);
    kcglBindRenderbuffer(GL_RENDERBUFFER, (GLuint)savedRenderbuffer);
}

// The colour texture is let go by the base's reference, after this body has run.
KCRenderTarget_OpenGLES2::~KCRenderTarget_OpenGLES2() {
    if (mFramebuffer != 0)
        kcglDeleteFramebuffers(1, &mFramebuffer);
    if (mRenderbuffer != 0)
        kcglDeleteRenderbuffers(1, &mRenderbuffer);
}
