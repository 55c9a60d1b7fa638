#pragma once
// ScorePlatformUser: the local user of the score platform, a singleton. Only its signed-in
// answer is asked (through ScorePlatform::isUserSignedIn).
#include "foundation/KFString.h"

class ScorePlatformUser : public KFObject {
public:
    ScorePlatformUser();
    static ScorePlatformUser* localUser();
    virtual bool isSignedIn() const;
    virtual bool isActive() const;
    virtual u32 index() const;
    virtual bool flag1() const;
    virtual bool flag2() const;
    virtual bool flag3() const;
    virtual KFString displayName() const;
    virtual KFString identifier() const;
    KFString className() const override;
    ~ScorePlatformUser() override;
};
