#pragma once
// What the application benchmarks share from bench/support/GLBenchSupport.h, which only one
// file of a program may include (it replaces the allocator): the allocation counts, the
// offscreen context and the screen projection.
#include "foundation/KFTypes.h"

// Heap allocations so far: all of them, and those made by engine code (0 under
// AddressSanitizer).
u64 allocationCount();
u64 engineAllocationCount();
// A hidden offscreen window with an OpenGL ES 2.0 context, the render size and the main
// loop's screen projection for that size; false without a context.
bool prepareAppBenchScreen(int width, int height);
