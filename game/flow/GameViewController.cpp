#include "game/flow/GameViewController.h"

#include <cmath>
#include <cstdlib>

#include "app/KolvexApplication.h"
#include "app/audio/AudioEngine.h"
#include "app/save/SaveManager.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"
#include "foundation/KFSettings.h"
#include "game/flow/ChanceSnapshot.h"
#include "game/flow/DelayedScriptCalls.h"
#include "game/flow/GameFaces.h"
#include "game/flow/GameMiniMap.h"
#include "game/flow/GameOverlays.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameScriptBridge.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapObjectSpawner.h"
#include "game/flow/MapRoof.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/PlayerMovement.h"
#include "game/flow/QuestLog.h"
#include "game/flow/ScriptFunctionLibrary.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/SecondScreen.h"
#include "game/menus/MonologueViewController.h"
#include "game/rules/Combatant.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"
#include "game/rules/TextboxImageSet.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/ControlView.h"
#include "game/world/EffectViewController.h"
#include "game/world/Map.h"
#include "game/world/Sprite.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapView.h"
#include "game/world/TransitionViewController.h"
#include "graphics/KGParticleManager.h"
#include "graphics/KGTexture.h"
#include "ui/KUAnimator.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KUNavigationController.h"
#include "ui/KUView.h"
#include "ui/KUWindow.h"

namespace {
const float kIndicatorFadeDuration = 0.5f;
const float kStressTestTimeScale = 8.0f;
} // namespace

GameViewController::GameViewController(KFDictionary* saveData, bool skipDefaultSave, bool noMapObjects)
    : GameViewController(KFString("Game"), saveData, skipDefaultSave, noMapObjects) {}

GameViewController::GameViewController(const KFString& interfaceFile, KFDictionary* saveData,
                                       bool skipDefaultSave, bool noMapObjects)
    : TileMapViewController(interfaceFile) {
    Party::setSharedParty(KFRef<Party>::adopt(new Party()));
    mCamera = KFRef<Camera>::adopt(new Camera());
    // The collaborators keep plain pointers to this controller (as the map view or the screen it
    // is, or through the narrow interface it implements) and to the siblings made before them;
    // the opening, the keeper and the bridge are handed the later ones. All outlive them.
    mOverlays = KFRef<GameOverlays>::adopt(new GameOverlays(this));
    mMapActors = KFRef<MapActors>::adopt(new MapActors(this, this, nullptr, mOverlays));
    mSpawner = KFRef<MapObjectSpawner>::adopt(new MapObjectSpawner(mMapActors, noMapObjects));
    mOpening = KFRef<MapOpening>::adopt(new MapOpening(this, mCamera, mMapActors, mSpawner, mOverlays));
    mTransitions = KFRef<MapTransitions>::adopt(new MapTransitions(mOpening, this, mMapActors));
    mScripts = KFRef<GameScriptBridge>::adopt(new GameScriptBridge());
    mRoof = KFRef<MapRoof>::adopt(new MapRoof(this));
    KFDictionary* source = saveData;
    if (!source && !skipDefaultSave)
        source = GameVariables::sharedGameVariables()->defaultSaveForStory();
    mSaves = KFRef<GameSaveKeeper>::adopt(
        new GameSaveKeeper(mOpening, this, mMapActors, mTransitions, mScripts->questLog(), source));
    mTransitions->setSaveKeeper(mSaves);
    mScripts->attachParts(this, mMapActors, mTransitions, mSaves);
    mSaves->setScriptBridge(mScripts);
    mMovement = KFRef<PlayerMovement>::adopt(
        new PlayerMovement(this, mMapActors, mSpawner, mTransitions, mOverlays, mSaves, mScripts));
    mMapActors->setActorDelegate(mMovement);
    mFaces = KFRef<GameFaces>::adopt(new GameFaces(this, mMapActors, mMovement, mSaves, mScripts));
    mMiniMap = KFRef<GameMiniMap>::adopt(new GameMiniMap(mFaces));
    mOpening->attachParts(mTransitions, mSaves, mScripts, mMovement, mFaces, mMiniMap, mRoof);
    // The running game from the start, so that its scripts and rules find it while it loads;
    // the shared controller once its screen shows.
    RunningGame::setCurrent(mFaces);
}

KFString GameViewController::className() const {
    return KFString("GameViewController");
}

GameViewController* GameViewController::sharedController() {
    GameFaces* faces = RunningGame::currentAs<GameFaces>();
    return faces && faces->showsScreen() ? faces->controller() : nullptr;
}

