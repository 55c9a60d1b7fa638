// One pass of the main loop without events, as the program runs it: the drawable's size read,
// the screen count chosen, one 1/60 s update step, every screen drawn, the screens laid out
// (in portrait with the frame over each and the divider between them), the cursor and the
// swap. Landscape (960 × 540, one screen) and portrait (540 × 960, two screens), each in a
// window of its own on the one context, with the bench application's 100 views, and landscape
// with an external display of 960 × 540 showing the second screen (drawn into its picture and
// put up by the display's own context, then swapped there too). Each case
// reports the CPU time, the GL calls (among them the draws, texture binds and program switches)
// and the engine's heap allocations per pass, which must be none once warm.
#include <benchmark/benchmark.h>

#include "AppBenchSupport.h"
#include "app/KolvexApplication.h"
#include "app/MainLoop.h"
#include "app/platform/ExternalDisplay.h"
#include "foundation/platform/KFPlatform.h"
#include "render/KCGL.h"
#include "ui/KUScreen.h"

namespace {

const int kWarmPasses = 120;

void measurePasses(benchmark::State& state, int width, int height, bool externalDisplay = false) {
    if (!prepareAppBenchScreen(480, 320)) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    static SDL_Window* landscape = makeBenchWindowOnCurrentContext(960, 540);
    static SDL_Window* portrait = makeBenchWindowOnCurrentContext(540, 960);
    SDL_Window* window = width > height ? landscape : portrait;
    if (!window || SDL_GL_MakeCurrent(window, SDL_GL_GetCurrentContext()) != 0) {
        state.SkipWithError("no window of that size");
        return;
    }
    KolvexApplication* application = benchApplication();
    ExternalDisplay* display = nullptr;
    if (externalDisplay) {
        display = ExternalDisplay::create(SDL_Rect{0, 0, width, height});
        if (!display) {
            state.SkipWithError("no external display window");
            return;
        }
        ExternalDisplay::setCurrent(display);
        application->setDualScreenEnabled(true, true);
    }
    MainLoop loop;
    loop.attach(window, application);
    // Each pass is one step later, so that every pass draws.
    double now = application->lastTickTime();
    auto pass = [&]() {
        now += 1.0 / 60.0 + 1.0e-4;
        KFPlatform::setTimeOverride(now);
        return loop.pass();
    };
    for (int i = 0; i < kWarmPasses; i++) {
        pass();
    }
    kcglResetCallCounts();
    u32 presentedBefore = display ? display->presentedFrames() : 0;
    u64 before = engineAllocationCount();
    u64 passes = 0;
    u64 drawn = 0;
    for (auto _ : state) {
        drawn += pass().drew ? 1 : 0;
        passes++;
    }
    u64 allocations = engineAllocationCount() - before;
    double n = double(passes ? passes : 1);
    state.counters["glCalls"] = double(kcglTotalCallCount()) / n;
    // Draws, texture binds (binds and active-unit changes) and program switches of both contexts;
    // a bind no draw uses shows as binds beyond the draws.
    double draws = double(kcglCallCount(KCGLCallDrawArrays));
    double binds = double(kcglCallCount(KCGLCallBindTexture) + kcglCallCount(KCGLCallActiveTexture));
    state.counters["draws"] = draws / n;
    state.counters["texture_binds"] = binds / n;
    state.counters["binds_beyond_draws"] = (binds > draws ? binds - draws : 0.0) / n;
    state.counters["program_switches"] = double(kcglProgramSwitchCount()) / n;
    state.counters["allocations"] = double(allocations) / n;
    state.counters["screens"] = double(screenCount());
    loop.detach();
    KFPlatform::setTimeOverride(-1);
    if (display) {
        state.counters["presented"] = double(display->presentedFrames() - presentedBefore) / n;
        application->setDualScreenEnabled(false, true);
        ExternalDisplay::setCurrent(nullptr);
        display->release();
    }
    if (drawn != passes) {
        state.SkipWithError("a pass did not draw");
    } else if (allocations > 0) {
        state.SkipWithError("the pass allocates in steady state");
    }
}

void BM_MainLoopPassLandscape(benchmark::State& state) {
    measurePasses(state, 960, 540);
}

void BM_MainLoopPassPortrait(benchmark::State& state) {
    measurePasses(state, 540, 960);
}

void BM_MainLoopPassWithExternalDisplay(benchmark::State& state) {
    measurePasses(state, 960, 540, true);
}

} // namespace

BENCHMARK(BM_MainLoopPassLandscape)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainLoopPassPortrait)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainLoopPassWithExternalDisplay)->Unit(benchmark::kMicrosecond);
