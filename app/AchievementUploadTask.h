#pragma once
// AchievementUploadTask: reports one achievement to the game service. This base does no
// work; the factory makes the service variant.
#include "foundation/KFRef.h"
#include "foundation/KFTask.h"

class Achievement;

class AchievementUploadTask : public KFTask {
public:
    explicit AchievementUploadTask(Achievement* achievement);
    // A new service task owned by the caller.
    static AchievementUploadTask* uploadTaskWithAchievement(Achievement* achievement);
    Achievement* achievement() const { return mAchievement; }
    KFString className() const override;
    ~AchievementUploadTask() override;
protected:
    KFRef<Achievement> mAchievement;
};
