#include "game/flow/ScriptHandler.h"

#include <lua.hpp>

#include "foundation/KFArray.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "foundation/KFValue.h"
#include "game/rules/GameVariables.h"

namespace {

// The process-wide script state: the name it was built from, the state every call uses, and
// the one it replaced, kept open until the next switch.
KFString sCurrentScriptPath;
lua_State* sCurrentState = nullptr;
lua_State* sPreviousState = nullptr;

void pushValue(lua_State* state, KFObject* value);

void pushTable(lua_State* state, KFDictionary* dictionary) {
    lua_newtable(state);
    KFArray keys = dictionary->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        pushValue(state, keys.objectAtIndex(i));
        pushValue(state, dictionary->objectForKey(keys.objectAtIndex(i)));
        if (lua_isnil(state, -2))
            lua_pop(state, 2);
        else
            lua_rawset(state, -3);
    }
}

void pushList(lua_State* state, KFArray* array) {
    lua_newtable(state);
    for (u32 i = 0; i < array->count(); i++) {
        pushValue(state, array->objectAtIndex(i));
        lua_rawseti(state, -2, int(i + 1));
    }
}

// Value objects become Lua values; every other engine object travels as a handle (a light
// userdata of its address) that scripts hand back to the engine unchanged.
void pushValue(lua_State* state, KFObject* value) {
    if (!value) {
        lua_pushnil(state);
        return;
    }
    switch (value->objectType()) {
    case KFObjectTypeArray:
        pushList(state, static_cast<KFArray*>(value));
        return;
    case KFObjectTypeDictionary:
        pushTable(state, static_cast<KFDictionary*>(value));
        return;
    case KFObjectTypeNull:
        lua_pushnil(state);
        return;
    case KFObjectTypeNumber: {
        const KFValue* number = dynamic_cast<const KFValue*>(value);
        const char* code = number ? number->typeEncoding() : nullptr;
        s64 integer = value->longLongValue();
        if (code && code[0] == 'b' && (integer == 0 || integer == 1))
            lua_pushboolean(state, int(integer));
        else
            lua_pushnumber(state, value->doubleValue());
        return;
    }
    case KFObjectTypeString: {
        KFString text = value->description();
        lua_pushlstring(state, text.cString() ? text.cString() : "", text.byteLength());
        return;
    }
    default:
        lua_pushlightuserdata(state, value);
        return;
    }
}

// A boolean, number or string result as a new engine object; other results have none yet.
KFObject* scalarValueAt(lua_State* state, int index) {
    switch (lua_type(state, index)) {
    case LUA_TBOOLEAN:
        return new KFNumber(lua_toboolean(state, index) != 0);
    case LUA_TNUMBER:
        return new KFNumber(double(lua_tonumber(state, index)));
    case LUA_TSTRING: {
        size_t length = 0;
        const char* bytes = lua_tolstring(state, index, &length);
        return new KFString(bytes, u32(length), KFStringEncodingDetect);
    }
    default:
        return nullptr;
    }
}

// Errors of called functions come back with the call stack that led to them.
int tracebackHandler(lua_State* state) {
    lua_getglobal(state, "debug");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return 1;
    }
    lua_getfield(state, -1, "traceback");
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 2);
        return 1;
    }
    lua_pushvalue(state, 1);
    lua_pushinteger(state, 2);
    if (lua_pcall(state, 2, 1, 0) != 0) {
        lua_pop(state, 2);
        return 1;
    }
    return 1;
}

bool resourceExists(const KFString& name, KFString* resolved) {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    *resolved = environment->pathForResource(name);
    return !resolved->isNull() && environment->fileExists(*resolved, nullptr);
}

void runFile(const KFString& path) {
    KFString* code = KFString::stringWithContentsOfFile(path);
    if (!code)
        return;
    if (luaL_loadstring(sCurrentState, code->cString() ? code->cString() : "") != 0 ||
        lua_pcall(sCurrentState, 0, LUA_MULTRET, 0) != 0)
        lua_settop(sCurrentState, 0);
    code->release();
}

} // namespace

ScriptHandler::ScriptHandler(KFObject* owner) : mOwner(owner) {}

