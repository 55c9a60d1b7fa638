// What the script engine costs the game: a cue fired with its owner and two arguments into a
// small function (as actors' cues fire every frame), 200 bytes of tile code run with
// runScript, the switch to a map's script (a new state, the registrations, a 20 KB file), and
// the steps a script's path queues on a mover, weighed against the virtual machine's
// instructions (the charge ScriptSandbox takes for each). Each case reports the engine's heap
// allocations per call; a steady cue firing makes none, with two arguments or with one.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <string>

#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "game/GameBenchScope.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptSandbox.h"
#include "game/world/Camera.h"
#include "game/world/TileMapPath.h"
#include "support/AllocationCount.h"

namespace {

std::string benchFolder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/kvx-script-bench-XXXXXX";
        return std::string(mkdtemp(pattern) ? pattern : "/tmp");
    }();
    return folder;
}

// The scripts' folder on the search path for one benchmark, whose scope takes it off again: a
// folder left there would be searched by every resource lookup of the benchmarks after it.
void searchBenchFolder() {
    KFEnvironment::sharedEnvironment()->addSearchPath(KFString(benchFolder().c_str()));
}

void writeFile(const std::string& name, const std::string& contents) {
    FILE* file = std::fopen((benchFolder() + "/" + name).c_str(), "wb");
    std::fwrite(contents.data(), 1, contents.size(), file);
    std::fclose(file);
}

// About 20 KB of map script: functions, tables and the calls a map makes when it opens.
std::string mapScript(const char* name) {
    std::string code = "-- " + std::string(name) + "\nhits = 0\nfunction onTouch(owner, a, b) hits = hits + a end\n";
    for (int i = 0; code.size() < 20000; i++) {
        code += "function villager" + std::to_string(i) + "(actor, step)\n"
                "  local lines = {'Good day.', 'The cave is east of here.', 'Mind the bats.'}\n"
                "  local count = 0\n"
                "  for index, line in ipairs(lines) do count = count + #line + index end\n"
                "  if step == nil then step = 1 end\n"
                "  return count + step\n"
                "end\n"
                "Quest" + std::to_string(i) + " = {title = 'Errand " + std::to_string(i) + "', steps = {}}\n";
    }
    return code;
}

void reportAllocations(benchmark::State& state, u64 before) {
    u64 iterations = state.iterations();
    state.counters["allocations"] = iterations ? double(benchEngineAllocationCount() - before) / double(iterations) : 0;
}

class Owner : public KFObject {};

// A fresh state running a map script whose "onTouch" adds its first argument to a count.
void loadCueScript() {
    searchBenchFolder();
    writeFile("BenchCues.lua", mapScript("BenchCues"));
    ScriptHandler::loadScript("Unused.lua");
    ScriptHandler::loadScript("BenchCues.lua");
}

// Seconds one virtual-machine instruction takes: a loop of two instructions a round (the add
// and the loop's own step) in a plain state.
double secondsPerInstruction() {
    lua_State* state = luaL_newstate();
    const int rounds = 20000000;
    auto started = std::chrono::steady_clock::now();
    luaL_dostring(state, "local x = 0 for i = 1, 20000000 do x = x + i end");
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
    lua_close(state);
    return spent.count() / (2.0 * rounds);
}

} // namespace

static void FireCueWithOwnerAndTwoArguments(benchmark::State& state) {
    GameBenchScope scope;
    loadCueScript();
    Owner* owner = new Owner();
    ScriptHandler* handler = new ScriptHandler(owner);
    handler->setFunctionForCue("onTouch", "onTouch", nullptr);
    KFArray arguments;
    arguments.addObject(1);
    arguments.addObject(KFString("south"));
    KFString cue("onTouch");
    handler->callFunctionForCueWithArguments(cue, &arguments, false, nullptr, false);
    u64 before = benchEngineAllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(handler->callFunctionForCueWithArguments(cue, &arguments, false, nullptr, false));
    reportAllocations(state, before);
    handler->release();
    owner->release();
}
BENCHMARK(FireCueWithOwnerAndTwoArguments);

