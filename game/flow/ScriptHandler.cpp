#include "game/flow/ScriptHandler.h"

#include <lua.hpp>

#include <cstdio>
#include <deque>
#include <initializer_list>

#include "app/KolvexApplication.h"
#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"
#include "game/flow/ScriptFunctionLibrary.h"
#include "game/flow/ScriptObjectRegistry.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/ScriptValueConversion.h"
#include "game/rules/ExitAndWarpSpells.h"
#include "game/rules/GameVariables.h"
#include "game/world/WorldScripts.h"

namespace {

// The process-wide script state and the name it was built from.
KFString sCurrentScriptPath;
lua_State* sCurrentState = nullptr;

const char* bytesOf(const KFString& string) {
    return string.cString() ? string.cString() : "";
}

// Closes the outermost engine call when the scope ends, however the call went.
struct EngineCall {
    bool entered;
    EngineCall(const KFString& source, lua_State* state) : entered(ScriptSandbox::enterCall(source, state)) {}
    ~EngineCall() {
        if (entered)
            ScriptSandbox::leaveCall();
    }
};

// --- Running a file ------------------------------------------------------------------------

struct FileRun {
    KFData* text;
    const char* chunkName;
    bool syntaxError;
};

int runFileWork(lua_State* state) {
    FileRun* run = static_cast<FileRun*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    int status = ScriptSandbox::loadText(state, static_cast<const char*>(run->text->bytes()), run->text->length(),
                                         run->chunkName);
    if (status != 0) {
        run->syntaxError = status == LUA_ERRSYNTAX;
        return lua_error(state);
    }
    ScriptSandbox::callWithTraceback(state, 0, 0, run->chunkName + 1);
    return 0;
}

// Named once until it changes on disk, like any game file: a map entered again does not tell of
// it again.
void reportUnreadScript(const KFString& name, const KFString& path) {
    if (!KFFileSystem::sharedFileSystem()->rememberFailedResource(path))
        return;
    ScriptSandbox::report(name, "the script file could not be read");
    if (KolvexApplication* application = KolvexApplication::existingSharedApplication())
        application->namedDamagedFileAlert(path);
}

void runFile(lua_State* state, const KFString& name, const KFString& path) {
    auto text = KFRef<KFData>::adopt(ScriptSandbox::readScriptFile(path));
    // Without its script a map's people and shops do nothing: say which file it was.
    if (!text) {
        reportUnreadScript(name, path);
        return;
    }
    EngineCall call(name, state);
    KFString chunkName = KFString::stringWithFormat("@%s", bytesOf(name));
    FileRun run{text, chunkName.cString(), false};
    if (call.entered) {
        ScriptSandbox::beginFileLoad();
        ScriptSandbox::runProtected(state, runFileWork, &run, name);
        ScriptSandbox::endFileLoad();
        // A script that does not compile (cut short, another file's bytes) is a damaged game
        // file: remembered, so that the next map that chooses it neither reads nor reports it.
        if (run.syntaxError)
            KFFileSystem::sharedFileSystem()->reportFailure(path, KFFileSystemErrorCorruptFile, false, 0, nullptr, false);
    }
    lua_settop(state, 0);
}

int registerWork(lua_State* state) {
    ScriptFunctionLibrary::registerFunctions(state);
    return 0;
}

// --- Running code --------------------------------------------------------------------------

struct CodeRun {
    const KFString* code;
    KFDictionary* globals;
    bool succeeded;
};

int setGlobalsWork(lua_State* state) {
    CodeRun* run = static_cast<CodeRun*>(lua_touserdata(state, 1));
    KFArray keys = run->globals->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFString name = keys.objectAtIndex(i)->description();
        lua_pushlstring(state, bytesOf(name), name.byteLength());
        pushScriptValue(state, run->globals->objectForKey(keys.objectAtIndex(i)));
        lua_rawset(state, LUA_GLOBALSINDEX);
    }
    return 0;
}

