#pragma once
// KFSettings: the player's persistent options, one property-list dictionary kept as
// "Settings.plist" in the Library folder. Read on first use; written back by a one-shot
// timer a little after each change, and synchronously when the application quits. Every
// layer keeps its options here (volumes, variants, key bindings, window frames).
#include <vector>

#include "foundation/KFDictionary.h"
#include "foundation/KFFileSystemListener.h"
#include "foundation/KFString.h"
#include "foundation/KFTimerDelegate.h"

class KFTimer;

class KFSettings : public KFObject, public KFFileSystemListener, public KFTimerDelegate {
public:
    // Empty settings, not read from the file (sharedSettings reads it).
    KFSettings();
    KFSettings(const KFSettings&) = delete;
    KFSettings& operator=(const KFSettings&) = delete;

    // Made on first use, which loads the file; never destroyed.
    static KFSettings* sharedSettings();

    // Replaces the values with the file's; a missing or damaged file, or one whose root is
    // not a dictionary, gives empty settings. A pending save is dropped.
    virtual void load();
    // Not retained for the caller; null when missing.
    virtual KFObject* objectForKey(const KFString& key) const;
    // Retains the value (a null value removes the key) and schedules a save.
    virtual void setObjectForKey(KFObject* value, const KFString& key);
    virtual void removeObjectForKey(const KFString& key);
    virtual void setBoolForKey(bool value, const KFString& key);
    // False when missing.
    virtual bool boolForKey(const KFString& key) const;
    virtual void setFloatForKey(float value, const KFString& key);
    // 0 when missing; a true boolean reads 1.
    virtual float floatForKey(const KFString& key) const;
    // Writes the values now (the application quits with a synchronous save); a pending
    // delayed save is cancelled. A failed write leaves the settings marked unsaved.
    virtual void save(bool asynchronous);

    // While off, changes schedule no save.
    void setAutoSave(bool autoSave) { mAutoSave = autoSave; }
    bool autoSave() const { return mAutoSave; }
    // Changes not yet written (or whose write failed).
    bool hasUnsavedChanges() const { return mUnsaved; }
    bool isSavePending() const { return mSaveTimer != nullptr; }
    // On the monotonic clock (monotonicTime); negative before the first save.
    double lastSaveTime() const { return mLastSaveTime; }
    // The Library folder's "Settings.plist".
    static KFString settingsFilePath();

    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    void timerFired(KFTimer* timer) override;
    void fileSystemDidWrite(KFFileSystem* fileSystem, const KFString& path) override;
    void fileSystemDidRead(KFFileSystem* fileSystem, const KFString& path, KFData* data) override;
    void fileSystemError(KFFileSystem* fileSystem, const KFString& path, u32 errorCode, bool write,
                         KFDictionary* information) override;

    ~KFSettings() override;

protected:
    // Seconds on the engine's stepped clock, which only moves forward with the steps that
    // also drive the save timer; setting the wall clock back cannot hold a save up.
    virtual double monotonicTime() const;

private:
    // Hears how one background save ended. The file system does not retain listeners, and
    // settings may go before their write has reported; the report outlives them and then
    // tells no one.
    class SaveReport : public KFObject, public KFFileSystemListener {
    public:
        SaveReport(KFSettings* settings, double startTime);
        void forget() { mSettings = nullptr; }
        void fileSystemDidWrite(KFFileSystem* fileSystem, const KFString& path) override;
        void fileSystemDidRead(KFFileSystem* fileSystem, const KFString& path, KFData* data) override;
        void fileSystemError(KFFileSystem* fileSystem, const KFString& path, u32 errorCode, bool write,
                             KFDictionary* information) override;
        ~SaveReport() override;

    private:
        void finished(bool failed);

        KFSettings* mSettings;
        double mStartTime;
    };

    void changed();
    void saveReportArrived(SaveReport* report, bool failed, double startTime);
    void scheduleSaveAt(double dueTime, double now);
    void cancelPendingSave();
    // A write that failed leaves its changes waiting, due as if made when it started.
    void markSaveFailed(double saveStartTime);

    KFDictionary* mValues;
    bool mAutoSave;
    KFTimer* mSaveTimer;
    double mLastSaveTime;
    // When the oldest change not yet written was made: the save is due 15 s after it at
    // the latest, however steadily changes keep coming.
    bool mUnsaved;
    double mFirstUnsavedTime;
    double mSaveDueTime;
    std::vector<SaveReport*> mReportsInFlight;
};
