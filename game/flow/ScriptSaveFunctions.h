#pragma once
// ScriptSaveFunctions: the script functions that reach the save dictionary and the death of
// the party ("die", "updateSaveData", "commitSaveData", "load"). Each does nothing without a
// running game.
struct lua_State;

namespace ScriptSaveFunctions {

int die(lua_State* state);
// (respawn point?, message?): mode 1 with true, else mode 2; no entrance.
int updateSaveData(lua_State* state);
// The save screen; the map script continues in "onSaveCompleted" or "onSaveCancelled".
int commitSaveData(lua_State* state);
int load(lua_State* state);

} // namespace ScriptSaveFunctions
