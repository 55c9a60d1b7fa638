/*
 * Checks how the shared environment turns resource names into file paths, and the platform values
 * it hands out. Most tests build a temporary folder, add it as a search path and resolve names
 * against it: a found name gives a full path, a missing one comes back unchanged, and a refused
 * one gives a null string. Answers are cached until the search paths change, so the order of
 * writing files, adding paths and resolving matters throughout. The environment, file system and
 * listing cache are shared by the whole run, so tests that alter them have to put back what later
 * tests rely on.
 */
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFFileSystemExtension.h"
#include "foundation/KFFolderListingCache.h"
#include "foundation/platform/KFPlatform.h"
#include "support/FileTestSupport.h"

namespace {

// A null KFString has no characters to build a std::string from, so it becomes a visible marker. A
// refused name then shows up in a failed comparison as something other than a path.
std::string text(const KFString& string) {
    return string.cString() ? string.cString() : "<null>";
}

// The environment outlives each test, so its search paths are cleared on both sides of one.
// Clearing them also empties the cache of resolved names, which keeps an answer about one
// temporary folder from reaching the next test.
class KFEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override { environment()->removeAllSearchPaths(); }
    void TearDown() override { environment()->removeAllSearchPaths(); }

    KFEnvironment* environment() { return KFEnvironment::sharedEnvironment(); }
    // A result equal to the name means that nothing was found; tests below use this as their sign
    // of a miss.
    std::string resolve(const char* name) { return text(environment()->pathForResource(name)); }

    TemporaryFolder folder;
};

TEST_F(KFEnvironmentTest, ResolvesThroughPlainAndRecursiveSearchPaths) {
    std::string a = folder.makeFolder("A");
    std::string b = folder.makeFolder("B");
    folder.write("A/shared.png", "a");
    folder.write("B/shared.png", "b");
    folder.write("B/x/y/deep.png", "d");
    folder.write("B/only.png", "o");
    // The path added first wins: shared.png lies in both folders and is taken from A.
    environment()->addSearchPath(a.c_str());
    // The ** ending carries the search into subfolders, so deep.png is found below x/y. Its longer
    // name x/y/deep.png works too, as a path relative to B.
    environment()->addSearchPath((b + "**").c_str());
    struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"shared.png", a + "/shared.png"},     {"deep.png", b + "/x/y/deep.png"},
        {"only.png", b + "/only.png"},         {"nowhere.png", "nowhere.png"},
        {"x/y/deep.png", b + "/x/y/deep.png"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(resolve(row.name), row.expected) << row.name;
    }
}

// Serves one file below a folder that holds nothing on disk, as a mounted bundle does.
class OneFileExtension : public KFFileSystemExtension {
public:
    explicit OneFileExtension(const std::string& path) : mPath(path) {}
    // Compares the whole path, so claiming one file does not claim its folder or its neighbours.
    bool handlesPath(const KFString& path) override { return text(path) == mPath; }
    bool fileExists(const KFString& path) override { return text(path) == mPath; }

private:
    std::string mPath;
};

TEST_F(KFEnvironmentTest, FilesServedByAnExtensionAreFound) {
    std::string bundle = folder.makeFolder("Bundle");
    OneFileExtension* extension = new OneFileExtension(bundle + "/packed.png");
    // The shared file system keeps its extensions for the whole run; this one serves only a
    // path inside this test's own temporary folder.
    KFFileSystem::sharedFileSystem()->addExtension(extension);
    // Gives up the test's own reference; the file system still has to hold the extension for the
    // look-ups that follow.
    extension->release();
    environment()->addSearchPath(bundle.c_str());
    EXPECT_EQ(resolve("packed.png"), bundle + "/packed.png");
    // Same folder, but a name the extension does not serve, so the search ends in a miss.
    EXPECT_EQ(resolve("loose.png"), "loose.png");
}

