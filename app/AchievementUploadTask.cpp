/*
 * Supplies the base upload task, which holds a reference to its achievement for as long as it
 * lives, and the factory that picks the Game Center variant.
 */
#include "app/AchievementUploadTask.h"

#include "app/Achievement.h"
#include "app/AchievementUploadTask_GameCenter.h"

AchievementUploadTask::AchievementUploadTask(Achievement* achievement) : mAchievement(achievement) {}

AchievementUploadTask* AchievementUploadTask::uploadTaskWithAchievement(Achievement* achievement) {
    return new AchievementUploadTask_GameCenter(achievement);
}

KFString AchievementUploadTask::className() const { return "AchievementUploadTask"; }

AchievementUploadTask::~AchievementUploadTask() {}
