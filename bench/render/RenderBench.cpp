// What a frame of textured quads costs through the render device: CPU time, graphics calls
// and heap allocations per frame. Runs on the offscreen OpenGL ES context (Mesa's llvmpipe).
#include <benchmark/benchmark.h>

#include <vector>

#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "render/KCRenderDevice.h"
#include "render/KCTexture.h"
#include "render/KCVertexBuffer.h"
#include "support/GLBenchSupport.h"

static const int kQuads = 2000;
static const int kWidth = 960;
static const int kHeight = 540;

// A menu's rows: each a solid fill under a label with a texture of its own, as a menu's panels
// and labels are drawn; or the same labels as sixteen strips of one shared texture.
static const int kMenuRows = 16;

struct Scene {
    std::vector<KCVertexBuffer*> quads;
    KCTexture* textures[2] = {nullptr, nullptr};
    KCTexture* labels[kMenuRows] = {};
    KCVertexBuffer* fill = nullptr;
    KCTexture* sharedLabels = nullptr;
    KCVertexBuffer* sharedLabelQuads[kMenuRows] = {};
    // A window's picture, as the game draws its screens into.
    KCRenderTarget* picture = nullptr;
};

static KCVertexBuffer* makeQuad(float size) {
    const float vertices[20] = {0, 0, 0, 0, 0, size, 0, 0, 1, 0, 0, size, 0, 0, 1, size, size, 0, 1, 1};
    KCVertexBuffer* quad = createVertexBuffer(4, KCVertexFormatPosition | KCVertexFormatTexCoord0);
    setVertexBufferData(quad, -1, vertices, 4);
    return quad;
}

static Scene* scene() {
    static Scene* made = nullptr;
    if (made)
        return made;
    if (!makeBenchContext(kWidth, kHeight))
        return nullptr;
    made = new Scene();
    setRenderWidth(kWidth);
    setRenderHeight(kHeight);
    setBenchScreenProjection(kWidth, kHeight);
    setBlendFunction(1, 5);
    setDepthTest(false, 7);
    setPrimaryColor(1, 1, 1, 1);
    std::vector<u32> pixels(32 * 32, 0xff8040c0);
    for (KCTexture*& texture : made->textures) {
        texture = createTexture();
        setTextureImage(texture, 32, 32, KCPixelFormatRGBA8888, pixels.data());
    }
    for (int i = 0; i < kQuads; i++)
        made->quads.push_back(makeQuad(16));
    for (KCTexture*& label : made->labels) {
        label = createTexture();
        setTextureImage(label, 32, 32, KCPixelFormatRGBA8888, pixels.data());
    }
    made->sharedLabels = createTexture();
    std::vector<u32> strips(32 * 32 * kMenuRows, 0xff8040c0);
    setTextureImage(made->sharedLabels, 32, 32 * kMenuRows, KCPixelFormatRGBA8888, strips.data());
    for (int row = 0; row < kMenuRows; row++) {
        float v0 = float(row) / kMenuRows, v1 = float(row + 1) / kMenuRows;
        const float strip[20] = {0, 0, 0, 0, v0, 16, 0, 0, 1, v0, 0, 16, 0, 0, v1, 16, 16, 0, 1, v1};
        made->sharedLabelQuads[row] = createVertexBuffer(4, KCVertexFormatPosition | KCVertexFormatTexCoord0);
        setVertexBufferData(made->sharedLabelQuads[row], -1, strip, 4);
    }
    const float fill[12] = {0, 0, 0, 0, 12, 0, 200, 0, 0, 200, 12, 0};
    made->fill = createVertexBuffer(4, KCVertexFormatPosition);
    setVertexBufferData(made->fill, 0, fill, 4);
    made->picture = createRenderTarget(kWidth, kHeight, KCPixelFormatRGBA8888);
    return made;
}

enum FrameKind { StaticQuads, RewrittenQuads, AlternatingTextures, MenuRows, MenuRowsOneTexture, ClippedMenuRows };

static void drawMenuRows(Scene* s, bool sharedTexture) {
    for (int row = 0; row < kMenuRows; row++) {
        pushWorldMatrix();
        translateWorldMatrix(8, (float)(row * 14), 0);
        setPrimaryColor(0.1f, 0.1f, 0.4f, 1);
        drawVertexBuffer(s->fill, KCPrimitiveTriangleStrip, 0, 4);
        setPrimaryColor(1, 1, 1, 1);
        bindTexture(sharedTexture ? s->sharedLabels : s->labels[row], 0);
        drawVertexBuffer(sharedTexture ? s->sharedLabelQuads[row] : s->quads[row], KCPrimitiveTriangleStrip, 0, 4);
        popWorldMatrix();
    }
}

// The shared-texture rows drawn into a window's picture, each inside a clipping box of its own
// set and put back around it, as a list's cells clip their content: boxes that cut nothing of
// their row, each box apart from the others.
static void drawClippedMenuRows(Scene* s) {
    setRenderTarget(s->picture);
    clearBuffers(KCClearColor | KCClearStencil);
    for (int row = 0; row < kMenuRows; row++) {
        // The picture's rows count upward from its first; the projection's y runs downward.
        setScissorRect(true, 0, kHeight - (row * 14 + 16), 240, 16);
        pushWorldMatrix();
        translateWorldMatrix(8, (float)(row * 14), 0);
        setPrimaryColor(0.1f, 0.1f, 0.4f, 1);
        drawVertexBuffer(s->fill, KCPrimitiveTriangleStrip, 0, 4);
        setPrimaryColor(1, 1, 1, 1);
        bindTexture(s->sharedLabels, 0);
        drawVertexBuffer(s->sharedLabelQuads[row], KCPrimitiveTriangleStrip, 0, 4);
        popWorldMatrix();
        setScissorRect(false, 0, 0, 0, 0);
    }
    setRenderTarget(nullptr);
    glFinish();
}

