// What the engine's work for a script costs, set against the virtual machine's own
// instructions: the script sandbox charges each engine call by these ratios (ScriptSandbox.h).
// Each case is timed by the process's CPU time (the work of the workers it starts, such as the
// automatic save's writing, counts, and a loaded machine's waiting does not) and reports
// "units/s", the units of its work done in a second of that time (a unit's time is its inverse):
//  - LuaInstruction: one instruction of an ordinary loop (arithmetic, a table store), counted
//    exactly by a hook in a run before the timed ones;
//  - HandAListToAScript: one entry of a 60,000-entry list of strings and numbers pushed to Lua;
//  - ReloadASave, UpdateTheSave, CommitTheSave: the work of "load" (the map opened again, the
//    party and the game variables read, the automatic save handed to its worker),
//    "updateSaveData" and "commitSaveData" (besides its screen, the save handed to the worker
//    that prints it), each of a small save and of one with a megabyte of game variables: a byte
//    costs the difference of the times over that of the sizes. "load" and "commitSaveData" also
//    have the megabyte in variables of 100 kilobytes (a byte's cost) against variables of one
//    (an object's, besides its bytes). These three are timed by the main thread's CPU time,
//    since the save's printing and writing run on workers and hold no game step;
//  - ChangeTheMusic: one change of the background music to a piece that was not the last one
//    (read from its file, decoded and started);
//  - ImportAMissingModule, ImportAModule: the engine's side of one "import": the module's
//    look-up in the resource folders (a name none holds, and the shipped "Common.lua"), and the
//    reading of the file found; ImportAMissingModuleFromAScript: the whole call from a script
//    (its report made and left out once a call has made its few).
// The charge of a unit is its time over an instruction's, rounded up.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <ctime>
#include <string>

#include "app/audio/AudioEngine.h"
#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFPropertyListPrintTask.h"
#include "game/GameBenchScope.h"
#include "game/GameBenchSupport.h"
#include "app/save/SaveManager.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/ScriptFunctionLibrary.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/SaveSlotMetadata.h"
#include "game/flow/ScriptValueConversion.h"
#include "game/rules/Combatant.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"
#include "game/world/Map.h"

namespace scriptcharge {

const char* const kLoop = "local t = {} for i = 1, 1000000 do t[i % 64 + 1] = i * 2 + 1 end";

u64 sCounted = 0;

void countEach(lua_State*, lua_Debug*) {
    sCounted++;
}

double cpuSeconds(clockid_t which) {
    timespec clock;
    clock_gettime(which, &clock);
    return double(clock.tv_sec) + double(clock.tv_nsec) * 1e-9;
}

// Times one iteration's work by a CPU clock: the process's (the work of the workers it starts
// counts), or this thread's (what holds the game's step, for work whose rest runs on workers).
template <class Work>
void timeIterationBy(clockid_t clock, benchmark::State& state, Work work) {
    double started = cpuSeconds(clock);
    work();
    state.SetIterationTime(cpuSeconds(clock) - started);
}

template <class Work>
void timeIteration(benchmark::State& state, Work work) {
    timeIterationBy(CLOCK_PROCESS_CPUTIME_ID, state, work);
}

void reportUnits(benchmark::State& state, double unitsPerIteration) {
    state.counters["units/s"] = benchmark::Counter(unitsPerIteration, benchmark::Counter::kIsIterationInvariantRate);
}

// The engine's pushing, inside a protected call as the engine does.
KFArray* sList = nullptr;

int pushList(lua_State* state) {
    pushScriptValue(state, sList);
    return 0;
}

void addMember(const char* name) {
    KFDictionary state;
    state.setStringForKey(KFString(name), KFString("name"));
    state.setStringForKey(KFString("Harlo"), KFString("actor"));
    Combatant* member = new Combatant();
    member->restoreState(&state);
    Party::sharedParty()->addCombatant(member, true);
    member->setParty(Party::sharedParty());
    member->release();
}

} // namespace scriptcharge

static void LuaInstruction(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    lua_sethook(lua, scriptcharge::countEach, LUA_MASKCOUNT, 1);
    scriptcharge::sCounted = 0;
    luaL_dostring(lua, scriptcharge::kLoop);
    lua_sethook(lua, nullptr, 0, 0);
    double instructions = double(scriptcharge::sCounted);
    for (auto _ : state)
        scriptcharge::timeIteration(state, [lua] { luaL_dostring(lua, scriptcharge::kLoop); });
    scriptcharge::reportUnits(state, instructions);
    state.counters["instructions"] = instructions;
    lua_close(lua);
}
BENCHMARK(LuaInstruction)->UseManualTime()->Unit(benchmark::kMillisecond);

