/*
 * KCTexture::create builds this class when no factory hook is set; its behaviour is all inherited.
 */
#include "render/KCTexture_OpenGLES2.h"

KCTexture_OpenGLES2::KCTexture_OpenGLES2() {}

KCTexture_OpenGLES2::~KCTexture_OpenGLES2() {}
