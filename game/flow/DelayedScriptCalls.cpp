#include "game/flow/DelayedScriptCalls.h"

#include <cmath>

#include "foundation/KFDictionary.h"
#include "foundation/KFTimer.h"
#include "game/flow/ScriptGame.h"
#include "game/flow/ScriptHandler.h"
#include "game/world/Map.h"

DelayedScriptCalls::DelayedScriptCalls() {}

void DelayedScriptCalls::performFunctionAfterDelay(const KFString& functionName, KFArray* arguments, float delay) {
    KFDictionary* userInfo = new KFDictionary(2);
    userInfo->setStringForKey(functionName, KFString("scriptFunction"));
    if (arguments)
        userInfo->setObjectForKey(arguments, KFString("arguments"));
    // No number, or a time already past: at the next step. An endless delay stays: its timer
    // never runs down, so the call waits until it is cancelled.
    if (std::isnan(delay) || delay < 0)
        delay = 0;
    KFTimer* timer = KFTimer::scheduledTimer(false, this, userInfo, delay);
    mTimers.addObject(timer);
    timer->release();
    userInfo->release();
}

void DelayedScriptCalls::timerFired(KFTimer* timer) {
    u32 index = mTimers.indexOfObject(timer);
    if (index >= mTimers.count())
        return;
    // The called script may end the game, and this object with it.
    timer->retain();
    retain();
    mTimers.removeObjectAtIndex(index);
    KFObject* userInfo = timer->userInfo();
    KFDictionary* call = userInfo && userInfo->objectType() == KFObjectTypeDictionary
                             ? static_cast<KFDictionary*>(userInfo)
                             : nullptr;
    KFObject* function = call ? call->objectForKey("scriptFunction") : nullptr;
    if (function && function->objectType() == KFObjectTypeString) {
        KFObject* stored = call->objectForKey("arguments");
        KFArray arguments;
        if (stored && stored->objectType() == KFObjectTypeArray)
            arguments = *static_cast<KFArray*>(stored);
        ScriptGame* game = ScriptGame::currentGame();
        Map* map = game ? game->map() : nullptr;
        if (map && map->scriptHandler()) {
            map->scriptHandler()->callFunction(function->description(), &arguments, nullptr, false);
        } else {
            ScriptHandler ownerless(nullptr);
            ownerless.callFunction(function->description(), &arguments, nullptr, false);
        }
    }
    timer->release();
    release();
}

DelayedScriptCalls::~DelayedScriptCalls() {
    for (u32 i = 0; i < mTimers.count(); i++) {
        KFTimer* timer = static_cast<KFTimer*>(mTimers.objectAtIndex(i));
        timer->setDelegate(nullptr);
        timer->invalidate();
    }
}
