// The property-list front end: form recognition on the first bytes, the format numbers,
// loading and writing files, the process-wide cache and its trimming, and the container
// operations that go through it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <string>

#include "foundation/KFBinaryPropertyList.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFPointer.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFPropertyListCacheItem.h"
#include "foundation/KFThreadSafeArray.h"
#include "foundation/KFThreadSafeDictionary.h"
#include "support/PropertyListTestSupport.h"

using namespace plisttest;

namespace {

// A temporary folder removed with its files at the end of the test.
class TemporaryFolder {
public:
    TemporaryFolder() {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kvx-plists-XXXXXX";
        mPath = mkdtemp(pattern) ? pattern : "";
    }
    ~TemporaryFolder() { std::system(("rm -rf '" + mPath + "'").c_str()); }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A failed ASSERT returns from the function it stands in, which therefore has to be void. It ends
// this helper only; the calling test goes on.
void writeBytes(const std::string& path, const std::string& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

} // namespace

TEST(KFPropertyList, RecognisesTheFormByItsFirstBytesOnly) {
    Ref<KFObject> tree(str("x"));
    Ref<KFData> binary(binaryDataWithPropertyList(tree.get()));
    std::string binaryBytes = content(binary.get());
    // The table varies what comes before or in the signature and leaves the rest well formed. One
    // leading space, newline or byte-order mark is enough for a refusal, and "bplist01" keeps the
    // valid body of the binary row with just the eight signature bytes replaced.
    struct Case {
        const char* name;
        std::string bytes;
        bool recognised;
    } cases[] = {
        {"xml", "<?xml version=\"1.0\"?><plist><string>x</string></plist>", true},
        {"space before xml", " <?xml version=\"1.0\"?><plist><string>x</string></plist>", false},
        {"newline before xml", "\n<?xml version=\"1.0\"?><plist><string>x</string></plist>", false},
        {"byte-order mark before xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?><plist><string>x</string></plist>",
         false},
        {"binary", binaryBytes, true},
        {"bplist01", "bplist01" + binaryBytes.substr(8), false},
        {"bplist alone", "bplist", false},
        {"json object", "{\"a\": 1}", true},
        {"json array", "[1, 2]", true},
        {"space before json", " {\"a\": 1}", false},
        {"plain text", "hello", false},
        {"empty", "", false},
    };
    for (const Case& row : cases) {
        Ref<KFData> data(dataWithText(row.bytes));
        Ref<KFObject> read(propertyListWithData(data.get()));
        // Recognition is judged by whether a tree came out, so the recognised rows must also be
        // complete documents.
        EXPECT_EQ(bool(read), row.recognised) << row.name;
    }
    EXPECT_EQ(propertyListWithData(nullptr), nullptr);
}

TEST(KFPropertyList, FormatNumbersChooseTheForm) {
    Ref<KFObject> tree(dict({{"a", arr({integer(1), str("b")})}}));
    // Format 0 is the default and must give exactly the bytes of the XML form.
    Ref<KFData> byDefault(dataWithPropertyList(tree.get(), 0));
    Ref<KFData> xml(dataWithPropertyList(tree.get(), KFPropertyListFormatXML));
    Ref<KFData> binary(dataWithPropertyList(tree.get(), KFPropertyListFormatBinary));
    Ref<KFData> json(dataWithPropertyList(tree.get(), KFPropertyListFormatJSON));
    EXPECT_EQ(content(byDefault.get()), content(xml.get()));
    EXPECT_EQ(content(xml.get()).substr(0, 5), "<?xml");
    EXPECT_EQ(content(binary.get()).substr(0, 8), "bplist00");
    EXPECT_EQ(content(json.get()).substr(0, 1), "{");
    // 4 names no form, so the result is null and not a fallback to the default.
    EXPECT_EQ(dataWithPropertyList(tree.get(), 4), nullptr);
    for (KFData* data : {xml.get(), binary.get()}) {
        Ref<KFObject> read(propertyListWithData(data));
        EXPECT_TRUE(sameTree(tree.get(), read.get()));
    }
}

TEST(KFPropertyList, DictionaryFromDataRefusesOtherRootsAndReleasesThem) {
    Ref<KFData> array(dataWithText("[1, 2]"));
    Ref<KFData> object(dataWithText("{\"a\": 1}"));
    // Taken after both inputs exist, so any difference later comes from objects the readers made
    // and did not let go.
    u32 alive = KFObject::liveObjectCount();
    // The bytes parse well, but the root is an array. The reader has to release the tree it built
    // before it returns null, or the live count below would be higher.
    EXPECT_EQ(dictionaryWithPropertyListData(array.get()), nullptr);
    EXPECT_EQ(KFDictionary::dictionaryWithData(array.get()), nullptr);
    EXPECT_EQ(KFObject::liveObjectCount(), alive);

    Ref<KFDictionary> dictionary(dictionaryWithPropertyListData(object.get()));
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->count(), 1u);
    Ref<KFDictionary> viaClass(KFDictionary::dictionaryWithData(object.get()));
    EXPECT_TRUE(sameTree(dictionary.get(), viaClass.get()));
}

TEST(KFPropertyList, WritesAndReadsFilesInEveryForm) {
    TemporaryFolder folder;
    Ref<KFObject> tree(interopTree());
    for (u32 format : {0u, 1u, 2u}) {
        std::string path = folder.file("tree" + std::to_string(format));
        EXPECT_TRUE(writePropertyList(tree.get(), KFString(path.c_str()), format, false, nullptr)) << format;
        Ref<KFObject> read(propertyListWithFile(KFString(path.c_str()), false));
        EXPECT_TRUE(sameTree(tree.get(), read.get())) << format;
    }
    std::string jsonPath = folder.file("tree.json");
    EXPECT_TRUE(
        writePropertyList(tree.get(), KFString(jsonPath.c_str()), KFPropertyListFormatJSON, false, nullptr));
    // The JSON file is checked only for having a dictionary at its root, not compared with the
    // whole tree as the other forms are.
    Ref<KFObject> json(propertyListWithFile(KFString(jsonPath.c_str()), false));
    EXPECT_TRUE(dynamic_cast<KFDictionary*>(json.get()));
}

TEST(KFPropertyList, NothingIsWrittenWhenTheTreeHasNoBytesInThatForm) {
    TemporaryFolder folder;
    KFPointer pointer(nullptr);
    // The pointer object lives on the stack. The extra retain gives the array a reference of its
    // own to drop, so freeing the tree takes the count from 2 back to 1 and never deletes a local.
    Ref<KFObject> tree(arr({str("a"), (pointer.retain(), &pointer)}));
    std::string path = folder.file("never");
    EXPECT_FALSE(
        writePropertyList(tree.get(), KFString(path.c_str()), KFPropertyListFormatBinary, false, nullptr));
    // An unknown format number is refused like a tree that cannot be written, and neither attempt
    // may leave a file behind.
    EXPECT_FALSE(writePropertyList(tree.get(), KFString(path.c_str()), 9, false, nullptr));
    EXPECT_FALSE(exists(path));
    // Writing does not create missing parent folders, so the call reports failure.
    EXPECT_FALSE(
        writePropertyList(tree.get(), KFString(folder.file("missing/dir/x").c_str()), 1, false, nullptr));
}

TEST(KFPropertyList, ReadsThePlistlibFixturesFromFiles) {
    Ref<KFObject> expected(interopTree());
    for (const char* name : {"interop.xml.plist", "interop.binary.plist"}) {
        Ref<KFObject> read(propertyListWithFile(KFString(fixturePath(name).c_str()), false));
        EXPECT_TRUE(sameTree(expected.get(), read.get())) << name;
    }
    // A file that is not there gives null, the same answer as one that cannot be read as a
    // property list.
    EXPECT_EQ(propertyListWithFile(KFString(fixturePath("no-such-file.plist").c_str()), false), nullptr);
}

TEST(KFPropertyList, BinaryFilesReadThroughAFileStream) {
    Ref<KFObject> expected(interopTree());
    Ref<KFObject> read(
        binaryPropertyListWithFile(KFString(fixturePath("interop.binary.plist").c_str()), false));
    EXPECT_TRUE(sameTree(expected.get(), read.get()));
    EXPECT_EQ(binaryPropertyListWithFile(KFString(fixturePath("absent.plist").c_str()), false), nullptr);
}

TEST(KFPropertyList, DictionaryFileWithAnArrayRootGivesNullAndHoldsNothingWithoutTheCache) {
    TemporaryFolder folder;
    std::string path = folder.file("array.plist");
    Ref<KFObject> array(arr({str("a"), integer(2)}));
    ASSERT_TRUE(writePropertyList(array.get(), KFString(path.c_str()), 0, false, nullptr));

    // Both counters are read after the file is written, so they show only what the two loads leave
    // behind.
    u32 cached = propertyListCacheCount();
    u32 alive = KFObject::liveObjectCount();
    EXPECT_EQ(dictionaryWithPropertyListFile(KFString(path.c_str()), false), nullptr);
    EXPECT_EQ(KFDictionary::dictionaryWithContentsOfFile(KFString(path.c_str()), false), nullptr);
    EXPECT_EQ(KFObject::liveObjectCount(), alive);
    // Loading with the cache flag off must add no entry, even though the file was read and parsed
    // in full.
    EXPECT_EQ(propertyListCacheCount(), cached);

    // With the cache on, the caller still gets null for an array root, yet the parsed array stays
    // cached under its path and a later load can use it.
    EXPECT_EQ(dictionaryWithPropertyListFile(KFString(path.c_str()), true), nullptr);
    // The cache lends this pointer without adding a reference, so it is not put in a Ref, which
    // would release it.
    KFObject* kept = cachedPropertyList(KFString(path.c_str()));
    EXPECT_TRUE(sameTree(array.get(), kept));
}

TEST(KFPropertyList, CachedLoadsShareOneTreeAndIgnoreLaterChangesToTheFile) {
    TemporaryFolder folder;
    std::string path = folder.file("shared.plist");
    writeBytes(path, "{\"v\": 1}");
    Ref<KFObject> first(propertyListWithFile(KFString(path.c_str()), true));
    Ref<KFObject> second(propertyListWithFile(KFString(path.c_str()), true));
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    // One reference each for first, second and the cache itself. The check allows for more holders
    // but not for fewer.
    EXPECT_GE(first->retainCount(), 3);

    // The file changes but its cached tree does not: third must be the very object loaded first,
    // which still holds 1, while the load without the cache reads 2 from the disk. Code that needs
    // a changed file must therefore load it with the flag off.
    writeBytes(path, "{\"v\": 2}");
    Ref<KFDictionary> third(dictionaryWithPropertyListFile(KFString(path.c_str()), true));
    EXPECT_EQ(static_cast<KFObject*>(third.get()), first.get());
    Ref<KFDictionary> fresh(dictionaryWithPropertyListFile(KFString(path.c_str()), false));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->intForKey("v"), 2);
}

