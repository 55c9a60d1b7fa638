#include <gtest/gtest.h>

#include <new>
#include <string>

#include "foundation/KFTimer.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptSandbox.h"
#include "game/rules/GameVariables.h"
#include "game/world/MovableObject.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/ScriptTestSupport.h"

using maptest::luaString;

class ScriptSandboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSearchPath = new maptest::ScopedSearchPath(mFolder.path());
        mFolder.write("Common.lua", "");
        mFolder.write("Self.lua", "selfRuns = (selfRuns or 0) + 1\nimport('Self.lua')\n");
        mFolder.write("Binary.lua", std::string("\x1bLuaQ\0\1\4\x08\4\x08\0", 12));
        mFolder.write("Recorder.lua", "function record(...) got = select('#', ...) .. ':' .. tostring((...)) end\n");
        ScriptHandler::loadScript("Unused.lua");
        ScriptHandler::loadScript("Recorder.lua");
        // A fifth of the game's budget ends the endless cases sooner; the rules are the same.
        ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget / 5);
    }
    void TearDown() override {
        ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget);
        delete mSearchPath;
    }

    // Runs the code as tile code does; the state must stay usable afterwards.
    void expectContained(const std::string& code, size_t reports) {
        SCOPED_TRACE(code.substr(0, 80));
        size_t before = mSink.reports.size();
        ScriptHandler handler(nullptr);
        handler.runScript(KFString(code.c_str()), nullptr);
        EXPECT_EQ(mSink.reports.size() - before, reports) << mSink.joined();
        EXPECT_TRUE(handler.runScript("alive = 'yes'", nullptr));
        EXPECT_EQ(luaString("alive"), "yes");
        EXPECT_EQ(lua_gettop(ScriptHandler::luaState()), 0);
        EXPECT_EQ(ScriptSandbox::callDepth(), 0u);
    }

    TemporaryFolder mFolder;
    maptest::ScopedSearchPath* mSearchPath = nullptr;
    RecordingErrorSink mSink;
    // The scripts' second of CPU time stands still: every call here ends by its counts, which a
    // loaded machine does not change (the time budget's own test steps this clock by hand).
    SteppedCPUClock mClock;
};

TEST_F(ScriptSandboxTest, RemovedLibrariesAndFunctionsAreAbsent) {
    const char* cases[] = {
        "io.open('made-by-a-script', 'w')",
        "os.execute('touch made-by-a-script')",
        "debug.getinfo(1)",
        "dofile('Recorder.lua')",
        "loadfile('Recorder.lua')",
        "string.dump(print)",
        "package.loadlib('libc.so.6', 'system')",
        "require('socket.core')",
        "newproxy(true)",
        "table.maxn({})",
    };
    for (const char* code : cases)
        expectContained(code, 1);
    EXPECT_FALSE(pathExists("made-by-a-script"));
    EXPECT_FALSE(pathExists(mFolder.file("made-by-a-script")));
}

TEST_F(ScriptSandboxTest, PrecompiledChunksAreRefusedEverywhere) {
    const std::string binary = "'\\27LuaQ\\0\\1\\4\\8\\4\\8\\0'";
    expectContained("assert(loadstring(" + binary + "))", 1);
    expectContained("local sent = false\n"
                    "assert(load(function() if sent then return nil end sent = true return " + binary + " end))",
                    1);
    expectContained("import('Binary.lua')", 1);
    expectContained("require('Binary')", 1);
    size_t before = mSink.reports.size();
    ScriptHandler::loadScript("Binary.lua");
    EXPECT_EQ(mSink.reports.size() - before, 1u);
    EXPECT_TRUE(maptest::runLua("working = 1"));
}

TEST_F(ScriptSandboxTest, ImportStaysInsideTheResourceFolders) {
    mFolder.write("Inside/Module.lua", "imported = (imported or 0) + 1");
    const std::string absolute = mFolder.file("Inside/Module.lua");
    const struct {
        std::string code;
        size_t reports;
    } cases[] = {
        {"import('../x.lua')", 1},
        {"import('Inside/../../x.lua')", 1},
        {"import('" + absolute + "')", 1},
        {"import('/etc/hostname')", 1},
        {"import('Self.lua')", 1},
        {"require('Self')", 1},
    };
    for (const auto& c : cases)
        expectContained(c.code, c.reports);
    // A module inside the folders runs each time it is imported.
    expectContained("import('Inside/Module.lua') import('Inside/Module.lua')", 0);
    EXPECT_EQ(maptest::luaNumber("imported"), 2);
}

