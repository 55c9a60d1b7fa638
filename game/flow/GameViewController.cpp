#include "game/flow/GameViewController.h"

#include <cmath>
#include <cstdlib>

#include "app/KolvexApplication.h"
#include "app/audio/AudioEngine.h"
#include "app/save/SaveManager.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFSet.h"
#include "foundation/KFSettings.h"
#include "game/flow/ChanceSnapshot.h"
#include "game/flow/DelayedScriptCalls.h"
#include "game/flow/QuestLog.h"
#include "game/flow/ScriptFunctionLibrary.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptObjectRegistry.h"
#include "game/flow/SecondScreen.h"
#include "game/menus/MonologueViewController.h"
#include "game/menus/StatusOverlayViewController.h"
#include "game/rules/Combatant.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"
#include "game/rules/RandomSource.h"
#include "game/rules/TextboxImageSet.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/ControlView.h"
#include "game/world/EffectViewController.h"
#include "game/world/Map.h"
#include "game/world/Sprite.h"
#include "game/world/TileLayer.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapView.h"
#include "game/world/TransitionViewController.h"
#include "graphics/KGParticleManager.h"
#include "graphics/KGTexture.h"
#include "ui/KUAnimator.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KUKeyHolding.h"
#include "ui/KUNavigationController.h"
#include "ui/KUScrollView.h"
#include "ui/KUView.h"
#include "ui/KUWindow.h"

namespace {
const float kIndicatorFadeDuration = 0.5f;
const float kRoofFadeDuration = 0.5f;
const float kStatusIdleTime = 2.0f;
const float kStressTestTimeScale = 8.0f;
const u32 kOverlayLayer = 3;
const u32 kRoofLayer = 4;
const u32 kFlexibleSize = KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleHeight;
// Opening a map: poison hurts again after five counted steps; an effect starts eight steps of
// a quarter second (two seconds) under way; encounters come after 8 to 19 counted steps.
const s32 kPoisonSteps = 5;
const u32 kEffectWarmUpSteps = 8;
const float kEffectWarmUpStep = 0.25f;
const double kEncounterBase = 8.0;
const double kEncounterRange = 12.0;
const s32 kAutoBattleEncounterFactor = 10;
// The held keys sent again once the last overlay has gone.
const char* const kResentActions[] = {"left", "right", "up", "down", "run"};

ControlView* secondScreenPad() {
    SecondScreen* secondScreen = SecondScreen::current();
    return secondScreen ? secondScreen->controlView() : nullptr;
}

KUViewController* secondScreenController() {
    SecondScreen* secondScreen = SecondScreen::current();
    return secondScreen ? secondScreen->secondScreenViewController() : nullptr;
}

bool hasPresentedChildren(KUViewController* controller) {
    return controller && controller->childViewControllers()->count() > 0;
}

// The battle screen keeps its own look of the members while it shows on the second screen.
bool battleShowsOverMap(GameViewController* game) {
    KUViewController* controller = secondScreenController();
    KUViewController* top = controller ? controller->topChildViewController() : nullptr;
    return game->hasOverlay() && top && top->className().isEqualToCString("BattleViewController");
}

bool isLocationMissing(const KFVector3& location) {
    return location.x == GameViewController::kNoLocation || location.y == GameViewController::kNoLocation ||
           location.z == GameViewController::kNoLocation;
}

// A map's name: its file name without folder and extension.
KFString baseNameOfMap(Map* map) {
    return map->path().lastComponentSeparatedByString("/").stringByDeletingPathExtension();
}

bool isKeyForAnyResentAction(u32 keyCode) {
    for (const char* action : kResentActions) {
        if (isKeyForAction(keyCode, KFString(action)))
            return true;
    }
    return false;
}

// The tile of a location component; a value no tile can have (not finite, or beyond any map)
// gives -1, which lies outside every map.
int tileCoordinate(float value) {
    if (!(std::fabs(value) < 1.0e9f))
        return -1;
    return int(value);
}

bool boolForKey(const KFDictionary& dictionary, const char* key) {
    KFObject* value = dictionary.objectForKey(key);
    return value && value->boolValue();
}

KFColor opaqueWhite() {
    return KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f);
}
} // namespace

GameViewController::GameViewController(KFDictionary* saveData, bool skipDefaultSave, bool noMapObjects)
    : TileMapViewController(KFString("Game")) {
    initializeGame(saveData, skipDefaultSave, noMapObjects);
}

GameViewController::GameViewController(const KFString& interfaceFile, KFDictionary* saveData,
                                       bool skipDefaultSave, bool noMapObjects)
    : TileMapViewController(interfaceFile) {
    initializeGame(saveData, skipDefaultSave, noMapObjects);
}

