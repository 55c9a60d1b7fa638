#include "app/save/SaveManager_Standard.h"

#include "app/KolvexApplication.h"
#include "app/save/SaveManagerDelegate.h"
#include "app/save/SaveManagerViewController.h"
#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFFileWriteTask.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFPropertyListPrintTask.h"
#include "foundation/KFTask.h"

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

SaveManager_Standard::SaveManager_Standard()
    : mStoredSequence(0), mNextSequence(1),
      mViewController(KFRef<SaveManagerViewController>::adopt(new SaveManagerViewController(this))) {
    mViewController->setDelegate(this);
}

u32 SaveManager_Standard::numberOfSaveSlots() {
    return slotCountForIdiom(KFEnvironment::sharedEnvironment()->deviceIdiom());
}

u32 SaveManager_Standard::slotCountForIdiom(u32 idiom) {
    return idiom == CompactIdiom ? 5 : 15;
}

bool SaveManager_Standard::hasAutosave() {
    // Before a first save has landed, its file is not there yet; every save in flight is one.
    if (!mPendingSaves.empty()) {
        return true;
    }
    return slotFileExists(AutosaveSlot);
}

bool SaveManager_Standard::setAutosave(KFData* data) {
    // A save still in flight would land over this newer one.
    finishPendingSaves();
    KFString path = pathForFileName(fileNameForSlot(AutosaveSlot));
    bool stored = data ? data->writeToFile(path) : removeAutosaveFile(path);
    if (!stored) {
        return false;
    }
    setCachedAutosave(data);
    return true;
}

void SaveManager_Standard::setAutosaveInBackground(KFData* data) {
    if (!data) {
        setAutosave(nullptr);
        return;
    }
    startPendingSave(data, nullptr);
}

void SaveManager_Standard::setAutosaveDictionaryInBackground(const KFDictionary* save) {
    if (!save) {
        setAutosave(nullptr);
        return;
    }
    startPendingSave(nullptr, save);
}

void SaveManager_Standard::startPendingSave(KFData* data, const KFDictionary* save) {
    while (mPendingSaves.size() >= kPendingSaveCap) {
        finishOldestPendingSave();
    }
    if (mPendingSaves.empty()) {
        setStoredAutosave(mAutosave, 0);
    }
    KFFileSystem* files = KFFileSystem::sharedFileSystem();
    KFString path = pathForFileName(fileNameForSlot(AutosaveSlot));
    auto task = KFRef<KFTask>::adopt(data ? files->startWrite(data, path, nullptr)
                                          : files->startWriteOfPropertyList(save, KFPropertyListFormatJSON, path, nullptr));
    // The task completes on the main thread at a later step at the earliest, so it is heard.
    task->addListener(this);
    mPendingSaves.push_back({std::move(task), KFRef<KFData>(data), mNextSequence++, 0});
    setCachedAutosave(data);
}

u64 SaveManager_Standard::startAutosave(KFData* data) {
    if (!data) {
        return SaveManager::startAutosave(data);
    }
    setAutosaveInBackground(data);
    return ticketForNewestSave();
}

u64 SaveManager_Standard::startAutosaveOfDictionary(const KFDictionary* save) {
    if (!save) {
        return SaveManager::startAutosaveOfDictionary(save);
    }
    setAutosaveDictionaryInBackground(save);
    return ticketForNewestSave();
}

u64 SaveManager_Standard::ticketForNewestSave() {
    u64 ticket = mNextAutosaveTicket++;
    mPendingSaves.back().ticket = ticket;
    mAutosaveOutcomes[ticket] = AutosaveInFlight;
    return ticket;
}

void SaveManager_Standard::finishPendingSaves() {
    // A slot the player saved to is as much a save in flight as the automatic one.
    mViewController->finishSlotWrite();
    while (!mPendingSaves.empty()) {
        finishOldestPendingSave();
    }
}

void SaveManager_Standard::finishOldestPendingSave() {
    KFRef<KFTask> task = mPendingSaves.front().task;
    task->waitUntilFinished();
    // A task that could not finish (no worker could run it) counts as a failed write.
    if (!mPendingSaves.empty() && mPendingSaves.front().task.get() == task.get()) {
        taskDidFinish(task, false);
    }
}

u32 SaveManager_Standard::pendingSaveCount() const {
    return (u32)mPendingSaves.size();
}