int clearGlobalsWork(lua_State* state) {
    CodeRun* run = static_cast<CodeRun*>(lua_touserdata(state, 1));
    KFArray keys = run->globals->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFString name = keys.objectAtIndex(i)->description();
        lua_pushlstring(state, bytesOf(name), name.byteLength());
        lua_pushnil(state);
        lua_rawset(state, LUA_GLOBALSINDEX);
    }
    return 0;
}

const KFString& codeSource() {
    static const KFString source("code");
    return source;
}

// Tile code runs every step with the same text: each state keeps the compiled chunks by
// their text in a table whose values the collector may take back.
const char* const kCompiledChunksKey = "kvx.chunks";

void pushCompiledChunks(lua_State* state) {
    lua_getfield(state, LUA_REGISTRYINDEX, kCompiledChunksKey);
    if (lua_istable(state, -1))
        return;
    lua_pop(state, 1);
    lua_newtable(state);
    lua_createtable(state, 0, 1);
    lua_pushliteral(state, "v");
    lua_setfield(state, -2, "__mode");
    lua_setmetatable(state, -2);
    lua_pushvalue(state, -1);
    lua_setfield(state, LUA_REGISTRYINDEX, kCompiledChunksKey);
}

int runCodeWork(lua_State* state) {
    CodeRun* run = static_cast<CodeRun*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    pushCompiledChunks(state);
    lua_pushlstring(state, bytesOf(*run->code), run->code->byteLength());
    lua_rawget(state, 1);
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        if (ScriptSandbox::loadText(state, bytesOf(*run->code), run->code->byteLength(), bytesOf(*run->code)) != 0)
            return lua_error(state);
        lua_pushlstring(state, bytesOf(*run->code), run->code->byteLength());
        lua_pushvalue(state, -2);
        lua_rawset(state, 1);
    }
    // A run may have given its chunk other globals (setfenv); the next starts as a fresh load.
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    lua_setfenv(state, -2);
    run->succeeded = ScriptSandbox::callWithTraceback(state, 0, 0, codeSource());
    return 0;
}

// --- Calling a function --------------------------------------------------------------------

// The arguments of a call in three parts (a cue's owner, the firing's and the stored ones),
// pushed in order without gathering them into one list first.
struct FunctionCall {
    const KFString* name;
    KFObject* first;
    KFArray* arguments;
    KFArray* moreArguments;
    KFObject** result;
    bool resultAsArray;
    bool succeeded;
};

u32 countOf(KFArray* array) {
    return array ? array->count() : 0;
}

int callFunctionWork(lua_State* state) {
    FunctionCall* call = static_cast<FunctionCall*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    lua_getglobal(state, bytesOf(*call->name));
    if (!lua_isfunction(state, -1))
        return 0;
    u32 count = (call->first ? 1 : 0) + countOf(call->arguments) + countOf(call->moreArguments);
    luaL_checkstack(state, int(count) + 2, "too many arguments");
    if (call->first)
        pushScriptValue(state, call->first);
    for (KFArray* part : {call->arguments, call->moreArguments}) {
        for (u32 i = 0; i < countOf(part); i++)
            pushScriptValue(state, part->objectAtIndex(i));
    }
    if (!ScriptSandbox::callWithTraceback(state, int(count), 1, *call->name))
        return 0;
    call->succeeded = true;
    if (call->result && !lua_isnil(state, -1))
        *call->result = scriptValueAt(state, -1, call->resultAsArray);
    return 0;
}

// --- Calls a spent step keeps for a later one ----------------------------------------------

// A call the step's budget refused, kept whole for a later step: the owner and what it is handed
// are held (the lists copied, since callers reuse theirs), and the calls are made in the order
// they were asked, before anything of the step that makes them.
struct WaitingCall {
    KFString text;
    bool isCode;
    KFRef<KFObject> first;
    KFRef<KFArray> arguments;
    KFRef<KFArray> moreArguments;
    KFRef<KFDictionary> globals;
};

std::deque<WaitingCall> sWaitingCalls;