TEST_F(ScriptSandboxTest, EndlessWorkEndsWithOneReport) {
    const char* cases[] = {
        "while true do end",
        "while true do pcall(function() while true do end end) end",
        "local co = coroutine.create(function() while true do end end)\n"
        "while true do coroutine.resume(co) end",
        "coroutine.wrap(function() while true do end end)()",
        "while true do pcall(error) end",
        "local t = {} for i = 1, 1e9 do t[i] = i end",
        "local function f() return 1 + f() end f()",
        "while true do collectgarbage() end",
        "local t = {} while true do table.insert(t, 1, 0) end",
        "x = string.rep('x', 1e9)",
        "x = ('x'):rep(2^40)",
        "x = ('a'):rep(1e6):find(('a?'):rep(1e6))",
        "x = ('a'):rep(1e4):find(('.-'):rep(20) .. 'b')",
        "for m in ('a'):rep(1e4):gmatch(('.-'):rep(20) .. 'b') do end",
        "x = ('a'):rep(1e4):gsub(('.-'):rep(20) .. 'b', '')",
        "local s = ('a'):rep(1e5) .. 'b' for i = 1, 1e6 do s:find(('a'):rep(5e4) .. 'c', 1, true) end",
    };
    for (const char* code : cases)
        expectContained(code, 1);
}

TEST_F(ScriptSandboxTest, ErrorHandlersCoroutinesAndMetamethodsGetNoFreshBudget) {
    Watchdog watchdog(120);
    const char* cases[] = {
        "xpcall(function() error('x') end, function() while true do end end)",
        "xpcall(function() while true do end end, function() while true do end end)",
        "while true do xpcall(error, function() while true do end end) end",
        "xpcall(function() while true do end end, function(m) return m end) while true do end",
        "local co = coroutine.create(function()\n"
        "  xpcall(function() while true do end end, function() while true do end end) end)\n"
        "coroutine.resume(co) while true do end",
        "xpcall(function() return setmetatable({}, {__index = function() while true do end end}).x end,\n"
        "       function() while true do end end)",
        "local co = coroutine.wrap(function() while true do coroutine.yield() end end)\n"
        "xpcall(function() while true do end end, function() while true do co() end end)",
    };
    for (const char* code : cases)
        expectContained(code, 1);
    // A handler that ends its own work still runs for errors within the budget.
    expectContained("ok, handled = xpcall(function() error('x', 0) end, function(m) return 'handled ' .. m end)", 0);
    EXPECT_EQ(luaString("handled"), "handled x");
}

TEST_F(ScriptSandboxTest, OrdinaryStringWorkIsNotRefused) {
    expectContained("assert(('x'):rep(3) == 'xxx')", 0);
    expectContained("assert(('x'):rep(0) == '')", 0);
    expectContained("assert((''):rep(1e12) == '')", 0);
    expectContained("trimmed = ('  padded  '):match('^%s*(.-)%s*$')\n"
                    "words = 0 for w in ('one two three'):gmatch('%a+') do words = words + 1 end\n"
                    "spaced = (('a  b'):rep(1000)):gsub('%s+', ' ')\n"
                    "assert(trimmed == 'padded' and words == 3 and #spaced == 3000)\n"
                    "assert(('x'):rep(3) == 'xxx' and ('x'):rep(0) == '' and (''):rep(1e12) == '')\n"
                    "assert(select(2, ('a.b'):find('.', 1, true)) == 2)",
                    0);
}

TEST_F(ScriptSandboxTest, ValuesThatCannotBeConvertedWholeAreBounded) {
    RecordingGame game;
    expectContained("local t = {} t.self = t performFunctionAfterDelay('record', 1, t)", 0);
    expectContained("local t = {} for i = 1, 1e5 do t = {t} end performFunctionAfterDelay('record', 1, t)", 0);
    EXPECT_EQ(game.calls->pendingCount(), 2u);
    KFTimer::updateTimers(1.5f);
    EXPECT_EQ(game.calls->pendingCount(), 0u);
    EXPECT_EQ(luaString("got").substr(0, 8), "1:table:");
}

