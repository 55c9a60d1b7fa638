// Reading a file by position through a file-system handle, and a stream made without one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "foundation/KFDataOutputStream.h"
#include "foundation/KFFileInputStream.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFMutableData.h"
#include "support/PropertyListTestSupport.h"

using namespace plisttest;

// With a length of 0 there is nothing to skip over, so a skip of 10 must leave the position at 0,
// and a typed read gives 0 instead of failing.
TEST(KFFileInputStream, WithoutAHandleItIsEmptyAndReadsNothing) {
    KFFileInputStream stream(nullptr);
    stream.skip(10);
    EXPECT_EQ(stream.position(), 0u);
    EXPECT_EQ(stream.length(), 0u);
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(stream.read(buffer, 0, 4), 0u);
    EXPECT_EQ(stream.readUInt32(), 0u);
}

// A stream made without a file has no end to pad up to: whatever offset and count, the caller's
// bytes stay as they were.
TEST(KFFileInputStream, WithoutAHandleAReadLeavesTheBufferAsItWas) {
    // Offset and count stay inside the 8-byte buffer, up to its very end in 3+5 and 7+1.
    struct Case {
        u32 offset;
        u32 count;
    };
    const Case cases[] = {{0, 1}, {0, 8}, {3, 5}, {7, 1}};
    for (const Case& c : cases) {
        KFFileInputStream stream(nullptr);
        char buffer[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
        EXPECT_EQ(stream.read(buffer, c.offset, c.count), 0u) << c.offset << "+" << c.count;
        EXPECT_EQ(std::string(buffer, 8), "abcdefgh") << c.offset << "+" << c.count;
    }
}

// The stream holds 1 + 4 + 4 + 4 = 13 bytes: the two numbers, then the string's four-byte length
// and its text.
TEST(KFFileInputStream, ReadsBackTypedValuesWrittenToAFile) {
    KFDataOutputStream out(0);
    out.writeUInt8(9);
    out.writeUInt32(0xA1B2C3D4);
    out.writeString(KFString("file"), true);
    // mkstemp writes the name it chose into this array, so it cannot be a string constant.
    char path[] = "/tmp/kvx-stream-XXXXXX";
    int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    ASSERT_TRUE(out.data()->writeToFile(KFString(path)));

    KFFileInputStream stream(KFFileSystem::sharedFileSystem()->openFile(KFString(path), true));
    EXPECT_EQ(stream.length(), 13u);
    EXPECT_EQ(stream.readUInt8(), 9u);
    EXPECT_EQ(stream.readUInt32(), 0xA1B2C3D4u);
    EXPECT_EQ(stream.readUInt32(), 4u);
    Ref<KFData> text(stream.readData(4));
    EXPECT_EQ(content(text.get()), "file");

    stream.reset();
    // Five bytes pass the one-byte and the four-byte number, so the string's length comes next.
    stream.skip(5);
    EXPECT_EQ(stream.position(), 5u);
    EXPECT_EQ(stream.readUInt32(), 4u);

    char buffer[8];
    // Reading the length ended at 9; two more give 11, leaving "le" of the 13 bytes. The other six
    // bytes of the request must be filled with zeros.
    stream.skip(2);
    EXPECT_EQ(stream.read(buffer, 0, 8), 2u);
    EXPECT_EQ(std::string(buffer, 8), std::string("le\0\0\0\0\0\0", 8));
    unlink(path);
}
