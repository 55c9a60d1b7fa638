#include "app/save/SaveManagerViewController.h"

#include "app/audio/AudioEngine.h"
#include "app/input/Controller.h"
#include "app/platform/SystemLog.h"
#include "app/save/SaveManager.h"
#include "app/save/SaveManagerCell.h"
#include "app/save/SaveManagerViewControllerDelegate.h"
#include "app/save/SaveSlotReadTask.h"
#include "foundation/KFData.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFPropertyListPrintTask.h"
#include "foundation/KFTask.h"
#include "ui/KUAlertView.h"
#include "ui/KUButton.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"

namespace {

const char* const MetadataFileName = "saveMetadata.plist";
const char* const SelectSound = "sfxMenuSelect";
const float RowHeight = 40.0f;
const s32 YesButtonIndex = 1;

// One prompt of the table of prompts: what the player is asked for a mode and a slot.
struct Prompt {
    const char* title;
    const char* cancelTitle;
    const char* otherTitle;
    s32 tag;
    s32 selectedButton;
};

const Prompt& promptFor(u32 mode, bool slotExists) {
    static const Prompt prompts[2][2] = {
        {{"This save slot is empty.", "Cancel", "", SaveManagerViewController::LoadPromptTag, 0},
         {"Do you want to load this saved data?", "No", "Yes", SaveManagerViewController::LoadPromptTag, 1}},
        {{"Do you want to save the data?", "No", "Yes", SaveManagerViewController::SavePromptTag, 1},
         {"Do you want to overwrite this saved data?", "No", "Yes", SaveManagerViewController::SavePromptTag, 0}},
    };
    return prompts[mode == SaveManagerViewController::ModeSave ? 1 : 0][slotExists ? 1 : 0];
}

void copyEntries(const KFDictionary& from, KFDictionary* to) {
    KFArray keys = from.allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        to->setObjectForKey(from.objectForKey(keys.objectAtIndex(i)), keys.objectAtIndex(i));
    }
}

// Whether a stored entry says what a fresh description of its slot says: every value the
// description holds is in the entry, equal. What else the entry holds is left alone.
bool entryAgrees(KFObject* entry, const KFDictionary& fresh) {
    if (!entry || entry->objectType() != KFObjectTypeDictionary) {
        return false;
    }
    KFDictionary* stored = static_cast<KFDictionary*>(entry);
    KFArray keys = fresh.allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFObject* value = stored->objectForKey(keys.objectAtIndex(i));
        if (!value || !value->isEqual(fresh.objectForKey(keys.objectAtIndex(i)))) {
            return false;
        }
    }
    return true;
}

void playSelectSound() {
    AudioEngine::sharedEngine()->playSound(SelectSound);
}

} // namespace

SaveManagerViewController::SaveManagerViewController(SaveManager* owner)
    : KUViewController("SaveManagerView"), mOwner(owner), mMode(ModeLoad), mSelectedSlot(0), mDelegate(nullptr),
      mHeaderLabel(nullptr), mSlotTableView(nullptr), mBackButton(nullptr), mAlertContainerView(nullptr),
      mSlotWritten(false), mDropping(false) {
    // Every visit reads the interface file again.
    setUsesInterfaceCache(false);
    resetMetadata();
}

// --- Mode, data and metadata ------------------------------------------------------------------

void SaveManagerViewController::setMode(u32 mode) {
    mMode = mode;
    if (mode == ModeLoad) {
        setSaveData(nullptr);
        mMetadata.removeAllObjects();
    }
    refreshHeader();
}

u32 SaveManagerViewController::mode() const {
    return mMode;
}

void SaveManagerViewController::setSaveData(KFData* data) {
    mSaveData = data;
    setSaveDataPrinting(nullptr);
}

