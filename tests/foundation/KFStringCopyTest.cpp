// Private string copies: the text and encoding of the original in buffers of their own, so a
// copy can be handed to another thread while the original's holders go on copying it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "foundation/KFString.h"
#include "foundation/KFStringCopy.h"
#include "support/ContainerTestSupport.h"

namespace {

class KFStringCopyTest : public LeakCheckedTest {};

bool overlaps(const void* a, size_t aLength, const void* b, size_t bLength) {
    const char* x = static_cast<const char*>(a);
    const char* y = static_cast<const char*>(b);
    return x < y + bLength && y < x + aLength;
}

struct CopyCase {
    const char* label;
    KFString (*make)();
};

const CopyCase kCases[] = {
    {"ASCII", [] { return KFString("Textbox.kinterface"); }},
    {"UTF-8", [] { return KFString("Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"); }},
    {"UTF-8 bytes, ASCII text", [] { return KFString("path/file", 9, KFStringEncodingUTF8); }},
    {"wide", [] { return KFString(L"wide \u00e9"); }},
    {"empty", [] { return KFString(""); }},
};

TEST_F(KFStringCopyTest, TheCopyKeepsTextAndEncodingInBytesOfItsOwn) {
    for (const CopyCase& c : kCases) {
        SCOPED_TRACE(c.label);
        KFString original = c.make();
        // A plain copy shares the original's buffers: the case a private copy must avoid.
        KFString shared = original;
        ASSERT_EQ(shared.cString(), original.cString());
        // Built before copying, so a shared UTF-16 cache would show.
        const u16* originalUnits = original.utf16Units();

        KFString copy = KFStringCopy::privateCopy(shared);

        EXPECT_FALSE(copy.isNull());
        EXPECT_TRUE(copy.isEqual(&original));
        EXPECT_EQ(copy.byteLength(), original.byteLength());
        EXPECT_EQ(copy.encoding(), original.encoding());
        EXPECT_EQ(copy.length(), original.length());
        EXPECT_EQ(0, memcmp(copy.cString(), original.cString(), original.byteLength() + 1));
        EXPECT_FALSE(
            overlaps(copy.cString(), copy.byteLength() + 1, original.cString(), original.byteLength() + 1));
        const u16* copyUnits = copy.utf16Units();
        ASSERT_NE(copyUnits, nullptr);
        EXPECT_FALSE(overlaps(copyUnits, (copy.length() + 1) * sizeof(u16), originalUnits,
                              (original.length() + 1) * sizeof(u16)));
    }
}

TEST_F(KFStringCopyTest, TheNullStringStaysNull) {
    KFString copy = KFStringCopy::privateCopy(KFString());
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(copy.cString(), nullptr);
}

TEST_F(KFStringCopyTest, TheCopyOutlivesEveryHolderOfTheOriginal) {
    KFString* original = new KFString("Fonts/PixelFont.png");
    KFString copy = KFStringCopy::privateCopy(*original);
    original->release();
    EXPECT_TRUE(copy.isEqualToCString("Fonts/PixelFont.png"));
}

// A worker copies and drops its string while the main thread does the same to the original:
// with separate buffers the counts never meet, and both end as they started.
TEST_F(KFStringCopyTest, AWorkerMayCountItsCopyWhileTheOwnerCountsTheOriginal) {
    KFString original("Library/Settings.plist");
    KFString handed = KFStringCopy::privateCopy(original);
    const int rounds = 20000;
    std::thread worker([&handed, rounds] {
        for (int i = 0; i < rounds; ++i) {
            KFString again = handed;
            (void)again;
        }
    });
    for (int i = 0; i < rounds; ++i) {
        KFString again = original;
        (void)again;
    }
    worker.join();
    EXPECT_TRUE(handed.isEqual(&original));
    EXPECT_NE(handed.cString(), original.cString());
}

} // namespace
