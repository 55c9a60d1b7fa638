/*
 * Carries out what map scripts ask of actors: making and destroying them, moving and animating
 * them, and keeping values and cue functions on them. The Lua functions first read their arguments
 * into C++ values, then clear the Lua stack, act, and push a result if there is one. A handle that
 * yields no object makes a setter do nothing and a getter give nil. Spawning goes through one
 * helper that puts the actor on the current map, and the actor cap is checked before it. Chests
 * and doors are then handed to the map script's own set-up function.
 */
#include "game/flow/ScriptActorFunctions.h"

#include <cmath>

#include "foundation/KFDictionary.h"
#include "foundation/KFNull.h"
#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/ScriptArguments.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/ScriptValueConversion.h"
#include "game/rules/GameVariables.h"
#include "game/rules/ItemLibrary.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "game/world/Sprite.h"

using namespace ScriptArguments;

namespace {

GameViewController* game() {
    return GameViewController::sharedController();
}

// Null both without a game view controller and while no map is open, so a result that is not null
// also proves that game() is not null.
Map* gameMap() {
    GameViewController* controller = game();
    return controller ? controller->mapActors()->map() : nullptr;
}

// A truncated tile coordinate, held within what "%d" prints, so a script's huge or NaN
// number cannot make an undefined conversion.
int tileIndex(float value) {
    // NaN and the infinities become 0. The limits are the largest floats that fit an int, since
    // 2147483647 itself would round up to 2147483648 as a float and overflow. So 7.9 gives 7, -3.2
    // gives -3 and 1e20 gives 2147483520.
    if (!std::isfinite(value))
        return 0;
    return int(std::trunc(std::fmax(-2147483520.0f, std::fmin(2147483520.0f, value))));
}

// Calls the map script's set-up function for a new chest or door; a script without it leaves a
// plain actor.
void callMapFunction(const char* name, KFArray* arguments) {
    if (Map* map = gameMap())
        map->scriptHandler()->callFunction(KFString(name), arguments, nullptr, false);
}

// Printing a null pointer with "%s" is undefined, so a string without text is printed as empty.
const char* text(const KFString& string) {
    return string.cString() ? string.cString() : "";
}

// Counts the value that replaces the key's entry (null: removes it) against what the values of
// every movable object may hold; false, with nothing counted, when it would pass that.
bool holdValue(MovableObject* object, KFObject* key, KFObject* value) {
    ScriptHandler* handler = dynamic_cast<ScriptHandler*>(object->scriptHandler());
    // An object whose handler is not a ScriptHandler has no count to keep, so its values are let
    // through uncounted.
    if (!handler)
        return true;
    // The present entry is measured here, so this must run before the dictionary is changed. With
    // a key of 20 bytes, replacing a value of 30 by one of 50 reports 50 bytes going and 70
    // coming; a new key reports 0 going.
    KFObject* old = object->values()->objectForKey(key);
    u64 keyBytes = GameVariables::measuredBytes(key);
    u64 oldBytes = old ? keyBytes + GameVariables::measuredBytes(old) : 0;
    u64 newBytes = value ? keyBytes + GameVariables::measuredBytes(value) : 0;
    return handler->holdValueBytes(oldBytes, newBytes);
}

// True once the count has reached the cap, so the last free place can still be filled. Without a
// controller it is false, and spawnActorAt then gives null.
bool isMapFull() {
    return game() && game()->mapActors()->actors().count() >= MapActors::kActorCap;
}

// luaL_error does not return; the int result only lets callers end with a return statement.
int raiseMapFull(lua_State* state) {
    return luaL_error(state, "a map holds at most %d actors", int(MapActors::kActorCap));
}

// The setter is passed as a pointer to an Actor method, so each on/off function is one line. The
// flag is read before the stack is cleared, because clearing removes the arguments.
int setActorFlag(lua_State* state, void (Actor::*setter)(bool)) {
    Actor* actor = scriptObjectAt<Actor>(state, 1);
    bool flag = boolean(state, 2);
    lua_settop(state, 0);
    if (actor)
        (actor->*setter)(flag);
    return 0;
}

} // namespace

