#pragma once
// KCTexture_OpenGLES2: the texture that the factory builds on OpenGL ES 2.0.
#include "render/KCTexture_OpenGL.h"

class KCTexture_OpenGLES2 : public KCTexture_OpenGL {
public:
    KCTexture_OpenGLES2();
    ~KCTexture_OpenGLES2() override;
};
