/*
 * Keeps the privileges by identifier in one registry and tells one shared set of listeners whether
 * a privilege was granted. loadPrivileges has to run first, since it puts privilege 0 into the
 * registry. After that check either answers the listeners itself or starts a PrivilegeCheckTask,
 * which answers them through notifyListeners.
 */
#include "app/Privilege.h"

#include "app/ListenerSet.h"
#include "app/PrivilegeCheckTask.h"
#include "app/PrivilegeListener.h"
#include "app/ScorePlatform.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

namespace {

// Built on first use and never destroyed, so the registry stays usable while other statics are
// torn down at exit.
KFDictionary& privileges() {
    static KFDictionary* registry = new KFDictionary();
    return *registry;
}

ListenerSet<PrivilegeListener>& listeners() {
    static ListenerSet<PrivilegeListener>* set = new ListenerSet<PrivilegeListener>();
    return *set;
}

} // namespace

Privilege::Privilege(u32 identifier) : mIdentifier(identifier), mEnabled(false) {}

void Privilege::loadPrivileges(KFDictionary* configuration) {
    if (privilegeWithIdentifier(0) == nullptr) {
        // The registry keeps its key, so the key lives on the heap.
        privileges().setObjectForKey(KFRef<Privilege>::adopt(new Privilege(0)),
                                     KFRef<KFNumber>::adopt(new KFNumber(0u)));
    }
    // The entry itself is the privilege's dictionary; only the values inside it are keyed by platform.
    KFObject* multiplayer = configuration != nullptr ? configuration->objectForKey("multiplayer") : nullptr;
    // Without a "multiplayer" dictionary the privilege keeps the flag it had: false when just
    // created, the former setting on a repeated load.
    if (multiplayer == nullptr || multiplayer->objectType() != KFObjectTypeDictionary) {
        return;
    }
    KFObject* enabled = ScorePlatform::platformValue(static_cast<KFDictionary*>(multiplayer)->objectForKey("enabled"));
    // A missing "enabled" value counts as false, which makes check grant the privilege without a
    // task.
    privilegeWithIdentifier(0)->setEnabled(enabled != nullptr && enabled->boolValue());
}

Privilege* Privilege::privilegeWithIdentifier(u32 identifier) {
    // The cast is unchecked, so nothing but Privilege objects may enter the registry.
    return static_cast<Privilege*>(privileges().objectForKey(KFRef<KFNumber>::adopt(new KFNumber(identifier))));
}

void Privilege::addPrivilegeListener(PrivilegeListener* listener) {
    listeners().add(listener);
}

void Privilege::removePrivilegeListener(PrivilegeListener* listener) { listeners().remove(listener); }

void Privilege::notifyListeners(bool granted) {
    listeners().tell([&](PrivilegeListener* listener) { listener->privilegeChecked(this, granted); });
}

u32 Privilege::identifier() const { return mIdentifier; }
bool Privilege::isEnabled() const { return mEnabled; }

void Privilege::check() {
    if (!mEnabled) {
        notifyListeners(true);
        return;
    }
    auto task = KFRef<PrivilegeCheckTask>::adopt(PrivilegeCheckTask::checkTaskWithPrivilege(this));
    task->start();
}

KFString Privilege::className() const { return "Privilege"; }
Privilege::~Privilege() {}
