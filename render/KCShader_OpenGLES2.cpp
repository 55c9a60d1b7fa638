/*
 * Adds nothing of its own: the base constructor does all the compiling and linking.
 */
#include "render/KCShader_OpenGLES2.h"

KCShader_OpenGLES2::KCShader_OpenGLES2(u32 format, const char* vertexSource, const char* fragmentSource)
    : KCShader_OpenGL(format, vertexSource, fragmentSource) {}

KCShader_OpenGLES2::~KCShader_OpenGLES2() {}
