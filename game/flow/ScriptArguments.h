#pragma once
// Reading a script function's arguments by position with Lua's own conversions, and pushing
// the common results, for the script functions on actors, paths and the camera.
#include <lua.hpp>

#include "foundation/KFString.h"
#include "foundation/KFVector3.h"
#include "game/flow/ScriptValueConversion.h"

namespace ScriptArguments {

// A string, or a number's text; anything else reads as the empty string.
inline KFString string(lua_State* state, int index) {
    return scriptStringArgument(state, index);
}

// A string that names a file or resource; past the name's bound a script error, before any copy.
inline KFString name(lua_State* state, int index) {
    return scriptNameArgument(state, index);
}

// Whether a string (or a number) stands at the index, so a missing name is told from "".
inline bool isString(lua_State* state, int index) {
    return lua_type(state, index) == LUA_TSTRING || lua_type(state, index) == LUA_TNUMBER;
}

// A position, size, speed or distance, held within what the engine can keep.
inline float number(lua_State* state, int index) {
    return scriptMagnitudeArgument(state, index);
}

// A count or an index, held within the int range.
inline int count(lua_State* state, int index) {
    return scriptCountArgument(state, index);
}

inline bool boolean(lua_State* state, int index) {
    return lua_toboolean(state, index) != 0;
}

// Optional arguments count as passed by their place, not their value.
inline bool passed(lua_State* state, int index) {
    return lua_gettop(state) >= index;
}

inline int pushString(lua_State* state, const KFString& text) {
    lua_pushlstring(state, text.cString() ? text.cString() : "", text.byteLength());
    return 1;
}

inline int pushBoolean(lua_State* state, bool value) {
    lua_pushboolean(state, value ? 1 : 0);
    return 1;
}

inline int pushNil(lua_State* state) {
    lua_pushnil(state);
    return 1;
}

inline int pushObject(lua_State* state, KFObject* object) {
    if (object)
        pushScriptHandle(state, object);
    else
        lua_pushnil(state);
    return 1;
}

inline int pushVector(lua_State* state, const KFVector3& v, int components) {
    lua_pushnumber(state, v.x);
    lua_pushnumber(state, v.y);
    if (components > 2)
        lua_pushnumber(state, v.z);
    return components;
}

} // namespace ScriptArguments