namespace ScriptActorFunctions {

int spawnActor(lua_State* state) {
    KFString sprite = name(state, 1);
    float x = number(state, 2);
    float y = number(state, 3);
    lua_settop(state, 0);
    // The cap is tested here as well as in spawnActorAt, so that the script gets an error with the
    // limit in it and not merely a null actor.
    if (isMapFull())
        return raiseMapFull(state);
    ScriptSandbox::chargeEngineWork(state, 0, 0, 1);
    return pushObject(state, spawnActorAt(sprite, KFMakeVector3(x, y, 0)));
}

int actorWithID(lua_State* state) {
    KFString identifier = string(state, 1);
    lua_settop(state, 0);
    return pushObject(state, game() ? game()->mapActors()->actorWithID(identifier) : nullptr);
}

int destroyActor(lua_State* state) {
    Actor* actor = scriptObjectAt<Actor>(state, 1);
    lua_settop(state, 0);
    // An actor that is not in the current map's list is left alone, so a script's handle to one
    // from elsewhere has no effect here.
    if (actor && game() && game()->mapActors()->actors().containsObject(actor))
        game()->mapActors()->destroyActor(actor);
    return 0;
}

int setActorID(lua_State* state) {
    Actor* actor = scriptObjectAt<Actor>(state, 1);
    // An identifier is a name the map keeps and looks up: bounded like one, before the copy.
    KFString identifier = name(state, 2);
    lua_settop(state, 0);
    if (actor)
        actor->setActorID(identifier);
    return 0;
}

int actorID(lua_State* state) {
    Actor* actor = scriptObjectAt<Actor>(state, 1);
    lua_settop(state, 0);
    return actor ? pushString(state, actor->actorID()) : pushNil(state);
}

// A queued path would carry the object away from where the script put it.
int setActorLocation(lua_State* state) {
    MovableObject* object = scriptObjectAt<MovableObject>(state, 1);
    float x = number(state, 2);
    float y = number(state, 3);
    lua_settop(state, 0);
    if (object) {
        object->clearPath();
        // The height is set to 0 whatever it was; setActorPosition is the one that takes a height.
        object->setLocation(x, y, 0);
    }
    return 0;
}

int actorLocation(lua_State* state) {
    MovableObject* object = scriptObjectAt<MovableObject>(state, 1);
    lua_settop(state, 0);
    return object ? pushVector(state, object->location(), 2) : pushNil(state);
}

int setActorPosition(lua_State* state) {
    MovableObject* object = scriptObjectAt<MovableObject>(state, 1);
    float x = number(state, 2);
    float y = number(state, 3);
    // A height left out means 0, not the object's present height, so a script that wants to keep
    // it must pass it.
    float z = passed(state, 4) ? number(state, 4) : 0.0f;
    lua_settop(state, 0);
    if (object) {
        object->clearPath();
        object->setPosition(x, y, z);
    }
    return 0;
}

int actorPosition(lua_State* state) {
    MovableObject* object = scriptObjectAt<MovableObject>(state, 1);
    lua_settop(state, 0);
    return object ? pushVector(state, object->position(), 3) : pushNil(state);
}

int setActorSpeed(lua_State* state) {
    MovableObject* object = scriptObjectAt<MovableObject>(state, 1);
    float speed = number(state, 2);
    lua_settop(state, 0);
    if (object)
        object->setSpeed(speed);
    return 0;
}

int actorSpeed(lua_State* state) {
    MovableObject* object = scriptObjectAt<MovableObject>(state, 1);
    lua_settop(state, 0);
    if (!object)
        return pushNil(state);
    lua_pushnumber(state, object->speed());
    return 1;
}

int setActorSolid(lua_State* state) {
    return setActorFlag(state, &Actor::setSolid);
}

int setActorHidden(lua_State* state) {
    return setActorFlag(state, &Actor::setHidden);
}

// A name the sprite does not have leaves the current animation playing.
int setActorAnimation(lua_State* state) {
    Actor* actor = scriptObjectAt<Actor>(state, 1);
    KFString name = string(state, 2);
    // A loop count left out is passed on as -1. It has to be looked up before the stack is
    // cleared.
    int loops = passed(state, 3) ? count(state, 3) : -1;
    lua_settop(state, 0);
    // An actor may have no sprite, so that is checked before the sprite is asked for the name.
    if (actor && actor->sprite() && actor->sprite()->hasAnimationNamed(name))
        actor->setAnimation(name, loops);
    return 0;
}

int actorAnimation(lua_State* state) {
    Actor* actor = scriptObjectAt<Actor>(state, 1);
    lua_settop(state, 0);
    return actor ? pushString(state, actor->animation()) : pushNil(state);
}

int setActorAnimationLocked(lua_State* state) {
    return setActorFlag(state, &Actor::setAnimationLocked);
}

int setActorDirection(lua_State* state) {
    MovableObject* object = scriptObjectAt<MovableObject>(state, 1);
    float x = number(state, 2);
    float y = number(state, 3);
    lua_settop(state, 0);
    if (object)
        object->setDirection(x, y, 0);
    return 0;
}

int actorDirection(lua_State* state) {
    MovableObject* object = scriptObjectAt<MovableObject>(state, 1);
    lua_settop(state, 0);
    return object ? pushVector(state, object->direction(), 2) : pushNil(state);
}

int setActorDirectionLocked(lua_State* state) {
    return setActorFlag(state, &Actor::setDirectionLocked);
}

int isActorMoving(lua_State* state) {
    MovableObject* object = scriptObjectAt<MovableObject>(state, 1);
    lua_settop(state, 0);
    // Nil tells a missing object apart from one that stands still, which gives false.
    return object ? pushBoolean(state, object->isMoving()) : pushNil(state);
}

// The converted values are held, so that a later conversion that ends the call with an error
// (thrown through this frame) releases them too.
int setActorValueForKey(lua_State* state) {
    MovableObject* object = scriptObjectAt<MovableObject>(state, 1);
    // Without an object nothing is converted, and both stay null. A null key or value ends the
    // call below with no entry changed.
    auto key = KFRef<KFObject>::adopt(object ? scriptValueAt(state, 2, false) : nullptr);
    auto value = KFRef<KFObject>::adopt(object ? scriptValueAt(state, 3, false) : nullptr);
    lua_settop(state, 0);
    if (!key || !value)
        return 0;
    // Counting comes before storing: it needs the old entry for its measure, and a refusal leaves
    // that entry in place. The shift by 20 turns the cap from bytes into MiB for the message.
    if (!holdValue(object, key, value))
        return luaL_error(state, "actor values would hold more than %d MiB", int(ScriptHandler::kHeldBytesCap >> 20));
    object->values()->setObjectForKey(value, key);
    return 0;
}

int removeActorValueForKey(lua_State* state) {
    MovableObject* object = scriptObjectAt<MovableObject>(state, 1);
    auto key = KFRef<KFObject>::adopt(object ? scriptValueAt(state, 2, false) : nullptr);
    lua_settop(state, 0);
    if (key) {
        // Gives back the bytes of the key and its value, and must come before the removal, while
        // the entry can still be measured. The result is not needed because nothing is added; a
        // key without an entry counts 0 both ways.
        holdValue(object, key, nullptr);
        object->values()->removeObjectForKey(key);
    }
    return 0;
}

int actorValueForKey(lua_State* state) {
    MovableObject* object = scriptObjectAt<MovableObject>(state, 1);
    auto key = KFRef<KFObject>::adopt(object ? scriptValueAt(state, 2, false) : nullptr);
    lua_settop(state, 0);
    if (!key)
        return pushNil(state);
    // Held across the push, which may raise a Lua error.
    KFRef<KFObject> value = object->values()->objectForKey(key);
    key = nullptr;
    pushScriptValue(state, value);
    return 1;
}

int setActorFunctionForCue(lua_State* state) {
    MovableObject* object = scriptObjectAt<MovableObject>(state, 1);
    // The function's name comes before the cue in the script's call, and the same order is passed
    // on below.
    KFString function = string(state, 2);
    KFString cue = string(state, 3);
    lua_settop(state, 0);
    // When the bound refuses the pair, the script gets an error. The message goes through "%s" so
    // that its text is never read as a format.
    if (object && !ScriptHandler::setFunctionForCueWithinBound(object->scriptHandler(), function, cue, nullptr))
        return luaL_error(state, "%s", ScriptHandler::kCueBoundMessage);
    return 0;
}

int removeActorFunctionForCue(lua_State* state) {
    MovableObject* object = scriptObjectAt<MovableObject>(state, 1);
    KFString cue = string(state, 2);
    lua_settop(state, 0);
    if (object)
        object->scriptHandler()->removeFunctionForCue(cue);
    return 0;
}

// The chest is named for its map and tile, so the script can remember it was opened.
int spawnTreasure(lua_State* state) {
    float x = number(state, 1);
    float y = number(state, 2);
    bool hasKey = isString(state, 3);
    KFString item = string(state, 3);
    // An amount left out, zero or negative reaches the set-up function as a null object.
    s64 amount = passed(state, 4) ? s64(count(state, 4)) : 0;
    KFArray extra = lua_istable(state, 5) ? scriptArrayAt(state, 5) : KFArray();
    lua_settop(state, 0);
    // With no open map the script gets nil, not an error. Passing this check and the next also
    // means spawnActorAt cannot return null below, so the chest is used without a test.
    if (!gameMap())
        return pushNil(state);
    if (isMapFull())
        return raiseMapFull(state);
    ScriptSandbox::chargeEngineWork(state, 0, 0, 1);
    // On a map whose base name is "cave", a chest at 12.7, 5 is named "treasure_cave_12_5". Two
    // chests on the same tile get the same name.
    KFString identifier =
        KFString::stringWithFormat("treasure_%s_%d_%d", text(currentMapBaseName()), tileIndex(x), tileIndex(y));
    // Held here because the set-up function may take the chest off the map, and the chest is still
    // needed for the push afterwards.
    KFRef<Actor> chest = spawnActorAt(KFString("Treasure.ksprite"), KFMakeVector3(x, y, 0));
    chest->setActorID(identifier);
    auto arguments = KFRef<KFArray>::adopt(new KFArray());
    arguments->addObject(chest);
    arguments->addObject(identifier);
    // The set-up function gets five arguments by position: chest, identifier, item, amount and
    // list. Null objects stand in for missing ones, so that the later ones keep their places.
    if (hasKey)
        arguments->addObject(item);
    else
        arguments->addObject(KFNull::null());
    auto count = KFRef<KFObject>::adopt(amount > 0 ? new KFNumber(static_cast<long long>(amount)) : nullptr);
    arguments->addObject(count ? count.get() : KFNull::null());
    auto list = KFRef<KFObject>::adopt(extra.count() > 0 ? extra.copy() : nullptr);
    arguments->addObject(list ? list.get() : KFNull::null());
    callMapFunction("setTreasure", arguments);
    // The set-up may have destroyed the chest; the handle then reads as no object.
    pushObject(state, chest);
    return 1;
}

int spawnDoor(lua_State* state) {
    float x = number(state, 1);
    float y = number(state, 2);
    bool hasKey = isString(state, 3);
    KFString keyItem = string(state, 3);
    // A sprite named by the script wins; otherwise the key item decides how the door looks.
    KFString sprite = passed(state, 4) ? name(state, 4) : doorSpriteForKey(keyItem);
    lua_settop(state, 0);
    if (!gameMap())
        return pushNil(state);
    if (isMapFull())
        return raiseMapFull(state);
    ScriptSandbox::chargeEngineWork(state, 0, 0, 1);
    KFRef<Actor> door = spawnActorAt(sprite, KFMakeVector3(x, y, 0));
    auto arguments = KFRef<KFArray>::adopt(new KFArray());
    arguments->addObject(door);
    // Here a missing key is left out instead of filled with a null object, so "setDoor" gets one
    // argument or two. The key comes last, so no other argument shifts.
    if (hasKey)
        arguments->addObject(keyItem);
    callMapFunction("setDoor", arguments);
    pushObject(state, door);
    return 1;
}

} // namespace ScriptActorFunctions

