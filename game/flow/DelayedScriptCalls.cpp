#include "game/flow/DelayedScriptCalls.h"

#include <cmath>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFTimer.h"
#include "game/flow/ScriptGame.h"
#include "game/flow/ScriptHandler.h"
#include "game/rules/GameVariables.h"
#include "game/world/Map.h"

DelayedScriptCalls::DelayedScriptCalls()
    : mTimers(16, std::hash<KFTimer*>(), SameTimer{&mTimerComparisons}), mHeldBytes(0), mTimerComparisons(0),
      mEndlessCount(0) {}

bool DelayedScriptCalls::performFunctionAfterDelay(const KFString& functionName, KFArray* arguments, float delay) {
    // An endless delay never runs down: the call only waits to be cancelled, so nothing of it
    // needs keeping, and no step walks it.
    if (std::isinf(delay) && delay > 0) {
        mEndlessCount++;
        return true;
    }
    u64 bytes = GameVariables::measuredBytes(arguments) + functionName.byteLength();
    if (mTimers.size() >= kPendingCap || mHeldBytes + bytes > kHeldBytesCap)
        return false;
    KFDictionary* userInfo = new KFDictionary(2);
    userInfo->setStringForKey(functionName, KFString("scriptFunction"));
    if (arguments)
        userInfo->setObjectForKey(arguments, KFString("arguments"));
    // No number, or a time already past: at the next step.
    if (std::isnan(delay) || delay < 0)
        delay = 0;
    KFTimer* timer = KFTimer::scheduledTimer(false, this, userInfo, delay);
    mTimers[timer] = bytes;
    mHeldBytes += bytes;
    userInfo->release();
    return true;
}

void DelayedScriptCalls::timerFired(KFTimer* timer) {
    auto entry = mTimers.find(timer);
    if (entry == mTimers.end())
        return;
    // The called script may end the game, and this object with it; the map's reference to
    // the timer passes to this call.
    retain();
    mHeldBytes -= entry->second;
    mTimers.erase(entry);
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
    for (auto& entry : mTimers) {
        entry.first->setDelegate(nullptr);
        entry.first->invalidate();
        entry.first->release();
    }
}
