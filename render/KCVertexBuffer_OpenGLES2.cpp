/*
 * Adds nothing to KCVertexBuffer_OpenGL: construction and destruction are left to it.
 */
#include "render/KCVertexBuffer_OpenGLES2.h"

KCVertexBuffer_OpenGLES2::KCVertexBuffer_OpenGLES2(s32 vertexCount, u32 format)
    : KCVertexBuffer_OpenGL(vertexCount, format) {}

KCVertexBuffer_OpenGLES2::~KCVertexBuffer_OpenGLES2() {}
