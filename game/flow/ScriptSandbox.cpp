#include "game/flow/ScriptSandbox.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/KolvexApplication.h"
#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFRef.h"
#include "game/flow/ScriptErrorSink.h"

namespace {

// What one state may hold; the allocator refuses growth past the cap, which Lua turns into
// a memory error of the running call.
struct StateMemory {
    size_t used;
    // Growth was refused since the last check: the state may hold garbage that Lua's
    // incremental collector never reaches while every allocation fails.
    bool refused;
    // Still full after a full collection: the state runs no more scripts.
    bool full;
    // A full collection runs: what little it allocates must not fail.
    bool collecting;
};

// The running engine call: how deep calls nest, what the outermost one has used, and the
// states replaced while it ran.
u32 sDepth = 0;
double sBudget = ScriptSandbox::kInstructionBudget;
double sWork = 0;
bool sOverrun = false;
bool sOverrunReported = false;
// Reports made since the outermost call began.
u32 sCallReports = 0;
double sConvertedBytes = 0;
// The CPU time of the running outermost call that was the scripts' own: the clock stops while
// an engine function runs and starts again when it calls back into a script or returns.
double sScriptSeconds = 0;
// When the scripts' side last resumed; negative until the clock is first read (so short
// calls never read it).
double sResumedAt = -1;
bool sInEngine = false;
// Whether an engine function ran at each nesting depth when the call at that depth began.
bool sInEngineAtDepth[ScriptSandbox::kNestingCap + 1];
// The game step running now, if any: what its calls have used together.
bool sInStep = false;
double sStepWork = 0;
double sStepSeconds = 0;
bool sStepRefusalReported = false;
ScriptSandbox::StepStart sStepStart = nullptr;
// Bytes a script file's load may still compile; negative outside a load.
double sFileLoadBytesLeft = -1;
// The counts of the steps whose map openings run on a budget of their own, innermost last.
struct SavedStep {
    double work;
    double seconds;
    bool refusalReported;
};
std::vector<SavedStep> sSavedSteps;
// The limits of the running outermost call: its own, or what its step has left.
double sCallBudget = ScriptSandbox::kInstructionBudget;
double sCallSeconds = 1.0;
std::vector<lua_State*> sRetiredStates;

// Scripts allocate in place of looping; a byte weighs this fraction of an instruction.
const double kAllocationWeight = 1.0 / 64;
// A matcher step or a moved table slot is cheaper than a virtual-machine instruction.
const double kLibraryStepWeight = 1.0 / 16;
const double kCPUSecondsPerCall = 1.0;
// Library work in C, in matcher steps (kLibraryStepWeight of an instruction), each weighed by
// its time against the virtual machine's instructions: a comparison of table.sort (plus the
// bytes of two strings), an entry of table.concat (plus its separator), and a byte of text
// compiled (a line of its own costs the compiler about 16 instructions' time).
const double kComparisonUnits = 64;
const double kConcatEntryUnits = 80;
const double kCompiledByteUnits = 256;
// The engine's side of a call is not timed as the script's: each engine function a script
// calls, and inside a game step each call the engine makes into scripts, is charged as this
// many instructions, so neither a loop over engine functions nor a pile of small calls can
// hold a call or a step for long.
const double kEngineCallInstructions = ScriptSandbox::kEngineCallInstructions;
const double kStepCallInstructions = ScriptSandbox::kStepCallInstructions;
const size_t kStringRepCap = 16u << 20;
// Engine objects a script makes by handing values over: the bytes of strings and a share for
// every object and table entry.
const double kConvertedObjectBytes = 32;
const double kConvertedBytesPerCall = 16u << 20;

const char* const kLoadedKey = "kvx.loaded";
// Stands in package.loaded for a module that is running, to catch a module requiring itself.
char sLoadingSentinel;
const char* const kPathKey = "kvx.path";

double threadCPUSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

ScriptSandbox::CPUClock sClock = threadCPUSeconds;

// Adds the scripts' time since they last resumed, and restarts the count from now.
void chargeScriptTime(double now) {
    if (!sInEngine && sResumedAt >= 0)
        sScriptSeconds += now - sResumedAt;
    sResumedAt = now;
}

void* allocate(void* context, void* block, size_t oldSize, size_t newSize) {
    StateMemory* memory = static_cast<StateMemory*>(context);
    if (newSize == 0) {
        std::free(block);
        memory->used -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && !memory->collecting && memory->used - oldSize + newSize > ScriptSandbox::kMemoryCap) {
        memory->refused = true;
        return nullptr;
    }
    void* grown = std::realloc(block, newSize);
    if (!grown)
        return nullptr;
    memory->used = memory->used - oldSize + newSize;
    if (sDepth > 0 && newSize > oldSize)
        sWork += double(newSize - oldSize) * kAllocationWeight;
    return grown;
}

StateMemory* memoryOf(lua_State* state) {
    void* context = nullptr;
    lua_getallocf(state, &context);
    return static_cast<StateMemory*>(context);
}

void closeNow(lua_State* state) {
    StateMemory* memory = memoryOf(state);
    lua_close(state);
    delete memory;
}

[[noreturn]] void raiseOverrun(lua_State* state, const char* what) {
    sOverrun = true;
    // Every further instruction checks again, so a pcall around the loop cannot hold on.
    lua_sethook(state, lua_gethook(state), LUA_MASKCOUNT, 1);
    luaL_error(state, "%s", what);
    std::abort();
}

// The instruction budget's overrun, with the budget the call had: its own, or what its game
// step had left.
[[noreturn]] void raiseOverrunOfBudget(lua_State* state, const char* what) {
    char message[256];
    bool shared = sInStep && sCallBudget < sBudget;
    std::snprintf(message, sizeof message, "%s of %s instructions%s", what,
                  ScriptSandbox::groupedCount(u64(std::max(0.0, sCallBudget))).cString(),
                  shared ? " (what its game step had left)" : "");
    raiseOverrun(state, message);
}

// Raises once the running call's scripts have spent their second of thread CPU time. The
// clock is read from the first hook or engine function of a call on, so short calls never
// pay for it. Only scripts run hooks: one that finds the clock stopped follows an engine
// function that ended by raising an error, and starts it again.
void checkClock(lua_State* state) {
    double now = sClock();
    chargeScriptTime(now);
    sInEngine = false;
    if (sScriptSeconds > sCallSeconds)
        raiseOverrun(state, "script ran past its time budget of 1 s of CPU time a call (or what its game step had "
                            "left); split the work over steps with performFunctionAfterDelay");
}

void countInstructions(lua_State* state, lua_Debug*) {
    if (sDepth == 0)
        return;
    if (sOverrun)
        raiseOverrun(state, "script ran past its budget");
    sWork += lua_gethookcount(state);
    if (sWork > sCallBudget)
        raiseOverrunOfBudget(state, "script ran past its instruction budget");
    checkClock(state);
    if (lua_gethookcount(state) != int(ScriptSandbox::kHookInterval))
        lua_sethook(state, countInstructions, LUA_MASKCOUNT, ScriptSandbox::kHookInterval);
}

// The call stack that led to an error, written after the message; the scripts themselves
// get no debug library.
int tracebackHandler(lua_State* state) {
    // A message of megabytes is copied once more below: the garbage that made it (a
    // string.rep's partial buffers) goes first, so the copy fits where the message did.
    if (lua_type(state, 1) == LUA_TSTRING && lua_objlen(state, 1) > ScriptErrorSink::kReportCap)
        lua_gc(state, LUA_GCCOLLECT, 0);
    if (!lua_isstring(state, 1))
        lua_pushfstring(state, "(error object is a %s value)", luaL_typename(state, 1));
    else
        lua_pushvalue(state, 1);
    luaL_Buffer buffer;
    luaL_buffinit(state, &buffer);
    luaL_addvalue(&buffer);
    luaL_addstring(&buffer, "\nstack traceback:");
    lua_Debug frame;
    for (int level = 1; level <= 12 && lua_getstack(state, level, &frame); level++) {
        lua_getinfo(state, "Sln", &frame);
        if (frame.currentline > 0)
            lua_pushfstring(state, "\n\t%s:%d:", frame.short_src, frame.currentline);
        else
            lua_pushfstring(state, "\n\t%s:", frame.short_src);
        luaL_addvalue(&buffer);
        if (frame.name)
            lua_pushfstring(state, " in %s '%s'", *frame.namewhat ? frame.namewhat : "function", frame.name);
        else
            lua_pushliteral(state, " in ?");
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
    return 1;
}

// --- Library functions replaced or guarded -------------------------------------------------

int loadString(lua_State* state) {
    size_t length = 0;
    const char* text = luaL_checklstring(state, 1, &length);
    const char* chunkName = luaL_optstring(state, 2, text);
    if (ScriptSandbox::loadText(state, text, length, chunkName) == 0)
        return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

// `load` with a reader function: the pieces are gathered first, so the text check sees the
// chunk's first byte whatever the reader does.
int loadPieces(lua_State* state) {
    luaL_checktype(state, 1, LUA_TFUNCTION);
    const char* chunkName = luaL_optstring(state, 2, "=(load)");
    lua_settop(state, 2);
    luaL_Buffer buffer;
    luaL_buffinit(state, &buffer);
    for (;;) {
        lua_pushvalue(state, 1);
        lua_call(state, 0, 1);
        if (lua_isnil(state, -1) || (lua_isstring(state, -1) && lua_objlen(state, -1) == 0)) {
            lua_pop(state, 1);
            break;
        }
        if (!lua_isstring(state, -1))
            return luaL_error(state, "reader function must return a string");
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
    size_t length = 0;
    const char* text = lua_tolstring(state, -1, &length);
    if (ScriptSandbox::loadText(state, text, length, chunkName) == 0)
        return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

// Worst-case work and recursion depth of Lua 5.1's matcher for a pattern over a subject of
// n bytes. Each quantified item that is followed by more pattern may try every length of
// its run, so it multiplies the work by n + 1 ("?" by 2); one that ends the pattern only
// scans its run. Unanchored searches try every start.
struct PatternCost {
    double work;
    u32 depth;
};

size_t skipSet(const char* p, size_t i, size_t m) {
    // i is just past "["; the first character never closes the set.
    if (i < m && p[i] == '^')
        i++;
    do {
        if (i >= m)
            return m;
        if (p[i++] == '%' && i < m)
            i++;
    } while (i < m && p[i] != ']');
    return i < m ? i + 1 : m;
}

bool onlyClosingCaptures(const char* p, size_t i, size_t m) {
    for (; i < m; i++) {
        if (p[i] != ')')
            return false;
    }
    return true;
}

PatternCost patternCost(const char* p, size_t n, bool anchorAllowed) {
    size_t m = std::strlen(p);
    double subject = double(n) + 1;
    bool anchored = anchorAllowed && m > 0 && p[0] == '^';
    double factor = 1;
    u32 depth = 0;
    size_t i = anchored ? 1 : 0;
    while (i < m) {
        char c = p[i];
        if (c == '(') {
            depth++;
            i++;
            continue;
        }
        if (c == ')' || (c == '$' && i + 1 == m)) {
            i++;
            continue;
        }
        if (c == '%' && i + 1 < m) {
            char e = p[i + 1];
            if (e == 'b') {
                factor *= subject;
                i += 4;
                continue;
            }
            if (e == 'f') {
                i = i + 2 < m && p[i + 2] == '[' ? skipSet(p, i + 3, m) : i + 2;
                continue;
            }
            if (e >= '0' && e <= '9')
                factor *= subject;
            i += 2;
        } else if (c == '[') {
            i = skipSet(p, i + 1, m);
        } else {
            i++;
        }
        if (i < m && std::strchr("?*+-", p[i])) {
            depth++;
            if (p[i] == '?')
                factor *= 2;
            else if (!onlyClosingCaptures(p, i + 1, m))
                factor *= subject;
            i++;
        }
    }
    double starts = anchored ? 1 : subject;
    double items = double(m) + 1;
    return {starts * factor * items + subject * items, depth};
}

bool isPlainPattern(const char* p) {
    return std::strpbrk(p, "^$*+?.([%-") == nullptr;
}

// Checks and charges a pattern call before handing it to the library function held as the
// closure's first upvalue. `plainArgument` is the index of find's "plain" flag (0: none).
int guardedMatch(lua_State* state, bool anchorAllowed, int plainArgument) {
    size_t n = 0, m = 0;
    luaL_checklstring(state, 1, &n);
    const char* pattern = luaL_checklstring(state, 2, &m);
    bool plain = (plainArgument > 0 && lua_toboolean(state, plainArgument)) || isPlainPattern(pattern);
    if (plain) {
        ScriptSandbox::chargeWork(state, m <= n ? double(n - m + 1) * double(m) : 0);
    } else {
        PatternCost cost = patternCost(pattern, n, anchorAllowed);
        if (cost.depth > ScriptSandbox::kPatternDepthCap)
            return luaL_error(state, "pattern too complex: more than %d repeated or captured items",
                              int(ScriptSandbox::kPatternDepthCap));
        ScriptSandbox::chargeWork(state, cost.work);
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

int guardedFind(lua_State* state) {
    return guardedMatch(state, true, 4);
}

int guardedMatchOrSubstitute(lua_State* state) {
    return guardedMatch(state, true, 0);
}

int guardedIterate(lua_State* state) {
    return guardedMatch(state, false, 0);
}

int guardedRepeat(lua_State* state) {
    size_t length = 0;
    luaL_checklstring(state, 1, &length);
    lua_Integer count = luaL_checkinteger(state, 2);
    if (length == 0 || count <= 0) {
        lua_pushliteral(state, "");
        return 1;
    }
    if (double(length) * double(count) > double(kStringRepCap))
        return luaL_error(state, "string.rep result too large: %.0f bytes, past the %d MiB it makes at most",
                          double(length) * double(count), int(kStringRepCap >> 20));
    ScriptSandbox::chargeWork(state, double(length) * double(count));
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    return 1;
}

// A script's own error handler runs where the error was raised. For an error the count hook
// raised, Lua runs it inside the hook, with hooks off, where no budget could end it; so once
// the call's budget is spent no handler runs again and the message passes through as is.
int guardedErrorHandler(lua_State* state) {
    if (sOverrun)
        return 1;
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    return 1;
}

int guardedProtectedCall(lua_State* state) {
    luaL_checkany(state, 2);
    lua_settop(state, 2);
    lua_pushcclosure(state, guardedErrorHandler, 1);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, 2, LUA_MULTRET);
    return lua_gettop(state);
}

// table.insert and table.remove shift every element after the position.
int guardedShift(lua_State* state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    ScriptSandbox::chargeWork(state, double(lua_objlen(state, 1)));
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

// table.sort compares in C, where no hook counts: every comparison goes through this closure
// (upvalue 1: the script's comparator, or nil for Lua's own order), which charges it, and
// for strings the bytes it may compare, before it runs.
int chargedComparison(lua_State* state) {
    double units = kComparisonUnits;
    if (lua_type(state, 1) == LUA_TSTRING && lua_type(state, 2) == LUA_TSTRING)
        units += double(std::min(lua_objlen(state, 1), lua_objlen(state, 2)));
    ScriptSandbox::chargeWork(state, units);
    if (lua_isnil(state, lua_upvalueindex(1))) {
        lua_pushboolean(state, lua_lessthan(state, 1, 2));
        return 1;
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, 2, 1);
    return 1;
}

int guardedSort(lua_State* state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    if (!lua_isnoneornil(state, 2))
        luaL_checktype(state, 2, LUA_TFUNCTION);
    lua_settop(state, 2);
    lua_pushcclosure(state, chargedComparison, 1);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, 2, 0);
    return 0;
}

// table.concat walks its range in C: each entry and separator is charged before it runs.
int guardedConcat(lua_State* state) {
    size_t separator = 0;
    luaL_optlstring(state, 2, "", &separator);
    luaL_checktype(state, 1, LUA_TTABLE);
    double first = luaL_optnumber(state, 3, 1);
    double last = lua_isnoneornil(state, 4) ? double(lua_objlen(state, 1)) : luaL_checknumber(state, 4);
    if (last >= first)
        ScriptSandbox::chargeWork(state, (last - first + 1) * (kConcatEntryUnits + double(separator)));
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    return 1;
}

// A full collection walks the whole heap.
int guardedCollect(lua_State* state) {
    ScriptSandbox::chargeWork(state, double(ScriptSandbox::memoryInUse(state)) / 8);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

// Modules by name: "a.b" is the resource "a/b.lua". Each runs once per state; its result
// (true when it returned nothing) is kept under its name.
int requireModule(lua_State* state) {
    const char* name = luaL_checkstring(state, 1);
    lua_settop(state, 1);
    lua_getfield(state, LUA_REGISTRYINDEX, kLoadedKey);
    lua_getfield(state, 2, name);
    if (lua_toboolean(state, -1)) {
        if (lua_touserdata(state, -1) == &sLoadingSentinel)
            return luaL_error(state, "loop or previous error loading module '%s'", name);
        return 1;
    }
    lua_pop(state, 1);
    KFString fileName = KFString(name).stringByReplacingOccurrencesOfString(".", "/").stringByAppendingString(".lua");
    KFString path = ScriptSandbox::resolveScriptResource(fileName);
    auto text = KFRef<KFData>::adopt(path.isNull() ? nullptr : ScriptSandbox::readScriptFile(path));
    if (!text)
        return luaL_error(state, "module '%s' not found in the resource folders", name);
    KFString chunkName = KFString::stringWithFormat("@%s", fileName.cString());
    int status = ScriptSandbox::loadText(state, static_cast<const char*>(text->bytes()), text->length(),
                                         chunkName.cString());
    text = nullptr;
    if (status != 0)
        return lua_error(state);
    lua_pushlightuserdata(state, &sLoadingSentinel);
    lua_setfield(state, 2, name);
    lua_pushstring(state, name);
    lua_call(state, 1, 1);
    if (!lua_isnil(state, -1))
        lua_setfield(state, 2, name);
    lua_getfield(state, 2, name);
    if (lua_touserdata(state, -1) == &sLoadingSentinel) {
        lua_pushboolean(state, 1);
        lua_pushvalue(state, -1);
        lua_setfield(state, 2, name);
    }
    return 1;
}

// Runs the engine function (its light userdata upvalue) for the gate, which calls it protected.
int runEngineFunction(lua_State* state) {
    lua_CFunction function = reinterpret_cast<lua_CFunction>(lua_touserdata(state, lua_upvalueindex(1)));
    return function(state);
}

// An engine function (upvalue 1; upvalue 2 runs it; upvalue 3 is its charge besides the fixed
// count) called from a script. The work charged
// while it ran is the script's; its own CPU time is not (the engine's functions are bounded
// by their own limits), though the scripts it calls back are. It runs protected, so that one
// ending with an error (a refusal a script's pcall catches) is charged as one that returns;
// both budgets are checked, then its error goes on to the script.
int engineFunctionGate(lua_State* state) {
    if (sDepth == 0) {
        lua_CFunction function = reinterpret_cast<lua_CFunction>(lua_touserdata(state, lua_upvalueindex(1)));
        return function(state);
    }
    chargeScriptTime(sClock());
    sInEngine = true;
    lua_pushvalue(state, lua_upvalueindex(2));
    lua_insert(state, 1);
    int status = lua_pcall(state, lua_gettop(state) - 1, LUA_MULTRET, 0);
    sWork += kEngineCallInstructions + lua_tonumber(state, lua_upvalueindex(3));
    sInEngine = false;
    sResumedAt = sClock();
    if (sOverrun || sWork > sCallBudget)
        raiseOverrunOfBudget(state, "script work past its instruction budget");
    checkClock(state);
    if (status != 0)
        return lua_error(state);
    return lua_gettop(state);
}

// --- Building a state ----------------------------------------------------------------------

void openLibrary(lua_State* state, lua_CFunction open, const char* name) {
    lua_pushcfunction(state, open);
    lua_pushstring(state, name);
    lua_call(state, 1, 0);
}

void wrapField(lua_State* state, const char* table, const char* name, lua_CFunction guard) {
    lua_getglobal(state, table);
    lua_getfield(state, -1, name);
    lua_pushcclosure(state, guard, 1);
    lua_setfield(state, -2, name);
    lua_pop(state, 1);
}

void removeField(lua_State* state, const char* table, const char* name) {
    lua_getglobal(state, table);
    lua_pushnil(state);
    lua_setfield(state, -2, name);
    lua_pop(state, 1);
}

// The package table holds the module search entries (one ";<folder>/?.lua" per resource
// folder, in order) and the loaded modules; require itself reads neither from the script's
// side, so a script cannot point it elsewhere.
void buildPackage(lua_State* state) {
    KFString path("");
    KFArray folders = KFEnvironment::sharedEnvironment()->searchPaths();
    for (u32 i = 0; i < folders.count(); i++) {
        KFString folder = folders.objectAtIndex(i)->description();
        path = path.stringByAppendingString(
            KFString::stringWithFormat(";%s/?.lua", folder.cString() ? folder.cString() : ""));
    }
    lua_newtable(state);
    lua_pushlstring(state, path.cString() ? path.cString() : "", path.byteLength());
    lua_pushvalue(state, -1);
    lua_setfield(state, LUA_REGISTRYINDEX, kPathKey);
    lua_setfield(state, -2, "path");
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_setfield(state, LUA_REGISTRYINDEX, kLoadedKey);
    lua_setfield(state, -2, "loaded");
    lua_setglobal(state, "package");
    lua_register(state, "require", requireModule);
}

int buildState(lua_State* state) {
    openLibrary(state, luaopen_base, "");
    openLibrary(state, luaopen_table, LUA_TABLIBNAME);
    openLibrary(state, luaopen_string, LUA_STRLIBNAME);
    openLibrary(state, luaopen_math, LUA_MATHLIBNAME);
    // Files are reached only through require and the game's "import"; a finalizer could
    // run code while the state closes, outside every budget.
    for (const char* name : {"dofile", "loadfile", "newproxy"}) {
        lua_pushnil(state);
        lua_setglobal(state, name);
    }
    lua_register(state, "loadstring", loadString);
    lua_register(state, "load", loadPieces);
    removeField(state, "string", "dump");
    removeField(state, "table", "maxn");
    wrapField(state, "string", "find", guardedFind);
    wrapField(state, "string", "match", guardedMatchOrSubstitute);
    wrapField(state, "string", "gsub", guardedMatchOrSubstitute);
    wrapField(state, "string", "gmatch", guardedIterate);
    wrapField(state, "string", "rep", guardedRepeat);
    wrapField(state, "table", "insert", guardedShift);
    wrapField(state, "table", "remove", guardedShift);
    wrapField(state, "table", "sort", guardedSort);
    wrapField(state, "table", "concat", guardedConcat);
    lua_getglobal(state, "string");
    lua_getfield(state, -1, "gmatch");
    lua_setfield(state, -2, "gfind");
    lua_pop(state, 1);
    wrapField(state, "_G", "collectgarbage", guardedCollect);
    wrapField(state, "_G", "xpcall", guardedProtectedCall);
    buildPackage(state);
    lua_pushlightuserdata(state, reinterpret_cast<void*>(tracebackHandler));
    lua_pushcfunction(state, tracebackHandler);
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_settop(state, 0);
    return 0;
}

// Keeps a work function (the light userdata at 1) in the registry under its own address.
int keepWork(lua_State* state) {
    lua_CFunction work = reinterpret_cast<lua_CFunction>(lua_touserdata(state, 1));
    lua_pushlightuserdata(state, reinterpret_cast<void*>(work));
    lua_pushcfunction(state, work);
    lua_rawset(state, LUA_REGISTRYINDEX);
    return 0;
}

// After a refused allocation the state collects fully before it runs scripts again; one that
// stays full is reported once and runs nothing more.
bool admitState(lua_State* state, const KFString& source) {
    StateMemory* memory = memoryOf(state);
    if (memory->full)
        return false;
    if (!memory->refused)
        return true;
    memory->refused = false;
    // A protected call would itself need memory the state may not have; the collection
    // allocates little (a shrunk string table) and frees first.
    memory->collecting = true;
    lua_gc(state, LUA_GCCOLLECT, 0);
    memory->collecting = false;
    if (memory->used <= ScriptSandbox::kMemoryCap - ScriptSandbox::kMemoryReserve)
        return true;
    memory->full = true;
    ScriptSandbox::report(source, "script memory stays full after a collection (a state holds at most 64 MiB); scripts "
                                  "of this state are refused until a map with another script file opens");
    return false;
}

// Inside a game step, once its calls together have used a call's budget of instructions or
// of CPU time, the step runs no more scripts.
bool stepIsSpent() {
    return sInStep && (sStepWork >= sBudget || sStepSeconds >= kCPUSecondsPerCall || !std::isfinite(sStepWork));
}

int panic(lua_State* state) {
    ScriptSandbox::report("script engine", lua_tostring(state, -1));
    return 0;
}

} // namespace

void ScriptSandbox::setInstructionBudget(u32 instructions) {
    sBudget = instructions;
}

u32 ScriptSandbox::instructionBudget() {
    return u32(sBudget);
}

lua_State* ScriptSandbox::newState() {
    StateMemory* memory = new StateMemory{0, false, false, false};
    lua_State* state = lua_newstate(allocate, memory);
    if (!state) {
        delete memory;
        return nullptr;
    }
    lua_atpanic(state, panic);
    if (lua_cpcall(state, buildState, nullptr) != 0) {
        report("script engine", lua_tostring(state, -1));
        closeNow(state);
        return nullptr;
    }
    lua_sethook(state, countInstructions, LUA_MASKCOUNT, kHookInterval);
    return state;
}

void ScriptSandbox::retireState(lua_State* state) {
    if (!state)
        return;
    if (sDepth == 0)
        closeNow(state);
    else
        sRetiredStates.push_back(state);
}

u32 ScriptSandbox::memoryInUse(lua_State* state) {
    return u32(memoryOf(state)->used);
}

bool ScriptSandbox::enterCall(const KFString& source, lua_State* state) {
    if (sDepth >= kNestingCap) {
        report(source, "scripts nested too deeply: more than 32 engine and script calls inside one another");
        return false;
    }
    if (sDepth == 0) {
        if (stepIsSpent()) {
            if (!sStepRefusalReported) {
                sStepRefusalReported = true;
                ScriptErrorSink::report(KFString::stringWithFormat(
                    "%s: the scripts of this game step spent its budget; its further script calls are refused",
                    source.cString() ? source.cString() : "?"));
            }
            return false;
        }
        sWork = 0;
        sOverrun = false;
        sOverrunReported = false;
        sCallReports = 0;
        sConvertedBytes = 0;
        sScriptSeconds = 0;
        sResumedAt = -1;
        sInEngine = false;
        sCallBudget = sInStep ? sBudget - sStepWork : sBudget;
        sCallSeconds = sInStep ? kCPUSecondsPerCall - sStepSeconds : kCPUSecondsPerCall;
    }
    if (state && !admitState(state, source))
        return false;
    if (sDepth > 0) {
        // Called back from the engine: the scripts' clock runs again (read lazily).
        sInEngineAtDepth[sDepth] = sInEngine;
        if (sInEngine) {
            sInEngine = false;
            sResumedAt = -1;
        }
    }
    sDepth++;
    return true;
}

void ScriptSandbox::leaveCall() {
    if (sDepth > 0)
        sDepth--;
    double now = !sInEngine && sResumedAt >= 0 ? sClock() : -1;
    if (now >= 0)
        sScriptSeconds += now - sResumedAt;
    if (sDepth > 0) {
        // Back in the engine function (or engine code) that made the call.
        sInEngine = sInEngineAtDepth[sDepth];
        sResumedAt = now;
        return;
    }
    sInEngine = false;
    sResumedAt = -1;
    if (sInStep) {
        // A refused charge was never done: the call counts up to what it was allowed.
        sStepWork += std::min(sWork, sCallBudget) + kStepCallInstructions;
        sStepSeconds += sScriptSeconds;
    }
    std::vector<lua_State*> retired;
    retired.swap(sRetiredStates);
    for (lua_State* state : retired)
        closeNow(state);
}

void ScriptSandbox::beginStep() {
    sInStep = true;
    sStepWork = 0;
    sStepSeconds = 0;
    sStepRefusalReported = false;
    if (sStepStart && sDepth == 0)
        sStepStart();
}

KFString ScriptSandbox::groupedCount(u64 count) {
    std::string digits = std::to_string(count);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return KFString(grouped.c_str());
}

void ScriptSandbox::setStepStart(StepStart start) {
    sStepStart = start;
}

bool ScriptSandbox::stepRefusesCalls() {
    return sDepth == 0 && stepIsSpent();
}

void ScriptSandbox::reportWaitingCalls(const KFString& source, bool dropped) {
    if (sStepRefusalReported)
        return;
    sStepRefusalReported = true;
    const char* name = source.cString() ? source.cString() : "?";
    if (dropped) {
        ScriptErrorSink::report(KFString::stringWithFormat(
            "%s: the scripts of this game step spent its budget and %u script calls already wait for a later "
            "step, the most that may wait; this call and the step's further ones are dropped",
            name, kWaitingCallCap));
        return;
    }
    ScriptErrorSink::report(KFString::stringWithFormat(
        "%s: the scripts of this game step spent its budget (%s instructions or 1 s of CPU time); this call and "
        "the step's further ones wait for the next step, in order",
        name, groupedCount(u64(sBudget)).cString()));
}

void ScriptSandbox::endStep() {
    sInStep = false;
}

void ScriptSandbox::beginOwnBudget() {
    sSavedSteps.push_back(SavedStep{sStepWork, sStepSeconds, sStepRefusalReported});
    sStepWork = 0;
    sStepSeconds = 0;
    sStepRefusalReported = false;
}

void ScriptSandbox::endOwnBudget() {
    if (sSavedSteps.empty())
        return;
    SavedStep saved = sSavedSteps.back();
    sSavedSteps.pop_back();
    sStepWork = saved.work;
    sStepSeconds = saved.seconds;
    sStepRefusalReported = saved.refusalReported;
}

double ScriptSandbox::stepWork() {
    return sStepWork;
}

double ScriptSandbox::callWork() {
    return sDepth > 0 ? sWork : 0;
}

double ScriptSandbox::callBudgetLeft() {
    return sDepth > 0 ? sCallBudget - sWork : sBudget;
}

void ScriptSandbox::setCPUClock(CPUClock clock) {
    sClock = clock ? clock : threadCPUSeconds;
}

u32 ScriptSandbox::callDepth() {
    return sDepth;
}

bool ScriptSandbox::runProtected(lua_State* state, lua_CFunction work, void* context, const KFString& source) {
    int base = lua_gettop(state);
    // lua_cpcall makes a new closure each time; a work function that ran once is kept in the
    // registry and called protected from there, so steady calls allocate nothing. The stack
    // has room for the two slots at the top level, and inside a script call growing it is
    // itself protected.
    if (!lua_checkstack(state, 2)) {
        report(source, "no room on the script stack");
        return false;
    }
    lua_pushlightuserdata(state, reinterpret_cast<void*>(work));
    lua_rawget(state, LUA_REGISTRYINDEX);
    int status;
    if (lua_isfunction(state, -1)) {
        lua_pushlightuserdata(state, context);
        status = lua_pcall(state, 1, 0, 0);
    } else {
        lua_pop(state, 1);
        status = lua_cpcall(state, work, context);
        if (status == 0)
            lua_cpcall(state, keepWork, reinterpret_cast<void*>(work));
    }
    if (status == 0)
        return true;
    report(source, lua_tostring(state, -1));
    lua_settop(state, base);
    return false;
}

bool ScriptSandbox::callWithTraceback(lua_State* state, int arguments, int results, const KFString& source) {
    int function = lua_gettop(state) - arguments;
    luaL_checkstack(state, 1, "no room for the message handler");
    lua_pushlightuserdata(state, reinterpret_cast<void*>(tracebackHandler));
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        lua_pushcfunction(state, tracebackHandler);
    }
    lua_insert(state, function);
    int status = lua_pcall(state, arguments, results, function);
    if (status != 0) {
        report(source, lua_tostring(state, -1));
        lua_settop(state, function - 1);
        return false;
    }
    lua_remove(state, function);
    return true;
}

int ScriptSandbox::loadText(lua_State* state, const char* bytes, size_t length, const char* chunkName) {
    // Lua 5.1 runs precompiled chunks without checking them.
    if (length > 0 && bytes[0] == LUA_SIGNATURE[0]) {
        lua_pushstring(state, "precompiled chunks are not accepted");
        return LUA_ERRSYNTAX;
    }
    // A file's load compiles within its byte bound, not its instructions.
    if (sFileLoadBytesLeft >= 0) {
        if (double(length) > sFileLoadBytesLeft) {
            const char* name = chunkName && (chunkName[0] == '@' || chunkName[0] == '=') ? chunkName + 1 : chunkName;
            lua_pushfstring(state, "%s holds %s bytes of Lua; a script file's load compiles at most %s bytes "
                                   "with what it imports (%s left): not run",
                            name ? name : "?", groupedCount(length).cString(),
                            groupedCount(kFileLoadCompileBytes).cString(), groupedCount(u64(sFileLoadBytesLeft)).cString());
            return LUA_ERRRUN;
        }
        sFileLoadBytesLeft -= double(length);
        return luaL_loadbuffer(state, bytes, length, chunkName);
    }
    // The compiler reads every byte in C, where no hook counts. Callers run between an engine
    // call's brackets, so a spent budget is an error code here rather than a raised error.
    if (sDepth > 0) {
        sWork += double(length) * kCompiledByteUnits * kLibraryStepWeight;
        if (sWork > sCallBudget || !std::isfinite(sWork)) {
            sOverrun = true;
            lua_sethook(state, lua_gethook(state), LUA_MASKCOUNT, 1);
            lua_pushfstring(state, "script work past its instruction budget of %s instructions: compiling %s bytes "
                                   "of Lua costs about %d a byte",
                            ScriptSandbox::groupedCount(u64(sCallBudget)).cString(),
                            ScriptSandbox::groupedCount(length).cString(),
                            int(kCompiledByteUnits * kLibraryStepWeight));
            return LUA_ERRRUN;
        }
    }
    return luaL_loadbuffer(state, bytes, length, chunkName);
}

void ScriptSandbox::beginFileLoad() {
    sFileLoadBytesLeft = kFileLoadCompileBytes;
}

void ScriptSandbox::endFileLoad() {
    sFileLoadBytesLeft = -1;
}

KFString ScriptSandbox::resolveScriptResource(const KFString& name) {
    if (name.byteLength() == 0 || name.isAbsolutePath("/") || !KFEnvironment::isContainedResourceName(name))
        return KFString();
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(name);
    // The environment answers with the name itself when no resource folder holds it, which
    // would reach the working folder.
    if (path.isNull() || path.isEqualToString(name))
        return KFString();
    // A link the lookup found that cannot be followed is the script all the same: its read
    // fails and names it, where passing over it would run another script and tell nobody.
    bool isDirectory = false;
    if (!KFFileSystem::isThereToRead(path, &isDirectory) || isDirectory)
        return KFString();
    return path;
}

KFData* ScriptSandbox::readScriptFile(const KFString& path) {
    return KFFileSystem::sharedFileSystem()->readFile(path, false, nullptr);
}

namespace {

// The file a script error was raised in: Lua starts the message of an error that a file's code
// raised with "<file>:<line>:"; code run from text (a tile's) is "[string ...]", an engine
// function's refusal has no place at all.
std::string placeOfError(const char* message) {
    const char* colon = message ? std::strchr(message, ':') : nullptr;
    if (!colon || colon == message || message[0] == '[') {
        return std::string();
    }
    size_t digits = std::strspn(colon + 1, "0123456789");
    return digits > 0 && colon[1 + digits] == ':' ? std::string(message, size_t(colon - message)) : std::string();
}

// A game script that compiles but fails as it runs (cut short at a function's end, so that a
// call finds no function, or a global nil) is damaged as surely as one that does not compile:
// the file the error arose in is named to the player, once in a run. It is not remembered as
// a failed file, so it is still read and runs what it can at the next map.
void nameFailingScriptFile(const char* message) {
    std::string place = placeOfError(message);
    if (place.empty()) {
        return;
    }
    KFString path = ScriptSandbox::resolveScriptResource(KFString(place.c_str()));
    if (path.isNull() || !KFFileSystem::isResourceFile(path)) {
        return;
    }
    static std::mutex lock;
    static std::set<std::string> named;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!named.insert(path.cString()).second) {
            return;
        }
    }
    if (KolvexApplication* application = KolvexApplication::existingSharedApplication()) {
        application->namedDamagedFileAlert(path);
    } else {
        std::fprintf(stderr, "kolvex: the script file \"%s\" failed as it ran: %s\n", place.c_str(), path.cString());
    }
}

} // namespace

void ScriptSandbox::report(const KFString& source, const char* message) {
    // A refusal of the budget is no fault of the file.
    if (!sOverrun) {
        nameFailingScriptFile(message);
    }
    if (sOverrun) {
        if (sOverrunReported)
            return;
        sOverrunReported = true;
    } else if (sDepth > 0) {
        // A call's last report slot says that the rest are left out, so a loop failing on every
        // turn leaves a few lines and its overrun, not one line a turn.
        if (sCallReports >= kReportsPerCall)
            return;
        if (++sCallReports == kReportsPerCall) {
            ScriptErrorSink::report(KFString::stringWithFormat("%s: further reports of this call are left out",
                                                               source.cString() ? source.cString() : "?"));
            return;
        }
    }
    // A script's message may be megabytes long: it is cut before it is copied.
    const char* text = message ? message : "(no message)";
    KFString cut = ScriptErrorSink::cutReport(text, std::strlen(text), ScriptErrorSink::kReportCap - 256);
    ScriptErrorSink::report(KFString::stringWithFormat("%s: %s", source.cString() ? source.cString() : "?",
                                                       cut.cString() ? cut.cString() : ""));
}

void ScriptSandbox::chargeWork(lua_State* state, double units) {
    if (sDepth == 0)
        return;
    sWork += units * kLibraryStepWeight;
    if (sWork > sCallBudget || !std::isfinite(sWork))
        raiseOverrunOfBudget(state, "script work past its instruction budget");
}

void ScriptSandbox::chargeConversion(lua_State* state, double bytes) {
    if (sDepth == 0)
        return;
    bytes += kConvertedObjectBytes;
    sConvertedBytes += bytes;
    if (sConvertedBytes > kConvertedBytesPerCall)
        luaL_error(state, "script handed the engine more than %d MiB of values in one call",
                   int(kConvertedBytesPerCall) >> 20);
    sWork += kConvertedValueInstructions;
    chargeWork(state, bytes);
}

void ScriptSandbox::chargeEngineWork(lua_State* state, double bytes, u32 screens, u32 objects) {
    if (sDepth == 0)
        return;
    sWork += double(screens) * kMadeScreenInstructions + double(objects) * kMadeObjectInstructions;
    chargeWork(state, bytes);
}

void ScriptSandbox::chargeInstructions(lua_State* state, double instructions) {
    if (sDepth == 0)
        return;
    sWork += instructions;
    if (sWork > sCallBudget || !std::isfinite(sWork))
        raiseOverrunOfBudget(state, "script work past its instruction budget");
}

void ScriptSandbox::registerEngineFunction(lua_State* state, const char* name, lua_CFunction function,
                                           u32 instructions) {
    lua_pushlightuserdata(state, reinterpret_cast<void*>(function));
    lua_pushlightuserdata(state, reinterpret_cast<void*>(function));
    lua_pushcclosure(state, runEngineFunction, 1);
    lua_pushnumber(state, lua_Number(instructions));
    lua_pushcclosure(state, engineFunctionGate, 3);
    lua_setglobal(state, name);
}

lua_CFunction ScriptSandbox::engineFunctionAt(lua_State* state, int index) {
    lua_CFunction function = lua_tocfunction(state, index);
    if (function != engineFunctionGate || !lua_getupvalue(state, index, 1))
        return function;
    function = reinterpret_cast<lua_CFunction>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    return function;
}
