#pragma once
// KCRenderDevice_OpenGL: the clear and the draw that desktop OpenGL and OpenGL ES share.
// Before each it applies the render state through applyState, which the ES 2.0 device
// supplies.
#include "render/KCRenderDevice.h"

class KCShader;

class KCRenderDevice_OpenGL : public KCRenderDevice {
public:
    KCRenderDevice_OpenGL();

    void clear(u32 flags) override;
    void draw(KCVertexBuffer* buffer, u32 primitive, s32 first, s32 count) override;
    // Pushes the raised blocks of the render state; with a shader, also its uniforms.
    virtual void applyState(KCShader* shader) = 0;

    // The framebuffer the platform bound for the window; 0x7FFFFFFF until a target is bound.
    u32 defaultFramebuffer() const { return mDefaultFramebuffer; }

    ~KCRenderDevice_OpenGL() override;

protected:
    // Mirrors of the one graphics context, shared by every device object.
    static bool sBlendingEnabled;
    static u32 sCurrentProgram;
    static bool sAttributeArrayEnabled[9];

    u32 mDefaultFramebuffer;
};
