#pragma once
// Conversions between UTF-8 and UTF-16 that strings rest on. Invalid UTF-8 becomes
// U+FFFD (one per maximal invalid subpart); characters above U+FFFF travel as
// surrogate pairs in both directions.
#include "foundation/KFTypes.h"

// Decodes one character at `bytes`; `end` may be null (then the text is zero-terminated).
// Returns the code point and stores the bytes consumed (at least 1 unless at the end).
u32 decodeUTF8Character(const u8* bytes, const u8* end, u32* consumed);

// UTF-8 to UTF-16 into `units` of `capacity` units, always zero-terminated;
// returns the units written without the terminator.
u32 convertUTF8ToUTF16(const u8* bytes, u32 byteCount, u16* units, u32 capacity);
u32 countUTF16UnitsInUTF8(const u8* bytes, u32 byteCount);

// UTF-16 to UTF-8 into `bytes` of `capacity` bytes, always zero-terminated;
// returns the bytes written without the terminator.
u32 convertUTF16ToUTF8(const u16* units, u32 unitCount, u8* bytes, u32 capacity);
u32 countUTF8BytesOfUTF16(const u16* units, u32 unitCount);

// Whether the bytes are well-formed UTF-8 throughout (a zero byte included), so that decoding
// and encoding them again gives the same bytes. One pass, ASCII runs taken eight bytes at a time.
bool isWellFormedUTF8(const u8* bytes, u32 byteCount);

// UTF-16 stored big-endian (two bytes a unit, as the binary property list keeps it) to UTF-8,
// in one pass: the same text convertUTF16ToUTF8 gives for the swapped units, up to the first
// zero unit. `out` has room for three bytes a unit; returns the bytes written (no terminator).
u32 convertBigEndianUTF16ToUTF8(const u8* stored, u32 unitCount, u8* out);
