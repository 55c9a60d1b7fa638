// Reading by position from a data object: typed reads, skipping, resetting, and reads that
// reach past the end, which must stop at the end of the data.
#include <gtest/gtest.h>

#include <string>

#include "foundation/KFDataInputStream.h"
#include "foundation/KFDataOutputStream.h"
#include "foundation/KFMutableData.h"
#include "support/PropertyListTestSupport.h"

using plisttest::content;
using plisttest::Ref;

TEST(KFDataInputStream, ReadsBackWhatAnOutputStreamWroteInMachineOrder) {
    KFDataOutputStream out(0);
    out.writeUInt8(7);
    out.writeUInt32(0x01020304);
    // False leaves out the length prefix, so the stream holds 1 + 4 + 4 = 9 bytes.
    out.writeString(KFString("tail"), false);
    KFDataInputStream in(out.data());
    EXPECT_EQ(in.length(), 9u);
    EXPECT_EQ(in.readUInt8(), 7u);
    EXPECT_EQ(in.readUInt32(), 0x01020304u);
    Ref<KFData> rest(in.readData(4));
    EXPECT_EQ(content(rest.get()), "tail");
    EXPECT_EQ(in.position(), 9u);
}

TEST(KFDataInputStream, ByteSwapReadsBigEndian) {
    KFData data("\x01\x02\x03\x04", 4);
    KFDataInputStream in(&data);
    // On a little-endian machine these bytes would read as 0x04030201 without the swap.
    in.setByteSwap(true);
    EXPECT_EQ(in.readUInt32(), 0x01020304u);
}

TEST(KFDataInputStream, SkipThenResetReturnsToZero) {
    KFData data("0123456789abcdef", 16);
    KFDataInputStream in(&data);
    in.skip(10);
    EXPECT_EQ(in.position(), 10u);
    EXPECT_EQ(in.readUInt8(), u8('a'));
    in.reset();
    EXPECT_EQ(in.position(), 0u);
    EXPECT_EQ(in.readUInt8(), u8('0'));
}

TEST(KFDataInputStream, ReadPastTheEndStopsAtTheEndAndZeroFillsTheRest) {
    KFData data("abc", 3);
    KFDataInputStream in(&data);
    in.skip(1);
    char buffer[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    // The second argument is an offset into the buffer, not the stream. From position 1 only 'b'
    // and 'c' remain: they land in buffer[1] and buffer[2], buffer[3] to buffer[5] become zero,
    // and buffer[0] keeps its 'x'. The result counts real bytes only, so it is 2 and not 5.
    EXPECT_EQ(in.read(buffer, 1, 5), 2u);
    EXPECT_EQ(std::string(buffer, 6), std::string("xbc\0\0\0", 6));
    EXPECT_EQ(in.position(), 3u);

    // Skipping far beyond the end is allowed; later reads give no bytes, and typed reads give 0.
    in.skip(100);
    EXPECT_EQ(in.read(buffer, 0, 4), 0u);
    EXPECT_EQ(in.readUInt32(), 0u);
}

TEST(KFDataInputStream, KeepsItsDataAliveAndReportsItsClass) {
    KFData* data = new KFData("xy", 2);
    KFDataInputStream* in = new KFDataInputStream(data);
    // The stream must hold its own reference, or the read below would touch freed data.
    data->release();
    EXPECT_EQ(in->readUInt8(), u8('x'));
    EXPECT_EQ(in->className().cString(), std::string("KFInputStream"));
    in->release();
}
