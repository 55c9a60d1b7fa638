// The listings of the resource tree: names found and missing are answered from one listing a
// folder, remembered until something is written below the root, and paths the listing cannot
// vouch for are left to the file system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/KFData.h"
#include "foundation/KFFileSystem_Standard.h"
#include "foundation/KFFolderListingCache.h"
#include "foundation/platform/KFPlatform.h"
#include "support/HoldGate.h"

namespace {

class KFFolderListingCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kvx-listing-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        ASSERT_EQ(mkdir((mRoot + "/game").c_str(), 0755), 0);
        touch("/game/Elder.ksprite");
        touch("/Manifest.plist");
        mCache.setRoot(KFString(mRoot.c_str()));
    }

    void TearDown() override { std::system(("rm -rf '" + mRoot + "'").c_str()); }

    void touch(const std::string& name) {
        FILE* file = fopen((mRoot + name).c_str(), "w");
        ASSERT_NE(file, nullptr);
        fclose(file);
    }

    KFString path(const std::string& name) const { return KFString((mRoot + name).c_str()); }

    std::string mRoot;
    KFFolderListingCache mCache;
};

struct LookUpCase {
    const char* name;
    bool answered;
    bool exists;
    bool isDirectory;
};

TEST_F(KFFolderListingCacheTest, AnswersFromTheListingOrLeavesThePathToTheFileSystem) {
    const LookUpCase cases[] = {
        {"/game/Elder.ksprite", true, true, false},
        {"/game", true, true, true},
        {"/Manifest.plist", true, true, false},
        {"/game/Missing.ksprite", true, false, false},
        // The listing holds names as spelled on disk.
        {"/game/elder.ksprite", true, false, false},
        // Below a folder that is not there: missing, from the one failed listing.
        {"/Bundle/Resources_Orchestral/Elder.ksprite", true, false, false},
        // Not in plain form, or not below the root: the file system's to answer.
        {"/game/../Manifest.plist", false, false, false},
        {"/game/./Elder.ksprite", false, false, false},
        {"//game/Elder.ksprite", false, false, false},
        {"/game/", false, false, false},
        {"", false, false, false},
    };
    for (const LookUpCase& c : cases) {
        bool exists = !c.exists;
        bool isDirectory = !c.isDirectory;
        bool answered = mCache.lookUp(path(c.name), &exists, &isDirectory);
        EXPECT_EQ(answered, c.answered) << c.name;
        if (answered && c.answered) {
            EXPECT_EQ(exists, c.exists) << c.name;
            EXPECT_EQ(isDirectory, c.isDirectory) << c.name;
        }
    }
    bool exists = true;
    EXPECT_FALSE(mCache.lookUp(KFString("/elsewhere/game/Elder.ksprite"), &exists, nullptr));
}

struct LinkCase {
    const char* name;
    bool provesNoLink;
};

TEST_F(KFFolderListingCacheTest, ShowsANameIsNoLinkOnlyWhereItsListingSaysSo) {
    ASSERT_EQ(symlink("Elder.ksprite", (mRoot + "/game/Linked.ksprite").c_str()), 0);
    ASSERT_EQ(symlink("Gone.png", (mRoot + "/game/Dangling.png").c_str()), 0);
    ASSERT_EQ(symlink("Loop.lua", (mRoot + "/game/Loop.lua").c_str()), 0);
    const LinkCase cases[] = {
        {"/game/Elder.ksprite", true},
        {"/game", true},
        {"/game/Missing.ksprite", true},
        {"/Bundle/Resources_Orchestral/Elder.ksprite", true},
        // Links, followable or not, are the file system's to judge.
        {"/game/Linked.ksprite", false},
        {"/game/Dangling.png", false},
        {"/game/Loop.lua", false},
        // Paths the listings do not cover.
        {"/game/../game/Dangling.png", false},
        {"/game/", false},
        {"", false},
    };
    for (const LinkCase& c : cases) {
        EXPECT_EQ(mCache.provesNoLink(path(c.name)), c.provesNoLink) << c.name;
    }
    EXPECT_FALSE(mCache.provesNoLink(KFString("/elsewhere/game/Elder.ksprite")));
}

TEST_F(KFFolderListingCacheTest, ListsEachFolderOnceForEveryName) {
    bool exists = false;
    u64 before = KFPlatform::fileLookupCount();
    for (const char* name : {"/game/Elder.ksprite", "/game/Missing.png", "/game/Elder.ksprite", "/game/Other.lua"}) {
        ASSERT_TRUE(mCache.lookUp(path(name), &exists, nullptr)) << name;
    }
    EXPECT_EQ(KFPlatform::fileLookupCount() - before, 1u);
    EXPECT_EQ(mCache.listedFolderCount(), 1u);
}

