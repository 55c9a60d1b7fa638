#pragma once
// Privilege: a right the player may need the service's leave for (only multiplayer,
// identifier 0). A privilege that is not enabled is granted at once.
#include "foundation/KFObject.h"

class KFDictionary;
class PrivilegeListener;

class Privilege : public KFObject {
public:
    explicit Privilege(u32 identifier);
    // Creates privilege 0 when missing; with a configuration, its "multiplayer" entry sets
    // whether privilege 0 is enabled.
    static void loadPrivileges(KFDictionary* configuration);
    // Null when there is none.
    static Privilege* privilegeWithIdentifier(u32 identifier);
    static void addPrivilegeListener(PrivilegeListener* listener);
    static void removePrivilegeListener(PrivilegeListener* listener);

    virtual void notifyListeners(bool granted);
    virtual u32 identifier() const;
    virtual bool isEnabled() const;
    virtual void check();
    void setEnabled(bool enabled) { mEnabled = enabled; }
    KFString className() const override;
    ~Privilege() override;
private:
    u32 mIdentifier;
    bool mEnabled;
};
