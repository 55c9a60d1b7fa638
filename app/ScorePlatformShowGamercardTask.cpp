/*
 * Carries a player's identifier in a task with no work of its own: run() reports success straight
 * away, so nothing has to be waited for.
 */
#include "app/ScorePlatformShowGamercardTask.h"

ScorePlatformShowGamercardTask::ScorePlatformShowGamercardTask(const KFString& userIdentifier)
    : mUserIdentifier(userIdentifier) {}

ScorePlatformShowGamercardTask* ScorePlatformShowGamercardTask::taskWithUserIdentifier(const KFString& userIdentifier) {
    return new ScorePlatformShowGamercardTask(userIdentifier);
}

void ScorePlatformShowGamercardTask::run() { finish(true); }
KFString ScorePlatformShowGamercardTask::className() const { return "ScorePlatformShowGamercardTask"; }
ScorePlatformShowGamercardTask::~ScorePlatformShowGamercardTask() {}