TEST_F(ScriptSandboxTest, AHandleKeptPastItsActorsEndIsNoObject) {
    RecordingGame game;
    MovableObject* actor = new StandingActor();
    KFDictionary globals;
    globals.setObjectForKey(actor, KFString("actor"));
    ScriptHandler handler(nullptr);
    ASSERT_TRUE(handler.runScript("kept = actor", &globals));
    globals.removeAllObjects();
    actor->release();
    expectContained("performFunctionAfterDelay('record', 0, kept)", 0);
    KFTimer::updateTimers(0.1f);
    EXPECT_EQ(luaString("got"), "1:nil");
}

TEST_F(ScriptSandboxTest, AHandleNeverNamesANewActorMadeAtItsAddress) {
    RecordingGame game;
    // Two actors, one after the other, in the same storage: what a heap does with a freed
    // actor's memory.
    alignas(StandingActor) unsigned char storage[sizeof(StandingActor)];
    StandingActor* first = new (storage) StandingActor();
    KFDictionary globals;
    globals.setObjectForKey(first, KFString("actor"));
    ScriptHandler handler(nullptr);
    ASSERT_TRUE(handler.runScript("kept = actor keptAgain = actor", &globals));
    globals.removeAllObjects();
    first->~StandingActor();
    StandingActor* second = new (storage) StandingActor();
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(storage));
    second->setPosition(1, 2, 0);
    globals.setObjectForKey(second, KFString("actor"));
    ASSERT_TRUE(handler.runScript("fresh = actor\n"
                                  "sameAsKept = tostring(kept == fresh) .. ',' .. tostring(kept == keptAgain)\n"
                                  "setActorPosition(kept, 9, 9)\n"
                                  "performFunctionAfterDelay('record', 0, kept)",
                                  &globals));
    globals.removeAllObjects();
    KFTimer::updateTimers(0.1f);
    EXPECT_EQ(luaString("got"), "1:nil");
    EXPECT_EQ(luaString("sameAsKept"), "false,true");
    EXPECT_EQ(second->position().x, 1.0f);
    EXPECT_EQ(second->position().y, 2.0f);
    second->~StandingActor();
}

namespace {

int sNestings = 0;

// Calls back into the scripts from a script function, as a cue fired by a script does.
int nest(lua_State*) {
    sNestings++;
    ScriptHandler handler(nullptr);
    handler.callFunction("recurse", nullptr, nullptr, false);
    return 0;
}

} // namespace

TEST_F(ScriptSandboxTest, EngineCallsNestOnlySoDeep) {
    lua_register(ScriptHandler::luaState(), "nest", nest);
    ASSERT_TRUE(maptest::runLua("function recurse() nest() end"));
    sNestings = 0;
    expectContained("recurse()", 1);
    EXPECT_EQ(sNestings, int(ScriptSandbox::kNestingCap));
    EXPECT_NE(mSink.reports.back().find("nested too deeply"), std::string::npos) << mSink.joined();
}

TEST_F(ScriptSandboxTest, AStateHoldsNoMoreThanItsMemoryCap) {
    ScriptSandbox::setInstructionBudget(4000000000u);
    expectContained("local t = {} for i = 1, 100 do t[i] = ('x'):rep(1e7) .. i end", 1);
    EXPECT_NE(mSink.reports.back().find("not enough memory"), std::string::npos) << mSink.joined();
    EXPECT_LE(ScriptSandbox::memoryInUse(ScriptHandler::luaState()), ScriptSandbox::kMemoryCap);
}

// Strings take most of the cap at once; small tables fill the rest, as a script building
// many small records does, within the call's second of CPU time. The megabyte is repeated
// once: Lua builds a repeat through a buffer of ever larger partial strings, and under the
// sanitizers 48 of those took most of the second, so the call's CPU time, not its memory,
// decided which refusal came first.
const std::string kMostOfTheCap =
    "local big = {} local megabyte = ('x'):rep(1e6) for i = 1, 48 do big[i] = megabyte .. i end\n";

