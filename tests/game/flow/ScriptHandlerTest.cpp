/*
 * Checks how scripts are chosen, loaded and called: one shared Lua state that a newly chosen
 * script replaces, cues recorded on a handler and fired with owner and arguments, code run with
 * temporary globals, and calls that wait when a game step has spent its instruction budget. Tests
 * write Lua files into a temporary folder, load them by name, make calls from C++ and read globals
 * back. Where a script has to act on a C++ object, a plain Lua C function reaches it through a
 * static pointer the test sets before firing. Waiting calls are made when the next game step
 * begins.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/KFNumber.h"
#include "foundation/KFTimer.h"
#include "game/flow/ScriptHandler.h"
#include "game/rules/ExitAndWarpSpells.h"
#include "game/world/WorldScripts.h"
#include "game/rules/GameVariables.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/PropertyListTestSupport.h"
#include "support/ScriptTestSupport.h"
#include "game/flow/ScriptValueConversion.h"

using maptest::luaNumber;
using maptest::ScopedSearchPath;
using maptest::luaString;
using maptest::runLua;
using maptest::text;
using plisttest::arr;
using plisttest::dict;
using plisttest::integer;
using plisttest::str;

namespace {

// Writes each argument it gets: a handle as "handle", a table by its "k" or first entry.
const char* kRecorder =
    "calls = 0\n"
    "function record(...)\n"
    "  calls = calls + 1\n"
    "  firstArgument = select(1, ...)\n"
    "  local parts = {}\n"
    "  for i = 1, select('#', ...) do\n"
    "    local v = select(i, ...)\n"
    "    if type(v) == 'userdata' then parts[i] = 'handle'\n"
    "    elseif type(v) == 'table' then parts[i] = '{' .. tostring(v.k or v[1]) .. '}'\n"
    "    else parts[i] = tostring(v) end\n"
    "  end\n"
    "  seen = table.concat(parts, ',')\n"
    "end\n"
    "function fail() error('broken on purpose') end\n"
    "function answer(kind) if kind == 'number' then return 42 elseif kind == 'text' then return 'hi' end end\n"
    "function again(owner) calls = calls + 1; setCueAgain() end\n";

// The handler setCueAgain works on. A function given to lua_register gets nothing but the Lua
// state, so its target comes from here and must be set before a script calls it.
ScriptHandler* sHandlerToSet = nullptr;

int setCueAgain(lua_State*) {
    sHandlerToSet->setFunctionForCue("record", "onTouch", nullptr);
    return 0;
}

// Fires the handler's "onInner" cue with the argument "inner" from inside a script call.
ScriptHandler* sHandlerToFire = nullptr;

// The cue runs on the same handler while the outer firing is still in progress. The string lives
// on the stack, which is long enough because the call is made before this returns.
int fireInner(lua_State*) {
    KFString inner("inner");
    sHandlerToFire->callFunctionForCueWithArgument("onInner", &inner, false, nullptr, false);
    return 0;
}

} // namespace

class ScriptHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSearchPath = new maptest::ScopedSearchPath(mFolder.path());
        mFolder.write("Common.lua", "loaded = 'common'");
        mFolder.write("Recorder.lua", kRecorder);
    }
    void TearDown() override {
        delete mSearchPath;
        // The story is shared by all tests and decides which script file is chosen, so a test that
        // set Tale2 must not leave it behind.
        GameVariables::sharedGameVariables()->setStory("Harlo1");
    }
    // A fresh state running the recorder script.
    void useRecorder() {
        // Unused.lua is never written, so this load falls back to Common.lua and replaces whatever
        // state was there. Without it, a state an earlier test built from Recorder.lua would be
        // kept, with its call count, since a script already loaded is not run again.
        ScriptHandler::loadScript("Unused.lua");
        ScriptHandler::loadScript("Recorder.lua");
        ASSERT_EQ(luaNumber("calls"), 0);
        // Registered after loading, because a newly built state starts without it. A failed ASSERT
        // above returns only from this helper, so the calling test would go on.
        lua_register(ScriptHandler::luaState(), "setCueAgain", setCueAgain);
    }

    TemporaryFolder mFolder;
    maptest::ScopedSearchPath* mSearchPath = nullptr;
};

TEST_F(ScriptHandlerTest, LoadingTheSameScriptAgainKeepsTheStateAndAnotherReplacesIt) {
    mFolder.write("Shared.lua", "runs = (runs or 0) + 1");
    mFolder.write("Elsewhere.lua", "loaded = 'elsewhere'");
    ScriptHandler::loadScript("Unused.lua");
    ScriptHandler::loadScript("Shared.lua");
    ASSERT_TRUE(runLua("keptGlobal = 'kept'"));
    ScriptHandler::loadScript("Shared.lua");
    EXPECT_EQ(luaString("keptGlobal"), "kept");
    EXPECT_EQ(luaNumber("runs"), 1);
    ScriptHandler::loadScript("Elsewhere.lua");
    EXPECT_EQ(luaString("keptGlobal"), "<nil>");
    EXPECT_EQ(luaString("loaded"), "elsewhere");
}

// Closing forgets the script too: loading the same file again builds a fresh state.
TEST_F(ScriptHandlerTest, ClosingTheStateForgetsItsGlobalsAndItsScript) {
    mFolder.write("Shared.lua", "runs = (runs or 0) + 1");
    ScriptHandler::loadScript("Unused.lua");
    ScriptHandler::loadScript("Shared.lua");
    ASSERT_TRUE(runLua("keptGlobal = 'kept'"));
    ScriptHandler::closeLuaState();
    EXPECT_EQ(ScriptHandler::luaState(), nullptr);
    EXPECT_TRUE(ScriptHandler::currentScriptPath().isNull());
    // A remembered path would make this look like a script already loaded, and no state would be
    // built. The count of 1 below comes from a new run, as nothing of the old state is left to add
    // to.
    ScriptHandler::loadScript("Shared.lua");
    ASSERT_NE(ScriptHandler::luaState(), nullptr);
    EXPECT_EQ(luaString("keptGlobal"), "<nil>");
    EXPECT_EQ(luaNumber("runs"), 1);
}

TEST_F(ScriptHandlerTest, ChoosesTheStoryVariantThenTheFileThenCommon) {
    mFolder.write("Tale2_Town.lua", "loaded = 'variant'");
    mFolder.write("Town.lua", "loaded = 'plain'");
    mFolder.write("Broken.lua", "loaded = 'broken' +");
    mFolder.write("Helper.lua", "return { name = 'helper' }");
    mFolder.write("Importer.lua", "loaded = require('Helper').name");
    // Each row names the story, the script asked for, the value its run leaves in loaded and the
    // file chosen. With Tale2, Town.lua becomes Tale2_Town.lua; with Harlo1 there is no
    // Harlo1_Town.lua, so Town.lua itself is used, and Nowhere.lua ends at Common.lua. A file with
    // a syntax error is still the one chosen: Broken.lua does not fall back to Common.lua, so
    // loaded stays nil.
    const struct {
        const char* story;
        const char* script;
        const char* loaded;
        const char* chosen;
    } cases[] = {
        {"Tale2", "Town.lua", "variant", "Tale2_Town.lua"},
        {"Harlo1", "Town.lua", "plain", "Town.lua"},
        {"Harlo1", "Nowhere.lua", "common", "Common.lua"},
        {"Harlo1", "Broken.lua", "<nil>", "Broken.lua"},
        {"Harlo1", "Importer.lua", "helper", "Importer.lua"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        GameVariables::sharedGameVariables()->setStory(c.story);
        ScriptHandler::loadScript("Unused.lua");
        ScriptHandler::loadScript(c.script);
        EXPECT_EQ(luaString("loaded"), c.loaded);
        EXPECT_EQ(text(ScriptHandler::currentScriptPath()), c.chosen);
        // The state works whatever the file did.
        EXPECT_TRUE(runLua("working = math.floor(2.5)"));
        EXPECT_EQ(luaNumber("working"), 2);
    }
}

TEST_F(ScriptHandlerTest, AChosenVariantIsBuiltAgainOnTheNextLoad) {
    mFolder.write("Tale2_Town.lua", "loaded = 'variant'");
    GameVariables::sharedGameVariables()->setStory("Tale2");
    ScriptHandler::loadScript("Unused.lua");
    ScriptHandler::loadScript("Town.lua");
    ASSERT_TRUE(runLua("keptGlobal = 'kept'"));
    // The remembered name is Tale2_Town.lua while the request says Town.lua, so the two do not
    // match and the state is replaced, unlike for a script loaded under its own name.
    ScriptHandler::loadScript("Town.lua");
    EXPECT_EQ(luaString("keptGlobal"), "<nil>");
    EXPECT_EQ(luaString("loaded"), "variant");
}

TEST_F(ScriptHandlerTest, FiringACueCallsItsFunctionWithTheOwnerTheCallsArgumentsAndTheStoredOnes) {
    useRecorder();
    KFString owner("the owner");
    ScriptHandler handler(&owner);
    ScriptHandler ownerless(nullptr);
    // Stored arguments come last: the owner first, then what the firing passes, then these. The
    // recorder writes the dictionary as {v}, so a firing with x and true gives "the
    // owner,x,true,a,2,{v}".
    KFObject* stored = arr({str("a"), integer(2), dict({{"k", str("v")}})});
    handler.setFunctionForCue("record", "onTouch", static_cast<KFArray*>(stored));
    ownerless.setFunctionForCue("record", "onTouch", static_cast<KFArray*>(stored));
    stored->release();
    KFString argument("x");
    KFArray arguments;
    arguments.addObject(&argument);
    // The array retains what it is given, so the reference from new is given up right after
    // through lastObject, leaving the array as the number's only owner.
    arguments.addObject(new KFNumber(true));
    arguments.lastObject()->release();

    const struct {
        const char* name;
        std::function<bool()> fire;
        const char* seen;
    } cases[] = {
        {"no arguments", [&] { return handler.callFunctionForCue("onTouch", false, nullptr, false); },
         "the owner,a,2,{v}"},
        {"arguments", [&] {
             return handler.callFunctionForCueWithArguments("onTouch", &arguments, false, nullptr, false);
         },
         "the owner,x,true,a,2,{v}"},
        {"one argument",
         [&] { return handler.callFunctionForCueWithArgument("onTouch", &argument, false, nullptr, false); },
         "the owner,x,a,2,{v}"},
        {"no owner", [&] { return ownerless.callFunctionForCue("onTouch", false, nullptr, false); }, "a,2,{v}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.fire());
        EXPECT_EQ(luaString("seen"), c.seen);
    }
    EXPECT_EQ(luaNumber("calls"), 4);
}

// The one-argument list is reused from firing to firing: each firing hands on its own argument
// only, also one made from inside another's call on the same handler.
TEST_F(ScriptHandlerTest, EachOneArgumentFiringHandsOnOnlyItsOwnArgument) {
    useRecorder();
    KFString owner("the owner");
    ScriptHandler handler(&owner);
    sHandlerToFire = &handler;
    lua_register(ScriptHandler::luaState(), "fireInner", fireInner);
    // nest fires the inner cue first and uses its own argument afterwards, so an inner firing that
    // overwrote the outer one's argument would leave inner instead of z in the global outer.
    ASSERT_TRUE(runLua("function nest(owner, argument) fireInner(); outer = owner .. ',' .. tostring(argument) end"));
    handler.setFunctionForCue("record", "onTouch", nullptr);
    handler.setFunctionForCue("record", "onInner", nullptr);
    handler.setFunctionForCue("nest", "onNest", nullptr);
    KFString x("x");
    KFString y("y");
    KFString z("z");
    // The null row passes no argument at all, so record sees the owner alone and not an extra nil.
    // After onNest, seen holds what the inner record got, and the last row checks that neither
    // inner nor z is left in the list.
    const struct {
        const char* cue;
        KFObject* argument;
        const char* seen;
    } firings[] = {
        {"onTouch", &x, "the owner,x"},   {"onTouch", &y, "the owner,y"}, {"onTouch", nullptr, "the owner"},
        {"onNest", &z, "the owner,inner"}, {"onTouch", &y, "the owner,y"},
    };
    for (const auto& f : firings) {
        SCOPED_TRACE(f.seen);
        EXPECT_TRUE(handler.callFunctionForCueWithArgument(f.cue, f.argument, false, nullptr, false));
        EXPECT_EQ(luaString("seen"), f.seen);
    }
    EXPECT_EQ(luaString("outer"), "the owner,z");
    EXPECT_FALSE(handler.callFunctionForCueWithArgument("onNothing", &x, false, nullptr, false));
    sHandlerToFire = nullptr;
}

TEST_F(ScriptHandlerTest, AnOwnerThatIsNoValueArrivesAsAHandleToItself) {
    useRecorder();
    // A handler is an object without a Lua value of its own, unlike a KFString owner, which
    // arrives as text. The script gets userdata, and scriptObjectAt must lead back to the very
    // same object.
    ScriptHandler owner(nullptr);
    ScriptHandler handler(&owner);
    handler.setFunctionForCue("record", "onTouch", nullptr);
    ASSERT_TRUE(handler.callFunctionForCue("onTouch", false, nullptr, false));
    EXPECT_EQ(luaString("seen"), "handle");
    lua_State* state = ScriptHandler::luaState();
    lua_getglobal(state, "firstArgument");
    EXPECT_EQ(scriptObjectAt(state, -1), static_cast<KFObject*>(&owner));
    lua_pop(state, 1);
}

TEST_F(ScriptHandlerTest, FiringFailsQuietlyWithoutARecordAFunctionOrWhenTheFunctionFails) {
    useRecorder();
    ScriptHandler handler(nullptr);
    handler.setFunctionForCue("nowhere", "onMissing", nullptr);
    handler.setFunctionForCue("fail", "onFail", nullptr);
    EXPECT_FALSE(handler.callFunctionForCue("onNothing", true, nullptr, false));
    EXPECT_FALSE(handler.callFunctionForCue("onMissing", false, nullptr, false));
    EXPECT_FALSE(handler.callFunctionForCue("onFail", false, nullptr, false));
    // Failed calls must take everything they pushed off the Lua stack, or leftovers would pile up
    // in a state that lives across many calls. The record call after this shows that the state
    // still works.
    EXPECT_EQ(lua_gettop(ScriptHandler::luaState()), 0);
    handler.setFunctionForCue("record", "onTouch", nullptr);
    EXPECT_TRUE(handler.callFunctionForCue("onTouch", false, nullptr, false));
    EXPECT_EQ(luaNumber("calls"), 1);
}

TEST_F(ScriptHandlerTest, RemovingTheCueFirstLetsTheFunctionSetItAgain) {
    useRecorder();
    ScriptHandler handler(nullptr);
    sHandlerToSet = &handler;
    // With removeCue the record goes before the function runs. In the last row again sets onTouch
    // to record from inside the call, and that new record must stay; removing after the call would
    // delete it.
    const struct {
        const char* function;
        bool removeCue;
        const char* after;
    } cases[] = {
        {"record", false, "record"},
        {"record", true, "<none>"},
        {"again", true, "record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        handler.setFunctionForCue(c.function, "onTouch", nullptr);
        EXPECT_TRUE(handler.callFunctionForCue("onTouch", c.removeCue, nullptr, false));
        KFDictionary* record = handler.recordForCue("onTouch");
        EXPECT_EQ(record ? text(record->objectForKey("function")->description()) : "<none>", c.after);
    }
    sHandlerToSet = nullptr;
}

TEST_F(ScriptHandlerTest, ACueHoldsOneRecordUntilRemoved) {
    ScriptHandler handler(nullptr);
    handler.setFunctionForCue("first", "onTouch", nullptr);
    handler.setFunctionForCue("second", "onTouch", nullptr);
    EXPECT_EQ(text(handler.recordForCue("onTouch")->objectForKey("function")->description()), "second");
    EXPECT_EQ(handler.recordForCue("onTouch")->objectForKey("arguments"), nullptr);
    handler.setFunctionForCue("first", "onDismiss", nullptr);
    handler.removeFunctionForCue("onTouch");
    handler.removeFunctionForCue("onTouch");
    EXPECT_EQ(handler.recordForCue("onTouch"), nullptr);
    EXPECT_NE(handler.recordForCue("onDismiss"), nullptr);
    handler.removeAllFunctions();
    EXPECT_EQ(handler.recordForCue("onDismiss"), nullptr);
}

TEST_F(ScriptHandlerTest, AResultArrivesInTheSlotWhenThereIsOne) {
    useRecorder();
    ScriptHandler handler(nullptr);
    const struct {
        const char* kind;
        const char* result;
    } cases[] = {{"number", "42"}, {"text", "hi"}, {"nothing", "<none>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        KFString kind(c.kind);
        KFArray arguments;
        arguments.addObject(&kind);
        // A function that returns nothing leaves this null although the call succeeds, so the
        // return value tells of success and the slot of an answer. A result that does arrive
        // belongs to the caller, who releases it.
        KFObject* result = nullptr;
        EXPECT_TRUE(handler.callFunction("answer", &arguments, &result, false));
        EXPECT_EQ(result ? text(result->description()) : "<none>", c.result);
        if (result)
            result->release();
    }
}

namespace {

// Script functions for the switching tests: open another map's script from inside a call.
int switchTwice(lua_State*) {
    ScriptHandler::loadScript("First.lua");
    ScriptHandler::loadScript("Second.lua");
    return 0;
}

KFObject* sOwnerToEnd = nullptr;

// Gives up the reference the test got from new, so after this only the firing in progress can keep
// the owner alive. It may run once per owner, as a second release would give up a reference the
// test no longer has.
int endOwner(lua_State*) {
    sOwnerToEnd->release();
    return 0;
}

} // namespace

TEST_F(ScriptHandlerTest, ThePackagePathHoldsOnlyTheResourceFolders) {
    TemporaryFolder second;
    maptest::ScopedSearchPath more(second.path());
    ScriptHandler::loadScript("Unused.lua");
    ScriptHandler::loadScript("Common.lua");
    KFArray folders = KFEnvironment::sharedEnvironment()->searchPaths();
    // Every folder brings its own leading semicolon, so the folders /a and /b give
    // ;/a/?.lua;/b/?.lua. Comparing the whole text also rules out the default places Lua would
    // search.
    std::string expected;
    for (u32 i = 0; i < folders.count(); i++)
        expected += ";" + text(folders.objectAtIndex(i)->description()) + "/?.lua";
    ASSERT_TRUE(runLua("path = package.path"));
    EXPECT_EQ(luaString("path"), expected);
}

TEST_F(ScriptHandlerTest, ASyntaxErrorLeavesTheFunctionsNoGlobalsAndOneReport) {
    RecordingErrorSink sink;
    mFolder.write("Broken.lua", "early = 1\nfunction broken(\n");
    ScriptHandler::loadScript("Unused.lua");
    ScriptHandler::loadScript("Broken.lua");
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_NE(sink.reports[0].find("Broken.lua:3:"), std::string::npos) << sink.reports[0];
    EXPECT_EQ(luaString("early"), "<nil>");
    ASSERT_TRUE(runLua("kinds = type(story) .. type(import)"));
    EXPECT_EQ(luaString("kinds"), "functionfunction");
}

TEST_F(ScriptHandlerTest, TemporaryGlobalsAreSeenDuringTheRunOnly) {
    RecordingErrorSink sink;
    StandingActor* actor = new StandingActor();
    KFDictionary globals;
    globals.setObjectForKey(actor, KFString("actor"));
    globals.setStringForKey("north", KFString("exit"));
    ScriptHandler handler(nullptr);
    EXPECT_TRUE(handler.runScript("seen = type(actor) .. ' ' .. exit", &globals));
    EXPECT_EQ(luaString("seen"), "userdata north");
    EXPECT_FALSE(handler.runScript("seenBeforeError = type(actor) error('on purpose')", &globals));
    EXPECT_EQ(luaString("seenBeforeError"), "userdata");
    EXPECT_FALSE(handler.runScript("syntax error here", &globals));
    // The names must be gone after each kind of end: a normal one, a runtime error and code that
    // never compiled. The last two account for the two reports.
    ASSERT_TRUE(runLua("after = type(actor) .. type(exit)"));
    EXPECT_EQ(luaString("after"), "nilnil");
    EXPECT_EQ(sink.reports.size(), 2u);
    globals.removeAllObjects();
    actor->release();
}

TEST_F(ScriptHandlerTest, ACallKeepsTheStateItBeganInThroughTwoSwitches) {
    RecordingErrorSink sink;
    mFolder.write("First.lua", "loaded = 'first'");
    mFolder.write("Second.lua", "loaded = 'second'");
    // go fills a table, has the current state replaced twice and then forces a collection, so a
    // state closed too early would lose kept. It must still read loaded as switcher from its own
    // state, while a look from C++ afterwards finds second in the current one.
    mFolder.write("Switcher.lua", "function go()\n"
                                  "  local kept = {}\n"
                                  "  for i = 1, 1000 do kept[i] = tostring(i) end\n"
                                  "  switchTwice()\n"
                                  "  collectgarbage()\n"
                                  "  return kept[1000] .. ' ' .. tostring(loaded)\n"
                                  "end\n"
                                  "loaded = 'switcher'\n");
    ScriptHandler::loadScript("Unused.lua");
    ScriptHandler::loadScript("Switcher.lua");
    lua_register(ScriptHandler::luaState(), "switchTwice", switchTwice);
    ScriptHandler handler(nullptr);
    KFObject* result = nullptr;
    ASSERT_TRUE(handler.callFunction("go", nullptr, &result, false));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(text(result->description()), "1000 switcher");
    result->release();
    EXPECT_EQ(luaString("loaded"), "second");
    EXPECT_TRUE(sink.reports.empty()) << sink.joined();
}

TEST_F(ScriptHandlerTest, AnOwnerMayEndInsideItsOwnCue) {
    useRecorder();
    lua_register(ScriptHandler::luaState(), "endOwner", endOwner);
    // The handler firing the cue belongs to the actor, so both must last until the call is over.
    // kept holds the handle past that point, where it must give null: a handle does not keep its
    // object alive.
    ASSERT_TRUE(runLua("function onTouch(owner) endOwner() kept = owner record(owner) end"));
    StandingActor* actor = new StandingActor();
    sOwnerToEnd = actor;
    actor->scriptHandler()->setFunctionForCue("onTouch", "onTouch", nullptr);
    EXPECT_TRUE(actor->scriptHandler()->callFunctionForCue("onTouch", true, nullptr, false));
    EXPECT_EQ(luaString("seen"), "handle");
    lua_State* state = ScriptHandler::luaState();
    lua_getglobal(state, "kept");
    EXPECT_EQ(scriptObjectAt(state, -1), nullptr) << "the actor ended with the firing";
    lua_pop(state, 1);
    sOwnerToEnd = nullptr;
}

TEST_F(ScriptHandlerTest, RunningTheSameCodeAgainStartsAfresh) {
    ScriptHandler handler(nullptr);
    // setfenv(1, {}) gives the running chunk an empty table as its globals. If the compiled chunk
    // were used again with that environment, the second run would find neither runs nor setfenv
    // there.
    const char* code = "runs = (runs or 0) + 1 setfenv(1, {})";
    EXPECT_TRUE(handler.runScript(code, nullptr));
    EXPECT_TRUE(handler.runScript(code, nullptr));
    EXPECT_EQ(luaNumber("runs"), 2) << "the second run sees the globals again";
}

// A program that never registered the game's world scripts or its exit and warp spells gets no
// script state and says why, instead of running every map without its cues.
TEST(ScriptHandlerRegistrationTest, NoStateIsMadeWithoutTheGamesWorldScriptsAndSpells) {
    struct Row {
        bool worldScripts;
        bool spells;
    };
    // The complete row comes last, so the test ends with both registered again and a working state
    // for the tests after it.
    const Row rows[] = {{false, true}, {true, false}, {false, false}, {true, true}};
    WorldScripts* scripts = WorldScripts::shared();
    ExitAndWarpSpells* spells = ExitAndWarpSpells::shared();
    ASSERT_NE(scripts, nullptr) << "the test program registers the game's world scripts";
    ASSERT_NE(spells, nullptr) << "the test program registers the exit and warp spells";
    // Registering null takes the shared pointer away, so the test holds a reference of its own to
    // have something to register again in a later row.
    scripts->retain();
    spells->retain();
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "world scripts " << row.worldScripts << ", spells " << row.spells);
        ScriptHandler::closeLuaState();
        WorldScripts::setShared(row.worldScripts ? scripts : nullptr);
        ExitAndWarpSpells::setShared(row.spells ? spells : nullptr);
        testing::internal::CaptureStderr();
        bool made = ScriptHandler::createLuaState();
        std::string report = testing::internal::GetCapturedStderr();
        bool complete = row.worldScripts && row.spells;
        EXPECT_EQ(made, complete);
        EXPECT_EQ(ScriptHandler::luaState() != nullptr, complete);
        EXPECT_EQ(report.find("not registered") != std::string::npos, !complete) << report;
    }
    scripts->release();
    spells->release();
}

// Every way a call comes in while another script has spent the game step's budget (a global
// function, a cue with its given and stored arguments, a one-shot cue, a path's end, tile code
// with its temporary globals, a delayed call): the call is not made then, waits, and is made once
// at the start of the next step with its owner and arguments. The same calls in a step not spent
// are made at once, so the table's ways in are real ones.
TEST_F(ScriptHandlerTest, ACallOfASpentStepIsMadeAtTheNextStep) {
    useRecorder();
    Watchdog watchdog(120);
    RecordingErrorSink sink;
    RecordingGame game;
    ScopedInstructionBudget budget(ScriptSandbox::kInstructionBudget / 5);
    // spin never ends by itself, only when the instruction budget stops it, and so spends the
    // step. note writes h for a handle, the other arguments as text and a semicolon per call, so a
    // cue with an owner, g and s gives "hgs;" and a second call would show as "hgs;hgs;".
    ASSERT_TRUE(runLua("order = ''\n"
                       "function spin() while true do end end\n"
                       "function note(first, ...)\n"
                       "  order = order .. (type(first) == 'userdata' and 'h' or tostring(first))\n"
                       "  for i = 1, select('#', ...) do order = order .. tostring((select(i, ...))) end\n"
                       "  order = order .. ';'\n"
                       "end\n"));
    StandingActor* actor = new StandingActor();
    ScriptCaller* cues = actor->scriptHandler();
    KFArray stored;
    stored.addObject(KFString("s"));
    KFDictionary globals;
    globals.setStringForKey("north", KFString("exit"));
    // Each way returns true when its call was accepted, whether made at once or kept for later. It
    // runs twice, once per kind of step, so it sets its cue and builds its local arguments anew;
    // those locals are gone before a waiting call is made, so the waiting call cannot depend on
    // them.
    const struct {
        const char* way;
        std::function<bool()> call;
        const char* made;
    } ways[] = {
        {"a global function",
         [] {
             KFArray arguments;
             arguments.addObject(KFString("a"));
             ScriptHandler ownerless(nullptr);
             return ownerless.callFunction("note", &arguments, nullptr, false);
         },
         "a;"},
        {"a cue with given and stored arguments",
         [&] {
             cues->setFunctionForCue("note", "onTouch", &stored);
             KFString given("g");
             return cues->callFunctionForCueWithArgument("onTouch", &given, false, nullptr, false);
         },
         "hgs;"},
        {"a one-shot cue",
         [&] {
             cues->setFunctionForCue("note", "onSpawn", nullptr);
             return cues->callFunctionForCue("onSpawn", true, nullptr, false);
         },
         "h;"},
        {"a path's end",
         [&] {
             // skipToNextNode ends the one-node path, which fires the cue from the actor's side
             // and gives no answer to return. The record being gone stands in for it, as this cue
             // is removed when fired.
             cues->setFunctionForCue("note", "onPathCompletion", nullptr);
             actor->addPathNode(16, 0, 0, 16, 0, 0, nullptr);
             actor->skipToNextNode();
             return !cues->recordForCue("onPathCompletion");
         },
         "h;"},
        {"tile code with a temporary global",
         [&] {
             ScriptHandler ownerless(nullptr);
             return ownerless.runScript("note(exit)", &globals);
         },
         "north;"},
        {"a delayed call",
         [&] {
             // With a delay of 0 the call is due at the next timer update. The pending count falls
             // to 0 even in a spent step, as the call has then moved from the delayed calls to the
             // waiting ones.
             game.performFunctionAfterDelay("note", &stored, 0);
             KFTimer::updateTimers(1.0f / 60.0f);
             return game.calls->pendingCount() == 0;
         },
         "s;"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        ASSERT_TRUE(runLua("order = ''"));
        {
            ScopedGameStep step;
            EXPECT_TRUE(way.call());
            EXPECT_EQ(luaString("order"), way.made) << "made at once in a step not spent";
        }
        ASSERT_TRUE(runLua("order = ''"));
        {
            ScopedGameStep step;
            ScriptHandler ownerless(nullptr);
            ownerless.runScript("spin()", nullptr);
            ASSERT_TRUE(ScriptSandbox::stepRefusesCalls());
            EXPECT_TRUE(way.call());
            EXPECT_EQ(luaString("order"), "");
            EXPECT_EQ(ScriptHandler::waitingCallCount(), 1u);
        }
        { ScopedGameStep step; }
        EXPECT_EQ(luaString("order"), way.made);
        EXPECT_EQ(ScriptHandler::waitingCallCount(), 0u);
        { ScopedGameStep step; }
        EXPECT_EQ(luaString("order"), way.made) << "made once";
    }
    actor->release();
}

// Calls kept by a spent step are made in the order they were asked, over as many steps as
// their work takes, before the calls of the steps that make them.
TEST_F(ScriptHandlerTest, WaitingCallsAreMadeInTheOrderAskedAcrossSteps) {
    useRecorder();
    Watchdog watchdog(120);
    RecordingErrorSink sink;
    // count raises made and compares it with the number it is given, so call 1 must find made at 1
    // and call 2 at 2. A call that comes early, late or twice raises outOfOrder.
    ASSERT_TRUE(runLua("made, outOfOrder = 0, 0\n"
                       "function spin() while true do end end\n"
                       "function count(i) made = made + 1 if i ~= made then outOfOrder = outOfOrder + 1 end end\n"));
    const int calls = 15000;
    {
        ScopedGameStep step;
        ScriptHandler ownerless(nullptr);
        ownerless.runScript("spin()", nullptr);
        for (int i = 1; i <= calls; i++) {
            KFNumber number(i);
            KFArray arguments;
            arguments.addObject(&number);
            ASSERT_TRUE(ownerless.callFunction("count", &arguments, nullptr, false));
        }
        EXPECT_EQ(ScriptHandler::waitingCallCount(), u32(calls));
    }
    int steps = 0;
    for (; steps < 10 && luaNumber("made") < calls; steps++) {
        ScopedGameStep step;
        // A call of the step itself comes after the ones that waited.
        ScriptHandler ownerless(nullptr);
        // Running ahead of the waiting calls would reach count(-1), which never equals made and so
        // is counted as out of order. In its proper place after them, made is already 15000 and it
        // does nothing.
        ownerless.runScript("if made < 15000 then count(-1) end", nullptr);
    }
    EXPECT_EQ(luaNumber("made"), calls);
    EXPECT_EQ(luaNumber("outOfOrder"), 0);
    EXPECT_GE(steps, 2) << "one step's budget makes fewer than 15,000 calls";
    { ScopedGameStep step; }
    EXPECT_EQ(ScriptHandler::waitingCallCount(), 0u);
}

// What cannot wait is not kept: a missing function answers false as it would have run, and a call
// whose answer is wanted at once is refused with the step's report; closing the state drops the
// calls still waiting with the game they belong to.
TEST_F(ScriptHandlerTest, OnlyCallsThatCanBeMadeLaterWait) {
    useRecorder();
    Watchdog watchdog(120);
    RecordingErrorSink sink;
    ScopedInstructionBudget budget(ScriptSandbox::kInstructionBudget / 5);
    ASSERT_TRUE(runLua("function spin() while true do end end"));
    {
        ScopedGameStep step;
        ScriptHandler ownerless(nullptr);
        ownerless.runScript("spin()", nullptr);
        // Checked at once, so the caller learns that the function does not exist instead of having
        // a call kept that cannot be made.
        EXPECT_FALSE(ownerless.callFunction("nowhere", nullptr, nullptr, false));
        KFObject* answer = nullptr;
        // A result slot means the caller reads the answer as soon as this returns, so making the
        // call later would be of no use. The slot stays null.
        EXPECT_FALSE(ownerless.callFunction("answer", nullptr, &answer, false));
        EXPECT_EQ(answer, nullptr);
        EXPECT_EQ(ScriptHandler::waitingCallCount(), 0u);
        EXPECT_TRUE(ownerless.callFunction("record", nullptr, nullptr, false));
        EXPECT_EQ(ScriptHandler::waitingCallCount(), 1u);
    }
    ScriptHandler::closeLuaState();
    EXPECT_EQ(ScriptHandler::waitingCallCount(), 0u);
}

// A map's script that imports a large dialogue table as it loads: compiling it is held to a
// byte bound instead of charged to the budget the map's own functions need, so its
// initialisation and entrance still run; a module past the bound is named with its size, and the
// map's own functions still run without it.
TEST_F(ScriptHandlerTest, ALargeModuleImportedAsAMapLoadsLeavesTheMapItsBudget) {
    // The first size is below the bound of 1,048,576 bytes and the second 100,000 above it. At 76
    // bytes a line, 640,000 bytes make about 8,400 lines, which is why more than 7,000 are
    // expected below.
    const struct {
        size_t moduleBytes;
        bool imported;
    } cases[] = {
        {640000, true},
        {ScriptSandbox::kFileLoadCompileBytes + 100000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moduleBytes);
        RecordingErrorSink sink;
        std::string table = "lines = {\n";
        while (table.size() < c.moduleBytes)
            table += "  'A line of the dialogue, about as long as a text box shows in one line.',\n";
        table += "}\n";
        mFolder.write("Dialogue.lua", table);
        mFolder.write("Village.lua", "import('Dialogue.lua')\n"
                                     "function onInitialize(map) initialized = lines and #lines or 0 end\n"
                                     "function onEntrance(map, name) entered = name end\n");
        ScriptHandler::loadScript("Unused.lua");
        ScopedGameStep step;
        // Loading and both functions share this one budget, so compiling that was charged to it
        // could leave too little for them.
        ScriptSandbox::beginOwnBudget();
        ScriptHandler::loadScript("Village.lua");
        ScriptHandler handler(nullptr);
        KFArray entrance;
        entrance.addObject(KFString("map"));
        entrance.addObject(KFString("east"));
        EXPECT_TRUE(handler.callFunction("onInitialize", &entrance, nullptr, false));
        EXPECT_TRUE(handler.callFunction("onEntrance", &entrance, nullptr, false));
        ScriptSandbox::endOwnBudget();
        // A call that had to wait would have answered true as well, so the true above is not
        // enough: nothing may be waiting, and entered must already be set.
        EXPECT_EQ(ScriptHandler::waitingCallCount(), 0u) << sink.joined();
        EXPECT_EQ(luaString("entered"), "east") << sink.joined();
        if (c.imported) {
            EXPECT_GT(luaNumber("initialized"), 7000) << sink.joined();
            EXPECT_TRUE(sink.reports.empty()) << sink.joined();
        } else {
            EXPECT_EQ(luaNumber("initialized"), 0);
            ASSERT_EQ(sink.reports.size(), 1u) << sink.joined();
            EXPECT_NE(sink.reports[0].find("Dialogue.lua holds " +
                                           std::string(ScriptSandbox::groupedCount(table.size()).cString()) +
                                           " bytes of Lua"),
                      std::string::npos)
                << sink.reports[0];
            EXPECT_NE(sink.reports[0].find("at most 1,048,576 bytes"), std::string::npos) << sink.reports[0];
        }
    }
}
