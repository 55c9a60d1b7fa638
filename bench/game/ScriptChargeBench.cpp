// What the engine's work for a script costs, set against the virtual machine's own
// instructions: the script sandbox charges each engine call by these ratios (ScriptSandbox.h).
// Each case is timed by the process's CPU time (the work of the workers it starts, such as the
// automatic save's writing, counts, and a loaded machine's waiting does not) and reports
// "units/s", the units of its work done in a second of that time (a unit's time is its inverse):
//  - LuaInstruction: one instruction of an ordinary loop (arithmetic, a table store), counted
//    exactly by a hook in a run before the timed ones;
//  - HandAListToAScript: one entry of a 60,000-entry list of strings and numbers pushed to Lua;
//  - TakeAListFromAScript: one value of such a list read from Lua into the engine's objects (a
//    key or a value of an entry, or the list itself);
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

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/audio/AudioEngine.h"
#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFPropertyListPrintTask.h"
#include "foundation/KFTask.h"
#include "game/GameBenchScope.h"
#include "game/GameBenchSupport.h"
#include "game/ScriptFunctionCharges.h"
#include "app/save/SaveManager.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/ScriptHandler.h"
#include "game/menus/BattleViewController.h"
#include "game/menus/TextboxQueue.h"
#include "game/rules/Battle.h"
#include "game/world/Actor.h"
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

namespace scriptcharge {

// The engine's reading of the list the chunk left on the stack, inside a protected call as the
// engine does.
int takeList(lua_State* state) {
    KFObject* value = scriptValueAt(state, 1, false);
    if (value)
        value->release();
    return 0;
}

} // namespace scriptcharge

// The other way: a 60,000-entry list of strings and numbers a script hands the engine, read
// into the engine's objects and let go, a unit being each value read (the list, and each
// entry's key and value).
static void TakeAListFromAScript(benchmark::State& state) {
    const u32 entries = 60000;
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    luaL_dostring(lua, "list = {} for i = 1, 60000 do list[i] = i % 2 == 1 and 'entry ' .. i or i end");
    for (auto _ : state) {
        scriptcharge::timeIteration(state, [lua] {
            lua_getglobal(lua, "list");
            lua_pushcfunction(lua, scriptcharge::takeList);
            lua_insert(lua, -2);
            lua_pcall(lua, 1, 0, 0);
        });
    }
    scriptcharge::reportUnits(state, 2.0 * entries + 1);
    lua_close(lua);
}
BENCHMARK(TakeAListFromAScript)->UseManualTime()->Unit(benchmark::kMillisecond);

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
GameViewController* gameWithVariables(int kilobytes, int each = 1) {
    sKilobytesEach = u32(each);
    GameViewController* game = benchVillageGameWithVariables(u32(kilobytes / each), kilobyteValue);
    sKilobytesEach = 1;
    return game;
}

// Lands the tasks a save function started (the automatic save's writing among them), as the
// game's step does, so that each finished task and the save copy it holds are freed before the
// next iteration: left unlanded they pile up by the gigabyte and the paging they cause is timed
// with the work. Bounded by ten seconds of waiting for a worker.
void landTasks() {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    timespec now = start;
    while ((KFTask::liveTaskCount() > 0 || KFTask::workerCount() > 0) && now.tv_sec - start.tv_sec < 10) {
        KFTask::updateTasks(0.0f);
        timespec pause{0, 100000};
        nanosleep(&pause, nullptr);
        clock_gettime(CLOCK_MONOTONIC, &now);
    }
}

