/*
 * Sends the achievement's remote identifier to the game service after the sign-in prerequisite,
 * and finishes successfully exactly when the service answers with an empty error.
 */
#include "app/AchievementUploadTask_GameCenter.h"

#include "app/Achievement.h"
#include "app/ScorePlatform_GameCenter.h"
#include "app/platform/LocalGameService.h"

AchievementUploadTask_GameCenter::AchievementUploadTask_GameCenter(Achievement* achievement)
    : AchievementUploadTask(achievement) {
    addPrerequisite(KFRef<KFTask>::adopt(new ScorePlatform_GameCenter::AuthenticationTask()));
}

void AchievementUploadTask_GameCenter::run() {
    // Finishing as failed ends the task; returning alone would leave it unfinished.
    if (mAchievement == nullptr) {
        finish(false);
        return;
    }
    LocalGameService::sharedService()->reportAchievement(
        LocalGameService::plainText(mAchievement->remoteIdentifier()), [this](const std::string& error) { finish(error.empty()); });
}

AchievementUploadTask_GameCenter::~AchievementUploadTask_GameCenter() {}
