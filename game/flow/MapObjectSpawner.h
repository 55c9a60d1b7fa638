#pragma once
// MapObjectSpawner: turns the map objects of a map description into actors on the game view
// controller's map, set up by the map script for their behaviour. The controller asks it when
// a map opens and when the visible-monsters setting changes; the script functions ask it
// through the controller. Objects are data, so each is checked before it becomes an actor.
#include "foundation/KFObject.h"
#include "foundation/KFString.h"

class Actor;
class GameViewController;
class KFArray;
class KFDictionary;
class Map;

class MapObjectSpawner : public KFObject {
public:
    // noMapObjects: the maps' objects never spawn (a test's bare map). The controller owns
    // the spawner and outlives it; not retained.
    MapObjectSpawner(GameViewController* game, bool noMapObjects);
    MapObjectSpawner(const MapObjectSpawner&) = delete;
    MapObjectSpawner& operator=(const MapObjectSpawner&) = delete;

    // See GameViewController::spawnMapObjects. The map script that sets actors up may open
    // another map or destroy actors at any call: the spawning ends with the map it began on.
    virtual void spawnMapObjects(KFArray* objects, KFDictionary* activeBounties, bool spawnAll,
                                 KFArray* actorIDs, KFArray* behaviourTypes, bool skipExisting);
    // "onInitialize" decides what spawns as the map opens; false when its script opened
    // another map.
    virtual bool spawnOpeningObjects(Map* map);
    virtual void setVisibleMonstersEnabled(bool enabled);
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

    GameViewController* mGame;
    bool mNoMapObjects;
    bool mMapHasVisibleMonsters = false;
};
