// The automatic save of a game whose scripts keep many values: 20,000 game variables (short
// texts and numbers, as a script's flags and counters are) beside the party and the village.
//  - AutosaveFrameWith20000ScriptValues: what the frame that asks for the save does on the main
//    thread (the save dictionary updated, the copy the worker prints taken, the worker started),
//    timed by the main thread's CPU time;
//  - AutosaveLandedWith20000ScriptValues: the same save until it has landed (the JSON printed
//    and written through the cloud store on the worker), timed by the process's CPU time.
// The save goes where the other save benchmarks' go (ReloadASave): the data folders under HOME.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "app/save/SaveManager.h"
#include "foundation/KFData.h"
#include "foundation/KFNumber.h"
#include "game/GameBenchScope.h"
#include "game/GameBenchSupport.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/rules/GameVariables.h"

namespace {

const u32 kScriptValues = 20000;

double cpuSeconds(clockid_t clock) {
    timespec time;
    clock_gettime(clock, &time);
    return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

// Short texts and numbers in turn, as a script's flags and counters are.
KFObject* scriptValue(u32 index) {
    if (index % 2)
        return new KFNumber(int(index));
    return new KFString(KFString::stringWithFormat("flag %u", index));
}

// The village's game with the script values set, its first automatic save landed.
GameViewController* villageGameWithScriptValues() {
    GameViewController* game = benchVillageGameWithVariables(kScriptValues, scriptValue);
    game->saveKeeper()->autosave(nullptr);
    SaveManager::sharedManager()->finishPendingSaves();
    return game;
}

void endGame(GameViewController* game) {
    SaveManager::sharedManager()->finishPendingSaves();
    game->mapActors()->removeAllActors();
    game->release();
    GameVariables::sharedGameVariables()->removeAllVariables();
}

void timeAutosave(benchmark::State& state, bool untilLanded) {
    GameBenchScope scope;
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GameViewController* game = villageGameWithScriptValues();
    SaveManager* manager = SaveManager::sharedManager();
    clockid_t clock = untilLanded ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_THREAD_CPUTIME_ID;
    for (auto _ : state) {
        double started = cpuSeconds(clock);
        game->saveKeeper()->autosave(nullptr);
        if (untilLanded) {
            manager->finishPendingSaves();
        }
        state.SetIterationTime(cpuSeconds(clock) - started);
        manager->finishPendingSaves();
    }
    state.counters["values"] = kScriptValues;
    KFData* landed = manager->autosave();
    state.SetLabel("save bytes " + std::to_string(landed ? landed->length() : 0));
    endGame(game);
}

} // namespace

static void AutosaveFrameWith20000ScriptValues(benchmark::State& state) {
    timeAutosave(state, false);
}
BENCHMARK(AutosaveFrameWith20000ScriptValues)->UseManualTime()->Unit(benchmark::kMillisecond);

static void AutosaveLandedWith20000ScriptValues(benchmark::State& state) {
    timeAutosave(state, true);
}
BENCHMARK(AutosaveLandedWith20000ScriptValues)->UseManualTime()->Unit(benchmark::kMillisecond);