TEST_F(KFEnvironmentTest, PlainSearchPathDoesNotLookIntoSubfolders) {
    std::string a = folder.makeFolder("A");
    folder.write("A/sub/deep.png", "d");
    environment()->addSearchPath(a.c_str());
    // Without the ** ending the search stays in the folder itself, and the name comes back as it
    // was asked.
    EXPECT_EQ(resolve("deep.png"), "deep.png");
}

// A resource folder split into the game's files and the engine's answers every name by its
// plain name: the folder's own file first, then the game's, then the engine's; a folder of
// another name inside it stays out of the search.
TEST_F(KFEnvironmentTest, TheGameAndEnginePartsOfASearchPathAreSearchedGameFirst) {
    std::string root = folder.makeFolder("resources");
    folder.write("resources/engine/kvx_0001_v.shader", "e");
    // Lies in both parts, so the answer depends on their order alone.
    folder.write("resources/engine/KUMenu.png", "e");
    folder.write("resources/game/KUMenu.png", "g");
    folder.write("resources/game/MainMenu.kinterface", "g");
    folder.write("resources/game/shaders/water.shader", "g");
    folder.write("resources/Manifest.plist", "r");
    folder.write("resources/game/Manifest.plist", "g");
    folder.write("resources/other/hidden.png", "o");
    // There is no ** here: game and engine are looked into even under a plain path, while other is
    // treated like an ordinary subfolder.
    environment()->addSearchPath(root.c_str());
    struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"kvx_0001_v.shader", root + "/engine/kvx_0001_v.shader"},
        {"MainMenu.kinterface", root + "/game/MainMenu.kinterface"},
        {"shaders/water.shader", root + "/game/shaders/water.shader"},
        {"KUMenu.png", root + "/game/KUMenu.png"},
        {"Manifest.plist", root + "/Manifest.plist"},
        {"hidden.png", "hidden.png"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(resolve(row.name), row.expected) << row.name;
    }
}

TEST_F(KFEnvironmentTest, RecursiveSearchPrefersTheFolderItselfThenGoesDepthFirst) {
    std::string root = folder.makeFolder("R");
    folder.write("R/a/inner/f.txt", "1");
    folder.write("R/b/f.txt", "2");
    environment()->addSearchPath((root + "**").c_str());
    EXPECT_EQ(resolve("f.txt"), root + "/a/inner/f.txt")
        << "the first subfolder is searched to the bottom first";
    folder.write("R/f.txt", "0");
    // The answer for f.txt is already cached and would hide the file just written. Adding a path,
    // even one that does not exist, empties the cache, so the next look-up searches again and
    // finds the folder's own file ahead of those below it.
    environment()->addSearchPath("/nonexistent-kvx-folder");
    EXPECT_EQ(resolve("f.txt"), root + "/f.txt");
}

TEST_F(KFEnvironmentTest, HiddenFoldersAreNeverSearched) {
    std::string root = folder.makeFolder("R");
    folder.write("R/.git/secret.txt", "s");
    folder.write("R/.cache/deep/also.txt", "s");
    // Even a recursive path skips a folder whose name starts with a dot, together with what lies
    // below it: also.txt is one level further down and is still not found.
    environment()->addSearchPath((root + "**").c_str());
    EXPECT_EQ(resolve("secret.txt"), "secret.txt");
    EXPECT_EQ(resolve("also.txt"), "also.txt");
}

TEST_F(KFEnvironmentTest, AFolderLinkedIntoItselfEndsTheSearch) {
    std::string root = folder.makeFolder("R");
    // The link leads from R back to R, so a search that followed it without a limit would go
    // through loop/loop/loop and so on without end.
    ASSERT_EQ(symlink(root.c_str(), (root + "/loop").c_str()), 0);
    folder.write("R/z/found.txt", "f");
    environment()->addSearchPath((root + "**").c_str());
    // A missing name makes the search go through the whole tree, which is where an endless descent
    // would show.
    EXPECT_EQ(resolve("nowhere.txt"), "nowhere.txt");
    // Just the start of the path is compared, because the same file can be reached directly
    // through z or by way of loop.
    EXPECT_EQ(resolve("found.txt").substr(0, root.size()), root);
}

