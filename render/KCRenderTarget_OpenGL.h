#pragma once
// KCRenderTarget_OpenGL: what desktop OpenGL and OpenGL ES render targets share (nothing yet
// beyond the base).
#include "render/KCRenderTarget.h"

class KCRenderTarget_OpenGL : public KCRenderTarget {
public:
    KCRenderTarget_OpenGL(u32 width, u32 height);
    ~KCRenderTarget_OpenGL() override;
};