TEST(KFPropertyList, CacheTrimsToTheThirtyTwoMostRecentlyUsedPastSixtyFour) {
    // The cache is the process's: names of this run's own, so that a repeat of the test adds
    // new items as the first run did rather than finding its items still cached.
    static int run = 0;
    run++;
    // run is static and needs no capture. In the first run the item "oldest" becomes
    // "/trim1/oldest".
    auto name = [](const char* item) { return KFString::stringWithFormat("/trim%d/%s", run, item); };
    KFString oldest = name("oldest");
    KFString untouched = name("untouched");
    // One tree serves for all the entries, since the cache counts and drops items by path.
    Ref<KFObject> tree(str("t"));
    // Whatever earlier tests left cached, one trim brings the cache to its 32 newest items.
    for (int i = 0; i <= int(KFPropertyListCacheLimit); i++) {
        // A count that falls after an add means that the trim has just run. The loop makes up to
        // 65 adds, which is enough even from an empty cache, where the 65th goes past the limit of
        // 64.
        u32 before = propertyListCacheCount();
        cachePropertyList(name(("earlier" + std::to_string(i)).c_str()), tree.get());
        if (propertyListCacheCount() < before)
            break;
    }
    ASSERT_EQ(propertyListCacheCount(), 32u);
    // These two follow the 32 items left by the trim, which makes 34. They are the oldest of the
    // items this test goes on to check.
    cachePropertyList(oldest, tree.get());
    cachePropertyList(untouched, tree.get());
    // Thirty fillers bring the count from 34 to 64. The loop stops on the count itself and not on
    // a fixed number of adds.
    for (int i = 0; propertyListCacheCount() < KFPropertyListCacheLimit; i++) {
        cachePropertyList(name(("filler" + std::to_string(i)).c_str()), tree.get());
    }
    // Exactly 64 items are still allowed; the trim starts only when one more is added.
    ASSERT_EQ(propertyListCacheCount(), 64u);
    // Using the oldest item makes it the most recently used.
    EXPECT_EQ(cachedPropertyList(oldest), tree.get());
    // The 65th item trims the cache to 32. By last use these are the new item, "oldest", which was
    // just looked up, and the 30 fillers: 1 + 1 + 30 = 32. "untouched" comes 33rd and is the first
    // to go, so a change to either limit or to the number of fillers upsets the last check.
    cachePropertyList(name("sixty-fifth"), tree.get());
    EXPECT_EQ(propertyListCacheCount(), 32u);
    EXPECT_EQ(cachedPropertyList(oldest), tree.get());
    EXPECT_EQ(cachedPropertyList(name("sixty-fifth")), tree.get());
    EXPECT_EQ(cachedPropertyList(untouched), nullptr);
}

