#include "game/flow/MapObjectSpawner.h"

#include <lua.hpp>

#include <cmath>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFNull.h"
#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"
#include "foundation/KFSettings.h"
#include "game/flow/MapActors.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptSandbox.h"
#include "game/rules/Combatant.h"
#include "game/rules/GameVariables.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "game/world/Sprite.h"

namespace {

// Locations beyond this are no tile of any map, and float loses whole tiles past it: an
// object there (or at a location that is not a number) is skipped.
const float kLargestCoordinate = 16777216.0f;

// Inline scripts are numbered across the whole run, so names never repeat between maps.
u32 sInlineFunctionCount = 0;

const char* bytesOf(const KFString& string) {
    return string.cString() ? string.cString() : "";
}

// An absent coordinate is 0; false for one that is not a usable number.
bool readCoordinate(KFDictionary* object, const char* key, float* coordinate) {
    KFObject* value = object->objectForKey(key);
    *coordinate = 0.0f;
    if (!value)
        return true;
    if (value->objectType() != KFObjectTypeNumber)
        return false;
    double number = value->doubleValue();
    if (!(std::fabs(number) < double(kLargestCoordinate)))
        return false;
    *coordinate = float(number);
    return true;
}

// The object as the current story sees it: a merged copy, or the object itself.
KFRef<KFDictionary> objectForStory(KFDictionary* object) {
    KFString story = GameVariables::sharedGameVariables()->story();
    KFDictionary* entry = dictionaryValueForKey(dictionaryValueForKey(object, "story"), bytesOf(story));
    if (!entry)
        return KFRef<KFDictionary>(object);
    auto merged = KFRef<KFDictionary>::adopt(object->deepCopy());
    merged->addEntriesFromDictionary(entry, true);
    merged->removeObjectForKey("story");
    return merged;
}

// The bounty and prerequisite tests together.
bool passesConditions(KFDictionary* object, KFDictionary* activeBounties) {
    KFObject* bounty = object->objectForKey("bounty");
    bool bountyHeld = !bounty || (activeBounties && activeBounties->objectForKey(bounty));
    KFObject* prerequisite = object->objectForKey("prerequisite");
    if (!prerequisite)
        return bountyHeld;
    if (prerequisite->objectType() != KFObjectTypeString)
        return false;
    KFObject* variable =
        GameVariables::sharedGameVariables()->variableForKey(*static_cast<KFString*>(prerequisite));
    return variable && bountyHeld && variable->boolValue();
}

bool containsString(KFArray* list, const KFString& string) {
    if (!list)
        return false;
    for (u32 i = 0; i < list->count(); i++) {
        KFObject* entry = list->objectAtIndex(i);
        if (entry->objectType() == KFObjectTypeString &&
            static_cast<KFString*>(entry)->isEqualToString(string))
            return true;
    }
    return false;
}

KFString mapName(Map* map) {
    if (!map)
        return KFString("");
    return map->path().lastComponentSeparatedByString("/").stringByDeletingPathExtension();
}

bool isEnemyDefeated(Map* map, const KFString& actorID) {
    KFObject* defeated = GameVariables::sharedGameVariables()->variableForKey(KFString("defeatedEnemies"));
    if (!defeated || defeated->objectType() != KFObjectTypeArray)
        return false;
    KFString key = KFString::stringWithFormat("%s:%s", bytesOf(mapName(map)), bytesOf(actorID));
    return containsString(static_cast<KFArray*>(defeated), key);
}

// A global function of the map script; the answer (may be null) arrives owned by the caller.
void callMapFunction(Map* map, const char* name, KFArray* arguments, KFObject** answer) {
    if (map) {
        map->scriptHandler()->callFunction(KFString(name), arguments, answer, false);
        return;
    }
    ScriptHandler ownerless(nullptr);
    ownerless.callFunction(KFString(name), arguments, answer, false);
}

void addValueOrNull(KFArray* arguments, KFObject* value) {
    arguments->addObject(value ? value : KFNull::null());
}

// --- Inline scripts ------------------------------------------------------------------------

// The cue's code is compiled on its own as the body of a function whose first argument is
// the actor ("this"), and the function is stored under the generated name through the API:
// neither the name nor the code from the map ever becomes part of another source text.
struct InlineDefinition {
    const KFString* name;
    const KFString* body;
    bool defined;
};

int defineInlineFunctionWork(lua_State* state) {
    InlineDefinition* definition = static_cast<InlineDefinition*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    // The prologue shares the body's first line, so error lines match the map's text.
    static const char kPrologue[] = "local this = ...; ";
    luaL_Buffer source;
    luaL_buffinit(state, &source);
    luaL_addlstring(&source, kPrologue, sizeof(kPrologue) - 1);
    luaL_addlstring(&source, bytesOf(*definition->body), definition->body->byteLength());
    luaL_pushresult(&source);
    size_t length = 0;
    const char* text = lua_tolstring(state, -1, &length);
    lua_pushfstring(state, "=%s", bytesOf(*definition->name));
    if (ScriptSandbox::loadText(state, text, length, lua_tostring(state, -1)) != 0)
        return lua_error(state);
    lua_pushlstring(state, bytesOf(*definition->name), definition->name->byteLength());
    lua_insert(state, -2);
    lua_rawset(state, LUA_GLOBALSINDEX);
    definition->defined = true;
    return 0;
}

bool defineInlineFunction(const KFString& name, const KFString& body) {
    ScriptHandler::createLuaState();
    lua_State* state = ScriptHandler::luaState();
    if (!state || !ScriptSandbox::enterCall(name, state))
        return false;
    InlineDefinition definition{&name, &body, false};
    int base = lua_gettop(state);
    ScriptSandbox::runProtected(state, defineInlineFunctionWork, &definition, name);
    lua_settop(state, base);
    ScriptSandbox::leaveCall();
    return definition.defined;
}

} // namespace