void SaveManagerViewController::setSaveDataPrinting(KFPropertyListPrintTask* printing) {
    KFRef<KFPropertyListPrintTask> held(printing);
    if (printing) {
        setSaveData(nullptr);
    }
    if (mSavePrinting) {
        mSavePrinting->removeListener(this);
    }
    mSavePrinting = std::move(held);
    mSlotWriteWanted = false;
}

KFData* SaveManagerViewController::saveData() {
    if (mSavePrinting) {
        KFRef<KFPropertyListPrintTask> printing = mSavePrinting;
        setSaveData(printing->waitForPrintedData());
    }
    return mSaveData;
}

void SaveManagerViewController::setMetadataString(const char* key, const KFString& value) {
    mMetadata.setStringForKey(value, key);
}

KFString SaveManagerViewController::metadataString(const char* key) const {
    KFObject* value = mMetadata.objectForKey(key);
    return value && value->objectType() == KFObjectTypeString ? *static_cast<KFString*>(value) : KFString();
}

void SaveManagerViewController::setSaveTitle(const KFString& title) {
    setMetadataString("title", title);
}

KFString SaveManagerViewController::saveTitle() const {
    return metadataString("title");
}

void SaveManagerViewController::setSaveSubtitle(const KFString& subtitle) {
    setMetadataString("subtitle", subtitle);
}

KFString SaveManagerViewController::saveSubtitle() const {
    return metadataString("subtitle");
}

void SaveManagerViewController::setSaveDescription(const KFString& description) {
    setMetadataString("description", description);
}

KFString SaveManagerViewController::saveDescription() const {
    return metadataString("description");
}

void SaveManagerViewController::setSaveIconName(const KFString& name) {
    setMetadataString("iconName", name);
}

KFString SaveManagerViewController::saveIconName() const {
    return metadataString("iconName");
}

void SaveManagerViewController::setMetadata(KFDictionary* metadata) {
    mMetadata.removeAllObjects();
    if (metadata) {
        copyEntries(*metadata, &mMetadata);
    }
}

KFDictionary SaveManagerViewController::metadata() const {
    return mMetadata;
}

void SaveManagerViewController::resetMetadata() {
    mMetadata.removeAllObjects();
    setSaveTitle("Untitled");
    setSaveSubtitle("$DATE");
    setSaveDescription("Untitled");
    setSaveIconName("");
}

void SaveManagerViewController::setBackgroundColor(const KFColor& color) {
    view()->setBackgroundColor(color.r, color.g, color.b, color.a);
}

KFColor SaveManagerViewController::backgroundColor() {
    return view()->backgroundColor();
}

void SaveManagerViewController::setDelegate(SaveManagerViewControllerDelegate* delegate) {
    mDelegate = delegate;
}

SaveManagerViewControllerDelegate* SaveManagerViewController::delegate() const {
    return mDelegate;
}

KFString SaveManagerViewController::selectedSlotPath() const {
    return SaveManager::pathForFileName(SaveManager::fileNameForSlot((s32)mSelectedSlot));
}

// --- Loading and appearing ------------------------------------------------------------------------

void SaveManagerViewController::refreshHeader() {
    if (!isViewLoaded() || !mHeaderLabel || mMode == ModeClosed) {
        return;
    }
    mHeaderLabel->setText(mMode == ModeSave ? "Save" : "Load");
}

void SaveManagerViewController::viewDidLoad() {
    KUViewController::viewDidLoad();
    KUView* root = view();
    mHeaderLabel = dynamic_cast<KULabel*>(root->viewWithObjectID("headerLabel"));
    mSlotTableView = dynamic_cast<KUTableView*>(root->viewWithObjectID("slotTableView"));
    mBackButton = dynamic_cast<KUButton*>(root->viewWithObjectID("backButton"));
    mAlertContainerView = root->viewWithObjectID("alertContainerView");
    if (mSlotTableView) {
        mSlotTableView->setDataSource(this);
        mSlotTableView->setDelegate(static_cast<KUTableViewDelegate*>(this));
    }
    refreshHeader();
}

