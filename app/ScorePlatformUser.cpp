/*
 * Answers for one local user with fixed values: never signed in, no flags set, a constant name and
 * identifier.
 */
#include "app/ScorePlatformUser.h"

ScorePlatformUser::ScorePlatformUser() {}

ScorePlatformUser* ScorePlatformUser::localUser() {
    // Made on the first call and kept from then on; callers share it and must not release it.
    static ScorePlatformUser* user = new ScorePlatformUser();
    return user;
}

bool ScorePlatformUser::isSignedIn() const { return false; }
bool ScorePlatformUser::isActive() const { return isSignedIn(); }
u32 ScorePlatformUser::index() const { return 0x7fffffff; }
bool ScorePlatformUser::flag1() const { return false; }
bool ScorePlatformUser::flag2() const { return false; }
bool ScorePlatformUser::flag3() const { return false; }
KFString ScorePlatformUser::displayName() const { return "Initial User"; }
KFString ScorePlatformUser::identifier() const { return "local"; }
KFString ScorePlatformUser::className() const { return "ScorePlatformUser"; }
ScorePlatformUser::~ScorePlatformUser() {}
