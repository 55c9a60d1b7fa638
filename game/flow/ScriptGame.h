#pragma once
// ScriptGame: what the script functions ask of the running game. The running game hands it out
// as its script side (ScriptGameHost); in the game it is the GameScriptBridge, which routes each
// request to the part of the game screen that owns it. Without a running game the functions
// that need it do nothing ("no game, nothing done"). Not an engine object.
#include "foundation/KFString.h"

class KFArray;
class Map;

class ScriptGame {
public:
    // The running game's script side (ScriptGameHost::scriptGame), or null.
    static ScriptGame* currentGame();

    // The map being played, or null.
    virtual Map* map() = 0;
    // A game without save data: the attract demo.
    virtual bool hasNoSaveData() = 0;
    // Changes the map behind the named transition.
    virtual void openMapNamed(const KFString& mapFile, const KFString& entrance, const KFString& transitionName,
                              bool animated) = 0;
    // Schedules a call of a global script function; arguments may be null. False when the
    // waiting calls are at their bounds (nothing scheduled).
    virtual bool performFunctionAfterDelay(const KFString& functionName, KFArray* arguments, float delay) = 0;
    // False when the quest log would pass its bound (nothing added).
    virtual bool addQuestStep(const KFString& title, const KFString& step) = 0;
    // Why the quest log would refuse the step, naming the share that ran out; empty when not.
    virtual KFString whyQuestStepRefused(const KFString& title, const KFString& step) = 0;
    virtual void markQuestComplete(const KFString& title) = 0;
    virtual void setBackgroundMusicLocked(bool locked) = 0;
    virtual void requestQuit(bool saveFirst) = 0;
    virtual void setOverlayLayerHidden(bool hidden) = 0;
    // The map view's screen shake, per axis.
    virtual void setShakeMagnitude(float x, float y) = 0;

    virtual ~ScriptGame() = default;
};
