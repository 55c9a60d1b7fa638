#include "foundation/KFSettings.h"

#include <algorithm>

#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFStepClock.h"
#include "foundation/KFTimer.h"

namespace {

// A save waits for a second of quiet, so a slider dragged across its range writes once.
const double kQuietDelay = 1.0;
// Saves start at least this far apart, and no change waits longer than this to be written.
const double kSaveInterval = 15.0;

} // namespace

KFSettings::KFSettings()
    : mValues(new KFDictionary(8)), mAutoSave(true), mSaveTimer(nullptr), mLastSaveTime(-1.0),
      mUnsaved(false), mFirstUnsavedTime(0.0), mSaveDueTime(0.0) {}

KFSettings* KFSettings::sharedSettings() {
    static KFSettings* shared = [] {
        KFSettings* settings = new KFSettings();
        settings->load();
        return settings;
    }();
    return shared;
}

KFString KFSettings::settingsFilePath() {
    return KFEnvironment::sharedEnvironment()->libraryPath().stringByAppendingPathComponent("Settings.plist");
}

// ---------------------------------------------------------------------------------------
// Values

void KFSettings::load() {
    cancelPendingSave();
    mUnsaved = false;
    mValues->release();
    mValues = dictionaryWithPropertyListFile(settingsFilePath(), false);
    if (!mValues) {
        mValues = new KFDictionary(8);
    }
}

KFObject* KFSettings::objectForKey(const KFString& key) const {
    return mValues->objectForKey(key);
}

void KFSettings::setObjectForKey(KFObject* value, const KFString& key) {
    if (!value) {
        removeObjectForKey(key);
        return;
    }
    mValues->setObjectForKey(value, key);
    changed();
}

void KFSettings::removeObjectForKey(const KFString& key) {
    mValues->removeObjectForKey(key);
    changed();
}

void KFSettings::setBoolForKey(bool value, const KFString& key) {
    KFNumber* number = new KFNumber(value);
    setObjectForKey(number, key);
    number->release();
}

bool KFSettings::boolForKey(const KFString& key) const {
    KFObject* value = mValues->objectForKey(key);
    return value && value->boolValue();
}

void KFSettings::setFloatForKey(float value, const KFString& key) {
    KFNumber* number = new KFNumber(value);
    setObjectForKey(number, key);
    number->release();
}

float KFSettings::floatForKey(const KFString& key) const {
    KFObject* value = mValues->objectForKey(key);
    return value ? value->floatValue() : 0.0f;
}

void KFSettings::restoreState(KFDictionary* state) {
    mValues->removeAllObjects();
    if (state) {
        mValues->addEntriesFromDictionary(state, false);
    }
}

KFDictionary KFSettings::stateDictionary() const {
    KFDictionary state(mValues->count() * 2 + 1);
    state.addEntriesFromDictionary(mValues, false);
    return state;
}

// ---------------------------------------------------------------------------------------
// Saving

void KFSettings::save(bool asynchronous) {
    cancelPendingSave();
    double startTime = monotonicTime();
    mLastSaveTime = startTime;
    mUnsaved = false;
    // The bytes are made here, on this thread; a background write only carries them.
    KFDictionary state = stateDictionary();
    if (!asynchronous) {
        if (!writePropertyList(&state, settingsFilePath(), KFPropertyListFormatDefault, false, this)) {
            markSaveFailed(startTime);
        }
        return;
    }
    SaveReport* report = new SaveReport(this, startTime);
    mReportsInFlight.push_back(report);
    if (!writePropertyList(&state, settingsFilePath(), KFPropertyListFormatDefault, true, report)) {
        // Nothing was started, so nothing will report.
        saveReportArrived(report, true, startTime);
        report->release();
    }
}

void KFSettings::saveReportArrived(SaveReport* report, bool failed, double startTime) {
    for (size_t i = 0; i < mReportsInFlight.size(); i++) {
        if (mReportsInFlight[i] == report) {
            mReportsInFlight.erase(mReportsInFlight.begin() + long(i));
            break;
        }
    }
    if (failed) {
        markSaveFailed(startTime);
    }
}

void KFSettings::changed() {
    double now = monotonicTime();
    if (!mUnsaved) {
        mUnsaved = true;
        mFirstUnsavedTime = now;
    }
    if (!mAutoSave) {
        return;
    }
    double due = now + kQuietDelay;
    if (mLastSaveTime >= 0.0) {
        due = std::max(due, mLastSaveTime + kSaveInterval);
    }
    due = std::min(due, mFirstUnsavedTime + kSaveInterval);
    scheduleSaveAt(due, now);
}

void KFSettings::scheduleSaveAt(double dueTime, double now) {
    cancelPendingSave();
    mSaveDueTime = dueTime;
    float delay = float(std::max(dueTime - now, 0.0));
    mSaveTimer = KFTimer::scheduledTimerWithString(false, this, "", delay);
}

void KFSettings::cancelPendingSave() {
    if (!mSaveTimer) {
        return;
    }
    mSaveTimer->invalidate();
    mSaveTimer->release();
    mSaveTimer = nullptr;
}

void KFSettings::markSaveFailed(double failedSaveStart) {
    if (!mUnsaved || failedSaveStart < mFirstUnsavedTime) {
        mFirstUnsavedTime = failedSaveStart;
    }
    mUnsaved = true;
    // A save already waiting for newer changes now owes the older ones too.
    double deadline = mFirstUnsavedTime + kSaveInterval;
    if (mSaveTimer && deadline < mSaveDueTime) {
        scheduleSaveAt(deadline, monotonicTime());
    }
}

void KFSettings::timerFired(KFTimer* timer) {
    if (timer != mSaveTimer) {
        return;
    }
    mSaveTimer->release();
    mSaveTimer = nullptr;
    save(true);
}

double KFSettings::monotonicTime() const {
    return KFStepClock::sharedClock()->time();
}

// ---------------------------------------------------------------------------------------
// File-system reports

void KFSettings::fileSystemDidWrite(KFFileSystem*, const KFString&) {}

void KFSettings::fileSystemDidRead(KFFileSystem*, const KFString&, KFData*) {}

// A synchronous save's failure. The file system has already told its registered listeners
// (the application's alert); here the settings only keep what did not reach the disk.
void KFSettings::fileSystemError(KFFileSystem*, const KFString&, u32, bool write, KFDictionary*) {
    if (write) {
        markSaveFailed(mLastSaveTime);
    }
}

KFSettings::~KFSettings() {
    cancelPendingSave();
    for (SaveReport* report : mReportsInFlight) {
        report->forget();
    }
    mValues->release();
}

// ---------------------------------------------------------------------------------------
// SaveReport

KFSettings::SaveReport::SaveReport(KFSettings* settings, double startTime)
    : mSettings(settings), mStartTime(startTime) {}

void KFSettings::SaveReport::fileSystemDidWrite(KFFileSystem*, const KFString&) {
    finished(false);
}

void KFSettings::SaveReport::fileSystemDidRead(KFFileSystem*, const KFString&, KFData*) {}

void KFSettings::SaveReport::fileSystemError(KFFileSystem*, const KFString&, u32, bool write, KFDictionary*) {
    if (write) {
        finished(true);
    }
}

// A background write reports exactly once; the report lives until then.
void KFSettings::SaveReport::finished(bool failed) {
    if (mSettings) {
        mSettings->saveReportArrived(this, failed, mStartTime);
    }
    release();
}

KFSettings::SaveReport::~SaveReport() {}