// Writes land in the order asked, but their reports may come in any order within a step: a
// report older than what the file is known to hold changes nothing.
void SaveManager_Standard::taskDidFinish(KFTask* task, bool success) {
    for (size_t i = 0; i < mPendingSaves.size(); i++) {
        if (mPendingSaves[i].task.get() != task) {
            continue;
        }
        PendingSave save = std::move(mPendingSaves[i]);
        mPendingSaves.erase(mPendingSaves.begin() + (long)i);
        if (!save.data) {
            // The worker's printing, handed over whole now that it has let go of it.
            KFFileWriteTask* write = dynamic_cast<KFFileWriteTask*>(task);
            save.data = write ? write->printedData() : nullptr;
        }
        if (save.ticket != 0) {
            mAutosaveOutcomes[save.ticket] = success ? AutosaveLanded : AutosaveFailed;
        }
        if (success && save.sequence > mStoredSequence) {
            setStoredAutosave(save.data, save.sequence);
        }
        save.task->removeListener(this);
        break;
    }
    // The newest save still in flight is what the file will hold; with none left, what it holds.
    setCachedAutosave(mPendingSaves.empty() ? mStoredAutosave : mPendingSaves.back().data);
    if (mPendingSaves.empty()) {
        setStoredAutosave(nullptr, 0);
    }
}

void SaveManager_Standard::setCachedAutosave(KFData* data) {
    mAutosave = data;
}

void SaveManager_Standard::setStoredAutosave(KFData* data, u64 sequence) {
    mStoredAutosave = data;
    mStoredSequence = sequence;
}

KFData* SaveManager_Standard::autosave() {
    if (!mPendingSaves.empty() && !mPendingSaves.back().data) {
        finishPendingSaves();
    }
    if (!mAutosave && hasAutosave()) {
        mAutosave.resetAdopting(KFData::dataWithContentsOfFile(pathForFileName(fileNameForSlot(AutosaveSlot)), false));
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
    mViewController->setSaveData(saveData);
    presentSaveScreen(presenter, metadata);
}

// A save with no JSON form is found so once printed, and its write fails as a cancel. The copy is
// taken now, so the screen writes the save as it stands at this commit; the printing waits while
// another runs, and the commit still waiting before it goes unprinted.
void SaveManager_Standard::showSaveScreenOfSave(KUViewController* presenter, const KFDictionary* save,
                                                KFDictionary* metadata) {
    auto printing = KFRef<KFPropertyListPrintTask>::adopt(
        save ? KFPropertyListPrintTask::preparePrinting(save, KFPropertyListFormatJSON) : nullptr);
    mViewController->setSaveDataPrinting(printing);
    if (printing) {
        printing.reset();
        startWaitingSavePrint();
    } else {
        mViewController->setSaveData(nullptr);
    }
    presentSaveScreen(presenter, metadata);
}

// A printing that has finished is let go here; its worker may hold it until the next step.
void SaveManager_Standard::startWaitingSavePrint() {
    if (mSavePrintInFlight && mSavePrintInFlight->isFinished()) {
        mSavePrintInFlight.reset();
    }
    KFPropertyListPrintTask* waiting = mViewController->saveDataPrinting();
    if (mSavePrintInFlight || !waiting || waiting->isStarted()) {
        return;
    }
    mSavePrintInFlight = waiting;
    waiting->start();
}

void SaveManager_Standard::presentSaveScreen(KUViewController* presenter, KFDictionary* metadata) {
    // A delegate told of the cancel may let this manager go.
    KFRef<SaveManager_Standard> keptAlive(this);
    mViewController->setBackgroundColor(KFMakeColor(0.0f, 0.0f, 0.0f, 0.5f));
    mViewController->setMode(SaveManagerViewController::ModeSave);
    mViewController->setMetadata(metadata);
    if (!presenter) {
        return;
    }
    if (!screenCanShow()) {
        // The save was cancelled: its printing and its bytes (as large as the save) go with it,
        // not at the next visit.
        mViewController->setSaveData(nullptr);
        return;
    }
    presenter->presentViewController(mViewController, true);
}

void SaveManager_Standard::update(float) {
    startWaitingSavePrint();
}

// The delegate may let this manager go when it hears the outcome; the manager lasts until the
// screen is closed.
void SaveManager_Standard::saveCancelled(SaveManagerViewController*) {
    KFRef<SaveManager_Standard> keptAlive(this);
    if (delegate()) {
        delegate()->saveCancelled(this);
    }
    dismissScreen();
}

void SaveManager_Standard::loadFinished(SaveManagerViewController*, KFData* data) {
    KFRef<SaveManager_Standard> keptAlive(this);
    if (delegate()) {
        delegate()->loadFinished(this, data);
    }
    dismissScreen();
}

void SaveManager_Standard::saveFinished(SaveManagerViewController*, KFData* data) {
    KFRef<SaveManager_Standard> keptAlive(this);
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
    // The tasks in flight would report to a manager that is gone.
    finishPendingSaves();
    mSavePrintInFlight.reset();
    mAutosave.reset();
    mViewController->setDelegate(nullptr);
    mViewController.reset();
}
