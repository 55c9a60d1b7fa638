#pragma once
// AchievementUploadTask_GameCenter: waits for the sign-in, then reports the achievement to
// the service as complete; the service's answer finishes the task.
#include "app/AchievementUploadTask.h"

class AchievementUploadTask_GameCenter : public AchievementUploadTask {
public:
    explicit AchievementUploadTask_GameCenter(Achievement* achievement);
    void run() override;
    ~AchievementUploadTask_GameCenter() override;
};
