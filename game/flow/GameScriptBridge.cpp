/*
 * Takes the requests made of the running game and passes each to the part that carries it out: the
 * map view, the actors, the transitions, the save keeper, the quest log or the delayed calls. The
 * last two are made with the bridge; the other four come through attachParts, and a request whose
 * part is null does nothing or gives an empty answer. Quitting is only noted here in flags.
 */
#include "game/flow/GameScriptBridge.h"

#include "foundation/KFRef.h"
#include "game/flow/DelayedScriptCalls.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/QuestLog.h"
#include "game/world/TileMapView.h"
#include "game/world/TileMapViewController.h"

namespace {
const u32 kOverlayLayer = 3;
} // namespace

GameScriptBridge::GameScriptBridge()
    : mDelayedCalls(KFRef<DelayedScriptCalls>::adopt(new DelayedScriptCalls())),
      mQuests(KFRef<QuestLog>::adopt(new QuestLog())) {}

void GameScriptBridge::attachParts(TileMapViewController* mapView, MapActors* actors, MapTransitions* transitions,
                                   GameSaveKeeper* saves) {
    mMapView = mapView;
    mMapActors = actors;
    mTransitions = transitions;
    mSaves = saves;
}

Map* GameScriptBridge::map() {
    return mMapActors ? mMapActors->map() : nullptr;
}

// True without a keeper as well as with one that holds no dictionary, so a caller needs no check
// of its own for either.
bool GameScriptBridge::hasNoSaveData() {
    return !mSaves || mSaves->saveData() == nullptr;
}

void GameScriptBridge::openMapNamed(const KFString& mapFile, const KFString& entrance,
                                    const KFString& transitionName, bool animated) {
    if (mTransitions)
        mTransitions->openMapNamed(mapFile, entrance, transitionName, animated);
}

void GameScriptBridge::setOverlayLayerHidden(bool hidden) {
    TileMapView* overlay = mMapView ? mMapView->layerTileMapView(kOverlayLayer) : nullptr;
    if (overlay)
        overlay->setHidden(hidden);
}

void GameScriptBridge::setShakeMagnitude(float x, float y) {
    if (mMapView)
        mMapView->setShakeMagnitude(x, y);
}

KFString GameScriptBridge::className() const {
    return KFString("GameScriptBridge");
}

bool GameScriptBridge::performFunctionAfterDelay(const KFString& functionName, KFArray* arguments,
                                                 float delay) {
    // Once dropDelayedCalls has run this gives false and schedules nothing.
    return mDelayedCalls && mDelayedCalls->performFunctionAfterDelay(functionName, arguments, delay);
}

// Releasing the calls cancels their timers.
void GameScriptBridge::dropDelayedCalls() {
    mDelayedCalls = nullptr;
}

bool GameScriptBridge::addQuestStep(const KFString& title, const KFString& step) {
    // No null check, unlike the attached parts: the constructor makes the log.
    return mQuests->addQuestStep(title, step);
}

KFString GameScriptBridge::whyQuestStepRefused(const KFString& title, const KFString& step) {
    return mQuests->whyRefused(title, step);
}

void GameScriptBridge::markQuestComplete(const KFString& title) {
    mQuests->markQuestComplete(title);
}

void GameScriptBridge::setBackgroundMusicLocked(bool locked) {
    mBackgroundMusicLocked = locked;
}

void GameScriptBridge::requestQuit(bool withAutosave) {
    mQuitRequested = true;
    mQuitWithAutosave = withAutosave;
    // A new request starts as unsaved, so markQuitSaved has to come after requestQuit, as in the
    // keeper's saveAndQuitOutcome; the other way round the mark would be lost.
    mQuitSaved = false;
}

void GameScriptBridge::markQuitSaved() {
    mQuitSaved = true;
}

// mQuitWithAutosave keeps its old value, which the next requestQuit overwrites.
void GameScriptBridge::clearQuitRequest() {
    mQuitRequested = false;
    mQuitSaved = false;
}

// The calls go before the quests, which the members' order would not do.
GameScriptBridge::~GameScriptBridge() {
    dropDelayedCalls();
}
