#pragma once
// ScriptGame: what the script functions ask of the running game, under the game view
// controller's own operation names. The game view controller implements it and makes itself
// the running game (RunningGame) while it lives; without one, the functions that need the game
// do nothing ("no game, nothing done"). Not an engine object: the controller implements it
// beside its own base. It is the rules' game too.
#include "foundation/KFString.h"
#include "game/rules/RulesGame.h"

class KFArray;
class Map;

class ScriptGame : public RulesGame {
public:
    // The running game when it is a script game, or null.
    static ScriptGame* currentGame();
    // Makes the game the running one; null when the game ends.
    static void setCurrentGame(ScriptGame* game);

    // The map being played, or null.
    Map* map() override = 0;
    virtual bool hasNoSaveData() = 0;
    // Schedules a call of a global script function; arguments may be null.
    // Changes the map behind the named transition.
    virtual void openMapNamed(const KFString& mapFile, const KFString& entrance, const KFString& transitionName,
                              bool animated) = 0;
    // False when the waiting calls are at their bounds (nothing scheduled).
    virtual bool performFunctionAfterDelay(const KFString& functionName, KFArray* arguments, float delay) = 0;
    // False when the quest log would pass its bound (nothing added).
    virtual bool addQuestStep(const KFString& title, const KFString& step) = 0;
    virtual void markQuestComplete(const KFString& title) = 0;
    virtual void setBackgroundMusicLocked(bool locked) = 0;
    virtual void requestQuit(bool saveFirst) = 0;
    virtual void setOverlayLayerHidden(bool hidden) = 0;
    // The map view's screen shake, per axis.
    virtual void setShakeMagnitude(float x, float y) = 0;

    ~ScriptGame() override = default;
};
