/*
 * Chooses the class behind a new offscreen target: an installed factory hook decides alone, and
 * its result is returned as it is.
 */
#include "render/KCRenderTarget.h"

#include "render/KCRenderTarget_OpenGLES2.h"
#include "render/KCTexture.h"

static KCRenderTarget::FactoryHook sRenderTargetFactoryHook = nullptr;

KCRenderTarget::KCRenderTarget(u32 width, u32 height)
    : mWidth(width), mHeight(height) {}

KCRenderTarget* KCRenderTarget::create(u32 width, u32 height, u32 format) {
    if (sRenderTargetFactoryHook)
        return sRenderTargetFactoryHook(width, height, format);
    return new KCRenderTarget_OpenGLES2(width, height, format);
}

// Null brings back the OpenGL ES 2.0 target for later calls.
void KCRenderTarget::setFactoryHook(FactoryHook hook) {
    sRenderTargetFactoryHook = hook;
}

KCRenderTarget::~KCRenderTarget() {}