// What a waiting call is handed, kept past its caller: callers hand values that live on their
// stack, so every value (a text, a number, a list, a table) is copied, while engine objects (an
// actor, an overlay) are held as they are, as their handles name them.
KFRef<KFObject> heldValue(KFObject* object) {
    switch (object->objectType()) {
    case KFObjectTypeArray: {
        KFArray* source = static_cast<KFArray*>(object);
        auto copy = KFRef<KFArray>::adopt(new KFArray(source->count()));
        for (u32 i = 0; i < source->count(); i++)
            copy->addObject(heldValue(source->objectAtIndex(i)));
        return copy;
    }
    case KFObjectTypeDictionary: {
        KFDictionary* source = static_cast<KFDictionary*>(object);
        auto copy = KFRef<KFDictionary>::adopt(new KFDictionary(source->count()));
        KFArray keys = source->allKeys();
        for (u32 i = 0; i < keys.count(); i++) {
            KFRef<KFObject> key = heldValue(keys.objectAtIndex(i));
            KFRef<KFObject> value = heldValue(source->objectForKey(keys.objectAtIndex(i)));
            copy->setObjectForKey(value, key);
        }
        return copy;
    }
    case KFObjectTypeNumber:
        return KFRef<KFObject>::adopt(new KFNumber(*static_cast<KFNumber*>(object)));
    case KFObjectTypeString:
    case KFObjectTypeData:
        return KFRef<KFObject>::adopt(object->copy());
    default:
        // The null object is shared, and engine objects are held.
        return KFRef<KFObject>(object);
    }
}

template <typename T> KFRef<T> heldCopy(T* object) {
    return object ? KFRef<T>::adopt(static_cast<T*>(heldValue(object).take())) : KFRef<T>();
}

// Whether the function is there to be called later: a call of a missing function answers false
// at once, as it would have had it run.
int hasFunctionWork(lua_State* state) {
    FunctionCall* call = static_cast<FunctionCall*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    lua_pushlstring(state, bytesOf(*call->name), call->name->byteLength());
    lua_rawget(state, LUA_GLOBALSINDEX);
    call->succeeded = lua_isfunction(state, -1);
    return 0;
}

bool functionExists(lua_State* state, FunctionCall* work) {
    FunctionCall probe = *work;
    probe.succeeded = false;
    int base = lua_gettop(state);
    ScriptSandbox::runProtected(state, hasFunctionWork, &probe, *work->name);
    lua_settop(state, base);
    return probe.succeeded;
}

// Keeps the call for a later step: true when it waits, false when the waiting list is full
// (dropped, with the step's one report).
bool keepForLater(const KFString& source, const KFString& text, bool isCode, KFObject* first,
                  KFArray* arguments, KFArray* moreArguments, KFDictionary* globals) {
    bool full = sWaitingCalls.size() >= ScriptSandbox::kWaitingCallCap;
    ScriptSandbox::reportWaitingCalls(source, full);
    if (full)
        return false;
    sWaitingCalls.push_back(
        WaitingCall{text, isCode, first, heldCopy(arguments), heldCopy(moreArguments), heldCopy(globals)});
    return true;
}

// A call that cannot answer now (its result is wanted at once) is refused as before; any other
// waits. True when it waits.
bool deferFunctionCall(lua_State* state, FunctionCall* work) {
    if (work->result || !functionExists(state, work))
        return false;
    return keepForLater(*work->name, *work->name, false, work->first, work->arguments, work->moreArguments,
                        nullptr);
}

bool runGlobal(lua_State* state, FunctionCall* work);
bool runCode(lua_State* state, const KFString& code, KFDictionary* temporaryGlobals);

// The start of a game step: the calls earlier steps left go first, in order, while the step's
// budget lasts; what it cannot make waits on, still first.
void runWaitingCalls() {
    while (!sWaitingCalls.empty() && !ScriptSandbox::stepRefusesCalls()) {
        WaitingCall call = std::move(sWaitingCalls.front());
        sWaitingCalls.pop_front();
        lua_State* state = sCurrentState;
        if (state && call.isCode) {
            runCode(state, call.text, call.globals);
        } else if (state) {
            FunctionCall work{&call.text, call.first, call.arguments, call.moreArguments, nullptr, false, false};
            runGlobal(state, &work);
        }
    }
}

