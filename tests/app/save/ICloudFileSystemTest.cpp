// The cloud file system in force over the shared file system: Library files live in the store
// as {"timestamp", "data"} entries; device files answer only where the store has no entry; a
// damaged entry or a refused write fails with its code instead of reaching the device.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "foundation/KFPropertyList.h"
#include "foundation/KFSettings.h"
#include "ui/KUInputActions.h"
#include "foundation/KFTask.h"
#include "app/platform/LocalGameService.h"
#include "app/save/SaveManager.h"
#include "foundation/platform/KFPlatform.h"
#include "support/RuntimeTestSupport.h"
#include "support/SaveTestSupport.h"

namespace {

class ICloudFileSystemTest : public SaveTest {
protected:
    static KFFileSystem* files() { return KFFileSystem::sharedFileSystem(); }
    static KFString library(const std::string& name) { return libraryFile(name).c_str(); }

    std::string read(const std::string& name) {
        KFData* data = files()->readFile(library(name), false, &listener);
        std::string bytes = bytesOf(data);
        if (data) {
            data->release();
        }
        return bytes;
    }
    bool write(const std::string& name, const std::string& bytes) {
        KFData* data = newData(bytes);
        bool written = files()->writeFile(data, library(name), false, &listener);
        data->release();
        return written;
    }