// Returns null without a controller or when the map is full, so callers that have not checked both
// must test the result. The pointer is borrowed from the map's list: a caller that runs script
// code before using it again must hold it, as spawnTreasure and spawnDoor do.
Actor* spawnActorAt(const KFString& spriteName, const KFVector3& location) {
    GameViewController* controller = game();
    if (!controller || controller->mapActors()->actors().count() >= MapActors::kActorCap)
        return nullptr;
    auto actor = KFRef<Actor>::adopt(new Actor(spriteName));
    actor->setMap(controller->mapActors()->map());
    actor->setLocation(location.x, location.y, location.z);
    controller->mapActors()->addActor(actor);
    // The map's actor list holds it now.
    return actor.get();
}

bool isEnemyDefeated(Actor* actor) {
    if (!actor || !gameMap())
        return false;
    KFObject* list = GameVariables::sharedGameVariables()->variableForKey(KFString("defeatedEnemies"));
    // A variable that is missing or is not a list counts as no enemy defeated.
    if (!list || list->objectType() != KFObjectTypeArray)
        return false;
    // Entries have the form "cave:guard1", so equal actor identifiers on maps with different base
    // names stay apart. Whatever fills the list must write the same form.
    KFString entry = KFString::stringWithFormat("%s:%s", text(currentMapBaseName()), text(actor->actorID()));
    return static_cast<KFArray*>(list)->containsObject(entry);
}

