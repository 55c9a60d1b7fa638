// What particles cost a frame: a full pool of 200 live particles stepped six times (six fixed
// steps per displayed frame) and drawn once, on the offscreen OpenGL ES context (Mesa's
// llvmpipe). Reports CPU time, draw calls and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFMatrix.h"
#include "graphics/KGParticleEffect.h"
#include "graphics/KGParticleEmitter.h"
#include "graphics/KGParticleManager.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "render/KCRenderDevice.h"

// Heap allocations, told apart by who asked: the engine (code linked into this program) or
// the graphics driver (Mesa's shared library), which allocates inside some calls on its own.
// Under AddressSanitizer, which owns the allocator, nothing is counted.
static std::atomic<u64> sAllocations{0};
static std::atomic<u64> sEngineAllocations{0};

#if !defined(__SANITIZE_ADDRESS__)
extern "C" char __executable_start;
extern "C" char etext;
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* pointer, size_t size);
extern "C" void __libc_free(void* pointer);

static void countAllocation(void* caller) {
    sAllocations.fetch_add(1, std::memory_order_relaxed);
    if (caller >= (void*)&__executable_start && caller < (void*)&etext) {
        sEngineAllocations.fetch_add(1, std::memory_order_relaxed);
    }
}

extern "C" void* malloc(size_t size) {
    countAllocation(__builtin_return_address(0));
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) {
    countAllocation(__builtin_return_address(0));
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, size_t size) {
    countAllocation(__builtin_return_address(0));
    return __libc_realloc(pointer, size);
}

void* operator new(size_t size) {
    countAllocation(__builtin_return_address(0));
    void* pointer = __libc_malloc(size ? size : 1);
    if (!pointer) {
        throw std::bad_alloc();
    }
    return pointer;
}

void operator delete(void* pointer) noexcept {
    __libc_free(pointer);
}

void operator delete(void* pointer, size_t) noexcept {
    __libc_free(pointer);
}
#endif

static const int kWidth = 960;
static const int kHeight = 540;
static const int kStepsPerFrame = 6;
static const float kStep = 1.0f / 360;

static bool makeContext() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The shaders come from the source tree's resources, as the application's search paths
    // would give them.
    KFEnvironment::sharedEnvironment()->addSearchPath(KVX_SOURCE_DIR "/resources");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window =
        SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    return context && SDL_GL_MakeCurrent(window, context) == 0;
}

// The main loop's screen projection: z = 0 lands one to one on the pixels, origin top left.
static void setScreenProjection() {
    KFMatrix frustum =
        matrixWithFrustum(-kWidth / 2.0f, kWidth / 2.0f, kHeight / 2.0f, -kHeight / 2.0f, 1, 10000);
    KFMatrix matrix =
        matrixTranslate(matrixScale(frustum, 256, 256, 1), -kWidth / 2.0f, -kHeight / 2.0f, -256);
    setProjectionMatrix(matrix.elements());
    setViewMatrix(KFMatrixIdentity.elements());
    setWorldMatrix(KFMatrixIdentity.elements());
}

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
    if (!makeContext()) {
        return nullptr;
    }
    setRenderWidth(kWidth);
    setRenderHeight(kHeight);
    setScreenProjection();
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
    u64 allocationsBefore = sAllocations.load();
    u64 engineAllocationsBefore = sEngineAllocations.load();
    u64 frames = 0;
    for (auto _ : state) {
        frame(s, step, draw);
        frames++;
    }
    // Read before the counters below are filled in: their first use allocates.
    u64 allocations = sAllocations.load() - allocationsBefore;
    u64 engineAllocations = sEngineAllocations.load() - engineAllocationsBefore;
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