// The save's size follows what earlier benchmarks left in the shared variables: a label.
void endGame(benchmark::State& state, GameViewController* game) {
    SaveManager::sharedManager()->finishPendingSaves();
    landTasks();
    u64 objects = 0;
    double bytes = double(GameVariables::measuredBytes(game->saveKeeper()->saveData(), &objects));
    state.SetLabel("save bytes " + std::to_string(u64(bytes)) + ", objects " + std::to_string(objects));
    game->mapActors()->removeAllActors();
    game->release();
    landTasks();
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
    landTasks();
    for (auto _ : state) {
        timeIterationBy(CLOCK_THREAD_CPUTIME_ID, state, [&work, game] { work(game); });
        settle();
        SaveManager::sharedManager()->finishPendingSaves();
        landTasks();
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

// The save functions' work at the variables' share full of a designer's flags (a number each,
// under keys like a chest's): "updateSaveData" (0), "commitSaveData" besides its screen (1) and
// the reload "load" asks for (2), each by the main thread's CPU time, against the save functions'
// own budget (SavedShares::kSaveWorkBudget) at an instruction's measured time.
static void SaveWorkAtTheFullestVariablesShare(benchmark::State& state) {
    GameBenchScope scope;
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GameViewController* game = scriptcharge::gameWithVariables(0);
    GameVariables* variables = GameVariables::sharedGameVariables();
    KFNumber* flag = new KFNumber(1);
    for (u64 i = 0; variables->setVariableForKey(flag, KFString::stringWithFormat("chest.%llu", (unsigned long long)i));)
        i++;
    flag->release();
    GameSaveKeeper* keeper = game->saveKeeper();
    keeper->updateSaveData(1, nullptr, KFString(""));
    KFPropertyListPrintTask* printing = nullptr;
    for (auto _ : state) {
        scriptcharge::timeIterationBy(CLOCK_THREAD_CPUTIME_ID, state, [&] {
            if (state.range(0) == 0) {
                keeper->updateSaveData(1, nullptr, KFString(""));
            } else if (state.range(0) == 1) {
                benchmark::DoNotOptimize(GameVariables::measuredBytes(keeper->saveData()));
                KFDictionary* metadata = saveSlotMetadataOfSave(keeper->saveData());
                printing = KFPropertyListPrintTask::startPrinting(keeper->saveData(), KFPropertyListFormatJSON);
                metadata->release();
            } else {
                keeper->reloadSaveData();
                game->update(0.0f);
                game->update(0.0f);
            }
        });
        if (printing) {
            printing->waitForPrintedData();
            printing->release();
            printing = nullptr;
        }
        SaveManager::sharedManager()->finishPendingSaves();
        scriptcharge::landTasks();
    }
    state.counters["values"] = double(variables->heldValues());
    scriptcharge::endGame(state, game);
}
BENCHMARK(SaveWorkAtTheFullestVariablesShare)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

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

// Every function of the script table, called from a script on the village's game with arguments
// that make it do the most an ordinary map script would ask of it (long names and pages, many
// entries, a map of two hundred actors more than its own), timed by the process's CPU time
// against the virtual machine's instructions. Each case reports, per call, what the call cost
// ("measured", in instructions' time) and what the sandbox charged it ("charged", its fixed
// count with its work): bench/check_script_charges.py holds the second against a recorded table
// of the first. The cases are read from the table itself, so a function added to it is
// measured (with no arguments until it has a case of its own) and meets the check unlisted.
namespace scriptcharge {

// A function's case: the chunk run before a timed run (it may make what the calls act on, and
// hands back their arguments; the actors it makes are destroyed after the run), and how many
// calls a timed run makes with those arguments.
struct FunctionCase {
    const char* name;
    const char* arguments;
    int calls;
};

// What every case finds: two actors of the party's sprite, two hundred villagers more, a name
// of the longest a script may hand over, a page of text of the longest, a list of 64 entries.
const char* const kCaseSetup =
    "benchActor = spawnActor('Harlo', 6, 6)\n"
    "benchOther = spawnActor('Harlo', 7, 6)\n"
    "for i = 1, 200 do spawnActor('Villager', 2 + i % 20, 2 + math.floor(i / 20)) end\n"
    "benchName = ('n'):rep(255)\n"
    "benchPage = ('p'):rep(4096)\n"
    "benchPages = {} for i = 1, 16 do benchPages[i] = benchPage end\n"
    "benchList = {} for i = 1, 64 do benchList[i] = 'Entry number ' .. i end\n"
    "benchValue = {} for i = 1, 64 do benchValue['key' .. i] = ('v'):rep(64) end\n"
    "benchPiece = 0\n"
    "function benchDone() end\n";


const FunctionCase kFunctionCases[] = {
    {"import", "return 'Common.lua'", 4},
    {"performFunctionAfterDelay", "return 'benchDone', 30, 'an argument', 1, 2", 16},
    {"openMap", "return 'LanternCavern', 'location_9_9', 'fade'", 16},
    {"mapName", "return", 16},
    {"setPlayerActor", "return benchActor, false", 16},
    {"playerActor", "return", 16},
    {"addCombatant", "removeCombatant('Tobin') return 'Tobin'", 1},
    {"removeCombatant", "addCombatant('Tobin') return 'Tobin'", 1},
    {"addCompanionActor", "return spawnActor('Harlo', 8, 8)", 1},
    {"activeCombatantIDs", "return", 16},
    {"availableInactiveCombatantIDs", "removeCombatant('Tobin') return", 16},
    {"inactiveCombatantIDs", "removeCombatant('Tobin') return", 16},
    {"combatantPropertiesForID", "return 'Harlo', true", 16},
    {"combatantNameForID", "return 'Harlo'", 16},
    {"removeCompanionActor", "local a = spawnActor('Harlo', 8, 8) addCompanionActor(a) return a", 1},
    {"removeAllCompanionActors",
     "for i = 1, 8 do addCompanionActor(spawnActor('Harlo', 8, 8)) end return", 1},
    {"actorsWithCombatantID", "return 'Harlo', false", 16},
    {"setCameraFollowingActor", "return benchActor", 16},
    // A piece no folder holds: its look-up in every folder, the most of the call's work, whatever
    // state of the audio an earlier benchmark left (a change of piece is charged apart).
    {"setBackgroundMusic", "return 'NoPieceOfThisName'", 16},
    {"playSoundEffect", "return 'sfxTreasure'", 16},
    {"setBackgroundMusicLocked", "return false", 16},
    {"startLocationForPath", "return 'villagerStroll'", 16},
    {"addMovableObjectPath", "return spawnActor('Harlo', 6, 6), 'villagerStroll', 'benchDone', benchName", 1},
    {"addMovableObjectSubpath", "return spawnActor('Harlo', 6, 6), 'villagerStroll', 0, 1000, 'benchDone'", 1},
    {"movableObjectPathNamed", "return benchActor, 'villagerStroll'", 16},
    {"moveCameraToPosition", "return 100, 100, true, 'benchDone'", 16},
    {"moveCameraToLocation", "return 5, 5, true, 'benchDone'", 16},
    {"moveCameraToActor", "return benchActor, true, 'benchDone'", 16},
    {"setCameraPathLoopCount", "return 3", 16},
    {"addCameraPath", "return spawnActor('Harlo', 6, 6), 'villagerStroll', 'benchDone'", 1},
    {"addCameraSubpath", "return spawnActor('Harlo', 6, 6), 'villagerStroll', 0, 1000, 'benchDone'", 1},
    {"cameraPathNamed", "return benchActor, 'villagerStroll'", 16},
    {"spawnActor", "return 'Harlo', 9, 9", 1},
    {"actorWithID", "return 'noActorOfThisName'", 16},
    {"destroyActor", "return spawnActor('Harlo', 9, 9)", 1},
    {"setActorID", "return benchActor, benchName", 16},
    {"actorID", "return benchActor", 16},
    {"setActorLocation", "return benchActor, 6, 6", 16},
    {"actorLocation", "return benchActor", 16},
    {"setActorPosition", "return benchActor, 100, 100, 0", 16},
    {"actorPosition", "return benchActor", 16},
    {"setActorSpeed", "return benchActor, 2", 16},
    {"actorSpeed", "return benchActor", 16},
    {"setActorSolid", "return benchActor, true", 16},
    {"setActorHidden", "return benchActor, false", 16},
    {"setActorAnimation", "return benchActor, 'walk', 2", 16},
    {"actorAnimation", "return benchActor", 16},
    {"setActorAnimationLocked", "return benchActor, false", 16},
    {"setActorDirection", "return benchActor, 1, 0", 16},
    {"actorDirection", "return benchActor", 16},
    {"setActorDirectionLocked", "return benchActor, false", 16},
    {"isActorMoving", "return benchActor", 16},
    {"setActorValueForKey", "return benchActor, 'bench', benchValue", 16},
    {"removeActorValueForKey", "setActorValueForKey(benchActor, 'bench', benchValue) return benchActor, 'bench'", 1},
    {"actorValueForKey", "setActorValueForKey(benchActor, 'bench', benchValue) return benchActor, 'bench'", 16},
    {"setActorFunctionForCue", "return benchActor, 'benchDone', 'onTouch'", 16},
    {"removeActorFunctionForCue", "setActorFunctionForCue(benchActor, 'benchDone', 'onTouch') return benchActor, 'onTouch'",
     1},
    {"setActorPathLoopCount", "return benchActor, 3", 16},
    {"addActorPath", "return spawnActor('Harlo', 6, 6), 'villagerStroll', 'benchDone'", 1},
    {"addActorSubpath", "return spawnActor('Harlo', 6, 6), 'villagerStroll', 0, 1000, 'benchDone'", 1},
    {"actorPathNamed", "return benchActor, 'villagerStroll'", 16},
    {"addActorPathNode", "return spawnActor('Harlo', 6, 6), 1, 0, 3, 0.5, 0.5", 1},
    {"spawnTreasure", "return 9, 9, 'potion', 1, benchList", 1},
    {"spawnDoor", "return 9, 9, 'IronKey'", 1},
    {"showTextbox", "return benchPages", 1},
    {"showShop", "return 'potion', 'sword', 'warpFeather', 'potion', 'sword', 'warpFeather'", 1},
    {"setShopPriceMultiplier", "return showShop('potion', 'sword'), 1.5", 16},
    {"setShopAmountLimit", "return showShop('potion', 'sword'), 5", 16},
    {"showInn", "return 10", 1},
    {"showPriest", "return", 1},
    {"showBattle",
     "local e = {} for i = 1, 16 do e[i] = ({'Slime', 'Bat', 'Wolf', 'Skeleton'})[i % 4 + 1] end return e, 'Field'", 1},
    {"showCrafting", "return", 1},
    {"showCredits", "return", 1},
    {"showList", "return benchPage, benchList", 1},
    {"isOverlayVisible", "return showList('Pick', {'one'})", 16},
    {"setOverlayFunctionForCue", "return showList('Pick', {'one'}), 'benchDone', 'onDismiss', benchName", 16},
    {"removeOverlayFunctionForCue", "local o = showList('Pick', {'one'}) setOverlayFunctionForCue(o, 'benchDone', 'onDismiss') return o, 'onDismiss'", 1},
    {"showTransition", "return 'shutter'", 1},
    {"dismissTransition", "showTransition('shutter') return", 1},
    {"setTransitionFunctionForCue", "return showTransition('shutter'), 'benchDone', 'onPresent', benchName", 16},
    {"removeTransitionFunctionForCue", "local t = showTransition('shutter') setTransitionFunctionForCue(t, 'benchDone', 'onPresent') return t, 'onPresent'", 1},
    {"sleep", "return", 1},
    {"giveItem", "takeItem('potion') return 'potion'", 1},
    {"takeItem", "giveItem('potion') return 'potion'", 1},
    {"hasItem", "return 'potion'", 16},
    {"itemName", "return 'warpFeather'", 16},
    {"giveGold", "return 10", 16},
    {"takeGold", "giveGold(1000) return 10", 16},
    {"hasGold", "return 10", 16},
    {"gold", "return", 16},
    {"learnCraftingRecipe", "forgetCraftingRecipe('potion') return 'potion'", 1},
    {"forgetCraftingRecipe", "learnCraftingRecipe('potion') return 'potion'", 1},
    {"knowsCraftingRecipe", "return 'potion'", 16},
    {"setValueForKey", "return benchList, 'benchKey'", 16},
    {"removeValueForKey", "setValueForKey(benchList, 'benchKey') return 'benchKey'", 1},
    {"valueForKey", "setValueForKey(benchList, 'benchKey') return 'benchKey'", 16},
    {"die", "return", 1},
    {"updateSaveData", "return true, benchPage", 1},
    {"commitSaveData", "return", 1},
    {"load", "return", 1},
    {"quit", "return", 16},
    {"setShakeMagnitude", "return 4, 4", 16},
    {"print", "return benchPage", 16},
    {"story", "return", 16},
    {"addQuestStep", "return benchName, benchPage", 16},
    {"markQuestComplete", "return benchName", 16},
    {"reportAchievement", "return 'chapter1.stick'", 16},
    {"setOverlayLayerHidden", "return false", 16},
};

// A function without a case of its own is called with no arguments, sixteen times a run.
FunctionCase caseFor(const char* name) {
    for (const FunctionCase& known : kFunctionCases) {
        if (std::strcmp(known.name, name) == 0)
            return known;
    }
    return FunctionCase{name, "return", 16};
}

// Seconds one instruction of kLoop takes, measured once a process by the process's CPU time
// (the median of five runs, counted exactly by a hook first).
double secondsPerInstruction() {
    static double seconds = [] {
        lua_State* lua = luaL_newstate();
        luaL_openlibs(lua);
        lua_sethook(lua, countEach, LUA_MASKCOUNT, 1);
        sCounted = 0;
        luaL_dostring(lua, kLoop);
        lua_sethook(lua, nullptr, 0, 0);
        double runs[5];
        for (double& run : runs) {
            double started = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            luaL_dostring(lua, kLoop);
            run = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - started;
        }
        lua_close(lua);
        std::sort(runs, runs + 5);
        return runs[2] / double(sCounted);
    }();
    return seconds;
}

// What reading the clock twice costs, taken off each timed run: the median of many.
double clockSeconds() {
    static double seconds = [] {
        std::vector<double> reads(1001);
        for (double& read : reads) {
            double started = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            read = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - started;
        }
        std::sort(reads.begin(), reads.end());
        return reads[reads.size() / 2];
    }();
    return seconds;
}

// Runs a chunk inside a call of its own on the state, with what it returns left on the stack
// (its count returned); -1 when it could not run.
int runChunk(lua_State* lua, const char* chunk) {
    int top = lua_gettop(lua);
    if (luaL_loadstring(lua, chunk) != 0) {
        lua_pop(lua, 1);
        return -1;
    }
    if (!ScriptSandbox::callWithTraceback(lua, 0, LUA_MULTRET, KFString("bench")))
        return -1;
    return lua_gettop(lua) - top;
}

bool runTidyChunk(lua_State* lua, const char* chunk) {
    if (!ScriptSandbox::enterCall(KFString("bench"), lua))
        return false;
    int top = lua_gettop(lua);
    bool ran = runChunk(lua, chunk) >= 0;
    lua_settop(lua, top);
    ScriptSandbox::leaveCall();
    return ran;
}

// The actors, companions, screens, text boxes, battle and transition a run left are taken away,
// so that every run meets the game as the first did (the map holding `actors`).
void clearRun(GameViewController* game, u32 actors) {
    MapActors* mapActors = game->mapActors();
    mapActors->removeAllCompanionActors();
    for (u32 i = mapActors->actors().count(); i > actors; i--)
        mapActors->destroyActor(static_cast<Actor*>(mapActors->actors().objectAtIndex(i - 1)));
    mapActors->removeDestroyedActors();
    game->dismissAllViewControllers(false);
    BattleViewController* screen = BattleViewController::sharedController();
    if (Battle* battle = screen->battle()) {
        screen->setBattle(nullptr);
        battle->end();
    }
    TextboxQueue::sharedQueue()->clear();
    game->transitions()->setTransition(nullptr);
    // The saves and loads a run started land and free what they hold before the next run.
    landTasks();
}

// What one timed run of a case saw: its time, what it was charged and the calls that ended with
// an error.
struct CaseRun {
    double seconds = 0;
    double charged = 0;
    int refused = 0;
    // Whether the call and the arguments' chunk ran: a run that made no calls measures nothing.
    bool ran = false;
};

// The case's arguments made, then its calls, timed, each as a script makes it: through the
// function's global, protected, inside one call of the engine into the state.
CaseRun runCase(lua_State* lua, const FunctionCase& functionCase) {
    CaseRun run;
    if (!ScriptSandbox::enterCall(KFString("bench"), lua))
        return run;
    int top = lua_gettop(lua);
    lua_getglobal(lua, functionCase.name);
    int function = lua_gettop(lua);
    int arguments = runChunk(lua, functionCase.arguments);
    if (arguments >= 0) {
        double work = ScriptSandbox::callWork();
        double started = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        for (int call = 0; call < functionCase.calls; call++) {
            lua_pushvalue(lua, function);
            for (int i = 1; i <= arguments; i++)
                lua_pushvalue(lua, function + i);
            if (lua_pcall(lua, arguments, 0, 0) != 0) {
                run.refused++;
                lua_pop(lua, 1);
            }
        }
        run.seconds = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - started - clockSeconds();
        run.charged = ScriptSandbox::callWork() - work;
        run.ran = true;
    }
    lua_settop(lua, top);
    ScriptSandbox::leaveCall();
    return run;
}

// Runs per case, unless KVX_SCRIPT_CHARGE_RUNS sets them (the charge check needs only one: the
// charges are counts, not times).
int caseRuns() {
    const char* runs = std::getenv("KVX_SCRIPT_CHARGE_RUNS");
    return runs && std::atoi(runs) > 0 ? std::atoi(runs) : 64;
}

void measureFunction(benchmark::State& state, const FunctionCase& functionCase) {
    GameBenchScope scope;
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GameViewController* game = gameWithVariables(0);
    GameViewController::setSharedController(game);
    // Music plays, as in a player's game, whatever an earlier benchmark left: a change of piece
    // is then read and charged in every run.
    AudioEngine* audio = AudioEngine::sharedEngine();
    bool musicEnabled = audio->isMusicEnabled();
    audio->setMusicEnabled(true);
    lua_State* lua = ScriptHandler::luaState();
    ScriptSandbox::setInstructionBudget(4000000000u);
    runTidyChunk(lua, kCaseSetup);
    u32 actors = game->mapActors()->actors().count();
    double seconds = 0;
    double charged = 0;
    double refused = 0;
    for (auto _ : state) {
        CaseRun run = runCase(lua, functionCase);
        if (!run.ran) {
            state.SkipWithError("the case's call or its arguments could not run");
            break;
        }
        state.SetIterationTime(std::max(run.seconds, 0.0));
        seconds += run.seconds;
        charged += run.charged;
        refused += run.refused;
        clearRun(game, actors);
    }
    double calls = double(state.iterations()) * functionCase.calls;
    state.counters["measured"] = calls > 0 ? seconds / calls / secondsPerInstruction() : 0;
    state.counters["charged"] = calls > 0 ? charged / calls : 0;
    state.counters["refused"] = calls > 0 ? refused / calls : 0;
    state.counters["calls"] = functionCase.calls;
    ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget);
    clearRun(game, actors);
    audio->stopMusic();
    audio->setMusicEnabled(musicEnabled);
    endGame(state, game);
}

// One benchmark a function of the table, each name once, in the table's order.
void registerFunctionCases() {
    u32 count = 0;
    const ScriptFunctionLibrary::Entry* entries = ScriptFunctionLibrary::entries(&count);
    std::vector<std::string> names;
    for (u32 i = 0; i < count; i++) {
        if (!entries[i].function || std::find(names.begin(), names.end(), entries[i].name) != names.end())
            continue;
        names.push_back(entries[i].name);
        FunctionCase functionCase = caseFor(entries[i].name);
        benchmark::RegisterBenchmark((std::string("ScriptFunctionCharge/") + entries[i].name).c_str(),
                                     [functionCase](benchmark::State& state) { measureFunction(state, functionCase); })
            ->UseManualTime()
            ->Iterations(caseRuns())
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace scriptcharge

void registerScriptFunctionCharges() {
    scriptcharge::registerFunctionCases();
}
