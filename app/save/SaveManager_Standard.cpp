#include "app/save/SaveManager_Standard.h"

#include "app/KolvexApplication.h"
#include "app/save/SaveManagerDelegate.h"
#include "app/save/SaveManagerViewController.h"
#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"

namespace {

const s32 AutosaveSlot = -1;
// The device idiom of the smallest screens, which show fewer slots.
const u32 CompactIdiom = 4;

bool slotFileExists(s32 slot) {
    return KFFileSystem::sharedFileSystem()->fileExists(SaveManager::pathForFileName(SaveManager::fileNameForSlot(slot)),
                                                        nullptr);
}

// Removing a file that is not there leaves nothing behind either.
bool removeAutosaveFile(const KFString& path) {
    KFFileSystem* files = KFFileSystem::sharedFileSystem();
    return files->removeFile(path) || !files->fileExists(path, nullptr);
}

} // namespace

SaveManager_Standard::SaveManager_Standard() : mAutosave(nullptr), mViewController(nullptr) {
    mViewController = new SaveManagerViewController(this);
    mViewController->setDelegate(this);
}

u32 SaveManager_Standard::numberOfSaveSlots() {
    return slotCountForIdiom(KFEnvironment::sharedEnvironment()->deviceIdiom());
}

u32 SaveManager_Standard::slotCountForIdiom(u32 idiom) {
    return idiom == CompactIdiom ? 5 : 15;
}

bool SaveManager_Standard::hasAutosave() {
    return slotFileExists(AutosaveSlot);
}

bool SaveManager_Standard::setAutosave(KFData* data) {
    KFString path = pathForFileName(fileNameForSlot(AutosaveSlot));
    bool stored = data ? data->writeToFile(path) : removeAutosaveFile(path);
    if (!stored) {
        return false;
    }
    if (data) {
        data->retain();
    }
    if (mAutosave) {
        mAutosave->release();
    }
    mAutosave = data;
    return true;
}

KFData* SaveManager_Standard::autosave() {
    if (!mAutosave && hasAutosave()) {
        mAutosave = KFData::dataWithContentsOfFile(pathForFileName(fileNameForSlot(AutosaveSlot)), false);
    }
    return mAutosave;
}

bool SaveManager_Standard::hasSavedGames() {
    u32 count = numberOfSaveSlots();
    for (u32 slot = 1; slot <= count; slot++) {
        if (slotFileExists((s32)slot)) {
            return true;
        }
    }
    return false;
}

// A screen whose interface file is damaged would stay up empty for good: it is not shown, the
// player is told which file, and the caller hears a cancel and goes on where it was.
bool SaveManager_Standard::screenCanShow() {
    if (KolvexApplication::screenLoads(mViewController)) {
        return true;
    }
    if (delegate()) {
        delegate()->saveCancelled(this);
    }
    return false;
}

void SaveManager_Standard::showLoadScreen(KUViewController* presenter) {
    mViewController->setMode(SaveManagerViewController::ModeLoad);
    if (presenter && screenCanShow()) {
        presenter->presentViewController(mViewController, true);
    }
}

void SaveManager_Standard::showSaveScreen(KUViewController* presenter, KFData* saveData, KFDictionary* metadata) {
    mViewController->setBackgroundColor(KFMakeColor(0.0f, 0.0f, 0.0f, 0.5f));
    mViewController->setMode(SaveManagerViewController::ModeSave);
    mViewController->setSaveData(saveData);
    mViewController->setMetadata(metadata);
    if (presenter && screenCanShow()) {
        presenter->presentViewController(mViewController, true);
    }
}

void SaveManager_Standard::update(float) {}

void SaveManager_Standard::saveCancelled(SaveManagerViewController*) {
    if (delegate()) {
        delegate()->saveCancelled(this);
    }
    dismissScreen();
}

void SaveManager_Standard::loadFinished(SaveManagerViewController*, KFData* data) {
    if (delegate()) {
        delegate()->loadFinished(this, data);
    }
    dismissScreen();
}

void SaveManager_Standard::saveFinished(SaveManagerViewController*, KFData* data) {
    if (delegate()) {
        delegate()->saveFinished(this, data);
    }
    dismissScreen();
}

// The screen leaves through its own close, which marks it closed, so that its own close
// after this callback does not dismiss it a second time.
void SaveManager_Standard::dismissScreen() {
    mViewController->close();
}

KFString SaveManager_Standard::className() const {
    return "SaveManager_Standard";
}

SaveManager_Standard::~SaveManager_Standard() {
    if (mAutosave) {
        mAutosave->release();
    }
    mViewController->setDelegate(nullptr);
    mViewController->release();
}
