// Strings made in one block with their buffer: the same text, encoding and hash as any
// string, copies and edits that outlive the block's string, and one allocation each.
#include "foundation/KFInlineString.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/KFMutableString.h"
#include "support/AllocationCounter.h"
#include "support/ContainerTestSupport.h"

namespace {

// Builds strings with newString and compares them with plain KFString objects of the same bytes,
// then checks how copies, assignments and edits behave around them. Each test that gets a string
// owns the returned pointer and gives it up with one release(), in some tests while copies are
// still being read. The fixture adds nothing to its leak-checking base.
class KFInlineStringTest : public LeakCheckedTest {};

struct TextCase {
    const char* name;
    // Carries its own length, so the row with a zero byte inside really holds 3 bytes; a C string
    // would end after the "a".
    std::string bytes;
    u32 encoding;
};

TEST_F(KFInlineStringTest, ReadsAsTheStringOfTheSameBytes) {
    const TextCase cases[] = {
        {"ascii", "key0000042", KFStringEncodingDetect},
        {"empty", "", KFStringEncodingDetect},
        {"utf8 detected", "caf\xC3\xA9 \xE2\x82\xAC", KFStringEncodingDetect},
        {"utf8 asked for ascii", "na\xC3\xAFve", KFStringEncodingASCII},
        {"ascii asked for utf8", "plain", KFStringEncodingUTF8},
        {"zero byte inside", std::string("a\0b", 3), KFStringEncodingDetect},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        KFString expected(c.bytes.data(), u32(c.bytes.size()), c.encoding);
        KFInlineString* string = KFInlineString::newString(c.bytes.data(), u32(c.bytes.size()), c.encoding);
        ASSERT_NE(string, nullptr);
        EXPECT_FALSE(string->isNull());
        EXPECT_EQ(std::string(string->cString(), string->byteLength()), c.bytes);
        // The terminator is not part of byteLength(): for "key0000042" the length is 10 and the
        // byte at index 10 must be zero.
        EXPECT_EQ(string->cString()[string->byteLength()], '\0');
        EXPECT_EQ(string->encoding(), expected.encoding());
        EXPECT_EQ(string->length(), expected.length());
        EXPECT_EQ(string->hash(), expected.hash());
        EXPECT_TRUE(string->isEqual(&expected));
        EXPECT_TRUE(expected.isEqual(string));
        EXPECT_TRUE(string->className().isEqualToCString("KFString"));
        string->release();
    }
}

TEST_F(KFInlineStringTest, RefusesBytesItCannotHold) {
    EXPECT_EQ(KFInlineString::newString(nullptr, 4, KFStringEncodingDetect), nullptr);
    // The largest u32 leaves no room for a terminator, as one more would wrap to 0. The literal
    // has only two bytes, so the refusal must come before any bytes are copied.
    EXPECT_EQ(KFInlineString::newString("x", 0xFFFFFFFFu, KFStringEncodingDetect), nullptr);
}

// Copies share the block's buffer: they must stay readable after the string itself goes,
// and the block must go with the last of them (the sanitizer reports either fault).
TEST_F(KFInlineStringTest, CopiesOutliveTheString) {
    KFInlineString* string = KFInlineString::newString("value 12345", 11, KFStringEncodingDetect);
    ASSERT_NE(string, nullptr);
    KFString copy = *string;
    // copy() returns a reference of its own, released below. The stack copy is read once more
    // after that, when it is the last holder of the text.
    KFObject* heapCopy = string->copy();
    string->release();
    EXPECT_TRUE(copy.isEqualToCString("value 12345"));
    EXPECT_TRUE(static_cast<KFString*>(heapCopy)->isEqualToCString("value 12345"));
    heapCopy->release();
    EXPECT_TRUE(copy.hasPrefix("value"));
}

TEST_F(KFInlineStringTest, AssigningToTheStringKeepsItsBlockUntilItGoes) {
    KFInlineString* string = KFInlineString::newString("first", 5, KFStringEncodingDetect);
    ASSERT_NE(string, nullptr);
    KFString& asString = *string;
    asString = KFString("second, a longer text");
    EXPECT_TRUE(string->isEqualToCString("second, a longer text"));
    // The new value is derived from the text it replaces, so the substring must stay valid while
    // the old text is let go.
    asString = asString.substringToIndex(6);
    EXPECT_TRUE(string->isEqualToCString("second"));
    string->release();
}

TEST_F(KFInlineStringTest, EditsOfAMutableCopyLeaveTheStringAlone) {
    KFInlineString* string = KFInlineString::newString("key", 3, KFStringEncodingDetect);
    ASSERT_NE(string, nullptr);
    KFMutableString edited(*string);
    edited.appendString(" and a tail long enough to move the bytes");
    edited.appendFormat(" %d", 7);
    EXPECT_TRUE(string->isEqualToCString("key"));
    EXPECT_TRUE(edited.isEqualToCString("key and a tail long enough to move the bytes 7"));
    // Taken after the edits, so it would show any change that had reached the shared bytes.
    KFString shared = *string;
    string->release();
    EXPECT_TRUE(shared.isEqualToCString("key"));
}

TEST_F(KFInlineStringTest, TakesOneAllocation) {
    if (!AllocationCounter::isAvailable()) {
        GTEST_SKIP() << "allocations cannot be counted in this build";
    }
    KFInlineString* string = nullptr;
    {
        // The inner scope ends before the release, so only the making of the string is counted.
        AllocationCounter counter;
        string = KFInlineString::newString("key0000042", 10, KFStringEncodingDetect);
        EXPECT_EQ(counter.count(), 1u);
    }
    ASSERT_NE(string, nullptr);
    string->release();
}

} // namespace
