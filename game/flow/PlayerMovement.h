#pragma once
// PlayerMovement: the player's walk on the map its MapActors hold. The held direction
// becomes one-tile steps with the companions closing up behind, a blocked step pushes whoever
// stands in the way, the player's arrival runs the tile's events (exits, tile code, damage
// floors, ice, forest and swamp, random encounters, poison), and the confirm action talks to
// the actor or the tile ahead. It answers the second screen's pad (ControlViewDelegate): the
// pad's buttons walk, run, act and open the status menu here; and it hears the player's and the
// companions' steps (ActorDelegate). The game view controller hands it its frame.
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFVector3.h"
#include "game/world/ActorDelegate.h"
#include "game/world/ControlViewDelegate.h"

class Actor;
class GameOverlays;
class GameSaveKeeper;
class GameScriptBridge;
class KUTouch;
class Map;
class MapActors;
class MapObjectSpawner;
class MapTransitions;
class TileMapViewController;

class PlayerMovement : public KFObject, public ControlViewDelegate, public ActorDelegate {
public:
    // The map view (a tap is read in its layers), the actors walking, the spawner (whether
    // monsters walk visibly), the transitions (the damage flash), the overlays (which hold
    // the walk), the saves (a game without one is the attract demo) and the scripts' bridge
    // (which takes the pad's request to leave): all the game view controller's, which owns the
    // movement and outlives it; not retained.
    PlayerMovement(TileMapViewController* mapView, MapActors* actors, MapObjectSpawner* spawner,
                   MapTransitions* transitions, GameOverlays* overlays, GameSaveKeeper* saves,
                   GameScriptBridge* scripts);
    PlayerMovement(const PlayerMovement&) = delete;
    PlayerMovement& operator=(const PlayerMovement&) = delete;

    // Running: the player and the companions run at double speed, never on the world map.
    virtual void startRunning();
    virtual void stopRunning();
    bool isRunning() const { return mIsRunning; }
    // The pad drops its direction, then running stops: nothing the player held goes on moving
    // (an overlay comes up, the player changes, a transition covers the screen).
    virtual void resetControls();
    // One step of the player along a direction of the pad: a tile when the way is free (the
    // companions close up behind), else a turn and a push against whoever stands there.
    // countsAsStep: the step brings random encounters and poison nearer.
    virtual void movePlayer(bool countsAsStep, KFVector3 direction, float dt);
    // The confirm action (a tap with its touch, or the pad's button with none): the top
    // overlay's, else the player's interaction ahead (or toward the tapped tile); whether
    // anything took it.
    virtual bool positiveAction(KUTouch* touch);
    // Touches every actor on the tile beyond the location, else the tile itself, passing on
    // over counters; whether an actor was touched.
    virtual bool interactAt(KFVector3 location, KFVector3 direction);
    // ActorDelegate, of the player and the companions: the player's arrival runs the tile's
    // events; its stop walks on while the pad still holds a direction.
    void actorReachedTile(Actor* actor) override;
    void actorDidStop(Actor* actor) override;
    // The run key or a far-pushed stick, the held direction, and the status bar shown after a
    // still moment.
    virtual void updatePlayerInput(float elapsed);
    // Steps before the next random encounter: 8 to 19 (ten times that with the setting
    // "cheatAutoBattle") while a map with tiles is open.
    virtual void resetEncounterSteps();
    // Poison hurts again after five counted steps.
    virtual void resetPoisonSteps();
    // The status bar waits two seconds of standing still before it shows.
    virtual void resetStatusIdleTime();
    // The player takes input: save data, no transition, a player actor and no overlay.
    virtual bool canHandleInput();
    // The status menu can open: the party has an active member and there is a player actor.
    virtual bool canShowStatusMenu();
    // The pause menu, presented animated on the second screen's controller when it can show.
    virtual void showStatusMenu();
    // The second screen's status bar, animated.
    virtual void showPadStatus(bool shown);

    // ControlViewDelegate: input while canHandleInput; a game without save data is the demo,
    // which the pad leaves; the run button runs, the primary action is positiveAction, the
    // menu button and the status bar open the status menu.
    bool controlViewAcceptsInput() override;
    bool controlViewIsDemo() override;
    void controlViewRequestsExit(bool afterSave) override;
    void controlViewRunPressed() override;
    void controlViewRunReleased() override;
    bool controlViewPrimaryAction(KUTouch* touch) override;
    void controlViewMenuPressed() override;
    void controlViewShowStatus() override;
    bool controlViewCanShowStatus() override;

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

    TileMapViewController* mMapView;
    MapActors* mMapActors;
    MapObjectSpawner* mSpawner;
    MapTransitions* mTransitions;
    GameOverlays* mOverlays;
    GameSaveKeeper* mSaves;
    GameScriptBridge* mScripts;
    bool mIsRunning = false;
    float mStatusIdleTime = 0.0f;
    s32 mEncounterSteps = 0;
    s32 mPoisonSteps = 0;
    float mPushTime = 0.0f;
    // The tile properties read so far, by tile index, of the map held with them.
    KFRef<Map> mTilePropertiesMap;
    std::vector<KFRef<KFDictionary>> mTileProperties;
    KFDictionary mNoTileProperties;
    // A random encounter names no enemies (the region picks them): one empty list for all.
    KFRef<KFArray> mNoEnemies;
};
