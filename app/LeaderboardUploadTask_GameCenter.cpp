/*
 * Turns a score into the whole number the service takes and reports it once the sign-in
 * prerequisite is done; the service's answer finishes the task.
 */
#include "app/LeaderboardUploadTask_GameCenter.h"

#include <cmath>

#include "app/Leaderboard.h"
#include "app/Score.h"
#include "app/ScorePlatform_GameCenter.h"
#include "app/platform/LocalGameService.h"

LeaderboardUploadTask_GameCenter::LeaderboardUploadTask_GameCenter(Leaderboard* leaderboard, Score* score)
    : LeaderboardUploadTask(leaderboard, score) {
    addPrerequisite(KFRef<KFTask>::adopt(new ScorePlatform_GameCenter::AuthenticationTask()));
}

s64 LeaderboardUploadTask_GameCenter::remoteValue(double value, double multiplier) {
    // Halves round away from zero: 2.5 × 1 gives 3 and -2.5 gives -3.
    double product = std::round(value * multiplier);
    // Tested first, since NaN fails both range comparisons below and would reach the cast, which
    // is undefined for it.
    if (std::isnan(product)) {
        return 0;
    }
    // 2^63: the first double above the range.
    if (product >= 9223372036854775808.0) {
        return INT64_MAX;
    }
    if (product <= -9223372036854775808.0) {
        return INT64_MIN;
    }
    return static_cast<s64>(product);
}

void LeaderboardUploadTask_GameCenter::run() {
    if (mLeaderboard == nullptr) {
        finish(false);
        return;
    }
    // A task without a score reports 0, while one without a leaderboard fails above.
    double value = mScore != nullptr ? mScore->doubleValue() : 0.0;
    LocalGameService::sharedService()->reportScore(LocalGameService::plainText(mLeaderboard->remoteIdentifier()),
                                                   remoteValue(value, mLeaderboard->valueMultiplier()),
                                                   [this](const std::string& error) { finish(error.empty()); });
}

KFString LeaderboardUploadTask_GameCenter::className() const { return "LeaderboardUploadTask_GameCenter"; }
LeaderboardUploadTask_GameCenter::~LeaderboardUploadTask_GameCenter() {}
