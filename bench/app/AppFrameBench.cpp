// One idle frame of the application: a tick of one 1/60 s step (tasks, timers, key repeat,
// the update loop, every screen's views) and the first screen drawn, with the main window,
// its root view controller and 100 plain views; once without and once with the frame-rate
// row. Each case reports the CPU time and the engine's heap allocations per frame, which must
// be none once warm.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "AppBenchSupport.h"
#include "app/KolvexEngineApplication.h"
#include "foundation/KFSettings.h"
#include "render/KCDrawingFunctions.h"
#include "ui/KUViewController.h"
#include "ui/KUWindow.h"

namespace {

const int kWidth = 480;
const int kHeight = 320;
const int kWarmFrames = 120;

// Made once: the application is a singleton in the program it stands for.
KolvexApplication* benchApplication() {
    static KolvexApplication* application = [] {
        // The benchmark keeps its settings away from the player's.
        setenv("KVX_LIBRARY_DIR", "/tmp/kolvex-bench-library", 0);
        KFSettings::sharedSettings()->setAutoSave(false);
        KolvexApplication* made = new KolvexEngineApplication();
        KUView* content = made->rootViewController()->view();
        for (int i = 0; i < 100; i++) {
            KUView* view = new KUView(float(i % 10) * 40, float(i / 10) * 30, 36, 26);
            view->setBackgroundColor(float(i % 7) / 6, float(i % 5) / 4, 0.5f, 1);
            content->addSubview(view);
            view->release();
        }
        return made;
    }();
    return application;
}

void measureFrames(benchmark::State& state, bool frameRateRow) {
    if (!prepareAppBenchScreen(kWidth, kHeight)) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    KolvexApplication* application = benchApplication();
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
