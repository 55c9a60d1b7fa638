// The one file of the user-interface benchmarks that includes the allocation counting.
#include "UIBenchSupport.h"

#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "support/GLBenchSupport.h"
#include "ui/KUView.h"

u64 engineAllocationCount() {
    return tThreadEngineAllocations;
}

bool makeUIBenchContext(int width, int height) {
    // One context for the whole program: the render device keeps what it last bound and the
    // shaders it compiled, which a context made for each benchmark would leave naming nothing
    // (a benchmark after another then drew with no program at all, and counted fewer calls).
    static bool made = makeBenchContext(width, height);
    return made;
}

void setUIBenchScreenProjection(float width, float height) {
    setBenchScreenProjection(width, height);
}

void measureUIFrames(benchmark::State& state, const std::function<void()>& frame, int warmFrames) {
    for (int i = 0; i < warmFrames; i++) {
        frame();
    }
    u64 before = engineAllocationCount();
    kcglResetCallCounts();
    u64 frames = 0;
    for (auto _ : state) {
        frame();
        frames++;
    }
    // Read before the counters below are stored, which allocates.
    u64 allocations = engineAllocationCount() - before;
    double n = frames ? double(frames) : 1.0;
    state.counters["glCalls"] = kcglTotalCallCount() / n;
    state.counters["draws"] = kcglDrawCallCount() / n;
    state.counters["uploads"] = kcglUploadCallCount() / n;
    state.counters["allocations"] = double(allocations) / n;
    if (allocations > 0) {
        state.SkipWithError("the frame allocates in steady state");
    }
}

bool prepareUIBenchScreen(benchmark::State& state, int width, int height) {
    if (!makeUIBenchContext(width, height)) {
        state.SkipWithError("no OpenGL ES context");
        return false;
    }
    setRenderWidth(width);
    setRenderHeight(height);
    setUIBenchScreenProjection(float(width), float(height));
    return true;
}

void measureViewFrames(benchmark::State& state, KUView* root, int warmFrames) {
    measureUIFrames(
        state,
        [root]() {
            root->update(1.0f / 60.0f);
            clearBuffers(1 | 2 | 4);
            root->draw();
        },
        warmFrames);
}
