/*
 * Narrows wide results to s32 by clamping at its limits; the sum and the difference widen their
 * operands first and share one clamp.
 */
#include "game/rules/RuleArithmetic.h"

#include <cmath>
#include <limits>

s32 saturatedInt(s64 value) {
    if (value > std::numeric_limits<s32>::max()) {
        return std::numeric_limits<s32>::max();
    }
    if (value < std::numeric_limits<s32>::min()) {
        return std::numeric_limits<s32>::min();
    }
    return (s32)value;
}

s32 truncatedInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // Tested before the cast, since casting a double beyond the range of s32 is undefined; 3e9
    // gives 2147483647.
    if (value >= 2147483647.0) {
        return std::numeric_limits<s32>::max();
    }
    if (value <= -2147483648.0) {
        return std::numeric_limits<s32>::min();
    }
    return (s32)value;
}

s32 saturatedAdd(s32 a, s32 b) {
    return saturatedInt((s64)a + (s64)b);
}

s32 saturatedSubtract(s32 a, s32 b) {
    return saturatedInt((s64)a - (s64)b);
}
