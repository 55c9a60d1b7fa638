// The binary form: the writer's exact layout, number widths and uniquing, the reader on
// files of the published layout, index mode, and hostile files that must read as null
// without reading outside their bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFBinaryPropertyList.h"
#include "foundation/KFDataInputStream.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFPointer.h"
#include "support/AllocationCounter.h"
#include "support/PropertyListTestSupport.h"

using namespace plisttest;

namespace {

std::string binaryBytes(const KFObject* root) {
    Ref<KFData> data(binaryDataWithPropertyList(root));
    return content(data.get());
}

// The input data is held only for the length of the call, so the callers inspect a tree whose
// source bytes they no longer hold.
KFObject* readBinary(const std::string& bytes) {
    Ref<KFData> data(dataWithText(bytes));
    return binaryPropertyListWithData(data.get());
}

// Writes the low `width` bytes of the value, highest first: be(20, 4) gives 00 00 00 14. Higher
// bits are dropped silently, so the width must be large enough for the value, and it must not
// exceed 8.
std::string be(u64 value, int width) {
    std::string out;
    for (int i = width - 1; i >= 0; i--) {
        out += char((value >> (8 * i)) & 0xFF);
    }
    return out;
}

// The tree read from memory, and the allocations the read made on this thread.
KFObject* readCountingAllocations(const KFData* data, u64* allocations) {
    // The counter lives just around the read, so building the input beforehand and checking the
    // tree afterwards are not counted.
    AllocationCounter counter;
    KFObject* read = binaryPropertyListWithData(data);
    *allocations = counter.count();
    return read;
}

// The 26 bytes that the writer puts at the end: widths of 4 for offsets and references, then three
// 8-byte fields. The root field is the root's offset less the 8 header bytes, so a root at 15 is
// written as 7. The object count starts 24 bytes before the end, which is where several tests read
// it.
std::string trailer(u64 count, u64 rootField, u64 tableOffset) {
    return std::string("\x04\x04", 2) + be(count, 8) + be(rootField, 8) + be(tableOffset, 8);
}

} // namespace

TEST(KFBinaryPropertyList, StringRootIsWrittenWithRootFieldZero) {
    KFString root("a");
    // The header takes bytes 0 to 7 and the string 8 and 9. The table therefore starts at 10, and
    // its one entry is 8.
    std::string expected = std::string("bplist00") +
                           "\x51"
                           "a" +
                           be(8, 4) + trailer(1, 0, 10);
    EXPECT_EQ(binaryBytes(&root), expected);
    Ref<KFObject> read(readBinary(expected));
    EXPECT_EQ(text(read.get()), "a");
}

TEST(KFBinaryPropertyList, DictionaryIsWrittenAfterItsKeyAndValue) {
    Ref<KFObject> root(dict({{"a", new KFNumber(1)}}));
    // Children come before their container: the key at 8 takes 2 bytes, the number at 10 takes 5,
    // and the dictionary at 15 takes 9 and ends at 24, where the table starts. The dictionary
    // refers to key 0 and value 1.
    std::string objects = std::string("\x51"
                                      "a") +
                          "\x12" + be(1, 4) + "\xD1" + be(0, 4) + be(1, 4);
    std::string expected = "bplist00" + objects + be(8, 4) + be(10, 4) + be(15, 4) + trailer(3, 7, 24);
    EXPECT_EQ(binaryBytes(root.get()), expected);
}

TEST(KFBinaryPropertyList, NumbersReadBackWithTheirValue) {
    // Integers from 0 up to 32 bits take 4 bytes, and negative or larger ones take 8. The original
    // width is lost, so int, unsigned and long long all read back as 'q', whereas booleans and
    // reals keep their kind.
    struct Case {
        const char* name;
        KFNumber number;
        std::string marker;
        char readType;
    } cases[] = {
        {"int -1", KFNumber(-1), "\x13" + be(u64(-1), 8), 'q'},
        {"int 7", KFNumber(7), "\x12" + be(7, 4), 'q'},
        {"long long -1", KFNumber(-1LL), "\x13" + be(u64(-1), 8), 'q'},
        {"unsigned 4000000000", KFNumber(4000000000u), "\x12" + be(4000000000u, 4), 'q'},
        {"max unsigned 64", KFNumber(18446744073709551615ULL), "\x13" + be(u64(-1), 8), 'q'},
        {"true", KFNumber(true), "\x09", 'b'},
        {"false", KFNumber(false), "\x08", 'b'},
        {"float", KFNumber(0.5f), "\x22" + be(0x3F000000, 4), 'd'},
        {"double", KFNumber(-2.0), "\x23" + be(0xC000000000000000ULL, 8), 'd'},
    };
    for (const Case& row : cases) {
        std::string written = binaryBytes(&row.number);
        // The first object follows the 8 header bytes, so its marker and payload begin at index 8.
        EXPECT_EQ(written.substr(8, row.marker.size()), row.marker) << row.name;
        Ref<KFObject> read(readBinary(written));
        ASSERT_TRUE(read) << row.name;
        EXPECT_EQ(typeCode(read.get()), row.readType) << row.name;
        if (row.readType == 'd') {
            EXPECT_EQ(read->doubleValue(), row.number.doubleValue()) << row.name;
        } else {
            // Compared as unsigned because the largest 64-bit value is written with the same eight
            // FF bytes as -1 and reads back as a signed number. Both sides give the same unsigned
            // value.
            EXPECT_EQ(read->unsignedLongLongValue(), row.number.unsignedLongLongValue()) << row.name;
        }
    }
}