    RecordingFileListener listener;
};

TEST_F(ICloudFileSystemTest, KeyIsThePathInsideTheLibraryFolder) {
    std::string root = plainText(KFEnvironment::sharedEnvironment()->libraryPath());
    struct Case {
        std::string path;
        const char* key; // null: not handled
    };
    const Case cases[] = {
        {root + "/save3.plist", "save3.plist"},
        {root + "/sub/save3.plist", "sub/save3.plist"},
        {root, nullptr},
        {root + "/", nullptr},
        {root + "Other/save3.plist", nullptr},
        {root + "/../save3.plist", nullptr},
        {root + "/a//b", nullptr},
        {root + "/./b", nullptr},
        {std::string(KVX_SOURCE_DIR) + "/resources/save3.plist", nullptr},
    };
    for (const Case& c : cases) {
        KFString key = ICloudFileSystem::keyForPath(c.path.c_str());
        EXPECT_EQ(key.isNull() || key.byteLength() == 0 ? std::string("<none>") : plainText(key),
                  c.key ? c.key : "<none>")
            << c.path;
        EXPECT_EQ(ICloudFileSystem::sharedFileSystem()->handlesPath(c.path.c_str()), c.key != nullptr);
    }
}

TEST_F(ICloudFileSystemTest, SlotWriteMakesAStoreEntryAndNoDeviceFile) {
    ASSERT_TRUE(write("save3.plist", "slot three"));
    KFDictionary* entry = storeEntry("save3.plist");
    ASSERT_NE(entry, nullptr);
    EXPECT_DOUBLE_EQ(entry->doubleForKey("timestamp"), Now);
    EXPECT_EQ(storedBytes("save3.plist"), "slot three");
    entry->release();
    EXPECT_FALSE(pathExists(libraryFile("save3.plist")));
    EXPECT_TRUE(files()->fileExists(library("save3.plist"), nullptr));
    EXPECT_EQ(read("save3.plist"), "slot three");
    EXPECT_DOUBLE_EQ(ICloudFileSystem::sharedFileSystem()->lastModifiedTime(library("save3.plist")), Now);
}

// The settings' delayed save writes from a worker thread.
TEST_F(ICloudFileSystemTest, BackgroundWriteLandsInTheStore) {
    KFData* data = newData("from a worker");
    ASSERT_TRUE(files()->writeFile(data, library("save5.plist"), true, nullptr));
    data->release();
    KFFileSystem::waitForPendingWrites();
    ASSERT_TRUE(pumpTasksUntil([] { return KFTask::liveTaskCount() == 0; }));
    runtime_test_detail::settleWorkers();
    EXPECT_EQ(storedBytes("save5.plist"), "from a worker");
    EXPECT_FALSE(pathExists(libraryFile("save5.plist")));
}

TEST_F(ICloudFileSystemTest, TimeWithoutAnEntryIsZero) {
    EXPECT_EQ(ICloudFileSystem::sharedFileSystem()->lastModifiedTime(library("save9.plist")), 0.0);
}

TEST_F(ICloudFileSystemTest, DeviceSettingsAnswerUntilTheFirstSettingsSave) {
    writeWholeFile(libraryFile("Settings.plist"),
                   "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>useVSync</key><true/></dict></plist>");
    KFSettings* settings = new KFSettings();
    settings->setAutoSave(false);
    settings->load();
    EXPECT_TRUE(settings->boolForKey("useVSync")) << "the device's file is read while the store has none";
    settings->setBoolForKey(false, "useVSync");
    settings->save(false);
    EXPECT_NE(storedBytes("Settings.plist"), "<none>");

    KFSettings* again = new KFSettings();
    again->load();
    EXPECT_FALSE(again->boolForKey("useVSync")) << "the store's entry wins from the first save on";
    settings->release();
    again->release();
}

TEST_F(ICloudFileSystemTest, RemovalRemovesTheEntryAndTheDeviceFile) {
    writeWholeFile(libraryFile("save-1.plist"), "old device autosave");
    ASSERT_TRUE(write("save-1.plist", "store autosave"));
    EXPECT_TRUE(files()->removeFile(library("save-1.plist")));
    EXPECT_FALSE(files()->fileExists(library("save-1.plist"), nullptr)) << "no old autosave comes back";
    EXPECT_FALSE(pathExists(libraryFile("save-1.plist")));
}

TEST_F(ICloudFileSystemTest, PathOutsideTheLibraryIsNotServed) {
    TemporaryFolder outside;
    std::string path = outside.write("save3.plist", "resource");
    ASSERT_TRUE(write("save3.plist", "store copy"));
    KFData* data = files()->readFile(path.c_str(), false, nullptr);
    EXPECT_EQ(bytesOf(data), "resource");
    data->release();
}

TEST_F(ICloudFileSystemTest, DamagedEntryReadsAsCorruptNeverAsTheOlderDeviceFile) {
    writeWholeFile(libraryFile("save2.plist"), "older device copy");
    const char* damaged[] = {
        "not a property list",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>no dictionary</string></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>timestamp</key><real>1</real></dict></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>data</key><string>text</string></dict></plist>",
    };
    KFPlatform::makeDirectories(storeFolder());
    for (const char* contents : damaged) {
        listener.reports.clear();
        writeWholeFile(storeFile("save2.plist"), contents);
        EXPECT_EQ(read("save2.plist"), "<null>") << contents;
        ASSERT_EQ(listener.reports.size(), 1u) << contents;
        EXPECT_EQ(listener.reports[0].code, (u32)KFFileSystemErrorCorruptFile);
        EXPECT_FALSE(listener.reports[0].write);
    }
}

// A character outside base64 in an entry's data is damage like any other: the read fails
// with code 7 rather than hand back other bytes (a large automatic save one byte short, or an
// empty one).
TEST_F(ICloudFileSystemTest, EntryDataOutsideBase64ReadsAsCorrupt) {
    std::string save(67514, '\0');
    for (size_t i = 0; i < save.size(); i++) {
        save[i] = char("{\"party\": [1, 2.5, \"Mira\"]}\n"[i % 29]);
    }
    struct Case {
        const char* name;
        std::string bytes;
        std::string inserted; // put into the middle of the stored base64 text
    };
    const Case cases[] = {
        {"automatic save with one stray character", save, "!"},
        {"small save with a stray run", "abcdefgh", "!!!!@@@@"},
        {"padding inside the text", "abcdefgh", "="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write("save-1.plist", c.bytes));
        ASSERT_EQ(read("save-1.plist"), c.bytes) << "the entry reads whole before the damage";
        std::string entry = readWholeFile(storeFile("save-1.plist"));
        size_t text = entry.find("<data>") + 6;
        size_t end = entry.find("</data>");
        ASSERT_LT(text, end);
        entry.insert(text + (end - text) / 2, c.inserted);
        writeWholeFile(storeFile("save-1.plist"), entry);

        listener.reports.clear();
        EXPECT_EQ(read("save-1.plist"), "<null>");
        ASSERT_EQ(listener.reports.size(), 1u);
        EXPECT_EQ(listener.reports[0].code, (u32)KFFileSystemErrorCorruptFile);
        SaveManager_iCloud* manager = new SaveManager_iCloud();
        EXPECT_EQ(manager->autosave(), nullptr);
        manager->release();
    }
}

// The store's bound is counted on the entry it writes, and a Library file of the largest size the
// game writes (a save filled to every share) fits its entry: written, it reads back whole from a
// fresh store. A file whose entry would pass the bound is refused as too large (never as a full
// disk, which no free space would mend), and the older file stays.
TEST_F(ICloudFileSystemTest, TheLargestFileLandsWholeAndALargerOneIsRefusedAsTooLargeKeepingTheOlder) {
    struct Row {
        u64 bytes;
        bool lands;
    };
    const u64 largest = UbiquitousKeyValueStore::MaximumFileSize;
    // Past the bound by more than the frame's allowance: the entry would be larger than any kept.
    const u64 beyond = largest + UbiquitousKeyValueStore::kEntryFrameBytes * 3 / 4 + 3;
    const Row rows[] = {{1000, true}, {largest, true}, {beyond, false}};
    std::string kept;
    for (const Row& row : rows) {
        std::string bytes(row.bytes, '\0');
        for (size_t i = 0; i < bytes.size(); i += 4093) {
            bytes[i] = char(i * 7 + row.bytes);
        }
        listener.reports.clear();
        EXPECT_EQ(write("save-1.plist", bytes), row.lands) << row.bytes;
        struct stat info;
        ASSERT_EQ(stat((storeFolder() + "/save-1.plist").c_str(), &info), 0);
        EXPECT_LE(u64(info.st_size), u64(UbiquitousKeyValueStore::MaximumEntrySize)) << row.bytes;
        if (row.lands) {
            EXPECT_TRUE(listener.reports.empty()) << row.bytes;
            kept = bytes;
        } else {
            ASSERT_EQ(listener.reports.size(), 1u) << row.bytes;
            EXPECT_EQ(listener.reports[0].code, (u32)KFFileSystemErrorEntryTooLarge);
        }
        // Read as the next start reads it: through a store of its own over the same folder.
        UbiquitousKeyValueStore* fresh = new UbiquitousKeyValueStore(storeFolder().c_str());
        u32 code = KFFileSystemErrorNone;
        KFObject* entry = fresh->objectForKey("save-1.plist", &code);
        EXPECT_EQ(code, (u32)KFFileSystemErrorNone) << row.bytes;
        KFDictionary* dictionary = dynamic_cast<KFDictionary*>(entry);
        KFData* data = dictionary ? dynamic_cast<KFData*>(dictionary->objectForKey("data")) : nullptr;
        EXPECT_TRUE(data && bytesOf(data) == kept) << row.bytes;
        if (entry) {
            entry->release();
        }
        fresh->release();
    }
}

TEST_F(ICloudFileSystemTest, RefusedWriteFailsWithItsCodeAndNeverFallsToTheDevice) {
    ASSERT_TRUE(write("save4.plist", "first"));
    std::string folder = storeFolder();
    ASSERT_EQ(rename(folder.c_str(), (folder + ".kept").c_str()), 0);
    writeWholeFile(folder, "no folder");

    EXPECT_FALSE(write("save4.plist", "second"));
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].code, (u32)KFFileSystemErrorWriteFailed);
    EXPECT_TRUE(listener.reports[0].write);
    EXPECT_EQ(listener.reports[0].requiredSpace, 6);
    EXPECT_FALSE(pathExists(libraryFile("save4.plist"))) << "no device file the entry would hide";

    removeTree(folder);
    ASSERT_EQ(rename((folder + ".kept").c_str(), folder.c_str()), 0);
    EXPECT_EQ(read("save4.plist"), "first");
}

