#pragma once
// Fixed-width integer names used across the engine, and the one "not found" value
// that every index, location, row and column reports.
#include <cstddef>
#include <cstdint>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;

static const u32 KFNotFound = 0x7fffffff;
