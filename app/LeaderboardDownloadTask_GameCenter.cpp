/*
 * Reports success from run without touching a score; loadScores has already refilled the lists
 * from the settings before it makes this task.
 */
#include "app/LeaderboardDownloadTask_GameCenter.h"

LeaderboardDownloadTask_GameCenter::LeaderboardDownloadTask_GameCenter(Leaderboard* leaderboard, s32 scope)
    : LeaderboardDownloadTask(leaderboard, scope) {}

void LeaderboardDownloadTask_GameCenter::run() { finish(true); }
KFString LeaderboardDownloadTask_GameCenter::className() const { return "LeaderboardDownloadTask_GameCenter"; }
LeaderboardDownloadTask_GameCenter::~LeaderboardDownloadTask_GameCenter() {}