TEST_F(KFFolderListingCacheTest, RemembersAListingUntilAWriteBelowTheRootForgetsIt) {
    bool exists = true;
    ASSERT_TRUE(mCache.lookUp(path("/game/New.lua"), &exists, nullptr));
    EXPECT_FALSE(exists);
    // Made behind the cache's back: the listing still answers as it was read.
    touch("/game/New.lua");
    ASSERT_TRUE(mCache.lookUp(path("/game/New.lua"), &exists, nullptr));
    EXPECT_FALSE(exists);
    // A write outside the root keeps the listings.
    mCache.forgetPath(KFString((mRoot + "-other/save1.plist").c_str()));
    EXPECT_EQ(mCache.listedFolderCount(), 1u);
    mCache.forgetPath(path("/game/Another.lua"));
    EXPECT_EQ(mCache.listedFolderCount(), 0u);
    ASSERT_TRUE(mCache.lookUp(path("/game/New.lua"), &exists, nullptr));
    EXPECT_TRUE(exists);
}

TEST_F(KFFolderListingCacheTest, ANewRootForgetsTheListings) {
    bool exists = false;
    ASSERT_TRUE(mCache.lookUp(path("/game/Elder.ksprite"), &exists, nullptr));
    mCache.setRoot(path("/game"));
    EXPECT_EQ(mCache.listedFolderCount(), 0u);
    ASSERT_TRUE(mCache.lookUp(path("/game/Elder.ksprite"), &exists, nullptr));
    EXPECT_TRUE(exists);
    EXPECT_FALSE(mCache.lookUp(path("/Manifest.plist"), &exists, nullptr));
}

// The standard file system's own writes and removals below the listed tree are seen at once by
// its existence test.
TEST_F(KFFolderListingCacheTest, TheFileSystemsWritesAndRemovalsBelowTheRootAreSeen) {
    KFFolderListingCache* shared = KFFolderListingCache::sharedCache();
    KFString resources = shared->root();
    shared->setRoot(KFString(mRoot.c_str()));
    KFFileSystem_Standard files;
    KFString file = path("/game/Written.plist");
    bool before = files.backendFileExists(file, nullptr);
    KFData data("x", 1);
    u32 code = 0;
    bool written = files.backendWriteFile(&data, file, &code);
    bool afterWriting = files.backendFileExists(file, nullptr);
    bool removed = files.backendRemoveFile(file, &code);
    bool afterRemoving = files.backendFileExists(file, nullptr);
    bool answeredFromListings = shared->listedFolderCount() > 0;
    shared->setRoot(resources);
    EXPECT_FALSE(before);
    EXPECT_TRUE(written);
    EXPECT_TRUE(afterWriting);
    EXPECT_TRUE(removed);
    EXPECT_FALSE(afterRemoving);
    EXPECT_TRUE(answeredFromListings);
}

// Asked for ever new missing names (a script importing made-up modules, a map naming sprites
// that are not there), the cache keeps at most its cap of listings, forgetting the least recently
// used: a folder in steady use stays listed, and every answer stays right.
TEST_F(KFFolderListingCacheTest, RemembersAtMostItsCapOfListingsWhateverNamesAreAsked) {
    const u32 cap = KFFolderListingCache::MaximumListedFolders;
    u32 mostListed = 0;
    u32 wrongAnswers = 0;
    for (u32 i = 0; i < cap * 3; i++) {
        bool exists = true;
        std::string missing = "/Missing" + std::to_string(i) + "/Sprite.ksprite";
        bool answered = mCache.lookUp(path(missing), &exists, nullptr);
        wrongAnswers += !answered || exists;
        if (i % 64 == 0) {
            answered = mCache.lookUp(path("/game/Elder.ksprite"), &exists, nullptr);
            wrongAnswers += !answered || !exists;
            answered = mCache.lookUp(path("/game/Missing" + std::to_string(i) + ".ksprite"), &exists, nullptr);
            wrongAnswers += !answered || exists;
        }
        mostListed = std::max(mostListed, mCache.listedFolderCount());
    }
    EXPECT_EQ(wrongAnswers, 0u);
    EXPECT_LE(mostListed, cap);
    EXPECT_EQ(mostListed, cap);
    // The folder asked now and then outlived the flood; the first missing folders did not.
    bool exists = false;
    u64 before = KFPlatform::fileLookupCount();
    ASSERT_TRUE(mCache.lookUp(path("/game/Elder.ksprite"), &exists, nullptr));
    EXPECT_TRUE(exists);
    EXPECT_EQ(KFPlatform::fileLookupCount() - before, 0u);
    ASSERT_TRUE(mCache.lookUp(path("/Missing0/Sprite.ksprite"), &exists, nullptr));
    EXPECT_FALSE(exists);
    EXPECT_EQ(KFPlatform::fileLookupCount() - before, 1u);
}

