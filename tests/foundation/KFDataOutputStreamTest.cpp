// Typed writes in both byte orders, strings with and without their length, and growth.
#include <gtest/gtest.h>

#include <string>

#include "foundation/KFDataOutputStream.h"
#include "foundation/KFMutableData.h"
#include "foundation/KFString.h"
#include "support/PropertyListTestSupport.h"

using plisttest::content;

namespace {

// One value written through the base stream type, with the bytes expected in each order.
struct TypedWriteCase {
    const char* name;
    void (*write)(KFOutputStream* stream);
    std::string littleEndian;
    std::string bigEndian;
};

// The integer values wider than a byte have a different value in each byte, so a wrong order
// cannot pass. 1.0f is 0x3F800000 and -2.0 is 0xC000000000000000; their strings carry an explicit
// length because a plain literal would end at the first zero byte.
const TypedWriteCase kTypedWrites[] = {
    {"uint8", [](KFOutputStream* s) { s->writeUInt8(0xAB); }, "\xAB", "\xAB"},
    {"uint16", [](KFOutputStream* s) { s->writeUInt16(0x0102); }, "\x02\x01", "\x01\x02"},
    {"uint32", [](KFOutputStream* s) { s->writeUInt32(0x01020304); }, "\x04\x03\x02\x01", "\x01\x02\x03\x04"},
    {"uint64", [](KFOutputStream* s) { s->writeUInt64(0x0102030405060708ULL); },
     "\x08\x07\x06\x05\x04\x03\x02\x01", "\x01\x02\x03\x04\x05\x06\x07\x08"},
    {"float", [](KFOutputStream* s) { s->writeFloat(1.0f); }, std::string("\x00\x00\x80\x3F", 4),
     std::string("\x3F\x80\x00\x00", 4)},
    {"double", [](KFOutputStream* s) { s->writeDouble(-2.0); },
     std::string("\x00\x00\x00\x00\x00\x00\x00\xC0", 8), std::string("\xC0\x00\x00\x00\x00\x00\x00\x00", 8)},
};

} // namespace

TEST(KFDataOutputStream, TypedValuesComeOutLittleEndianAndBigEndianWithByteSwap) {
    for (const TypedWriteCase& row : kTypedWrites) {
        for (bool swap : {false, true}) {
            KFDataOutputStream stream(0);
            stream.setByteSwap(swap);
            row.write(&stream);
            EXPECT_EQ(content(stream.data()), swap ? row.bigEndian : row.littleEndian)
                << row.name << (swap ? " swapped" : "");
            // Both orders have the same size, so the little-endian text serves for swapped rows
            // too.
            EXPECT_EQ(stream.position(), u32(row.littleEndian.size())) << row.name;
            EXPECT_EQ(stream.length(), stream.position()) << row.name;
        }
    }
}

TEST(KFDataOutputStream, EmptyStringWithLengthWritesFourZeroBytesOnly) {
    KFDataOutputStream stream(16);
    // True puts a four-byte count in front of the text; with no text, the zero count is all that
    // is written.
    stream.writeString(KFString(""), true);
    EXPECT_EQ(content(stream.data()), std::string(4, '\0'));
}

TEST(KFDataOutputStream, StringCountsItsUTF8BytesNotItsCharacters) {
    KFDataOutputStream withLength(16);
    // 'a' takes one byte and the accented letter two, so the count is 3 and the whole is 4 + 3 = 7
    // bytes. The expected literal is split after the last \x00 because a following 'a' would be
    // read as one more hex digit of that escape.
    withLength.writeString(KFString(u8"a\u00e9"), true);
    EXPECT_EQ(content(withLength.data()), std::string("\x03\x00\x00\x00"
                                                      u8"a\u00e9",
                                                      7));

    KFDataOutputStream withoutLength(16);
    withoutLength.writeString(KFString(u8"a\u00e9"), false);
    EXPECT_EQ(content(withoutLength.data()), std::string(u8"a\u00e9"));
}

TEST(KFDataOutputStream, AppendsDataAndGrowsByDoublingWhenAsked) {
    KFDataOutputStream stream(0);
    // The three writes need 3, 6 and 9 bytes, so the capacity goes to 4, 8 and then 16.
    stream.setGrowth(KFDataGrowthDoubling, 0);
    KFData chunk("abc", 3);
    for (int i = 0; i < 3; i++) {
        stream.writeData(&chunk);
    }
    EXPECT_EQ(content(stream.data()), "abcabcabc");
    EXPECT_EQ(stream.data()->capacity(), 16u);
    EXPECT_TRUE(stream.isWritable());
    EXPECT_EQ(stream.className().cString(), std::string("KFOutputStream"));
}