void GameViewController::initializeGame(KFDictionary* saveData, bool skipDefaultSave, bool noMapObjects) {
    mIs16BitEnabled = true;
    mHorizonImageView = nullptr;
    mCloudsImageView = nullptr;
    mEffectContainerView = nullptr;
    mTransitionContainerView = nullptr;
    mMiniMapView = nullptr;
    mMiniMapDotView = nullptr;
    mMiniMapCompassDotView = nullptr;
    mSecondaryWindowIndicatorView = nullptr;
    mPlayerActor = nullptr;
    mIsRunning = false;
    mQuests = new QuestLog();
    mDelayedCalls = new DelayedScriptCalls();
    mMiniMapEnabled = true;
    mMapChangePending = false;
    mMap = nullptr;
    mIsWorldMap = false;
    mRoofLayerIndex = -1;
    mIsUnderRoof = false;
    mQuitRequested = false;
    mQuitWithAutosave = false;
    mHiddenUnderOverlay = false;
    mPlayTime = 0.0;
    mStatusIdleTime = 0.0f;
    mTransition = nullptr;
    mBackgroundMusicLocked = false;

    Party* party = new Party();
    Party::setSharedParty(party);
    party->release();
    mCamera = new Camera();
    mNoMapObjects = noMapObjects;
    KFDictionary* source = saveData;
    if (!source && !skipDefaultSave)
        source = GameVariables::sharedGameVariables()->defaultSaveForStory();
    mSaveData = source ? source->deepCopy() : nullptr;
    // The running game from the start, so that its scripts and rules find it while it loads;
    // the shared controller once its screen shows.
    RunningGame::setCurrent(this);
}

KFString GameViewController::className() const {
    return KFString("GameViewController");
}

GameViewController* GameViewController::sharedController() {
    GameViewController* game = RunningGame::currentAs<GameViewController>();
    return game && game->showsScreen() ? game : nullptr;
}

bool GameViewController::showsScreen() {
    return mShowing;
}

void GameViewController::setSharedController(GameViewController* controller) {
    RunningGame::setCurrent(controller);
    if (controller)
        controller->mShowing = true;
}

// Simple state.

void GameViewController::setBackgroundMusicLocked(bool locked) {
    mBackgroundMusicLocked = locked;
}

bool GameViewController::isBackgroundMusicLocked() {
    return mBackgroundMusicLocked;
}

Map* GameViewController::map() {
    return mMap;
}

Camera* GameViewController::camera() const {
    return mCamera;
}

KFArray GameViewController::quests() {
    return mQuests->quests();
}

bool GameViewController::is16BitEnabled() {
    return mIs16BitEnabled;
}

bool GameViewController::hasNoSaveData() {
    return mSaveData == nullptr;
}

void GameViewController::leaveChancesAsFound() {
    if (!mFoundChances)
        mFoundChances = new ChanceSnapshot();
}

bool GameViewController::canShowStatusMenu() {
    Party* party = Party::sharedParty();
    return party && party->activeCombatants().count() > 0 && mPlayerActor;
}

void GameViewController::showStatusMenu() {
    KUViewController* secondScreen = secondScreenController();
    if (!secondScreen || !canShowStatusMenu())
        return;
    StatusOverlayViewController* menu = new StatusOverlayViewController();
    secondScreen->presentViewController(menu, true);
    menu->release();
}

bool GameViewController::isPlayerActive() {
    return !mTransition && mPlayerActor;
}

bool GameViewController::hasOverlay() {
    return hasPresentedChildren(this) || hasPresentedChildren(secondScreenController());
}

bool GameViewController::canHandleInput() {
    if (!mSaveData || mTransition || !mPlayerActor)
        return false;
    return !hasOverlay();
}

double GameViewController::playTime() {
    return mPlayTime;
}

void GameViewController::hideStatus() {
    if (ControlView* pad = secondScreenPad())
        pad->hideStatus(true);
}

void GameViewController::showStatus() {
    if (ControlView* pad = secondScreenPad())
        pad->showStatus(true);
}

void GameViewController::requestQuit(bool withAutosave) {
    mQuitRequested = true;
    mQuitWithAutosave = withAutosave;
}

void GameViewController::resetControls() {
    if (ControlView* pad = secondScreenPad())
        pad->endTracking();
    stopRunning();
}

void GameViewController::setOverlayLayerHidden(bool hidden) {
    if (TileMapView* overlay = layerTileMapView(kOverlayLayer))
        overlay->setHidden(hidden);
}

void GameViewController::setShakeMagnitude(float x, float y) {
    TileMapViewController::setShakeMagnitude(x, y);
}

bool GameViewController::performFunctionAfterDelay(const KFString& functionName, KFArray* arguments,
                                                   float delay) {
    return mDelayedCalls->performFunctionAfterDelay(functionName, arguments, delay);
}

bool GameViewController::addQuestStep(const KFString& title, const KFString& step) {
    return mQuests->addQuestStep(title, step);
}

void GameViewController::markQuestComplete(const KFString& title) {
    mQuests->markQuestComplete(title);
}

void GameViewController::setSecondaryWindowIndicatorVisible(bool visible, bool animated) {
    if (!mSecondaryWindowIndicatorView) {
        return;
    }
    float alpha = visible ? 1.0f : 0.0f;
    mSecondaryWindowIndicatorView->animateAlpha(alpha, animated ? kIndicatorFadeDuration : 0.0f, 0.0f,
                                                easingLinear, nullptr);
}

// The 16-bit switch.

void GameViewController::set16BitEnabled(bool enabled) {
    mIs16BitEnabled = enabled;
    KFSettings::sharedSettings()->setBoolForKey(enabled, KFString("16BitEnabled"));
    // The enhanced images live in their own bundle, which the application mounts or leaves out.
    KolvexApplication::sharedApplication()->mountBundles();
    playCameraModeState(true);
}

void GameViewController::playCameraModeState(bool animated) {
    KUAnimator* animator = this->animator();
    if (!animator)
        return;
    if (!mIs16BitEnabled)
        animator->playState(KFString("town"), animated);
    else if (mMap)
        animator->playState(mMap->cameraMode(), animated);
}

// The player actor and the actor list.

