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

TEST(RandomSourceDefaultTest, DefaultSourceFollowsTheSeededLibraryGenerator) {
    RandomSource::setSharedSource(nullptr);
    std::srand(1234);
    int first = std::rand();
    int second = std::rand();
    std::srand(1234);
    EXPECT_EQ(RandomSource::pick(0x7fffffff), (u32)first % 0x7fffffffu);
    EXPECT_FLOAT_EQ(RandomSource::roll(), (float)(second / 2147483648.0));
    RandomSource::setSharedSource(nullptr);
}
