/*
 * Moves one save blob between the cloud key-value store and the delegate. Loading and storing
 * share one key and finish within the call, and failures of either end in the same alert.
 */
#include "app/save/SaveManager_iCloud.h"

#include "app/platform/UbiquitousKeyValueStore.h"
#include "app/save/SaveManagerDelegate.h"
#include "foundation/KFData.h"
#include "foundation/KFRef.h"
#include "ui/KUAlertView.h"

namespace {

// Changing this key would leave saves already stored under it unfound.
const char* const CloudSaveKey = "cloudSave";

} // namespace

SaveManager_iCloud::SaveManager_iCloud() {}

KFString SaveManager_iCloud::cloudServiceName() {
    return "iCloud";
}

void SaveManager_iCloud::loadCloudSave() {
    u32 code = 0;
    // Adopting takes over the returned reference, so each path releases it; a delegate keeping the
    // data beyond its callback needs its own reference.
    auto value = KFRef<KFObject>::adopt(UbiquitousKeyValueStore::defaultStore()->objectForKey(CloudSaveKey, &code));
    // The type check must precede the static_cast below, as the store can hold other object types.
    if (value && value->objectType() == KFObjectTypeData) {
        if (delegate()) {
            delegate()->loadFinished(this, static_cast<KFData*>(value.get()));
        }
        return;
    }
    // A damaged or foreign value is as unusable as none.
    value.reset();
    showSaveDataErrorNotice();
}

void SaveManager_iCloud::storeCloudSave(KFData* data) {
    u32 code = 0;
    // Null data counts as a refused store and never reaches it, because the test short-circuits.
    if (!data || !UbiquitousKeyValueStore::defaultStore()->setObjectForKey(data, CloudSaveKey, &code)) {
        showSaveDataErrorNotice();
        if (delegate()) {
            delegate()->saveCancelled(this);
        }
        return;
    }
    if (delegate()) {
        delegate()->saveFinished(this, data);
    }
}

void SaveManager_iCloud::cloudSaveHook() {}

void SaveManager_iCloud::showSaveDataErrorNotice() {
    auto alert = KFRef<KUAlertView>::adopt(new KUAlertView(
        "Error", "There was an error accessing your networked save data.", nullptr, "OK", KFString(), false));
    alert->setName("SaveDataErrorNotice");
    alert->setSelectedButtonIndex(alert->cancelButtonIndex());
    alert->show(true, nullptr);
}

KFString SaveManager_iCloud::className() const {
    return "SaveManager_iCloud";
}

SaveManager_iCloud::~SaveManager_iCloud() {}
