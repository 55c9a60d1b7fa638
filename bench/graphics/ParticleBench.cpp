// What particles cost a frame: a full pool of 200 live particles stepped six times (six fixed
// steps per displayed frame) and drawn once, on the offscreen OpenGL ES context (Mesa's
// llvmpipe). Reports CPU time, draw calls and heap allocations per frame.
#include <benchmark/benchmark.h>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "graphics/KGParticleEffect.h"
#include "graphics/KGParticleEmitter.h"
#include "graphics/KGParticleManager.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "render/KCRenderDevice.h"
#include "support/GLBenchSupport.h"

static const int kWidth = 960;
static const int kHeight = 540;
static const int kStepsPerFrame = 6;
static const float kStep = 1.0f / 360;

// A fountain: a region emitter bursting into a full pool, with speed, rotation, scale and
// colour animated over two long key frames (so the pool stays full), gravity and bounce.
static KFDictionary* fountainEmitter() {
    KGParticleEmitter emitter;
    emitter.setType(KGParticleEmitterTypeRegion);
    emitter.setSize(KFMakeVector3(200, 40, 0));
    emitter.setPosition(KFMakeVector3(480, 300, 0));
    emitter.setDirection(KFMakeVector3(0, -1, 0));
    emitter.setDirectionVariation(KFMakeVector3(0.5f, 0.25f, 0));
    emitter.setGravity(60);
    emitter.setEmissionRate(120);
    emitter.setEmissionBurst(4);
    emitter.setKeyFrameCount(2);
    for (u32 i = 0; i < 2; ++i) {
        emitter.setKeyFrameDuration(i, 1000);
        emitter.setKeyFrameSpeed(i, 40.0f * (i + 1));
        emitter.setKeyFrameSpeedVariation(i, 10);
        emitter.setKeyFrameRotation(i, KFMakeVector3(0, 0, 1.5f * i));
        emitter.setKeyFrameScale(i, KFMakeVector3(6, 6, 1));
        emitter.setKeyFrameColor(i, KFMakeColor(1, 0.5f, 0.25f * i, 1));
    }
    return static_cast<KFDictionary*>(emitter.stateDictionary().copy());
}

struct Scene {
    KGParticleManager* manager;
    KGParticleEffect* effect;
};

static Scene* scene() {
    static Scene* made = nullptr;
    if (made) {
        return made;
    }
    if (!makeBenchContext(kWidth, kHeight)) {
        return nullptr;
    }
    setRenderWidth(kWidth);
    setRenderHeight(kHeight);
    setBenchScreenProjection(kWidth, kHeight);
    made = new Scene();
    made->manager = new KGParticleManager(200);
    KFDictionary* emitter = fountainEmitter();
    KFArray* emitters = new KFArray();
    emitters->addObject(emitter);
    KFDictionary file;
    file.setObjectForKey(emitters, KFString("emitters"));
    emitter->release();
    emitters->release();
    made->effect = new KGParticleEffect(&file);
    made->manager->addEffect(made->effect);
    // Fill the pool: from here on every burst finds it full.
    while (made->manager->liveList().count() < 200) {
        made->manager->update(kStep);
    }
    return made;
}

static void frame(Scene* s, bool step, bool draw) {
    if (step) {
        for (int i = 0; i < kStepsPerFrame; ++i) {
            s->manager->update(kStep);
        }
    }
    if (draw) {
        clearBuffers(KCClearColor);
        s->manager->draw();
        // As a buffer swap would, wait for the frame so that frames do not pile up in the driver.
        finishPendingDraws();
        glFinish();
    }
}

static void runFrames(benchmark::State& state, bool step, bool draw) {
    Scene* s = scene();
    if (!s) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    // Warm-up: shaders, buffers and the white texture exist before measuring.
    for (int i = 0; i < 3; ++i) {
        frame(s, true, true);
    }
    kcglResetCallCounts();
    // On this thread only: the driver's own threads allocate as far as the load let them get.
    u64 allocationsBefore = benchThreadAllocationCount();
    u64 engineAllocationsBefore = benchThreadEngineAllocationCount();
    u64 frames = 0;
    for (auto _ : state) {
        frame(s, step, draw);
        frames++;
    }
    // Read before the counters below are filled in: their first use allocates.
    u64 allocations = benchThreadAllocationCount() - allocationsBefore;
    u64 engineAllocations = benchThreadEngineAllocationCount() - engineAllocationsBefore;
    double perFrame = frames ? 1.0 / (double)frames : 0;
    state.counters["live"] = s->manager->liveList().count();
    state.counters["draws"] = kcglCallCount(KCGLCallDrawArrays) * perFrame;
    state.counters["allocations"] = (double)engineAllocations * perFrame;
    state.counters["driver_allocations"] = (double)(allocations - engineAllocations) * perFrame;
}

// The whole frame: six steps of the 200 particles and their effect, then one draw.
static void ParticleFrame200Live6Steps(benchmark::State& state) {
    runFrames(state, true, true);
}
BENCHMARK(ParticleFrame200Live6Steps)->Unit(benchmark::kMicrosecond);

// The six steps alone.
static void ParticleSteps200Live(benchmark::State& state) {
    runFrames(state, true, false);
}
BENCHMARK(ParticleSteps200Live)->Unit(benchmark::kMicrosecond);

// The draw alone: writing 1200 vertices, one upload and one draw call.
static void ParticleDraw200Live(benchmark::State& state) {
    runFrames(state, false, true);
}
BENCHMARK(ParticleDraw200Live)->Unit(benchmark::kMicrosecond);