// Cache items are reached from worker threads, so they must not share a byte buffer (and
// its plain reference count) with the caller's path string.
TEST(KFPropertyList, CacheItemsHoldTheirOwnCopyOfThePath) {
    KFString path("/cache/private.plist");
    Ref<KFObject> tree(str("t"));
    // Equal text at a different address shows that the item copied the bytes and did not share the
    // caller's buffer.
    KFPropertyListCacheItem* item = new KFPropertyListCacheItem(path, tree.get());
    EXPECT_TRUE(item->path().isEqualToString(path));
    EXPECT_NE(item->path().cString(), path.cString());
    item->release();
}

TEST(KFPropertyList, ContainersWriteThemselves) {
    TemporaryFolder folder;
    Ref<KFObject> array(arr({str("a"), real(0.5)}));
    // The dictionary takes over one reference to the array while the Ref above keeps its own.
    // Without the retain both would release the same one.
    array->retain();
    Ref<KFObject> dictionary(dict({{"k", array.get()}}));
    KFArray* asArray = static_cast<KFArray*>(array.get());
    KFDictionary* asDictionary = static_cast<KFDictionary*>(dictionary.get());

    Ref<KFData> arrayData(asArray->dataWithFormat(KFPropertyListFormatBinary));
    Ref<KFObject> arrayBack(propertyListWithData(arrayData.get()));
    EXPECT_TRUE(sameTree(array.get(), arrayBack.get()));
    // An unknown format gives null through the container's method too, as it does through the free
    // function.
    EXPECT_EQ(asArray->dataWithFormat(7), nullptr);

    std::string path = folder.file("dictionary.plist");
    EXPECT_TRUE(asDictionary->writeToFile(KFString(path.c_str())));
    Ref<KFDictionary> loaded(KFDictionary::dictionaryWithContentsOfFile(KFString(path.c_str())));
    EXPECT_TRUE(sameTree(dictionary.get(), loaded.get()));
    // The temporary Ref lives until the end of the full expression, so the data is still there
    // while its bytes are read, and it is released afterwards.
    EXPECT_EQ(content(Ref<KFData>(asDictionary->dataWithFormat(0)).get()).substr(0, 5), "<?xml");

    std::string arrayPath = folder.file("array.json");
    EXPECT_TRUE(asArray->writeToFile(KFString(arrayPath.c_str()), KFPropertyListFormatJSON));
    EXPECT_EQ(readFileBytes(arrayPath).substr(0, 1), "[");
}

