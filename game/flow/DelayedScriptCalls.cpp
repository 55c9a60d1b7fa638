/*
 * Keeps script calls waiting on one-shot timers and makes each when its timer fires.
 * performFunctionAfterDelay packs the function name and arguments into a timer's user info and
 * enters the timer in mTimers with its byte count. timerFired takes that entry out again before it
 * calls the script, so mHeldBytes stays the sum of the entries' bytes.
 */
#include "game/flow/DelayedScriptCalls.h"

#include <cmath>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFTimer.h"
#include "game/flow/ScriptGame.h"
#include "game/flow/ScriptHandler.h"
#include "game/rules/GameVariables.h"
#include "game/world/Map.h"

// SameTimer keeps only the counter's address, so building the map before mTimerComparisons is set
// does no harm.
DelayedScriptCalls::DelayedScriptCalls()
    : mTimers(16, std::hash<KFTimer*>(), SameTimer{&mTimerComparisons}), mHeldBytes(0), mTimerComparisons(0),
      mEndlessCount(0) {}

bool DelayedScriptCalls::performFunctionAfterDelay(const KFString& functionName, KFArray* arguments, float delay) {
    // An endless delay never runs down: the call only waits to be cancelled, so nothing of it
    // needs keeping, and no step walks it.
    if (std::isinf(delay) && delay > 0) {
        // Nothing lowers this count again, so an endless call stays in pendingCount for the
        // object's life, yet takes no room under either bound.
        mEndlessCount++;
        return true;
    }
    // Both bounds are tested before anything is made, so a refusal has nothing to undo. With
    // 8388600 bytes held, a call of 8 more just fits and one of 9 is refused.
    u64 bytes = GameVariables::measuredBytes(arguments) + functionName.byteLength();
    if (mTimers.size() >= kPendingCap || mHeldBytes + bytes > kHeldBytesCap)
        return false;
    auto userInfo = KFRef<KFDictionary>::adopt(new KFDictionary(2));
    userInfo->setStringForKey(functionName, KFString("scriptFunction"));
    if (arguments)
        userInfo->setObjectForKey(arguments, KFString("arguments"));
    // No number, or a time already past: at the next step.
    if (std::isnan(delay) || delay < 0)
        delay = 0;
    auto timer = KFRef<KFTimer>::adopt(KFTimer::scheduledTimer(false, this, userInfo, delay));
    // The key is taken first because the next line moves the reference away.
    KFTimer* key = timer;
    mTimers[key] = Waiting{std::move(timer), bytes};
    mHeldBytes += bytes;
    return true;
}

void DelayedScriptCalls::timerFired(KFTimer* timer) {
    auto entry = mTimers.find(timer);
    if (entry == mTimers.end())
        return;
    // The called script may end the game, and this object with it; the map's reference to
    // the timer passes to this call.
    KFRef<DelayedScriptCalls> self(this);
    // The entry goes before the script runs: the script may schedule calls itself, which can
    // rehash the map and invalidate the iterator, and this call's room is then already free.
    KFRef<KFTimer> held = std::move(entry->second.timer);
    mHeldBytes -= entry->second.bytes;
    mTimers.erase(entry);
    KFObject* userInfo = timer->userInfo();
    KFDictionary* call = userInfo && userInfo->objectType() == KFObjectTypeDictionary
                             ? static_cast<KFDictionary*>(userInfo)
                             : nullptr;
    KFObject* function = call ? call->objectForKey("scriptFunction") : nullptr;
    if (function && function->objectType() == KFObjectTypeString) {
        KFObject* stored = call->objectForKey("arguments");
        auto arguments = KFRef<KFArray>::adopt(new KFArray());
        if (stored && stored->objectType() == KFObjectTypeArray)
            *arguments = *static_cast<KFArray*>(stored);
        ScriptGame* game = ScriptGame::currentGame();
        Map* map = game ? game->map() : nullptr;
        if (map && map->scriptHandler()) {
            map->scriptHandler()->callFunction(function->description(), arguments, nullptr, false);
        } else {
            auto ownerless = KFRef<ScriptHandler>::adopt(new ScriptHandler(nullptr));
            ownerless->callFunction(function->description(), arguments, nullptr, false);
        }
    }
}

DelayedScriptCalls::~DelayedScriptCalls() {
    for (auto& entry : mTimers) {
        // A timer that outlives this object must not call back into it.
        entry.first->setDelegate(nullptr);
        entry.first->invalidate();
    }
}
