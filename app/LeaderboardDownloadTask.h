#pragma once
// LeaderboardDownloadTask: reloads one scope of a leaderboard and tells the leaderboard how it
// went (error at least 1 on failure). This base does no work; the factory makes the service
// variant.
#include "foundation/KFRef.h"
#include "foundation/KFTask.h"

class Leaderboard;

class LeaderboardDownloadTask : public KFTask {
public:
    LeaderboardDownloadTask(Leaderboard* leaderboard, s32 scope);
    // A new service task owned by the caller.
    static LeaderboardDownloadTask* downloadTaskWithLeaderboard(Leaderboard* leaderboard, s32 scope);
    Leaderboard* leaderboard() const { return mLeaderboard; }
    s32 scope() const { return mScope; }
    u32 errorCode() const { return mErrorCode; }
    void didSucceed() override;
    void didFail() override;
    // A task failed by its prerequisite before it ran gets no failure hook from the task
    // system; the leaderboard must still hear of it, so that failure is told here.
    void prerequisiteDidFinish(KFTask* task, bool success) override;
    KFString className() const override;
    ~LeaderboardDownloadTask() override;
protected:
    KFRef<Leaderboard> mLeaderboard;
    s32 mScope;
    u32 mErrorCode;
};