TEST(KFPropertyList, ThreadSafeContainersWriteTheSameBytesAsPlainOnes) {
    KFThreadSafeDictionary safe;
    KFDictionary plain;
    KFThreadSafeArray safeArray;
    KFArray plainArray;
    for (int i = 0; i < 5; i++) {
        // Both kinds of container get the same value objects under the same keys and in the same
        // order, so any difference in the bytes must come from how the thread-safe ones write
        // themselves.
        KFNumber* value = new KFNumber(i);
        KFString key = KFString::stringWithFormat("k%d", i);
        safe.setObjectForKey(value, key);
        plain.setObjectForKey(value, key);
        safeArray.addObject(value);
        plainArray.addObject(value);
        // Drops the reference from new; the four containers keep the value alive with their own.
        value->release();
    }
    for (u32 format : {1u, 2u, 3u}) {
        Ref<KFData> fromSafe(safe.dataWithFormat(format));
        Ref<KFData> fromPlain(plain.dataWithFormat(format));
        EXPECT_EQ(content(fromSafe.get()), content(fromPlain.get())) << format;
        Ref<KFData> fromSafeArray(safeArray.dataWithFormat(format));
        Ref<KFData> fromPlainArray(plainArray.dataWithFormat(format));
        EXPECT_EQ(content(fromSafeArray.get()), content(fromPlainArray.get())) << format;
    }
}

