#include <gtest/gtest.h>

#include "foundation/KFRandomGenerator.h"

// A saved state or the same seed gives the same values again, and the values cover their range:
// each eighth of [0, 2^31) gets its share, so neither the low nor the high bits are stuck.
TEST(KFRandomGeneratorTest, ASeedOrASavedStateRepeatsValuesSpreadOverTheRange) {
    KFRandomGenerator generator;
    generator.setSeed(77);
    for (int i = 0; i < 5; i++)
        generator.nextValue();
    u64 saved = generator.state();
    u32 after[3] = {generator.nextValue(), generator.nextValue(), generator.nextValue()};
    generator.setState(saved);
    for (u32 value : after)
        EXPECT_EQ(generator.nextValue(), value);

    KFRandomGenerator again;
    again.setSeed(77);
    generator.setSeed(77);
    int eighths[8] = {};
    int odd = 0;
    const int draws = 8000;
    for (int i = 0; i < draws; i++) {
        u32 value = generator.nextValue();
        ASSERT_EQ(again.nextValue(), value);
        ASSERT_LT(value, 0x80000000u);
        eighths[value >> 28]++;
        odd += value & 1;
    }
    for (int count : eighths) {
        EXPECT_GT(count, draws / 8 * 8 / 10);
        EXPECT_LT(count, draws / 8 * 12 / 10);
    }
    EXPECT_GT(odd, draws * 45 / 100);
    EXPECT_LT(odd, draws * 55 / 100);
}

TEST(KFRandomGeneratorTest, AUnitValueIsTheDrawOverTwoToThe31AndStaysBelowOne) {
    const struct {
        u32 value;
        float unit;
    } rows[] = {{0, 0.0f}, {1u << 30, 0.5f}, {1u << 29, 0.25f}, {3u << 29, 0.75f}};
    for (const auto& row : rows)
        EXPECT_EQ(KFRandomGenerator::unitValue(row.value), row.unit) << row.value;
    for (u32 value : {0x7fffffffu, 0x7fffffc0u}) {
        EXPECT_LT(KFRandomGenerator::unitValue(value), 1.0f) << value;
        EXPECT_GT(KFRandomGenerator::unitValue(value), 0.9999f) << value;
    }
}
