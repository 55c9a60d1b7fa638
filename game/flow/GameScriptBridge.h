#pragma once
// GameScriptBridge: what the running game's scripts leave with it between their calls, kept by
// the game view controller, which answers the script functions (ScriptGame) through it: the
// delayed calls, the quest log, the music lock and the request to leave the game. The saves
// read and restore the quest log through the controller.
#include "foundation/KFObject.h"
#include "foundation/KFString.h"

class DelayedScriptCalls;
class KFArray;
class QuestLog;

class GameScriptBridge : public KFObject {
public:
    GameScriptBridge();
    GameScriptBridge(const GameScriptBridge&) = delete;
    GameScriptBridge& operator=(const GameScriptBridge&) = delete;

    // False when the waiting calls are at their bounds; nothing after dropDelayedCalls.
    virtual bool performFunctionAfterDelay(const KFString& functionName, KFArray* arguments, float delay);
    // The pending calls never fire: the game is ending.
    virtual void dropDelayedCalls();
    DelayedScriptCalls* delayedCalls() const { return mDelayedCalls; }
    virtual bool addQuestStep(const KFString& title, const KFString& step);
    virtual void markQuestComplete(const KFString& title);
    QuestLog* questLog() const { return mQuests; }
    // While locked, opening a map does not start its music.
    virtual void setBackgroundMusicLocked(bool locked);
    bool isBackgroundMusicLocked() const { return mBackgroundMusicLocked; }
    // The game leaves at the controller's next update, saving automatically first when asked.
    virtual void requestQuit(bool withAutosave);
    bool isQuitRequested() const { return mQuitRequested; }
    bool quitsWithAutosave() const { return mQuitWithAutosave; }
    virtual void clearQuitRequest();
    // The quit's save has landed already (the status menu's "Quick save" waited for it).
    virtual void markQuitSaved();
    bool isQuitSaved() const { return mQuitSaved; }
    KFString className() const override;

    ~GameScriptBridge() override;

private:
    DelayedScriptCalls* mDelayedCalls;
    QuestLog* mQuests;
    bool mBackgroundMusicLocked = false;
    bool mQuitRequested = false;
    bool mQuitWithAutosave = false;
    bool mQuitSaved = false;
};