void ScriptHandler::createLuaState() {
    if (sCurrentState)
        return;
    sCurrentState = luaL_newstate();
    if (!sCurrentState)
        return;
    luaL_openlibs(sCurrentState);
    // Scripts import modules from the same folders as every other resource.
    lua_getglobal(sCurrentState, "package");
    lua_getfield(sCurrentState, -1, "path");
    KFString path = lua_tostring(sCurrentState, -1) ? KFString(lua_tostring(sCurrentState, -1)) : KFString("");
    lua_pop(sCurrentState, 1);
    KFArray folders = KFEnvironment::sharedEnvironment()->searchPaths();
    for (u32 i = 0; i < folders.count(); i++)
        path = path.stringByAppendingString(
            KFString::stringWithFormat(";%s/?.lua", folders.objectAtIndex(i)->description().cString()));
    lua_pushstring(sCurrentState, path.cString() ? path.cString() : "");
    lua_setfield(sCurrentState, -2, "path");
    lua_pop(sCurrentState, 1);
}

void ScriptHandler::loadScript(const KFString& fileName) {
    if (!sCurrentScriptPath.isNull() && sCurrentScriptPath.isEqualToString(fileName))
        return;
    sCurrentScriptPath = fileName;
    if (sPreviousState)
        lua_close(sPreviousState);
    sPreviousState = sCurrentState;
    sCurrentState = nullptr;
    createLuaState();
    if (!sCurrentState)
        return;

    KFString chosen = "Common.lua";
    KFString resolved;
    // A null string has no bytes; "%s" must never be handed a null pointer.
    KFString story = GameVariables::sharedGameVariables()->story();
    KFString variant = KFString::stringWithFormat("%s_%s", story.cString() ? story.cString() : "",
                                                  fileName.cString() ? fileName.cString() : "");
    if (resourceExists(variant, &resolved))
        chosen = variant;
    else if (resourceExists(fileName, &resolved))
        chosen = fileName;
    else
        resolved = KFEnvironment::sharedEnvironment()->pathForResource(chosen);
    sCurrentScriptPath = chosen;
    if (!resolved.isNull())
        runFile(resolved);
}

lua_State* ScriptHandler::luaState() {
    return sCurrentState;
}

KFString ScriptHandler::currentScriptPath() {
    return sCurrentScriptPath;
}

bool ScriptHandler::callFunction(const KFString& functionName, KFArray* arguments, KFObject** result, bool) {
    // The called code may destroy the handler's owner, and with it the handler.
    retain();
    bool succeeded = false;
    lua_State* state = sCurrentState;
    if (state) {
        lua_getglobal(state, functionName.cString() ? functionName.cString() : "");
        if (!lua_isfunction(state, -1)) {
            lua_pop(state, 1);
        } else {
            u32 count = arguments ? arguments->count() : 0;
            for (u32 i = 0; i < count; i++)
                pushValue(state, arguments->objectAtIndex(i));
            int base = lua_gettop(state) - int(count);
            lua_pushcfunction(state, tracebackHandler);
            lua_insert(state, base);
            succeeded = lua_pcall(state, int(count), 1, base) == 0;
            if (succeeded && result && !lua_isnil(state, -1))
                *result = scalarValueAt(state, -1);
            lua_pop(state, 2);
        }
    }
    release();
    return succeeded;
}

void ScriptHandler::setFunctionForCue(const KFString& functionName, const KFString& cue, KFArray* arguments) {
    KFDictionary* record = new KFDictionary(2);
    record->setStringForKey(functionName, KFString("function"));
    if (arguments)
        record->setObjectForKey(arguments, KFString("arguments"));
    mCues.setObjectForKey(record, cue);
    record->release();
}

void ScriptHandler::removeFunctionForCue(const KFString& cue) {
    mCues.removeObjectForKey(cue);
}

void ScriptHandler::removeAllFunctions() {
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
    // The called code may replace or remove the cue, and the record with it.
    record->retain();
    KFArray list;
    if (mOwner)
        list.addObject(mOwner);
    if (arguments)
        list.addObjectsFromArray(*arguments, false);
    KFObject* stored = record->objectForKey("arguments");
    if (stored && stored->objectType() == KFObjectTypeArray)
        list.addObjectsFromArray(*static_cast<KFArray*>(stored), false);
    if (removeCue)
        removeFunctionForCue(cue);
    KFString functionName = record->objectForKey("function")->description();
    bool succeeded = callFunction(functionName, &list, result, resultAsArray);
    record->release();
    return succeeded;
}

bool ScriptHandler::callFunctionForCue(const KFString& cue, bool removeCue, KFObject** result, bool resultAsArray) {
    return callFunctionForCueWithArguments(cue, nullptr, removeCue, result, resultAsArray);
}

bool ScriptHandler::callFunctionForCueWithArgument(const KFString& cue, KFObject* argument, bool removeCue,
                                                   KFObject** result, bool resultAsArray) {
    KFArray arguments;
    if (argument)
        arguments.addObject(argument);
    return callFunctionForCueWithArguments(cue, &arguments, removeCue, result, resultAsArray);
}

ScriptHandler::~ScriptHandler() {}
