#pragma once
// What the application benchmarks share from bench/support/GLBenchSupport.h, which only one
// file of a program may include (it replaces the allocator): the allocation counts, the
// offscreen context and the screen projection.
#include <SDL2/SDL.h>

#include "foundation/KFTypes.h"

class KolvexApplication;

// Heap allocations so far: all of them, and those made by engine code.
u64 allocationCount();
u64 engineAllocationCount();
// A hidden offscreen window with an OpenGL ES 2.0 context (made by the first call, kept for the
// program), the render size and the main loop's screen projection for that size; false without
// a context.
bool prepareAppBenchScreen(int width, int height);
// A hidden window of that size that the current OpenGL ES context draws into from now on (the
// offscreen driver keeps a surface at its creation size); null when it cannot be made.
SDL_Window* makeBenchWindowOnCurrentContext(int width, int height);
// The engine's application with its main window, root view controller and 100 plain views;
// made once: the application is a singleton in the program it stands for.
KolvexApplication* benchApplication();
