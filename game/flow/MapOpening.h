#pragma once
// MapOpening: the opening of maps on the game screen, kept by the game view controller. An
// opening clears the old map from the map view, takes the new one into the actors, the mini map
// and the roof, places the party and the camera, spawns the map's objects, starts the music and
// the effect, runs the map script's entrance and spawn cues, then resets the step counters and
// saves automatically. It also opens the screen as it first appears: the save's intro text as a
// monologue when there is one (as its delegate), else the shutter. As the transitions' host it
// opens the map waiting behind a transition; as the save keeper's it gets the screen ready for a
// save and opens the save's map.
#include "foundation/KFObject.h"
#include "game/flow/GameSaveHost.h"
#include "game/flow/MapTransitionsHost.h"
#include "game/menus/MonologueViewControllerDelegate.h"

class Camera;
class Map;
class GameFaces;
class GameMiniMap;
class GameOverlays;
class GameSaveKeeper;
class GameScriptBridge;
class MapActors;
class MapObjectSpawner;
class MapRoof;
class MapTransitions;
class PlayerMovement;
class TileMapViewController;

class MapOpening : public KFObject,
                   public MapTransitionsHost,
                   public GameSaveHost,
                   public MonologueViewControllerDelegate {
public:
    // The map view whose tile map, layers and sprites an opening replaces, the camera it places,
    // and the parts made before the opening: none is retained (the game view controller's, which
    // owns the opening and outlives it).
    MapOpening(TileMapViewController* mapView, Camera* camera, MapActors* actors, MapObjectSpawner* spawner,
               GameOverlays* overlays);
    MapOpening(const MapOpening&) = delete;
    MapOpening& operator=(const MapOpening&) = delete;

    // The parts made after the opening (the transitions and the keeper are made with it as their
    // host), none retained; handed over before the first opening.
    virtual void attachParts(MapTransitions* transitions, GameSaveKeeper* saves, GameScriptBridge* scripts,
                             PlayerMovement* movement, GameFaces* faces, GameMiniMap* miniMap, MapRoof* roof);

    // Opens a map at once with no entrance and no location.
    virtual void openMap(Map* map);
    // Opens a map at once: the old one's actors, cues and effect go; the party is placed at
    // the location (the entrance's without one), the map objects spawn as the map script's
    // "onInitialize" allows, the music, the effect (already two seconds under way) and the
    // scripts' "onEntrance" and "onSpawn" follow, then the step counters and the automatic
    // save. A null map leaves an empty map view. A script that opens another map during the
    // opening ends this one: the later opening has done every step.
    void openMap(Map* map, const KFString& entrance, KFVector3 location) override;
    // The map the actors, the mini map and the roof play; null lets the old one go.
    virtual void takeMap(Map* map);
    // As the screen appears: the save's "introText" as a monologue over the map, whose end opens
    // the shutter; the shutter at once without lines.
    virtual void openScreen();
    // MapTransitionsHost: the pad drops its direction, then running stops (PlayerMovement).
    void resetControls() override;
    // GameSaveHost: the view loaded and the graphics mode read from the settings.
    void saveWillLoad() override;
    // The intro has gone: the shutter opens the map, as after appearing.
    void monologueDidFinish(MonologueViewController* monologue) override;
    // No save dictionary: the story's default save starts the chapter, as a new game.
    void monologueStartsChapter(MonologueViewController* monologue,
                                KUNavigationController* navigation) override;
    KFString className() const override;

    ~MapOpening() override;

private:
    void clearMapView();
    bool enterMap(Map* map, const KFString& entrance);
    void openWithShutter();

    TileMapViewController* mMapView;
    Camera* mCamera;
    MapActors* mMapActors;
    MapObjectSpawner* mSpawner;
    GameOverlays* mOverlays;
    MapTransitions* mTransitions = nullptr;
    GameSaveKeeper* mSaves = nullptr;
    GameScriptBridge* mScripts = nullptr;
    PlayerMovement* mMovement = nullptr;
    GameFaces* mFaces = nullptr;
    GameMiniMap* mMiniMap = nullptr;
    MapRoof* mRoof = nullptr;
};
