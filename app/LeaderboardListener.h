#pragma once
// LeaderboardListener: hears when a score upload or a load of a leaderboard has ended; the
// error is 0 on success and at least 1 on failure.
#include "foundation/KFTypes.h"

class Leaderboard;
class Score;

class LeaderboardListener {
public:
    virtual void scoreDidUpload(Leaderboard* leaderboard, Score* score, u32 error) = 0;
    virtual void scoresDidLoad(Leaderboard* leaderboard, s32 scope, u32 error) = 0;
    virtual void leaderboardNotification3(Leaderboard*) {}
    virtual ~LeaderboardListener() = default;
};
