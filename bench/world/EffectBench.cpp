// What an effect costs a frame on the processor, over the map screen's 240 × 160: the rain (three
// tile-map overlays and the lightning layer) and the snow (three tiled image layers), each
// frame an update and a draw. The engine's heap allocations per frame are counted; in steady
// state there should be none.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "foundation/KFEnvironment.h"
#include "game/world/EffectViewController.h"
#include "render/KCGL.h"
#include "render/KCTexture.h"
#include "ui/KUScreen.h"
#include "ui/KUWindow.h"
#include "world/WorldBenchSupport.h"

namespace {

bool effectsReady() {
    static bool ready = [] {
        KCTexture::setFactoryHook(nullptr);
        KFEnvironment::sharedEnvironment()->addSearchPath(KVX_SOURCE_DIR "/resources");
        return makeWorldBenchContext(480, 320);
    }();
    return ready;
}

// The effect takes the main window's size, as in the game; the window leaves with its screen.
EffectViewController* effectOverMapScreen(const char* name) {
    KUWindow* window = new KUWindow(0, 0, 240, 160);
    screenNamed(KFString("mainScreen"))->addSubview(window);
    window->release();
    EffectViewController* effect = EffectViewController::effectNamed(KFString(name));
    removeAllScreens();
    return effect;
}

void effectFrames(benchmark::State& state, const char* name) {
    if (!effectsReady()) {
        state.SkipWithError("no drawing context");
        return;
    }
    std::srand(1);
    EffectViewController* effect = effectOverMapScreen(name);
    setWorldBenchScreenProjection(480, 320);
    // Past the fade-in, so that the steady state is measured.
    for (int i = 0; i < 150; i++)
        effect->update(1.0f / 60);
    effect->draw();
    u64 allocations = benchThreadEngineAllocationCount();
    kcglResetCallCounts();
    for (auto _ : state) {
        effect->update(1.0f / 60);
        effect->draw();
    }
    reportPerFrame(state, benchThreadEngineAllocationCount() - allocations, kcglCallCount(KCGLCallDrawArrays));
    effect->release();
}

void RainEffectFrame(benchmark::State& state) {
    effectFrames(state, "rain");
}

void SnowEffectFrame(benchmark::State& state) {
    effectFrames(state, "snow");
}

} // namespace

BENCHMARK(RainEffectFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(SnowEffectFrame)->Unit(benchmark::kMicrosecond);