void SaveManagerViewController::viewWillAppear(bool animated) {
    KUViewController::viewWillAppear(animated);
    readSavedMetadata();
    if (mSlotTableView) {
        mSlotTableView->reloadData(true);
        if (usesControllerInterface()) {
            mSlotTableView->selectCoordinate(KUMakeTableCoordinate(0, 0), KUTableSelectionReplace);
            mSlotTableView->setUserInputEnabled(true);
        }
    }
}

// The table shows at once as the metadata file has it; the slot files, as large as the saves
// they hold, are read and parsed on a worker, and the rows follow them once described.
void SaveManagerViewController::readSavedMetadata() {
    u32 count = mOwner ? mOwner->numberOfSaveSlots() : 0;
    mSavedMetadata.resetAdopting(dictionaryWithPropertyListFile(SaveManager::pathForFileName(MetadataFileName), false));
    if (!mSavedMetadata) {
        mSavedMetadata.resetAdopting(new KFDictionary(count));
    }
    dropSlotReading();
    bool ofSave = mOwner && mOwner->saveSlotMetadataOfSaveFunction();
    if (!ofSave && !(mOwner && mOwner->saveSlotMetadataFunction())) {
        return;
    }
    KFFileSystem* files = KFFileSystem::sharedFileSystem();
    std::vector<KFString> paths;
    for (u32 slot = 1; slot <= count; slot++) {
        paths.push_back(files->resolvedPath(SaveManager::pathForFileName(SaveManager::fileNameForSlot((s32)slot))));
    }
    mSlotReading.resetAdopting(new SaveSlotReadTask(files, paths, ofSave));
    mSlotReading->addListener(this);
    mSlotReading->start();
}

void SaveManagerViewController::describeReadSlots(SaveSlotReadTask* reading) {
    for (u32 i = 0; i < reading->slotCount(); i++) {
        describeSlot(i + 1, reading->dataOfSlot(i), reading->saveOfSlot(i));
    }
    if (mSlotTableView) {
        mSlotTableView->reloadData(false);
    }
}

// The file is written after the slot, so a run that ends between the two, or a failed metadata
// write, leaves an entry that describes an older save, or none: the slot file is what holds.
// The rebuilt entry stays in memory until the next successful slot write stores the table.
// A slot that could not be read is left to the load, which reports it when the player picks it.
void SaveManagerViewController::describeSlot(u32 slot, KFData* data, KFDictionary* save) {
    SaveSlotMetadataOfSaveFunction ofSave = mOwner ? mOwner->saveSlotMetadataOfSaveFunction() : nullptr;
    SaveSlotMetadataFunction ofBytes = mOwner ? mOwner->saveSlotMetadataFunction() : nullptr;
    if (!data) {
        return;
    }
    auto fresh = KFRef<KFDictionary>::adopt(ofSave ? ofSave(save) : (ofBytes ? ofBytes(data) : nullptr));
    if (!fresh) {
        return;
    }
    KFString name = SaveManager::fileNameForSlot((s32)slot);
    if (!entryAgrees(mSavedMetadata->objectForKey(name), *fresh)) {
        mSavedMetadata->setObjectForKey(fresh, name);
    }
}

void SaveManagerViewController::dropSlotReading() {
    if (!mSlotReading) {
        return;
    }
    mSlotReading->removeListener(this);
    mSlotReading.reset();
}

void SaveManagerViewController::finishSlotReading() {
    KFRef<SaveSlotReadTask> reading = mSlotReading;
    if (!reading) {
        return;
    }
    reading->waitUntilFinished();
    // A task that could not finish leaves the rows as the metadata file has them.
    if (mSlotReading == reading) {
        if (reading->isFinished()) {
            describeReadSlots(reading);
        }
        dropSlotReading();
    }
}

