// One frame of 20 particle views, 5 across and 4 down in a 480 × 320 screen, each running the
// spark effect (two emitters, held to no end, in a pool of 128 particles of its own): every view
// updated and drawn. The case reports the GL calls and draws of one frame and the engine's heap
// allocations per frame, which must be none once the effects run.
#include <benchmark/benchmark.h>

#include <string>

#include "UIBenchSupport.h"
#include "foundation/KFArray.h"
#include "foundation/KFString.h"
#include "graphics/KGParticleEffect.h"
#include "graphics/KGParticleEmitter.h"
#include "graphics/KGParticleManager.h"
#include "ui/KUParticleView.h"

namespace {

const int kWidth = 480;
const int kHeight = 320;
const int kViews = 20;

// The effect's emitters stop after a capped number of particles; here they run on, so that
// every frame steps and draws a full set of live particles.
void emitWithoutEnd(KGParticleEffect* effect) {
    KFArray* emitters = effect->emitters();
    for (u32 i = 0; emitters && i < emitters->count(); i++) {
        KGParticleEmitter* emitter = static_cast<KGParticleEmitter*>(emitters->objectAtIndex(i));
        emitter->setEmissionCap(0);
        emitter->setEmissionDuration(0);
    }
}

// Live particles over all the views.
double liveParticles(KUView* screen) {
    const KFArray& views = screen->subviews();
    s32 live = 0;
    for (u32 i = 0; i < views.count(); i++) {
        live += static_cast<KUParticleView*>(views.objectAtIndex(i))->particleManager()->liveList().count();
    }
    return double(live);
}

KUView* makeParticleScreen() {
    KUView* screen = new KUView(0, 0, kWidth, kHeight);
    screen->setBackgroundColor(0.1f, 0.1f, 0.2f, 1);
    KFString spark((std::string(KVX_SOURCE_DIR) + "/tests/fixtures/graphics/particles/spark.kparticles").c_str());
    for (int i = 0; i < kViews; i++) {
        KUParticleView* view = new KUParticleView();
        view->setOrigin(float(i % 5) * 96, float(i / 5) * 80);
        view->setSize(96, 80);
        view->setClipsToBounds(true);
        KGParticleEffect* effect = new KGParticleEffect(spark);
        emitWithoutEnd(effect);
        view->addParticleEffect(effect);
        effect->release();
        screen->addSubview(view);
        view->release();
    }
    return screen;
}

void TwentyParticleViewsFrame(benchmark::State& state) {
    if (!prepareUIBenchScreen(state, kWidth, kHeight)) {
        return;
    }
    KUView* screen = makeParticleScreen();
    // Two seconds, so that every pool is full and every display buffer made.
    measureViewFrames(state, screen, 120);
    state.counters["particles"] = liveParticles(screen);
    screen->release();
}
BENCHMARK(TwentyParticleViewsFrame)->Unit(benchmark::kMicrosecond);

} // namespace
