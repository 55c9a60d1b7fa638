#include "app/AchievementDownloadTask_GameCenter.h"

#include "app/Achievement.h"
#include "app/ScorePlatform_GameCenter.h"
#include "app/platform/LocalGameService.h"
#include "app/platform/MainQueue.h"

AchievementDownloadTask_GameCenter::AchievementDownloadTask_GameCenter() {
    KFTask* signIn = new ScorePlatform_GameCenter::AuthenticationTask();
    addPrerequisite(signIn);
    signIn->release();
}

// The service answers on a worker: the unlocks go to the main queue, the worker only finishes.
void AchievementDownloadTask_GameCenter::run() {
    LocalGameService::sharedService()->loadAchievements(
        [this](const std::vector<std::string>& identifiers, const std::string& error) {
            if (!error.empty()) {
                finish(false);
                return;
            }
            MainQueue::sharedQueue()->post([identifiers] {
                for (const std::string& identifier : identifiers) {
                    Achievement::unlockAchievementsWithRemoteIdentifier(KFString(identifier.c_str()));
                }
            });
            finish(true);
        });
}

AchievementDownloadTask_GameCenter::~AchievementDownloadTask_GameCenter() {}