void GameViewController::setPlayerActor(Actor* actor, bool cameraFollows) {
    resetControls();
    if (actor != mPlayerActor) {
        if (actor) {
            actor->retain();
            actor->setDelegate(this);
            Party* party = Party::sharedParty();
            actor->setCombatant(party ? static_cast<Combatant*>(party->activeCombatants().firstObject())
                                      : nullptr);
        }
        Actor* old = mPlayerActor;
        mPlayerActor = actor;
        if (old) {
            old->setRunning(false);
            old->setDelegate(nullptr);
            old->setCombatant(nullptr);
            old->release();
        }
    }
    if (cameraFollows && mCamera)
        mCamera->setFollowingActor(actor);
    resetControls();
    if (!mPlayerActor)
        hideStatus();
    else
        mStatusIdleTime = kStatusIdleTime;
}

Actor* GameViewController::playerActor() const {
    return mPlayerActor;
}

void GameViewController::addActor(Actor* actor) {
    // An actor taken off a map earlier has lost its handle; back on one, scripts reach it again.
    if (!ScriptObjectRegistry::handleForObject(actor))
        ScriptObjectRegistry::addObject(actor);
    mActors.addObject(actor);
    actor->setMap(mMap);
    if (Sprite* sprite = actor->sprite())
        addSprite(sprite);
}

void GameViewController::destroyActor(Actor* actor) {
    mDestroyedActors.addObject(actor);
    if (actor == mPlayerActor)
        setPlayerActor(nullptr, true);
    stopFollowing(actor);
    // Gone for the scripts at once (its ID emptied), even before the next update takes it off
    // the map.
    removeCompanionActor(actor);
}

// The camera does not hold the actor it follows.
void GameViewController::stopFollowing(Actor* actor) {
    if (mCamera && mCamera->followingActor() == actor)
        mCamera->setFollowingActor(nullptr);
}

// An actor off the map is no script's any more: something else (a delayed call's arguments)
// may keep it alive, but its handle names nothing from now on.
void GameViewController::detachActor(Actor* actor) {
    stopFollowing(actor);
    ScriptObjectRegistry::withdrawObject(actor);
    actor->setMap(nullptr);
    if (Sprite* sprite = actor->sprite())
        removeSprite(sprite);
    mActors.removeObject(actor);
}

void GameViewController::removeAllActors() {
    KFArray snapshot;
    snapshot.addObjectsFromArray(mActors, false);
    for (u32 i = 0; i < snapshot.count(); i++)
        detachActor(static_cast<Actor*>(snapshot.objectAtIndex(i)));
    setPlayerActor(nullptr, true);
    mCompanions.removeAllObjects();
}

Actor* GameViewController::actorWithID(const KFString& actorID) {
    for (u32 i = mActors.count(); i > 0; i--) {
        Actor* actor = static_cast<Actor*>(mActors.objectAtIndex(i - 1));
        if (actor->actorID().isEqualToString(actorID))
            return actor;
    }
    return nullptr;
}

// Opening maps.

void GameViewController::openMap(Map* map) {
    openMap(map, KFString(""), KFMakeVector3(kNoLocation, kNoLocation, kNoLocation));
}

void GameViewController::openMap(Map* map, const KFString& entrance, KFVector3 location) {
    // The map scripts run below may open another map, which releases this one.
    if (map)
        map->retain();
    if (mPlayerActor)
        mPlayerActor->scriptHandler()->removeAllFunctions();
    if (mMap)
        mMap->scriptHandler()->removeAllFunctions();
    clearMapView();
    takeMap(map);
    mCamera->setMap(map);
    mCamera->setSpeed(1.0f);
    mCamera->setMode(KFString("overworld"), false);
    setEffect(nullptr);
    bool finished = true;
    if (map) {
        setTileMap(map->tileMap());
        if (isLocationMissing(location))
            location = map->locationForEntrance(entrance);
        placeParty(location);
        mCamera->setFollowingActor(mPlayerActor);
        mCamera->moveToLocation(location.x, location.y, location.z, 0.0f, false);
        mCamera->clearPath();
        playCameraModeState(false);
        finished = spawnOpeningObjects(map) && enterMap(map, entrance);
    } else {
        setTileMap(nullptr);
    }
    // An opening started by this one's scripts has reset the counters and saved already.
    if (finished) {
        resetEncounterSteps();
        mPoisonSteps = kPoisonSteps;
        autosave(entrance.cString());
    }
    if (map)
        map->release();
}

// Everything of the old map leaves the views.
void GameViewController::clearMapView() {
    setOverlayLayerHidden(false);
    removeAllActors();
    setShakeMagnitude(0.0f, 0.0f);
    KGParticleManager::sharedManager()->removeAllEffects();
    setMiniMapEnabled(true);
    for (u32 i = 0; i < kLayerGroupCount; i++) {
        if (TileMapView* tiles = layerTileMapView(i)) {
            tiles->setForegroundColor(1.0f, 1.0f, 1.0f, 1.0f);
            tiles->removeAllSubviews();
        }
    }
    // The sprite views' subviews are the sprites: they leave through their manager.
    removeAllSprites();
}

