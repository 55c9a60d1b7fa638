/*
 * Thin helpers through which a world benchmark makes its context, prepares a frame, reads the
 * picture back and reports its counters. The context has to be made before a frame is begun or
 * read.
 */
#include "world/WorldBenchSupport.h"

#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "render/KCRenderState.h"
#include "support/GLBenchSupport.h"

u64 benchAllocationCount() {
    return tThreadAllocations;
}

bool makeWorldBenchContext(int width, int height) {
    // The first call decides: later ones get its result, even a failure, whatever size they pass.
    static bool made = makeBenchContext(width, height);
    return made;
}

void setWorldBenchScreenProjection(float width, float height) {
    setBenchScreenProjection(width, height);
}

void beginWorldBenchFrame(u32 width, u32 height) {
    setRenderWidth(width);
    setRenderHeight(height);
    clearBuffers(1 | 2 | 4);
    setDepthTest(false, 7);
    setBlendFunction(KCBlendSourceOne, KCBlendDestinationOneMinusSourceAlpha);
}

std::vector<u8> worldBenchPicture(u32 width, u32 height) {
    // Widened before multiplying; 480 × 320 needs 614400 bytes.
    std::vector<u8> pixels(size_t(width) * height * 4);
    finishPendingDraws();
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void reportPerFrame(benchmark::State& state, u64 engineAllocations, u64 drawCalls) {
    double frames = double(state.iterations());
    // A run without iterations gets no counters, which avoids dividing by zero.
    if (frames > 0) {
        state.counters["allocations"] = double(engineAllocations) / frames;
        state.counters["draw_calls"] = double(drawCalls) / frames;
    }
}