// Without the application's step (a screen stepped on its own), the work that has returned is
// taken in here; with it, the task system has already completed it.
void SaveManagerViewController::update(float elapsed) {
    KUViewController::update(elapsed);
    if (mSlotReading && mSlotReading->completionPending()) {
        finishSlotReading();
    }
    if (mSlotWriteWanted && mSavePrinting && mSavePrinting->completionPending()) {
        mSavePrinting->waitUntilFinished();
    }
    if (mSlotWrite && mSlotWrite->completionPending()) {
        finishSlotWrite();
    }
}

void SaveManagerViewController::taskDidFinish(KFTask* task, bool success) {
    if (task == mSlotReading) {
        describeReadSlots(mSlotReading);
        dropSlotReading();
    } else if (task == mSlotWrite) {
        slotWriteLanded(success);
    } else if (task == mSavePrinting && mSlotWriteWanted) {
        startSlotWrite();
    }
}

// The view is dropped so that the next visit reads the interface file again.
void SaveManagerViewController::viewDidDisappear(bool animated) {
    KUViewController::viewDidDisappear(animated);
    dropSlotReading();
    mMode = ModeLoad;
    setSaveData(nullptr);
    mHeaderLabel = nullptr;
    mSlotTableView = nullptr;
    mBackButton = nullptr;
    mAlertContainerView = nullptr;
    setView(nullptr);
    resetMetadata();
}

// --- The table --------------------------------------------------------------------------------------

s32 SaveManagerViewController::numberOfRows(KUTableView*) {
    return mMode == ModeClosed || !mOwner ? 0 : (s32)mOwner->numberOfSaveSlots();
}

s32 SaveManagerViewController::numberOfColumns(KUTableView*) {
    return 1;
}

float SaveManagerViewController::heightOfRow(KUTableView*, s32) {
    return RowHeight;
}

float SaveManagerViewController::widthOfColumn(KUTableView* table, s32) {
    return table ? table->size().width : 0.0f;
}

KUTableCell* SaveManagerViewController::cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) {
    SaveManagerCell* cell = dynamic_cast<SaveManagerCell*>(
        table->dequeueReusableCellWithIdentifier(SaveManagerCell::ReuseIdentifier));
    if (!cell) {
        cell = new SaveManagerCell(table);
    }
    KFObject* entry = mSavedMetadata
                          ? mSavedMetadata->objectForKey(SaveManager::fileNameForSlot(coordinate.row + 1))
                          : nullptr;
    // A damaged entry shows as an untitled slot.
    cell->setMetadata(entry && entry->objectType() == KFObjectTypeDictionary ? static_cast<KFDictionary*>(entry)
                                                                             : nullptr);
    cell->setTag(coordinate.row);
    return cell;
}

// With touch a selection is the choice itself; with keys it only moves the focus.
void SaveManagerViewController::tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate) {
    if (usesControllerInterface()) {
        return;
    }
    if (KUTableCell* cell = table->selectedCellAtIndex(0)) {
        cell->activate();
    }
}

void SaveManagerViewController::tableViewDidDeselectCoordinate(KUTableView*, KUTableCoordinate) {}

// --- Choosing -----------------------------------------------------------------------------------------

// The sender stays alive through the handling: ending the visit drops the view that holds it.
void SaveManagerViewController::performAction(KFObject* sender, u32 controlEvents) {
    KUTableCell* cell = dynamic_cast<KUTableCell*>(sender);
    bool fromSlot = cell && mSlotTableView && cell->superview() == mSlotTableView;
    bool fromBack = sender && sender == static_cast<KFObject*>(mBackButton);
    if (controlEvents != KUControlEventPerformAction || (!fromSlot && !fromBack)) {
        KUViewController::performAction(sender, controlEvents);
        return;
    }
    KFRef<KFObject> keptAlive(sender);
    if (fromSlot) {
        playSelectSound();
        chooseSlot((u32)(cell->tag() + 1));
    } else {
        cancel();
    }
}

