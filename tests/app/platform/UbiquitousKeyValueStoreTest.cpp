// The stand-in cloud key-value store over a real folder: one XML property list per key under a
// name that cannot leave the folder, values read afresh, writes whole or not at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/platform/UbiquitousKeyValueStore.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFFileSystem.h"
#include "support/FileTestSupport.h"

namespace {

// Each test works on a store rooted in its own temporary folder and checks it from two sides: what
// the calls return, and what plain file calls find on the disk. Reads and writes report through
// both a result and an error code, so a null object with code 0 means an absent key, while a null
// object with another code means a failed read. Objects returned by objectForKey are released by
// the tests. Faults are staged by changing files directly, behind the store.
std::string text(const KFString& string) {
    return string.cString() ? std::string(string.cString(), string.byteLength()) : "<null>";
}

class UbiquitousKeyValueStoreTest : public ::testing::Test {
protected:
    UbiquitousKeyValueStoreTest() : store(new UbiquitousKeyValueStore(folder.file("store").c_str())) {}
    ~UbiquitousKeyValueStoreTest() override { store->release(); }

    // Declared before store because members are built in this order and the store's path comes
    // from folder. The destructor body releases the store before the folder goes.
    TemporaryFolder folder;
    UbiquitousKeyValueStore* store;
};

TEST_F(UbiquitousKeyValueStoreTest, KeysBecomeNamesThatStayInTheFolder) {
    struct Case {
        const char* key;
        const char* name;
    };
    // Only a leading dot is escaped, but every slash is, so "../../etc/passwd" becomes one plain
    // name with its later dots intact. The percent sign is escaped too ("50%" gives "50%25"),
    // which keeps a key that literally contains "%2F" apart from one that contains a slash.
    const Case cases[] = {
        {"save3.plist", "save3.plist"},
        {"cloudSave", "cloudSave"},
        {"a/b.plist", "a%2Fb.plist"},
        {"..", "%2E."},
        {".hidden", "%2Ehidden"},
        {"../../etc/passwd", "%2E.%2F..%2Fetc%2Fpasswd"},
        {"50%", "50%25"},
        {"sp ace", "sp%20ace"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(UbiquitousKeyValueStore::fileNameForKey(c.key)), c.name) << c.key;
    }
    // An empty key gives an empty name, and joining that to the folder would point at the folder
    // itself, so the path is null instead.
    EXPECT_TRUE(store->pathForKey("").isNull());
}

TEST_F(UbiquitousKeyValueStoreTest, ValuesComeBackAndEachKeyIsOneXmlFile) {
    // The length is passed because the data starts with a zero byte: two control bytes plus the
    // four letters make 6. Text handling that stops at a zero would lose the whole value.
    KFData* bytes = new KFData("\x00\x01save", 6);
    // Starts at a nonzero value so that the check for 0 proves a successful write sets the code.
    u32 code = 99;
    ASSERT_TRUE(store->setObjectForKey(bytes, "cloudSave", &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(folderEntries(folder.file("store")), std::vector<std::string>{"cloudSave"});
    EXPECT_EQ(readWholeFile(folder.file("store/cloudSave")).compare(0, 5, "<?xml"), 0);

    KFObject* back = store->objectForKey("cloudSave", &code);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isEqual(bytes));
    back->release();
    bytes->release();
}

TEST_F(UbiquitousKeyValueStoreTest, ReadsSeeChangesMadeBehindItsBack) {
    u32 code = 0;
    EXPECT_EQ(store->objectForKey("k", &code), nullptr);
    EXPECT_EQ(code, 0u) << "a missing key is no failure";
    // The store has just answered that this key is missing, so a remembered answer would make the
    // next read fail.
    folder.write("store/k", "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>other process</string></plist>");
    KFObject* value = store->objectForKey("k", &code);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(text(*static_cast<KFString*>(value)), "other process");
    value->release();
}

TEST_F(UbiquitousKeyValueStoreTest, DamagedEntryIsACorruptFile) {
    // An empty file, a list cut off before its closing tags, and bytes that are not XML.
    for (const char* contents : {"", "<plist><dict><key>a</key>", "\xff\xfe garbage"}) {
        folder.write("store/k", contents);
        u32 code = 0;
        EXPECT_EQ(store->objectForKey("k", &code), nullptr);
        EXPECT_EQ(code, (u32)KFFileSystemErrorCorruptFile) << contents;
        // The entry still counts as present, which lets a caller tell a damaged value from one
        // never saved.
        EXPECT_TRUE(store->hasObjectForKey("k"));
    }
}

// A store folder that is a file or a link to a device is no empty store (the game would look
// like a fresh install): reads fail as reads, writes fail, and what is there stays as it was.
TEST_F(UbiquitousKeyValueStoreTest, AFolderThatIsNoFolderFailsEveryReadAndWriteAndIsLeftAlone) {
    std::string file = folder.write("plainFile", "the player's own notes");
    std::string device = folder.file("deviceLink");
    ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);
    for (const std::string& path : {file, device}) {
        SCOPED_TRACE(path);
        UbiquitousKeyValueStore* unusable = new UbiquitousKeyValueStore(path.c_str());
        u32 code = 0;
        EXPECT_EQ(unusable->objectForKey("save1.plist", &code), nullptr);
        // A missing key also returns null but leaves code 0; this code is what tells an unusable
        // folder from an empty store.
        EXPECT_EQ(code, (u32)KFFileSystemErrorReadFailed);
        KFData* bytes = new KFData("save", 4);
        code = 0;
        EXPECT_FALSE(unusable->setObjectForKey(bytes, "save1.plist", &code));
        EXPECT_EQ(code, (u32)KFFileSystemErrorWriteFailed);
        bytes->release();
        unusable->release();
    }
    EXPECT_EQ(readWholeFile(file), "the player's own notes");
    char target[64] = {};
    // readlink does not end its result with a zero. Reading at most 63 bytes into the zeroed array
    // of 64 keeps the string terminated.
    ASSERT_GT(readlink(device.c_str(), target, sizeof(target) - 1), 0);
    EXPECT_STREQ(target, "/dev/null");
}

TEST_F(UbiquitousKeyValueStoreTest, RefusedWriteFailsWithItsCodeAndKeepsTheOldValueWhole) {
    KFData* old = new KFData("old", 3);
    KFData* fresh = new KFData("new", 3);
    u32 code = 0;
    ASSERT_TRUE(store->setObjectForKey(old, "k", &code));

    // A key whose name is longer than any file name the folder takes.
    EXPECT_FALSE(store->setObjectForKey(fresh, std::string(300, 'x').c_str(), &code));
    EXPECT_EQ(code, (u32)KFFileSystemErrorWriteFailed);
    // A folder that cannot take files: a plain file stands where it was.
    ASSERT_EQ(rename(folder.file("store").c_str(), folder.file("kept").c_str()), 0);
    writeWholeFile(folder.file("store"), "not a folder");
    EXPECT_FALSE(store->setObjectForKey(fresh, "k", &code));
    EXPECT_EQ(code, (u32)KFFileSystemErrorWriteFailed);
    removeTree(folder.file("store"));
    // Putting the original folder back lets the reads below check the old entry after both refused
    // writes.
    ASSERT_EQ(rename(folder.file("kept").c_str(), folder.file("store").c_str()), 0);

    KFObject* value = store->objectForKey("k", &code);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->isEqual(old));
    value->release();
    // The listing would also show a partial or temporary file left beside the entry.
    EXPECT_EQ(folderEntries(folder.file("store")), std::vector<std::string>{"k"}) << "no temporary file is left";
    old->release();
    fresh->release();
}

