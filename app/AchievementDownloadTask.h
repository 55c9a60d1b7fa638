#pragma once
// AchievementDownloadTask: loads the unlocks the game service knows. This base does no work;
// the factory makes the service variant.
#include "foundation/KFTask.h"

class AchievementDownloadTask : public KFTask {
public:
    AchievementDownloadTask();
    // A new service task owned by the caller.
    static AchievementDownloadTask* downloadTask();
    KFString className() const override;
    ~AchievementDownloadTask() override;
};