// Taken off the list first: an object whose last reference goes with a call may drop calls too.
void dropWaitingCalls() {
    std::deque<WaitingCall> calls;
    calls.swap(sWaitingCalls);
}

bool callGlobal(FunctionCall* work) {
    lua_State* state = sCurrentState;
    if (!state)
        return false;
    if (ScriptSandbox::stepRefusesCalls())
        return deferFunctionCall(state, work);
    return runGlobal(state, work);
}

bool runGlobal(lua_State* state, FunctionCall* work) {
    EngineCall call(*work->name, state);
    if (!call.entered)
        return false;
    int base = lua_gettop(state);
    ScriptSandbox::runProtected(state, callFunctionWork, work, *work->name);
    lua_settop(state, base);
    return work->succeeded;
}

// The chosen script of a map: the chapter's variant, the file itself, else "Common.lua".
// A script's name that is there but is no file (a folder or a device in its place) is a damaged
// script, not a missing one: without it a map's people and shops do nothing, so it is told.
void reportScriptThatIsNoFile(const KFString& name) {
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(name);
    bool isDirectory = false;
    if (path.isNull() || path.isEqualToString(name) || !KFFileSystem::sharedFileSystem()->fileExists(path, &isDirectory))
        return;
    reportUnreadScript(name, path);
}

KFString chooseScript(const KFString& fileName, KFString* path) {
    KFString story = GameVariables::sharedGameVariables()->story();
    KFString variant = KFString::stringWithFormat("%s_%s", bytesOf(story), bytesOf(fileName));
    for (const KFString& candidate : {variant, fileName}) {
        *path = ScriptSandbox::resolveScriptResource(candidate);
        if (!path->isNull())
            return candidate;
        reportScriptThatIsNoFile(candidate);
    }
    *path = ScriptSandbox::resolveScriptResource("Common.lua");
    // The script every map falls back on: gone, no map's people or shops would do anything.
    if (path->isNull())
        KFFileSystem::reportMissingResource(KFEnvironment::sharedEnvironment()->pathForResource("Common.lua"));
    return "Common.lua";
}

} // namespace

namespace {

u64 sCueBytes = 0;
u64 sValueBytes = 0;

// A cue record's weight: its dictionary and the cue naming it.
u64 measuredRecord(const KFDictionary* record, const KFString& cue) {
    return GameVariables::measuredBytes(record) + GameVariables::measuredBytes(&cue);
}

KFRef<KFDictionary> newRecord(const KFString& functionName, KFArray* arguments) {
    auto record = KFRef<KFDictionary>::adopt(new KFDictionary(2));
    record->setStringForKey(functionName, KFString("function"));
    if (arguments)
        record->setObjectForKey(arguments, KFString("arguments"));
    return record;
}

} // namespace

ScriptHandler::ScriptHandler(KFObject* owner) : mOwner(owner), mCueBytes(0), mValueBytes(0) {
    ScriptObjectRegistry::addObject(owner);
}

// Without the game's world scripts every map and object would run with no cues and the exit and
// warp spells would do nothing, with no sign of why: such a program is refused a script state.
bool ScriptHandler::createLuaState() {
    if (sCurrentState)
        return true;
    if (!WorldScripts::shared() || !ExitAndWarpSpells::shared()) {
        fprintf(stderr, "scripts: the game's world scripts or its exit and warp spells are not registered; the "
                        "program must call GameWorldScripts::registerShared() before it runs a script\n");
        return false;
    }
    ScriptSandbox::setStepStart(runWaitingCalls);
    lua_State* state = ScriptSandbox::newState();
    if (!state)
        return false;
    if (!ScriptSandbox::runProtected(state, registerWork, nullptr, "script functions")) {
        ScriptSandbox::retireState(state);
        return false;
    }
    sCurrentState = state;
    return true;
}

