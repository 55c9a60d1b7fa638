#pragma once
// KCRenderTarget: an offscreen framebuffer, a colour texture with a combined depth and
// stencil buffer, into which the device draws while it is current. The canvas draws its
// lines into one; a scaled window draws its whole view tree into one.
#include "foundation/KFObject.h"
#include "foundation/KFRef.h"

class KCTexture;

class KCRenderTarget : public KFObject {
public:
    // A platform may build its own targets; unset, the OpenGL ES 2.0 target is built.
    typedef KCRenderTarget* (*FactoryHook)(u32 width, u32 height, u32 format);

    KCRenderTarget(u32 width, u32 height);

    // The caller owns the new target.
    static KCRenderTarget* create(u32 width, u32 height, u32 format);
    static void setFactoryHook(FactoryHook hook);

    KCTexture* colorTexture() const { return mColorTexture; }
    u32 width() const { return mWidth; }
    u32 height() const { return mHeight; }

    ~KCRenderTarget() override;

protected:
    KFRef<KCTexture> mColorTexture;
    u32 mWidth;
    u32 mHeight;
};