void GameViewController::setSharedController(GameViewController* controller) {
    RunningGame::setCurrent(controller ? controller->mFaces : nullptr);
    if (controller)
        controller->mFaces->setShowsScreen(true);
}

Camera* GameViewController::camera() const {
    return mCamera;
}

void GameViewController::leaveChancesAsFound() {
    if (!mFoundChances)
        mFoundChances = KFRef<ChanceSnapshot>::adopt(new ChanceSnapshot());
}

void GameViewController::setSecondaryWindowIndicatorVisible(bool visible, bool animated) {
    if (!mSecondaryWindowIndicatorView) {
        return;
    }
    float alpha = visible ? 1.0f : 0.0f;
    mSecondaryWindowIndicatorView->animateAlpha(alpha, animated ? kIndicatorFadeDuration : 0.0f, 0.0f,
                                                easingLinear, nullptr);
}

// The player actor.

void GameViewController::playerActorWillChange() {
    mMovement->resetControls();
}

void GameViewController::playerActorDidChange(Actor* actor) {
    mMovement->resetControls();
    if (!actor)
        mMovement->showPadStatus(false);
    else
        mMovement->resetStatusIdleTime();
}

// Views.

void GameViewController::viewDidLoad() {
    TileMapViewController::viewDidLoad();
    KUView* root = view();
    mHorizonImageView = root->viewWithObjectID("horizonImageView");
    addCloudsView();
    if (ControlView* pad = SecondScreen::currentControlView())
        pad->setDelegate(mMovement);
    mMiniMap->takeViews(root);
    mSecondaryWindowIndicatorView = root->viewWithObjectID("secondaryWindowIndicatorView");
    attachLayerViewsToCamera(mCamera);
    mTransitions->addContainerViews(root);
}

void GameViewController::addCloudsView() {
    if (!mHorizonImageView)
        return;
    KGTexture* clouds = KGTexture::textureNamed(KFString("OverworldFarClouds.png"));
    // The horizon owns the view; the pointer kept is its child's.
    auto cloudsView = KFRef<KUImageView>::adopt(clouds ? new KUImageView(clouds) : new KUImageView());
    cloudsView->setName(KFString("cloudsImageView"));
    mHorizonImageView->addSubview(cloudsView);
    mCloudsImageView = cloudsView;
}

void GameViewController::viewWillUnload() {
    mCamera->removeAllScrollingViews();
    mCamera->setView(nullptr);
    mHorizonImageView = nullptr;
    mCloudsImageView = nullptr;
    mTransitions->forgetContainerViews();
    mMiniMap->takeViews(nullptr);
    mSecondaryWindowIndicatorView = nullptr;
    TileMapViewController::viewWillUnload();
}

void GameViewController::viewWillAppear(bool animated) {
    TileMapViewController::viewWillAppear(animated);
    setSharedController(this);
    // The save's variables replace the shared ones, so the capturing flag goes on after them.
    mSaves->loadHeldSaveData();
    GameVariables::sharedGameVariables()->setOwnVariableForKey(KFRef<KFNumber>::adopt(new KFNumber(true)),
                                                               KFString("isMonsterCapturingEnabled"));
    mOpening->openScreen();
    mMovement->showPadStatus(false);
    mMovement->resetStatusIdleTime();
    if (!containsFirstResponder()) {
        if (KUNavigationController* navigation = navigationController())
            makeFirstResponder(navigation);
    }
}

// It stays the running game (its scripts may still run), but is no longer the shared controller.
void GameViewController::viewDidDisappear(bool animated) {
    TileMapViewController::viewDidDisappear(animated);
    mFaces->setShowsScreen(false);
    if (mFoundChances) {
        mFoundChances->restore();
        mFoundChances = nullptr;
    }
}

// Focus goes on to the second screen, whose pad reads the player's keys.
bool GameViewController::becomeFirstResponder() {
    if (!TileMapViewController::becomeFirstResponder())
        return false;
    mOverlays->passFocusToSecondScreen();
    return false;
}

// Overlays.

void GameViewController::willPresentViewController(KUViewController* child, bool animated) {
    TileMapViewController::willPresentViewController(child, animated);
    mMovement->showPadStatus(false);
    mMovement->resetControls();
}

void GameViewController::willDismissViewController(KUViewController*, bool) {
    mOverlays->hideUnderOverlay(false);
}

void GameViewController::didDismissViewController(KUViewController* child, bool animated) {
    TileMapViewController::didDismissViewController(child, animated);
    mOverlays->overlayDidDismiss();
}

// The second window.