TEST(KFBinaryPropertyList, LongCountsUseAFollowingIntegerObject) {
    KFString twenty("abcdefghijklmnopqrst");
    std::string written = binaryBytes(&twenty);
    // The low half of a marker byte holds counts up to 14. For 20 it is F, and an integer object
    // follows: marker 12 and four bytes holding 20. The text itself starts after these six bytes.
    EXPECT_EQ(written.substr(8, 6), std::string("\x5F\x12", 2) + be(20, 4));
    EXPECT_EQ(text(Ref<KFObject>(readBinary(written)).get()), "abcdefghijklmnopqrst");
}

TEST(KFBinaryPropertyList, EqualObjectsOfTheSameTypeAreWrittenOnce) {
    Ref<KFObject> root(arr({str("same"), str("same"), integer(5), integer(5)}));
    std::string written = binaryBytes(root.get());
    // "same", 5 and the array.
    EXPECT_EQ(written.substr(written.size() - 24, 8), be(3, 8));
    Ref<KFObject> read(readBinary(written));
    EXPECT_TRUE(sameTree(root.get(), read.get()));
}

TEST(KFBinaryPropertyList, TrueOneAndOnePointZeroStayDistinct) {
    // Equality by value alone would fold these four into one object and lose their types. The last
    // element is an int and integer(1) is a 'q', so even these two are written separately.
    Ref<KFObject> root(arr({boolean(true), integer(1), real(1.0), new KFNumber(1)}));
    std::string written = binaryBytes(root.get());
    // true, 1 (q), 1.0, 1 (i) and the array.
    EXPECT_EQ(written.substr(written.size() - 24, 8), be(5, 8));
    Ref<KFObject> read(readBinary(written));
    // The expected tree differs from the one written: the int in the last place comes back as 'q'.
    Ref<KFObject> expected(arr({boolean(true), integer(1), real(1.0), integer(1)}));
    EXPECT_TRUE(sameTree(expected.get(), read.get()));
}

TEST(KFBinaryPropertyList, UnsupportedObjectsFailTheWholeWrite) {
    KFValue value("\x01", 1, "c");
    KFPointer pointer(nullptr);
    // The value lives on the stack. The extra retain gives it the reference that a newly made
    // object would bring to the builder, so that dropping the tree does not bring its count to
    // zero.
    Ref<KFObject> withValue(arr({str("ok"), (value.retain(), &value)}));
    Ref<KFObject> withPointer(dict({{"p", (pointer.retain(), &pointer)}}));
    // The string next to it could have been written, but one object that has no binary form makes
    // the whole result null, so no partial file comes out.
    EXPECT_EQ(binaryDataWithPropertyList(withValue.get()), nullptr);
    EXPECT_EQ(binaryDataWithPropertyList(withPointer.get()), nullptr);
    EXPECT_EQ(binaryDataWithPropertyList(nullptr), nullptr);
}

TEST(KFBinaryPropertyList, WrittenTreeReadsBackEqual) {
    Ref<KFObject> tree(interopTree());
    Ref<KFData> data(binaryDataWithPropertyList(tree.get()));
    ASSERT_TRUE(data);
    EXPECT_TRUE(isBinaryPropertyListData(data.get()));
    Ref<KFObject> read(binaryPropertyListWithData(data.get()));
    EXPECT_TRUE(sameTree(tree.get(), read.get()));
}

