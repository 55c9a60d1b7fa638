#pragma once
// KCShader_OpenGLES2: the shader that the factory builds on OpenGL ES 2.0.
#include "render/KCShader_OpenGL.h"

class KCShader_OpenGLES2 : public KCShader_OpenGL {
public:
    KCShader_OpenGLES2(u32 format, const char* vertexSource, const char* fragmentSource);
    ~KCShader_OpenGLES2() override;
};
