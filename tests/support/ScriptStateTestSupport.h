#pragma once
// A look at the game's one script state for the tests that run scripts: its globals read back,
// and code run in it. Apart from MapTestSupport.h because only the programs with the game's
// script side (flow and above) can use it.
#include <lua.hpp>

#include <string>

#include "game/flow/ScriptHandler.h"

namespace maptest {

// Globals of the one script state, read back after scripts ran.
inline double luaNumber(const char* name) {
    lua_State* state = ScriptHandler::luaState();
    if (!state)
        return -1;
    lua_getglobal(state, name);
    double value = lua_isnumber(state, -1) ? lua_tonumber(state, -1) : -1;
    lua_pop(state, 1);
    return value;
}

inline std::string luaString(const char* name) {
    lua_State* state = ScriptHandler::luaState();
    if (!state)
        return "<no state>";
    lua_getglobal(state, name);
    const char* value = lua_isstring(state, -1) ? lua_tostring(state, -1) : "<nil>";
    std::string result = value;
    lua_pop(state, 1);
    return result;
}

// Runs code in the current state (made when missing); false on a load or run error.
inline bool runLua(const char* code) {
    ScriptHandler::createLuaState();
    lua_State* state = ScriptHandler::luaState();
    if (!state)
        return false;
    bool ran = luaL_dostring(state, code) == 0;
    lua_settop(state, 0);
    return ran;
}

} // namespace maptest