void SaveManagerViewController::chooseSlot(u32 slot) {
    mSelectedSlot = slot;
    bool exists = KFFileSystem::sharedFileSystem()->fileExists(selectedSlotPath(), nullptr);
    if (mMode != ModeClosed) {
        showPrompt(exists);
    }
}

void SaveManagerViewController::showPrompt(bool slotExists) {
    const Prompt& prompt = promptFor(mMode, slotExists);
    auto alert = KFRef<KUAlertView>::adopt(
        new KUAlertView(prompt.title, "", this, prompt.cancelTitle, prompt.otherTitle, false));
    alert->setTag(prompt.tag);
    alert->setSelectedButtonIndex(prompt.selectedButton);
    holdAlert(alert);
    alert->show(true, nullptr);
}

void SaveManagerViewController::showSavingNotice() {
    auto alert = KFRef<KUAlertView>::adopt(new KUAlertView("", "Now Saving...", this, "", "", false));
    alert->setTag(SavingNoticeTag);
    holdAlert(alert);
    alert->show(true, nullptr);
}

void SaveManagerViewController::cancel() {
    if (mDelegate) {
        mDelegate->saveCancelled(this);
    }
    close();
}

void SaveManagerViewController::close() {
    KUViewController* presenter = parentViewController();
    if (!presenter || mMode == ModeClosed) {
        return;
    }
    mMode = ModeClosed;
    presenter->dismissViewController(this, true);
}

// --- Keys ---------------------------------------------------------------------------------------------

void SaveManagerViewController::keyDown(u32 keyCode, u32) {
    if (isNegativeAction(keyCode, true)) {
        cancel();
    }
}

void SaveManagerViewController::keyUp(u32, u32) {}

bool SaveManagerViewController::becomeFirstResponder() {
    if (mSlotTableView) {
        makeFirstResponder(mSlotTableView);
    }
    return false;
}

// --- The prompts and the notice ---------------------------------------------------------------------

void SaveManagerViewController::holdAlert(KUAlertView* alert) {
    mAlert = alert;
}

// The alert may outlive the screen (its window holds it), and it does not hold its delegate.
void SaveManagerViewController::dropAlert() {
    if (!mAlert) {
        return;
    }
    mDropping = true;
    KFRef<KUAlertView> alert = std::move(mAlert);
    alert->dismissWithButtonIndex(alert->cancelButtonIndex(), false, 0, 0);
    alert->removeFromSuperview();
}

void SaveManagerViewController::clickedButtonAtIndex(KUAlertView*, int) {
    playSelectSound();
}

void SaveManagerViewController::didDismissWithButtonIndex(KUAlertView* alert, int index) {
    if (index != YesButtonIndex || mDropping) {
        return;
    }
    if (alert->tag() == LoadPromptTag) {
        finishLoad();
    } else if (alert->tag() == SavePromptTag) {
        showSavingNotice();
    }
}

// The notice stays up while the slot is written on a worker; it goes once the write has landed
// or failed, and its going ends the visit.
void SaveManagerViewController::didPresentAlertView(KUAlertView* alert, bool) {
    if (alert->tag() != SavingNoticeTag) {
        return;
    }
    mSlotWritten = false;
    mWritingSlot = mSelectedSlot;
    startSlotWrite();
}

// A save that could not be written ends the visit as cancelled: the file system's alert has
// told the player, and the game must not think the slot holds this save.
void SaveManagerViewController::didDismissAlertView(KUAlertView* alert, bool) {
    if (alert == mAlert) {
        mAlert.reset();
    }
    if (alert->tag() != SavingNoticeTag || mDropping) {
        return;
    }
    KFRef<SaveManagerViewController> keptAlive(this);
    KFRef<KFData> data = saveData();
    if (mDelegate && mSlotWritten) {
        mDelegate->saveFinished(this, data);
    } else if (mDelegate) {
        mDelegate->saveCancelled(this);
    }
    setSaveData(nullptr);
    data.reset();
    close();
}

