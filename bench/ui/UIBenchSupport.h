#pragma once
// What the user-interface benchmarks share from bench/support/GLBenchSupport.h, which only one
// file of a program may include (it replaces the allocator): the engine's allocation count,
// the offscreen context and the screen projection.
#include <functional>

#include <benchmark/benchmark.h>

#include "foundation/KFTypes.h"

class KUView;

// Heap allocations made by engine code so far.
u64 engineAllocationCount();
// A hidden offscreen window with an OpenGL ES 2.0 context, made by the first call and kept for
// the program (every case draws at 480 × 320); false without one.
bool makeUIBenchContext(int width, int height);
// The main loop's screen set-up for a drawing size.
void setUIBenchScreenProjection(float width, float height);
// Runs `warmFrames` frames untimed, then times one frame per iteration and reports the GL calls,
// draws and uploads of a frame and the engine's heap allocations per frame; a frame that still
// allocates is reported as an error.
void measureUIFrames(benchmark::State& state, const std::function<void()>& frame, int warmFrames);
// The offscreen context, render size and screen projection of a drawing case; false, with the
// case marked as an error, without a context.
bool prepareUIBenchScreen(benchmark::State& state, int width, int height);
// measureUIFrames over frames of a view tree: updated by 1/60 s, the screen cleared, drawn.
void measureViewFrames(benchmark::State& state, KUView* root, int warmFrames);