TEST(KFBinaryPropertyList, ReadsFilesWrittenByPlistlib) {
    Ref<KFData> data(fixtureData("interop.binary.plist"));
    Ref<KFObject> read(binaryPropertyListWithData(data.get()));
    Ref<KFObject> expected(interopTree());
    EXPECT_TRUE(sameTree(expected.get(), read.get()));

    Ref<KFData> big(fixtureData("max_unsigned.binary.plist"));
    Ref<KFObject> readBig(binaryPropertyListWithData(big.get()));
    ASSERT_TRUE(readBig);
    // This comparison would also pass for a signed -1, whose bits are the same. The equality and
    // description checks below are what show that the number was read as unsigned.
    EXPECT_EQ(static_cast<KFDictionary*>(readBig.get())->objectForKey("max")->unsignedLongLongValue(),
              18446744073709551615ULL);
    // The same value as the XML reader gives it: unsigned, not the -1 its low bits spell.
    KFObject* max = static_cast<KFDictionary*>(readBig.get())->objectForKey("max");
    KFNumber expectedMax(18446744073709551615ULL);
    EXPECT_TRUE(expectedMax.isEqual(max));
    EXPECT_EQ(max->description().cString(), std::string("18446744073709551615"));
}

// Other tools write integers above the signed 64-bit range as 16 bytes.
TEST(KFBinaryPropertyList, SixteenByteIntegersKeepTheirValue) {
    // The integer is given as two 64-bit halves. With a high half of 0, a low half of 2^63 or more
    // must become 'Q', while smaller values stay 'q'. Where the high half carries real bits, as in
    // the last row, only the low 64 survive and the result is 7.
    struct Row {
        const char* name;
        u64 high;
        u64 low;
        char type;
        const char* description;
    };
    const Row rows[] = {
        {"above the signed range", 0, 0x8000000000000000ULL, 'Q', "9223372036854775808"},
        {"largest unsigned", 0, ~0ULL, 'Q', "18446744073709551615"},
        {"small value", 0, 42, 'q', "42"},
        {"negative, sign-extended", ~0ULL, u64(-5), 'q', "-5"},
        {"beyond 64 bits keeps the low bits", 1, 7, 'q', "7"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Marker 14 announces a 16-byte integer. Header, marker and payload take 8 + 1 + 16 = 25
        // bytes, which is the table offset passed to the trailer.
        std::string document = std::string("bplist00") + "\x14" + be(row.high, 8) + be(row.low, 8) +
                               be(8, 4) + trailer(1, 0, 25);
        Ref<KFObject> read(readBinary(document));
        ASSERT_TRUE(read);
        EXPECT_EQ(typeCode(read.get()), row.type);
        EXPECT_EQ(read->description().cString(), std::string(row.description));
    }
}

TEST(KFBinaryPropertyList, ReadsThePublishedLayoutAtEveryOffsetAndReferenceWidth) {
    Ref<KFObject> expected(dict({{"name", str("width")},
                                 {"list", arr({integer(1), integer(2), str("three")})},
                                 {"flag", boolean(true)}}));
    for (int width : {1, 2, 4, 8}) {
        Ref<KFData> data(fixtureData("published_width" + std::to_string(width) + ".plist"));
        Ref<KFObject> read(binaryPropertyListWithData(data.get()));
        EXPECT_TRUE(sameTree(expected.get(), read.get())) << "width " << width;
    }
}

TEST(KFBinaryPropertyList, IndexModeGivesThePlaceOfEachDataObject) {
    // The string's length fixes the place expected below: 8 header bytes, 6 for the marker and
    // long count, and 105 letters put the data object at 119. Its content follows a one-byte
    // marker, so it starts at 120.
    Ref<KFObject> root(arr({str(std::string(105, 's').c_str()), bytes("0123456789")}));
    Ref<KFData> data(binaryDataWithPropertyList(root.get()));
    KFDataInputStream stream(data.get());
    // With the flag set, a data object is replaced by a dictionary holding its offset and size, so
    // a caller can fetch the bytes later, as the last check does.
    Ref<KFObject> index(binaryPropertyListWithStream(&stream, true));
    KFArray* array = dynamic_cast<KFArray*>(index.get());
    ASSERT_TRUE(array);
    KFDictionary* place = dynamic_cast<KFDictionary*>(array->objectAtIndex(1));
    ASSERT_TRUE(place);
    EXPECT_EQ(place->intForKey("offset"), 120);
    EXPECT_EQ(place->intForKey("size"), 10);
    EXPECT_EQ(typeCode(place->objectForKey("offset")), 'i');
    EXPECT_EQ(content(data.get()).substr(120, 10), "0123456789");
}

TEST(KFBinaryPropertyList, HostileFilesReadAsNullOrLeaveTheBadObjectOut) {
    // Damage confined to one child, such as a bad reference, offset or count, costs only that
    // child, and "kept" survives. A cycle, or a trailer or table that cannot be used, makes the
    // whole read null.
    struct Case {
        const char* fixture;
        KFObject* expected;
    } cases[] = {
        {"broken_truncated.plist", nullptr},
        {"broken_reference_beyond_count.plist", arr({str("kept")})},
        {"broken_offset_beyond_end.plist", arr({str("kept")})},
        {"broken_count_beyond_end.plist", arr({str("kept")})},
        {"broken_self_containing.plist", nullptr},
        {"broken_cycle_through_child.plist", nullptr},
        {"broken_object_count_huge.plist", nullptr},
        {"broken_root_beyond_end.plist", nullptr},
        {"broken_table_beyond_end.plist", nullptr},
        {"broken_offset_size_zero.plist", nullptr},
    };
    for (const Case& row : cases) {
        Ref<KFObject> expected(row.expected);
        Ref<KFData> data(fixtureData(row.fixture));
        Ref<KFObject> read(binaryPropertyListWithData(data.get()));
        // For most rows both sides are null, and sameTree has to count that as equal.
        EXPECT_TRUE(sameTree(expected.get(), read.get())) << row.fixture;
    }
}

TEST(KFBinaryPropertyList, ShortOrForeignDataReadsAsNull) {
    std::string valid = binaryBytes(Ref<KFObject>(str("a")).get());
    // Header and trailer alone take 8 + 26 = 34 bytes, so 33 is one byte too short to hold both,
    // whatever the content.
    EXPECT_EQ(Ref<KFObject>(readBinary(valid.substr(0, 33))).get(), nullptr);
    EXPECT_EQ(Ref<KFObject>(readBinary("")).get(), nullptr);
    EXPECT_EQ(binaryPropertyListWithData(nullptr), nullptr);
    // Only the last digit of the header differs. The rest is a valid document, so the refusal can
    // come from nothing but the version.
    Ref<KFData> foreign(dataWithText("bplist01" + valid.substr(8)));
    EXPECT_FALSE(isBinaryPropertyListData(foreign.get()));
}

TEST(KFBinaryPropertyList, DatesAndUnknownKindsAreLeftOut) {
    // An array of a date (0x33 + 8 bytes), an unknown kind (0x70) and a string.
    std::string objects = std::string("\xA3\x01\x02\x03", 4) + "\x33" + be(0, 8) + "\x70" +
                          "\x51"
                          "z";
    // One-byte offsets: the array at 8, the date at 12, the unknown kind at 21 and the string at
    // 22, with the table at 24. The trailer text needs an explicit length because it begins with
    // zero bytes, at which a C string would end.
    std::string file = "bplist00" + objects + std::string(1, 8) + std::string(1, 12) + std::string(1, 21) +
                       std::string(1, 22) + std::string("\0\0\0\0\0\0\x01\x01", 8) + be(4, 8) + be(0, 8) +
                       be(24, 8);
    Ref<KFObject> read(readBinary(file));
    Ref<KFObject> expected(arr({str("z")}));
    EXPECT_TRUE(sameTree(expected.get(), read.get()));
}

namespace {

// The two children of a root: the elements of a two-element array, or the values of the
// keys "a" and "b".
KFObject* childOf(KFObject* root, u32 which) {
    // The root must be a non-null array or dictionary: whatever is not an array is cast to a
    // dictionary unchecked.
    if (KFArray* array = dynamic_cast<KFArray*>(root)) {
        return array->objectAtIndex(which);
    }
    return static_cast<KFDictionary*>(root)->objectForKey(KFString(which == 0 ? "a" : "b"));
}

void addEntry(KFObject* container) {
    KFString* added = new KFString("added");
    if (KFArray* array = dynamic_cast<KFArray*>(container)) {
        array->addObject(added);
    } else {
        static_cast<KFDictionary*>(container)->setObjectForKey(added, KFString("added"));
    }
    // The container has taken its own reference by now, so this one is given up and the container
    // is left as the owner.
    added->release();
}

// A document of `levels` arrays, each holding the one below twice, over one string: a few
// hundred bytes whose tree has 2^(levels + 1) - 1 objects with every reference copied.
std::string doublingDocument(int levels) {
    std::string objects = "\x51x";
    std::string table = be(8, 4);
    // Each level adds 9 bytes, a marker and two 4-byte references to the object just before it.
    // The table entry is taken before the object is appended, so it holds the object's start.
    for (int level = 1; level <= levels; level++) {
        table += be(8 + objects.size(), 4);
        objects += "\xA2" + be(level - 1, 4) + be(level - 1, 4);
    }
    // The root is the last array written and lies 9 bytes before the end of the objects. With one
    // level that is offset 10. At least one level is needed, since with none the last object would
    // be the 2-byte string.
    u64 rootOffset = 8 + objects.size() - 9;
    return "bplist00" + objects + table + trailer(levels + 1, rootOffset - 8, 8 + objects.size());
}

} // namespace

TEST(KFBinaryPropertyList, EqualSiblingContainersReadBackAsSeparateObjects) {
    // The siblings in each row are equal but separate. If the writer stored them once, as it does
    // for equal strings, the reader would return one shared object, and a change to one record
    // would appear in the other.
    struct Case {
        const char* name;
        KFObject* tree;
    } cases[] = {
        {"two empty arrays in a dictionary", dict({{"a", arr({})}, {"b", arr({})}})},
        {"two equal records", dict({{"a", dict({{"hp", integer(10)}, {"name", str("Ann")}})},
                                    {"b", dict({{"hp", integer(10)}, {"name", str("Ann")}})}})},
        {"two empty dictionaries in an array", arr({dict({}), dict({})})},
        {"two equal nested arrays", arr({arr({arr({integer(1)})}), arr({arr({integer(1)})})})},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Ref<KFObject> tree(row.tree);
        Ref<KFObject> read(readBinary(binaryBytes(tree.get())));
        ASSERT_TRUE(sameTree(tree.get(), read.get()));
        KFObject* first = childOf(read.get(), 0);
        KFObject* second = childOf(read.get(), 1);
        ASSERT_NE(first, second);
        addEntry(first);
        // The first child has gained an entry, so the second must still match the untouched
        // original.
        EXPECT_TRUE(sameTree(childOf(tree.get(), 1), second));
    }
}

TEST(KFBinaryPropertyList, TwoSeparateEmptyArraysAreThreeObjectsAndOneSharedArrayIsTwo) {
    Ref<KFObject> separate(arr({arr({}), arr({})}));
    std::string written = binaryBytes(separate.get());
    // Two empty arrays and the outer one. Containers are told apart by identity and not by
    // content.
    EXPECT_EQ(written.substr(written.size() - 24, 8), be(3, 8));

    Ref<KFArray> shared(new KFArray());
    Ref<KFArray> twice(new KFArray());
    twice->addObject(shared.get());
    twice->addObject(shared.get());
    written = binaryBytes(twice.get());
    // The same array added twice is one object with two references, so the file holds it and the
    // outer array.
    EXPECT_EQ(written.substr(written.size() - 24, 8), be(2, 8));
    Ref<KFObject> read(readBinary(written));
    KFArray* array = dynamic_cast<KFArray*>(read.get());
    ASSERT_TRUE(array);
    EXPECT_EQ(array->objectAtIndex(0), array->objectAtIndex(1));
}

// Shared objects are read once, so such a tree is small in memory, but a walk that follows each
// reference visits shared parts again and again. The limit is therefore on the expanded number: 22
// levels give 8,388,607 objects and pass, while one more level doubles that and fails.
TEST(KFBinaryPropertyList, SharedReferencesExpandingPastTheLimitAreRefused) {
    // 2^23 - 1 objects once expanded: within the limit.
    Ref<KFObject> within(readBinary(doublingDocument(22)));
    ASSERT_TRUE(within);
    EXPECT_EQ(static_cast<KFArray*>(within.get())->count(), 2u);
    // 2^24 - 1 objects: beyond it.
    EXPECT_FALSE(Ref<KFObject>(readBinary(doublingDocument(23))));
    // 40 levels in a 274-byte file would expand to 2^41 objects.
    Ref<KFData> hostile(fixtureData("broken_shared_expansion.plist"));
    EXPECT_FALSE(Ref<KFObject>(binaryPropertyListWithData(hostile.get())));
}

namespace {

// A chain of one-element arrays `levels` deep around a one-letter string, in the published
// layout (2-byte references, 4-byte offsets): the root is the outermost array.
std::string nestedArrays(u32 levels) {
    std::string objects;
    std::string table;
    // Object i is an array that refers to object i + 1, and the last one is the string, so the
    // root is object 0. References have 2 bytes, which limits this helper to 65535 levels.
    for (u32 i = 0; i <= levels; i++) {
        table += be(8 + objects.size(), 4);
        objects += i < levels ? std::string("\xA1", 1) + be(i + 1, 2) : std::string("\x51x", 2);
    }
    // The 32-byte form of the trailer: six zero bytes, the widths 4 and 2, then the count, the
    // root and the table offset.
    std::string trailerBytes = std::string(6, '\0') + std::string("\x04\x02", 2) + be(levels + 1, 8) + be(0, 8) +
                               be(8 + objects.size(), 8);
    return "bplist00" + objects + table + trailerBytes;
}

// Follows the first element of each array in a loop instead of recursing, so the depth of the tree
// costs no stack. An empty array counts as a level and ends the walk.
u32 depthOf(const KFObject* object) {
    u32 depth = 0;
    while (object && object->objectType() == KFObjectTypeArray) {
        const KFArray* array = static_cast<const KFArray*>(object);
        object = array->count() ? array->objectAtIndex(0) : nullptr;
        depth++;
    }
    return depth;
}

} // namespace

// A tree deeper than the readers allow must not come back cut short as a smaller valid one:
// a converter would then write the cut tree out and report success.
TEST(KFBinaryPropertyList, TreesDeeperThanTheLimitAreRefusedWholeNotCut) {
    // The two middle rows sit on either side of the limit. The last two lie far past it, where a
    // reader that recursed without a check could run out of stack.
    const struct {
        u32 levels;
        bool read;
    } cases[] = {{1, true}, {KFPropertyListMaximumDepth, true}, {KFPropertyListMaximumDepth + 1, false},
                 {1000, false}, {20000, false}};
    for (const auto& row : cases) {
        Ref<KFObject> read(readBinary(nestedArrays(row.levels)));
        EXPECT_EQ(read.get() != nullptr, row.read) << row.levels;
        if (read.get()) {
            // A non-null result is not enough: the full depth shows that no level was dropped on
            // the way.
            EXPECT_EQ(depthOf(read.get()), row.levels);
        }
    }
}

// Reading from memory, the reader keeps a few bytes an object besides the tree (what it
// has read, for references met again): the offset table and the references of the
// containers being read are used where they lie in the input.
TEST(KFBinaryPropertyList, ReadingAFlatListHoldsLittleBesidesTheTree) {
    expectFlatShapesReadHoldingLittle(binaryDataWithPropertyList, binaryPropertyListWithData, 3);
}

// Where no object is named twice, as in a dictionary of distinct keys and values, reading
// from memory keeps about a byte an object besides the tree: nothing is kept for a
// reference met again.
TEST(KFBinaryPropertyList, ReadingObjectsNamedOnceKeepsAboutAByteEach) {
    if (!HeapPeakMeter::isAvailable()) {
        GTEST_SKIP() << "needs the sanitizer runtime's allocation hooks";
    }
    const struct {
        const char* name;
        u32 count;
    } cases[] = {{"wide dictionary", 20000}, {"list of lists", 5000}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        KFObject* made = nullptr;
        // The count also selects the shape: 20000 builds the dictionary and any other number the
        // list of lists. Changing the count in the first row needs a change here too.
        if (row.count == 20000) {
            KFDictionary* wide = new KFDictionary();
            for (u32 i = 0; i < row.count; i++) {
                wide->setObjectForKey(Ref<KFObject>(str(KFString::stringWithFormat("value %u", i).cString())).get(),
                                      KFString::stringWithFormat("key%07u", i));
            }
            made = wide;
        } else {
            KFArray* lists = new KFArray();
            for (u32 i = 0; i < row.count; i++) {
                // The numbers and texts all differ: list 0 holds 0 and "5000", list 1 holds 1 and
                // "5001". No object is written once for two places, so the file has no repeated
                // references.
                lists->addObject(Ref<KFObject>(arr({integer(long(i)), str(std::to_string(i + row.count).c_str())})).get());
            }
            made = lists;
        }
        Ref<KFObject> tree(made);
        Ref<KFData> data(binaryDataWithPropertyList(tree.get()));
        // Created after the input, so that only the read is measured.
        HeapPeakMeter meter;
        Ref<KFObject> readBack(binaryPropertyListWithData(data.get()));
        // What is still held once the read is over is the tree. The peak less this is what the
        // reader needed for itself, and it must stay below a twelfth of the tree.
        s64 treeBytes = meter.held();
        s64 besides = meter.peak() - treeBytes;
        EXPECT_TRUE(sameTree(tree.get(), readBack.get()));
        EXPECT_LT(besides, treeBytes / 12) << "the tree took " << treeBytes << " bytes";
    }
}

// An object that two references name is read once and shared, wherever the references lie:
// in two containers, twice in one, or in a root that the offset table does not list.
TEST(KFBinaryPropertyList, AnObjectNamedTwiceIsOneSharedObject) {
    // "x" at 8, [0, 0] at 10, [0] at 13, [1, 2] at 15; the table lists the first three.
    const std::string objects = std::string("\x51x", 2) + std::string("\xA2\x00\x00", 3) +
                                std::string("\xA1\x00", 2) + std::string("\xA2\x01\x02", 3);
    // One-byte offsets 8, 10 and 13. The array at 15 is left out, so the second case has a root
    // that only the trailer points to.
    const std::string table = std::string("\x08\x0A\x0D", 3);
    const struct {
        const char* name;
        u64 rootOffset;
        u32 first;
        u32 second;
    } cases[] = {
        {"twice in one listed container", 10, 0, 1},
        {"in two containers", 15, 0, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The widths are 1 and 1, and the root is given as its offset less 8, as in trailer().
        // That is how a root can be named without an entry in the table.
        std::string document = "bplist00" + objects + table + std::string("\x01\x01", 2) + be(3, 8) +
                               be(row.rootOffset - 8, 8) + be(8 + objects.size(), 8);
        Ref<KFObject> read(readBinary(document));
        KFArray* root = dynamic_cast<KFArray*>(read.get());
        ASSERT_TRUE(root);
        ASSERT_EQ(root->count(), 2u);
        KFObject* first = root->objectAtIndex(row.first);
        KFObject* second = root->objectAtIndex(row.second);
        // The two containers are different objects here, so the comparison goes one step down to
        // the string that both refer to.
        if (row.rootOffset == 15) {
            // [[x, x], [x]]: the string inside each.
            first = childOf(first, 0);
            second = childOf(second, 0);
        }
        ASSERT_TRUE(first);
        EXPECT_STREQ(first->description().cString(), "x");
        EXPECT_EQ(first, second);
    }
    // A root outside the table naming the string twice.
    std::string unlisted = "bplist00" + objects + std::string("\x08", 1) + std::string("\x01\x01", 2) + be(1, 8) +
                           be(2, 8) + be(8 + objects.size(), 8);
    // The root field is 2, meaning offset 10, the array that names object 0 twice. The table lists
    // only the string, yet both elements must be one object.
    Ref<KFObject> read(readBinary(unlisted));
    KFArray* root = dynamic_cast<KFArray*>(read.get());
    ASSERT_TRUE(root);
    ASSERT_EQ(root->count(), 2u);
    EXPECT_EQ(root->objectAtIndex(0), root->objectAtIndex(1));
}

// A wide dictionary read from memory: each string is one allocation and the entries come
// in blocks, so the reading makes about one allocation a string, not four.
TEST(KFBinaryPropertyList, ReadingStringsFromMemoryTakesAboutOneAllocationEach) {
    if (!AllocationCounter::isAvailable()) {
        GTEST_SKIP() << "allocations cannot be counted in this build";
    }
    // 500 pairs make 1000 strings to read. The limit at the end is 1064, leaving 64 for the blocks
    // of entries and everything else. Four allocations a string would come to 4000.
    const u32 pairs = 500;
    Ref<KFDictionary> wide(new KFDictionary());
    for (u32 i = 0; i < pairs; i++) {
        Ref<KFString> value(new KFString(KFString::stringWithFormat("value %u", i)));
        wide->setObjectForKey(value.get(), KFString::stringWithFormat("key%07u", i));
    }
    Ref<KFData> data(binaryDataWithPropertyList(wide.get()));
    ASSERT_TRUE(data.get());
    u64 allocations = 0;
    Ref<KFObject> readBack(readCountingAllocations(data.get(), &allocations));
    ASSERT_TRUE(readBack.get());
    KFDictionary* dictionary = dynamic_cast<KFDictionary*>(readBack.get());
    ASSERT_TRUE(dictionary);
    ASSERT_EQ(dictionary->count(), pairs);
    for (u32 i = 0; i < pairs; i++) {
        KFObject* value = dictionary->objectForKey(KFString::stringWithFormat("key%07u", i));
        ASSERT_TRUE(value) << i;
        // Checked after the count was taken, so the strings made for these lookups do not add to
        // it.
        EXPECT_TRUE(value->isEqual(wide->objectForKey(KFString::stringWithFormat("key%07u", i)))) << i;
    }
    EXPECT_LE(allocations, u64(2 * pairs + 64));
}

namespace {

// A published-layout list of strings stored as UTF-16 (big-endian units), as other writers keep
// text outside ASCII: the list is object 0, the strings follow, one-byte references and offsets.
std::string utf16StringList(const std::vector<std::u16string>& strings) {
    std::string objects;
    std::vector<size_t> offsets;
    u64 count = strings.size();
    offsets.push_back(8);
    // Up to 14 the count sits in the marker. From 15 on the marker is AF, followed by an integer
    // object with a 2-byte count: 200 strings give AF 11 00 C8.
    objects += count < 15 ? std::string(1, char(0xA0 | count)) : std::string("\xAF\x11", 2) + be(count, 2);
    for (u64 i = 0; i < count; i++) {
        // The list is object 0, so string i is object i + 1. One byte holds the reference, which
        // allows at most 255 strings.
        objects += char(i + 1);
    }
    for (const std::u16string& units : strings) {
        offsets.push_back(8 + objects.size());
        // The length counts 16-bit units, neither bytes nor characters. A surrogate pair followed
        // by "!" has three units and gets the marker 63.
        objects += units.size() < 15 ? std::string(1, char(0x60 | units.size()))
                                     : std::string("\x6F\x11", 2) + be(units.size(), 2);
        for (char16_t unit : units) {
            objects += be(unit, 2);
        }
    }
    std::string table;
    for (size_t offset : offsets) {
        // Four bytes an entry, matching the 04 in the trailer below: with 200 strings the offsets
        // go far beyond what one byte can hold.
        table += be(offset, 4);
    }
    return "bplist00" + objects + table + std::string("\x00\x00\x00\x00\x00\x00\x04\x01", 8) +
           be(offsets.size(), 8) + be(0, 8) + be(8 + objects.size(), 8);
}

} // namespace

TEST(KFBinaryPropertyList, UTF16StringsReadAsTheirUTF8FromMemoryAndFromAStream) {
    // 300 units become 600 bytes of UTF-8. The length also exceeds 14, so this row covers the long
    // form of the count.
    std::u16string longText(300, u'\u00e9');
    std::string longUTF8;
    for (int i = 0; i < 300; i++) {
        longUTF8 += "\xC3\xA9";
    }
    struct Row {
        const char* name;
        std::u16string units;
        std::string utf8;
    } rows[] = {
        {"accented", u"cl\u00e9 \u00e9t\u00e9", "cl\xC3\xA9 \xC3\xA9t\xC3\xA9"},
        {"three-byte letters", u"\u65e5\u672c", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"a surrogate pair", u"\U0001F600!", "\xF0\x9F\x98\x80!"},
        {"longer than the stack's room", longText, longUTF8},
        {"empty", u"", ""},
    };
    std::vector<std::u16string> strings;
    for (const Row& row : rows) {
        strings.push_back(row.units);
    }
    Ref<KFData> data(dataWithText(utf16StringList(strings)));
    // The same bytes are read a second time through a stream, with index mode off, and both trees
    // go through the same checks below.
    KFDataInputStream stream(data.get());
    Ref<KFObject> fromMemory(binaryPropertyListWithData(data.get()));
    Ref<KFObject> fromStream(binaryPropertyListWithStream(&stream, false));
    for (KFObject* read : {fromMemory.get(), fromStream.get()}) {
        KFArray* list = dynamic_cast<KFArray*>(read);
        ASSERT_TRUE(list);
        ASSERT_EQ(list->count(), strings.size());
        // The strings were collected from the rows in order, so element i has to match row i.
        for (u32 i = 0; i < list->count(); i++) {
            EXPECT_EQ(text(list->objectAtIndex(i)), rows[i].utf8) << rows[i].name;
        }
    }
}

TEST(KFBinaryPropertyList, ReadingUTF16StringsTakesAboutOneAllocationEach) {
    if (!AllocationCounter::isAvailable()) {
        GTEST_SKIP() << "allocations cannot be counted in this build";
    }
    const u32 count = 200;
    // The strings are equal, but utf16StringList writes each as an object of its own, so the
    // reader has 200 separate objects to make and cannot gain by sharing.
    std::vector<std::u16string> strings(count, u"cl\u00e9 \u00e9t\u00e9 0");
    Ref<KFData> data(dataWithText(utf16StringList(strings)));
    u64 allocations = 0;
    Ref<KFObject> readBack(readCountingAllocations(data.get(), &allocations));
    KFArray* list = dynamic_cast<KFArray*>(readBack.get());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), count);
    EXPECT_EQ(text(list->objectAtIndex(count - 1)), "cl\xC3\xA9 \xC3\xA9t\xC3\xA9 0");
    // One allocation for each of the 200 strings and 64 for the rest, 264 in all. Converting
    // through a temporary heap buffer for each string would need about 400 and fail.
    EXPECT_LE(allocations, u64(count + 64));
}
