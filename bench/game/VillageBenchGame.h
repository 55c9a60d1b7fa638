#pragma once
// The village as the game benchmarks play it: the game view controller of the real interface at
// 240 × 160, opened as a map opens, the player standing at the entrance with the camera
// following, and the second screen's transparent layer over it as the game application lays it
// over the main window. A frame is one step of both controllers, their views' update and draw.
#include <benchmark/benchmark.h>

#include "foundation/KFDictionary.h"
#include "game/WalkingPartyBench.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/SecondaryViewController.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "game/GameBenchSupport.h"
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
        // The save retains the variables, so they are declared first and outlive it.
        KFDictionary variables;
        markScenesSeen(variables);
        KFDictionary save;
        save.setStringForKey(KFString("DerwentVillage"), KFString("map"));
        save.setObjectForKey(&variables, KFString("gameVariables"));
        game = new GameViewController(KFString("Game"), &save, true, false);
        game->view();
        game->viewWillAppear(false);
        Map* map = new Map(KFString("DerwentVillage"));
        if (!map->tileMap()) {
            map->release();
            return false;
        }
        game->opening()->openMap(map);
        map->release();
        Actor* player = new Actor(KFString("Harlo"));
        game->mapActors()->addActor(player);
        KFVector3 start = game->mapActors()->map()->locationForEntrance(KFString(""));
        player->setLocation(start.x, start.y, 0);
        game->mapActors()->setPlayerActor(player, true);
        player->release();
        for (int i = 0; i < 600 && game->transitions()->transition(); i++)
            frame();
        return !game->transitions()->transition();
    }

    void frame() { walkingbench::frame(game, secondary); }

    // The village's once-in-a-game scenes (the elder's welcome, a villager's stroll that ends
    // in a textbox) would otherwise play inside the measured frames: the idle village is the
    // one a player comes back to.
    static void markScenesSeen(KFDictionary& variables) {
        for (const char* key : {"village.strollSeen", "village.elderGreeted"})
            variables.setBoolForKey(true, KFString(key));
    }

    ~VillageGame() {
        if (!game)
            return;
        game->mapActors()->removeAllActors();
        game->viewDidDisappear(false);
        game->release();
    }
};

// Times the frames the state asks for (after a warm-up of forty seconds: textures upload,
// caches fill, states end, and the villagers walking their rounds have turned every way and
// crossed the cells they cross), with the engine's heap allocations and draw calls per frame
// as counters.
template <class Frame> void measureVillageFrames(benchmark::State& state, VillageGame& village, Frame frame) {
    for (int i = 0; i < 2400; i++)
        village.frame();
    u64 before = benchEngineAllocationCount();
    kcglResetCallCounts();
    FrameBindCounts binds;
    u64 frames = 0;
    for (auto _ : state) {
        frame();
        frames++;
    }
    u64 allocations = benchEngineAllocationCount() - before;
    double count = frames ? double(frames) : 1.0;
    state.counters["allocations"] = double(allocations) / count;
    state.counters["drawCalls"] = double(kcglCallCount(KCGLCallDrawArrays)) / count;
    binds.report(state, frames);
}

} // namespace