MapObjectSpawner::MapObjectSpawner(MapActors* actors, bool noMapObjects)
    : mActors(actors), mNoMapObjects(noMapObjects) {}

KFString MapObjectSpawner::className() const {
    return KFString("MapObjectSpawner");
}

// Spawning.

void MapObjectSpawner::spawnMapObjects(KFArray* objects, KFDictionary* activeBounties, bool spawnAll,
                                       KFArray* actorIDs, KFArray* behaviourTypes, bool skipExisting) {
    if (!objects)
        return;
    // The list belongs to the map, which a set-up function may replace by opening another.
    Map* map = mActors->map();
    auto list = KFRef<KFArray>::adopt(new KFArray());
    list->addObjectsFromArray(*objects, false);
    KFRef<Map> heldMap(map);
    for (u32 i = 0; i < list->count() && mActors->map() == map; i++) {
        KFObject* object = list->objectAtIndex(i);
        if (object->objectType() != KFObjectTypeDictionary)
            continue;
        KFRef<KFDictionary> used = objectForStory(static_cast<KFDictionary*>(object));
        spawnMapObject(used, activeBounties, spawnAll, actorIDs, behaviourTypes, skipExisting);
    }
}

void MapObjectSpawner::spawnMapObject(KFDictionary* object, KFDictionary* activeBounties, bool spawnAll,
                                      KFArray* actorIDs, KFArray* behaviourTypes, bool skipExisting) {
    KFString* type = stringValueForKey(object, "type");
    KFString* filename = stringValueForKey(object, "filename");
    float x = 0.0f;
    float y = 0.0f;
    if (!type || !filename || !readCoordinate(object, "x", &x) || !readCoordinate(object, "y", &y))
        return;
    if (!passesConditions(object, activeBounties) || !type->isEqualToCString("ksprite"))
        return;
    KFString* givenID = stringValueForKey(object, "actorID");
    KFString actorID = givenID ? *givenID : KFString::stringWithFormat("actor_%g_%g", double(x), double(y));
    if (!spawnAll && !containsString(actorIDs, actorID))
        return;
    if (skipExisting && mActors->actorWithID(actorID))
        return;

    auto actor = KFRef<Actor>::adopt(new Actor(*filename));
    actor->setActorID(actorID);
    actor->setLocation(x, y, 0.0f);
    for (const char* key : {"bounty", "bountyType", "paths"}) {
        if (KFObject* value = object->objectForKey(key))
            actor->values()->setObjectForKey(value, KFString(key));
    }
    if (KFObject* solid = object->objectForKey("isSolid"))
        actor->setSolid(solid->boolValue());
    if (KFObject* speed = object->objectForKey("speed"))
        actor->setSpeed(float(speed->intValue()));
    if (KFObject* layer = object->objectForKey("layer")) {
        if (actor->sprite())
            actor->sprite()->setLayer(layer->intValue());
    }
    Map* map = mActors->map();
    bool kept = setUpBehaviour(actor, dictionaryValueForKey(object, "behavior"), behaviourTypes, x, y);
    // A set-up function that opened another map ends the spawning of this one's objects.
    if (kept && mActors->map() == map) {
        attachInlineScripts(actor, dictionaryValueForKey(object, "scripts"));
        mActors->addActor(actor);
        actor->setLocation(x, y, 0.0f);
        actor->addPathNamed(KFString("default"), 0, -1);
    }
}

