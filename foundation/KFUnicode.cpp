/*
 * Converts text between UTF-8 and UTF-16, putting U+FFFD where the input is malformed. Each
 * direction has one walk that either writes or only counts, and the public convert and count
 * functions wrap it, so a count equals what a large enough buffer receives. Both walks stop at a
 * zero or at the end of the input. The decoder and the well-formedness check share the same
 * lead-byte and second-byte rules. The big-endian converter runs its own loop without a capacity
 * check and shares the encoder.
 */
#include "foundation/KFUnicode.h"

#include <cstring>

static const u32 kReplacementCharacter = 0xFFFD;

// The range the byte after a lead byte must fall in; later continuation bytes are always
// 0x80-0xBF. These bounds reject overlong forms, surrogates and values above U+10FFFF at
// the earliest byte, which is what makes each rejected prefix a maximal invalid subpart.
static void secondByteRange(u8 lead, u8* low, u8* high) {
    *low = 0x80;
    *high = 0xBF;
    if (lead == 0xE0) {
        *low = 0xA0;
    } else if (lead == 0xED) {
        *high = 0x9F;
    } else if (lead == 0xF0) {
        *low = 0x90;
    } else if (lead == 0xF4) {
        *high = 0x8F;
    }
}

// Returns the length the lead byte announces, or 0 for a byte that cannot start a character:
// 0x80-0xBF only continue one, 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upwards
// would pass U+10FFFF.
static u32 sequenceLength(u8 lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

u32 decodeUTF8Character(const u8* bytes, const u8* end, u32* consumed) {
    u32 used = 0;
    u32 result = 0;
    if (bytes && (!end || bytes < end)) {
        u8 lead = bytes[0];
        u32 length = sequenceLength(lead);
        // With an end given, a zero is a character one byte long; without one it is the
        // terminator, so nothing is consumed and the caller cannot step past it.
        if (lead == 0) {
            used = end ? 1 : 0;
        } else if (length == 1) {
            result = lead;
            used = 1;
        } else if (length == 0) {
            // A stray continuation byte or a byte that never starts a sequence.
            result = kReplacementCharacter;
            used = 1;
        } else {
            // The mask keeps the lead byte's payload bits. For length 3 it is 0x0F, so E2 82 AC
            // starts at 2, becomes 0x82 after the second byte and 0x20AC after the third.
            u32 codePoint = lead & (0x7F >> length);
            u32 i = 1;
            for (; i < length; ++i) {
                // With no end the terminating zero fails the range test, so nothing past
                // it is read.
                if (end && bytes + i >= end) {
                    break;
                }
                u8 low = 0x80;
                u8 high = 0xBF;
                if (i == 1) {
                    secondByteRange(lead, &low, &high);
                }
                u8 byte = bytes[i];
                if (byte < low || byte > high) {
                    break;
                }
                codePoint = (codePoint << 6) | (byte & 0x3F);
            }
            // Here i counts the lead byte and the continuation bytes accepted, so the byte that
            // broke the sequence is left to be decoded afresh: E2 82 41 gives U+FFFD for two
            // bytes, then the letter A.
            used = i;
            result = i == length ? codePoint : kReplacementCharacter;
        }
    }
    if (consumed) {
        *consumed = used;
    }
    return result;
}

// Walks the text once for both counting and writing; `units` null means count only.
static u32 walkUTF8(const u8* bytes, u32 byteCount, u16* units, u32 capacity) {
    if (!bytes) {
        return 0;
    }
    const u8* cursor = bytes;
    const u8* end = bytes + byteCount;
    u32 written = 0;
    // One unit stays reserved for the terminator.
    u32 room = units ? (capacity > 0 ? capacity - 1 : 0) : 0xFFFFFFFFu;
    while (cursor < end && *cursor != 0) {
        if (*cursor < 0x80) {
            // Labels are mostly ASCII: those bytes skip the decoder.
            if (written == room) {
                break;
            }
            if (units) {
                units[written] = *cursor;
            }
            ++written;
            ++cursor;
            continue;
        }
        u32 used = 0;
        u32 codePoint = decodeUTF8Character(cursor, end, &used);
        if (used == 0) {
            break;
        }
        u32 needed = codePoint >= 0x10000 ? 2 : 1;
        // The count written never exceeds the room, so this subtraction cannot wrap. A surrogate
        // pair that does not fit whole ends the text instead of leaving half a pair.
        if (room - written < needed) {
            break;
        }
        if (units) {
            if (needed == 2) {
                // For U+1F600, v is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower
                // ten, 0x200, give 0xDE00.
                u32 v = codePoint - 0x10000;
                units[written] = static_cast<u16>(0xD800 + (v >> 10));
                units[written + 1] = static_cast<u16>(0xDC00 + (v & 0x3FF));
            } else {
                units[written] = static_cast<u16>(codePoint);
            }
        }
        written += needed;
        cursor += used;
    }
    return written;
}

u32 convertUTF8ToUTF16(const u8* bytes, u32 byteCount, u16* units, u32 capacity) {
    if (!units || capacity == 0) {
        return 0;
    }
    u32 written = walkUTF8(bytes, byteCount, units, capacity);
    // The walk writes at most capacity - 1 units, so the terminator fits; null input leaves an
    // empty string.
    units[written] = 0;
    return written;
}

u32 countUTF16UnitsInUTF8(const u8* bytes, u32 byteCount) {
    return walkUTF8(bytes, byteCount, nullptr, 0);
}

// Reads one character from UTF-16: a valid pair gives its code point and 2 units; a lone
// surrogate gives U+FFFD, so no half pair ever reaches the UTF-8 bytes.
static u32 readUTF16Character(const u16* units, u32 left, u32* used) {
    u32 unit = units[0];
    *used = 1;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        // Checking the units left first keeps a high surrogate at the very end from reading past
        // the text.
        if (left >= 2 && units[1] >= 0xDC00 && units[1] <= 0xDFFF) {
            *used = 2;
            return 0x10000 + ((unit - 0xD800) << 10) + (units[1] - 0xDC00);
        }
        return kReplacementCharacter;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        return kReplacementCharacter;
    }
    return unit;
}

