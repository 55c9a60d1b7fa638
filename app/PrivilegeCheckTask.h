#pragma once
// PrivilegeCheckTask: asks whether the local user holds a privilege; the answer reaches the
// privilege's listeners.
#include "foundation/KFRef.h"
#include "foundation/KFTask.h"

class Privilege;
class ScorePlatformUser;

class PrivilegeCheckTask : public KFTask {
public:
    PrivilegeCheckTask(Privilege* privilege, ScorePlatformUser* user);
    // A new task owned by the caller, for the local user.
    static PrivilegeCheckTask* checkTaskWithPrivilege(Privilege* privilege);
    bool result() const { return mResult; }
    void run() override;
    void didSucceed() override;
    void didFail() override;
    KFString className() const override;
    ~PrivilegeCheckTask() override;
private:
    KFRef<Privilege> mPrivilege;
    KFRef<ScorePlatformUser> mUser;
    bool mResult;
};
