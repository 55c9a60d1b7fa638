#include "game/flow/ScriptSandbox.h"

#include <lua.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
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
double sCallStartedCPU = -1;
double sConvertedBytes = 0;
std::vector<lua_State*> sRetiredStates;

// Scripts allocate in place of looping; a byte weighs this fraction of an instruction.
const double kAllocationWeight = 1.0 / 64;
// A matcher step or a moved table slot is cheaper than a virtual-machine instruction.
const double kLibraryStepWeight = 1.0 / 16;
const double kCPUSecondsPerCall = 1.0;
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

// Raises once the running call has spent a second of thread CPU time. The clock is read from
// the first hook or engine function of a call on, so short calls never pay for it.
void checkClock(lua_State* state) {
    double now = threadCPUSeconds();
    if (sCallStartedCPU < 0)
        sCallStartedCPU = now;
    else if (now - sCallStartedCPU > kCPUSecondsPerCall)
        raiseOverrun(state, "script ran past its time budget");
}

void countInstructions(lua_State* state, lua_Debug*) {
    if (sDepth == 0)
        return;
    if (sOverrun)
        raiseOverrun(state, "script ran past its budget");
    sWork += lua_gethookcount(state);
    if (sWork > sBudget)
        raiseOverrun(state, "script ran past its instruction budget");
    checkClock(state);
    if (lua_gethookcount(state) != int(ScriptSandbox::kHookInterval))
        lua_sethook(state, countInstructions, LUA_MASKCOUNT, ScriptSandbox::kHookInterval);
}

// The call stack that led to an error, written after the message; the scripts themselves
// get no debug library.
int tracebackHandler(lua_State* state) {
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
            return luaL_error(state, "pattern too complex");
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
        return luaL_error(state, "string.rep result too large");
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
    KFData* text = path.isNull() ? nullptr : ScriptSandbox::readScriptFile(path);
    if (!text)
        return luaL_error(state, "module '%s' not found in the resource folders", name);
    KFString chunkName = KFString::stringWithFormat("@%s", fileName.cString());
    int status = ScriptSandbox::loadText(state, static_cast<const char*>(text->bytes()), text->length(),
                                         chunkName.cString());
    text->release();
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

// An engine function (the light userdata upvalue) called from a script: its time and the
// work charged while it ran are the script's, so both budgets are checked on its return.
int engineFunctionGate(lua_State* state) {
    lua_CFunction function = reinterpret_cast<lua_CFunction>(lua_touserdata(state, lua_upvalueindex(1)));
    if (sDepth > 0 && sCallStartedCPU < 0)
        sCallStartedCPU = threadCPUSeconds();
    int results = function(state);
    if (sDepth > 0) {
        if (sOverrun || sWork > sBudget)
            raiseOverrun(state, "script work past its instruction budget");
        checkClock(state);
    }
    return results;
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
    ScriptSandbox::report(source, "script memory stays full after a collection; scripts of this state are refused");
    return false;
}

int panic(lua_State* state) {
    ScriptSandbox::report("script engine", lua_tostring(state, -1));
    return 0;
}

} // namespace

void ScriptSandbox::setInstructionBudget(u32 instructions) {
    sBudget = instructions;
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
        report(source, "scripts nested too deeply");
        return false;
    }
    if (sDepth == 0) {
        sWork = 0;
        sOverrun = false;
        sOverrunReported = false;
        sCallStartedCPU = -1;
        sConvertedBytes = 0;
    }
    if (state && !admitState(state, source))
        return false;
    sDepth++;
    return true;
}

void ScriptSandbox::leaveCall() {
    if (sDepth > 0)
        sDepth--;
    if (sDepth > 0)
        return;
    std::vector<lua_State*> retired;
    retired.swap(sRetiredStates);
    for (lua_State* state : retired)
        closeNow(state);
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
    return luaL_loadbuffer(state, bytes, length, chunkName);
}

KFString ScriptSandbox::resolveScriptResource(const KFString& name) {
    if (name.byteLength() == 0 || name.isAbsolutePath("/") || !KFEnvironment::isContainedResourceName(name))
        return KFString();
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(name);
    // The environment answers with the name itself when no resource folder holds it, which
    // would reach the working folder.
    if (path.isNull() || path.isEqualToString(name))
        return KFString();
    bool isDirectory = false;
    if (!KFFileSystem::sharedFileSystem()->fileExists(path, &isDirectory) || isDirectory)
        return KFString();
    return path;
}

KFData* ScriptSandbox::readScriptFile(const KFString& path) {
    return KFFileSystem::sharedFileSystem()->readFile(path, false, nullptr);
}

void ScriptSandbox::report(const KFString& source, const char* message) {
    if (sOverrun) {
        if (sOverrunReported)
            return;
        sOverrunReported = true;
    }
    ScriptErrorSink::report(KFString::stringWithFormat("%s: %s", source.cString() ? source.cString() : "?",
                                                       message ? message : "(no message)"));
}

void ScriptSandbox::chargeWork(lua_State* state, double units) {
    if (sDepth == 0)
        return;
    sWork += units * kLibraryStepWeight;
    if (sWork > sBudget || !std::isfinite(sWork))
        raiseOverrun(state, "script work past its instruction budget");
}

void ScriptSandbox::chargeConversion(lua_State* state, double bytes) {
    if (sDepth == 0)
        return;
    bytes += kConvertedObjectBytes;
    sConvertedBytes += bytes;
    if (sConvertedBytes > kConvertedBytesPerCall)
        luaL_error(state, "script handed the engine more than %d MiB in one call", int(kConvertedBytesPerCall) >> 20);
    chargeWork(state, bytes);
}

void ScriptSandbox::registerEngineFunction(lua_State* state, const char* name, lua_CFunction function) {
    lua_pushlightuserdata(state, reinterpret_cast<void*>(function));
    lua_pushcclosure(state, engineFunctionGate, 1);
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
