#include "foundation/KFCharacterClass.h"

#include <gtest/gtest.h>

namespace {

const u64 kNoStart = 1ULL << 16;
const u64 kNoEnd = 1ULL << 24;
const u64 kWide = 1ULL << 32;
const u64 kSpace = 1ULL << 40;
const u64 kFeed = 1ULL << 48;

} // namespace

TEST(KFCharacterClass, UnitsCarryTheirListedFlags) {
    struct Case {
        u16 unit;
        u64 flags; // above bit 15
    };
    const Case cases[] = {
        {0x3002, kNoStart | kWide},  // ideographic full stop
        {0x300C, kNoEnd | kWide},    // left corner bracket
        {0x0027, kNoStart | kNoEnd}, // apostrophe
        {'A', 0},
        {0x3000, kWide | kSpace}, // ideographic space
        {0x000A, kFeed},
        {0x000D, kSpace},
        {0x0009, kSpace},
        {0x0020, kSpace},
        {0xFFDC, kWide},
        {0xFFDD, 0},
        {0xFFE0, kNoStart | kNoEnd}, // full-width cent sign, outside the wide range
        {0xFFFD, 0},                 // beyond the last rule
        {0xFFFF, 0},
        {0x0000, 0},
        {0x0021, kNoStart}, // the first rule
        {0xFFE6, kNoEnd},   // the last rule
        {0x0022, 0},
        {0x0028, kNoEnd},
        {0x0029, kNoStart},
        {0x3063, kNoStart | kWide}, // small tsu
        {0x30C4, kWide},            // full-size tsu
        {0xFF01, kNoStart | kWide},
        {0xFF08, kNoEnd | kWide},
        {0x1100, kWide},
        {0x11FF, kWide},
        {0x10FF, 0},
        {0x1200, 0},
        {0x2FFF, 0},
        {0xD7AF, kWide},
        {0xD7B0, 0},
        {0xF8FF, 0},
        {0xF900, kWide},
        {0xFAFF, kWide},
        {0xFB00, 0},
        {0xFEFF, 0},
        {0xFF00, kWide},
        {0x00A0, 0}, // no-break space is not white space here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "U+" << c.unit);
        EXPECT_EQ(characterClass(c.unit), c.unit | c.flags);
    }
}

TEST(KFCharacterClass, EveryRuleIsFoundAndNothingElse) {
    // 109 units may not start a line, 32 may not end one and 4 may do neither; every
    // entry of the sorted table must be reachable by the search.
    int noStart = 0, noEnd = 0, both = 0, wide = 0, space = 0, feed = 0;
    for (u32 unit = 0; unit <= 0xffff; ++unit) {
        const u64 value = characterClass(static_cast<u16>(unit));
        ASSERT_EQ(value & 0xffff, unit);
        ASSERT_EQ(value & ~(0xffffULL | kNoStart | kNoEnd | kWide | kSpace | kFeed), 0u) << unit;
        noStart += (value & kNoStart) != 0;
        noEnd += (value & kNoEnd) != 0;
        both += (value & kNoStart) && (value & kNoEnd);
        wide += (value & kWide) != 0;
        space += (value & kSpace) != 0;
        feed += (value & kFeed) != 0;
    }
    EXPECT_EQ(noStart, 109 + 4);
    EXPECT_EQ(noEnd, 32 + 4);
    EXPECT_EQ(both, 4);
    EXPECT_EQ(wide, 0x100 + (0xD7B0 - 0x3000) + 0x200 + 0xDD);
    EXPECT_EQ(space, 4);
    EXPECT_EQ(feed, 1);
}

TEST(KFCharacterClass, NamedBitsMatchTheLayoutTheFontLayoutReads) {
    EXPECT_EQ(KFCharacterClassNoLineStart, kNoStart);
    EXPECT_EQ(KFCharacterClassNoLineEnd, kNoEnd);
    EXPECT_EQ(KFCharacterClassIdeographic, kWide);
    EXPECT_EQ(KFCharacterClassWhiteSpace, kSpace);
    EXPECT_EQ(KFCharacterClassLineFeed, kFeed);
}