// Every number a property list holds comes back as the same double, bit for bit, in every
// form the writers print: a save read back holds what was saved.
TEST(KFPropertyList, EveryFormReadsBackEachNumberBitForBit) {
    // Text forms need up to 17 significant digits to bring each double back: 0.1 * 3 cut to 15
    // digits would read as 0.3, which is a different double. Whole values such as 3 are here as
    // well, because they may be printed without a fraction and must still come back unchanged.
    const double values[] = {
        0.1 * 3,                                  // 0.30000000000000004, not 0.3
        9007199254740992.0,                       // 2^53
        9007199254740993.0 + 2,                   // past 2^53
        -0.0,                                     // the sign of a zero
        0.0,
        1e308,
        -1.7976931308625157e308,                  // the largest magnitude
        4.9406564584124654e-324,                  // the smallest denormal
        2.2250738585072009e-308,                  // the largest denormal
        1.0 / 3,
        2.0 / 3,
        0.1,
        1e-7,
        3,
        -2147483648.0,
        4294967295.0,
        123456789012345678.0,
        5e-324 * 7,
    };
    const struct {
        const char* name;
        KFPropertyListFormat format;
    } forms[] = {{"JSON", KFPropertyListFormatJSON}, {"XML", KFPropertyListFormatXML},
                 {"binary", KFPropertyListFormatBinary}};
    for (const auto& form : forms) {
        for (double value : values) {
            SCOPED_TRACE(std::string(form.name) + " " + std::to_string(value));
            // The number is wrapped in an array because JSON is recognised by its opening bracket
            // or brace; a bare number would not be taken for a property list.
            Ref<KFObject> root(arr({real(value)}));
            Ref<KFData> data(dataWithPropertyList(root.get(), form.format));
            ASSERT_NE(data.get(), nullptr);
            Ref<KFObject> read(propertyListWithData(data.get()));
            // A dynamic_cast of null gives null, so a failed read and a root of another type both
            // stop at the next assertion.
            const KFArray* list = dynamic_cast<const KFArray*>(read.get());
            ASSERT_TRUE(list && list->count() == 1);
            const KFNumber* number = dynamic_cast<const KFNumber*>(list->objectAtIndex(0));
            ASSERT_NE(number, nullptr);
            double back = number->doubleValue();
            // Compares the bytes and not the values, because == holds 0.0 and -0.0 to be equal and
            // would miss a lost sign.
            EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0)
                << std::hexfloat << back << " read back for " << value;
        }
    }
}