static void drawFrame(Scene* s, FrameKind kind, int frame) {
    if (kind == ClippedMenuRows) {
        drawClippedMenuRows(s);
        return;
    }
    clearBuffers(KCClearColor | KCClearStencil);
    if (kind == MenuRows || kind == MenuRowsOneTexture) {
        drawMenuRows(s, kind == MenuRowsOneTexture);
        finishPendingDraws();
        glFinish();
        return;
    }
    bindTexture(s->textures[0], 0);
    for (int i = 0; i < kQuads; i++) {
        KCVertexBuffer* quad = s->quads[i];
        if (kind == RewrittenQuads) {
            // A view whose geometry changed rewrites its whole buffer through one lock.
            float size = (float)(8 + (frame + i) % 8);
            lockVertexBuffer(quad);
            setVertexAttribute(quad, 0, 0, 0, 0, 0, 0);
            setVertexAttribute(quad, 1, 0, size, 0, 0, 0);
            setVertexAttribute(quad, 2, 0, 0, size, 0, 0);
            setVertexAttribute(quad, 3, 0, size, size, 0, 0);
            for (int vertex = 0; vertex < 4; vertex++)
                setVertexAttribute(quad, vertex, 4, (float)(vertex & 1), (float)(vertex >> 1), 0, 0);
            unlockVertexBuffer(quad);
        }
        if (kind == AlternatingTextures)
            bindTexture(s->textures[i & 1], 0);
        pushWorldMatrix();
        translateWorldMatrix((float)(i % 60 * 16), (float)(i / 60 * 16), 0);
        drawVertexBuffer(quad, KCPrimitiveTriangleStrip, 0, 4);
        popWorldMatrix();
    }
    // As a buffer swap would, wait for the frame so that frames do not pile up in the driver.
    finishPendingDraws();
    glFinish();
}

static void runFrames(benchmark::State& state, FrameKind kind) {
    Scene* s = scene();
    if (!s) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    int frame = 0;
    // Warm-up: shaders load and every lazily made object exists before measuring.
    for (int i = 0; i < 3; i++)
        drawFrame(s, kind, frame++);
    kcglResetCallCounts();
    // On this thread only: the driver's own threads allocate as far as the load let them get.
    u64 allocationsBefore = benchThreadAllocationCount();
    u64 engineAllocationsBefore = benchThreadEngineAllocationCount();
    u64 frames = 0;
    for (auto _ : state) {
        drawFrame(s, kind, frame++);
        frames++;
    }
    // Read before the counters below are filled in: their first use allocates.
    u64 allocations = benchThreadAllocationCount() - allocationsBefore;
    u64 engineAllocations = benchThreadEngineAllocationCount() - engineAllocationsBefore;
    double perFrame = frames ? 1.0 / (double)frames : 0;
    state.counters["gl_calls"] = kcglTotalCallCount() * perFrame;
    state.counters["draws"] = kcglCallCount(KCGLCallDrawArrays) * perFrame;
    state.counters["uploads"] = kcglUploadCallCount() * perFrame;
    state.counters["binds"] = kcglBindCallCount() * perFrame;
    state.counters["texture_binds"] =
        (kcglCallCount(KCGLCallBindTexture) + kcglCallCount(KCGLCallActiveTexture)) * perFrame;
    state.counters["program_switches"] = kcglProgramSwitchCount() * perFrame;
    state.counters["allocations"] = (double)engineAllocations * perFrame;
    state.counters["driver_allocations"] = (double)(allocations - engineAllocations) * perFrame;
}

static void Draw2000TexturedQuads(benchmark::State& state) {
    runFrames(state, StaticQuads);
}

static void Draw2000RewrittenTexturedQuads(benchmark::State& state) {
    runFrames(state, RewrittenQuads);
}

static void Draw2000TexturedQuadsAlternatingTextures(benchmark::State& state) {
    runFrames(state, AlternatingTextures);
}

// Sixteen rows of a fill and a label: a fill joins the label after it, one program draws both,
// so a frame is a draw and a bind a label and no program switch.
static void DrawMenuOf16FilledRowsWithLabels(benchmark::State& state) {
    runFrames(state, MenuRows);
}

// The same rows with their labels in one texture: the whole menu is one draw.
static void DrawMenuOf16FilledRowsWithLabelsFromOneTexture(benchmark::State& state) {
    runFrames(state, MenuRowsOneTexture);
}

// The same rows into a window's picture, each in a clipping box that cuts nothing of it: the
// boxes' changes end no batch, and the menu stays one draw.
static void DrawMenuOf16RowsEachInItsClippingBox(benchmark::State& state) {
    runFrames(state, ClippedMenuRows);
}

BENCHMARK(Draw2000TexturedQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawMenuOf16FilledRowsWithLabels)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawMenuOf16FilledRowsWithLabelsFromOneTexture)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawMenuOf16RowsEachInItsClippingBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(Draw2000RewrittenTexturedQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(Draw2000TexturedQuadsAlternatingTextures)->Unit(benchmark::kMillisecond);