// A store folder chosen inside the Library folder keeps its entry files there: they are the
// store's own and are never taken for Library files, which would store each write as an
// entry of itself, nested until it is too large to store.
TEST_F(ICloudFileSystemTest, AStoreFolderInsideTheLibraryFolderKeepsItsEntriesOnTheDisk) {
    std::string root = plainText(KFEnvironment::sharedEnvironment()->libraryPath());
    std::string folder = root + "/InnerStore";
    UbiquitousKeyValueStore* store = new UbiquitousKeyValueStore(folder.c_str());
    ICloudFileSystem* inner = new ICloudFileSystem(store);
    struct Row {
        std::string path;
        bool handled;
    };
    const Row rows[] = {
        {root + "/save3.plist", true},
        {folder + "/save3.plist", false},
        {folder + "/sub/save3.plist", false},
        {folder + "Other/save3.plist", true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(inner->handlesPath(row.path.c_str()), row.handled) << row.path;
    }
    ICloudFileSystem::sharedFileSystem()->setEnabled(false);
    files()->addExtension(inner);
    KFData* data = newData("slot in the inner store");
    bool written = files()->writeFile(data, library("save3.plist"), false, &listener);
    data->release();
    files()->removeExtension(inner);
    ICloudFileSystem::sharedFileSystem()->setEnabled(true);
    EXPECT_TRUE(written);
    EXPECT_TRUE(listener.reports.empty());
    u32 code = 0;
    KFObject* entry = store->objectForKey("save3.plist", &code);
    ASSERT_NE(entry, nullptr) << "code " << code;
    ASSERT_EQ(entry->objectType(), KFObjectTypeDictionary);
    KFObject* bytes = static_cast<KFDictionary*>(entry)->objectForKey("data");
    ASSERT_TRUE(bytes && bytes->objectType() == KFObjectTypeData);
    EXPECT_EQ(bytesOf(static_cast<KFData*>(bytes)), "slot in the inner store");
    entry->release();
    struct stat info;
    ASSERT_EQ(stat((folder + "/save3.plist").c_str(), &info), 0);
    EXPECT_LT(info.st_size, 4096) << "the entry holds the file once, not nested";
    inner->release();
    store->release();
    removeTree(folder);
}

} // namespace