void clearDefeatedEnemies() {
    // Drops the entries of all maps at once; isEnemyDefeated reads the missing variable as an
    // empty list.
    GameVariables::sharedGameVariables()->removeVariableForKey(KFString("defeatedEnemies"));
}

KFString doorSpriteForKey(const KFString& keyItem) {
    // The three special keys are tested before the item library, so they keep their own doors even
    // if the library lists them as items.
    if (keyItem.isEqualToCString("jailKey"))
        return KFString("JailDoor");
    if (keyItem.isEqualToCString("finalKey"))
        return KFString("MegaDoor");
    if (keyItem.isEqualToCString("secret"))
        return KFString("SecretDoor");
    ItemLibrary* library = ItemLibrary::sharedLibrary();
    // Another key gets the iron door only if it names an item in the library. An empty or unknown
    // key, or no library, falls through to the wooden door.
    if (library && keyItem.byteLength() > 0 && library->itemForKey(keyItem))
        return KFString("IronDoor");
    return KFString("WoodDoor");
}

KFString currentMapBaseName() {
    Map* map = gameMap();
    if (!map)
        return KFString("");
    // Folder and extension are dropped: "maps/north/cave.map" gives "cave". Chest identifiers and
    // defeated-enemy entries are built from this name, so changing how it is formed would stop
    // them matching those already saved.
    return map->path().lastComponentSeparatedByString("/").stringByDeletingPathExtension();
}