TEST_F(UbiquitousKeyValueStoreTest, RemovalLeavesNoEntry) {
    KFData* bytes = new KFData("x", 1);
    u32 code = 0;
    store->setObjectForKey(bytes, "k", &code);
    EXPECT_TRUE(store->removeObjectForKey("k", &code));
    EXPECT_FALSE(store->hasObjectForKey("k"));
    // Removing an absent key succeeds, so a caller need not check for the entry first.
    EXPECT_TRUE(store->removeObjectForKey("k", &code)) << "nothing there is nothing left";
    bytes->release();
}

TEST_F(UbiquitousKeyValueStoreTest, OversizedEntryIsRefusedBothWays) {
    folder.makeFolder("store");
    FILE* file = fopen(folder.file("store/big").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Seeking to the limit and writing one byte there makes the file MaximumEntrySize + 1 bytes
    // long, the smallest size over the limit, without writing out all its contents.
    fseek(file, (long)UbiquitousKeyValueStore::MaximumEntrySize, SEEK_SET);
    fputc('x', file);
    fclose(file);
    u32 code = 0;
    EXPECT_EQ(store->objectForKey("big", &code), nullptr);
    EXPECT_EQ(code, (u32)KFFileSystemErrorCorruptFile);
}

TEST_F(UbiquitousKeyValueStoreTest, DefaultFolderFollowsTheOverrideVariable) {
    const char* saved = getenv("KVX_CLOUD_DIR");
    // Copied before setenv, which may invalidate the text getenv pointed to. Afterwards saved
    // serves only to tell whether the variable was set.
    std::string previous = saved ? saved : "";
    setenv("KVX_CLOUD_DIR", folder.file("cloud").c_str(), 1);
    EXPECT_EQ(text(UbiquitousKeyValueStore::defaultFolder()), folder.file("cloud"));
    if (saved) {
        setenv("KVX_CLOUD_DIR", previous.c_str(), 1);
    } else {
        // A variable that was unset is removed again, since setting it to empty text would leave
        // it defined for later tests.
        unsetenv("KVX_CLOUD_DIR");
    }
}

} // namespace
