#pragma once
// KCTexture_OpenGL: a texture with an OpenGL texture name, made at the first bind or upload,
// whose wrap and filter changes are sent at the next bind.
#include "render/KCTexture.h"

class KCTexture_OpenGL : public KCTexture {
public:
    KCTexture_OpenGL();

    void bind() override;
    void upload(u32 width, u32 height, u32 format, const void* pixels) override;
    void uploadRegion(u32 x, u32 y, u32 width, u32 height, u32 format, const void* pixels) override;
    virtual void applyParameters(bool force);
    // Made on first use, with linear filters and edge clamping.
    virtual u32 textureName();
    // 0 while no name was made; does not make one.
    u32 existingTextureName() const { return mTextureName; }

    ~KCTexture_OpenGL() override;

protected:
    u32 mTextureName;
};
