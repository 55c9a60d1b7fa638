/*
 * Carries the outcome of an upload back to its leaderboard, together with the score that was sent.
 */
#include "app/LeaderboardUploadTask.h"

#include "app/Leaderboard.h"
#include "app/LeaderboardUploadTask_GameCenter.h"
#include "app/Score.h"

LeaderboardUploadTask::LeaderboardUploadTask(Leaderboard* leaderboard, Score* score)
    : mLeaderboard(leaderboard), mScore(score), mErrorCode(0) {}

LeaderboardUploadTask* LeaderboardUploadTask::uploadTaskWithLeaderboard(Leaderboard* leaderboard, Score* score) {
    return new LeaderboardUploadTask_GameCenter(leaderboard, score);
}

void LeaderboardUploadTask::didSucceed() {
    if (mLeaderboard != nullptr) {
        mLeaderboard->scoreDidUpload(mScore, 0);
    }
}

// A failure never reads as success to the listeners.
void LeaderboardUploadTask::didFail() {
    // A code already set is passed on as it is; only 0 is replaced.
    if (mErrorCode == 0) {
        mErrorCode = 1;
    }
    if (mLeaderboard != nullptr) {
        mLeaderboard->scoreDidUpload(mScore, mErrorCode);
    }
}

void LeaderboardUploadTask::prerequisiteDidFinish(KFTask* task, bool success) {
    // The state has to be taken before the base call changes it. A task already running or
    // finished is left to the usual hooks, so its failure is not told a second time here.
    bool ranBefore = isRunning() || isFinished();
    KFTask::prerequisiteDidFinish(task, success);
    if (!success && !ranBefore && isFinished()) {
        didFail();
    }
}

KFString LeaderboardUploadTask::className() const { return "LeaderboardUploadTask"; }

LeaderboardUploadTask::~LeaderboardUploadTask() {}