TEST_F(ScriptSandboxTest, AStateFilledWithGarbageRunsAgainAfterOneCollection) {
    ScriptSandbox::setInstructionBudget(4000000000u);
    const std::string fills[] = {
        kMostOfTheCap + "local t = {} for i = 1, 1e8 do t[i] = {} end",
        kMostOfTheCap + "local chain = nil while true do chain = {chain} end",
        kMostOfTheCap + "ok, message = pcall(function() local chain = nil while true do chain = {chain, {}} end end)\n"
                        "error(message)",
    };
    for (const std::string& fill : fills) {
        SCOPED_TRACE(fill);
        ScriptHandler handler(nullptr);
        size_t before = mSink.reports.size();
        EXPECT_FALSE(handler.runScript(fill.c_str(), nullptr));
        ASSERT_EQ(mSink.reports.size() - before, 1u) << mSink.joined();
        EXPECT_NE(mSink.reports.back().find("not enough memory"), std::string::npos) << mSink.joined();
        int ran = 0;
        for (int i = 0; i < 50; i++)
            ran += handler.runScript("made = {} for i = 1, 100 do made[i] = {i} end", nullptr) ? 1 : 0;
        EXPECT_EQ(ran, 50) << mSink.joined();
        EXPECT_EQ(mSink.reports.size() - before, 1u) << mSink.joined();
        EXPECT_LT(ScriptSandbox::memoryInUse(ScriptHandler::luaState()), ScriptSandbox::kMemoryCap / 2);
    }
}

TEST_F(ScriptSandboxTest, AStateThatStaysFullIsReportedOnceAndRefusesScripts) {
    ScriptSandbox::setInstructionBudget(4000000000u);
    ScriptHandler handler(nullptr);
    size_t before = mSink.reports.size();
    EXPECT_FALSE(handler.runScript((kMostOfTheCap + "kept = {big} while true do kept = {kept} end").c_str(), nullptr));
    EXPECT_NE(mSink.reports.back().find("not enough memory"), std::string::npos) << mSink.joined();
    int ran = 0;
    for (int i = 0; i < 50; i++) {
        ran += handler.runScript("alive = 'yes'", nullptr) ? 1 : 0;
        ran += handler.callFunction("record", nullptr, nullptr, false) ? 1 : 0;
    }
    EXPECT_EQ(ran, 0);
    ASSERT_EQ(mSink.reports.size() - before, 2u) << mSink.joined();
    EXPECT_NE(mSink.reports.back().find("memory stays full"), std::string::npos) << mSink.joined();
    EXPECT_EQ(ScriptSandbox::callDepth(), 0u);
    // The next map's script starts a fresh state, and scripts run again.
    ScriptHandler::loadScript("Unused.lua");
    EXPECT_TRUE(handler.runScript("alive = 'again'", nullptr));
    EXPECT_EQ(luaString("alive"), "again");
}

TEST_F(ScriptSandboxTest, WhatAScriptHandsTheEngineCountsAgainstItsCall) {
    Watchdog watchdog(300);
    RecordingGame game;
    GameVariables* variables = GameVariables::sharedGameVariables();
    variables->removeAllVariables();
    const char* cases[] = {
        "local s = ('x'):rep(1e6) for i = 1, 100 do setValueForKey(s, 'k' .. i) end finished = true",
        "local t = {} for i = 1, 2^20 do t[i] = i end\n"
        "for i = 1, 300 do setValueForKey(t, 'k' .. i) end finished = true",
        "local t = {} for i = 1, 2^20 do t[i] = i end\n"
        "for i = 1, 300 do setValueForKey(t, 'same') end finished = true",
        "local t = {} for i = 1, 2^16 do t[i] = 'value' .. i end\n"
        "for i = 1, 300 do performFunctionAfterDelay('record', 1e6, t) end finished = true",
        "local s = ('x'):rep(16e6) for i = 1, 1e6 do setValueForKey(s, 'k' .. i) end finished = true",
    };
    // The clock stands still, so each call is ended by what it was charged, before its end.
    for (const char* code : cases) {
        ASSERT_TRUE(maptest::runLua("finished = nil"));
        expectContained(code, 1);
        EXPECT_EQ(luaString("finished"), "<nil>");
        EXPECT_LE(variables->heldBytes(), GameVariables::kHeldBytesCap);
        if (HasFailure())
            break;
    }
    // Call after call, the game variables fill only so far.
    variables->removeAllVariables();
    ScriptHandler handler(nullptr);
    int stored = 0;
    for (int i = 0; i < 40; i++) {
        std::string code = "setValueForKey(('x'):rep(1e6), 'tile" + std::to_string(i) + "')";
        stored += handler.runScript(code.c_str(), nullptr) ? 1 : 0;
    }
    EXPECT_EQ(stored, int(GameVariables::kHeldBytesCap / 1000000)) << mSink.joined();
    EXPECT_LE(variables->heldBytes(), GameVariables::kHeldBytesCap);
    variables->removeAllVariables();
}