// A link that cannot be followed is the resource's file, not a resource the game lacks: its
// read fails and is told. A resource found and gone when read is a failed read too, and so is a
// read of a name found nowhere (the game reads what it needs), while a path no lookup gave
// stays a quiet miss.
class RecordingListener : public KFFileSystemListener {
public:
    void fileSystemDidWrite(KFFileSystem*, const KFString&) override {}
    void fileSystemDidRead(KFFileSystem*, const KFString&, KFData*) override {}
    void fileSystemError(KFFileSystem*, const KFString& path, u32 code, bool, KFDictionary*) override {
        // One string per error, the path and then the code, so that a row can check both at once.
        reports.push_back(text(path) + " " + std::to_string(code));
    }
    std::vector<std::string> reports;
};

TEST_F(KFEnvironmentTest, ALinkThatLeadsNowhereOrAFileGoneSinceItWasFoundFailsItsRead) {
    std::string a = folder.makeFolder("A");
    // The link names itself, so following it can never reach a file.
    ASSERT_EQ(symlink("Loop.kinterface", (a + "/Loop.kinterface").c_str()), 0);
    // The link is sound in itself, but no Target.png is created in A for it to lead to.
    ASSERT_EQ(symlink("Target.png", (a + "/Dangling.png").c_str()), 0);
    folder.write("A/Gone.plist", "<plist/>");
    environment()->addSearchPath(a.c_str());
    struct Row {
        const char* name;
        std::string path;
        bool found;
        const char* code; // reported on a read; null for none
    };
    const Row rows[] = {
        {"Loop.kinterface", a + "/Loop.kinterface", true, "2"},
        {"Dangling.png", a + "/Dangling.png", true, "2"},
        {"Gone.plist", a + "/Gone.plist", true, "2"},
        {"Never.plist", "Never.plist", false, "2"},
    };
    // All names are resolved while Gone.plist still exists, so that its path is in the cache
    // before the file is removed.
    for (const Row& row : rows)
        EXPECT_EQ(resolve(row.name), row.path) << row.name;
    // The cached path outlives the file: the name still resolves, and it is the read that has to
    // fail.
    ASSERT_EQ(unlink((a + "/Gone.plist").c_str()), 0);
    RecordingListener listener;
    KFFileSystem* files = KFFileSystem::sharedFileSystem();
    files->addListener(&listener);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        listener.reports.clear();
        KFData* data = files->readFile(environment()->pathForResource(row.name), false, nullptr);
        EXPECT_EQ(data, nullptr);
        // This question takes the resolved path and the next one takes the name asked for. For
        // Never.plist the two are the same text, since a miss returns the name.
        EXPECT_EQ(environment()->wasFoundAsResource(row.path.c_str()), row.found);
        EXPECT_EQ(environment()->wasLookedUpAndMissing(row.name), !row.found);
        if (row.code) {
            ASSERT_EQ(listener.reports.size(), 1u);
            EXPECT_EQ(listener.reports[0], row.path + " " + row.code);
        } else {
            EXPECT_TRUE(listener.reports.empty());
        }
    }
    listener.reports.clear();
    // The folder is a search path, but this file was never resolved through the environment, so
    // its failed read is not reported.
    EXPECT_EQ(files->readFile((a + "/NeverLookedUp.plist").c_str(), false, nullptr), nullptr);
    EXPECT_TRUE(listener.reports.empty());
    // The listener lives on this test's stack, while the file system goes on after it, so it must
    // be taken off before the test returns.
    files->removeListener(&listener);
}

