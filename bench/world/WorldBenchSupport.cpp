#include "world/WorldBenchSupport.h"

#include "support/GLBenchSupport.h"

u64 benchAllocationCount() {
    return sAllocations.load();
}

bool makeWorldBenchContext(int width, int height) {
    static bool made = makeBenchContext(width, height);
    return made;
}

void setWorldBenchScreenProjection(float width, float height) {
    setBenchScreenProjection(width, height);
}

void reportPerFrame(benchmark::State& state, u64 allAllocations, u64 engineAllocations, u64 drawCalls) {
    double frames = double(state.iterations());
    if (frames > 0) {
        state.counters["allocations"] = double(allAllocations) / frames;
        state.counters["engine_allocations"] = double(engineAllocations) / frames;
        state.counters["draw_calls"] = double(drawCalls) / frames;
    }
}
