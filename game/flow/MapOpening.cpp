/*
 * Swaps the map that the game screen plays in one synchronous sequence: the old scripts and
 * visuals go, the new map reaches the parts that follow it, party and camera are placed, objects
 * spawn and the entrance scripts run. Those scripts can call back into openMap midway, so spawning
 * and entering each answer a bool, and the counters and the autosave wait for both. The first
 * appearance goes through the shutter instead, directly or after an intro monologue. The work is
 * done through parts held by plain pointers.
 */
#include "game/flow/MapOpening.h"

#include "app/audio/AudioEngine.h"
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "game/flow/GameFaces.h"
#include "game/flow/GameMiniMap.h"
#include "game/flow/GameOverlays.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameScriptBridge.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapObjectSpawner.h"
#include "game/flow/MapRoof.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/PlayerMovement.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/SecondScreen.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/Map.h"
#include "game/world/TileMapView.h"
#include "game/world/TileMapViewController.h"
#include "graphics/KGParticleManager.h"
#include "ui/KUNavigationController.h"

MapOpening::MapOpening(TileMapViewController* mapView, Camera* camera, MapActors* actors,
                       MapObjectSpawner* spawner, GameOverlays* overlays)
    : mMapView(mapView), mCamera(camera), mMapActors(actors), mSpawner(spawner), mOverlays(overlays) {}

KFString MapOpening::className() const {
    return KFString("MapOpening");
}

// Until this has run these seven pointers are null, and openMap, openScreen, resetControls and
// saveWillLoad use them without a check.
void MapOpening::attachParts(MapTransitions* transitions, GameSaveKeeper* saves, GameScriptBridge* scripts,
                             PlayerMovement* movement, GameFaces* faces, GameMiniMap* miniMap,
                             MapRoof* roof) {
    mTransitions = transitions;
    mSaves = saves;
    mScripts = scripts;
    mMovement = movement;
    mFaces = faces;
    mMiniMap = miniMap;
    mRoof = roof;
}

void MapOpening::openMap(Map* map) {
    // noLocation() is a marker: the full overload detects it with isNoLocation and asks the map
    // for the entrance's location instead.
    openMap(map, KFString(""), noLocation());
}

void MapOpening::openMap(Map* map, const KFString& entrance, KFVector3 location) {
    // The map scripts run below may open another map, which releases this one.
    KFRef<Map> held(map);
    // Both handlers are reached through mMapActors, so they are emptied before clearMapView
    // removes the actors and takeMap replaces the map.
    if (mMapActors->playerActor())
        mMapActors->playerActor()->scriptHandler()->removeAllFunctions();
    if (mMapActors->map())
        mMapActors->map()->scriptHandler()->removeAllFunctions();
    clearMapView();
    takeMap(map);
    mCamera->setMap(map);
    mCamera->setSpeed(1.0f);
    mCamera->setMode(KFString("overworld"), false);
    mTransitions->setEffect(nullptr);
    // Stays true for a null map, so an opening that only empties the view still resets the
    // counters and autosaves.
    bool finished = true;
    if (map) {
        mMapView->setTileMap(map->tileMap());
        // A real location wins over the entrance, whose name still goes to the script and the
        // autosave.
        if (isNoLocation(location))
            location = map->locationForEntrance(entrance);
        mMapActors->placeParty(location);
        mCamera->setFollowingActor(mMapActors->playerActor());
        // By now location is the resolved one, so the camera starts where the party was placed.
        mCamera->moveToLocation(location.x, location.y, location.z, 0.0f, false);
        mCamera->clearPath();
        mFaces->playCameraModeState(false);
        // When spawning answers false, enterMap is skipped: no music, effect or "onEntrance" for a
        // map already replaced.
        finished = mSpawner->spawnOpeningObjects(map) && enterMap(map, entrance);
    } else {
        mMapView->setTileMap(nullptr);
    }
    // An opening started by this one's scripts has reset the counters and saved already.
    if (finished) {
        mMovement->resetEncounterSteps();
        mMovement->resetPoisonSteps();
        mSaves->autosave(entrance.cString());
    }
}

