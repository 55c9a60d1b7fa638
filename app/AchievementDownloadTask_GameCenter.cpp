#include "app/AchievementDownloadTask_GameCenter.h"

#include "foundation/KFRef.h"

#include "app/Achievement.h"
#include "app/ScorePlatform_GameCenter.h"
#include "app/platform/LocalGameService.h"
#include "app/platform/MainQueue.h"

AchievementDownloadTask_GameCenter::AchievementDownloadTask_GameCenter() {
    addPrerequisite(KFRef<KFTask>::adopt(new ScorePlatform_GameCenter::AuthenticationTask()));
}

// The service answers on a worker: the unlocks go to the main queue, the worker only finishes.
// The queue is taken here, on the main thread, for the same reason.
void AchievementDownloadTask_GameCenter::run() {
    MainQueue* queue = MainQueue::sharedQueue();
    LocalGameService::sharedService()->loadAchievements(
        [this, queue](const std::vector<std::string>& identifiers, const std::string& error) {
            if (!error.empty()) {
                finish(false);
                return;
            }
            queue->post([identifiers] {
                for (const std::string& identifier : identifiers) {
                    Achievement::unlockAchievementsWithRemoteIdentifier(KFString(identifier.c_str()));
                }
            });
            finish(true);
        });
}

AchievementDownloadTask_GameCenter::~AchievementDownloadTask_GameCenter() {}
