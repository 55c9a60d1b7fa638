#pragma once
// PlayerMovement: the player's walk on the game view controller's map. The held direction
// becomes one-tile steps with the companions closing up behind, a blocked step pushes whoever
// stands in the way, the player's arrival runs the tile's events (exits, tile code, damage
// floors, ice, forest and swamp, random encounters, poison), and the confirm action talks to
// the actor or the tile ahead. The controller forwards its frame, its actors' arrivals and the
// pad's buttons here.
#include <vector>

#include "foundation/KFDictionary.h"
#include "foundation/KFVector3.h"

class Actor;
class GameViewController;
class KUTouch;
class Map;
class MapActors;

class PlayerMovement : public KFObject {
public:
    // Both are the controller's, which owns the movement and outlives it; not retained.
    PlayerMovement(GameViewController* game, MapActors* actors);
    PlayerMovement(const PlayerMovement&) = delete;
    PlayerMovement& operator=(const PlayerMovement&) = delete;

    // See GameViewController for the operations the controller forwards here.
    virtual void startRunning();
    virtual void stopRunning();
    bool isRunning() const { return mIsRunning; }
    virtual void movePlayer(bool countsAsStep, KFVector3 direction, float dt);
    virtual bool positiveAction(KUTouch* touch);
    virtual bool interactAt(KFVector3 location, KFVector3 direction);
    float pushTime() const { return mPushTime; }
    virtual void actorReachedTile(Actor* actor);
    virtual void actorDidStop(Actor* actor);
    // The run key or a far-pushed stick, the held direction, and the status bar shown after a
    // still moment.
    virtual void updatePlayerInput(float elapsed);
    virtual void resetEncounterSteps();
    // Poison hurts again after five counted steps.
    virtual void resetPoisonSteps();
    // The status bar waits two seconds of standing still before it shows.
    virtual void resetStatusIdleTime();
    s32 encounterSteps() const { return mEncounterSteps; }
    s32 poisonSteps() const { return mPoisonSteps; }
    KFString className() const override;

    ~PlayerMovement() override;

private:
    Map* currentMap() const;
    Actor* player() const;
    bool isWorldMap();
    float stepLength();
    bool leavesMapWithoutExit(Actor* player, KFVector3 target);
    // The merged tile properties at a location (truncated to a tile), read once per tile of
    // the current map and kept while it is open; an empty dictionary off the map.
    KFDictionary& tilePropertiesAt(const KFVector3& location);
    void forgetTileProperties();
    void followPlayer(KFVector3 leader);
    void pushActorAt(KFVector3 target, float dt);
    void companionReachedTile(Actor* companion);
    void playerReachedTile(Actor* player);
    bool runTileCode(KFDictionary& properties, const char* key);
    void runMapCode(const KFString& code);
    void applyTerrain(Actor* actor, KFDictionary& properties);
    void hurtParty();
    bool hurtPoisonedMember();
    void flashDamage();
    bool encounterDue(bool ranTileScript);
    void startRandomEncounter();
    bool touchActorsAt(KFVector3 target, KFVector3 direction);

    GameViewController* mGame;
    MapActors* mMapActors;
    bool mIsRunning = false;
    float mStatusIdleTime = 0.0f;
    s32 mEncounterSteps = 0;
    s32 mPoisonSteps = 0;
    float mPushTime = 0.0f;
    // The tile properties read so far, by tile index, of the map held with them.
    Map* mTilePropertiesMap = nullptr;
    std::vector<KFDictionary*> mTileProperties;
    KFDictionary mNoTileProperties;
};