void ScriptHandler::loadScript(const KFString& fileName) {
    if (!sCurrentScriptPath.isNull() && sCurrentScriptPath.isEqualToString(fileName))
        return;
    sCurrentScriptPath = fileName;
    ScriptSandbox::retireState(sCurrentState);
    sCurrentState = nullptr;
    createLuaState();
    if (!sCurrentState)
        return;
    KFString path;
    KFString chosen = chooseScript(fileName, &path);
    sCurrentScriptPath = chosen;
    if (!path.isNull())
        runFile(sCurrentState, chosen, path);
}

void ScriptHandler::closeLuaState() {
    // The game that asked for them is over.
    dropWaitingCalls();
    ScriptSandbox::retireState(sCurrentState);
    sCurrentState = nullptr;
    sCurrentScriptPath = KFString();
}

lua_State* ScriptHandler::luaState() {
    return sCurrentState;
}

KFString ScriptHandler::currentScriptPath() {
    return sCurrentScriptPath;
}

bool ScriptHandler::runScript(const KFString& code, KFDictionary* temporaryGlobals) {
    createLuaState();
    lua_State* state = sCurrentState;
    if (!state)
        return false;
    if (ScriptSandbox::stepRefusesCalls())
        return keepForLater(codeSource(), code, true, nullptr, nullptr, nullptr, temporaryGlobals);
    return runCode(state, code, temporaryGlobals);
}

namespace {

bool runCode(lua_State* state, const KFString& code, KFDictionary* temporaryGlobals) {
    EngineCall call(codeSource(), state);
    if (!call.entered)
        return false;
    int base = lua_gettop(state);
    CodeRun run{&code, temporaryGlobals, false};
    bool ready = !temporaryGlobals || ScriptSandbox::runProtected(state, setGlobalsWork, &run, codeSource());
    if (ready)
        ScriptSandbox::runProtected(state, runCodeWork, &run, codeSource());
    if (temporaryGlobals)
        ScriptSandbox::runProtected(state, clearGlobalsWork, &run, codeSource());
    lua_settop(state, base);
    return run.succeeded;
}

} // namespace

u32 ScriptHandler::waitingCallCount() {
    return u32(sWaitingCalls.size());
}

bool ScriptHandler::callFunction(const KFString& functionName, KFArray* arguments, KFObject** result,
                                 bool resultAsArray) {
    FunctionCall work{&functionName, nullptr, arguments, nullptr, result, resultAsArray, false};
    return callGlobal(&work);
}

const char* const ScriptHandler::kCueBoundMessage = "cue records would hold more than 8 MiB";

bool ScriptHandler::setFunctionForCueWithinBound(ScriptCaller* caller, const KFString& functionName,
                                                 const KFString& cue, KFArray* arguments) {
    ScriptHandler* handler = dynamic_cast<ScriptHandler*>(caller);
    if (!caller || (handler && !handler->canHoldFunctionForCue(functionName, cue, arguments)))
        return false;
    caller->setFunctionForCue(functionName, cue, arguments);
    return true;
}

u64 ScriptHandler::heldCueBytes() {
    return sCueBytes;
}

u64 ScriptHandler::heldValueBytes() {
    return sValueBytes;
}

u64 ScriptHandler::recordBytes(const KFString& cue) const {
    KFDictionary* record = recordForCue(cue);
    return record ? measuredRecord(record, cue) : 0;
}

bool ScriptHandler::canHoldFunctionForCue(const KFString& functionName, const KFString& cue, KFArray* arguments) const {
    KFRef<KFDictionary> record = newRecord(functionName, arguments);
    u64 bytes = measuredRecord(record, cue);
    return sCueBytes - recordBytes(cue) + bytes <= kHeldBytesCap;
}

bool ScriptHandler::holdValueBytes(u64 oldBytes, u64 newBytes) {
    // Values the engine set itself were never counted.
    oldBytes = oldBytes < mValueBytes ? oldBytes : mValueBytes;
    if (sValueBytes - oldBytes + newBytes > kHeldBytesCap)
        return false;
    sValueBytes = sValueBytes - oldBytes + newBytes;
    mValueBytes = mValueBytes - oldBytes + newBytes;
    return true;
}