// The party's active members become the player and the companions, all on the location's
// tile, the companions added last to first so that the player is drawn over them.
void GameViewController::placeParty(const KFVector3& location) {
    Party* party = Party::sharedParty();
    KFArray members;
    if (party)
        members.addObjectsFromArray(party->activeCombatants(), false);
    for (u32 i = 0; i < members.count(); i++) {
        Combatant* combatant = static_cast<Combatant*>(members.objectAtIndex(i));
        Actor* actor = new Actor(combatant->actor());
        actor->setCombatant(combatant);
        if (i == 0) {
            actor->setActorID(KFString("player"));
            setPlayerActor(actor, true);
        } else {
            addCompanionActor(actor);
        }
        listenToCombatant(combatant);
        actor->release();
    }
    KFDictionary ground = mMap->tilePropertiesAt(tileCoordinate(location.x), tileCoordinate(location.y));
    bool sliding = boolForKey(ground, "ice");
    bool covered = boolForKey(ground, "forest") || boolForKey(ground, "swamp");
    KFArray placed;
    for (u32 i = mCompanions.count(); i > 0; i--)
        placed.addObject(mCompanions.objectAtIndex(i - 1));
    if (mPlayerActor)
        placed.addObject(mPlayerActor);
    for (u32 i = 0; i < placed.count(); i++) {
        Actor* actor = static_cast<Actor*>(placed.objectAtIndex(i));
        addActor(actor);
        actor->setLocation(location.x, location.y, location.z);
        actor->setSliding(sliding);
        actor->setMovementFlags(Actor::forestFlag, covered, false);
    }
}

void GameViewController::listenToCombatant(Combatant* combatant) {
    if (mListenedCombatants.indexOfObject(combatant) != KFNotFound)
        return;
    combatant->addListener(this);
    mListenedCombatants.addObject(combatant);
}

void GameViewController::stopListeningToCombatants() {
    for (u32 i = 0; i < mListenedCombatants.count(); i++)
        static_cast<Combatant*>(mListenedCombatants.objectAtIndex(i))->removeListener(this);
    mListenedCombatants.removeAllObjects();
}

// "onInitialize" decides what spawns: no answer, everything; otherwise its truth, and an
// array answer names the actors to spawn besides. False when its script opened another map.
bool GameViewController::spawnOpeningObjects(Map* map) {
    KFArray arguments;
    arguments.addObject(map);
    KFObject* answer = nullptr;
    map->scriptHandler()->callFunction(KFString("onInitialize"), &arguments, &answer, true);
    bool spawnAll = !answer || answer->boolValue();
    KFArray* idList = answer && answer->objectType() == KFObjectTypeArray ? static_cast<KFArray*>(answer) : nullptr;
    bool current = mMap == map;
    mMapHasVisibleMonsters = false;
    if (current && !mNoMapObjects) {
        KFObject* assets = map->assets();
        KFArray* objects =
            assets && assets->objectType() == KFObjectTypeArray ? static_cast<KFArray*>(assets) : nullptr;
        spawnMapObjects(objects, activeBounties(), spawnAll, idList, nullptr, false);
    }
    if (answer)
        answer->release();
    return current && mMap == map;
}

// Music, effect, "onEntrance" and the spawn cues; false when a script opened another map.
bool GameViewController::enterMap(Map* map, const KFString& entrance) {
    KFString music = map->backgroundMusic();
    if (music.length() > 0 && !mBackgroundMusicLocked)
        AudioEngine::sharedEngine()->playMusic(music, AudioEngine::LOOP_FOREVER);
    startMapEffect(map);
    KFArray arguments;
    arguments.addObject(map);
    arguments.addObject(entrance);
    map->scriptHandler()->callFunction(KFString("onEntrance"), &arguments, nullptr, false);
    if (mMap != map || !fireSpawnCues(map))
        return false;
    // Rain or snow is already under way when the screen opens.
    if (mEffect) {
        for (u32 i = 0; i < kEffectWarmUpSteps; i++)
            mEffect->update(kEffectWarmUpStep);
    }
    if (SecondScreen* secondScreen = SecondScreen::current())
        secondScreen->setMiniMapImageName(map->mapThumbnail());
    return true;
}

// An unknown effect name gives no effect.
void GameViewController::startMapEffect(Map* map) {
    KFDictionary* properties = map->properties();
    KFObject* name = properties ? properties->objectForKey("effect") : nullptr;
    if (!name || name->objectType() != KFObjectTypeString)
        return;
    EffectViewController* effect = EffectViewController::effectNamed(*static_cast<KFString*>(name));
    if (!effect)
        return;
    KFObject* state = properties->objectForKey("effectProperties");
    if (state && state->objectType() == KFObjectTypeDictionary)
        effect->restoreState(static_cast<KFDictionary*>(state));
    setEffect(effect);
    effect->release();
}

// Each actor is held across its cue, and the walk goes over a copy: a cue may destroy actors
// or open another map, which empties the list (false then).
bool GameViewController::fireSpawnCues(Map* map) {
    static const KFString cue("onSpawn");
    KFArray snapshot;
    snapshot.addObjectsFromArray(mActors, false);
    for (u32 i = 0; i < snapshot.count() && mMap == map; i++) {
        Actor* actor = static_cast<Actor*>(snapshot.objectAtIndex(i));
        actor->retain();
        actor->scriptHandler()->callFunctionForCue(cue, false, nullptr, false);
        actor->release();
    }
    return mMap == map;
}

void GameViewController::resetEncounterSteps() {
    if (!mMap || !mMap->tileMap())
        return;
    s32 steps = s32(kEncounterBase + kEncounterRange * RandomSource::roll());
    if (KFSettings::sharedSettings()->boolForKey("cheatAutoBattle"))
        steps *= kAutoBattleEncounterFactor;
    mEncounterSteps = steps;
}