void GameViewController::secondaryWindowDidAppear(KUWindow* window, bool animated) {
    TileMapViewController::secondaryWindowDidAppear(window, animated);
    mMiniMap->moveToSecondWindow();
}

void GameViewController::secondaryWindowDidDisappear(KUWindow* window, bool animated) {
    TileMapViewController::secondaryWindowDidDisappear(window, animated);
    mMiniMap->moveBackFromSecondWindow();
}

// The frame.

void GameViewController::update(float elapsed) {
    // Leaving the game may pop this controller inside its own update.
    KFRef<GameViewController> self(this);
    // What scripts asked of the last step that ends screens, in the order a script's own calls
    // would have had: a death before the map change it asks for, a reload last.
    mSaves->handleDueDeath();
    mTransitions->openDueMap();
    mSaves->reloadDueSaveData();
    if (GameVariables::sharedGameVariables()->story().isEqualToCString("StressTest"))
        runStressTest();
    mSaves->addPlayTime(elapsed);
    mRoof->update(mMapActors->map() ? mMapActors->map()->tileMap() : nullptr, mCamera);
    updateVirtualController();
    TileMapViewController::update(elapsed);
    if (!mOverlays->isMonologuePresented()) {
        if (!mOverlays->hasOverlay())
            mMapActors->updateActors(elapsed);
        mMapActors->removeDestroyedActors();
        if (KFRef<TransitionViewController> transition = mTransitions->transition())
            transition->update(elapsed);
        mCamera->update(elapsed);
        mMovement->updatePlayerInput(elapsed);
    }
    if (mScripts->isQuitRequested())
        performQuit();
    mOverlays->hideUnderOverlay(mOverlays->isCoveredByOverlay());
    mMiniMap->update();
    // The leader stands in front of a follower on his own tile: on equal depths the order
    // would go to whichever sprite happened to come first.
    Actor* player = mMapActors->playerActor();
    if (player && player->sprite())
        player->sprite()->setDrawOrder(player->depthOrder() + 1);
    sortSprites();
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

void GameViewController::updateVirtualController() {
    static const KFString setting("virtualControllerEnabled");
    ControlView* pad = SecondScreen::currentControlView();
    if (!pad || !KFSettings::sharedSettings()->boolForKey(setting))
        return;
    // The pad starts a fade only when the wish changes.
    bool playerActive = !mTransitions->transition() && mMapActors->playerActor();
    pad->setVirtualControllerVisible(playerActive && !mOverlays->hasOverlay(), true);
}

void GameViewController::performQuit() {
    if (mSaves->saveData()) {
        SaveManager* saves = SaveManager::sharedManager();
        // The automatic save takes the game as it stands now, not as the last map opened it.
        if (!mScripts->quitsWithAutosave())
            saves->setAutosave(nullptr);
        else if (!mScripts->isQuitSaved())
            mSaves->autosave(nullptr);
        mScripts->clearQuitRequest();
        AudioEngine::sharedEngine()->stopMusic();
    }
    GameVariables::sharedGameVariables()->removeAllVariables();
    if (KUNavigationController* navigation = navigationController())
        navigation->popToRootViewController(true, nullptr);
}

GameViewController::~GameViewController() {
    // The base dismisses the overlays once this part is gone: an intro still up tells nobody.
    mOverlays->silenceIntro();
    // Pending delayed calls never fire.
    mScripts->dropDelayedCalls();
    mMapActors->stopListeningToCombatants();
    mMapActors->removeAllActors();
    if (SecondScreen* secondScreen = SecondScreen::current()) {
        secondScreen->reset();
        ControlView* pad = secondScreen->controlView();
        if (pad && pad->delegate() == mMovement)
            pad->setDelegate(nullptr);
    }
    // Before the animator goes: the camera may still listen to it.
    mCamera = nullptr;
    mTransitions->setTransition(nullptr);
    mTransitions->setEffect(nullptr);
    mOpening->takeMap(nullptr);
    mFoundChances = nullptr;
    mTransitions->setSaveKeeper(nullptr);
    mScripts->attachParts(nullptr, nullptr, nullptr, nullptr);
    // The parts go in this order, not the members': each one's end may still reach the later.
    mSaves = nullptr;
    mMiniMap = nullptr;
    mOpening = nullptr;
    mRoof = nullptr;
    mScripts = nullptr;
    mOverlays = nullptr;
    mTransitions = nullptr;
    mMovement = nullptr;
    mSpawner = nullptr;
    mMapActors = nullptr;
    if (RunningGame::current() == mFaces.get())
        RunningGame::setCurrent(nullptr);
    mFaces = nullptr;
}