namespace {

// An engine function that works long: what opening a battle may take on a slow device.
int slowEngineWork(lua_State*) {
    SteppedCPUClock::advance(1.2);
    return 0;
}

// An engine function that calls back into the scripts, as cues and battles do.
int callBack(lua_State*) {
    ScriptHandler handler(nullptr);
    handler.callFunction("spinBack", nullptr, nullptr, false);
    return 0;
}

} // namespace

// The second of CPU time is the scripts' own: the engine functions they call are bounded by
// their own limits, but a script the engine calls back still spends the caller's second.
TEST_F(ScriptSandboxTest, TheTimeBudgetCountsOnlyTheScriptsOwnWork) {
    ScriptSandbox::registerEngineFunction(ScriptHandler::luaState(), "slowEngineWork", slowEngineWork);
    ScriptSandbox::registerEngineFunction(ScriptHandler::luaState(), "callBack", callBack);
    ASSERT_TRUE(maptest::runLua("function spinBack() while true do end end"));
    struct Case {
        const char* code;
        double secondsPerReading;
        size_t reports;
    } cases[] = {
        {"slowEngineWork() done = 'yes'", 0, 0},
        {"for i = 1, 5 do slowEngineWork() end done = 'yes'", 0, 0},
        {"for i = 1, 2e5 do local x = i end slowEngineWork() done = 'yes'", 0.001, 0},
        // A thousand readings a hook apart: the second, long before the instruction budget.
        {"while true do end", 0.001, 1},
        {"while true do slowEngineWork() end", 0.001, 1},
        {"callBack() done = 'yes'", 0.001, 1},
    };
    for (const Case& c : cases) {
        SteppedCPUClock::setTickPerReading(c.secondsPerReading);
        ASSERT_TRUE(maptest::runLua("done = nil"));
        expectContained(c.code, c.reports);
        EXPECT_EQ(luaString("done"), c.reports ? "<nil>" : "yes") << c.code;
        if (c.reports)
            EXPECT_NE(mSink.reports.back().find("time budget"), std::string::npos) << mSink.joined();
    }
}

namespace {

// One of the library's loops in C, with what builds its input first.
struct LibraryWork {
    const char* code;
    const char* what;
};

} // namespace

// Sorting, compiling and joining run in C where no hook counts; each is charged to the call's
// budget before it runs, so the call ends by its count long before the work in C is done (the
// clock stands still: no second of CPU time ends it). Each input is small enough that, were
// its work not charged, the call would soon reach its end.
TEST_F(ScriptSandboxTest, LibraryWorkInCEndsTheCallByItsCount) {
    Watchdog watchdog(300);
    ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget);
    const LibraryWork cases[] = {
        {"local s = ('x'):rep(16e4) local t = {} for i = 1, 300 do t[i] = s end table.sort(t)", "sort"},
        {"local s = ('x'):rep(16e4) local t = {} for i = 1, 300 do t[i] = s end\n"
         "table.sort(t, function(a, b) return a < b end)",
         "sort"},
        {"local t = {} for i = 1, 2e5 do t[i] = i end for i = 1, 5 do table.sort(t) end", "sort"},
        {"x = loadstring(('\\n'):rep(4e6))", "compile"},
        {"x = loadstring('--[[' .. ('x'):rep(8e6) .. ']]')", "compile"},
        {"local t = {} for i = 1, 2e6 do t[i] = '' end x = table.concat(t)", "join"},
        {"local t = {} for i = 1, 2e6 do t[i] = '' end x = table.concat(t, ('-'):rep(8))", "join"},
    };
    for (const LibraryWork& c : cases) {
        // Each case starts from a collected state: what an earlier case or test left as garbage
        // would otherwise meet the state's memory cap first, and the call end by it, not its count.
        lua_gc(ScriptHandler::luaState(), LUA_GCCOLLECT, 0);
        ASSERT_TRUE(maptest::runLua("finished = nil"));
        size_t before = mSink.reports.size();
        expectContained(std::string(c.code) + " finished = true", 1);
        EXPECT_EQ(luaString("finished"), "<nil>") << c.what;
        const std::string last = mSink.reports.size() > before ? mSink.reports.back() : "";
        EXPECT_NE(last.find("budget"), std::string::npos) << c.what << ": " << mSink.joined();
        EXPECT_EQ(last.find("time budget"), std::string::npos) << c.what << ": " << mSink.joined();
    }
    // What ordinary scripts sort, compile and join is not refused.
    expectContained("local t = {} for i = 1, 1000 do t[i] = ('name' .. (i * 7919) % 1000) end table.sort(t)\n"
                    "local n = {} for i = 1, 1e4 do n[i] = (i * 7919) % 1e4 end table.sort(n, function(a, b) return a > b end)\n"
                    "assert(n[1] == 9999 and t[1] <= t[2])\n"
                    "assert(loadstring(('x = 1\\n'):rep(1000)))\n"
                    "assert(#table.concat(t, ',') > 1000)",
                    0);
}

