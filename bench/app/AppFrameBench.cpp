// One idle frame of the application: a tick of one 1/60 s step (tasks, timers, key repeat,
// the update loop, every screen's views) and the first screen drawn, with the main window,
// its root view controller and 100 plain views; once without and once with the frame-rate
// row. Each case reports the CPU time and the engine's heap allocations per frame, which must
// be none once warm.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "AppBenchSupport.h"
#include "app/KolvexApplication.h"
#include "render/KCDrawingFunctions.h"

namespace {

const int kWidth = 480;
const int kHeight = 320;
const int kWarmFrames = 120;

void measureFrames(benchmark::State& state, bool frameRateRow) {
    if (!prepareAppBenchScreen(kWidth, kHeight)) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    KolvexApplication* application = benchApplication();
    // The application is the program's one: the row is put back as found, or every benchmark
    // after this one would draw it.
    bool rowWas = application->isDebugInformationEnabled();
    application->setDebugInformationEnabled(frameRateRow);
    double now = application->lastTickTime();
    auto frame = [&]() {
        now += 1.0 / 60.0;
        application->tick(now, false);
        clearBuffers(1 | 2 | 4);
        application->drawScreen(0);
    };
    for (int i = 0; i < kWarmFrames; i++) {
        frame();
    }
    u64 before = engineAllocationCount();
    u64 frames = 0;
    for (auto _ : state) {
        frame();
        frames++;
    }
    u64 allocations = engineAllocationCount() - before;
    application->setDebugInformationEnabled(rowWas);
    state.counters["allocations"] = double(allocations) / double(frames ? frames : 1);
    if (allocations > 0) {
        state.SkipWithError("the frame allocates in steady state");
    }
}

void BM_AppIdleFrame(benchmark::State& state) {
    measureFrames(state, false);
}

void BM_AppIdleFrameWithFrameRateRow(benchmark::State& state) {
    measureFrames(state, true);
}

} // namespace

BENCHMARK(BM_AppIdleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppIdleFrameWithFrameRateRow)->Unit(benchmark::kMicrosecond);
