/*
 * Supplies the plain base task and the factory that picks the Game Center variant, so callers need
 * only the base type.
 */
#include "app/AchievementDownloadTask.h"

#include "app/AchievementDownloadTask_GameCenter.h"

AchievementDownloadTask::AchievementDownloadTask() {}

AchievementDownloadTask* AchievementDownloadTask::downloadTask() { return new AchievementDownloadTask_GameCenter(); }

KFString AchievementDownloadTask::className() const { return "AchievementDownloadTask"; }
AchievementDownloadTask::~AchievementDownloadTask() {}
