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
#include "game/GameBenchSupport.h"
#include "game/flow/GameViewController.h"
#include "game/flow/SecondaryViewController.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "render/KCGL.h"
#include "support/AllocationCount.h"
#include "ui/KUView.h"

namespace {

const int kWidth = 240;
const int kHeight = 160;
const float kStep = 1.0f / 60;
const int kSquare = 4;

struct WalkingOverworld {
    GameViewController* game = nullptr;
    SecondaryViewController* secondary = nullptr;
    int leg = 0;
    int stepsOnLeg = 0;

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
        addParty();
        Map* map = new Map(KFString("WorldMap.ktilemap"));
        game->openMap(map, KFString("village"), KFMakeVector3(GameViewController::kNoLocation,
                                                              GameViewController::kNoLocation,
                                                              GameViewController::kNoLocation));
        map->release();
        if (!game->map() || game->map()->width() == 0 || !game->playerActor())
            return false;
        for (int i = 0; i < 600 && game->transition(); i++)
            frame();
        return !game->transition() && findSquare();
    }

    // Three members: the map makes the first the player and the others its companions.
    void addParty() {
        for (const char* name : {"Harlo", "Wren", "Bram"}) {
            KFDictionary state;
            state.setStringForKey(KFString(name), KFString("name"));
            state.setStringForKey(KFString("Harlo"), KFString("actor"));
            state.setIntForKey(20, KFString("maximumHitPoints"));
            Combatant* member = new Combatant();
            member->restoreState(&state);
            Party::sharedParty()->addCombatant(member, true);
            member->release();
        }
    }

    // The first open (kSquare + 1)² block of grass nearest the entrance, scanning outwards.
    bool findSquare() {
        Map* map = game->map();
        KFVector3 start = game->playerActor()->location();
        for (int radius = 0; radius < int(map->width()); radius++) {
            for (int y = int(start.y) - radius; y <= int(start.y) + radius; y++) {
                for (int x = int(start.x) - radius; x <= int(start.x) + radius; x++) {
                    if (isOpen(map, x, y)) {
                        game->playerActor()->setLocation(float(x), float(y), 0);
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

    // Four tiles right, down, left and up, again and again; a step starts when the last ends.
    void walk() {
        static const float directions[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        Actor* player = game->playerActor();
        if (!player || player->isMoving() || player->pathNodes())
            return;
        game->movePlayer(true, KFMakeVector3(directions[leg][0], directions[leg][1], 0), kStep);
        if (++stepsOnLeg == kSquare) {
            stepsOnLeg = 0;
            leg = (leg + 1) % 4;
        }
    }

    void frame() {
        walk();
        game->update(kStep);
        secondary->update(kStep);
        game->view()->update(kStep);
        secondary->view()->update(kStep);
        game->view()->draw();
        secondary->view()->draw();
    }

    ~WalkingOverworld() {
        if (!game)
            return;
        game->removeAllActors();
        game->viewDidDisappear(false);
        game->release();
    }
};

} // namespace

static void BM_WorldMapFrame(benchmark::State& state) {
    if (!makeGameBenchContext()) {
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
    if (!world.game->miniMapView() || world.game->miniMapView()->isHidden()) {
        state.SkipWithError("the mini map does not show");
        return;
    }
    // Two laps of the square: textures upload, the walks' copies and the cue lists grow.
    for (int i = 0; i < 2 * 4 * kSquare * 16; i++)
        world.frame();
    u64 before = benchEngineAllocationCount();
    kcglResetCallCounts();
    u64 frames = 0;
    for (auto _ : state) {
        world.frame();
        frames++;
    }
    u64 allocations = benchEngineAllocationCount() - before;
    double count = frames ? double(frames) : 1.0;
    state.counters["allocations"] = double(allocations) / count;
    state.counters["drawCalls"] = double(kcglCallCount(KCGLCallDrawArrays)) / count;
}

BENCHMARK(BM_WorldMapFrame)->Unit(benchmark::kMicrosecond);
