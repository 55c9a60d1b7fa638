#pragma once
// GameScriptBridge: the running game's script side (ScriptGame), kept by the game view
// controller, which hands it to the script functions. It keeps what the scripts leave with the
// game between their calls: the delayed calls, the quest log, the music lock and the request to
// leave the game; the rest of what they ask goes to the part of the game screen that owns it
// (the map to the actors, map changes to the transitions, the save's presence to the save
// keeper, the overlay layer and the shake to the map view). The saves read and restore the
// quest log.
#include "foundation/KFObject.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "game/flow/ScriptGame.h"

class DelayedScriptCalls;
class GameSaveKeeper;
class KFArray;
class MapActors;
class MapTransitions;
class QuestLog;
class TileMapViewController;

class GameScriptBridge : public KFObject, public ScriptGame {
public:
    GameScriptBridge();
    GameScriptBridge(const GameScriptBridge&) = delete;
    GameScriptBridge& operator=(const GameScriptBridge&) = delete;

    // The parts that answer what the bridge does not keep itself, none retained (the game view
    // controller's, which owns the bridge and outlives it). A bridge without them answers no
    // map, no save data, and changes no map or view.
    virtual void attachParts(TileMapViewController* mapView, MapActors* actors, MapTransitions* transitions,
                             GameSaveKeeper* saves);

    // False when the waiting calls are at their bounds; nothing after dropDelayedCalls.
    bool performFunctionAfterDelay(const KFString& functionName, KFArray* arguments, float delay) override;
    // The pending calls never fire: the game is ending.
    virtual void dropDelayedCalls();
    DelayedScriptCalls* delayedCalls() const { return mDelayedCalls; }
    bool addQuestStep(const KFString& title, const KFString& step) override;
    KFString whyQuestStepRefused(const KFString& title, const KFString& step) override;
    void markQuestComplete(const KFString& title) override;
    QuestLog* questLog() const { return mQuests; }
    // While locked, opening a map does not start its music.
    void setBackgroundMusicLocked(bool locked) override;
    bool isBackgroundMusicLocked() const { return mBackgroundMusicLocked; }
    // The game leaves at the controller's next update, saving automatically first when asked.
    void requestQuit(bool withAutosave) override;
    bool isQuitRequested() const { return mQuitRequested; }
    bool quitsWithAutosave() const { return mQuitWithAutosave; }
    virtual void clearQuitRequest();
    // The quit's save has landed already (the status menu's "Quick save" waited for it).
    virtual void markQuitSaved();
    bool isQuitSaved() const { return mQuitSaved; }
    // The actors' map.
    Map* map() override;
    bool hasNoSaveData() override;
    // Through the transitions.
    void openMapNamed(const KFString& mapFile, const KFString& entrance, const KFString& transitionName,
                      bool animated) override;
    // The map view's overlay layer (layer view 3); opening a map shows it again.
    void setOverlayLayerHidden(bool hidden) override;
    void setShakeMagnitude(float x, float y) override;
    KFString className() const override;

    ~GameScriptBridge() override;

private:
    TileMapViewController* mMapView = nullptr;
    MapActors* mMapActors = nullptr;
    MapTransitions* mTransitions = nullptr;
    GameSaveKeeper* mSaves = nullptr;
    KFRef<DelayedScriptCalls> mDelayedCalls;
    KFRef<QuestLog> mQuests;
    bool mBackgroundMusicLocked = false;
    bool mQuitRequested = false;
    bool mQuitWithAutosave = false;
    bool mQuitSaved = false;
};
