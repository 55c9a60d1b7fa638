/*
 * Checks the rules' 32-bit arithmetic at its edges: results beyond the range stop at the nearest
 * limit instead of wrapping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/rules/RuleArithmetic.h"

namespace {
const s32 kMax = std::numeric_limits<s32>::max();
const s32 kMin = std::numeric_limits<s32>::min();
} // namespace

TEST(RuleArithmeticTest, TruncationGoesTowardZeroAndSaturates) {
    // 2147483646.5 must give 2147483646, one below kMax, so saturation may not start early; NaN
    // has no nearest limit and gives 0.
    struct {
        double value;
        s32 expected;
    } rows[] = {
        {-6.5, -6}, {6.99, 6}, {-0.9, 0}, {0.0, 0},
        {3e9, kMax}, {-3e9, kMin}, {2147483647.0, kMax}, {-2147483648.0, kMin},
        {2147483646.5, 2147483646}, {INFINITY, kMax}, {-INFINITY, kMin}, {NAN, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(truncatedInt(row.value), row.expected) << row.value;
    }
}

TEST(RuleArithmeticTest, SumsAndDifferencesSaturate) {
    // kMax and kMin fit when added, giving -1, but their difference is 4294967295, which stops at
    // kMax.
    struct {
        s32 a;
        s32 b;
        s32 sum;
        s32 difference;
    } rows[] = {
        {2, 3, 5, -1},
        {kMax, 1, kMax, kMax - 1},
        {kMin, -1, kMin, kMin + 1},
        {kMin, 1, kMin + 1, kMin},
        {-30, 20, -10, -50},
        {kMax, kMin, -1, kMax},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(saturatedAdd(row.a, row.b), row.sum) << row.a << " + " << row.b;
        EXPECT_EQ(saturatedSubtract(row.a, row.b), row.difference) << row.a << " - " << row.b;
    }
}