// Writes one to four bytes and returns how many, so `out` needs room for the longest form the
// caller can pass. Surrogates are not checked here: both callers replace lone ones before
// encoding.
static u32 encodeUTF8(u32 codePoint, u8* out) {
    if (codePoint < 0x80) {
        out[0] = static_cast<u8>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<u8>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<u8>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        out[0] = static_cast<u8>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<u8>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<u8>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<u8>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<u8>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<u8>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<u8>(0x80 | (codePoint & 0x3F));
    return 4;
}

static u32 walkUTF16(const u16* units, u32 unitCount, u8* bytes, u32 capacity) {
    if (!units) {
        return 0;
    }
    u32 written = 0;
    u32 room = bytes ? (capacity > 0 ? capacity - 1 : 0) : 0xFFFFFFFFu;
    u32 i = 0;
    while (i < unitCount && units[i] != 0) {
        u32 used = 1;
        u32 codePoint = readUTF16Character(units + i, unitCount - i, &used);
        // Encoding into a local buffer gives the length before the room is tested, and lets a
        // count run through the same steps as a write.
        u8 encoded[4];
        u32 length = encodeUTF8(codePoint, encoded);
        // Stopping (rather than skipping to a shorter later character) keeps a short
        // buffer's text a true prefix of the input.
        if (room - written < length) {
            break;
        }
        if (bytes) {
            for (u32 k = 0; k < length; ++k) {
                bytes[written + k] = encoded[k];
            }
        }
        written += length;
        i += used;
    }
    return written;
}

u32 convertUTF16ToUTF8(const u16* units, u32 unitCount, u8* bytes, u32 capacity) {
    if (!bytes || capacity == 0) {
        return 0;
    }
    u32 written = walkUTF16(units, unitCount, bytes, capacity);
    bytes[written] = 0;
    return written;
}

u32 countUTF8BytesOfUTF16(const u16* units, u32 unitCount) {
    return walkUTF16(units, unitCount, nullptr, 0);
}

bool isWellFormedUTF8(const u8* bytes, u32 byteCount) {
    const u8* end = bytes + byteCount;
    while (bytes < end) {
        // Copying with memcpy allows any alignment. If no byte in the word has its top bit set,
        // all eight are ASCII; otherwise one character is checked below and the word test is tried
        // again after it.
        if (end - bytes >= 8) {
            u64 eight;
            memcpy(&eight, bytes, 8);
            if ((eight & 0x8080808080808080ull) == 0) {
                bytes += 8;
                continue;
            }
        }
        u8 lead = *bytes;
        if (lead < 0x80) {
            bytes++;
            continue;
        }
        u32 length = sequenceLength(lead);
        // The whole sequence must lie before the end, which is what allows the reads of the
        // following bytes below without further bounds checks.
        if (length == 0 || u32(end - bytes) < length) {
            return false;
        }
        u8 low = 0x80;
        u8 high = 0xBF;
        secondByteRange(lead, &low, &high);
        if (bytes[1] < low || bytes[1] > high) {
            return false;
        }
        for (u32 i = 2; i < length; i++) {
            if (bytes[i] < 0x80 || bytes[i] > 0xBF) {
                return false;
            }
        }
        bytes += length;
    }
    return true;
}

// Three bytes of room per unit is enough because a single unit encodes to at most three, and a
// surrogate pair spends two units on four bytes.
u32 convertBigEndianUTF16ToUTF8(const u8* stored, u32 unitCount, u8* out) {
    u8* start = out;
    u32 i = 0;
    while (i < unitCount) {
        u32 unit = u32(stored[2 * i] << 8) | stored[2 * i + 1];
        if (unit < 0x80) {
            if (unit == 0) {
                break;
            }
            *out++ = u8(unit);
            i++;
            continue;
        }
        u32 codePoint = unit;
        i++;
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            // The index already stands past the first unit. When no unit is left, zero stands in,
            // which is no low surrogate, so a trailing high surrogate becomes U+FFFD.
            u32 next = i < unitCount ? (u32(stored[2 * i] << 8) | stored[2 * i + 1]) : 0;
            if (unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
                codePoint = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                i++;
            } else {
                // Only the lone surrogate is consumed, and the unit after it is read in its own
                // right: D800 0041 gives U+FFFD, then the letter A.
                codePoint = kReplacementCharacter;
            }
        }
        out += encodeUTF8(codePoint, out);
    }
    return u32(out - start);
}
