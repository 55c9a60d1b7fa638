/*
 * Holds the shared save manager and the base versions of the save calls, which finish their work
 * before they return. The update loop steps the shared manager from the moment it is made or
 * installed until it is replaced. A save given as a dictionary is printed as JSON and then follows
 * the same path as one given as bytes, down to the subclass's setAutosave or save screen. Started
 * saves leave their outcome in a map under a ticket, where autosaveOutcome collects it.
 */
#include "app/save/SaveManager.h"

#include "app/save/SaveManager_iCloud.h"
#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFRef.h"
#include "foundation/KFUpdateLoop.h"

namespace {
SaveManager* gSharedManager = nullptr;
} // namespace

SaveManager::SaveManager() : mSaveSlotMetadataFunction(nullptr), mDelegate(nullptr) {}

SaveManager* SaveManager::sharedManager() {
    if (!gSharedManager) {
        gSharedManager = new SaveManager_iCloud();
        KFUpdateLoop::sharedUpdateLoop()->addUpdatableObject(gSharedManager);
    }
    return gSharedManager;
}

void SaveManager::setSharedManager(SaveManager* manager) {
    // Installing the current manager again must change nothing: the steps below would end by
    // taking it off the update loop while it is still the shared one.
    if (manager == gSharedManager) {
        return;
    }
    // The shared manager keeps a reference of its own; the one before goes once it is replaced.
    KFRef<SaveManager> held(manager);
    if (manager) {
        KFUpdateLoop::sharedUpdateLoop()->addUpdatableObject(manager);
    }
    // Adopting takes over the global's own reference without adding one, so the old manager stays
    // alive until it has left the update loop.
    auto previous = KFRef<SaveManager>::adopt(gSharedManager);
    gSharedManager = held.take();
    if (previous) {
        KFUpdateLoop::sharedUpdateLoop()->removeUpdatableObject(previous);
    }
}

KFString SaveManager::fileNameForSlot(s32 slot) {
    return KFString::stringWithFormat("save%d.plist", (int)slot);
}

KFString SaveManager::pathForFileName(const KFString& name) {
    return KFEnvironment::sharedEnvironment()->libraryPath().stringByAppendingPathComponent(name, "/");
}

void SaveManager::setAutosaveInBackground(KFData* data) {
    setAutosave(data);
}

u64 SaveManager::startAutosave(KFData* data) {
    u64 ticket = mNextAutosaveTicket++;
    // The outcome is known before the ticket is returned: a first save gets ticket 1, already
    // marked 1 (landed) or 2 (failed).
    mAutosaveOutcomes[ticket] = setAutosave(data) ? AutosaveLanded : AutosaveFailed;
    return ticket;
}

// A save with no JSON form gives no bytes, which is written as a failure, never as a removal.
void SaveManager::setAutosaveDictionaryInBackground(const KFDictionary* save) {
    auto data = KFRef<KFData>::adopt(save ? dataWithPropertyList(save, KFPropertyListFormatJSON) : nullptr);
    if (data) {
        setAutosaveInBackground(data);
    }
}

u64 SaveManager::startAutosaveOfDictionary(const KFDictionary* save) {
    auto data = KFRef<KFData>::adopt(save ? dataWithPropertyList(save, KFPropertyListFormatJSON) : nullptr);
    // Null passed on to startAutosave would ask for a removal, so the failure is recorded here,
    // under a ticket from the same counter.
    if (!data) {
        u64 ticket = mNextAutosaveTicket++;
        mAutosaveOutcomes[ticket] = AutosaveFailed;
        return ticket;
    }
    return startAutosave(data);
}

// A save with no JSON form shows the screen with nothing to write, which ends as a failed save.
void SaveManager::showSaveScreenOfSave(KUViewController* presenter, const KFDictionary* save, KFDictionary* metadata) {
    auto data = KFRef<KFData>::adopt(save ? dataWithPropertyList(save, KFPropertyListFormatJSON) : nullptr);
    showSaveScreen(presenter, data, metadata);
}

s32 SaveManager::autosaveOutcome(u64 ticket) {
    auto found = mAutosaveOutcomes.find(ticket);
    if (found == mAutosaveOutcomes.end()) {
        return AutosaveFailed;
    }
    s32 outcome = found->second;
    // A final outcome is handed out once: if ticket 1 landed, the first call answers 1 and erases
    // it, and the next answers 2. One in flight stays to be asked again.
    if (outcome != AutosaveInFlight) {
        mAutosaveOutcomes.erase(found);
    }
    return outcome;
}

void SaveManager::finishPendingSaves() {}

u32 SaveManager::pendingSaveCount() const {
    return 0;
}

void SaveManager::finishSharedManagerSaves() {
    if (gSharedManager) {
        gSharedManager->finishPendingSaves();
    }
}

void SaveManager::setSaveSlotMetadataFunction(SaveSlotMetadataFunction function) {
    mSaveSlotMetadataFunction = function;
}

SaveSlotMetadataFunction SaveManager::saveSlotMetadataFunction() const {
    return mSaveSlotMetadataFunction;
}

void SaveManager::setSaveSlotMetadataOfSaveFunction(SaveSlotMetadataOfSaveFunction function) {
    mSaveSlotMetadataOfSaveFunction = function;
}

SaveSlotMetadataOfSaveFunction SaveManager::saveSlotMetadataOfSaveFunction() const {
    return mSaveSlotMetadataOfSaveFunction;
}

void SaveManager::setDelegate(SaveManagerDelegate* delegate) {
    mDelegate = delegate;
}

void SaveManager::forgetDelegate(SaveManagerDelegate* delegate) {
    // A delegate that has already been replaced must not disconnect its successor.
    if (gSharedManager && gSharedManager->delegate() == delegate) {
        gSharedManager->setDelegate(nullptr);
    }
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
