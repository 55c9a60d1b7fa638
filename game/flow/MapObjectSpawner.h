#pragma once
// MapObjectSpawner: turns the map objects of a map description into actors on the map its
// MapActors hold, set up by the map script for their behaviour. The game view controller asks
// it when a map opens; the script functions and the settings ask it through the controller's
// spawner(). Objects are data, so each is checked before it becomes an actor.
#include "foundation/KFObject.h"
#include "foundation/KFString.h"

class Actor;
class KFArray;
class KFDictionary;
class Map;
class MapActors;

class MapObjectSpawner : public KFObject {
public:
    // noMapObjects: the maps' objects never spawn (a test's bare map). The actors (the game
    // view controller's, which owns the spawner and outlives it) are not retained.
    MapObjectSpawner(MapActors* actors, bool noMapObjects);
    MapObjectSpawner(const MapObjectSpawner&) = delete;
    MapObjectSpawner& operator=(const MapObjectSpawner&) = delete;

    // Each object of the list that passes its story, bounty, prerequisite, ID and type tests
    // becomes an actor on the map, set up by the map script for its behaviour (only the types
    // listed, when a list is given), with its inline scripts as cues. Without spawnAll only the
    // IDs listed spawn; with skipExisting an ID already on the map does not spawn again. The
    // map script that sets actors up may open another map or destroy actors at any call: the
    // spawning ends with the map it began on.
    virtual void spawnMapObjects(KFArray* objects, KFDictionary* activeBounties, bool spawnAll,
                                 KFArray* actorIDs, KFArray* behaviourTypes, bool skipExisting);
    // "onInitialize" decides what spawns as the map opens; false when its script opened
    // another map.
    virtual bool spawnOpeningObjects(Map* map);
    // Stores the setting; off, the map's monsters leave; on, the missing ones come back.
    virtual void setVisibleMonstersEnabled(bool enabled);
    // The setting "visibleMonstersEnabled"; false when absent.
    virtual bool visibleMonstersEnabled();
    bool mapHasVisibleMonsters() const { return mMapHasVisibleMonsters; }
    virtual KFDictionary* activeBounties();
    KFString className() const override;

    ~MapObjectSpawner() override;

private:
    void spawnMapObject(KFDictionary* object, KFDictionary* activeBounties, bool spawnAll, KFArray* actorIDs,
                        KFArray* behaviourTypes, bool skipExisting);
    bool setUpBehaviour(Actor* actor, KFDictionary* behaviour, KFArray* behaviourTypes, float x, float y);
    void attachInlineScripts(Actor* actor, KFDictionary* scripts);

    MapActors* mActors;
    bool mNoMapObjects;
    bool mMapHasVisibleMonsters = false;
};
