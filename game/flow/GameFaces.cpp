/*
 * Gives the rest of the game one object to ask about the running game, and passes most calls on to
 * the part that does the work: the view controller for the screen, the map actors for the world,
 * the movement for input, the save keeper for saves and the script bridge for quests and quitting.
 * What it keeps itself are the flags for the shown screen, the 16-bit switch and the demo. The
 * 16-bit flag mirrors a stored setting and decides which camera state the animator plays.
 */
#include "game/flow/GameFaces.h"

#include "app/KolvexApplication.h"
#include "foundation/KFSettings.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameScriptBridge.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/PlayerMovement.h"
#include "game/flow/QuestLog.h"
#include "game/flow/ScriptFunctionLibrary.h"
#include "game/flow/SecondScreen.h"
#include "game/world/Map.h"
#include "ui/KUAnimator.h"
#include "ui/KUView.h"

namespace {
// Written by set16BitEnabled and read by read16BitSetting; a changed key would lose the choice
// players have already stored.
const char* const k16BitSetting = "16BitEnabled";
} // namespace

// The five parts are used below without null tests, so each must be there before a method that
// needs it is called.
GameFaces::GameFaces(GameViewController* controller, MapActors* actors, PlayerMovement* movement,
                     GameSaveKeeper* saves, GameScriptBridge* scripts)
    : mController(controller), mMapActors(actors), mMovement(movement), mSaves(saves), mScripts(scripts) {}

KFString GameFaces::className() const {
    return KFString("GameFaces");
}

bool GameFaces::showsScreen() {
    return mShowsScreen;
}

void GameFaces::setShowsScreen(bool shows) {
    mShowsScreen = shows;
}

// The screen.

KUViewController* GameFaces::menuGameController() {
    return mController;
}

// Menus go on the second screen's controller when there is one; a second screen without a
// controller falls back to the game, just as having none does.
KUViewController* GameFaces::menuOverlayHost() {
    if (SecondScreen* secondScreen = SecondScreen::current()) {
        if (KUViewController* controller = secondScreen->secondScreenViewController())
            return controller;
    }
    return mController;
}

Camera* GameFaces::camera() const {
    return mController->camera();
}

TileMap* GameFaces::tileMap() const {
    return mController->tileMap();
}

// The 16-bit switch.

void GameFaces::set16BitEnabled(bool enabled) {
    // The flag is set first because playCameraModeState, called last, chooses the camera state by
    // it.
    mIs16BitEnabled = enabled;
    KFSettings::sharedSettings()->setBoolForKey(enabled, KFString(k16BitSetting));
    // The enhanced images live in their own bundle, which the application mounts or leaves out.
    KolvexApplication::sharedApplication()->mountBundles();
    playCameraModeState(true);
}

bool GameFaces::is16BitEnabled() {
    return mIs16BitEnabled;
}

// Only fills the flag: no bundles are mounted and no camera state is played, unlike in
// set16BitEnabled.
void GameFaces::read16BitSetting() {
    mIs16BitEnabled = KFSettings::sharedSettings()->boolForKey(k16BitSetting);
}

// With the switch off the state is "town" whatever the map asks for; with it on the map's own
// camera mode is played. Switched on without a map, nothing is played and the animator stays as it
// is.
void GameFaces::playCameraModeState(bool animated) {
    KUAnimator* animator = mController->animator();
    if (!animator)
        return;
    if (!mIs16BitEnabled)
        animator->playState(KFString("town"), animated);
    else if (mMapActors->map())
        animator->playState(mMapActors->map()->cameraMode(), animated);
}

// The map and its actors.

Actor* GameFaces::playerActor() const {
    return mMapActors->playerActor();
}

// Can be null while no map is running, which is why playCameraModeState tests it.
Map* GameFaces::map() {
    return mMapActors->map();
}

void GameFaces::addActor(Actor* actor) {
    mMapActors->addActor(actor);
}

void GameFaces::addCompanionActor(Actor* actor) {
    mMapActors->addCompanionActor(actor);
}

void GameFaces::listenToCombatant(Combatant* combatant) {
    mMapActors->listenToCombatant(combatant);
}

// The saves and the play time.

void GameFaces::playerDied() {
    mSaves->playerDied();
}

bool GameFaces::updateSaveData(s32 mode, const char* entrance, const KFString& respawnMessage) {
    return mSaves->updateSaveData(mode, entrance, respawnMessage);
}

KFData* GameFaces::updatedSaveData(s32 mode, const char* entrance, const KFString& respawnMessage) {
    return mSaves->updatedSaveData(mode, entrance, respawnMessage);
}

void GameFaces::commitSaveData(SaveManagerDelegate* delegate) {
    mSaves->commitSaveData(delegate);
}

void GameFaces::refuseSave(SaveManagerDelegate* delegate) {
    mSaves->refuseSave(delegate);
}

KFString GameFaces::notSavedReason() {
    return GameSaveKeeper::notSavedReason();
}

void GameFaces::autosave(const char* entrance) {
    mSaves->autosave(entrance);
}

double GameFaces::playTime() {
    return mSaves->playTime();
}

void GameFaces::startSaveAndQuit() {
    mSaves->startSaveAndQuit();
}

s32 GameFaces::saveAndQuitOutcome() {
    return mSaves->saveAndQuitOutcome();
}

// The scripts' side of the game.

KFRef<KFArray> GameFaces::quests() {
    return mScripts->questLog()->quests();
}

// Goes to the script function library's static function, so unlike its neighbours it does not need
// the script bridge.
void GameFaces::reportAchievementNamed(const KFString& name) {
    ScriptFunctionLibrary::reportAchievementNamed(name);
}

void GameFaces::requestQuit(bool withAutosave) {
    mScripts->requestQuit(withAutosave);
}

// The bridge is itself the ScriptGame, so callers get the same object that answers quests and
// requestQuit here.
ScriptGame* GameFaces::scriptGame() {
    return mScripts;
}

// Only records the flag; nothing is started or stopped by it here.
void GameFaces::setDemo(bool demo) {
    mIsDemo = demo;
}

bool GameFaces::isDemo() {
    return mIsDemo;
}

// The world's host: the world's actors, camera, effects and transitions see the screen through
// these, not through the screen's own class.

bool GameFaces::hostTakesInput() {
    return mMovement->canHandleInput();
}

// May be null, as playCameraModeState allows for, so callers should test it.
KUAnimator* GameFaces::hostAnimator() {
    return mController->animator();
}

Camera* GameFaces::hostCamera() {
    return mController->camera();
}

// The controller's view must exist by now, since its size is read without a test.
KFSize GameFaces::hostViewSize() {
    return mController->view()->size();
}

GameFaces::~GameFaces() = default;
