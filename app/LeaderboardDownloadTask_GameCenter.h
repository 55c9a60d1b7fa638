#pragma once
// LeaderboardDownloadTask_GameCenter: the local service keeps no lists of its own to give,
// so the load ends at once and the lists stay those of the cache.
#include "app/LeaderboardDownloadTask.h"

class LeaderboardDownloadTask_GameCenter : public LeaderboardDownloadTask {
public:
    LeaderboardDownloadTask_GameCenter(Leaderboard* leaderboard, s32 scope);
    void run() override;
    KFString className() const override;
    ~LeaderboardDownloadTask_GameCenter() override;
};
