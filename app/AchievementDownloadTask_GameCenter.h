#pragma once
// AchievementDownloadTask_GameCenter: waits for the sign-in, loads the player's achievements
// from the service and unlocks, on the main thread, every registered achievement whose remote
// identifier the service returned.
#include "app/AchievementDownloadTask.h"

class AchievementDownloadTask_GameCenter : public AchievementDownloadTask {
public:
    AchievementDownloadTask_GameCenter();
    void run() override;
    ~AchievementDownloadTask_GameCenter() override;
};
