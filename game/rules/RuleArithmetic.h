#pragma once
// RuleArithmetic: the integer arithmetic of the rules. Amounts come from data files and
// can sit near the limits of 32 bits, so sums are taken in 64 bits and brought back with
// saturation, and every float result becomes an integer by saturating truncation: a
// huge blow stays a blow instead of wrapping into a heal.
#include "foundation/KFTypes.h"

// The value clamped to the range of s32.
s32 saturatedInt(s64 value);
// Truncation toward zero, clamped to the range of s32; NaN gives 0.
s32 truncatedInt(double value);
// a + b and a - b without overflow, saturated to s32.
s32 saturatedAdd(s32 a, s32 b);
s32 saturatedSubtract(s32 a, s32 b);
