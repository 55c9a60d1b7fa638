#include "foundation/KFSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include <string>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFStepClock.h"
#include "foundation/KFTask.h"
#include "support/FileTestSupport.h"
#include "support/RuntimeTestSupport.h"

namespace {

// Notes when each save starts, on the stepped clock.
class TimedSettings : public KFSettings {
public:
    void save(bool asynchronous) override {
        saveTimes.push_back(monotonicTime());
        KFSettings::save(asynchronous);
    }
    std::vector<double> saveTimes;
};

// Stands for the application's alert: registered with the file system for the whole run.
class RecordingListener : public KFFileSystemListener {
public:
    void fileSystemDidWrite(KFFileSystem*, const KFString&) override {}
    void fileSystemDidRead(KFFileSystem*, const KFString&, KFData*) override {}
    void fileSystemError(KFFileSystem*, const KFString& path, u32 errorCode, bool write,
                         KFDictionary*) override {
        errors.push_back({std::string(path.cString() ? path.cString() : ""), errorCode, write});
    }
    struct Error {
        std::string path;
        u32 code;
        bool write;
    };
    std::vector<Error> errors;
};

RecordingListener* sharedRecordingListener() {
    static RecordingListener* listener = [] {
        RecordingListener* made = new RecordingListener();
        KFFileSystem::sharedFileSystem()->addListener(made);
        return made;
    }();
    return listener;
}

bool makeFolderAt(const std::string& path) {
    return mkdir(path.c_str(), 0755) == 0;
}

std::string settingsPath() {
    return textOf(KFSettings::settingsFilePath());
}

void writePropertyListFile(const KFObject* root, KFPropertyListFormat format) {
    KFData* data = dataWithPropertyList(root, format);
    ASSERT_NE(data, nullptr);
    writeWholeFile(settingsPath(), std::string(static_cast<const char*>(data->bytes()), data->length()));
    data->release();
}

// Waits for every write asked for so far and delivers its report on this thread.
void finishWrites() {
    KFFileSystem::waitForPendingWrites();
    EXPECT_TRUE(pumpTasksUntil([] { return KFTask::liveTaskCount() == 0; }));
}

// The Library folder starts each test without a settings file; the stepped clock at 0.
class KFSettingsTest : public RuntimeTest {
protected:
    void SetUp() override {
        sharedRecordingListener()->errors.clear();
        removeTree(settingsPath());
        KFStepClock::sharedClock()->reset();
        // The first write sets up the file system's per-path bookkeeping for good.
        {
            KFSettings warm;
            warm.save(true);
            finishWrites();
        }
        removeTree(settingsPath());
        RuntimeTest::SetUp();
    }
    void TearDown() override {
        finishWrites();
        RuntimeTest::TearDown();
        removeTree(settingsPath());
    }
    // Steps the clock in quarter seconds (exact in binary, so no drift) for `seconds`.
    static void stepFor(double seconds) {
        for (int i = int(seconds * 4 + 0.5); i > 0; i--) {
            KFStepClock::sharedClock()->step(0.25f);
        }
    }
    static void stepTo(double time) { stepFor(time - KFStepClock::sharedClock()->time()); }
};

TEST_F(KFSettingsTest, LoadingReadsAnyFormAndFallsBackToEmptySettings) {
    KFDictionary stored;
    stored.setFloatForKey(0.75f, "musicVolume");
    KFArray rootArray;
    rootArray.addObject(KFString("musicVolume"));
    struct Row {
        const char* label;
        int format; // -1: raw text below
        const char* raw;
        const KFObject* root;
        float expectedVolume;
        u32 expectedCount;
    } rows[] = {
        {"xml", KFPropertyListFormatXML, nullptr, &stored, 0.75f, 1},
        {"binary", KFPropertyListFormatBinary, nullptr, &stored, 0.75f, 1},
        {"json", KFPropertyListFormatJSON, nullptr, &stored, 0.75f, 1},
        {"array root", KFPropertyListFormatXML, nullptr, &rootArray, 0.0f, 0},
        {"damaged", -1, "<?xml version=\"1.0\"?><plist><dict><key>musicVolume", nullptr, 0.0f, 0},
        {"not a property list", -1, "volume = 11", nullptr, 0.0f, 0},
        {"empty file", -1, "", nullptr, 0.0f, 0},
        {"missing", -2, nullptr, nullptr, 0.0f, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        removeTree(settingsPath());
        if (row.format >= 0) {
            writePropertyListFile(row.root, KFPropertyListFormat(row.format));
        } else if (row.format == -1) {
            writeWholeFile(settingsPath(), row.raw);
        }
        KFSettings settings;
        settings.setFloatForKey(0.5f, "left over from before");
        settings.load();
        EXPECT_EQ(settings.stateDictionary().count(), row.expectedCount);
        EXPECT_EQ(settings.floatForKey("musicVolume"), row.expectedVolume);
        EXPECT_FALSE(settings.isSavePending());
        EXPECT_FALSE(settings.hasUnsavedChanges());
    }
}

TEST_F(KFSettingsTest, TypedGettersReadStoredNumbersAndDefaultWhenMissing) {
    KFSettings settings;
    settings.setAutoSave(false);
    settings.setBoolForKey(true, "on");
    settings.setBoolForKey(false, "off");
    settings.setFloatForKey(1.5f, "oneAndAHalf");
    settings.setFloatForKey(0.0f, "zero");
    struct Row {
        const char* key;
        float asFloat;
        bool asBool;
        const char* typeCode;
    } rows[] = {
        {"on", 1.0f, true, "b"},    {"off", 0.0f, false, "b"},         {"oneAndAHalf", 1.5f, true, "f"},
        {"zero", 0.0f, false, "f"}, {"missing", 0.0f, false, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(settings.floatForKey(row.key), row.asFloat);
        EXPECT_EQ(settings.boolForKey(row.key), row.asBool);
        KFNumber* number = dynamic_cast<KFNumber*>(settings.objectForKey(row.key));
        if (row.typeCode) {
            ASSERT_NE(number, nullptr);
            EXPECT_STREQ(number->typeEncoding(), row.typeCode);
        } else {
            EXPECT_EQ(number, nullptr);
        }
    }
}

TEST_F(KFSettingsTest, AFirstChangeSavesOneSecondLaterAndTheNextWaitsFifteenSecondsFromThatSave) {
    TimedSettings settings;
    stepTo(100.0);
    settings.setFloatForKey(0.5f, "musicVolume");
    EXPECT_TRUE(settings.isSavePending());
    stepTo(103.0);
    stepTo(104.0);
    // A second change three seconds after the first save started.
    settings.setFloatForKey(0.6f, "musicVolume");
    stepTo(130.0);
    EXPECT_EQ(settings.saveTimes, (std::vector<double>{101.0, 116.0}));
    EXPECT_FALSE(settings.hasUnsavedChanges());
    EXPECT_FALSE(settings.isSavePending());
}

TEST_F(KFSettingsTest, ChangesHalfASecondApartLeadToOneSaveASecondAfterTheLast) {
    TimedSettings settings;
    stepTo(50.0);
    settings.setBoolForKey(true, "useVSync");
    stepFor(0.5);
    settings.removeObjectForKey("letterDuration");
    stepTo(60.0);
    EXPECT_EQ(settings.saveTimes, (std::vector<double>{51.5}));
}

TEST_F(KFSettingsTest, SteadyChangesAreStillSavedFifteenSecondsAfterTheFirstUnsavedOne) {
    TimedSettings settings;
    stepTo(10.0);
    for (int i = 0; i <= 80; i++) {
        settings.setFloatForKey(float(i), "steadyChanges");
        stepFor(0.5);
    }
    // The last change came at 50: it waits for the 15 s since the previous save.
    stepTo(70.0);
    EXPECT_EQ(settings.saveTimes, (std::vector<double>{25.0, 40.0, 55.0}));
    finishWrites();
    KFSettings reread;
    reread.load();
    EXPECT_EQ(reread.floatForKey("steadyChanges"), 80.0f);
}

TEST_F(KFSettingsTest, AnExplicitSaveCancelsThePendingOne) {
    TimedSettings settings;
    stepTo(5.0);
    settings.setFloatForKey(1.0f, "musicVolume");
    settings.save(false);
    EXPECT_FALSE(settings.isSavePending());
    EXPECT_NE(readWholeFile(settingsPath()), "<missing>") << "a synchronous save has written the file";
    stepTo(40.0);
    EXPECT_EQ(settings.saveTimes, (std::vector<double>{5.0}));
}

TEST_F(KFSettingsTest, WithoutAutoSaveChangesWaitForAnExplicitSave) {
    TimedSettings settings;
    settings.setAutoSave(false);
    settings.setFloatForKey(1.0f, "musicVolume");
    EXPECT_FALSE(settings.isSavePending());
    stepTo(60.0);
    EXPECT_TRUE(settings.saveTimes.empty());
    EXPECT_TRUE(settings.hasUnsavedChanges());
}

TEST_F(KFSettingsTest, RestoringStateReplacesTheValuesWithoutASave) {
    KFSettings settings;
    settings.setAutoSave(false);
    settings.setFloatForKey(1.0f, "old");
    settings.setAutoSave(true);
    KFDictionary state;
    state.setFloatForKey(0.5f, "musicVolume");
    state.setBoolForKey(true, "useVSync");
    settings.restoreState(&state);
    EXPECT_FALSE(settings.isSavePending());
    EXPECT_EQ(settings.objectForKey("old"), nullptr);
    EXPECT_EQ(settings.floatForKey("musicVolume"), 0.5f);

    KFDictionary copy = settings.stateDictionary();
    settings.setAutoSave(false);
    settings.setFloatForKey(0.9f, "musicVolume");
    EXPECT_EQ(copy.count(), 2u);
    EXPECT_EQ(copy.floatForKey("musicVolume"), 0.5f) << "the state is a copy";
}

TEST_F(KFSettingsTest, ASavedFileIsAnXMLPropertyListThatLoadsBack) {
    KFSettings settings;
    settings.setFloatForKey(0.25f, "letterDuration");
    settings.setBoolForKey(true, "16BitEnabled");
    KFDictionary* window = new KFDictionary();
    window->setStringForKey("{0, 0}", "origin");
    settings.setObjectForKey(window, "sdlWindow");
    window->release();
    settings.save(false);
    EXPECT_EQ(readWholeFile(settingsPath()).compare(0, 5, "<?xml"), 0);

    KFSettings reread;
    reread.load();
    EXPECT_EQ(reread.floatForKey("letterDuration"), 0.25f);
    EXPECT_TRUE(reread.boolForKey("16BitEnabled"));
    KFDictionary* rereadWindow = dynamic_cast<KFDictionary*>(reread.objectForKey("sdlWindow"));
    ASSERT_NE(rereadWindow, nullptr);
    EXPECT_EQ(describe(*rereadWindow->objectForKey("origin")), "{0, 0}");
}

TEST_F(KFSettingsTest, AFailedDelayedSaveReachesTheListenersAndIsWrittenLater) {
    RecordingListener* listener = sharedRecordingListener();
    TimedSettings settings;
    // A folder where the file should be: the write cannot replace it.
    ASSERT_TRUE(makeFolderAt(settingsPath()));
    stepTo(20.0);
    settings.setFloatForKey(0.5f, "musicVolume");
    stepTo(21.0);
    ASSERT_EQ(settings.saveTimes.size(), 1u);
    ASSERT_TRUE(pumpTasksUntil([&] { return !listener->errors.empty(); }));
    EXPECT_EQ(listener->errors[0].code, u32(KFFileSystemErrorWriteFailed));
    EXPECT_TRUE(listener->errors[0].write);
    EXPECT_TRUE(settings.hasUnsavedChanges());
    EXPECT_FALSE(settings.isSavePending()) << "no retry behind the player's back";

    removeTree(settingsPath());
    stepTo(30.0);
    settings.setBoolForKey(true, "useVSync");
    stepTo(40.0);
    // The waiting change is owed 15 s after the failed save started.
    EXPECT_EQ(settings.saveTimes, (std::vector<double>{21.0, 36.0}));
    finishWrites();
    EXPECT_FALSE(settings.hasUnsavedChanges());
    KFSettings reread;
    reread.load();
    EXPECT_EQ(reread.floatForKey("musicVolume"), 0.5f);
    EXPECT_TRUE(reread.boolForKey("useVSync"));
    EXPECT_EQ(listener->errors.size(), 1u);
}

TEST_F(KFSettingsTest, AFailedSynchronousSaveIsReportedAtOnce) {
    RecordingListener* listener = sharedRecordingListener();
    KFSettings settings;
    settings.setFloatForKey(0.5f, "musicVolume");
    ASSERT_TRUE(makeFolderAt(settingsPath()));
    settings.save(false);
    ASSERT_EQ(listener->errors.size(), 1u);
    EXPECT_EQ(listener->errors[0].code, u32(KFFileSystemErrorWriteFailed));
    EXPECT_TRUE(settings.hasUnsavedChanges());
    removeTree(settingsPath());
}

} // namespace

namespace {

// What each setting holds, stated here rather than read from the rule table under test, so that
// a wrong kind or range in the table fails. A switch is a boolean. The volumes are fractions of
// full volume, the sliders' whole travel. A letter's duration is seconds: 0 shows a page at once,
// the default is 0.05 and the text-speed slider stores 0 to 0.02; beyond a second a text box
// would seem empty. The window's frame, the key table, the overscan and the score platform's
// state are dictionaries.
const KFSettings::SettingRule kStatedRules[] = {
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

const KFSettings::SettingRule* statedRule(const char* key) {
    for (const KFSettings::SettingRule& stated : kStatedRules) {
        if (std::string(stated.key) == key)
            return &stated;
    }
    return nullptr;
}

} // namespace

// Every setting with a rule, through every way a value comes in (the file, a restored state, a
// caller): a value of another type or just out of its range is refused and named, the key left
// out so that its reader takes the default; a fitting value, either end of the range included, is
// kept. The rows come from the rule table, so a setting given a rule is covered without being
// listed, but the values come from what the setting is stated above to hold: a rule with no
// statement fails until its range is stated.
TEST_F(KFSettingsTest, EverySettingRefusesAValueOfTheWrongTypeOrOutOfRangeWhereverItComesFrom) {
    enum Way { FromTheFile, FromARestoredState, FromACaller };
    const char* wayNames[] = {"from the file", "from a restored state", "from a caller"};
    ASSERT_GE(KFSettings::settingRules().size(), 15u);
    for (const KFSettings::SettingRule& stated : kStatedRules)
        EXPECT_NE(KFSettings::settingRuleForKey(KFString(stated.key)), nullptr) << stated.key << " has no rule";
    for (const KFSettings::SettingRule& ruled : KFSettings::settingRules()) {
        const KFSettings::SettingRule* stated = statedRule(ruled.key);
        ASSERT_NE(stated, nullptr) << "state what \"" << ruled.key << "\" holds in kStatedRules";
        const KFSettings::SettingRule& rule = *stated;
        KFString key(rule.key);
        std::vector<KFObject*> refused = {new KFString("yes"), new KFArray()};
        std::vector<KFObject*> fitting;
        if (rule.kind == KFSettings::SettingKindDictionary) {
            refused.push_back(new KFNumber(1.0));
            KFDictionary* dictionary = new KFDictionary();
            dictionary->setFloatForKey(1.0f, "x");
            fitting.push_back(dictionary);
        } else {
            // Just past either end: a range in the table wider by a hundredth is caught.
            double step = (rule.highest - rule.lowest) / 100;
            refused.push_back(new KFDictionary());
            refused.push_back(new KFNumber(rule.highest + step));
            refused.push_back(new KFNumber(rule.lowest - step));
            refused.push_back(new KFNumber(rule.highest + 1.0e9));
            if (rule.kind == KFSettings::SettingKindBool) {
                fitting = {new KFNumber(true), new KFNumber(false)};
            } else {
                fitting = {new KFNumber(rule.lowest), new KFNumber(rule.highest),
                           new KFNumber((rule.lowest + rule.highest) / 2)};
            }
        }
        std::vector<KFObject*> values = refused;
        values.insert(values.end(), fitting.begin(), fitting.end());
        for (int way = FromTheFile; way <= FromACaller; way++) {
            for (size_t i = 0; i < values.size(); i++) {
                bool fits = i >= refused.size();
                KFObject* value = values[i];
                SCOPED_TRACE(std::string(rule.key) + " " + wayNames[way] + ": " + textOf(value->description()));
                sharedRecordingListener()->errors.clear();
                KFSettings settings;
                settings.setAutoSave(false);
                KFDictionary state;
                state.setObjectForKey(value, key);
                state.setFloatForKey(2.0f, "a setting without a rule");
                testing::internal::CaptureStderr();
                if (way == FromTheFile) {
                    writePropertyListFile(&state, KFPropertyListFormatXML);
                    settings.load();
                } else if (way == FromARestoredState) {
                    settings.restoreState(&state);
                } else {
                    settings.setObjectForKey(value, key);
                    settings.setFloatForKey(2.0f, "a setting without a rule");
                }
                std::string said = testing::internal::GetCapturedStderr();
                EXPECT_EQ(settings.floatForKey("a setting without a rule"), 2.0f);
                bool named = said.find(std::string("\"") + rule.key + "\"") != std::string::npos;
                bool reported = !sharedRecordingListener()->errors.empty() &&
                                sharedRecordingListener()->errors[0].path == settingsPath() &&
                                sharedRecordingListener()->errors[0].code == KFFileSystemErrorCorruptFile;
                if (fits) {
                    KFObject* kept = settings.objectForKey(key);
                    ASSERT_NE(kept, nullptr);
                    EXPECT_EQ(kept->objectType(), value->objectType());
                    EXPECT_EQ(textOf(kept->description()), textOf(value->description()));
                    EXPECT_FALSE(named) << said;
                    EXPECT_FALSE(reported);
                } else {
                    EXPECT_EQ(settings.objectForKey(key), nullptr);
                    EXPECT_TRUE(named) << said;
                    // Only the file is a file to name to the player.
                    EXPECT_EQ(reported, way == FromTheFile);
                }
                removeTree(settingsPath());
            }
        }
        for (KFObject* value : values) {
            value->release();
        }
    }
}

// Not a number: a NaN is in no range.
TEST_F(KFSettingsTest, ANumberSettingRefusesNaN) {
    KFSettings settings;
    settings.setAutoSave(false);
    testing::internal::CaptureStderr();
    settings.setFloatForKey(std::nanf(""), "letterDuration");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(settings.objectForKey("letterDuration"), nullptr);
}