void ScriptHandler::setFunctionForCue(const KFString& functionName, const KFString& cue, KFArray* arguments) {
    KFRef<KFDictionary> record = newRecord(functionName, arguments);
    u64 bytes = measuredRecord(record, cue);
    u64 replaced = recordBytes(cue);
    if (sCueBytes - replaced + bytes <= kHeldBytesCap) {
        mCues.setObjectForKey(record, cue);
        sCueBytes = sCueBytes - replaced + bytes;
        mCueBytes = mCueBytes - replaced + bytes;
    }
}

void ScriptHandler::removeFunctionForCue(const KFString& cue) {
    u64 bytes = recordBytes(cue);
    sCueBytes -= bytes;
    mCueBytes -= bytes;
    mCues.removeObjectForKey(cue);
}

void ScriptHandler::removeAllFunctions() {
    sCueBytes -= mCueBytes;
    mCueBytes = 0;
    mCues.removeAllObjects();
}

KFDictionary* ScriptHandler::recordForCue(const KFString& cue) const {
    KFObject* record = mCues.objectForKey(cue);
    return record && record->objectType() == KFObjectTypeDictionary ? static_cast<KFDictionary*>(record) : nullptr;
}

bool ScriptHandler::callFunctionForCueWithArguments(const KFString& cue, KFArray* arguments, bool removeCue,
                                                    KFObject** result, bool resultAsArray) {
    KFDictionary* record = recordForCue(cue);
    if (!record)
        return false;
    static const KFString kFunctionKey("function");
    static const KFString kArgumentsKey("arguments");
    // The called code may replace or remove the cue, and the record with it, or end the
    // owner: both are held for the length of the call.
    KFObject* owner = mOwner;
    KFRef<KFObject> heldOwner(owner);
    KFRef<KFDictionary> heldRecord(record);
    KFObject* stored = record->objectForKey(kArgumentsKey);
    KFObject* function = record->objectForKey(kFunctionKey);
    if (removeCue)
        removeFunctionForCue(cue);
    bool succeeded = false;
    if (function && function->objectType() == KFObjectTypeString) {
        FunctionCall work{static_cast<KFString*>(function), owner, arguments,
                          stored && stored->objectType() == KFObjectTypeArray ? static_cast<KFArray*>(stored) : nullptr,
                          result, resultAsArray, false};
        succeeded = callGlobal(&work);
    }
    return succeeded;
}

bool ScriptHandler::callFunctionForCue(const KFString& cue, bool removeCue, KFObject** result, bool resultAsArray) {
    return callFunctionForCueWithArguments(cue, nullptr, removeCue, result, resultAsArray);
}

bool ScriptHandler::callFunctionForCueWithArgument(const KFString& cue, KFObject* argument, bool removeCue,
                                                   KFObject** result, bool resultAsArray) {
    if (!recordForCue(cue))
        return false;
    // The owner keeps this handler: held, both outlast the call, and the list can go back. A cue
    // fired from inside the call finds the list taken and makes one of its own.
    KFRef<KFObject> heldOwner(mOwner);
    KFRef<KFArray> arguments = std::move(mCueArguments);
    if (!arguments)
        arguments.resetAdopting(new KFArray());
    if (argument)
        arguments->addObject(argument);
    bool called = callFunctionForCueWithArguments(cue, arguments, removeCue, result, resultAsArray);
    // One at a time: emptying the list whole would allocate a list of what it releases.
    while (arguments->count() > 0)
        arguments->removeLastObject();
    // A list something kept hold of is its own now (a call that waits copies it, so none should).
    if (!mCueArguments && arguments->retainCount() == 1)
        mCueArguments = std::move(arguments);
    return called;
}

ScriptHandler::~ScriptHandler() {
    sCueBytes -= mCueBytes;
    sValueBytes -= mValueBytes;
    ScriptObjectRegistry::removeObject(mOwner);
}
