#include <gtest/gtest.h>

#include <cstdlib>

#include "game/rules/RandomSource.h"
#include "support/RulesTestSupport.h"

using rulestest::Owned;
using rulestest::ScriptedRandomSource;

namespace {

class RandomSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSource = new ScriptedRandomSource();
        RandomSource::setSharedSource(mSource);
        mSource->release();
    }
    void TearDown() override { RandomSource::setSharedSource(nullptr); }

    ScriptedRandomSource* mSource = nullptr;
};

} // namespace

TEST_F(RandomSourceTest, RollIsTheValueOverTwoToThe31AndStaysBelowOne) {
    struct {
        u32 value;
        float roll;
    } rows[] = {
        {0, 0.0f},
        {1u << 30, 0.5f},
        {1u << 29, 0.25f},
        {3u << 29, 0.75f},
    };
    for (const auto& row : rows) {
        mSource->push(row.value);
        EXPECT_EQ(RandomSource::roll(), row.roll) << row.value;
    }
    // The largest values round to 1.0 as floats; a roll must still lose against a chance of 1.
    for (u32 value : {0x7fffffffu, 0x7fffffc0u, 0x7fffff80u}) {
        mSource->push(value);
        float roll = RandomSource::roll();
        EXPECT_LT(roll, 1.0f) << value;
        EXPECT_GT(roll, 0.9999f) << value;
    }
}

TEST_F(RandomSourceTest, PickIsTheValueModuloTheCount) {
    struct {
        u32 value;
        u32 count;
        u32 pick;
    } rows[] = {{7, 3, 1}, {0, 5, 0}, {0x7fffffff, 10, 7}, {9, 1, 0}, {9, 0, 0}};
    for (const auto& row : rows) {
        mSource->push(row.value);
        EXPECT_EQ(RandomSource::pick(row.count), row.pick) << row.value << " mod " << row.count;
    }
    // Every call draws exactly one value, also a pick among none.
    EXPECT_EQ(mSource->drawn(), 5u);
}

// The default source repeats its values from a seed, and draws from the C library's generator
// in between (as the drawing code makes every frame, as many as the frame needs) move none of
// them: with a shared generator a frame's sort pivots would change the next battle's rolls.
TEST(RandomSourceDefaultTest, ASeedRepeatsTheValuesWhateverTheLibraryGeneratorDraws) {
    RandomSource::setSharedSource(nullptr);
    struct {
        u32 seed;
        int libraryDraws;
    } rows[] = {{4049, 0}, {4049, 1}, {4049, 57}, {7, 3}};
    for (const auto& row : rows) {
        RandomSource::sharedSource()->setSeed(row.seed);
        std::srand(row.seed);
        u32 first = RandomSource::sharedSource()->nextValue();
        for (int i = 0; i < row.libraryDraws; i++) {
            std::rand();
        }
        u32 second = RandomSource::sharedSource()->nextValue();
        RandomSource::sharedSource()->setSeed(row.seed);
        EXPECT_EQ(RandomSource::sharedSource()->nextValue(), first) << row.seed;
        EXPECT_EQ(RandomSource::sharedSource()->nextValue(), second) << row.seed << " after " << row.libraryDraws;
        EXPECT_LT(first, 0x80000000u);
        EXPECT_NE(first, second);
    }
    // Other seeds, other values.
    RandomSource::sharedSource()->setSeed(1);
    u32 one = RandomSource::sharedSource()->nextValue();
    RandomSource::sharedSource()->setSeed(2);
    EXPECT_NE(RandomSource::sharedSource()->nextValue(), one);
    RandomSource::setSharedSource(nullptr);
}
