/*
 * Passes the size on to the base and owns nothing itself.
 */
#include "render/KCRenderTarget_OpenGL.h"

KCRenderTarget_OpenGL::KCRenderTarget_OpenGL(u32 width, u32 height) : KCRenderTarget(width, height) {}

KCRenderTarget_OpenGL::~KCRenderTarget_OpenGL() {}