// Effects.

void GameViewController::setEffect(EffectViewController* effect) {
    if (effect == mEffect)
        return;
    if (mEffect) {
        mEffect->removeFromSuperview();
        mEffect->release();
    }
    mEffect = effect;
    if (!effect)
        return;
    effect->retain();
    if (!isViewLoaded())
        return;
    KFSize size = view()->size();
    effect->setOrigin(0.0f, 0.0f);
    effect->setSize(size.width, size.height);
    KUView* ground = layerTileMapView(0);
    if (!effect->isOverlayEffect() && ground && ground->superview())
        ground->superview()->insertSubviewBelow(effect, ground);
    else if (mEffectContainerView)
        mEffectContainerView->addSubview(effect);
}

EffectViewController* GameViewController::effect() const {
    return mEffect;
}

void GameViewController::takeMap(Map* map) {
    if (map)
        map->retain();
    if (mMap)
        mMap->release();
    mMap = map;
    mIsUnderRoof = false;
    mRoofLayerIndex = -1;
    mIsWorldMap =
        map && map->path().lastComponentSeparatedByString("/").isEqualToCString("WorldMap.ktilemap");
    TileMap* tiles = map ? map->tileMap() : nullptr;
    if (!tiles)
        return;
    // The index lookup answers the first layer for a missing name: the name must match too.
    u32 index = tiles->layerIndexNamed(KFString("Roof"));
    TileLayer* layer = tiles->layerAtIndex(index);
    if (layer && layer->name().lowercaseString().isEqualToCString("roof")) {
        mRoofLayerIndex = s32(index);
        if (TileMapView* roof = layerTileMapView(kRoofLayer))
            roof->setForegroundColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

void GameViewController::openMapNamed(const KFString& mapFile, const KFString& entrance,
                                      const KFString& transitionName, bool animated) {
    mPendingMapFile = mapFile;
    mPendingEntrance = entrance;
    if (entrance.length() == 0 && mMap)
        mPendingEntrance = baseNameOfMap(mMap);
    if (mPendingMapFile.pathExtension(".").length() < 2)
        mPendingMapFile = mPendingMapFile.stringByAppendingPathExtension(KFString("ktilemap"), ".");
    if (mMapChangePending)
        return;
    mMapChangePending = true;
    dismissAllViewControllers(true);
    if (KUViewController* secondScreen = secondScreenController())
        secondScreen->dismissAllViewControllers(true);
    if (mTransition) {
        openPendingMap();
        if (mTransition)
            mTransition->dismiss(true);
        return;
    }
    TransitionViewController* transition = transitionNamed(transitionName);
    setTransition(transition);
    transition->present(animated);
    transition->release();
}

void GameViewController::openPendingMap() {
    mMapChangePending = false;
    Map* map = new Map(mPendingMapFile);
    // A map that did not load would open as an empty black map, and the automatic save would be
    // made on it: the party stays where it is and the player is told which file.
    if (!reportUnloadedMap(map, mPendingMapFile))
        openMap(map, mPendingEntrance, KFMakeVector3(kNoLocation, kNoLocation, kNoLocation));
    map->release();
}

bool GameViewController::reportUnloadedMap(Map* map, const KFString& mapFile) {
    // A tile set's picture that does not decode would draw the whole map black.
    KFString picture = Map::damagedTileSetImage(map->tileMap());
    if (!picture.isNull()) {
        if (KolvexApplication* application = KolvexApplication::existingSharedApplication())
            application->damagedFileAlert(picture);
        return true;
    }
    // A missing file stays an empty map, as before; one that is there and gives no map is damaged.
    KFString path = map->path();
    if (map->isLoaded() || path.isNull() || !KFEnvironment::sharedEnvironment()->fileExists(path, nullptr))
        return false;
    if (KolvexApplication* application = KolvexApplication::existingSharedApplication())
        application->damagedFileAlert(map->path().isNull() ? mapFile : map->path());
    return true;
}

// Views.

void GameViewController::viewDidLoad() {
    TileMapViewController::viewDidLoad();
    KUView* root = view();
    mHorizonImageView = root->viewWithObjectID("horizonImageView");
    addCloudsView();
    if (ControlView* pad = secondScreenPad())
        pad->setDelegate(this);
    takeMiniMapViews(root);
    mSecondaryWindowIndicatorView = root->viewWithObjectID("secondaryWindowIndicatorView");
    attachLayerViewsToCamera(mCamera);
    addContainerViews();
}

void GameViewController::addCloudsView() {
    if (!mHorizonImageView)
        return;
    KGTexture* clouds = KGTexture::textureNamed(KFString("OverworldFarClouds.png"));
    mCloudsImageView = clouds ? new KUImageView(clouds) : new KUImageView();
    mCloudsImageView->setName(KFString("cloudsImageView"));
    mHorizonImageView->addSubview(mCloudsImageView);
    mCloudsImageView->release();
}

// Effects go above the map, transitions above everything.
void GameViewController::addContainerViews() {
    KUView* root = view();
    KFSize size = root->size();
    KUView** containers[2] = {&mEffectContainerView, &mTransitionContainerView};
    const char* names[2] = {"effectContainerView", "transitionContainerView"};
    for (u32 i = 0; i < 2; i++) {
        KUView* container = new KUView(0.0f, 0.0f, size.width, size.height);
        container->setName(KFString(names[i]));
        container->setUserInputEnabled(false);
        container->setAutoresizingMask(kFlexibleSize);
        container->setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
        root->addSubview(container);
        container->release();
        *containers[i] = container;
    }
    if (mTransition)
        mTransitionContainerView->addSubview(mTransition->view());
}

void GameViewController::viewWillUnload() {
    mCamera->removeAllScrollingViews();
    mCamera->setView(nullptr);
    mHorizonImageView = nullptr;
    mCloudsImageView = nullptr;
    mEffectContainerView = nullptr;
    mTransitionContainerView = nullptr;
    takeMiniMapViews(nullptr);
    mSecondaryWindowIndicatorView = nullptr;
    TileMapViewController::viewWillUnload();
}

void GameViewController::viewWillAppear(bool animated) {
    TileMapViewController::viewWillAppear(animated);
    setSharedController(this);
    // The save's variables replace the shared ones, so the capturing flag goes on after them.
    loadHeldSaveData();
    KFNumber* capturing = new KFNumber(true);
    GameVariables::sharedGameVariables()->setVariableForKey(capturing, KFString("isMonsterCapturingEnabled"));
    capturing->release();
    if (!presentIntroMonologue())
        openWithShutter();
    hideStatus();
    mStatusIdleTime = kStatusIdleTime;
    if (!containsFirstResponder()) {
        if (KUNavigationController* navigation = navigationController())
            makeFirstResponder(navigation);
    }
}

// The screen starts closed; the shutter opens by itself once it covers the screen.
void GameViewController::openWithShutter() {
    TransitionViewController* shutter = transitionNamed(KFString("shutter"));
    setTransition(shutter);
    shutter->present(false);
    shutter->release();
}

// A game made with a save starts from it when it first appears, at the save's own entrance; one
// that comes back on screen with its map open goes on where it was.
void GameViewController::loadHeldSaveData() {
    if (!mSaveData || mMap)
        return;
    KFObject* entrance = mSaveData->objectForKey("entrance");
    KFString name = entrance && entrance->objectType() == KFObjectTypeString ? entrance->description() : KFString();
    mSaveData->retain();
    KFDictionary* save = mSaveData;
    loadSaveData(save, name.length() ? name.cString() : nullptr);
    save->release();
}

// The lines are the save's, taken once: the intro does not come back with a later save.
bool GameViewController::presentIntroMonologue() {
    KFObject* intro = mSaveData ? mSaveData->objectForKey("introText") : nullptr;
    if (!intro || intro->objectType() != KFObjectTypeArray || static_cast<KFArray*>(intro)->count() == 0)
        return false;
    KFArray* lines = new KFArray();
    lines->addObjectsFromArray(*static_cast<KFArray*>(intro), false);
    MonologueViewController* monologue = new MonologueViewController();
    monologue->setLines(lines);
    lines->release();
    monologue->setDelegate(this);
    presentViewController(monologue, true);
    monologue->release();
    if (SecondScreen* secondScreen = SecondScreen::current())
        secondScreen->showBlinder(false);
    mSaveData->removeObjectForKey("introText");
    return true;
}

void GameViewController::monologueDidFinish(MonologueViewController*) {
    openWithShutter();
}

void GameViewController::monologueStartsChapter(MonologueViewController*, KUNavigationController* navigation) {
    if (!navigation)
        return;
    GameViewController* game = new GameViewController(nullptr, false, false);
    navigation->pushViewController(game, false, nullptr);
    game->release();
}

KUViewController* GameViewController::menuGameController() {
    return this;
}

KUViewController* GameViewController::menuOverlayHost() {
    if (SecondScreen* secondScreen = SecondScreen::current()) {
        if (KUViewController* controller = secondScreen->secondScreenViewController())
            return controller;
    }
    return this;
}

TileMap* GameViewController::tileMap() const {
    return TileMapViewController::tileMap();
}

void GameViewController::setDemo(bool demo) {
    mIsDemo = demo;
}

bool GameViewController::isDemo() {
    return mIsDemo;
}

void GameViewController::reportAchievementNamed(const KFString& name) {
    ScriptFunctionLibrary::reportAchievementNamed(name);
}

// It stays the running game (its scripts may still run), but is no longer the shared controller.
void GameViewController::viewDidDisappear(bool animated) {
    TileMapViewController::viewDidDisappear(animated);
    mShowing = false;
    if (mFoundChances) {
        mFoundChances->restore();
        mFoundChances->release();
        mFoundChances = nullptr;
    }
}

// Focus goes on to the second screen, whose pad reads the player's keys.
bool GameViewController::becomeFirstResponder() {
    if (!TileMapViewController::becomeFirstResponder())
        return false;
    if (KUViewController* secondScreen = secondScreenController())
        makeFirstResponder(secondScreen);
    return false;
}

// Overlays.

void GameViewController::willPresentViewController(KUViewController* child, bool animated) {
    TileMapViewController::willPresentViewController(child, animated);
    hideStatus();
    resetControls();
}

void GameViewController::willDismissViewController(KUViewController*, bool) {
    hideUnderOverlay(false);
}

// A map under an opaque menu costs a whole frame of drawing that nobody sees (with a software
// rasteriser, more than the menu itself). Hidden only by this; shown again before a dismissal
// starts to uncover it.
void GameViewController::hideUnderOverlay(bool hide) {
    if (hide == mHiddenUnderOverlay || !isViewLoaded() || (hide && view()->isHidden()))
        return;
    mHiddenUnderOverlay = hide;
    view()->setHidden(hide);
}

bool GameViewController::isCoveredByOverlay() {
    KUViewController* host = secondScreenController();
    KUViewController* top = host ? host->topChildViewController() : nullptr;
    if (!top || !top->isViewLoaded() || secondaryWindow() || !isViewLoaded())
        return false;
    KUView* cover = top->view();
    if (cover->backgroundColor().a < 1.0f)
        return false;
    for (KUView* v = cover; v; v = v->superview()) {
        if (v->isHidden() || v->alpha() < 1.0f)
            return false;
    }
    KFSize own = view()->size();
    KFSize covering = cover->size();
    KFRect under = view()->convertRectToView(KFMakeRect(0, 0, own.width, own.height), nullptr);
    KFRect over = cover->convertRectToView(KFMakeRect(0, 0, covering.width, covering.height), nullptr);
    return over.origin.x <= under.origin.x && over.origin.y <= under.origin.y &&
           over.origin.x + over.size.width >= under.origin.x + under.size.width &&
           over.origin.y + over.size.height >= under.origin.y + under.size.height;
}

void GameViewController::didDismissViewController(KUViewController* child, bool animated) {
    TileMapViewController::didDismissViewController(child, animated);
    if (!hasOverlay())
        resendHeldDirectionKeys();
}

// A direction held through the overlay moves the player at once, also one pressed while the
// overlay was still appearing, which nobody heard.
void GameViewController::resendHeldDirectionKeys() {
    KFSet held = heldKeys();
    for (KFObject* key = held.enumerationFirstObject(); key; key = held.enumerationNextObject()) {
        u32 keyCode = u32(key->intValue());
        if (isKeyForAnyResentAction(keyCode))
            handHeldKeyToFirstResponder(keyCode);
    }
}

// The second window.

void GameViewController::secondaryWindowDidAppear(KUWindow* window, bool animated) {
    TileMapViewController::secondaryWindowDidAppear(window, animated);
    SecondScreen* secondScreen = SecondScreen::current();
    if (!secondScreen)
        return;
    if (mMiniMapView)
        mMiniMapView->setHidden(true);
    takeMiniMapViews(secondScreen->secondScreenViewController()->view());
    secondScreen->setMiniMapImageName(mMap ? mMap->mapThumbnail() : KFString(""));
    if (mMiniMapView)
        mMiniMapView->setHidden(false);
}

void GameViewController::secondaryWindowDidDisappear(KUWindow* window, bool animated) {
    TileMapViewController::secondaryWindowDidDisappear(window, animated);
    if (mMiniMapView)
        mMiniMapView->setHidden(true);
    takeMiniMapViews(isViewLoaded() ? view() : nullptr);
    if (SecondScreen* secondScreen = SecondScreen::current())
        secondScreen->setMiniMapImageName(KFString(""));
    if (mMiniMapView)
        mMiniMapView->setHidden(false);
}

// The frame.

void GameViewController::update(float elapsed) {
    // Leaving the game may pop this controller inside its own update.
    retain();
    if (GameVariables::sharedGameVariables()->story().isEqualToCString("StressTest"))
        runStressTest();
    mPlayTime += elapsed;
    updateRoof();
    updateVirtualController();
    TileMapViewController::update(elapsed);
    if (!isMonologuePresented()) {
        if (!hasOverlay())
            updateActors(elapsed);
        removeDestroyedActors();
        if (mTransition) {
            TransitionViewController* transition = mTransition;
            transition->retain();
            transition->update(elapsed);
            transition->release();
        }
        mCamera->update(elapsed);
        updatePlayerInput(elapsed);
    }
    if (mQuitRequested)
        performQuit();
    hideUnderOverlay(isCoveredByOverlay());
    if (mMiniMapView && mMiniMapDotView && mMap)
        updateMiniMap();
    // The leader stands in front of a follower on his own tile: on equal depths the order
    // would go to whichever sprite happened to come first.
    if (mPlayerActor && mPlayerActor->sprite())
        mPlayerActor->sprite()->setDrawOrder(mPlayerActor->depthOrder() + 1);
    sortSprites();
    release();
}

// A random "positive" key each frame at eight times the speed; nothing when none is bound.
void GameViewController::runStressTest() {
    KolvexApplication::sharedApplication()->setTimeScale(kStressTestTimeScale);
    KFArray keys = keysForAction(KFString("positive"));
    if (keys.count() == 0)
        return;
    u32 keyCode = u32(keys.objectAtIndex(u32(std::rand()) % keys.count())->intValue());
    handleKeyDown(keyCode, 0, 0);
    handleKeyUp(keyCode, 0);
}

void GameViewController::updateRoof() {
    bool under = false;
    TileMap* tiles = mMap ? mMap->tileMap() : nullptr;
    if (mRoofLayerIndex >= 0 && tiles) {
        Actor* target = mCamera->followingActor();
        KFVector3 point = target ? target->location() : mCamera->location();
        int x = int(std::floor(point.x + 0.5f));
        int y = int(std::floor(point.y + 0.5f));
        under = tiles->tileAt(x, y, u32(mRoofLayerIndex)) != 0;
    }
    if (under == mIsUnderRoof)
        return;
    mIsUnderRoof = under;
    if (TileMapView* roof = layerTileMapView(kRoofLayer)) {
        KFColor colour = under ? KFMakeColor(0.0f, 0.0f, 0.0f, 0.0f) : opaqueWhite();
        roof->animateForegroundColor(colour, kRoofFadeDuration, 0.0f, easingLinear, nullptr);
    }
}

void GameViewController::updateVirtualController() {
    static const KFString setting("virtualControllerEnabled");
    ControlView* pad = secondScreenPad();
    if (!pad || !KFSettings::sharedSettings()->boolForKey(setting))
        return;
    // The pad starts a fade only when the wish changes.
    pad->setVirtualControllerVisible(!mTransition && !hasOverlay() && mPlayerActor, true);
}

bool GameViewController::isMonologuePresented() {
    KFArray* children = childViewControllers();
    for (u32 i = 0; i < children->count(); i++) {
        // A type test: asking each child its class name would build a string every frame.
        if (dynamic_cast<MonologueViewController*>(children->objectAtIndex(i)))
            return true;
    }
    return false;
}

// Its own index: a walk inside an actor's update starts and ends its own.
void GameViewController::updateActors(float elapsed) {
    for (u32 i = 0; i < mActors.count(); i++) {
        Actor* actor = static_cast<Actor*>(mActors.objectAtIndex(i));
        actor->retain();
        actor->update(elapsed);
        actor->release();
    }
}

void GameViewController::removeDestroyedActors() {
    for (u32 i = 0; i < mDestroyedActors.count(); i++)
        detachActor(static_cast<Actor*>(mDestroyedActors.objectAtIndex(i)));
    mDestroyedActors.removeAllObjects();
}

void GameViewController::performQuit() {
    if (mSaveData) {
        SaveManager* saves = SaveManager::sharedManager();
        // The automatic save takes the game as it stands now, not as the last map opened it.
        if (mQuitWithAutosave)
            autosave(nullptr);
        else
            saves->setAutosave(nullptr);
        mQuitRequested = false;
        AudioEngine::sharedEngine()->stopMusic();
    }
    GameVariables::sharedGameVariables()->removeAllVariables();
    if (KUNavigationController* navigation = navigationController())
        navigation->popToRootViewController(true, nullptr);
}

// Transitions.

void GameViewController::setTransition(TransitionViewController* transition) {
    if (transition == mTransition) {
        return;
    }
    if (mTransition) {
        mTransition->setDelegate(nullptr);
        if (mTransition->isViewLoaded()) {
            mTransition->view()->removeFromSuperview();
        }
        mTransition->release();
    }
    mTransition = transition;
    if (!transition) {
        return;
    }
    transition->retain();
    transition->setDelegate(this);
    if (mTransitionContainerView) {
        mTransitionContainerView->addSubview(transition->view());
    }
    if (transition->releasesControls())
        resetControls();
}

TransitionViewController* GameViewController::transition() const {
    return mTransition;
}

void GameViewController::transitionWillPresent(TransitionViewController* transition, bool animated) {
    SecondScreen* secondScreen = SecondScreen::current();
    KUWindow* window = secondaryWindow();
    if (!secondScreen || !window || !transition->coversSecondaryScreen())
        return;
    KUViewController* controller = secondScreen->secondScreenViewController();
    if (controller->isViewLoaded() && controller->view()->window() == window)
        secondScreen->showBlinder(animated);
}

void GameViewController::transitionDidPresent(TransitionViewController* transition, bool) {
    if (!mMapChangePending)
        return;
    transition->retain();
    openPendingMap();
    transition->dismiss(true);
    transition->release();
}

void GameViewController::transitionWillDismiss(TransitionViewController*, bool animated) {
    if (SecondScreen* secondScreen = SecondScreen::current())
        secondScreen->hideBlinder(animated);
}

void GameViewController::transitionDidDismiss(TransitionViewController* transition, bool) {
    if (transition == mTransition) {
        setTransition(nullptr);
    }
    if (mIsRespawning) {
        finishRespawn();
    }
}

// Party members.

void GameViewController::combatantStatusDidChange(Combatant*, u32) {
    if (!battleShowsOverMap(this))
        TextboxImageSet::sharedImageSet()->update();
}

void GameViewController::combatantHitPointsDidChange(Combatant*, s32) {
    if (!battleShowsOverMap(this))
        TextboxImageSet::sharedImageSet()->update();
}

void GameViewController::combatantMagicPointsDidChange(Combatant*, s32) {}

GameViewController::~GameViewController() {
    forgetTileProperties();
    // The base dismisses the overlays once this part is gone: an intro still up tells nobody.
    KFArray* children = childViewControllers();
    for (u32 i = 0; i < children->count(); i++) {
        if (MonologueViewController* intro = dynamic_cast<MonologueViewController*>(children->objectAtIndex(i)))
            intro->setDelegate(nullptr);
    }
    // Pending delayed calls never fire.
    mDelayedCalls->release();
    mDelayedCalls = nullptr;
    stopListeningToCombatants();
    removeAllActors();
    if (SecondScreen* secondScreen = SecondScreen::current()) {
        secondScreen->reset();
        ControlView* pad = secondScreen->controlView();
        if (pad && pad->delegate() == this)
            pad->setDelegate(nullptr);
    }
    // Before the animator goes: the camera may still listen to it.
    mCamera->release();
    mCamera = nullptr;
    setTransition(nullptr);
    setEffect(nullptr);
    takeMap(nullptr);
    setReadAheadTiles(KFString(), nullptr);
    if (mSaveData)
        mSaveData->release();
    if (mFoundChances)
        mFoundChances->release();
    mQuests->release();
    if (RunningGame::current() == this)
        RunningGame::setCurrent(nullptr);
}
