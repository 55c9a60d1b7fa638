// What a frame of the map costs on the processor: the village's four drawn layers and the
// overworld (with its scrolling water) in one tile map view, each frame an update (which marks
// the quads stale) and a draw that rebuilds and draws them, with the camera moving; and the
// whole map screen of the view controller, its five layer views over the village. Heap
// allocations per frame are counted; in steady state there should be none from the engine.
#include <benchmark/benchmark.h>

#include "foundation/KFEnvironment.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapView.h"
#include "game/world/TileMapViewController.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "render/KCTexture.h"
#include "ui/KUView.h"
#include "world/WorldBenchSupport.h"

namespace {

const float kScreenWidth = 240.0f;
const float kScreenHeight = 160.0f;
const int kWarmFrames = 3;

bool mapsReady() {
    static bool ready = [] {
        // The sprite benchmarks run without device textures; these draw.
        KCTexture::setFactoryHook(nullptr);
        KFEnvironment::sharedEnvironment()->addSearchPath(KVX_SOURCE_DIR "/resources");
        return makeWorldBenchContext(480, 320);
    }();
    return ready;
}

// One view over every layer of the map, the camera walking one pixel a frame.
void drawMapView(benchmark::State& state, const char* mapName) {
    if (!mapsReady()) {
        state.SkipWithError("no drawing context");
        return;
    }
    TileMap* map = new TileMap(KFString(mapName));
    TileMapView* view = new TileMapView(0, 0, kScreenWidth, kScreenHeight);
    view->setTileMap(map);
    setWorldBenchScreenProjection(480, 320);
    float x = 0;
    // Warm: the tiles' buffers built and the driver's first pictures finished, whose one-off
    // work (its threads' bins, its compiled states) would otherwise land in the first frame
    // measured, and only when no benchmark before it drew the same.
    for (int i = 0; i < kWarmFrames; i++) {
        view->update(1.0f / 60);
        view->draw();
        finishPendingDraws();
        glFinish();
    }
    u64 allocations = benchThreadEngineAllocationCount();
    kcglResetCallCounts();
    for (auto _ : state) {
        view->setContentOffset(x, x * 0.5f);
        x += 1.0f;
        view->update(1.0f / 60);
        view->draw();
        // As a buffer swap would, wait for the picture.
        finishPendingDraws();
        glFinish();
    }
    u64 drawCalls = kcglCallCount(KCGLCallDrawArrays);
    reportPerFrame(state, benchThreadEngineAllocationCount() - allocations, drawCalls);
    view->release();
    map->release();
}

void DrawVillageMapView(benchmark::State& state) {
    drawMapView(state, "DerwentVillage.ktilemap");
}

void DrawOverworldMapView(benchmark::State& state) {
    drawMapView(state, "WorldMap.ktilemap");
}

// The map screen: the controller's update, the view tree's update and its draw.
void MapScreenFrameVillage(benchmark::State& state) {
    if (!mapsReady()) {
        state.SkipWithError("no drawing context");
        return;
    }
    TileMap* map = new TileMap(KFString("DerwentVillage.ktilemap"));
    TileMapViewController* controller =
        new TileMapViewController(KFString(KVX_SOURCE_DIR "/tests/fixtures/world/MapScreen.kinterface"));
    controller->view();
    controller->viewWillAppear(false);
    controller->setTileMap(map);
    setWorldBenchScreenProjection(480, 320);
    auto frame = [&](float x) {
        for (u32 i = 0; i < TileMapViewController::kLayerGroupCount; i++)
            controller->layerTileMapView(i)->setContentOffset(x, x * 0.5f);
        controller->update(1.0f / 60);
        controller->view()->update(1.0f / 60);
        controller->view()->draw();
        finishPendingDraws();
        glFinish();
    };
    for (int i = 0; i < kWarmFrames; i++)
        frame(0);
    u64 allocations = benchThreadEngineAllocationCount();
    kcglResetCallCounts();
    float x = 0;
    for (auto _ : state) {
        frame(x);
        x += 1.0f;
    }
    u64 drawCalls = kcglCallCount(KCGLCallDrawArrays);
    reportPerFrame(state, benchThreadEngineAllocationCount() - allocations, drawCalls);
    controller->release();
    map->release();
}

} // namespace

BENCHMARK(DrawVillageMapView)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawOverworldMapView)->Unit(benchmark::kMicrosecond);
BENCHMARK(MapScreenFrameVillage)->Unit(benchmark::kMicrosecond);
