#pragma once
// The script functions that create, find, move, change and destroy actors on the map, keep
// their values and cues, and place treasure chests and doors whose behaviour the map script
// supplies ("setTreasure", "setDoor"). Actors belong to the game view controller; scripts hold
// handles, checked against the live objects before use, so a stale or wrong handle does
// nothing and reads as nil. Registered by ScriptFunctionLibrary.
#include "foundation/KFString.h"
#include "foundation/KFVector3.h"

class Actor;
struct lua_State;

namespace ScriptActorFunctions {

int spawnActor(lua_State* state);
int actorWithID(lua_State* state);
int destroyActor(lua_State* state);
int setActorID(lua_State* state);
int actorID(lua_State* state);
int setActorLocation(lua_State* state);
int actorLocation(lua_State* state);
int setActorPosition(lua_State* state);
int actorPosition(lua_State* state);
int setActorSpeed(lua_State* state);
int actorSpeed(lua_State* state);
int setActorSolid(lua_State* state);
int setActorHidden(lua_State* state);
int setActorAnimation(lua_State* state);
int actorAnimation(lua_State* state);
int setActorAnimationLocked(lua_State* state);
int setActorDirection(lua_State* state);
int actorDirection(lua_State* state);
int setActorDirectionLocked(lua_State* state);
int isActorMoving(lua_State* state);
int setActorValueForKey(lua_State* state);
int removeActorValueForKey(lua_State* state);
int actorValueForKey(lua_State* state);
int setActorFunctionForCue(lua_State* state);
int removeActorFunctionForCue(lua_State* state);
int spawnTreasure(lua_State* state);
int spawnDoor(lua_State* state);

} // namespace ScriptActorFunctions

// A new actor of the sprite on the current map at the tile, handed to the running game (which
// keeps the only reference); null without a game, or when the map holds
// MapActors::kActorCap actors already.
Actor* spawnActorAt(const KFString& spriteName, const KFVector3& location);
// Whether the game variable "defeatedEnemies" lists "<map base name>:<actor ID>" for the
// current map; false without a game or a map.
bool isEnemyDefeated(Actor* actor);
// The map enemies come back: the list of defeated ones is dropped.
void clearDefeatedEnemies();
// The door sprite for a key item when the script names none: "JailDoor", "MegaDoor",
// "SecretDoor" for their keys, "IronDoor" for any other item the library knows, else "WoodDoor".
KFString doorSpriteForKey(const KFString& keyItem);
// The current map's file name without folder and extension; empty without a game or a map.
KFString currentMapBaseName();
