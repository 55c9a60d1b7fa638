#include "app/save/SaveManager.h"

#include "app/save/SaveManager_iCloud.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFUpdateLoop.h"

SaveManager::SaveManager() : mSaveSlotMetadataFunction(nullptr), mDelegate(nullptr) {}

SaveManager* SaveManager::sharedManager() {
    static SaveManager* shared = nullptr;
    if (!shared) {
        shared = new SaveManager_iCloud();
        KFUpdateLoop::sharedUpdateLoop()->addUpdatableObject(shared);
    }
    return shared;
}

KFString SaveManager::fileNameForSlot(s32 slot) {
    return KFString::stringWithFormat("save%d.plist", (int)slot);
}

KFString SaveManager::pathForFileName(const KFString& name) {
    return KFEnvironment::sharedEnvironment()->libraryPath().stringByAppendingPathComponent(name, "/");
}

void SaveManager::setSaveSlotMetadataFunction(SaveSlotMetadataFunction function) {
    mSaveSlotMetadataFunction = function;
}

SaveSlotMetadataFunction SaveManager::saveSlotMetadataFunction() const {
    return mSaveSlotMetadataFunction;
}

void SaveManager::setDelegate(SaveManagerDelegate* delegate) {
    mDelegate = delegate;
}

SaveManagerDelegate* SaveManager::delegate() const {
    return mDelegate;
}

bool SaveManager::isCloudSaveAvailable() {
    return false;
}

KFString SaveManager::cloudServiceName() {
    return "Cloud Service";
}

void SaveManager::loadCloudSave() {}

void SaveManager::storeCloudSave(KFData*) {}

void SaveManager::cloudSaveHook() {}

// A manager that goes (only tests make their own) is stepped no more.
SaveManager::~SaveManager() {
    KFUpdateLoop::sharedUpdateLoop()->removeUpdatableObject(this);
}
