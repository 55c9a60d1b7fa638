/*
 * Checks how the platform layer finds its folders, tells the time and handles files. The static
 * path functions take the override, home and executable paths as arguments, so their rules are
 * tested from tables without changing the environment. The shared platform object is then asked
 * for the real folders, which depend on environment variables set before the tests run. Listing,
 * existence and removal tests each build their own temporary folder. The clock override is
 * process-wide state, so the test that sets it has to give the real clock back before it ends.
 */
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <chrono>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/KFEnvironment.h"
#include "foundation/platform/KFPlatform.h"
#include "support/FileTestSupport.h"

namespace {

// A KFString may have a null C string, and std::string must not be built from null, so that case
// becomes empty text.
std::string text(const KFString& string) {
    return string.cString() ? string.cString() : "";
}

// One row of inputs and the folder they must give. Null stands for a variable that is not set and
// "" for one set to nothing; the rows use both, because the two must act alike.
struct DataFolderCase {
    const char* override;
    const char* xdgDataHome;
    const char* home;
    const char* leaf;
    const char* expected;
};

TEST(KFPlatform, DataFoldersFollowOverridesThenXdgThenHome) {
    // An override is the whole answer and the leaf is not added to it: "/tmp/lib/" gives
    // "/tmp/lib". Without one the leaf goes below the data home, and a trailing slash there must
    // not be doubled. With neither data home nor home folder the result is empty text.
    const DataFolderCase cases[] = {
        {"/tmp/lib", "/xdg", "/home/p", "Library", "/tmp/lib"},
        {"/tmp/lib/", nullptr, "/home/p", "Library", "/tmp/lib"},
        {"", "/xdg", "/home/p", "Library", "/xdg/Kolvex/Library"},
        {nullptr, "/xdg/", "/home/p", "Documents", "/xdg/Kolvex/Documents"},
        {nullptr, nullptr, "/home/p", "Library", "/home/p/.local/share/Kolvex/Library"},
        {nullptr, "", "/home/p/", "Documents", "/home/p/.local/share/Kolvex/Documents"},
        // A relative data home is not valid and falls back to the home folder.
        {nullptr, "relative/xdg", "/home/p", "Library", "/home/p/.local/share/Kolvex/Library"},
        {nullptr, nullptr, nullptr, "Library", ""},
    };
    for (const DataFolderCase& row : cases) {
        EXPECT_EQ(KFPlatform::dataDirectoryFrom(row.override, row.xdgDataHome, row.home, row.leaf),
                  row.expected)
            << (row.override ? row.override : "(no override)") << " "
            << (row.xdgDataHome ? row.xdgDataHome : "-");
    }
}

TEST(KFPlatform, RelativeOverridesAreTakenFromTheWorkingFolder) {
    char cwd[4096];
    // getcwd gives null when the path does not fit, and the buffer then holds nothing usable, so
    // the test stops here.
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    EXPECT_EQ(KFPlatform::dataDirectoryFrom("saves", nullptr, "/home/p", "Library"),
              std::string(cwd) + "/saves");
    // A relative resource override is joined to the working folder, not to the folder of the
    // executable.
    EXPECT_EQ(KFPlatform::resourceDirectoryFrom("res", "/opt/kolvex/kolvex"), std::string(cwd) + "/res");
}

TEST(KFPlatform, ResourcesSitBesideTheExecutableUnlessOverridden) {
    // The last component of the executable's path is cut off and "resources" is put in its place.
    // A null override and an empty one both lead here.
    EXPECT_EQ(KFPlatform::resourceDirectoryFrom(nullptr, "/opt/kolvex/kolvex"), "/opt/kolvex/resources");
    EXPECT_EQ(KFPlatform::resourceDirectoryFrom("", "/opt/kolvex/kolvex"), "/opt/kolvex/resources");
    EXPECT_EQ(KFPlatform::resourceDirectoryFrom("/data/res/", "/opt/kolvex/kolvex"), "/data/res");
}

TEST(KFPlatform, DataFoldersComeFromTheEnvironmentAndAreCreatedOnFirstUse) {
    // The test support points both variables at a private temporary folder.
    std::string library = getenv("KVX_LIBRARY_DIR");
    // std::string cannot be built from null, so both variables have to be set before this test
    // runs.
    std::string documents = getenv("KVX_DOCUMENTS_DIR");
    KFPlatform* platform = KFPlatform::sharedPlatform();
    EXPECT_EQ(text(platform->libraryDirectory()), library);
    EXPECT_EQ(text(platform->documentsDirectory()), documents);
    bool isDirectory = false;
    EXPECT_TRUE(platform->itemExists(library.c_str(), &isDirectory));
    EXPECT_TRUE(isDirectory);
    EXPECT_TRUE(platform->itemExists(documents.c_str(), &isDirectory));
    EXPECT_TRUE(isDirectory);
}

TEST(KFPlatform, ResourceFolderIsTheOverrideMadeAbsolute) {
    const char* configured = getenv("KVX_RESOURCE_DIR");
    std::string resources = text(KFPlatform::sharedPlatform()->resourceDirectory());
    ASSERT_FALSE(resources.empty());
    EXPECT_EQ(resources[0], '/');
    // Only an absolute setting can be compared directly. If the variable is unset or relative, the
    // checks above still require a path that is not empty and starts at the root.
    if (configured && configured[0] == '/') {
        // The executable path can be empty because an absolute override decides the result alone.
        EXPECT_EQ(resources, KFPlatform::resourceDirectoryFrom(configured, ""));
    }
}

// Read against the system clock at full precision: time() reads a coarser clock, which near a
// second's turn may still give the one before while the platform's clock already gave the next.
TEST(KFPlatform, ClockGivesSecondsSince1970) {
    auto seconds = [] {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
    double before = seconds();
    double now = KFPlatform::sharedPlatform()->currentTime();
    double after = seconds();
    // Near 1.7e9 seconds neighbouring doubles lie about 2.4e-7 apart, so rounding alone may swap
    // two close readings. A microsecond of slack covers that.
    EXPECT_GE(now, before - 1e-6);
    EXPECT_LE(now, after + 1e-6);
}

TEST(KFPlatform, AnOverriddenClockAnswersUntilTheRealOneIsGivenBack) {
    KFPlatform* platform = KFPlatform::sharedPlatform();
    KFPlatform::setTimeOverride(1000.5);
    // 1000.5 is exact in binary, so plain equality holds. The environment object must answer from
    // the same override as the platform.
    EXPECT_EQ(platform->currentTime(), 1000.5);
    EXPECT_EQ(KFEnvironment::sharedEnvironment()->currentTime(), 1000.5);
    // Zero is a valid overridden time, so it cannot also mean "no override"; a negative value does
    // that.
    KFPlatform::setTimeOverride(0.0);
    EXPECT_EQ(platform->currentTime(), 0.0);
    // This has to stay the last change, since the override would otherwise go on answering in
    // whatever runs later in the process.
    KFPlatform::setTimeOverride(-1.0);
    EXPECT_GT(platform->currentTime(), 1.7e9);
}

TEST(KFPlatform, DevicePresentsItselfAsATablet) {
    KFPlatform* platform = KFPlatform::sharedPlatform();
    // The two numberings differ: the same tablet is 1 as an interface idiom and 2 as a device
    // family.
    EXPECT_EQ(platform->userInterfaceIdiom(), 1u);
    EXPECT_EQ(platform->deviceFamily(), 2u);
}

TEST(KFPlatform, ListingIsSortedAndLeavesOutDotEntries) {
    TemporaryFolder folder;
    folder.write("b.txt", "b");
    folder.write("A.txt", "a");
    folder.write(".hidden", "h");
    folder.makeFolder("c");
    KFRef<KFArray> names = KFPlatform::sharedPlatform()->contentsOfDirectory(folder.path().c_str());
    ASSERT_EQ(names->count(), 4u);
    // The order is by byte value: '.' is 0x2E, 'A' is 0x41 and 'b' is 0x62, so capitals sort
    // before small letters. The hidden file is listed; just the "." and ".." entries are left out,
    // which makes four names.
    const char* expected[] = {".hidden", "A.txt", "b.txt", "c"};
    for (u32 i = 0; i < 4; i++) {
        EXPECT_EQ(text(*(KFString*)names->objectAtIndex(i)), expected[i]);
    }
    // A folder that does not exist gives an empty array, not null, so callers can loop without a
    // check.
    EXPECT_EQ(KFPlatform::sharedPlatform()->contentsOfDirectory(folder.file("missing").c_str())->count(), 0u);
}

TEST(KFPlatform, SubfolderListingKeepsOnlyFoldersAndLinksToThem) {
    TemporaryFolder folder;
    // Made in reverse order, so the sorted result cannot come from the order of creation.
    folder.makeFolder("b-folder");
    folder.makeFolder("a-folder");
    folder.write("c-file", "x");
    // Links are judged by their target: d-link leads to a folder and is kept, e-link leads to a
    // file and is dropped.
    ASSERT_EQ(symlink(folder.file("a-folder").c_str(), folder.file("d-link").c_str()), 0);
    ASSERT_EQ(symlink(folder.file("c-file").c_str(), folder.file("e-link").c_str()), 0);
    KFRef<KFArray> names = KFPlatform::sharedPlatform()->subdirectoriesOfDirectory(folder.path().c_str());
    ASSERT_EQ(names->count(), 3u);
    const char* expected[] = {"a-folder", "b-folder", "d-link"};
    for (u32 i = 0; i < 3; i++) {
        EXPECT_EQ(text(*(KFString*)names->objectAtIndex(i)), expected[i]);
    }
}

TEST(KFPlatform, ExistenceTellsFilesFromFolders) {
    TemporaryFolder folder;
    std::string file = folder.write("f.bin", "x");
    KFPlatform* platform = KFPlatform::sharedPlatform();
    // Starts at the opposite of the expected answer, so a call that left the flag alone would be
    // noticed. The later calls flip it again, and a missing item must set it to false.
    bool isDirectory = true;
    EXPECT_TRUE(platform->itemExists(file.c_str(), &isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_TRUE(platform->itemExists(folder.path().c_str(), &isDirectory));
    EXPECT_TRUE(isDirectory);
    EXPECT_FALSE(platform->itemExists(folder.file("nothing").c_str(), &isDirectory));
    EXPECT_FALSE(isDirectory);
    // The flag pointer is optional, and an empty path names nothing that exists.
    EXPECT_FALSE(platform->itemExists(KFString(), nullptr));
}

TEST(KFPlatform, FolderListingMatchesNamesExactlyWithCase) {
    TemporaryFolder folder;
    folder.write("Save1.plist", "x");
    EXPECT_TRUE(KFPlatform::directoryListsName(folder.path(), "Save1.plist"));
    EXPECT_FALSE(KFPlatform::directoryListsName(folder.path(), "save1.plist"));
    EXPECT_FALSE(KFPlatform::directoryListsName(folder.path(), "SAVE1.PLIST"));
    EXPECT_FALSE(KFPlatform::directoryListsName(folder.file("missing"), "Save1.plist"));
}

TEST(KFPlatform, ExactNameIsCheckedAgainstTheListingWhereCaseMayNotCount) {
    // The process file system is not among those known to tell case apart, so the name
    // is looked up in the folder's listing.
    KFPlatform* platform = KFPlatform::sharedPlatform();
    // Relies on Linux's /proc, where this name exists in small letters only.
    EXPECT_TRUE(platform->hasExactName("/proc/self/status"));
    EXPECT_FALSE(platform->hasExactName("/proc/self/Status"));
    EXPECT_FALSE(platform->hasExactName(KFString()));
}

TEST(KFPlatform, MakesNestedFoldersAndRemovesWholeTrees) {
    TemporaryFolder folder;
    KFPlatform* platform = KFPlatform::sharedPlatform();
    std::string nested = folder.file("a/b/c");
    EXPECT_TRUE(platform->createDirectory(nested.c_str(), true));
    // Asking again for a folder that is already there counts as success.
    EXPECT_TRUE(platform->createDirectory(nested.c_str(), true)) << "an existing folder is fine";
    EXPECT_FALSE(platform->createDirectory(folder.file("x/y").c_str(), false))
        << "no parent, no intermediates";
    // The file makes the tree non-empty, so removing "a" works only if its contents are removed
    // first.
    writeWholeFile(nested + "/f", "data");
    EXPECT_TRUE(platform->removeItem(folder.file("a").c_str()));
    EXPECT_FALSE(pathExists(folder.file("a")));
    EXPECT_FALSE(platform->removeItem(folder.file("a").c_str()));
}

TEST(KFPlatform, FolderCreationFailsBelowAFile) {
    TemporaryFolder folder;
    std::string file = folder.write("plain", "x");
    EXPECT_FALSE(KFPlatform::makeDirectories(file + "/sub"));
    // An existing path is accepted only when it is a folder; a plain file of that name is a
    // failure.
    EXPECT_FALSE(KFPlatform::makeDirectories(file));
}

TEST(KFPlatform, ModificationTimeIsTheFilesOwn) {
    TemporaryFolder folder;
    std::string file = folder.write("m", "x");
    // The first entry is the access time and the second the modification time. 500000000
    // nanoseconds are half a second, so the result must be 1000000000.5 and a reader that kept
    // whole seconds would fail.
    struct timespec times[2] = {{1000000000, 500000000}, {1000000000, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_DOUBLE_EQ(KFPlatform::sharedPlatform()->modificationTime(file.c_str()), 1000000000.5);
    // Zero is the answer for a missing file, so it cannot be told apart from a real time of zero.
    EXPECT_EQ(KFPlatform::sharedPlatform()->modificationTime(folder.file("none").c_str()), 0.0);
}

} // namespace
