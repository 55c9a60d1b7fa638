// One frame of the title screen as the program runs it: the game's application in a 480 × 320
// window (the title screen at 240 × 160, scale 2), one 1/60 s step of the application and the
// main screen's draw. Measured: time, draw calls and heap allocations per frame once the
// screen stands (textures uploaded, the music started).
#include <benchmark/benchmark.h>

#include "app/audio/AudioEngine.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFSettings.h"
#include "game/GameBenchScope.h"
#include "game/GameBenchSupport.h"
#include "game/flow/MainMenuViewController.h"
#include "game/flow/VaelmoorApplication.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "ui/KUNavigationController.h"
#include "ui/KUResponder.h"
#include "ui/KUScreen.h"
#include "ui/KUWindow.h"

namespace {

const float kStep = 1.0f / 60.0f;

void frame(VaelmoorApplication* application) {
    application->update(kStep);
    clearBuffers(7);
    setGameBenchScreenProjection(480, 320);
    application->drawScreen(0);
}

bool onTitleScreen(VaelmoorApplication* application) {
    KUNavigationController* navigation =
        dynamic_cast<KUNavigationController*>(application->mainWindow()->rootViewController(false));
    return navigation && dynamic_cast<MainMenuViewController*>(navigation->topViewController());
}

// What the application hooked into the process goes with it; the scope takes the rest.
void dispose(VaelmoorApplication* application) {
    removeKeyObserver(application);
    KFMessageDispatcher::sharedDispatcher()->removeObserver(application);
    makeFirstResponder(nullptr);
    removeAllScreens();
    application->release();
}

void MainMenuFrame(benchmark::State& state) {
    GameBenchScope scope;
    if (!scope.hasContext()) {
        state.SkipWithError("no drawing context");
        return;
    }
    KFSettings::sharedSettings()->setAutoSave(false);
    VaelmoorApplication* application = new VaelmoorApplication();
    // Through the splash, onto the title screen, and past its first second.
    for (int i = 0; i < 600 && !onTitleScreen(application); i++) {
        frame(application);
    }
    for (int i = 0; i < 120; i++) {
        frame(application);
    }
    if (!onTitleScreen(application)) {
        state.SkipWithError("the title screen never came");
        dispose(application);
        return;
    }
    u64 allocations = benchAllocationCount();
    u64 engine = benchEngineAllocationCount();
    kcglResetCallCounts();
    for (auto _ : state) {
        frame(application);
    }
    double frames = double(state.iterations());
    state.counters["allocations"] = double(benchAllocationCount() - allocations) / frames;
    state.counters["engine_allocations"] = double(benchEngineAllocationCount() - engine) / frames;
    state.counters["draw_calls"] = double(kcglCallCount(KCGLCallDrawArrays)) / frames;
    dispose(application);
}

} // namespace

BENCHMARK(MainMenuFrame)->Unit(benchmark::kMicrosecond);