// Everything of the old map leaves the views.
void MapOpening::clearMapView() {
    mScripts->setOverlayLayerHidden(false);
    mMapActors->removeAllActors();
    mMapView->setShakeMagnitude(0.0f, 0.0f);
    KGParticleManager::sharedManager()->removeAllEffects();
    mMiniMap->setEnabled(true);
    // A tint would otherwise carry over to the next map: MapRoof fades its layer to transparent,
    // and its mapDidChange restores that only for a map with a roof layer.
    for (u32 i = 0; i < TileMapViewController::kLayerGroupCount; i++) {
        if (TileMapView* tiles = mMapView->layerTileMapView(i)) {
            tiles->setForegroundColor(1.0f, 1.0f, 1.0f, 1.0f);
            tiles->removeAllSubviews();
        }
    }
    // The sprite views' subviews are the sprites: they leave through their manager.
    mMapView->removeAllSprites();
}

void MapOpening::takeMap(Map* map) {
    // enterMap later compares against this map to notice that a script has opened another.
    mMapActors->setMap(map);
    mMiniMap->mapDidChange(map);
    mRoof->mapDidChange(map ? map->tileMap() : nullptr);
}

// Music, effect, "onEntrance" and the spawn cues; false when a script opened another map.
bool MapOpening::enterMap(Map* map, const KFString& entrance) {
    KFString music = map->backgroundMusic();
    // Without a music name, or while the music is locked, this step leaves the engine alone.
    if (music.length() > 0 && !mScripts->isBackgroundMusicLocked())
        AudioEngine::sharedEngine()->playMusic(music, AudioEngine::LOOP_FOREVER);
    mTransitions->startMapEffect(map);
    auto arguments = KFRef<KFArray>::adopt(new KFArray());
    arguments->addObject(map);
    arguments->addObject(entrance);
    map->scriptHandler()->callFunction(KFString("onEntrance"), arguments, nullptr, false);
    // Say A's "onEntrance" opens B: B's whole opening runs inside that call, so the actors now
    // hold B, A's spawn cues are not fired, and A's openMap ends without a second autosave.
    if (mMapActors->map() != map || !mMapActors->fireSpawnCues(map))
        return false;
    mTransitions->warmUpEffect();
    if (SecondScreen* secondScreen = SecondScreen::current())
        secondScreen->setMiniMapImageName(map->mapThumbnail());
    return true;
}

// The screen's first opening.

void MapOpening::openScreen() {
    auto lines = KFRef<KFArray>::adopt(mSaves->takeIntroLines());
    // Only a null list goes straight to the shutter; an empty one would still be presented.
    if (!lines) {
        openWithShutter();
        return;
    }
    mOverlays->presentIntro(lines, this);
}

// The screen starts closed; the shutter opens by itself once it covers the screen.
void MapOpening::openWithShutter() {
    mTransitions->presentTransitionNamed(KFString("shutter"));
}

void MapOpening::monologueDidFinish(MonologueViewController*) {
    openWithShutter();
}

void MapOpening::monologueStartsChapter(MonologueViewController*, KUNavigationController* navigation) {
    if (!navigation)
        return;
    // The temporary holder drops its reference after this statement, leaving the new controller to
    // the navigation controller.
    navigation->pushViewController(
        KFRef<GameViewController>::adopt(new GameViewController(nullptr, false, false)), false, nullptr);
}

// The hosts' work.

void MapOpening::resetControls() {
    mMovement->resetControls();
}

void MapOpening::saveWillLoad() {
    // The returned view is unused; the call is made for the loading it causes.
    mMapView->view();
    mFaces->read16BitSetting();
}

MapOpening::~MapOpening() = default;
