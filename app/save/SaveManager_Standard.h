#pragma once
// SaveManager_Standard: the save slots, the automatic save and the save-manager screen over
// files in the Library folder, all through the shared file system (so the cloud store serves
// them when it is in force). It owns the screen, made once and reused for every visit, and
// passes the screen's outcome on to its own delegate.
#include <vector>

#include "app/save/SaveManager.h"
#include "app/save/SaveManagerViewControllerDelegate.h"
#include "foundation/KFRef.h"
#include "foundation/KFTaskListener.h"

class KFPropertyListPrintTask;
class SaveManagerViewController;

class SaveManager_Standard : public SaveManager, public SaveManagerViewControllerDelegate, public KFTaskListener {
public:
    // Writes in flight at most: each holds a whole save until it lands on a later step, so a
    // burst of saves within one step (a script loading the game again and again) waits for
    // the oldest instead of piling its images up.
    static constexpr u32 kPendingSaveCap = 2;
    // Saves for the save screen printed at once on a worker: a newer commit while one prints
    // waits unstarted and replaces any commit still waiting, so a burst of commits holds at
    // most the one printing and the newest, and the screen writes the newest.
    static constexpr u32 kSavePrintsInFlight = 1;

    SaveManager_Standard();

    // The device's slot count (slotCountForIdiom).
    u32 numberOfSaveSlots() override;
    // 5 on the smallest devices (idiom 4), else 15.
    static u32 slotCountForIdiom(u32 idiom);
    bool hasAutosave() override;
    // Writes the data to "save-1.plist" and caches it; null removes the file. A failed write
    // answers false, is reported by the file system to its listeners and leaves the cache as
    // it was, so what the manager hands out is always what the file holds. The saves in
    // flight land first.
    bool setAutosave(KFData* data) override;
    // While writes are in flight the cache holds the newest data asked for, which is what the
    // file will hold; when they are done it holds what the last one that landed wrote (or, when
    // every one failed, what the file held before them). With kPendingSaveCap in flight, the
    // oldest is waited for first.
    void setAutosaveInBackground(KFData* data) override;
    // The background write, its outcome taken in when its task reports (at a later step).
    u64 startAutosave(KFData* data) override;
    // Printed and written by one worker; while it prints, the newest save has no bytes yet.
    void setAutosaveDictionaryInBackground(const KFDictionary* save) override;
    u64 startAutosaveOfDictionary(const KFDictionary* save) override;
    void finishPendingSaves() override;
    u32 pendingSaveCount() const override;
    // The cached data, else the file read once and cached; null without one. A save still being
    // printed is the newest, so it is waited for first.
    KFData* autosave() override;
    // Whether any slot file exists.
    bool hasSavedGames() override;
    void showLoadScreen(KUViewController* presenter) override;
    void showSaveScreen(KUViewController* presenter, KFData* saveData, KFDictionary* metadata) override;
    void showSaveScreenOfSave(KUViewController* presenter, const KFDictionary* save, KFDictionary* metadata) override;
    void update(float seconds) override;

    void saveCancelled(SaveManagerViewController* screen) override;
    void loadFinished(SaveManagerViewController* screen, KFData* data) override;
    void saveFinished(SaveManagerViewController* screen, KFData* data) override;
    // A background write of the automatic save has landed or failed.
    void taskDidFinish(KFTask* task, bool success) override;

    SaveManagerViewController* viewController() const { return mViewController; }
    KFString className() const override;
    ~SaveManager_Standard() override;

private:
    // One background write of the automatic save: its task, its data and its place in the
    // order the writes were asked for (which is the order they land in).
    struct PendingSave {
        KFRef<KFTask> task;
        // Null while the worker prints a save given as its dictionary.
        KFRef<KFData> data;
        u64 sequence;
        // The startAutosave ticket that asks after it, or 0.
        u64 ticket;
    };

    // Starts the background write of the data, or of the save printed on the worker.
    void startPendingSave(KFData* data, const KFDictionary* save);
    // A startAutosave ticket for the save just started, in flight.
    u64 ticketForNewestSave();
    void finishOldestPendingSave();
    void dismissScreen();
    // The screen in save mode with the metadata, over the presenter; its save already given.
    // A screen that cannot show cancels, and lets its save go at once.
    void presentSaveScreen(KUViewController* presenter, KFDictionary* metadata);
    bool screenCanShow();
    // Starts the screen's printing when it waits and no other prints (one that has finished is
    // let go first); a commit and each step's update ask.
    void startWaitingSavePrint();
    void setCachedAutosave(KFData* data);
    void setStoredAutosave(KFData* data, u64 sequence);

    KFRef<KFData> mAutosave;
    // While writes are in flight: what the file holds as far as known (null: what it held
    // before them) and the sequence of the write that put it there.
    KFRef<KFData> mStoredAutosave;
    u64 mStoredSequence;
    u64 mNextSequence;
    std::vector<PendingSave> mPendingSaves;
    // The save screen's printing at work on a worker, until it has finished.
    KFRef<KFPropertyListPrintTask> mSavePrintInFlight;
    KFRef<SaveManagerViewController> mViewController;
};
