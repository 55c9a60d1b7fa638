// What a map costs: opening the village from its ".ktilemap", and the lookups one frame of
// the map view and the movement rules make over a 240 × 160 screen of it (every layer's cell
// and tile record, and the collision flags of every cell). Each case reports the heap
// allocations of one iteration; the lookups must make none.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include "game/world/TileMap.h"
#include "game/GameBenchSupport.h"
#include "support/GLBenchSupport.h"

namespace {

const int kScreenColumns = 240 / 16 + 1;
const int kScreenRows = 160 / 16 + 1;

bool prepared() {
    return makeGameBenchContext();
}

void reportAllocations(benchmark::State& state, u64 before, u64 iterations) {
    u64 allocations = tThreadEngineAllocations - before;
    state.counters["allocations"] = iterations ? double(allocations) / double(iterations) : 0;
}

} // namespace

static void OpenDerwentVillageKtilemap(benchmark::State& state) {
    if (!prepared()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    // The first opening loads the textures; the cache keeps them for the ones measured.
    (new TileMap(KFString("DerwentVillage.ktilemap")))->release();
    u64 before = tThreadEngineAllocations;
    u64 iterations = 0;
    for (auto _ : state) {
        TileMap* map = new TileMap(KFString("DerwentVillage.ktilemap"));
        benchmark::DoNotOptimize(map->width());
        map->release();
        iterations++;
    }
    reportAllocations(state, before, iterations);
}
BENCHMARK(OpenDerwentVillageKtilemap)->Unit(benchmark::kMicrosecond);

static void VillageScreenLookupsPerFrame(benchmark::State& state) {
    if (!prepared()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    TileMap* map = new TileMap(KFString("DerwentVillage.ktilemap"));
    map->tileAt(0, 0, 0);
    map->tileForGid(1);
    u64 before = tThreadEngineAllocations;
    u64 iterations = 0;
    for (auto _ : state) {
        u32 flags = 0;
        for (int y = 0; y < kScreenRows; y++) {
            for (int x = 0; x < kScreenColumns; x++) {
                for (u32 layer = 0; layer < map->layerCount(); layer++)
                    benchmark::DoNotOptimize(map->tileForGid(map->tileAt(x, y, layer)));
                flags |= map->collisionFlagsAt(x, y);
            }
        }
        benchmark::DoNotOptimize(flags);
        iterations++;
    }
    reportAllocations(state, before, iterations);
    map->release();
}
BENCHMARK(VillageScreenLookupsPerFrame)->Unit(benchmark::kMicrosecond);

// Shared with the program's other benchmarks (GameBenchSupport.h).
u64 benchAllocationCount() {
    return tThreadAllocations;
}

bool makeGameBenchContext() {
    static bool ready = makeBenchContext(480, 320);
    return ready;
}

// The frame fills a corner of the program's one 480 × 320 window at the size asked for, as it
// would fill a window of that size.
void setGameBenchScreenProjection(float width, float height) {
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    setBenchScreenProjection(width, height);
}
