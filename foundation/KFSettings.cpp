#include "foundation/KFSettings.h"

#include <string_view>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFStepClock.h"
#include "foundation/KFTimer.h"

namespace {

// A save waits for a second of quiet, so a slider dragged across its range writes once.
const double kQuietDelay = 1.0;
// Saves start at least this far apart, and no change waits longer than this to be written.
const double kSaveInterval = 15.0;

// Each setting's type and range, in one place. The letter duration is seconds per letter:
// beyond a second a text box would seem empty. Volumes are fractions of full volume.
const std::vector<KFSettings::SettingRule> kSettingRules = {
    {"16BitEnabled", KFSettings::SettingKindBool, 0, 1},
    {"orchestralMusicEnabled", KFSettings::SettingKindBool, 0, 1},
    {"soundEffectVolume", KFSettings::SettingKindNumber, 0.0, 1.0},
    {"musicVolume", KFSettings::SettingKindNumber, 0.0, 1.0},
    {"letterDuration", KFSettings::SettingKindNumber, 0.0, 1.0},
    {"visibleMonstersEnabled", KFSettings::SettingKindBool, 0, 1},
    {"useFullScreen", KFSettings::SettingKindBool, 0, 1},
    {"useVSync", KFSettings::SettingKindBool, 0, 1},
    {"sdlWindow", KFSettings::SettingKindDictionary, 0, 0},
    {"debugInformationEnabled", KFSettings::SettingKindBool, 0, 1},
    {"debugMenuEnabled", KFSettings::SettingKindBool, 0, 1},
    {"cheatMenuEnabled", KFSettings::SettingKindBool, 0, 1},
    {"actionKeyMappings", KFSettings::SettingKindDictionary, 0, 0},
    {"virtualControllerEnabled", KFSettings::SettingKindBool, 0, 1},
    {"cheatAutoBattle", KFSettings::SettingKindBool, 0, 1},
    {"overscanAdjustment", KFSettings::SettingKindDictionary, 0, 0},
    {"ScorePlatform", KFSettings::SettingKindDictionary, 0, 0},
    {"gameboyMode", KFSettings::SettingKindBool, 0, 1},
};

// One count for every settings object of the run, so that a count is never given twice, not even
// to new settings made where old ones stood.
u64 nextChangeCount() {
    static std::atomic<u64> count(0);
    return ++count;
}

} // namespace

const std::vector<KFSettings::SettingRule>& KFSettings::settingRules() {
    return kSettingRules;
}

const KFSettings::SettingRule* KFSettings::settingRuleForKey(const KFString& key) {
    for (const SettingRule& rule : kSettingRules) {
        if (key.isEqualToString(rule.key)) {
            return &rule;
        }
    }
    return nullptr;
}

bool KFSettings::isAcceptableSetting(const KFString& key, const KFObject* value) {
    const SettingRule* rule = settingRuleForKey(key);
    if (!rule || !value) {
        return true;
    }
    if (rule->kind == SettingKindDictionary) {
        return value->objectType() == KFObjectTypeDictionary;
    }
    if (value->objectType() != KFObjectTypeNumber) {
        return false;
    }
    // A NaN fails both comparisons and is refused with the rest.
    double number = value->doubleValue();
    return number >= rule->lowest && number <= rule->highest;
}

bool KFSettings::refuseUnacceptableValues() {
    bool refused = false;
    for (const SettingRule& rule : kSettingRules) {
        KFString key(rule.key);
        if (!isAcceptableSetting(key, mValues->objectForKey(key))) {
            refuseValue(key);
            refused = true;
        }
    }
    return refused;
}

void KFSettings::refuseValue(const KFString& key) {
    // Named where the file really is: the save store keeps the Library's settings in its own folder.
    KFString location = KFFileSystem::sharedFileSystem()->locationOfPath(settingsFilePath());
    fprintf(stderr, "kolvex: the setting \"%s\" in %s is of the wrong type or out of range; the default is used\n",
            key.cString(), location.cString());
    mValues->removeObjectForKey(key);
    keyChanged(key);
}

void KFSettings::keyChanged(const KFString& key) {
    mKeyChangeCounts[key.cString() ? key.cString() : ""] = nextChangeCount();
}

u64 KFSettings::changeCountForKey(const KFString& key) const {
    auto found = mKeyChangeCounts.find(std::string_view(key.cString() ? key.cString() : ""));
    return found == mKeyChangeCounts.end() ? mValuesChangeCount : std::max(found->second, mValuesChangeCount);
}

KFSettings::KFSettings()
    : mValues(KFRef<KFDictionary>::adopt(new KFDictionary(8))), mAutoSave(true), mLastSaveTime(-1.0),
      mUnsaved(false), mFirstUnsavedTime(0.0), mSaveDueTime(0.0), mValuesChangeCount(nextChangeCount()) {}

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
    mValues.resetAdopting(dictionaryWithPropertyListFile(settingsFilePath(), false));
    if (!mValues) {
        mValues.resetAdopting(new KFDictionary(8));
    }
    mValuesChangeCount = nextChangeCount();
    mKeyChangeCounts.clear();
    // The next save writes the file without what was refused.
    if (refuseUnacceptableValues()) {
        KFFileSystem::sharedFileSystem()->reportFailure(settingsFilePath(), KFFileSystemErrorCorruptFile, false, 0,
                                                        nullptr, false);
    }
}

void KFSettings::refuseSetting(const KFString& key) {
    if (!mValues->objectForKey(key)) {
        return;
    }
    KFString location = KFFileSystem::sharedFileSystem()->locationOfPath(settingsFilePath());
    fprintf(stderr, "kolvex: the setting \"%s\" in %s cannot be used; the default is used and the file keeps it\n",
            key.cString(), location.cString());
    KFFileSystem::sharedFileSystem()->reportFailure(settingsFilePath(), KFFileSystemErrorCorruptFile, false, 0, nullptr,
                                                    false);
}

KFObject* KFSettings::objectForKey(const KFString& key) const {
    return mValues->objectForKey(key);
}

void KFSettings::setObjectForKey(KFObject* value, const KFString& key) {
    if (!value) {
        removeObjectForKey(key);
        return;
    }
    if (isAcceptableSetting(key, value)) {
        mValues->setObjectForKey(value, key);
        keyChanged(key);
    } else {
        refuseValue(key);
    }
    changed();
}

void KFSettings::removeObjectForKey(const KFString& key) {
    mValues->removeObjectForKey(key);
    keyChanged(key);
    changed();
}

void KFSettings::setBoolForKey(bool value, const KFString& key) {
    setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber(value)), key);
}

bool KFSettings::boolForKey(const KFString& key) const {
    KFObject* value = mValues->objectForKey(key);
    return value && value->boolValue();
}

void KFSettings::setFloatForKey(float value, const KFString& key) {
    setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber(value)), key);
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
    mValuesChangeCount = nextChangeCount();
    mKeyChangeCounts.clear();
    refuseUnacceptableValues();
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
        // The report owns itself until its write reports; with no write, that is now.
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
    mSaveTimer.resetAdopting(KFTimer::scheduledTimerWithString(false, this, "", delay));
}

void KFSettings::cancelPendingSave() {
    if (!mSaveTimer) {
        return;
    }
    mSaveTimer->invalidate();
    mSaveTimer.reset();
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
    mSaveTimer.reset();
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