// The map script sets the actor up by its behaviour; false when the actor is dropped.
bool MapObjectSpawner::setUpBehaviour(Actor* actor, KFDictionary* behaviour, KFArray* behaviourTypes, float x,
                                      float y) {
    KFString* givenType = stringValueForKey(behaviour, "type");
    if (!givenType || (behaviourTypes && !containsString(behaviourTypes, *givenType)))
        return true;
    KFString type = givenType->lowercaseString();
    auto arguments = KFRef<KFArray>::adopt(new KFArray());
    arguments->addObject(actor);
    if (type.isEqualToCString("monster") || type.isEqualToCString("enemy")) {
        mMapHasVisibleMonsters = true;
        if (!visibleMonstersEnabled() || isEnemyDefeated(mActors->map(), actor->actorID()))
            return false;
        callMapFunction(mActors->map(), "setEnemy", arguments, nullptr);
        actor->values()->addEntriesFromDictionary(behaviour, false);
    } else if (type.isEqualToCString("collectable")) {
        KFObject* item = behaviour->objectForKey("item");
        if (!item)
            return true;
        arguments->addObject(item);
        // Without a count the function gets the actor and the item only.
        if (KFObject* count = behaviour->objectForKey("count"))
            arguments->addObject(count);
        KFObject* answer = nullptr;
        callMapFunction(mActors->map(), "setCollectable", arguments, &answer);
        auto heldAnswer = KFRef<KFObject>::adopt(answer);
        return !answer || answer->boolValue();
    } else if (type.isEqualToCString("door")) {
        addValueOrNull(arguments, behaviour->objectForKey("lockItem"));
        callMapFunction(mActors->map(), "setDoor", arguments, nullptr);
    } else if (type.isEqualToCString("switch")) {
        callMapFunction(mActors->map(), "setSwitch", arguments, nullptr);
    } else if (type.isEqualToCString("treasure")) {
        KFString treasureID =
            KFString::stringWithFormat("treasure_%s_%d_%d", bytesOf(mapName(mActors->map())), int(x), int(y));
        arguments->addObject(treasureID);
        for (const char* key : {"item", "gold", "enemies", "silent"})
            addValueOrNull(arguments, behaviour->objectForKey(key));
        callMapFunction(mActors->map(), "setTreasure", arguments, nullptr);
    }
    return true;
}

