#pragma once
// What the drawing benchmarks share: heap allocations counted by who asked for them, the
// offscreen OpenGL ES context and the main loop's screen projection. The allocation
// counting replaces malloc, calloc, realloc and operator new, so exactly one source file of
// a benchmark program includes this header.
#include <SDL2/SDL.h>

#include <cstdlib>

#include "foundation/KFEnvironment.h"
#include "foundation/KFMatrix.h"
#include "render/KCDrawingFunctions.h"
#include "support/AllocationCounting.h"

// A hidden offscreen window with an OpenGL ES 2.0 context made current; false without one.
static bool makeBenchContext(int width, int height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The shaders come from the source tree's resources, as the application's search paths
    // would give them.
    KFEnvironment::sharedEnvironment()->addSearchPath(KVX_SOURCE_DIR "/resources");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window =
        SDL_CreateWindow("bench", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    return context && SDL_GL_MakeCurrent(window, context) == 0;
}

// The main loop's screen set-up: z = 0 lands one to one on the pixels, origin top left,
// identity view and world matrices.
static void setBenchScreenProjection(float width, float height) {
    KFMatrix frustum = matrixWithFrustum(-width / 2, width / 2, height / 2, -height / 2, 1, 10000);
    KFMatrix matrix = matrixTranslate(matrixScale(frustum, 256, 256, 1), -width / 2, -height / 2, -256);
    setProjectionMatrix(matrix.elements());
    setViewMatrix(KFMatrixIdentity.elements());
    setWorldMatrix(KFMatrixIdentity.elements());
}
