#pragma once
// The script functions on the party's members and the actors that walk for them: the player
// actor, members joining and leaving the active list with their companion actors, and the
// members' identifiers, names and saved states. Members are named by their identifiers.
// Registered by ScriptFunctionLibrary.
struct lua_State;

namespace ScriptPartyFunctions {

int setPlayerActor(lua_State* state);
int playerActor(lua_State* state);
int addCombatant(lua_State* state);
int removeCombatant(lua_State* state);
int addCompanionActor(lua_State* state);
int removeCompanionActor(lua_State* state);
int removeAllCompanionActors(lua_State* state);
int activeCombatantIDs(lua_State* state);
// Also "availableInactiveCombatantIDs".
int inactiveCombatantIDs(lua_State* state);
int combatantPropertiesForID(lua_State* state);
int combatantNameForID(lua_State* state);
int actorsWithCombatantID(lua_State* state);

} // namespace ScriptPartyFunctions
