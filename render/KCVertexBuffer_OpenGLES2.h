#pragma once
// KCVertexBuffer_OpenGLES2: the vertex buffer that the factory builds on OpenGL ES 2.0.
#include "render/KCVertexBuffer_OpenGL.h"

class KCVertexBuffer_OpenGLES2 : public KCVertexBuffer_OpenGL {
public:
    KCVertexBuffer_OpenGLES2(s32 vertexCount, u32 format);
    ~KCVertexBuffer_OpenGLES2() override;
};
