// A frame of the overworld at 240 × 160: the game view controller of the real interface on
// "WorldMap.ktilemap" with its own map objects, the party of three (the player and two
// companions following), the camera following the player, the mini map showing the player's
// dot, and the second screen's layer with its control pad and status over it. The player walks
// a square of four tiles a side without end. A frame is one step of both controllers, their
// views' update and draw. Measured: time, draw calls and the engine's heap allocations per
// frame once the walk is steady.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "foundation/KFDictionary.h"
#include "foundation/KFSettings.h"
#include "game/GameBenchScope.h"
#include "game/GameBenchSupport.h"
#include "game/WalkingPartyBench.h"
#include "game/flow/GameMiniMap.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/SecondaryViewController.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "render/KCGL.h"
#include "support/AllocationCount.h"
#include "ui/KUView.h"

namespace {

const int kWidth = 240;
const int kHeight = 160;
const int kSquare = 4;

struct WalkingOverworld {
    GameViewController* game = nullptr;
    SecondaryViewController* secondary = nullptr;
    walkingbench::SquareWalk walk{kSquare};

    bool open() {
        KFSettings::sharedSettings()->setBoolForKey(true, "16BitEnabled");
        KFSettings::sharedSettings()->setBoolForKey(true, "virtualControllerEnabled");
        secondary = SecondaryViewController::sharedController(true);
        secondary->view()->setOrigin(0, 0);
        secondary->view()->setSize(kWidth, kHeight);
        secondary->view()->setBackgroundColor(0, 0, 0, 0);
        KFDictionary save;
        save.setStringForKey(KFString("WorldMap.ktilemap"), KFString("map"));
        game = new GameViewController(KFString("Game"), &save, true, false);
        game->view();
        game->viewWillAppear(false);
        walkingbench::addParty();
        Map* map = new Map(KFString("WorldMap.ktilemap"));
        game->opening()->openMap(map, KFString("village"),
                                 KFMakeVector3(MapTransitionsHost::kNoLocation,
                                               MapTransitionsHost::kNoLocation,
                                               MapTransitionsHost::kNoLocation));
        map->release();
        if (!game->mapActors()->map() || game->mapActors()->map()->width() == 0 ||
            !game->mapActors()->playerActor())
            return false;
        for (int i = 0; i < 600 && game->transitions()->transition(); i++)
            frame();
        return !game->transitions()->transition() && findSquare();
    }

    // The first open (kSquare + 1)² block of grass nearest the entrance, scanning outwards.
    bool findSquare() {
        Map* map = game->mapActors()->map();
        KFVector3 start = game->mapActors()->playerActor()->location();
        for (int radius = 0; radius < int(map->width()); radius++) {
            for (int y = int(start.y) - radius; y <= int(start.y) + radius; y++) {
                for (int x = int(start.x) - radius; x <= int(start.x) + radius; x++) {
                    if (isOpen(map, x, y)) {
                        game->mapActors()->playerActor()->setLocation(float(x), float(y), 0);
                        return true;
                    }
                }
            }
        }
        return false;
    }

    static bool isOpen(Map* map, int x, int y) {
        for (int j = y; j <= y + kSquare; j++) {
            for (int i = x; i <= x + kSquare; i++) {
                if (!map->isValidTile(i, j) || map->collisionFlagsAt(i, j) != 0 || map->objectsAt(i, j))
                    return false;
                KFDictionary properties = map->tilePropertiesAt(i, j);
                if (properties.objectForKey("scripts") || properties.objectForKey("damage"))
                    return false;
            }
        }
        return true;
    }

    void frame() {
        walk.step(game);
        walkingbench::frame(game, secondary);
    }

    ~WalkingOverworld() {
        if (!game)
            return;
        game->mapActors()->removeAllActors();
        game->viewDidDisappear(false);
        game->release();
    }
};

} // namespace

static void BM_WorldMapFrame(benchmark::State& state) {
    GameBenchScope scope;
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    setGameBenchScreenProjection(float(kWidth), float(kHeight));
    std::srand(49);
    WalkingOverworld world;
    if (!world.open()) {
        state.SkipWithError("the world map did not open with room for the walk");
        return;
    }
    if (!world.game->miniMap()->view() || world.game->miniMap()->view()->isHidden()) {
        state.SkipWithError("the mini map does not show");
        return;
    }
    // Two laps of the square: textures upload, the walks' copies and the cue lists grow.
    for (int i = 0; i < 2 * 4 * kSquare * 16; i++)
        world.frame();
    u64 before = benchEngineAllocationCount();
    kcglResetCallCounts();
    FrameBindCounts binds;
    u64 frames = 0;
    for (auto _ : state) {
        world.frame();
        frames++;
    }
    u64 allocations = benchEngineAllocationCount() - before;
    double count = frames ? double(frames) : 1.0;
    state.counters["allocations"] = double(allocations) / count;
    state.counters["drawCalls"] = double(kcglCallCount(KCGLCallDrawArrays)) / count;
    binds.report(state, frames);
}

BENCHMARK(BM_WorldMapFrame)->Unit(benchmark::kMicrosecond);
