// Byte buffers: growth policies and zero fill, in-place editing with ranges checked
// against the data, Base64 text, hashing and equality.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFMutableData.h"
#include "foundation/KFString.h"
#include "support/ContainerTestSupport.h"

namespace {

class KFDataTest : public LeakCheckedTest {};

// Data without storage has null bytes and compares as an empty string.
std::string bytesOf(const KFData& data) {
    return data.bytes() ? std::string(static_cast<const char*>(data.bytes()), data.length()) : std::string();
}

TEST_F(KFDataTest, GrowthModesPickTheCapacity) {
    // The lengths are set one after the other on the same object, and each capacity is the one
    // expected right after the length at the same index.
    struct Row {
        const char* name;
        u32 start;
        u32 mode;
        u32 increment;
        std::vector<u32> lengths;
        std::vector<u32> capacities;
    };
    // Doubling repeats until the length fits: from 3, length 4 gives 6, and length 13 passes 12 to
    // reach 24. An increment of 10 rounds up by steps, so 11 gives 20 and 35 gives 40. Shrinking
    // from 5 to 4 in exact mode leaves the capacity at 5.
    const Row rows[] = {
        {"doubling from nothing", 0, KFDataGrowthDoubling, 0, {1, 2, 3, 5}, {1, 2, 4, 8}},
        {"doubling from 3", 3, KFDataGrowthDoubling, 0, {2, 4, 13}, {3, 6, 24}},
        {"exact", 0, KFDataGrowthExact, 0, {1, 2, 3, 5, 4}, {1, 2, 3, 5, 5}},
        {"increment", 0, KFDataGrowthIncrement, 10, {3, 10, 11, 35}, {10, 10, 20, 40}},
        {"zero increment is exact", 2, KFDataGrowthIncrement, 0, {7}, {7}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KFMutableData data(row.start);
        data.setGrowth(row.mode, row.increment);
        EXPECT_EQ(data.growthMode(), row.mode);
        for (size_t i = 0; i < row.lengths.size(); ++i) {
            EXPECT_TRUE(data.setLength(row.lengths[i]));
            EXPECT_EQ(data.length(), row.lengths[i]);
            EXPECT_EQ(data.capacity(), row.capacities[i]);
        }
    }
}

TEST_F(KFDataTest, NewBytesAreAlwaysZero) {
    KFMutableData data("abcd", 4);
    ASSERT_TRUE(data.setLength(10));
    EXPECT_EQ(bytesOf(data), std::string("abcd\0\0\0\0\0\0", 10));
    // Shrinking keeps the old bytes in the capacity; growing again must not show them.
    data.setLength(1);
    data.setLength(4);
    EXPECT_EQ(bytesOf(data), std::string("a\0\0\0", 4));
    // The number alone sets capacity, not length, so these eight bytes come into view only through
    // setLength and must already be zero.
    KFMutableData fresh(8);
    fresh.setLength(8);
    EXPECT_EQ(bytesOf(fresh), std::string(8, '\0'));
}

TEST_F(KFDataTest, AppendingAddsBytesFromAnOffset) {
    KFMutableData data(0);
    // The arguments are source, offset and count: two bytes are skipped and five taken. The null
    // source on the next line adds nothing, even with a count of 3.
    data.appendBytes("xxhello", 2, 5);
    data.appendBytes(nullptr, 0, 3);
    KFData tail(" you", 4);
    data.appendData(&tail);
    data.appendData(nullptr);
    EXPECT_EQ(bytesOf(data), "hello you");
    // Growth is exact unless set otherwise: 5 + 4 = 9, and appending the data to itself then gives
    // 18.
    EXPECT_EQ(data.capacity(), 9u);
    data.appendData(&data);
    EXPECT_EQ(bytesOf(data), "hello youhello you");
    // Only the length is cleared; the storage stays for later use.
    data.resetLength();
    EXPECT_EQ(data.length(), 0u);
    EXPECT_EQ(data.capacity(), 18u);
}

TEST_F(KFDataTest, ReplacingInARangeMovesTheTail) {
    struct Row {
        const char* name;
        KFRange range;
        const char* source;
        u32 count;
        std::string expected;
    };
    // 0x80000000 is negative when read as a signed length. An empty range does nothing here, so
    // this call cannot be used to insert. Clipping turns {4, 10} into the last two bytes, which
    // one 'Z' then replaces.
    const Row rows[] = {
        {"empty range inserts nothing", {2, 0}, "XYZ", 3, "abcdef"},
        {"negative length changes nothing", {2, 0x80000000u}, "XYZ", 3, "abcdef"},
        {"two bytes by five", {1, 2}, "VWXYZ", 5, "aVWXYZdef"},
        {"three bytes by one", {1, 3}, "Q", 1, "aQef"},
        {"same size", {4, 2}, "ZZ", 2, "abcdZZ"},
        {"range past the end is clipped", {4, 10}, "Z", 1, "abcdZ"},
        {"location past the end changes nothing", {9, 1}, "Z", 1, "abcdef"},
        {"delete", {0, 2}, "", 0, "cdef"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KFMutableData data("abcdef", 6);
        // The bytes after the range move to location + count. In the row that puts five bytes over
        // {1, 2}, "def" moves from index 3 to index 6 and the length becomes 9.
        data.replaceBytesInRange(row.range, row.source, row.count);
        EXPECT_EQ(bytesOf(data), row.expected);
    }
    KFMutableData empty(0);
    // In empty data even location 0 is at the end, so nothing is replaced or added.
    empty.replaceBytesInRange(KFMakeRange(0, 1), "x", 1);
    EXPECT_EQ(empty.length(), 0u);
}

TEST_F(KFDataTest, ReplacingBytesExtendsTheDataWhenNeeded) {
    KFMutableData data("abc", 3);
    // Unlike replaceBytesInRange, this call overwrites as many bytes as the range is long and
    // extends the data if the range ends beyond it: {2, 5} ends at 7, so the length goes from 3 to
    // 7.
    data.replaceBytes("XY", KFMakeRange(1, 2));
    EXPECT_EQ(bytesOf(data), "aXY");
    data.replaceBytes("12345", KFMakeRange(2, 5));
    EXPECT_EQ(bytesOf(data), "aX12345");
    // The range starts beyond the length of 7, so bytes 7 and 8 are filled with zeros before "ZZ"
    // goes in.
    data.replaceBytes("ZZ", KFMakeRange(9, 2));
    EXPECT_EQ(bytesOf(data), std::string("aX12345\0\0ZZ", 11));
}

// A data's own bytes as the source of an edit that grows it: the storage moves under the
// source, so the bytes must be taken before it does.
TEST_F(KFDataTest, EditsThatGrowTheDataMayReadItsOwnBytes) {
    // For append rows only the range's length is used, as the count; its location plays no part.
    struct Row {
        const char* name;
        u32 growth;
        bool append;
        u32 sourceOffset;
        KFRange range;
        std::string expected;
    };
    const Row rows[] = {
        {"append all of itself", KFDataGrowthExact, true, 0, {0, 4}, "abcdabcd"},
        {"append its tail", KFDataGrowthExact, true, 2, {0, 2}, "abcdcd"},
        {"append past the doubled capacity", KFDataGrowthDoubling, true, 0, {0, 4}, "abcdabcd"},
        {"replace past the end", KFDataGrowthExact, false, 0, {2, 4}, "ababcd"},
        {"replace inside", KFDataGrowthExact, false, 2, {0, 2}, "cdcd"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KFMutableData data("abcd", 4);
        data.setGrowth(row.growth, 0);
        // This pointer is good only until the data grows, so it is used for the one edit and then
        // left alone.
        const u8* own = static_cast<const u8*>(data.bytes());
        if (row.append) {
            data.appendBytes(own, row.sourceOffset, row.range.length);
        } else {
            data.replaceBytes(own + row.sourceOffset, row.range);
        }
        EXPECT_EQ(bytesOf(data), row.expected);
    }
}

// The same for an edit that grows the data in the middle: the tail moves up before the new bytes
// go in, so a source in the tail (or anywhere in the storage that growing moves) is read first.
TEST_F(KFDataTest, ReplacingARangeByMoreOfItsOwnBytesReadsThemFirst) {
    struct Row {
        const char* name;
        KFRange range;
        u32 sourceOffset;
        u32 count;
        std::string expected;
    };
    // The first row replaces 'b' with all four bytes: "a" + "abcd" + "cd". Copying after the tail
    // had moved would pick up shifted bytes instead of the original ones.
    const Row rows[] = {
        {"all of itself into the middle", {1, 1}, 0, 4, "aabcdcd"},
        {"its tail at the front", {0, 1}, 2, 2, "cdbcd"},
        {"bytes that overlap the range", {3, 1}, 1, 3, "abcbcd"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KFMutableData data("abcd", 4);
        const u8* own = static_cast<const u8*>(data.bytes());
        data.replaceBytesInRange(row.range, own + row.sourceOffset, row.count);
        EXPECT_EQ(bytesOf(data), row.expected);
    }
}

TEST_F(KFDataTest, GetBytesCopiesOnlyWhatLiesInTheData) {
    KFData data("abcdef", 6);
    char out[8];
    // The dots show which bytes were left untouched, since getBytes returns no count here.
    memset(out, '.', sizeof(out));
    data.getBytes(out, KFMakeRange(2, 3));
    EXPECT_EQ(std::string(out, 8), "cde.....");
    memset(out, '.', sizeof(out));
    data.getBytes(out, KFMakeRange(4, 100));
    EXPECT_EQ(std::string(out, 8), "ef......");
    memset(out, '.', sizeof(out));
    // Location 6 equals the length, so there is nothing to copy; the null buffer and the data
    // without storage below must likewise be harmless.
    data.getBytes(out, KFMakeRange(6, 1));
    EXPECT_EQ(std::string(out, 8), "........");
    data.getBytes(nullptr, KFMakeRange(0, 1));
    KFData none;
    none.getBytes(out, KFMakeRange(0, 4));
    EXPECT_EQ(std::string(out, 8), "........");
}

TEST_F(KFDataTest, Base64TextBreaksLinesAfter72Characters) {
    struct Row {
        std::string bytes;
        std::string text;
    };
    const Row rows[] = {
        {"abc", "YWJj"},
        {"ab", "YWI="},
        {"a", "YQ=="},
        {std::string("\0\xff", 2), "AP8="},
        {std::string(54, 'x'), std::string(72, '?')}, // exactly one full line, no inner break
    };
    for (const Row& row : rows) {
        KFData data(row.bytes.data(), static_cast<u32>(row.bytes.size()));
        KFString text = data.base64String();
        // A '?' in the expected text marks the row where only the length and the absence of a line
        // break are checked.
        if (row.text.find('?') == std::string::npos) {
            EXPECT_EQ(textOf(text), row.text);
        } else {
            EXPECT_EQ(text.length(), 72u);
            EXPECT_FALSE(text.containsString("\n"));
        }
    }
    // 60 bytes make 80 characters, and one break after the 72nd brings the length to 81. Searching
    // from both ends finds the same position, so there is only that one break.
    KFData sixty(std::string(60, 'z').data(), 60);
    KFString text = sixty.base64String();
    ASSERT_EQ(text.length(), 81u);
    EXPECT_EQ(text.characterAtIndex(72), '\n');
    EXPECT_EQ(text.rangeOfString("\n").location, 72u);
    EXPECT_EQ(text.rangeOfStringWithOptions("\n", KFStringSearchBackwards, KFMakeRange(0, 81)).location, 72u);
    // Data without bytes gives a null string, not an empty one.
    EXPECT_TRUE(KFData().base64String().isNull());
}

TEST_F(KFDataTest, Base64DecodingSkipsCharactersOutsideTheAlphabet) {
    struct Row {
        const char* text;
        std::string bytes;
    };
    // Line breaks, spaces and other foreign characters are passed over, so text with nothing
    // usable still gives an object, of length 0, and not null.
    const Row rows[] = {
        {"YWJj", "abc"},
        {"YW Jj", "abc"},
        {"YW\nJj\r\n", "abc"},
        {"YWI=", "ab"},
        {"AP8=", std::string("\0\xff", 2)},
        {"", ""},
        {"!!", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        KFData* data = KFData::dataWithBase64String(row.text);
        EXPECT_EQ(bytesOf(*data), row.bytes);
        data->release();
    }
    KFData* none = KFData::dataWithBase64String(KFString());
    EXPECT_EQ(none->length(), 0u);
    none->release();
}

TEST_F(KFDataTest, StrictBase64RefusesTextWithOneCharacterOverTheGroupsOfFour) {
    struct Row {
        const char* text;
        const char* bytes; // null: refused
    };
    // Padding and line breaks do not count as characters. One character left over after the groups
    // of four carries only 6 bits, less than a byte, so it is refused; two left over give one more
    // byte and three give two, as in "QUJDRA" with four bytes.
    const Row rows[] = {
        {"QUJD", "ABC"}, {"QUJDRA", "ABCD"}, {"QUJDRA==", "ABCD"}, {"QUJDREU", "ABCDE"},
        {"QUJDR", nullptr}, {"QUJDR=", nullptr}, {"QUJ\nDR\n", nullptr}, {"Q", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        KFData* data = KFData::dataWithStrictBase64String(row.text);
        ASSERT_EQ(data != nullptr, row.bytes != nullptr);
        if (data) {
            EXPECT_EQ(bytesOf(*data), row.bytes);
            data->release();
        }
    }
}

TEST_F(KFDataTest, Base64RoundTripKeepsEveryByteValue) {
    std::string all;
    // 7 and 256 share no factor, so the first 256 steps already reach every byte value once. The
    // encoded text is well over 72 characters, so decoding also has to pass over line breaks.
    for (int i = 0; i < 1000; ++i) {
        all.push_back(static_cast<char>(i * 7));
    }
    KFData data(all.data(), static_cast<u32>(all.size()));
    KFData* decoded = KFData::dataWithBase64String(data.base64String());
    EXPECT_TRUE(decoded->isEqual(&data));
    decoded->release();
}

TEST_F(KFDataTest, EqualBytesAreEqualAndHashAlike) {
    KFData a("abc", 3);
    KFMutableData b("abc", 3);
    KFData c("abd", 3);
    KFString text("abc");
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_TRUE(b.isEqual(&a));
    EXPECT_EQ(a.hash(), b.hash());
    // The hash starts at 0 and takes h * 31 + byte for each byte, with no closing zero byte as in
    // the string hash.
    EXPECT_EQ(a.hash(), (97u * 31u + 98u) * 31u + 99u);
    EXPECT_FALSE(a.isEqual(&c));
    // Equal bytes are not enough: a string is not equal to a data object, while mutable and plain
    // data are equal above.
    EXPECT_FALSE(a.isEqual(&text));
    EXPECT_FALSE(a.isEqual(nullptr));
    EXPECT_EQ(KFData().hash(), 0u);
    KFData empty;
    EXPECT_TRUE(KFData().isEqual(&empty));
}

TEST_F(KFDataTest, CopiesOwnTheirBytes) {
    KFMutableData source("abc", 3);
    source.setGrowth(KFDataGrowthIncrement, 16);
    // The copy takes over the growth settings along with the bytes: its capacity of 3 is one short
    // for length 4, so one step of 16 makes it 19.
    KFMutableData twin(source);
    EXPECT_NE(twin.bytes(), source.bytes());
    EXPECT_EQ(twin.growthMode(), static_cast<u32>(KFDataGrowthIncrement));
    twin.setLength(4);
    EXPECT_EQ(twin.capacity(), 19u);

    // Copying mutable data this way gives a plain KFData, which still compares equal to its
    // source.
    KFObject* copy = source.copy();
    EXPECT_EQ(textOf(copy->className()), "KFData");
    EXPECT_TRUE(copy->isEqual(&source));
    EXPECT_EQ(copy->objectType(), KFObjectTypeData);
    copy->release();
    EXPECT_EQ(textOf(source.className()), "KFMutableData");
}

TEST_F(KFDataTest, AdoptedStorageIsFreedOnlyWhenAsked) {
    char* owned = static_cast<char*>(malloc(3));
    memcpy(owned, "abc", 3);
    {
        // True hands the malloc block over: the data uses it in place, without a copy, and frees
        // it when it goes.
        KFData data(owned, 3, true);
        EXPECT_EQ(data.bytes(), owned);
    } // the address checker reports a leak if this is not freed

    char borrowed[3] = {'x', 'y', 'z'};
    {
        // False leaves the array with the caller. The fourth byte does not fit, so the data has to
        // copy itself elsewhere and must neither resize nor free the borrowed array.
        KFMutableData data(borrowed, 3, false);
        data.appendBytes("!", 0, 1); // growth moves to storage of its own
        EXPECT_EQ(bytesOf(data), "xyz!");
        EXPECT_NE(data.bytes(), static_cast<void*>(borrowed));
    }
    EXPECT_EQ(std::string(borrowed, 3), "xyz");
}

} // namespace