// Below the listed resource folder a missing name's candidates are judged from their folders'
// listings, with no look-up each for a link that cannot be followed; such links are still the
// resource's file.
TEST_F(KFEnvironmentTest, CandidatesBelowTheListedFolderAreJudgedFromTheListings) {
    std::string a = folder.makeFolder("A");
    folder.makeFolder("A/game");
    ASSERT_EQ(symlink("Target.png", (a + "/game/Dangling.png").c_str()), 0);
    folder.write("A/engine/Frame.png", "f");
    KFFolderListingCache* listings = KFFolderListingCache::sharedCache();
    // The listing cache serves the whole run, so its root is remembered here and set back once the
    // measurements are taken.
    KFString resources = listings->root();
    listings->setRoot(KFString(a.c_str()));
    // This folder is never created. It is searched ahead of A, so missing names have candidates in
    // a place that does not exist as well as in one that does.
    environment()->addSearchPath((a + "/Bundle/Resources_Orchestral").c_str());
    environment()->addSearchPath(a.c_str());
    struct Row {
        const char* name;
        std::string path;
        bool missing;
    };
    // The found ones first: by then every folder searched is listed.
    const Row rows[] = {
        {"Dangling.png", a + "/game/Dangling.png", false},
        {"Frame.png", a + "/engine/Frame.png", false},
        {"Missing.png", "Missing.png", true},
        {"Other.lua", "Other.lua", true},
    };
    std::vector<std::string> found;
    u64 missingLookUps = 0;
    for (const Row& row : rows) {
        u64 before = KFPlatform::fileLookupCount();
        found.push_back(resolve(row.name));
        // Look-ups are added up for the missing names alone; the earlier rows may still cost some
        // while the folders are being listed.
        if (row.missing)
            missingLookUps += KFPlatform::fileLookupCount() - before;
    }
    // Read before the root is set back, so that the number belongs to the listings made under this
    // test's root.
    u32 folders = listings->listedFolderCount();
    listings->setRoot(resources);
    for (size_t i = 0; i < found.size(); i++)
        EXPECT_EQ(found[i], rows[i].path) << rows[i].name;
    EXPECT_EQ(folders, 6u);
    EXPECT_EQ(missingLookUps, 0u);
}

TEST_F(KFEnvironmentTest, LeadingDotSlashSharesTheCacheEntry) {
    std::string a = folder.makeFolder("A");
    folder.write("A/icon.png", "i");
    environment()->addSearchPath(a.c_str());
    EXPECT_EQ(resolve("./icon.png"), a + "/icon.png");
    // The leading ./ is dropped before the name is stored. Were it kept, the second spelling would
    // add an entry and the count would reach 2.
    EXPECT_EQ(environment()->cachedPathCount(), 1u);
    EXPECT_EQ(resolve("icon.png"), a + "/icon.png");
    EXPECT_EQ(environment()->cachedPathCount(), 1u);
}

TEST_F(KFEnvironmentTest, NotFoundIsCachedUntilTheSearchPathsChange) {
    std::string a = folder.makeFolder("A");
    environment()->addSearchPath(a.c_str());
    EXPECT_EQ(resolve("late.png"), "late.png");
    // The file appears after the miss was stored, so the next look-up shows whether the cache or
    // the disk answers.
    folder.write("A/late.png", "l");
    EXPECT_EQ(resolve("late.png"), "late.png") << "the cached answer stands";

    // B is empty; adding it matters because it clears the cache, after which the file in A is
    // found.
    environment()->addSearchPath(folder.makeFolder("B").c_str());
    EXPECT_EQ(environment()->cachedPathCount(), 0u);
    EXPECT_EQ(resolve("late.png"), a + "/late.png");

    environment()->removeAllSearchPaths();
    EXPECT_EQ(environment()->cachedPathCount(), 0u);
    EXPECT_EQ(environment()->searchPaths().count(), 0u);
    // The file is still in A, but with no search path left there is nowhere to look for it.
    EXPECT_EQ(resolve("late.png"), "late.png");
}

TEST_F(KFEnvironmentTest, ResolutionUsesTheExactCaseOfTheName) {
    std::string a = folder.makeFolder("A");
    folder.write("A/Hero.png", "h");
    environment()->addSearchPath(a.c_str());
    EXPECT_EQ(resolve("Hero.png"), a + "/Hero.png");
    // Where a disk ignores case, an existence check alone would accept this name, so the spelling
    // itself has to match.
    EXPECT_EQ(resolve("hero.png"), "hero.png");
}

