#pragma once
// KCRenderDevice_OpenGLES2: the render device built on this platform. It binds render
// targets and pushes the render state to OpenGL ES 2.0, only the raised blocks; a program
// switch sends the new program only the uniforms it lacks.
#include "render/KCRenderDevice_OpenGL.h"

class KCRenderDevice_OpenGLES2 : public KCRenderDevice_OpenGL {
public:
    KCRenderDevice_OpenGLES2();

    void setRenderTarget(KCRenderTarget* target) override;
    void applyState(KCShader* shader) override;

    ~KCRenderDevice_OpenGLES2() override;

protected:
    bool scissorWindowBox(const s32 rectangle[4], float box[4]) const override;
    bool viewportWindowBox(float box[4]) const override;

private:
    void applyBlend();
    void applyDepthAndStencil();
    void applyScissor();
    void applyTextureUnits();
    bool unitTextureHasWorkWaiting() const;
    void applyUniforms(KCShader* shader, u32 dirty, bool switched);
    void scissorBoxReset(KCRenderTarget* previous);
    static void dropErrors();

    // Where the render state's scissor was set: a render target, or null for the screen.
    // Compared, never dereferenced.
    KCRenderTarget* mScissorTarget;
};
