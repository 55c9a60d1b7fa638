#pragma once
// ScorePlatformShowGamercardTask: shows a player's card. The local service has no cards, so
// the task ends at once.
#include "foundation/KFTask.h"

class ScorePlatformShowGamercardTask : public KFTask {
public:
    explicit ScorePlatformShowGamercardTask(const KFString& userIdentifier);
    // A new task owned by the caller.
    static ScorePlatformShowGamercardTask* taskWithUserIdentifier(const KFString& userIdentifier);
    const KFString& userIdentifier() const { return mUserIdentifier; }
    void run() override;
    KFString className() const override;
    ~ScorePlatformShowGamercardTask() override;
private:
    KFString mUserIdentifier;
};