// Lists one folder only when the test opens the gate: a listing held open on another thread.
class HeldListingCache : public KFFolderListingCache {
public:
    explicit HeldListingCache(const std::string& heldFolder) : mHeldFolder(heldFolder) {}

    HoldGate gate;

protected:
    bool listFolder(const std::string& folder, Listing* listing) override {
        if (folder == mHeldFolder) {
            gate.hold();
        }
        return KFFolderListingCache::listFolder(folder, listing);
    }

private:
    std::string mHeldFolder;
};

// A worker's listing of a slow folder keeps no lookup waiting: names in folders already listed,
// a folder listed meanwhile and the forgetting of every listing all come back while it is held.
// The held listing, read before that forgetting, is not kept.
TEST_F(KFFolderListingCacheTest, ALookupNeverWaitsForAnotherThreadsListing) {
    HeldListingCache cache(mRoot + "/game");
    cache.setRoot(KFString(mRoot.c_str()));
    bool exists = false;
    ASSERT_TRUE(cache.lookUp(path("/Manifest.plist"), &exists, nullptr));
    bool workerExists = false;
    bool workerAnswered = false;
    std::thread worker([&]() { workerAnswered = cache.lookUp(path("/game/Elder.ksprite"), &workerExists, nullptr); });
    ASSERT_TRUE(cache.gate.waitUntilHeld());
    std::thread keeper([&]() { cache.gate.openAfterTheCallsOrTheBound(); });

    bool listedAnswer = cache.lookUp(path("/Manifest.plist"), &exists, nullptr) && exists;
    bool newFolderAnswer = cache.lookUp(path("/Bundle/Elder.ksprite"), &exists, nullptr) && !exists;
    bool noLink = cache.provesNoLink(path("/Manifest.plist"));
    cache.forgetAll();
    u32 listedWhileHeld = cache.listedFolderCount();
    bool stillHeld = cache.gate.callsReturned();
    keeper.join();
    worker.join();
    EXPECT_TRUE(stillHeld) << "a lookup on this thread waited for the worker's listing";
    EXPECT_TRUE(listedAnswer);
    EXPECT_TRUE(newFolderAnswer);
    EXPECT_TRUE(noLink);
    EXPECT_EQ(listedWhileHeld, 0u);
    EXPECT_TRUE(workerAnswered);
    EXPECT_TRUE(workerExists);
    EXPECT_EQ(cache.listedFolderCount(), 0u);
}

// A folder made together with its parents shows at once, the parents included, though each of
// them had been listed as missing: making it forgets every listing it changed, not only its own.
TEST_F(KFFolderListingCacheTest, AFolderMadeWithItsParentsShowsWithThemThroughTheFileSystem) {
    KFFolderListingCache* shared = KFFolderListingCache::sharedCache();
    KFString resources = shared->root();
    shared->setRoot(KFString(mRoot.c_str()));
    KFFileSystem_Standard files;
    struct Row {
        const char* name;
        bool isDirectory;
    };
    const Row rows[] = {
        {"/Made", true},
        {"/Made/Deeper", true},
        {"/Made/Deeper/Deepest", true},
        {"/Made/Deeper/Deepest/Inside.plist", false},
    };
    for (const Row& row : rows) {
        EXPECT_FALSE(files.fileExists(path(row.name), nullptr)) << row.name << " before";
    }
    bool made = files.backendCreateDirectory(path("/Made/Deeper/Deepest"), true);
    KFData data("x", 1);
    bool written = files.writeFile(&data, path("/Made/Deeper/Deepest/Inside.plist"), false, nullptr);
    std::vector<std::string> wrong;
    for (const Row& row : rows) {
        bool isDirectory = !row.isDirectory;
        if (!files.fileExists(path(row.name), &isDirectory) || isDirectory != row.isDirectory) {
            wrong.push_back(row.name);
        }
    }
    bool answeredFromListings = shared->listedFolderCount() > 0;
    shared->setRoot(resources);
    EXPECT_TRUE(made);
    EXPECT_TRUE(written);
    EXPECT_EQ(wrong, std::vector<std::string>{});
    EXPECT_TRUE(answeredFromListings);
}

} // namespace