void SaveManagerViewController::finishLoad() {
    KFRef<SaveManagerViewController> keptAlive(this);
    auto data = KFRef<KFData>::adopt(KFData::dataWithContentsOfFile(selectedSlotPath(), false));
    if (mDelegate) {
        mDelegate->loadFinished(this, data);
    }
    close();
}

// A save still being printed is written once printed: the notice waits, the frame does not.
// The write replaces the slot file whole or not at all, and a failure is reported by the file
// system as a synchronous one is.
void SaveManagerViewController::startSlotWrite() {
    if (mSlotWrite) {
        return;
    }
    if (mSavePrinting && !mSavePrinting->isFinished()) {
        if (!mSlotWriteWanted) {
            mSlotWriteWanted = true;
            mSavePrinting->addListener(this);
        }
        return;
    }
    mSlotWriteWanted = false;
    KFData* data = saveData();
    if (!data) {
        slotWriteLanded(false);
        return;
    }
    KFString path = SaveManager::pathForFileName(SaveManager::fileNameForSlot((s32)mWritingSlot));
    mSlotWrite.resetAdopting(KFFileSystem::sharedFileSystem()->startWrite(data, path, nullptr));
    mSlotWrite->addListener(this);
}

void SaveManagerViewController::finishSlotWrite() {
    if (mSlotWriteWanted && mSavePrinting) {
        mSavePrinting->waitUntilFinished();
        if (mSlotWriteWanted) {
            startSlotWrite();
        }
    }
    KFRef<KFTask> write = mSlotWrite;
    if (!write) {
        return;
    }
    write->waitUntilFinished();
    // A write that could not finish (no worker could run it) counts as failed.
    if (mSlotWrite == write) {
        slotWriteLanded(false);
    }
}

void SaveManagerViewController::slotWriteLanded(bool written) {
    if (mSlotWrite) {
        mSlotWrite->removeListener(this);
        mSlotWrite.reset();
    }
    mSlotWritten = written;
    if (written) {
        recordWrittenSlot();
    }
    if (mAlert && mAlert->tag() == SavingNoticeTag && !mDropping) {
        mAlert->dismissWithButtonIndex(-1, true, 0.5f, 1.0f);
    }
}

void SaveManagerViewController::recordWrittenSlot() {
    // Rows still being described from the files must not describe this slot as it was.
    finishSlotReading();
    if (!mSavedMetadata) {
        mSavedMetadata.resetAdopting(new KFDictionary());
    }
    auto entry = KFRef<KFDictionary>::adopt(new KFDictionary(4));
    copyEntries(mMetadata, entry);
    mSavedMetadata->setObjectForKey(entry, SaveManager::fileNameForSlot((s32)mWritingSlot));
    mMetadata.removeAllObjects();
    writeSavedMetadata();
}

// The slot is saved whatever happens here: a failure must not reach the player as a failed
// save (no room to save, while the save is there). The table only describes the slots, and the
// next visit describes the slot again from its file.
void SaveManagerViewController::writeSavedMetadata() {
    auto data = KFRef<KFData>::adopt(dataWithPropertyList(mSavedMetadata, KFPropertyListFormatDefault));
    u32 code = KFFileSystemErrorWriteFailed;
    bool written = data && KFFileSystem::sharedFileSystem()->writeFileQuietly(
                               data, SaveManager::pathForFileName(MetadataFileName), &code);
    if (!written) {
        SystemLog::write(std::string(MetadataFileName) + " was not written (file error " + std::to_string(code) +
                         "); the slot was saved and its row is described again from the slot file");
    }
}

KFString SaveManagerViewController::className() const {
    return "SaveManagerViewController";
}

SaveManagerViewController::~SaveManagerViewController() {
    dropSlotReading();
    // A write in flight lands first: the save asked for is whole on disk, and no one is called.
    mDropping = true;
    finishSlotWrite();
    setSaveDataPrinting(nullptr);
    dropAlert();
    mSavedMetadata.reset();
    setSaveData(nullptr);
}
