// An idle frame of the game at 240 × 160: the game view controller of the real interface on
// the village, opened as a map opens, the player standing at its entrance with the camera
// following, nobody moving, and the second screen's transparent layer over it as the game
// application lays it over the main window. A frame is one step of the controller (roof,
// actors, camera, mini map, sprite order) and of the second screen, the view trees' update and
// their draw, in a 240 × 160 corner of the program's one context. Measured: time, draw calls
// and the engine's heap allocations per frame, which must be none once the frame is steady.
#include <benchmark/benchmark.h>

#include "foundation/KFDictionary.h"
#include "game/GameBenchSupport.h"
#include "game/flow/GameViewController.h"
#include "game/flow/SecondaryViewController.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "render/KCGL.h"
#include "support/AllocationCount.h"
#include "ui/KUView.h"

namespace {

const int kWidth = 240;
const int kHeight = 160;
const float kStep = 1.0f / 60;

struct VillageGame {
    GameViewController* game = nullptr;
    SecondaryViewController* secondary = nullptr;

    bool open() {
        // With no second window the second screen lies over the game, transparent.
        secondary = SecondaryViewController::sharedController(true);
        secondary->view()->setOrigin(0, 0);
        secondary->view()->setSize(kWidth, kHeight);
        secondary->view()->setBackgroundColor(0, 0, 0, 0);
        KFDictionary save;
        save.setStringForKey(KFString("DerwentVillage"), KFString("map"));
        game = new GameViewController(KFString("Game"), &save, true, false);
        game->view();
        game->viewWillAppear(false);
        Map* map = new Map(KFString("DerwentVillage"));
        if (!map->tileMap()) {
            map->release();
            return false;
        }
        game->openMap(map);
        map->release();
        Actor* player = new Actor(KFString("Harlo"));
        game->addActor(player);
        KFVector3 start = game->map()->locationForEntrance(KFString(""));
        player->setLocation(start.x, start.y, 0);
        game->setPlayerActor(player, true);
        player->release();
        for (int i = 0; i < 600 && game->transition(); i++)
            frame();
        return !game->transition();
    }

    void frame() {
        game->update(kStep);
        secondary->update(kStep);
        game->view()->update(kStep);
        secondary->view()->update(kStep);
        game->view()->draw();
        secondary->view()->draw();
    }

    ~VillageGame() {
        if (!game)
            return;
        game->removeAllActors();
        game->viewDidDisappear(false);
        game->release();
    }
};

// The whole frame, or only the controller's step (no view update or draw).
void idleVillage(benchmark::State& state, bool wholeFrame) {
    if (!makeGameBenchContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    setGameBenchScreenProjection(float(kWidth), float(kHeight));
    VillageGame village;
    if (!village.open()) {
        state.SkipWithError("the village did not open");
        return;
    }
    // Warm up: textures upload, caches fill, the roof and the status settle.
    for (int i = 0; i < 120; i++)
        village.frame();
    u64 before = benchEngineAllocationCount();
    kcglResetCallCounts();
    u64 frames = 0;
    for (auto _ : state) {
        if (wholeFrame)
            village.frame();
        else
            village.game->update(kStep);
        frames++;
    }
    u64 allocations = benchEngineAllocationCount() - before;
    u64 drawCalls = kcglCallCount(KCGLCallDrawArrays);
    double count = frames ? double(frames) : 1.0;
    state.counters["allocations"] = double(allocations) / count;
    state.counters["drawCalls"] = double(drawCalls) / count;
}

void IdleGameFrameInTheVillage(benchmark::State& state) {
    idleVillage(state, true);
}

void IdleGameStepInTheVillage(benchmark::State& state) {
    idleVillage(state, false);
}

} // namespace

BENCHMARK(IdleGameFrameInTheVillage)->Unit(benchmark::kMicrosecond);
BENCHMARK(IdleGameStepInTheVillage)->Unit(benchmark::kMicrosecond);
