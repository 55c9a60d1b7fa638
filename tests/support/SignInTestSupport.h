#pragma once
// The player's sign-in to the game service, made as the game's score platform makes it when it is
// made, and waited for: its answer comes on the service's worker and reaches the main thread
// through the main queue.
#include "app/ScorePlatform_GameCenter.h"
#include "app/platform/MainQueue.h"
#include "foundation/KFTask.h"
#include "support/FileTestSupport.h"

// Starts the sign-in over the shared service (made on demand) and steps the tasks and the main
// queue until its outcome is known; whether it came (a hung worker reaches pumpTasksUntil's bound).
inline bool signInToTheGameService() {
    KFTask* signIn = new ScorePlatform_GameCenter::AuthenticationTask();
    signIn->start();
    signIn->release();
    return pumpTasksUntil([] {
        MainQueue::sharedQueue()->runPending();
        return ScorePlatform_GameCenter::isOutcomeKnown();
    });
}
