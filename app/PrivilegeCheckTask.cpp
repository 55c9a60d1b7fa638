/*
 * Grants a privilege exactly when the task was made with a local user, and passes that answer to
 * the privilege's listeners when the task ends.
 */
#include "app/PrivilegeCheckTask.h"

#include "app/Privilege.h"
#include "app/ScorePlatformUser.h"

PrivilegeCheckTask::PrivilegeCheckTask(Privilege* privilege, ScorePlatformUser* user)
    : mPrivilege(privilege), mUser(user), mResult(true) {}

PrivilegeCheckTask* PrivilegeCheckTask::checkTaskWithPrivilege(Privilege* privilege) {
    return new PrivilegeCheckTask(privilege, ScorePlatformUser::localUser());
}

void PrivilegeCheckTask::run() {
    mResult = mUser != nullptr;
    finish(mResult);
}

void PrivilegeCheckTask::didSucceed() {
    if (mPrivilege != nullptr) {
        mPrivilege->notifyListeners(mResult);
    }
}

// A refusal must reach the listeners too; mResult is false by then, so the same path serves both
// endings.
void PrivilegeCheckTask::didFail() { didSucceed(); }

KFString PrivilegeCheckTask::className() const { return "PrivilegeCheckTask"; }

PrivilegeCheckTask::~PrivilegeCheckTask() {}