static void HandAListToAScript(benchmark::State& state) {
    const u32 entries = 60000;
    scriptcharge::sList = new KFArray();
    for (u32 i = 0; i < entries; i++) {
        if (i % 2)
            scriptcharge::sList->addObject(KFString::stringWithFormat("entry %u", i));
        else
            scriptcharge::sList->addObject(double(i));
    }
    lua_State* lua = luaL_newstate();
    for (auto _ : state) {
        scriptcharge::timeIteration(state, [lua] {
            lua_cpcall(lua, scriptcharge::pushList, nullptr);
            lua_gc(lua, LUA_GCCOLLECT, 0);
        });
    }
    // The list itself is an entry visited too.
    scriptcharge::reportUnits(state, entries + 1);
    lua_close(lua);
    scriptcharge::sList->release();
    scriptcharge::sList = nullptr;
}
BENCHMARK(HandAListToAScript)->UseManualTime()->Unit(benchmark::kMillisecond);

GameViewController* benchVillageGameWithVariables(u32 count, KFObject* (*valueAt)(u32 index)) {
    KFDictionary* save = new KFDictionary();
    save->setStringForKey(KFString("DerwentVillage"), KFString("map"));
    save->setStringForKey(KFString("village"), KFString("entrance"));
    GameViewController* game = new GameViewController(KFString("Game"), save, true, false);
    save->release();
    game->view();
    for (const char* name : {"Harlo", "Mira", "Tobin"})
        scriptcharge::addMember(name);
    Map* village = new Map(KFString("DerwentVillage"));
    game->opening()->openMap(village);
    village->release();
    GameVariables* variables = GameVariables::sharedGameVariables();
    for (u32 i = 0; i < count; i++) {
        KFObject* value = valueAt(i);
        variables->setVariableForKey(value, KFString::stringWithFormat("key%u", i));
        value->release();
    }
    game->saveKeeper()->updateSaveData(0, nullptr, KFString(""));
    return game;
}

namespace scriptcharge {

// The kilobytes of each game variable the next game is made with.
u32 sKilobytesEach = 1;

// A text of sKilobytesEach kilobytes.
KFObject* kilobyteValue(u32 index) {
    const std::string value(sKilobytesEach * 1000, 'v');
    return new KFString((value + std::to_string(index)).c_str());
}

// The village's game with game variables of `each` kilobytes, as many as make the kilobytes the
// case asks: a save function's charge per byte is the difference of two cases' times over the
// difference of their sizes, its other work (the map's opening, the party's reading) being the
// same in both; a megabyte in a few large texts costs its bytes, one in a thousand small ones its
// objects too.
GameViewController* gameWithVariables(int kilobytes, int each) {
    sKilobytesEach = u32(each);
    GameViewController* game = benchVillageGameWithVariables(u32(kilobytes / each), kilobyteValue);
    sKilobytesEach = 1;
    return game;
}

// The save's size follows what earlier benchmarks left in the shared variables: a label.
void endGame(benchmark::State& state, GameViewController* game) {
    SaveManager::sharedManager()->finishPendingSaves();
    u64 objects = 0;
    double bytes = double(GameVariables::measuredBytes(game->saveKeeper()->saveData(), &objects));
    state.SetLabel("save bytes " + std::to_string(u64(bytes)) + ", objects " + std::to_string(objects));
    game->mapActors()->removeAllActors();
    game->release();
    // The game's end may have replaced the shared variables.
    GameVariables::sharedGameVariables()->removeAllVariables();
}

} // namespace scriptcharge

namespace scriptcharge {

// One save function's work on the village's game with the case's kilobytes of game variables,
// timed by the main thread's CPU time: the save's printing and writing run on workers, which
// hold no game step, and are waited for outside the time.
template <class Work, class Settle>
void timeSaveFunction(benchmark::State& state, int kilobytesEach, Work work, Settle settle);

template <class Work>
void timeSaveFunction(benchmark::State& state, Work work) {
    timeSaveFunction(state, 1, work, [] {});
}

// The same with variables of the kilobytes given each, the workers' printing that the work starts
// settled by `settle` outside the time.
template <class Work, class Settle>
void timeSaveFunction(benchmark::State& state, int kilobytesEach, Work work, Settle settle) {
    GameBenchScope scope;
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GameViewController* game = gameWithVariables(int(state.range(0)), kilobytesEach);
    work(game);
    settle();
    for (auto _ : state) {
        timeIterationBy(CLOCK_THREAD_CPUTIME_ID, state, [&work, game] { work(game); });
        settle();
        SaveManager::sharedManager()->finishPendingSaves();
    }
    reportUnits(state, 1);
    endGame(state, game);
}

} // namespace scriptcharge