// A Library file that fails to read is named where it is: in the store when the store holds its
// entry, else on the device under its own path (the score file made a link to itself lies in the
// Library folder, and the store's folder holds nothing of that name). The Library files are the
// ones the program names: the settings, the score file and the saves.
TEST_F(ICloudFileSystemTest, AFailedReadIsNamedWhereTheFileReallyIs) {
    const KFString paths[] = {KFSettings::settingsFilePath(), LocalGameService::defaultFilePath(),
                              SaveManager::pathForFileName("save-1.plist")};
    KFPlatform::makeDirectories(storeFolder());
    for (const KFString& path : paths) {
        std::string name = plainText(path.lastComponentSeparatedByString("/"));
        for (bool inTheStore : {false, true}) {
            SCOPED_TRACE(name + (inTheStore ? " in the store" : " on the device"));
            std::string where = inTheStore ? storeFile(name) : libraryFile(name);
            ASSERT_EQ(symlink(name.c_str(), where.c_str()), 0) << where;
            listener.reports.clear();
            EXPECT_EQ(read(name), "<null>");
            ASSERT_EQ(listener.reports.size(), 1u);
            KFString location = files()->locationOfPath(listener.reports[0].path.c_str());
            EXPECT_EQ(plainText(location), where);
            removeTree(where);
        }
    }
}

// A failed write is named where the file would be: the store writes every Library file, also one
// it holds no entry for yet (a slot saved for the first time), and the Library folder never holds
// it. The store's folder is a file here, so that nothing can be written into it.
TEST_F(ICloudFileSystemTest, AFailedWriteIsNamedWhereTheStoreWritesIt) {
    for (const char* name : {"save1.plist", "Settings.plist", "saveMetadata.plist"}) {
        SCOPED_TRACE(name);
        removeTree(storeFolder());
        ASSERT_TRUE(writeWholeFile(storeFolder(), "no folder"));
        listener.reports.clear();
        EXPECT_FALSE(write(name, "a slot"));
        ASSERT_EQ(listener.reports.size(), 1u);
        KFString location = files()->locationOfPath(listener.reports[0].path.c_str());
        EXPECT_EQ(plainText(location), storeFile(name));
        EXPECT_FALSE(pathExists(libraryFile(name)));
        removeTree(storeFolder());
    }
}

// A setting refused is named where the settings file really is: the store keeps the Library's
// settings in its own folder, and the Library folder holds no such file. Both ways a setting
// is refused say so: a value of the wrong type as the file is read, and a key table its reader
// could not play with.
TEST_F(ICloudFileSystemTest, ARefusedSettingIsNamedWhereTheSettingsFileReallyIs) {
    KFSettings* settings = KFSettings::sharedSettings();
    KFDictionary kept = settings->stateDictionary();
    KFDictionary values;
    values.setStringForKey("loud", "musicVolume");
    KFDictionary* keys = new KFDictionary();
    for (const char* action : {"positive", "negative"}) {
        KFArray* list = new KFArray();
        list->addObject(36);
        keys->setObjectForKey(list, KFString(action));
        list->release();
    }
    values.setObjectForKey(keys, "actionKeyMappings");
    keys->release();
    ASSERT_TRUE(writePropertyList(&values, KFSettings::settingsFilePath(), KFPropertyListFormatXML, false, nullptr));
    ASSERT_FALSE(pathExists(libraryFile("Settings.plist")));
    testing::internal::CaptureStderr();
    settings->load();
    resetInputState();
    loadActionKeyMappings();
    std::string said = testing::internal::GetCapturedStderr();
    for (const char* setting : {"\"musicVolume\" in ", "\"actionKeyMappings\" in "}) {
        size_t named = said.find(setting);
        ASSERT_NE(named, std::string::npos) << said;
        EXPECT_EQ(said.compare(named + strlen(setting), storeFile("Settings.plist").size(), storeFile("Settings.plist")), 0)
            << said;
    }
    EXPECT_EQ(said.find(libraryFile("Settings.plist")), std::string::npos) << said;
    settings->restoreState(&kept);
    resetInputState();
}
