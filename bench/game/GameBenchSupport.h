#pragma once
// What the game benchmarks share. The counting allocator and the offscreen context live in
// TileMapBench.cpp, the one file of this program that includes GLBenchSupport.h.
#include <benchmark/benchmark.h>

#include "support/AllocationCount.h"

// All heap allocations so far (the engine's own: benchEngineAllocationCount).
u64 benchAllocationCount();
// The hidden offscreen OpenGL ES 2.0 context of the game's 480 × 320 window, made once.
bool makeGameBenchContext();
void setGameBenchScreenProjection(float width, float height);
