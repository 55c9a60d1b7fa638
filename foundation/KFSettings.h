#pragma once
// KFSettings: the player's persistent options, one property-list dictionary kept as
// "Settings.plist" in the Library folder. Read on first use; written back by a one-shot
// timer a little after each change, and synchronously when the application quits. Every
// layer keeps its options here (volumes, variants, key bindings, window frames).
#include <map>
#include <string>
#include <vector>

#include "foundation/KFDictionary.h"
#include "foundation/KFFileSystemListener.h"
#include "foundation/KFRef.h"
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

    // What a setting the engine or the game reads must hold. A value of another type, or a
    // number out of its range, is refused wherever it comes from (the file, a restored state,
    // a caller): the key is left out, so that its reader takes the shipped default, and the
    // refusal names the setting on standard error (from the file, the file is also reported
    // to the file system's listeners as damaged). Keys not listed are kept as they are.
    enum SettingKind : u32 { SettingKindBool, SettingKindNumber, SettingKindDictionary };
    struct SettingRule {
        const char* key;
        SettingKind kind;
        // The range of a number, both ends included.
        double lowest;
        double highest;
    };
    static const std::vector<SettingRule>& settingRules();
    // The rule for a key, or null for one without.
    static const SettingRule* settingRuleForKey(const KFString& key);
    // True when the value fits the key's rule (or the key has none).
    static bool isAcceptableSetting(const KFString& key, const KFObject* value);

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
    // Names the stored value of a setting whose reader found it unusable (a check beyond type
    // and range, made by the layer that knows the value) as a refused value from the file is.
    // The value stays stored as it was, and nothing is written because of it: the reader plays
    // with its default meanwhile, and the player's file keeps what they made.
    virtual void refuseSetting(const KFString& key);
    // A number that changes whenever the key's value is stored, removed or refused, or the
    // values are loaded or restored, and that no other value of the run's settings has had: a
    // reader that judged a value knows by it whether the value is still the one it judged,
    // whatever address a later value was given.
    u64 changeCountForKey(const KFString& key) const;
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
    // A key's value is new (stored, removed or refused).
    void keyChanged(const KFString& key);
    // Leaves out every value its rule refuses; true when one was.
    bool refuseUnacceptableValues();
    // Names the refused setting and leaves its key out.
    void refuseValue(const KFString& key);
    void saveReportArrived(SaveReport* report, bool failed, double startTime);
    void scheduleSaveAt(double dueTime, double now);
    void cancelPendingSave();
    // A write that failed leaves its changes waiting, due as if made when it started.
    void markSaveFailed(double saveStartTime);

    KFRef<KFDictionary> mValues;
    bool mAutoSave;
    KFRef<KFTimer> mSaveTimer;
    double mLastSaveTime;
    // When the oldest change not yet written was made: the save is due 15 s after it at
    // the latest, however steadily changes keep coming.
    bool mUnsaved;
    double mFirstUnsavedTime;
    double mSaveDueTime;
    std::vector<SaveReport*> mReportsInFlight;
    // Change counts: the whole values' (load, restore) and each key's since then.
    u64 mValuesChangeCount;
    // Looked up by C string (std::less<>), so the question asked every frame builds no string.
    std::map<std::string, u64, std::less<>> mKeyChangeCounts;
};
