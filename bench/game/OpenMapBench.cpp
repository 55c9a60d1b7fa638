// Opening the village as a map change does: the old actors leave, the party of three is
// placed, the map script's "onInitialize" answers, the village's objects spawn with their
// set-up functions and inline scripts, the music and the weather start, "onEntrance" and
// every "onSpawn" cue run. The map file is read once beforehand (a change reads it while the
// transition covers the screen), and the game has no save data, so no automatic save is
// written. Measured: time and the engine's heap allocations per opening, and the actors.
#include <benchmark/benchmark.h>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "game/GameBenchScope.h"
#include "game/GameBenchSupport.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapObjectSpawner.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/world/Map.h"
#include "support/AllocationCount.h"

namespace {

void addMember(Party* party, const char* name) {
    KFDictionary state;
    state.setStringForKey(KFString(name), KFString("name"));
    state.setStringForKey(KFString("Harlo"), KFString("actor"));
    Combatant* member = new Combatant();
    member->restoreState(&state);
    party->addCombatant(member, true);
    member->setParty(party);
    member->release();
}

void BM_OpenVillage(benchmark::State& state) {
    GameBenchScope scope;
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GameViewController* game = new GameViewController(KFString("Game"), nullptr, true, false);
    game->view();
    for (const char* name : {"Harlo", "Mira", "Tobin"})
        addMember(Party::sharedParty(), name);
    Map* village = new Map(KFString("DerwentVillage"));
    if (village->width() == 0) {
        village->release();
        game->release();
        state.SkipWithError("the village did not load");
        return;
    }
    // Warm up: sprites, textures and the script's chunks are cached after the first opening.
    game->opening()->openMap(village);
    u64 before = benchEngineAllocationCount();
    u64 openings = 0;
    for (auto _ : state) {
        game->opening()->openMap(village);
        openings++;
    }
    u64 allocations = benchEngineAllocationCount() - before;
    state.counters["allocations"] = double(allocations) / double(openings ? openings : 1);
    state.counters["actors"] = double(game->mapActors()->actors().count());
    game->mapActors()->removeAllActors();
    village->release();
    game->release();
}

// Twenty villagers of the kind the village holds, each with two inline cues, half of them
// walking a "default" path, spawned onto the open village: the part of an opening that grows
// with the map's objects.
KFArray* villagers() {
    KFArray* objects = new KFArray();
    for (int i = 0; i < 20; i++) {
        KFDictionary* object = new KFDictionary();
        object->setStringForKey(KFString("ksprite"), KFString("type"));
        object->setStringForKey(KFString("Harlo"), KFString("filename"));
        object->setIntForKey(2 + i % 10, KFString("x"));
        object->setIntForKey(2 + i / 10, KFString("y"));
        KFDictionary* scripts = new KFDictionary();
        scripts->setStringForKey(KFString("local seen = this"), KFString("onTouch"));
        scripts->setStringForKey(KFString("local moved = this"), KFString("onPlayerMove"));
        object->setObjectForKey(scripts, KFString("scripts"));
        scripts->release();
        if (i % 2 == 0) {
            KFArray* nodes = new KFArray();
            for (int dx : {0, 2, 0}) {
                KFDictionary* node = new KFDictionary();
                node->setIntForKey(2 + i % 10 + dx, KFString("x"));
                node->setIntForKey(2 + i / 10, KFString("y"));
                nodes->addObject(node);
                node->release();
            }
            KFDictionary* path = new KFDictionary();
            path->setIntForKey(-1, KFString("loopCount"));
            path->setObjectForKey(nodes, KFString("nodes"));
            nodes->release();
            KFDictionary* paths = new KFDictionary();
            paths->setObjectForKey(path, KFString("default"));
            path->release();
            object->setObjectForKey(paths, KFString("paths"));
            paths->release();
        }
        objects->addObject(object);
        object->release();
    }
    return objects;
}

void BM_SpawnTwentyVillagers(benchmark::State& state) {
    GameBenchScope scope;
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GameViewController* game = new GameViewController(KFString("Game"), nullptr, true, false);
    game->view();
    Map* village = new Map(KFString("DerwentVillage"));
    game->opening()->openMap(village);
    KFArray* objects = villagers();
    // Warm up: the villagers' sprites and their cues' chunks are cached after the first round.
    game->spawner()->spawnMapObjects(objects, nullptr, true, nullptr, nullptr, false);
    u64 before = benchEngineAllocationCount();
    u64 rounds = 0;
    for (auto _ : state) {
        game->mapActors()->removeAllActors();
        game->spawner()->spawnMapObjects(objects, nullptr, true, nullptr, nullptr, false);
        rounds++;
    }
    u64 allocations = benchEngineAllocationCount() - before;
    state.counters["allocations"] = double(allocations) / double(rounds ? rounds : 1);
    state.counters["actors"] = double(game->mapActors()->actors().count());
    objects->release();
    game->mapActors()->removeAllActors();
    village->release();
    game->release();
}

} // namespace

BENCHMARK(BM_OpenVillage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpawnTwentyVillagers)->Unit(benchmark::kMicrosecond);