// The firing most cues make (a bump, a step onto a tile): the one argument goes on a list the
// handler keeps from firing to firing.
static void FireCueWithOwnerAndOneArgument(benchmark::State& state) {
    GameBenchScope scope;
    loadCueScript();
    auto owner = KFRef<Owner>::adopt(new Owner());
    auto handler = KFRef<ScriptHandler>::adopt(new ScriptHandler(owner));
    handler->setFunctionForCue("onTouch", "onTouch", nullptr);
    auto argument = KFRef<KFNumber>::adopt(new KFNumber(1));
    KFString cue("onTouch");
    handler->callFunctionForCueWithArgument(cue, argument, false, nullptr, false);
    u64 before = benchEngineAllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(handler->callFunctionForCueWithArgument(cue, argument, false, nullptr, false));
    reportAllocations(state, before);
}
BENCHMARK(FireCueWithOwnerAndOneArgument);

static void RunTwoHundredBytesOfTileCode(benchmark::State& state) {
    ScriptHandler::loadScript("Unused.lua");
    ScriptHandler::loadScript("Common.lua");
    // An "onEnter" tile script of about 200 bytes: a count kept in a global, a few checks.
    KFString code("local seen = (visits or 0) + 1\nvisits = seen\nif seen == 1 then\n"
                  "  greeting = ('Derwent ' .. seen):upper()\n"
                  "elseif seen % 5 == 0 then\n  greeting = nil\nend\n"
                  "local total = 0 for i = 1, 8 do total = total + i end\n");
    ScriptHandler handler(nullptr);
    // Warm up: the chunk's first run sets the globals later runs find.
    handler.runScript(code, nullptr);
    u64 before = benchEngineAllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(handler.runScript(code, nullptr));
    reportAllocations(state, before);
    state.counters["bytes"] = double(code.byteLength());
}
BENCHMARK(RunTwoHundredBytesOfTileCode);

static void SwitchToAMapScript(benchmark::State& state) {
    GameBenchScope scope;
    searchBenchFolder();
    writeFile("BenchTown.lua", mapScript("BenchTown"));
    writeFile("BenchCave.lua", mapScript("BenchCave"));
    // Warm up: each script read and run once.
    ScriptHandler::loadScript("BenchTown.lua");
    ScriptHandler::loadScript("BenchCave.lua");
    bool town = false;
    u64 before = benchEngineAllocationCount();
    for (auto _ : state) {
        town = !town;
        ScriptHandler::loadScript(town ? "BenchTown.lua" : "BenchCave.lua");
    }
    reportAllocations(state, before);
}
BENCHMARK(SwitchToAMapScript);

// What "addActorSubpath(actor, path, 0, 4095)" asks of the engine: the path cut into one-tile
// steps and 4,096 of them queued on a mover (the camera here: no sprite to load), then
// cleared. The label gives the time of a step in virtual-machine instructions, which
// ScriptSandbox::kQueuedPathStepInstructions charges: a ratio of two times, so a label, not a
// counter (the counters are the same alone or after other benchmarks; a time is not).
static void QueueScriptPathSteps(benchmark::State& state) {
    GameBenchScope scope;
    KFDictionary first;
    first.setFloatForKey(1.0f, KFString("x"));
    first.setFloatForKey(1.0f, KFString("y"));
    KFDictionary last;
    last.setFloatForKey(7.0f, KFString("x"));
    last.setFloatForKey(1.0f, KFString("y"));
    KFArray nodes;
    nodes.addObject(&first);
    nodes.addObject(&last);
    KFDictionary description;
    description.setObjectForKey(&nodes, KFString("nodes"));
    TileMapPath* path = new TileMapPath(&description);
    Camera* camera = new Camera();
    const int steps = int(MovableObject::kPathNodeCap);
    camera->addPath(path, 0, steps);
    camera->clearPath();
    u64 before = benchEngineAllocationCount();
    auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        camera->addPath(path, 0, steps);
        benchmark::DoNotOptimize(camera->pathNodeCount());
        camera->clearPath();
    }
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
    reportAllocations(state, before);
    u64 iterations = state.iterations();
    double perStep = iterations ? spent.count() / (double(iterations) * steps) : 0;
    state.SetLabel("instructions per step " + std::to_string(perStep / secondsPerInstruction()));
    state.counters["chargedPerStep"] = double(ScriptSandbox::kQueuedPathStepInstructions);
    camera->release();
    path->release();
}
BENCHMARK(QueueScriptPathSteps);
