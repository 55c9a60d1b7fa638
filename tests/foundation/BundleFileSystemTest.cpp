// Resource bundles: the key of a path, reading a file's bytes by offset and size from the
// bundle file, entries that lie outside the file, and both bundle kinds mounted on the
// shared file system.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "foundation/BundleFileSystem.h"
#include "foundation/CachedBundleFileSystem.h"
#include "foundation/KFBinaryPropertyList.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFPropertyList.h"
#include "support/PropertyListTestSupport.h"

using namespace plisttest;

namespace {

// Joins a relative path to the folder the environment reports, so the tests hold wherever the
// resources lie. The result is the kind of absolute path a bundle turns back into a key.
KFString resourcePath(const std::string& relative) {
    return KFEnvironment::sharedEnvironment()->resourcePath().stringByAppendingPathComponent(
        relative.c_str());
}

KFString fixture(const char* name) {
    return KFString(fixturePath(name).c_str());
}

// Writes the bytes to a new file and returns its path. mkstemp puts the real name over the X's in
// place, hence the local array and not a string literal. The caller unlinks the file.
std::string temporaryFile(const std::string& bytes) {
    char path[] = "/tmp/kvx-bundle-XXXXXX";
    int descriptor = mkstemp(path);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a string can't do.
    EXPECT_GE(descriptor, 0);
    EXPECT_EQ(write(descriptor, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(descriptor);
    return path;
}

// An index entry for a binary bundle. The numbers are signed so that a test can give an offset
// such as -5.
KFObject* place(int offset, int size) {
    return dict({{"offset", new KFNumber(offset)}, {"size", new KFNumber(size)}});
}

} // namespace

// Under the resource folder the key is the rest of the path, with no leading separator. Elsewhere
// it is the last component alone, and a backslash separates too: "C:\\games\\title.png" gives
// "title.png".
TEST(BundleFileSystem, KeysAreTheSameWhetherOrNotTheResourceFolderEndsInASeparator) {
    struct Case {
        const char* path;
        const char* resources;
        const char* key;
    } cases[] = {
        {"/game/R/Bundle/bundleMain/Images/title.png", "/game/R", "Bundle/bundleMain/Images/title.png"},
        {"/game/R/Bundle/bundleMain/Images/title.png", "/game/R/", "Bundle/bundleMain/Images/title.png"},
        {"/elsewhere/Images/title.png", "/game/R", "title.png"},
        {"C:\\games\\title.png", "/game/R", "title.png"},
        {"/game/R/readme.txt", "/game/R", "readme.txt"},
    };
    for (const Case& row : cases) {
        KFString key = BundleFileSystem::relativePath(row.path, row.resources);
        EXPECT_EQ(std::string(key.cString()), row.key) << row.path << " in " << row.resources;
    }
}

TEST(BundleFileSystem, ReadsEachFileFromTheIndexOfABinaryBundle) {
    // With a null index the bundle takes the index from its own file.
    Ref<BundleFileSystem> bundle(BundleFileSystem::fileSystemWithPath(fixture("bundle.kbundle"), nullptr));
    ASSERT_TRUE(bundle);
    struct Case {
        const char* key;
        std::string bytes;
    } cases[] = {
        {"Bundle/bundleMain/Images/title.png", "\x89PNG title bytes"},
        {"Bundle/bundleMain/Data/items.plist", "<items/>"},
        {"readme.txt", "sixteen bytes!!!"},
    };
    for (const Case& row : cases) {
        KFString path = resourcePath(row.key);
        EXPECT_TRUE(bundle->handlesPath(path)) << row.key;
        EXPECT_TRUE(bundle->fileExists(path)) << row.key;
        Ref<KFData> data(bundle->readFile(path));
        EXPECT_EQ(content(data.get()), row.bytes) << row.key;
    }
    EXPECT_FALSE(bundle->fileExists(resourcePath("Bundle/missing.png")));
    EXPECT_EQ(bundle->readFile(resourcePath("Bundle/missing.png")), nullptr);
    // By the rule for paths elsewhere, this one's key would be "readme.txt", which the bundle
    // holds. It is still refused, so a matching key is not enough: the path must lie under the
    // resource folder.
    EXPECT_FALSE(bundle->handlesPath("/somewhere/else/readme.txt"));
    EXPECT_EQ(std::string(bundle->bundleName().cString()), "bundle.kbundle");
    EXPECT_EQ(std::string(bundle->className().cString()), "BundleFileSystem");
    EXPECT_EQ(bundle->lastModifiedTime(resourcePath("readme.txt")), 0.0);
}

TEST(BundleFileSystem, ReturnsExactlyTheIndexedBytesOfTheBundleFile) {
    // Dots fill the file around the sixteen marked bytes, so a read that starts early or ends late
    // shows a dot in the result.
    std::string bytes(1100, '.');
    bytes.replace(1000, 16, "0123456789abcdef");
    std::string path = temporaryFile(bytes);
    // One good entry and three bad ones. The file has 1100 bytes: 1000 + 16 = 1016 fits, 1090 + 16
    // = 1106 runs past the end, -5 starts before it, and the last is a string where a dictionary
    // belongs.
    Ref<KFObject> index(dict({{"Data/exact.bin", place(1000, 16)},
                              {"Data/beyond.bin", place(1090, 16)},
                              {"Data/negative.bin", place(-5, 4)},
                              {"Data/notaplace.bin", str("x")}}));
    // The index is passed in, so the file itself can be plain filler and need not hold a property
    // list.
    Ref<BundleFileSystem> bundle(BundleFileSystem::fileSystemWithPath(
        KFString(path.c_str()), static_cast<KFDictionary*>(index.get())));
    ASSERT_TRUE(bundle);
    Ref<KFData> exact(bundle->readFile(resourcePath("Data/exact.bin")));
    EXPECT_EQ(content(exact.get()), "0123456789abcdef");
    for (const char* missing : {"Data/beyond.bin", "Data/negative.bin", "Data/notaplace.bin"}) {
        EXPECT_FALSE(bundle->fileExists(resourcePath(missing))) << missing;
        EXPECT_EQ(bundle->readFile(resourcePath(missing)), nullptr) << missing;
    }

    // A bundle cut short after mounting: the short read counts as missing.
    truncate(path.c_str(), 1010);
    // Of bytes 1000 to 1015 only the first ten are left, and the result is null, not ten bytes.
    // The same read worked above, so the bytes come from the file at each call.
    EXPECT_EQ(bundle->readFile(resourcePath("Data/exact.bin")), nullptr);
    unlink(path.c_str());
}

// One bad entry does not spoil the bundle: it mounts, and its good entry still reads.
TEST(BundleFileSystem, EntriesWhoseBytesLieOutsideTheFileAreMissing) {
    Ref<BundleFileSystem> bundle(
        BundleFileSystem::fileSystemWithPath(fixture("broken_bundle_entry_beyond_end.kbundle"), nullptr));
    ASSERT_TRUE(bundle);
    Ref<KFData> good(bundle->readFile(resourcePath("good.txt")));
    EXPECT_EQ(content(good.get()), "GOOD");
    EXPECT_FALSE(bundle->fileExists(resourcePath("bad.txt")));
}

TEST(BundleFileSystem, UnreadableBundlesGiveNoExtension) {
    // A well-formed property list, so it is the array at the root, where a dictionary is needed,
    // that gets the file refused.
    Ref<KFObject> arrayRoot(arr({bytes("x")}));
    Ref<KFData> arrayBytes(binaryDataWithPropertyList(arrayRoot.get()));
    std::string arrayPath = temporaryFile(content(arrayBytes.get()));
    EXPECT_EQ(BundleFileSystem::fileSystemWithPath(KFString(arrayPath.c_str()), nullptr), nullptr);
    EXPECT_EQ(BundleFileSystem::fileSystemWithPath(fixture("broken_truncated.plist"), nullptr), nullptr);
    // With a usable index given, only the absent bundle file can be the reason for the null.
    Ref<KFObject> index(dict({{"a", place(0, 1)}}));
    EXPECT_EQ(BundleFileSystem::fileSystemWithPath(fixture("no-such.kbundle"),
                                                   static_cast<KFDictionary*>(index.get())),
              nullptr);
    EXPECT_EQ(CachedBundleFileSystem::fileSystemWithPath(KFString(arrayPath.c_str())), nullptr);
    unlink(arrayPath.c_str());
}

TEST(BundleFileSystem, MountedBundlesAnswerTheSharedFileSystemAndWritesFallThrough) {
    KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
    BundleFileSystem* bundle = BundleFileSystem::fileSystemWithPath(fixture("bundle.kbundle"), nullptr);
    CachedBundleFileSystem* cached = CachedBundleFileSystem::fileSystemWithPath(fixture("bundle.kbundle"));
    ASSERT_TRUE(bundle && cached);
    // The order of mounting matters: the write below must be offered to the on-demand bundle first
    // and then reach the cached one.
    fileSystem->addExtension(bundle);
    fileSystem->addExtension(cached);
    // The file system keeps its own reference to each extension, which is why both pointers can
    // still be used below.
    bundle->release();
    cached->release();

    KFString title = resourcePath("Bundle/bundleMain/Images/title.png");
    Ref<KFData> read(fileSystem->readFile(title, false, nullptr));
    EXPECT_EQ(content(read.get()), "\x89PNG title bytes");

    KFFileHandle* handle = fileSystem->openFile(title, true);
    ASSERT_TRUE(handle);
    char buffer[4];
    EXPECT_EQ(fileSystem->readHandle(handle, buffer, 4), 4u);
    // The buffer has no terminating null, so the length is given.
    EXPECT_EQ(std::string(buffer, 4), "\x89PNG");
    fileSystem->closeHandle(handle);

    // The on-demand bundle refuses writes, so the cached bundle after it takes this one.
    KFString written = resourcePath("Saves/new.txt");
    KFData payload("fresh", 5);
    // Asked directly first, to show that the success on the next line comes from another
    // extension.
    EXPECT_FALSE(bundle->writeFile(&payload, written));
    EXPECT_TRUE(fileSystem->writeFile(&payload, written, false, nullptr));
    EXPECT_TRUE(cached->fileExists(written));
    Ref<KFData> back(fileSystem->readFile(written, false, nullptr));
    EXPECT_EQ(content(back.get()), "fresh");
}

TEST(CachedBundleFileSystem, HoldsTheWholeBundleAndTakesChangesInMemory) {
    // A cached bundle maps each key straight to the file's data, with no offset and size. The
    // string under "Data/name" is not data, so it does not count as a file.
    Ref<KFObject> contents(dict({{"Data/a.txt", bytes("alpha")}, {"Data/name", str("not a file")}}));
    Ref<KFData> xml(dataWithPropertyList(contents.get(), KFPropertyListFormatXML));
    std::string path = temporaryFile(content(xml.get()));
    Ref<CachedBundleFileSystem> bundle(CachedBundleFileSystem::fileSystemWithPath(KFString(path.c_str())));
    ASSERT_TRUE(bundle);
    KFString a = resourcePath("Data/a.txt");
    Ref<KFData> first(bundle->readFile(a));
    // Both results are held until their addresses are compared; had the first been freed, the
    // second could have been given the same address.
    Ref<KFData> second(bundle->readFile(a));
    EXPECT_EQ(content(first.get()), "alpha");
    EXPECT_EQ(content(second.get()), "alpha");
    // Each reader owns its data: readers let it go on their own threads, and reference counts
    // are not atomic.
    EXPECT_NE(first.get(), second.get());
    EXPECT_FALSE(bundle->fileExists(resourcePath("Data/name")));

    KFData replacement("beta", 4);
    EXPECT_TRUE(bundle->writeFile(&replacement, a));
    Ref<KFData> replaced(bundle->readFile(a));
    EXPECT_EQ(content(replaced.get()), "beta");
    // The bundle must hand out its own copy: the replacement lives on this test's stack and would
    // dangle in a bundle that outlived it.
    EXPECT_NE(replaced.get(), &replacement);
    // Writing null data reports success but leaves no file under the key.
    EXPECT_TRUE(bundle->writeFile(nullptr, resourcePath("Data/none")));
    EXPECT_FALSE(bundle->fileExists(resourcePath("Data/none")));

    EXPECT_TRUE(bundle->removeFile(a));
    // The first removal took the key out, so a second finds nothing and says so.
    EXPECT_FALSE(bundle->removeFile(a));
    EXPECT_EQ(bundle->openFile(a), nullptr);
    EXPECT_EQ(std::string(bundle->className().cString()), "CachedBundleFileSystem");
    unlink(path.c_str());
}