TEST_F(KFEnvironmentTest, ScaledNamesAreNeverAskedFor) {
    std::string a = folder.makeFolder("A");
    folder.write("A/button@2x.png", "2");
    folder.write("A/button.png", "1");
    environment()->addSearchPath(a.c_str());
    // The @2x file lies beside this one and is passed over. The content scale is 1, and at that
    // scale the table in the next test leaves a name as it is.
    EXPECT_EQ(resolve("button.png"), a + "/button.png");
    EXPECT_EQ(environment()->contentScale(), 1u);
}

TEST(KFEnvironment, ScaledResourceNameTable) {
    struct {
        const char* name;
        u32 scale;
        const char* expected;
    } cases[] = {
        {"button.png", 1, "button.png"},
        {"button.png", 2, "button@2x.png"},
        {"ui/button.png", 3, "ui/button@3x.png"},
        {"archive.tar.gz", 2, "archive.tar@2x.gz"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(text(scaledResourceName(row.name, row.scale)), row.expected) << row.name;
    }
}

TEST_F(KFEnvironmentTest, NamesThatLeaveTheGameFoldersAreRefused) {
    std::string a = folder.makeFolder("A/inner");
    folder.write("A/secret.txt", "s");
    environment()->addSearchPath(a.c_str());
    std::string library = text(environment()->libraryPath());
    // Two dots count only as a whole path part, so ..hidden.txt and a..b/c.png pass. Backslashes
    // separate parts as slashes do. An absolute path is accepted below the library or resource
    // folder, and the match has to end at a part's boundary: the library path with an X added is a
    // different folder and is refused.
    struct {
        std::string name;
        bool allowed;
    } cases[] = {
        {"../secret.txt", false},
        {"sub/../../secret.txt", false},
        {"sub\\..\\..\\secret.txt", false},
        {"..", false},
        {"/etc/passwd", false},
        {"\\etc\\passwd", false},
        {"C:\\saves\\a.sav", false},
        {"~/.ssh/id_rsa", false},
        {library + "/../outside", false},
        {library + "X/file", false},
        {"..hidden.txt", true},
        {"a..b/c.png", true},
        {"plain.png", true},
        {library + "/save.plist", true},
        {text(environment()->resourcePath()) + "/ui/menu.kinterface", true},
    };
    for (const auto& row : cases) {
        // The check of the name and the resolver have to agree on each row, so a change to one
        // rule must reach both.
        EXPECT_EQ(KFEnvironment::isContainedResourceName(row.name.c_str()), row.allowed) << row.name;
        KFString resolved = environment()->pathForResource(row.name.c_str());
        if (row.allowed) {
            // An allowed name need not exist; a miss still gives the name back, which is not null.
            EXPECT_FALSE(resolved.isNull()) << row.name;
        } else {
            EXPECT_TRUE(resolved.isNull()) << row.name << " resolved to " << text(resolved);
        }
    }
    // The five allowed rows leave one entry each, and the ten refused rows leave none.
    EXPECT_EQ(environment()->cachedPathCount(), 5u) << "refused names are not cached";
}

TEST_F(KFEnvironmentTest, AbsolutePathInsideTheLibraryResolvesToItself) {
    std::string save = text(environment()->libraryPath()) + "/slot1.sav";
    environment()->addSearchPath(folder.path().c_str());
    // An absolute path is returned as it stands and is not joined to the search path added above.
    EXPECT_EQ(resolve(save.c_str()), save);
}

// Asked for ever new names that are not there (a script importing made-up modules, a map naming
// sprites it lacks), the cache keeps at most its cap of names, forgetting the least recently
// asked: a name in steady use stays cached and found, and every answer stays right.
TEST_F(KFEnvironmentTest, RemembersAtMostItsCapOfNamesWhateverNamesAreAsked) {
    std::string a = folder.makeFolder("A");
    folder.write("A/Elder.ksprite", "e");
    environment()->addSearchPath(a.c_str());
    const u32 cap = KFEnvironment::MaximumCachedNames;
    u32 mostCached = 0;
    u32 wrongAnswers = 0;
    std::string name;
    // Three times the cap of new names, so the cache has to push out old entries for about two
    // thirds of the loop.
    for (u32 i = 0; i < cap * 3; i++) {
        name = "Missing" + std::to_string(i) + ".ksprite";
        wrongAnswers += resolve(name.c_str()) != name;
        // Asking again at each 64th name keeps Elder.ksprite recent. At most 64 new names come
        // between two asks, so it can stay cached only if the cap is above 64.
        if (i % 64 == 0) {
            wrongAnswers += resolve("Elder.ksprite") != a + "/Elder.ksprite";
        }
        // Measured on each pass, since a count taken at the end would miss a moment when the cache
        // held too many.
        mostCached = std::max(mostCached, environment()->cachedPathCount());
    }
    EXPECT_EQ(wrongAnswers, 0u);
    // Equality checks both sides: the cache fills up to its cap and does not go past it.
    EXPECT_EQ(mostCached, cap);
    EXPECT_TRUE(environment()->wasLookedUpAndMissing(name.c_str()));
    EXPECT_FALSE(environment()->wasLookedUpAndMissing("Missing0.ksprite")) << "the oldest name is forgotten";
    EXPECT_TRUE(environment()->wasFoundAsResource((a + "/Elder.ksprite").c_str()));
    // The path alone would be right after a fresh search too; the count of platform look-ups tells
    // a cached answer from a new one.
    u64 before = KFPlatform::fileLookupCount();
    EXPECT_EQ(resolve("Elder.ksprite"), a + "/Elder.ksprite");
    EXPECT_EQ(KFPlatform::fileLookupCount() - before, 0u) << "the name in steady use stayed cached";
}

TEST_F(KFEnvironmentTest, WorkerThreadsResolveAlongsideTheMainThread) {
    std::string a = folder.makeFolder("A");
    const int kNames = 24;
    for (int i = 0; i < kNames; i++) {
        folder.write("A/f" + std::to_string(i) + ".png", "x");
    }
    environment()->addSearchPath(a.c_str());
    // Worker threads count wrong answers here instead of asserting, and the test judges the total
    // once they have finished. It is atomic because several threads may add to it at the same
    // moment.
    std::atomic<int> wrong{0};
    auto work = [&]() {
        for (int round = 0; round < 40; round++) {
            // The last four names, f24 to f27, have no file, so hits and misses are stored and
            // read at the same time.
            for (int i = 0; i < kNames + 4; i++) {
                std::string name = "f" + std::to_string(i) + ".png";
                std::string expected = i < kNames ? a + "/" + name : name;
                if (text(environment()->pathForResource(name.c_str())) != expected) {
                    wrong++;
                }
            }
        }
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; t++) {
        workers.emplace_back(work);
    }
    // The main thread does the same work beside the four workers, which makes 5 * 40 * 28 = 5600
    // look-ups in all.
    work();
    // The workers use the shared environment and this test's local variables, so all must end
    // before the totals are read and TearDown clears the search paths.
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    // Threads that ask for the same name at once must end up sharing one entry, so 28 names give
    // 28.
    EXPECT_EQ(environment()->cachedPathCount(), (u32)(kNames + 4));
}

TEST(KFEnvironment, DeviceIdiomIsAskedOnceAndIsATablet) {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    // Other tests may ask the platform directly, so count only what the environment adds.
    u32 before = KFPlatform::idiomQueryCount();
    u32 first = environment->deviceIdiom();
    u32 queries = KFPlatform::idiomQueryCount();
    EXPECT_EQ(environment->deviceIdiom(), first);
    EXPECT_EQ(environment->deviceIdiom(), first);
    EXPECT_EQ(KFPlatform::idiomQueryCount(), queries);
    // The difference is 0 if the environment had already asked before this test, and 1 if the
    // first call here made it ask.
    EXPECT_LE(queries - before, 1u);
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(environment->minimumControlHeight(), 44.0f);
}

TEST(KFEnvironment, PlatformNamesByCode) {
    struct {
        u32 code;
        const char* name;
    } cases[] = {
        {0, "Unknown"},      {1, "iOS"},      {3, "iOS"},        {4, "Android"},  {7, "Linux"},
        {8, "Linux"},        {11, "PSVita"},  {14, "NX"},        {19, "AppleTV"}, {20, "TI84"},
        {22, "Commodore64"}, {23, "Unknown"}, {1000, "Unknown"},
    };
    // Several codes may share a name, as 1 and 3 do for iOS and 7 and 8 for Linux. A code without
    // a name, such as 23 or 1000, gives Unknown instead of a null string.
    for (const auto& row : cases) {
        EXPECT_EQ(text(KFEnvironment::platformNameForCode(row.code)), row.name) << row.code;
    }
    EXPECT_EQ(KFEnvironment::sharedEnvironment()->platform(), 3u);
    EXPECT_EQ(text(KFEnvironment::sharedEnvironment()->platformName()), "iOS");
}

TEST(KFEnvironment, StartsAsKolvexAndKeepsTheStepTime) {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    EXPECT_EQ(text(environment->applicationName()), "Kolvex");
    environment->setApplicationName("Kolvex Demo");
    EXPECT_EQ(text(environment->applicationName()), "Kolvex Demo");
    // Puts the shared name back, since the first check of this test expects it when the tests are
    // repeated in one process.
    environment->setApplicationName("Kolvex");
    environment->setDeltaTime(0.25f);
    EXPECT_EQ(environment->deltaTime(), 0.25f);
    double now = environment->currentTime();
    // A clock that counts from a later start, or from when the machine was switched on, gives a
    // smaller number and fails here.
    EXPECT_GT(now, 1.7e9) << "seconds since 1970, not since another epoch";
}

TEST(KFEnvironment, FoldersComeFromThePlatform) {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    // KVX_LIBRARY_DIR and KVX_DOCUMENTS_DIR must be set before the run: getenv gives null for an
    // unset variable, and a std::string cannot be compared with null.
    EXPECT_EQ(text(environment->libraryPath()), getenv("KVX_LIBRARY_DIR"));
    EXPECT_EQ(text(environment->documentsPath()), getenv("KVX_DOCUMENTS_DIR"));
    EXPECT_EQ(text(environment->resourcePath()), text(KFPlatform::sharedPlatform()->resourceDirectory()));
}

TEST(KFEnvironment, PathsUnderTheGameFoldersCountAsAbsolute) {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    KFString inLibrary = environment->libraryPath().stringByAppendingPathComponent("a.sav");
    KFString inResources = environment->resourcePath().stringByAppendingPathComponent("x.png");
    // This test creates neither file, so the answer should not depend on their being on disk.
    EXPECT_TRUE(inLibrary.isAbsolutePath("."));
    EXPECT_TRUE(inResources.isAbsolutePath("."));
    EXPECT_FALSE(KFString("relative/x.png").isAbsolutePath("."));
}

TEST_F(KFEnvironmentTest, FileExistsAndRemoveFileGoThroughTheFileSystem) {
    std::string file = folder.write("Game.sav", "s");
    // Starts out true so that the false expected below proves that the call wrote to it.
    bool isDirectory = true;
    EXPECT_TRUE(environment()->fileExists(file.c_str(), &isDirectory));
    EXPECT_FALSE(isDirectory);
    // Differs from the written file in one capital, so existence follows the exact case as well.
    // Null is passed where the caller does not need to know about folders.
    EXPECT_FALSE(environment()->fileExists(folder.file("game.sav").c_str(), nullptr));
    EXPECT_TRUE(environment()->removeFile(file.c_str()));
    EXPECT_FALSE(pathExists(file));
}

} // namespace
