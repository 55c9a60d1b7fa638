// A walking frame of the village at 240 × 160: the game view controller of the real interface
// on the village map, 20 actors on it, 10 of them walking looping paths, every actor with
// "onPlayerMove" and "onPlayerReachedTile" cues in Lua, and the player with two companions
// walking a square of four tiles a side without end, the camera following and the roof
// fading over it. A frame is one step of the controller and of
// the second screen, the view trees' update and their draw. Measured: time and the engine's
// heap allocations per frame once the walk is steady.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "foundation/KFDictionary.h"
#include "game/GameBenchScope.h"
#include "game/GameBenchSupport.h"
#include "game/WalkingPartyBench.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/SecondaryViewController.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "support/AllocationCount.h"
#include "ui/KUView.h"

namespace {

const int kWidth = 240;
const int kHeight = 160;
const int kActors = 20;
const int kWalkers = 10;
const int kSquare = 4;

const char* const kCueScript = "benchMoves = 0\n"
                               "benchArrivals = 0\n"
                               "function benchPlayerMoved(actor, player)\n"
                               "  if player ~= nil then benchMoves = benchMoves + 1 end\n"
                               "end\n"
                               "function benchPlayerArrived(actor)\n"
                               "  benchArrivals = benchArrivals + 1\n"
                               "end\n";

// Whether every tile of the rectangle is open ground with nobody on it.
bool isOpen(Map* map, int x, int y, int width, int height) {
    for (int j = y; j < y + height; j++) {
        for (int i = x; i < x + width; i++) {
            if (!map->isValidTile(i, j) || map->collisionFlagsAt(i, j) != 0 || map->objectsAt(i, j))
                return false;
        }
    }
    return true;
}

struct WalkingVillage {
    GameViewController* game = nullptr;
    SecondaryViewController* secondary = nullptr;
    walkingbench::SquareWalk walk{kSquare};

    bool open() {
        secondary = SecondaryViewController::sharedController(true);
        secondary->view()->setOrigin(0, 0);
        secondary->view()->setSize(kWidth, kHeight);
        secondary->view()->setBackgroundColor(0, 0, 0, 0);
        KFDictionary save;
        save.setStringForKey(KFString("DerwentVillage"), KFString("map"));
        game = new GameViewController(KFString("Game"), &save, true, true);
        game->view();
        game->viewWillAppear(false);
        walkingbench::addParty();
        Map* map = new Map(KFString("DerwentVillage"));
        game->opening()->openMap(map);
        map->release();
        if (!game->mapActors()->map() || game->mapActors()->map()->width() == 0)
            return false;
        if (!game->mapActors()->map()->scriptHandler()->runScript(KFString(kCueScript), nullptr))
            return false;
        return placePlayer() && placeActors() && settle();
    }

    // The player's square: the first open 5 × 5 block, scanning from the top left.
    bool placePlayer() {
        Map* map = game->mapActors()->map();
        Actor* player = game->mapActors()->playerActor();
        for (int y = 0; y + kSquare < int(map->height()); y++) {
            for (int x = 0; x + kSquare < int(map->width()); x++) {
                if (!isOpen(map, x, y, kSquare + 1, kSquare + 1))
                    continue;
                if (!player) {
                    player = new Actor(KFString("Harlo"));
                    game->mapActors()->addActor(player);
                    game->mapActors()->setPlayerActor(player, true);
                    player->release();
                }
                player->setLocation(float(x), float(y), 0);
                return true;
            }
        }
        return false;
    }

    // Villagers on open tiles away from the square; the walkers pace two tiles to the right
    // and back, looping.
    bool placeActors() {
        Map* map = game->mapActors()->map();
        KFVector3 square = game->mapActors()->playerActor()->location();
        int placed = 0;
        for (int y = 0; y < int(map->height()) && placed < kActors; y++) {
            for (int x = 0; x + 2 < int(map->width()) && placed < kActors; x++) {
                bool nearSquare = x + 2 >= int(square.x) - 1 && x <= int(square.x) + kSquare + 1 &&
                                  y >= int(square.y) - 1 && y <= int(square.y) + kSquare + 1;
                if (nearSquare || !isOpen(map, x, y, 3, 1))
                    continue;
                Actor* villager = new Actor(KFString("Harlo"));
                game->mapActors()->addActor(villager);
                villager->setLocation(float(x), float(y), 0);
                villager->scriptHandler()->setFunctionForCue(KFString("benchPlayerMoved"), KFString("onPlayerMove"),
                                                             nullptr);
                villager->scriptHandler()->setFunctionForCue(KFString("benchPlayerArrived"),
                                                             KFString("onPlayerReachedTile"), nullptr);
                if (placed < kWalkers) {
                    float tile = float(map->tileWidth());
                    villager->addPathNode(1, 0, 0, 2 * tile, 0.5f, 0, nullptr);
                    villager->addPathNode(-1, 0, 0, 2 * tile, 0.5f, 0, nullptr);
                    villager->setPathLoopCount(-1);
                }
                villager->release();
                placed++;
                x += 3;
            }
        }
        return placed == kActors;
    }

    bool settle() {
        for (int i = 0; i < 600 && game->transitions()->transition(); i++)
            frame();
        return !game->transitions()->transition();
    }

    void frame() {
        walk.step(game);
        walkingbench::frame(game, secondary);
    }

    ~WalkingVillage() {
        if (!game)
            return;
        game->mapActors()->removeAllActors();
        game->viewDidDisappear(false);
        game->release();
    }
};

} // namespace

static void BM_VillageFrame(benchmark::State& state) {
    GameBenchScope scope;
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    setGameBenchScreenProjection(float(kWidth), float(kHeight));
    std::srand(37);
    WalkingVillage village;
    if (!village.open()) {
        state.SkipWithError("the village did not open with room for the walk");
        return;
    }
    // Two laps of the square: textures upload, the walks' copies and the cue lists grow.
    for (int i = 0; i < 2 * 4 * kSquare * 16; i++)
        village.frame();
    u64 before = benchEngineAllocationCount();
    kcglResetCallCounts();
    FrameBindCounts binds;
    u64 frames = 0;
    for (auto _ : state) {
        village.frame();
        frames++;
    }
    u64 allocations = benchEngineAllocationCount() - before;
    state.counters["allocations"] = frames ? double(allocations) / double(frames) : 0.0;
    state.counters["drawCalls"] = frames ? double(kcglCallCount(KCGLCallDrawArrays)) / double(frames) : 0.0;
    binds.report(state, frames);
}

BENCHMARK(BM_VillageFrame)->Unit(benchmark::kMicrosecond);