// A script chooses its error's text: a report keeps its start and its call stack and says how
// much of the middle it left out.
TEST_F(ScriptSandboxTest, LongErrorReportsAreCutAndSaySo) {
    struct Case {
        const char* code;
        bool cut;
    } cases[] = {
        {"error(('\\195\\169'):rep(1e6))", true},
        {"local function deeper(n) if n == 0 then error(('y'):rep(1e5)) end deeper(n - 1) end deeper(30)", true},
        {"error('short')", false},
        {"error(('x'):rep(15e6))", true},
    };
    for (const Case& c : cases) {
        expectContained(c.code, 1);
        const std::string& report = mSink.reports.back();
        EXPECT_LE(report.size(), ScriptErrorSink::kReportCap + 64) << c.code;
        EXPECT_EQ(report.find("report cut:") != std::string::npos, c.cut) << report.substr(0, 200);
        // The call stack's end is kept: the report ends with one of its frames.
        size_t lastLine = report.rfind('\n');
        ASSERT_NE(lastLine, std::string::npos) << c.code;
        EXPECT_EQ(report.substr(lastLine, 2), "\n\t") << report.substr(lastLine);
        EXPECT_EQ(report.rfind("code: ", 0), 0u) << report.substr(0, 200);
    }
}

// A script cut at a function's end still compiles: the damage shows when a call finds the
// function gone or a global nil. The file the error arose in is named once however often it
// fails; an error of a tile's code text or a budget's refusal names no file.
TEST_F(ScriptSandboxTest, AScriptFileThatFailsAsItRunsIsNamedOnce) {
    std::string common = readWholeFile(std::string(KVX_SOURCE_DIR) + "/resources/game/Common.lua");
    size_t quests = common.find("-- Quest titles");
    ASSERT_NE(quests, std::string::npos);
    // The shipped common script cut before its quest table and the function that notes a step.
    mFolder.write("CutCommon.lua", common.substr(0, quests));
    mFolder.write("QuestTitles.lua", "function title()\n  return Quests.cavern.title\nend\n");
    mFolder.write("Spinner.lua", "function spin()\n  while true do end\nend\n");
    mFolder.write("CutVillage.lua", "import('CutCommon.lua')\nimport('QuestTitles.lua')\nimport('Spinner.lua')\n"
                                    "function enter()\n  noteQuestStep('cavern', 'heard')\nend\n");
    ScriptHandler::loadScript("CutVillage.lua");
    struct Row {
        const char* code;
        const char* named;
    } rows[] = {
        {"enter()", "CutVillage.lua"},
        {"title()", "QuestTitles.lua"},
        {"error('from the tile')", nullptr},
        {"spin()", nullptr},
        // Named already.
        {"enter()", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        testing::internal::CaptureStderr();
        for (int run = 0; run < 3; run++) {
            ScriptHandler handler(nullptr);
            EXPECT_FALSE(handler.runScript(KFString(row.code), nullptr));
        }
        std::string said = testing::internal::GetCapturedStderr();
        size_t lines = 0;
        for (size_t at = said.find("failed as it ran"); at != std::string::npos; at = said.find("failed as it ran", at + 1))
            lines++;
        EXPECT_EQ(lines, row.named ? 1u : 0u) << said;
        if (row.named) {
            EXPECT_NE(said.find(std::string("\"") + row.named + "\" failed as it ran"), std::string::npos) << said;
        }
    }
}
