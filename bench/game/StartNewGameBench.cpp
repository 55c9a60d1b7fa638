// Starting a new game as the title's "New Game" does in one frame: the story's starting save is
// taken and checked, brought up to the current version, its map is read and checked to load, and
// the game view controller made from it (given the map's tiles as read) loads its screen and
// appears, reading the save into the running game and opening the first map under the shutter;
// the opening's automatic save is handed to its worker. Measured: time and the engine's heap
// allocations per start, on the main thread. The save's landing and the game's closing are
// outside the timing.
#include <benchmark/benchmark.h>

#include "app/save/SaveManager.h"
#include "foundation/KFDictionary.h"
#include "game/GameBenchScope.h"
#include "game/GameBenchSupport.h"
#include "game/flow/ContinueGameViewController.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/rules/GameVariables.h"
#include "game/world/Map.h"
#include "game/world/TileMap.h"
#include "support/AllocationCount.h"

namespace {

// What the title's start does with a new game's save; nullptr when the save or its map fails.
GameViewController* startNewGame() {
    KFDictionary* save = GameVariables::sharedGameVariables()->defaultSaveForStory();
    if (!save || GameSaveData(save).isDamaged())
        return nullptr;
    KFDictionary* game = ContinueGameViewController::upgradedSave(save);
    KFString mapFile = GameSaveData(game).mapFile();
    TileMap* tiles = Map::tileMapIfLoads(mapFile);
    if (!tiles) {
        game->release();
        return nullptr;
    }
    GameViewController* controller = new GameViewController(game, false, false);
    controller->saveKeeper()->setReadAheadTiles(mapFile, tiles);
    tiles->release();
    game->release();
    controller->view();
    controller->viewWillAppear(false);
    return controller;
}

void closeGame(GameViewController* game) {
    // The automatic save the opening asked for lands on its worker outside the timing, so the
    // starts do not pile their writes up.
    SaveManager::finishSharedManagerSaves();
    game->dismissAllViewControllers(false);
    game->transitions()->setTransition(nullptr);
    game->opening()->openMap(nullptr);
    game->viewDidDisappear(false);
    game->release();
    GameVariables::sharedGameVariables()->removeAllVariables();
}

void BM_StartNewGame(benchmark::State& state) {
    GameBenchScope scope;
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    // Warm up: the textures, sprites and script chunks a start uses are cached after the first.
    GameViewController* first = startNewGame();
    if (!first || !first->mapActors()->map()) {
        if (first)
            closeGame(first);
        state.SkipWithError("the new game did not start");
        return;
    }
    closeGame(first);
    u64 allocations = 0;
    u64 starts = 0;
    u32 actors = 0;
    for (auto _ : state) {
        // The main thread's alone: the save's worker allocates beside it for as long as it runs.
        u64 before = benchThreadEngineAllocationCount();
        GameViewController* game = startNewGame();
        allocations += benchThreadEngineAllocationCount() - before;
        starts++;
        state.PauseTiming();
        actors = game ? game->mapActors()->actors().count() : 0;
        if (game)
            closeGame(game);
        state.ResumeTiming();
    }
    state.counters["allocations"] = double(allocations) / double(starts ? starts : 1);
    state.counters["actors"] = double(actors);
}

} // namespace

BENCHMARK(BM_StartNewGame)->Unit(benchmark::kMicrosecond);
