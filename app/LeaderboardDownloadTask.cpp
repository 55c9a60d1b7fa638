/*
 * Carries the outcome of a load back to its leaderboard, with the scope it was made for.
 */
#include "app/LeaderboardDownloadTask.h"

#include "app/Leaderboard.h"
#include "app/LeaderboardDownloadTask_GameCenter.h"

LeaderboardDownloadTask::LeaderboardDownloadTask(Leaderboard* leaderboard, s32 scope)
    : mLeaderboard(leaderboard), mScope(scope), mErrorCode(0) {}

LeaderboardDownloadTask* LeaderboardDownloadTask::downloadTaskWithLeaderboard(Leaderboard* leaderboard, s32 scope) {
    return new LeaderboardDownloadTask_GameCenter(leaderboard, scope);
}

void LeaderboardDownloadTask::didSucceed() {
    if (mLeaderboard != nullptr) {
        mLeaderboard->scoresDidLoad(mScope, 0);
    }
}

void LeaderboardDownloadTask::didFail() {
    // Listeners read 0 as success, so a failure without a code of its own becomes 1.
    if (mErrorCode == 0) {
        mErrorCode = 1;
    }
    if (mLeaderboard != nullptr) {
        mLeaderboard->scoresDidLoad(mScope, mErrorCode);
    }
}

void LeaderboardDownloadTask::prerequisiteDidFinish(KFTask* task, bool success) {
    // Read before the base call, which may finish the task: only a task that this call ended
    // before it ran is reported here.
    bool ranBefore = isRunning() || isFinished();
    KFTask::prerequisiteDidFinish(task, success);
    if (!success && !ranBefore && isFinished()) {
        didFail();
    }
}

KFString LeaderboardDownloadTask::className() const { return "LeaderboardDownloadTask"; }

LeaderboardDownloadTask::~LeaderboardDownloadTask() {}
