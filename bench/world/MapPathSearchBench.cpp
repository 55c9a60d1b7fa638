// Route search over a 256 × 256 map: time per search and heap allocations per search, with
// those that build the returned path counted apart. The node grid belongs to the map and is
// reused: besides the path, a search only looks up each tile id's flags once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

#include "tests/support/MapTestSupport.h"

#include "world/WorldBenchSupport.h"

namespace {

const int kSize = 256;

struct Scene {
    Map* map;
    KFVector3 start;
    KFVector3 goal;
};

// A map file in a fresh temporary folder, read back as a map with the flag tiles.
Map* mapOfFlags(const std::vector<u8>& flags) {
    char folder[] = "/tmp/kvx-bench-XXXXXX";
    if (!mkdtemp(folder))
        return nullptr;
    std::vector<u8> gids;
    for (u8 f : flags)
        gids.push_back(maptest::gidForFlags(f));
    std::string path = std::string(folder) + "/Bench.ktilemap";
    Map* map = maptest::writeMap(path, kSize, kSize, 16, gids) ? new Map(KFString(path.c_str())) : nullptr;
    unlink(path.c_str());
    rmdir(folder);
    if (map)
        maptest::useFlagTiles(map);
    return map;
}

// 30 % solid tiles from a fixed seed, the corners and their neighbours kept open.
Scene randomWalls() {
    std::vector<u8> flags(kSize * kSize);
    std::mt19937 random(1);
    for (u8& f : flags)
        f = random() % 100 < 30 ? 15 : 0;
    const int open[][2] = {{0, 0}, {1, 0}, {0, 1}, {kSize - 1, kSize - 1}, {kSize - 2, kSize - 1}, {kSize - 1, kSize - 2}};
    for (const auto& o : open)
        flags[o[0] + o[1] * kSize] = 0;
    return {mapOfFlags(flags), KFMakeVector3(0, 0, 0), KFMakeVector3(kSize - 1, kSize - 1, 0)};
}

// One wall down the middle from the top edge to six tiles above the bottom: the route from
// one side's top to the other's must go all the way round it.
Scene longWall() {
    std::vector<u8> flags(kSize * kSize, 0);
    for (int y = 0; y < kSize - 6; y++)
        flags[kSize / 2 + y * kSize] = 15;
    return {mapOfFlags(flags), KFMakeVector3(kSize / 4, 0, 0), KFMakeVector3(3 * kSize / 4, 0, 0)};
}

int sign(float value) {
    return (value > 0) - (value < 0);
}

// Builds the returned path again the way the search does (every route tile from the goal
// back, gathered, added together with merging, then reversed) and counts what that
// allocates.
u64 pathAllocations(const TileMapPath* path, const KFVector3& start) {
    std::vector<std::pair<int, int>> steps;
    int x = int(start.x);
    int y = int(start.y);
    for (u32 i = 0; i < path->nodeCount(); i++) {
        KFVector3 corner = path->nodeLocation(i);
        while (x != int(corner.x) || y != int(corner.y)) {
            x += sign(corner.x - float(x));
            y += sign(corner.y - float(y));
            steps.emplace_back(x, y);
        }
    }
    u64 before = benchAllocationCount();
    std::vector<KFVector3> fromGoal;
    fromGoal.reserve(steps.size());
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        fromGoal.push_back(KFMakeVector3(float(step->first), float(step->second), 0));
    TileMapPath* again = new TileMapPath();
    again->addPoints(fromGoal, true);
    again->reverse();
    again->release();
    return benchAllocationCount() - before;
}

void runSearches(benchmark::State& state, Scene scene) {
    if (!scene.map) {
        state.SkipWithError("the map could not be written");
        return;
    }
    KFRect whole = KFMakeRect(0, 0, 0, 0);
    TileMapPath* first = scene.map->findPath(false, scene.start, scene.goal, false, whole);
    if (!first) {
        scene.map->release();
        state.SkipWithError("no route on this map");
        return;
    }
    u64 building = pathAllocations(first, scene.start);
    state.counters["path_nodes"] = double(first->nodeCount());
    first->release();
    u64 before = benchAllocationCount();
    u64 searches = 0;
    for (auto _ : state) {
        TileMapPath* path = scene.map->findPath(false, scene.start, scene.goal, false, whole);
        // Read-only: the library's read-write form hands the pointer back through an inline
        // assembly operand, which GCC's sanitizer build returned corrupted.
        benchmark::DoNotOptimize(static_cast<const TileMapPath*>(path));
        path->release();
        searches++;
    }
    double perSearch = searches ? double(benchAllocationCount() - before) / double(searches) : 0;
    state.counters["allocations"] = perSearch;
    state.counters["path_allocations"] = double(building);
    state.counters["other_allocations"] = perSearch - double(building);
    scene.map->release();
}

void FindPath256RandomWalls30(benchmark::State& state) {
    runSearches(state, randomWalls());
}

void FindPath256AroundALongWall(benchmark::State& state) {
    runSearches(state, longWall());
}

} // namespace

BENCHMARK(FindPath256RandomWalls30)->Unit(benchmark::kMillisecond);
BENCHMARK(FindPath256AroundALongWall)->Unit(benchmark::kMillisecond);
