#pragma once
// PrivilegeListener: hears whether a privilege (multiplayer) was granted.
class Privilege;

class PrivilegeListener {
public:
    virtual void privilegeChecked(Privilege* privilege, bool granted) = 0;
    virtual ~PrivilegeListener() = default;
};
