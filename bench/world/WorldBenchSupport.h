#pragma once
// What the world benchmarks share: the program's one allocation counter (it lives in
// WorldBenchSupport.cpp, the one file that replaces the allocator) and the offscreen drawing
// context with the main loop's screen projection.
#include <benchmark/benchmark.h>

#include <vector>

#include "foundation/KFTypes.h"
#include "support/AllocationCount.h"

// Heap allocations so far, all callers (the engine's own: benchEngineAllocationCount).
u64 benchAllocationCount();
// A hidden offscreen OpenGL ES 2.0 context of that size, made once; false without one.
bool makeWorldBenchContext(int width, int height);
void setWorldBenchScreenProjection(float width, float height);
// What the main loop does before it draws the screen: the picture of that size cleared, no depth
// test, and the premultiplied blending every view draws with (without it an overlay's clear
// pixels cover whatever lies under it).
void beginWorldBenchFrame(u32 width, u32 height);
// The picture of that size as drawn so far, RGBA, bottom row first.
std::vector<u8> worldBenchPicture(u32 width, u32 height);
// The counters of a drawing benchmark, each divided by the frames run: the engine's heap
// allocations and draw calls. The allocations are those made on the measuring thread
// (benchThreadEngineAllocationCount): the driver's threads allocate as far as they got while
// the frames ran, which the machine's load decides.
void reportPerFrame(benchmark::State& state, u64 engineAllocations, u64 drawCalls);
