#pragma once
// LeaderboardUploadTask_GameCenter: waits for the sign-in, then reports the score under the
// leaderboard's remote identifier, its value scaled by the leaderboard's multiplier.
#include "app/LeaderboardUploadTask.h"

class LeaderboardUploadTask_GameCenter : public LeaderboardUploadTask {
public:
    LeaderboardUploadTask_GameCenter(Leaderboard* leaderboard, Score* score);
    // value × multiplier rounded to the nearest whole number; a product out of the signed
    // 64-bit range saturates and NaN gives 0.
    static s64 remoteValue(double value, double multiplier);
    void run() override;
    KFString className() const override;
    ~LeaderboardUploadTask_GameCenter() override;
};
