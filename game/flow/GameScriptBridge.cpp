#include "game/flow/GameScriptBridge.h"

#include "game/flow/DelayedScriptCalls.h"
#include "game/flow/QuestLog.h"

GameScriptBridge::GameScriptBridge() : mDelayedCalls(new DelayedScriptCalls()), mQuests(new QuestLog()) {}

KFString GameScriptBridge::className() const {
    return KFString("GameScriptBridge");
}

bool GameScriptBridge::performFunctionAfterDelay(const KFString& functionName, KFArray* arguments,
                                                 float delay) {
    return mDelayedCalls && mDelayedCalls->performFunctionAfterDelay(functionName, arguments, delay);
}

// Releasing the calls cancels their timers.
void GameScriptBridge::dropDelayedCalls() {
    if (mDelayedCalls)
        mDelayedCalls->release();
    mDelayedCalls = nullptr;
}

bool GameScriptBridge::addQuestStep(const KFString& title, const KFString& step) {
    return mQuests->addQuestStep(title, step);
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
    mQuitSaved = false;
}

void GameScriptBridge::markQuitSaved() {
    mQuitSaved = true;
}

void GameScriptBridge::clearQuitRequest() {
    mQuitRequested = false;
    mQuitSaved = false;
}

GameScriptBridge::~GameScriptBridge() {
    dropDelayedCalls();
    mQuests->release();
}