// A reload, as "load" asks for it, happens at the game's next step, and the map it opens again
// at the step after: both steps are timed (an idle step of the game is a few microseconds beside
// them).
// The second argument is the kilobytes of each variable: a byte's cost is taken from the large
// ones, an object's from the small ones besides their bytes.
static void ReloadASave(benchmark::State& state) {
    scriptcharge::timeSaveFunction(
        state, int(state.range(1)),
        [](GameViewController* game) {
            game->saveKeeper()->reloadSaveData();
            game->update(0.0f);
            game->update(0.0f);
        },
        [] {});
}
BENCHMARK(ReloadASave)
    ->Args({0, 1})
    ->Args({1000, 1})
    ->Args({1000, 100})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// "updateSaveData": the live game written into the save dictionary, and the save measured for
// its charge.
static void UpdateTheSave(benchmark::State& state) {
    scriptcharge::timeSaveFunction(state, [](GameViewController* game) {
        GameSaveKeeper* keeper = game->saveKeeper();
        keeper->updateSaveData(1, nullptr, KFString("You come to in Derwent."));
        benchmark::DoNotOptimize(GameVariables::measuredBytes(keeper->saveData()));
    });
}
BENCHMARK(UpdateTheSave)->Arg(0)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

// "commitSaveData" besides the screen it shows (charged as a screen made): the save described
// for its slot and handed to the worker that prints it for the screen (copied for the worker),
// and the save measured for its charge. The printing is waited for outside the time.
static void CommitTheSave(benchmark::State& state) {
    KFPropertyListPrintTask* printing = nullptr;
    auto settle = [&printing] {
        if (printing) {
            printing->waitForPrintedData();
            printing->release();
            printing = nullptr;
        }
    };
    scriptcharge::timeSaveFunction(
        state, int(state.range(1)),
        [&printing](GameViewController* game) {
            GameSaveKeeper* keeper = game->saveKeeper();
            benchmark::DoNotOptimize(GameVariables::measuredBytes(keeper->saveData()));
            KFDictionary* metadata = saveSlotMetadataOfSave(keeper->saveData());
            printing = KFPropertyListPrintTask::startPrinting(keeper->saveData(), KFPropertyListFormatJSON);
            metadata->release();
        },
        settle);
}
BENCHMARK(CommitTheSave)
    ->Args({0, 1})
    ->Args({1000, 1})
    ->Args({1000, 100})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

static void ChangeTheMusic(benchmark::State& state) {
    GameBenchScope scope;
    AudioEngine* audio = AudioEngine::sharedEngine();
    // Three pieces in turn: the one asked for is never the one just left, so each is read.
    const char* pieces[] = {"Village", "Battle", "Opening"};
    u32 next = 0;
    for (auto _ : state) {
        scriptcharge::timeIteration(state, [&] { audio->playMusic(KFString(pieces[next])); });
        next = (next + 1) % 3;
    }
    scriptcharge::reportUnits(state, 1);
    audio->stopMusic();
}
BENCHMARK(ChangeTheMusic)->UseManualTime()->Unit(benchmark::kMicrosecond);

namespace scriptcharge {

// One import's look-up and read, as the engine does it for the script.
void importModule(const char* name) {
    KFString path = ScriptSandbox::resolveScriptResource(KFString(name));
    KFData* text = path.isNull() ? nullptr : ScriptSandbox::readScriptFile(path);
    if (text)
        text->release();
}

void timeImports(benchmark::State& state, const char* name) {
    GameBenchScope scope;
    const int imports = 100;
    for (auto _ : state)
        timeIteration(state, [name] {
            for (int i = 0; i < imports; i++)
                importModule(name);
        });
    reportUnits(state, imports);
}

} // namespace scriptcharge

static void ImportAMissingModule(benchmark::State& state) {
    scriptcharge::timeImports(state, "NoModuleOfThisName.lua");
}
BENCHMARK(ImportAMissingModule)->UseManualTime()->Unit(benchmark::kMillisecond);

static void ImportAModule(benchmark::State& state) {
    scriptcharge::timeImports(state, "Common.lua");
}
BENCHMARK(ImportAModule)->UseManualTime()->Unit(benchmark::kMillisecond);

static void ImportAMissingModuleFromAScript(benchmark::State& state) {
    GameBenchScope scope;
    lua_State* lua = ScriptSandbox::newState();
    ScriptFunctionLibrary::registerFunctions(lua);
    ScriptSandbox::setInstructionBudget(4000000000u);
    const char* const chunk = "for i = 1, 100 do import('NoModuleOfThisName.lua') end";
    for (auto _ : state)
        scriptcharge::timeIteration(state, [lua, chunk] {
            if (!ScriptSandbox::enterCall(KFString("bench"), lua))
                return;
            if (luaL_loadstring(lua, chunk) == 0)
                ScriptSandbox::callWithTraceback(lua, 0, 0, KFString("bench"));
            else
                lua_pop(lua, 1);
            ScriptSandbox::leaveCall();
        });
    scriptcharge::reportUnits(state, 100);
    ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget);
    ScriptSandbox::retireState(lua);
}
BENCHMARK(ImportAMissingModuleFromAScript)->UseManualTime()->Unit(benchmark::kMillisecond);
