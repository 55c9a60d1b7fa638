#pragma once
// LeaderboardUploadTask: sends one score of a leaderboard to the game service and tells the
// leaderboard how it went (error at least 1 on failure). This base does no work; the factory
// makes the service variant.
#include "foundation/KFRef.h"
#include "foundation/KFTask.h"

class Leaderboard;
class Score;

class LeaderboardUploadTask : public KFTask {
public:
    LeaderboardUploadTask(Leaderboard* leaderboard, Score* score);
    // A new service task owned by the caller.
    static LeaderboardUploadTask* uploadTaskWithLeaderboard(Leaderboard* leaderboard, Score* score);
    Leaderboard* leaderboard() const { return mLeaderboard; }
    Score* score() const { return mScore; }
    u32 errorCode() const { return mErrorCode; }
    void didSucceed() override;
    void didFail() override;
    // A task failed by its prerequisite before it ran gets no failure hook from the task
    // system; the leaderboard must still hear of it, so that failure is told here.
    void prerequisiteDidFinish(KFTask* task, bool success) override;
    KFString className() const override;
    ~LeaderboardUploadTask() override;
protected:
    KFRef<Leaderboard> mLeaderboard;
    KFRef<Score> mScore;
    u32 mErrorCode;
};