// Each cue's code becomes a global function "anonymousFunction<number>_<cue>"; a text that
// does not compile leaves its cue without a function (and a script report).
void MapObjectSpawner::attachInlineScripts(Actor* actor, KFDictionary* scripts) {
    if (!scripts)
        return;
    KFArray cues = scripts->allKeys();
    for (u32 i = 0; i < cues.count(); i++) {
        KFObject* cue = cues.objectAtIndex(i);
        KFObject* code = scripts->objectForKey(cue);
        if (cue->objectType() != KFObjectTypeString || code->objectType() != KFObjectTypeString)
            continue;
        const KFString& cueName = *static_cast<KFString*>(cue);
        KFString name =
            KFString::stringWithFormat("anonymousFunction%04u_%s", sInlineFunctionCount, bytesOf(cueName));
        sInlineFunctionCount++;
        if (defineInlineFunction(name, *static_cast<KFString*>(code)))
            actor->scriptHandler()->setFunctionForCue(name, cueName, nullptr);
    }
}

// Visible monsters.

bool MapObjectSpawner::visibleMonstersEnabled() {
    return KFSettings::sharedSettings()->boolForKey("visibleMonstersEnabled");
}

KFDictionary* MapObjectSpawner::activeBounties() {
    KFObject* hunts = GameVariables::sharedGameVariables()->variableForKey(KFString("bountyHunts"));
    if (!hunts || hunts->objectType() != KFObjectTypeDictionary)
        return nullptr;
    return dictionaryValueForKey(static_cast<KFDictionary*>(hunts), "active");
}

// The removal compares the stored type exactly: a "Monster" stays.
void MapObjectSpawner::setVisibleMonstersEnabled(bool enabled) {
    KFSettings::sharedSettings()->setBoolForKey(enabled, KFString("visibleMonstersEnabled"));
    if (!enabled) {
        auto snapshot = KFRef<KFArray>::adopt(new KFArray());
        snapshot->addObjectsFromArray(mActors->actors(), false);
        for (u32 i = 0; i < snapshot->count(); i++) {
            Actor* actor = static_cast<Actor*>(snapshot->objectAtIndex(i));
            KFString* type = stringValueForKey(actor->values(), "type");
            if (type && (type->isEqualToCString("monster") || type->isEqualToCString("enemy")))
                mActors->destroyActor(actor);
        }
        return;
    }
    if (mNoMapObjects || !mActors->map())
        return;
    KFObject* assets = mActors->map()->assets();
    if (!assets || assets->objectType() != KFObjectTypeArray)
        return;
    auto types = KFRef<KFArray>::adopt(new KFArray());
    types->addObject(KFString("enemy"));
    types->addObject(KFString("monster"));
    spawnMapObjects(static_cast<KFArray*>(assets), activeBounties(), true, nullptr, types, true);
}

// "onInitialize" decides what spawns: no answer, everything; otherwise its truth, and an
// array answer names the actors to spawn besides.
bool MapObjectSpawner::spawnOpeningObjects(Map* map) {
    auto arguments = KFRef<KFArray>::adopt(new KFArray());
    arguments->addObject(map);
    KFObject* answer = nullptr;
    map->scriptHandler()->callFunction(KFString("onInitialize"), arguments, &answer, true);
    auto heldAnswer = KFRef<KFObject>::adopt(answer);
    bool spawnAll = !answer || answer->boolValue();
    KFArray* idList =
        answer && answer->objectType() == KFObjectTypeArray ? static_cast<KFArray*>(answer) : nullptr;
    bool current = mActors->map() == map;
    mMapHasVisibleMonsters = false;
    if (current && !mNoMapObjects) {
        KFObject* assets = map->assets();
        KFArray* objects =
            assets && assets->objectType() == KFObjectTypeArray ? static_cast<KFArray*>(assets) : nullptr;
        spawnMapObjects(objects, activeBounties(), spawnAll, idList, nullptr, false);
    }
    return current && mActors->map() == map;
}

MapObjectSpawner::~MapObjectSpawner() = default;
