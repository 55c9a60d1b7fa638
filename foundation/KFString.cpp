/*
 * Holds text as one zero-terminated byte buffer, marked ASCII or UTF-8, and builds a UTF-16 form
 * of it only when a method has to count or index units. Constructors settle the encoding, and text
 * that arrives as UTF-16 is stored as UTF-8 with its units kept as the cache. Lengths, ranges and
 * substrings count units, while comparing, hashing, trimming and replacing work on bytes. A null
 * string has no buffer and differs from an empty one. Copies share their buffers, so a derived
 * string is written into a buffer of its own. The path methods first turn backslashes into
 * slashes.
 */
#include "foundation/KFString.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFMutableData.h"
#include "foundation/KFScratchBytes.h"
#include "foundation/KFUnicode.h"

// ---------------------------------------------------------------------------------------
// Buffers and encodings

// A buffer of `length` bytes plus the terminating zero; null when memory runs out, which
// callers turn into the null string.
static KFRef<KFMutableData> newByteBuffer(const void* bytes, u32 length) {
    // With this length, length + 1 would wrap to 0 and the zero below would land outside the
    // buffer.
    if (length == 0xFFFFFFFFu) {
        return nullptr;
    }
    auto buffer = KFRef<KFMutableData>::adopt(new KFMutableData(length + 1));
    // The stored length counts the terminating zero as well, which is why byteLength takes one off
    // again.
    if (!buffer->bytes() || !buffer->setLength(length + 1)) {
        return nullptr;
    }
    // A null source leaves the text area for the caller to fill, as adoptUTF16 and
    // stringByAppendingString do; the zero is in place either way.
    if (bytes && length > 0) {
        memcpy(buffer->bytes(), bytes, length);
    }
    static_cast<u8*>(buffer->bytes())[length] = 0;
    return buffer;
}

// One byte of 0x80 or more is enough to call the text UTF-8; whether the bytes form valid
// sequences is not checked. Empty text counts as ASCII.
static u32 detectEncoding(const u8* bytes, u32 length) {
    for (u32 i = 0; i < length; ++i) {
        if (bytes[i] >= 0x80) {
            return KFStringEncodingUTF8;
        }
    }
    return KFStringEncodingASCII;
}

// ASCII is only kept when the bytes really are ASCII: byte-wise case mapping and unit
// counting of high bytes would otherwise tear UTF-8 sequences apart.
static u32 resolveEncoding(u32 requested, const u8* bytes, u32 length) {
    // A request for UTF-8 stands even when the bytes are plain ASCII; such text then goes the
    // UTF-16 way for lengths and substrings. Other requests are settled by looking at the bytes.
    if (requested == KFStringEncodingUTF8) {
        return KFStringEncodingUTF8;
    }
    return detectEncoding(bytes, length);
}

// Wide characters are 32 bits here, so those above U+FFFF become surrogate pairs; values
// that are no character at all become U+FFFD.
static u32 wideToUTF16(const wchar_t* wide, u32 count, u16* units) {
    // Runs twice for one conversion: with null units it only counts, and the second call fills an
    // array sized by that count. Both passes must take the same branches or the array would be too
    // short.
    u32 written = 0;
    for (u32 i = 0; i < count; ++i) {
        u32 c = static_cast<u32>(wide[i]);
        // The surrogate test applies only where a wide character is larger than 16 bits; with
        // 16-bit ones the halves of a pair are ordinary input and pass through.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF && sizeof(wchar_t) > 2)) {
            c = 0xFFFD;
        }
        if (c >= 0x10000) {
            if (units) {
                // For U+1F600 the remainder is 0xF600: its upper bits 0x3D give 0xD83D and its
                // lower ten bits 0x200 give 0xDE00.
                units[written] = static_cast<u16>(0xD800 + ((c - 0x10000) >> 10));
                units[written + 1] = static_cast<u16>(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
            written += 2;
        } else {
            if (units) {
                units[written] = static_cast<u16>(c);
            }
            ++written;
        }
    }
    return written;
}

// A unit source that reads either the bytes of ASCII text or the UTF-16 units, so the
// searches run over one kind of unit for both strings.
struct KFStringUnits {
    // Both pointers are borrowed from the string's own buffers, so that string must stay alive and
    // unassigned while the units are in use. When bytes is set it wins over wide.
    const u8* bytes;
    const u16* wide;
    u32 count;

    // Checks no bounds: callers keep i below count, and with a count of 0 neither pointer may be
    // followed.
    u32 at(u32 i) const { return bytes ? bytes[i] : wide[i]; }
};

// The function pointer lives in a local static, reached through a pointer to const because
// isAbsolutePath only reads it. The setter below may cast the const away since the variable itself
// is not const.
static const KFAbsolutePathRootsFunction* absolutePathRoots() {
    static KFAbsolutePathRootsFunction function = nullptr;
    return &function;
}

// Hands back the function it replaces, so a caller can put the earlier one back. Null switches the
// root check in isAbsolutePath off.
KFAbsolutePathRootsFunction setAbsolutePathRootsFunction(KFAbsolutePathRootsFunction function) {
    KFAbsolutePathRootsFunction* slot = const_cast<KFAbsolutePathRootsFunction*>(absolutePathRoots());
    KFAbsolutePathRootsFunction previous = *slot;
    *slot = function;
    return previous;
}

// ---------------------------------------------------------------------------------------
// Construction

KFString::KFString() : mEncoding(KFStringEncodingASCII) {}

// A null pointer leaves the null string, while "" gets a buffer holding just the zero and is an
// empty, non-null string.
KFString::KFString(const char* cString) : mEncoding(KFStringEncodingASCII) {
    if (!cString) {
        return;
    }
    size_t length = strlen(cString);
    if (length >= 0xFFFFFFFFu) {
        return;
    }
    mBytes = newByteBuffer(cString, static_cast<u32>(length));
    if (mBytes) {
        mEncoding = detectEncoding(reinterpret_cast<const u8*>(cString), static_cast<u32>(length));
    }
}

KFString::KFString(const wchar_t* wideString)
    : mEncoding(KFStringEncodingASCII) {
    if (!wideString) {
        return;
    }
    size_t count = wcslen(wideString);
    // A character may need two units of two bytes. The largest count let through, 0x3FFFFFFE,
    // gives at most 0x7FFFFFFC units, and with the zero unit 0xFFFFFFFA bytes, which still fits 32
    // bits. An empty wide text stays the null string.
    if (count == 0 || count >= 0x3FFFFFFF) {
        return;
    }
    u32 unitCount = wideToUTF16(wideString, static_cast<u32>(count), nullptr);
    KFScratchBytes units = KFScratchBytesCopy(nullptr, static_cast<u32>((unitCount + 1) * sizeof(u16)));
    if (!units) {
        return;
    }
    u16* converted = reinterpret_cast<u16*>(units.get());
    wideToUTF16(wideString, static_cast<u32>(count), converted);
    adoptUTF16(converted, unitCount);
}

KFString::KFString(const void* bytes, u32 length, u32 encoding)
    : mEncoding(KFStringEncodingASCII) {
    // Null bytes are read as empty text, so the result is an empty string, not the null one.
    if (!bytes) {
        length = 0;
    }
    if (encoding == KFStringEncodingUTF16) {
        // The units may be unaligned in the caller's memory, so they travel through a copy.
        u32 count = length / 2;
        // length is in bytes for UTF-16 too, and an odd last byte is dropped: 7 bytes give 3
        // units. If the copy cannot be made, the count passed on is 0.
        KFScratchBytes units = KFScratchBytesCopy(bytes, count * 2);
        adoptUTF16(reinterpret_cast<const u16*>(units.get()), units ? count : 0);
        return;
    }
    mBytes = newByteBuffer(bytes, length);
    if (mBytes) {
        mEncoding = resolveEncoding(encoding, static_cast<const u8*>(bytes), length);
    }
}

// The buffer must have room beyond length for the terminator written here: one byte, or a whole
// zero unit for UTF-16. Unlike the constructor above, a null buffer gives the null string.
KFString::KFString(char* buffer, u32 length, u32 encoding, bool freeWhenDone)
    : mEncoding(KFStringEncodingASCII) {
    if (!buffer) {
        return;
    }
    if (encoding == KFStringEncodingUTF16) {
        u32 count = length / 2;
        // The buffer has room for the zero unit after the units, as the caller promised.
        buffer[count * 2] = 0;
        buffer[count * 2 + 1] = 0;
        // The units are copied into the cache: the caller's buffer is done with here.
        KFScratchBytes owned(freeWhenDone ? reinterpret_cast<u8*>(buffer) : nullptr, free);
        // The units are copied before owned goes out of scope and, with freeWhenDone, frees the
        // buffer; that buffer must therefore come from malloc.
        adoptUTF16(reinterpret_cast<const u16*>(buffer), count);
        return;
    }
    buffer[length] = 0;
    // The length passed on includes the zero just written, as the buffers made by newByteBuffer
    // do.
    mBytes.resetAdopting(new KFMutableData(buffer, length + 1, freeWhenDone));
    mEncoding = resolveEncoding(encoding, reinterpret_cast<const u8*>(buffer), length);
}

// Shares both buffers with the other string and copies no text. This holds only as long as nobody
// writes into a buffer that a finished string already uses.
KFString::KFString(const KFString& other)
    : KFObject(other), mEncoding(other.mEncoding), mUTF16(other.mUTF16), mBytes(other.mBytes) {}

KFString& KFString::operator=(const KFString& other) {
    // Take the other's buffers first, so assigning a string to itself or to a copy of
    // itself is safe.
    KFRef<KFMutableData> bytes = other.mBytes;
    KFRef<KFMutableData> units = other.mUTF16;
    u32 encoding = other.mEncoding;
    // Clears both references but not mEncoding, so the encoding has to be set along with the new
    // buffers.
    releaseBuffers();
    mBytes = std::move(bytes);
    mUTF16 = std::move(units);
    mEncoding = encoding;
    return *this;
}

// Keeps the units (up to the first zero unit) as the UTF-16 cache and stores their UTF-8
// form as the bytes. Lone surrogates stay in the units but become U+FFFD in the bytes.
void KFString::adoptUTF16(const u16* units, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        if (units[i] == 0) {
            count = i;
            break;
        }
    }
    auto cache = KFRef<KFMutableData>::adopt(new KFMutableData((count + 1) * 2));
    // Leaving here, or below when the bytes cannot be made, sets no member, so a string under
    // construction stays null and never has units without bytes.
    if (!cache->bytes() || !cache->setLength((count + 1) * 2)) {
        return;
    }
    u16* cached = static_cast<u16*>(cache->bytes());
    if (count > 0) {
        memcpy(cached, units, count * sizeof(u16));
    }
    cached[count] = 0;
    // Measured first, so that the byte buffer has the exact size; the conversion is then given one
    // byte more for the terminator.
    u32 byteCount = countUTF8BytesOfUTF16(cached, count);
    mBytes = newByteBuffer(nullptr, byteCount);
    if (!mBytes) {
        return;
    }
    convertUTF16ToUTF8(cached, count, static_cast<u8*>(mBytes->bytes()), byteCount + 1);
    mUTF16 = std::move(cache);
    // Marked UTF-8 even when the units are all ASCII. Substrings and case-mapped text made from
    // units therefore keep the UTF-16 route.
    mEncoding = KFStringEncodingUTF8;
}

static KFString formatString(const char* format, va_list arguments) {
    // Measuring uses up an argument list, so it runs on a copy and leaves the original for the
    // real formatting below.
    va_list measure;
    va_copy(measure, arguments);
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // vsnprintf returns a negative number when it cannot format the arguments; the result is then
    // the null string.
    if (length < 0) {
        return KFString();
    }
    char* buffer = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
    if (!buffer) {
        return KFString();
    }
    vsnprintf(buffer, static_cast<size_t>(length) + 1, format, arguments);
    // The malloc'd buffer goes to the new string, which frees it. The encoding is detected from
    // the finished text, since an inserted argument may have brought in UTF-8.
    return KFString(buffer, static_cast<u32>(length), KFStringEncodingDetect, true);
}

KFString KFString::stringWithFormat(const char* format, ...) {
    if (!format) {
        return KFString();
    }
    va_list arguments;
    va_start(arguments, format);
    KFString result = formatString(format, arguments);
    va_end(arguments);
    return result;
}

// Formatting reads the caller's list, so the caller must not take further arguments from it
// afterwards and still has to end it.
KFString KFString::stringWithFormatArguments(const char* format, va_list arguments) {
    if (!format) {
        return KFString();
    }
    return formatString(format, arguments);
}

// ---------------------------------------------------------------------------------------
// Queries

void KFString::buildUTF16Cache() const {
    // Builds the units at most once per buffer and does nothing for the null string. It runs from
    // const queries, so a call that only reads the text can still set mUTF16.
    if (mUTF16 || !mBytes) {
        return;
    }
    const u8* bytes = static_cast<const u8*>(mBytes->bytes());
    u32 count = countUTF16UnitsInUTF8(bytes, byteLength());
    // Keeps (count + 1) * 2 within 32 bits. When no cache can be made, mUTF16 stays null, and
    // length reports 0 for UTF-8 text.
    if (count >= 0x7FFFFFFE) {
        return;
    }
    auto cache = KFRef<KFMutableData>::adopt(new KFMutableData((count + 1) * 2));
    if (!cache->bytes() || !cache->setLength((count + 1) * 2)) {
        return;
    }
    convertUTF8ToUTF16(bytes, byteLength(), static_cast<u16*>(cache->bytes()), count + 1);
    mUTF16 = std::move(cache);
}

void KFString::releaseBuffers() {
    mBytes.reset();
    mUTF16.reset();
}

// The cache ends in a zero unit that is not part of the text: three units take 8 bytes, and 8 / 2
// - 1 is 3. A missing cache counts as 0.
static u32 cacheUnitCount(const KFMutableData* cache) {
    return cache ? cache->length() / 2 - 1 : 0;
}

// Counts UTF-16 units, not characters or bytes: an accented Latin-1 letter stored in two UTF-8
// bytes counts 1, and a character above U+FFFF stored in four bytes counts 2.
u32 KFString::length() const {
    if (!mBytes) {
        return 0;
    }
    if (mEncoding == KFStringEncodingASCII) {
        return byteLength();
    }
    buildUTF16Cache();
    return cacheUnitCount(mUTF16);
}

// An index past the end reads 0 instead of memory beyond the text.
u16 KFString::characterAtIndex(u32 index) const {
    if (!mBytes) {
        return 0;
    }
    if (mEncoding == KFStringEncodingASCII) {
        return index < byteLength() ? static_cast<const u8*>(mBytes->bytes())[index] : 0;
    }
    // The first call on UTF-8 text converts all of it; later calls index straight into the cache.
    // A character above U+FFFF takes two indexes, each giving one surrogate.
    buildUTF16Cache();
    return index < cacheUnitCount(mUTF16) ? static_cast<const u16*>(mUTF16->bytes())[index] : 0;
}

// The pointer is borrowed from the byte buffer and must not be kept past the string. It is null
// for the null string, so callers check it or the byte length before reading.
const char* KFString::cString() const {
    return mBytes ? static_cast<const char*>(mBytes->bytes()) : nullptr;
}

// Gives 0 for the null string and for empty text alike; isNull tells them apart.
u32 KFString::byteLength() const {
    return mBytes ? mBytes->length() - 1 : 0;
}

u32 KFString::encoding() const {
    // Text given as UTF-16 reports UTF-8 here, because that is the form its bytes are stored in.
    return mEncoding;
}

bool KFString::isNull() const {
    return mBytes == nullptr;
}

const u16* KFString::utf16Units() const {
    // Builds the units for ASCII text as well, which length and characterAtIndex avoid. The result
    // ends in a zero unit, belongs to the string, and is null when there is no text or no memory.
    buildUTF16Cache();
    return mUTF16 ? static_cast<const u16*>(mUTF16->bytes()) : nullptr;
}

// Byte order as strcmp gives it, with the null string ordered as the empty text.
s32 KFString::compare(const KFString& other) const {
    u32 a = byteLength();
    u32 b = other.byteLength();
    u32 shorter = a < b ? a : b;
    // memcmp is skipped when either text is empty, as its pointer may be null.
    int order = shorter ? memcmp(cString(), other.cString(), shorter) : 0;
    if (order != 0) {
        return order < 0 ? -1 : 1;
    }
    // With the common part equal, the shorter text comes first: "ab" against "abc" matches for two
    // bytes, and then 2 < 3 gives -1.
    return a == b ? 0 : (a < b ? -1 : 1);
}

// The caller must use the same wide value for text and pattern, or bytes would be compared with
// UTF-16 units.
static KFStringUnits unitsOf(const KFString& string, bool wide) {
    KFStringUnits units = {nullptr, nullptr, 0};
    if (string.isNull()) {
        // Both pointers stay null with a count of 0, so a null pattern acts as an empty one and is
        // never read.
        return units;
    }
    if (!wide) {
        units.bytes = reinterpret_cast<const u8*>(string.cString());
        units.count = string.byteLength();
        return units;
    }
    // Asking for the units first builds the cache, so that length can count from it.
    units.wide = string.utf16Units();
    units.count = units.wide ? string.length() : 0;
    if (units.wide && string.encoding() == KFStringEncodingASCII) {
        // The units of ASCII text stop at an embedded zero byte; the bytes may go on.
        units.count = static_cast<u32>(strnlen(string.cString(), string.byteLength()));
    }
    if (!units.wide) {
        units.bytes = reinterpret_cast<const u8*>("");
    }
    return units;
}

// The caller guarantees that position + pattern.count lies within the text. An empty pattern
// matches at every position.
static bool matchesAt(const KFStringUnits& text, const KFStringUnits& pattern, u32 position) {
    for (u32 i = 0; i < pattern.count; ++i) {
        if (text.at(position + i) != pattern.at(i)) {
            return false;
        }
    }
    return true;
}

KFRange KFString::rangeOfStringWithOptions(const KFString& other, u32 options, KFRange range) const {
    if (!mBytes) {
        return KFNotFoundRange();
    }
    // Two ASCII strings are searched by their bytes with no cache built; otherwise both sides use
    // UTF-16 units. The location found is in the units that length and substringWithRange use
    // either way.
    bool wide = !(mEncoding == KFStringEncodingASCII && other.mEncoding == KFStringEncodingASCII);
    KFStringUnits text = unitsOf(*this, wide);
    KFStringUnits pattern = unitsOf(other, wide);
    // A location equal to the count passes, with an empty window where only an empty pattern can
    // be found. The check also keeps the subtraction below from wrapping.
    if (range.location > text.count) {
        return KFNotFoundRange();
    }
    u32 window = text.count - range.location;
    if (range.length < window) {
        window = range.length;
    }
    // Must come before last is worked out, which would wrap if the pattern were longer than the
    // window.
    if (window < pattern.count) {
        return KFNotFoundRange();
    }
    u32 first = range.location;
    // The last start at which the whole pattern fits the window. With location 2, a window of 5
    // and a pattern of 3 it is 4, and the match covers 4 to 6.
    u32 last = range.location + window - pattern.count;
    bool skipEscaped = (options & KFStringSearchSkipEscaped) != 0;
    // A match right after a backslash is escaped, except at the window's first position,
    // whose preceding unit lies outside what the caller asked about.
    auto accepted = [&](u32 position) {
        if (!matchesAt(text, pattern, position)) {
            return false;
        }
        return !(skipEscaped && position > first && text.at(position - 1) == '\\');
    };
    if (options & KFStringSearchBackwards) {
        // Compares before stepping down, so position 0 is tried and the loop still ends when first
        // is 0, although the counter is unsigned.
        for (u32 position = last + 1; position-- > first;) {
            if (accepted(position)) {
                return KFMakeRange(position, pattern.count);
            }
        }
    } else {
        for (u32 position = first; position <= last; ++position) {
            if (accepted(position)) {
                return KFMakeRange(position, pattern.count);
            }
        }
    }
    return KFNotFoundRange();
}

KFRange KFString::rangeOfString(const KFString& other) const {
    // An empty or null other is found at 0 in any string that is not null, so containsString is
    // then true.
    return rangeOfStringWithOptions(other, 0, KFMakeRange(0, length()));
}

bool KFString::containsString(const KFString& other) const {
    return rangeOfString(other).location != KFNotFound;
}

bool KFString::hasPrefix(const KFString& other) const {
    if (other.length() > length()) {
        return false;
    }
    // The window is just as long as the prefix, so only position 0 is tried and the rest of the
    // text is not searched.
    return rangeOfStringWithOptions(other, 0, KFMakeRange(0, other.length())).location == 0;
}

bool KFString::hasSuffix(const KFString& other) const {
    u32 otherLength = other.length();
    u32 ownLength = length();
    if (otherLength > ownLength) {
        return false;
    }
    // An empty or null suffix is accepted before any search, even for the null string.
    if (otherLength == 0) {
        return true;
    }
    // With 9 units and a suffix of 4 the window starts at 5 and is 4 long, which leaves one
    // possible position.
    u32 start = ownLength - otherLength;
    return rangeOfStringWithOptions(other, 0, KFMakeRange(start, otherLength)).location == start;
}

// Works in bytes throughout, unlike rangeOfStringWithOptions: the range passed in and the location
// returned are byte offsets, which equal unit indexes for ASCII text. A hit has length 0 and marks
// only the place.
KFRange KFString::rangeOfCharacterFromString(const KFString& set, u32 options, KFRange range) const {
    u32 count = byteLength();
    u32 setCount = set.byteLength();
    if (!mBytes || setCount == 0 || range.location > count) {
        return KFNotFoundRange();
    }
    u32 window = count - range.location;
    if (range.length < window) {
        window = range.length;
    }
    const u8* bytes = reinterpret_cast<const u8*>(cString());
    const u8* members = reinterpret_cast<const u8*>(set.cString());
    // The search is bounded by the set's length, so the terminating zero is not taken as a member.
    auto inSet = [&](u8 byte) { return memchr(members, byte, setCount) != nullptr; };
    u32 first = range.location;
    if (options & KFStringSearchBackwards) {
        for (u32 position = first + window; position-- > first;) {
            if (inSet(bytes[position])) {
                return KFMakeRange(position, 0);
            }
        }
    } else {
        for (u32 position = first; position < first + window; ++position) {
            if (inSet(bytes[position])) {
                return KFMakeRange(position, 0);
            }
        }
    }
    return KFNotFoundRange();
}

// ---------------------------------------------------------------------------------------
// Derived strings

// Ranges reaching past the end are clipped to the text; a range starting past it gives
// the null string.
KFString KFString::substringWithRange(KFRange range) const {
    // The signed test turns away an empty range and any length of 0x80000000 or more.
    if (static_cast<s32>(range.length) < 1 || !mBytes) {
        return KFString();
    }
    if (mEncoding == KFStringEncodingASCII) {
        u32 count = byteLength();
        if (range.location >= count) {
            return KFString();
        }
        // Compares with what is left instead of adding location and length, which could wrap: in
        // 10 bytes, location 7 and length 5 take 3.
        u32 take = range.length < count - range.location ? range.length : count - range.location;
        return KFString(cString() + range.location, take, KFStringEncodingASCII);
    }
    if (mEncoding != KFStringEncodingUTF8) {
        return KFString();
    }
    buildUTF16Cache();
    u32 count = cacheUnitCount(mUTF16);
    // Also catches a cache that could not be built: its count is 0, so mUTF16 is not followed
    // below.
    if (range.location >= count) {
        return KFString();
    }
    u32 take = range.length < count - range.location ? range.length : count - range.location;
    const u16* units = static_cast<const u16*>(mUTF16->bytes()) + range.location;
    // The new string converts these units to UTF-8 again. If the range cuts a surrogate pair, the
    // half left over becomes U+FFFD in the bytes.
    return KFString(units, take * 2, KFStringEncodingUTF16);
}

KFString KFString::substringFromIndex(u32 index) const {
    u32 count = length();
    // An index at the very end gives the null string, not an empty one; the path methods use
    // emptyIfNull for this reason.
    if (index >= count) {
        return KFString();
    }
    return substringWithRange(KFMakeRange(index, count - index));
}

KFString KFString::substringToIndex(u32 count) const {
    // A count past the end takes the whole text, and 0 gives the null string.
    return substringWithRange(KFMakeRange(0, count));
}

KFString KFString::stringByAppendingString(const KFString& other) const {
    // The result is null only when both sides are; a null side next to an empty one gives empty
    // text.
    if (!mBytes && !other.mBytes) {
        return KFString();
    }
    u32 a = byteLength();
    u32 b = other.byteLength();
    // The sum may reach 0xFFFFFFFE at most, so the terminating zero still fits. Beyond that, the
    // text comes back without the addition.
    if (b > 0xFFFFFFFEu - a) {
        return *this;
    }
    KFString result;
    result.mBytes = newByteBuffer(nullptr, a + b);
    if (!result.mBytes) {
        return KFString();
    }
    u8* bytes = static_cast<u8*>(result.mBytes->bytes());
    if (a) {
        memcpy(bytes, cString(), a);
    }
    if (b) {
        memcpy(bytes + a, other.cString(), b);
    }
    // No scan is needed: bytes marked ASCII are known to be ASCII, so the joined text can hold
    // high bytes only if one side is marked UTF-8.
    bool utf8 = mEncoding == KFStringEncodingUTF8 || other.mEncoding == KFStringEncodingUTF8;
    result.mEncoding = utf8 ? KFStringEncodingUTF8 : KFStringEncodingASCII;
    return result;
}

// Byte-wise and left to right: every non-overlapping occurrence is replaced, and text that
// a replacement inserted is never searched again.
KFString KFString::stringByReplacingOccurrencesOfString(const KFString& target,
                                                        const KFString& replacement) const {
    u32 encoding = mEncoding;
    // The result may take in the replacement's high bytes, so it is marked UTF-8 even if the
    // target turns out not to occur.
    if (encoding == KFStringEncodingASCII && replacement.mEncoding == KFStringEncodingUTF8) {
        encoding = KFStringEncodingUTF8;
    }
    if (!mBytes) {
        // The null string gives an empty one here. slashed passes this on, so the path methods
        // work on empty text in place of null.
        return KFString("", 0, encoding);
    }
    const u8* text = reinterpret_cast<const u8*>(cString());
    u32 count = byteLength();
    const u8* needle = reinterpret_cast<const u8*>(target.cString());
    u32 needleCount = target.byteLength();
    // An empty target would match without moving forward, so the text is returned as it is.
    if (needleCount == 0 || count < needleCount) {
        return KFString(text, count, encoding);
    }
    std::vector<u8> output;
    output.reserve(count + 1);
    const u8* with = reinterpret_cast<const u8*>(replacement.cString());
    u32 withCount = replacement.byteLength();
    // Everything before this offset is already in the output. Replacing "." by "--" in "a.b.c"
    // adds "a" and "--" at the hit on 1, "b" and "--" at the hit on 3, and the loop's end leaves
    // "c" to be added.
    u32 copiedUpTo = 0;
    u32 position = 0;
    while (position + needleCount <= count) {
        const void* hit = memmem(text + position, count - position, needle, needleCount);
        if (!hit) {
            break;
        }
        u32 at = static_cast<u32>(static_cast<const u8*>(hit) - text);
        output.insert(output.end(), text + copiedUpTo, text + at);
        output.insert(output.end(), with, with + withCount);
        position = at + needleCount;
        copiedUpTo = position;
    }
    output.insert(output.end(), text + copiedUpTo, text + count);
    // Text replaced down to nothing comes out empty, not null.
    return KFString(output.data(), u32(output.size()), encoding);
}

// The separator search works in units, so UTF-8 text splits on characters; empty
// components come out as null strings and a trailing separator adds none.
KFArray KFString::componentsSeparatedByString(const KFString& separator) const {
    KFArray components;
    // The null string gives no components, and neither does empty text with a non-empty separator,
    // so callers check the count before taking the first or last one.
    if (!mBytes) {
        return components;
    }
    u32 count = length();
    u32 separatorLength = separator.length();
    if (separatorLength == 0) {
        // Nothing to split on: the whole text is the one component.
        components.addObject(KFRef<KFString>::adopt(new KFString(*this)));
        return components;
    }
    u32 position = 0;
    // Splitting "a//b/" at "/" adds "a", a null string for the empty range at 2, and "b". The
    // position is then 5, the full length, and the loop ends without a component for the trailing
    // separator.
    while (position < count) {
        KFRange found = rangeOfStringWithOptions(separator, 0, KFMakeRange(position, count - position));
        u32 end = found.location == KFNotFound ? count : found.location;
        components.addObject(KFRef<KFString>::adopt(new KFString(substringWithRange(KFMakeRange(position, end - position)))));
        if (found.location == KFNotFound) {
            break;
        }
        position = found.location + separatorLength;
    }
    return components;
}

// All four are ASCII, so none of them can be a byte inside a longer UTF-8 sequence, and trimming
// by bytes splits no character.
static bool isBlank(u8 byte) {
    return byte == '\r' || byte == ' ' || byte == '\n' || byte == '\t';
}

KFString KFString::stringByTrimmingWhitespace() const {
    u32 count = byteLength();
    const u8* bytes = reinterpret_cast<const u8*>(cString());
    u32 start = 0;
    while (start < count && isBlank(bytes[start])) {
        ++start;
    }
    u32 end = count;
    // Stops at start, so the two scans cannot cross. Text of nothing but blanks leaves end equal
    // to start and gives the null string.
    while (end > start && isBlank(bytes[end - 1])) {
        --end;
    }
    if (end == start) {
        return KFString();
    }
    // The encoding is detected afresh, so text marked UTF-8 whose remaining bytes are all ASCII
    // becomes ASCII.
    return KFString(bytes + start, end - start, KFStringEncodingDetect);
}

// Latin-1 and Latin Extended-A case pairs. The multiplication and division signs sit
// inside the Latin-1 letter blocks but have no case.
static u16 lowercaseUnit(u16 unit) {
    if ((unit >= 0x41 && unit <= 0x5A) || (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7)) {
        return static_cast<u16>(unit + 0x20);
    }
    // In these two ranges a capital is even and its small letter is the next odd value, so setting
    // the low bit maps 0x100 to 0x101 and leaves 0x101 alone.
    if ((unit >= 0x100 && unit <= 0x137) || (unit >= 0x14A && unit <= 0x177)) {
        return static_cast<u16>(unit | 1);
    }
    // Here the pairs start on odd values: 0x139 becomes 0x13A, while the even 0x13A is already
    // small.
    if (((unit >= 0x139 && unit <= 0x148) || (unit >= 0x179 && unit <= 0x17E)) && (unit & 1)) {
        return static_cast<u16>(unit + 1);
    }
    // This capital's small form is 0xFF, back in Latin-1, so no offset rule covers it.
    if (unit == 0x178) {
        return 0xFF;
    }
    return unit;
}

static u16 uppercaseUnit(u16 unit) {
    // The range stops at 0xFE because 0xFF - 0x20 would give 0xDF, another small letter; 0xFF has
    // its own case below. 0xDF lies before the range and stays as it is.
    if ((unit >= 0x61 && unit <= 0x7A) || (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7)) {
        return static_cast<u16>(unit - 0x20);
    }
    if (unit == 0xFF) {
        return 0x178;
    }
    if ((unit >= 0x100 && unit <= 0x137) || (unit >= 0x14A && unit <= 0x177)) {
        return static_cast<u16>(unit & ~1u);
    }
    // The odd test of lowercaseUnit turned round: the even 0x13A goes back to 0x139, and odd
    // values are left alone.
    if (((unit >= 0x139 && unit <= 0x149) || (unit >= 0x179 && unit <= 0x17E)) && !(unit & 1)) {
        return static_cast<u16>(unit - 1);
    }
    return unit;
}

KFString KFString::mapCase(bool upper) const {
    if (!mBytes) {
        return KFString();
    }
    if (mEncoding == KFStringEncodingASCII) {
        u32 count = byteLength();
        // The constructor copies the bytes, so the loop can write in place without changing
        // strings that share this one's buffer.
        KFString result(cString(), count, KFStringEncodingASCII);
        if (result.mBytes) {
            u8* bytes = static_cast<u8*>(result.mBytes->bytes());
            for (u32 i = 0; i < count; ++i) {
                // Bytes below 0x80 map only to bytes below 0x80, so the ASCII mark stays true.
                bytes[i] = static_cast<u8>(upper ? uppercaseUnit(bytes[i]) : lowercaseUnit(bytes[i]));
            }
        }
        return result;
    }
    buildUTF16Cache();
    u32 count = cacheUnitCount(mUTF16);
    // Works on a copy, because the cache may be shared with other strings. Each unit maps to one
    // unit, so the length in units does not change.
    KFScratchBytes units = KFScratchBytesCopy(mUTF16 ? mUTF16->bytes() : nullptr, count * 2);
    u16* mapped = reinterpret_cast<u16*>(units.get());
    for (u32 i = 0; mapped && i < count; ++i) {
        mapped[i] = upper ? uppercaseUnit(mapped[i]) : lowercaseUnit(mapped[i]);
    }
    if (!mapped) {
        // If the copy cannot be made, the result is empty text and not the null string.
        return KFString("", 0, KFStringEncodingUTF8);
    }
    return KFString(mapped, count * 2, KFStringEncodingUTF16);
}

KFString KFString::lowercaseString() const {
    return mapCase(false);
}

KFString KFString::uppercaseString() const {
    return mapCase(true);
}

// ---------------------------------------------------------------------------------------
// Paths

static KFString slashed(const KFString& path) {
    return path.stringByReplacingOccurrencesOfString("\\", "/");
}

// Substring calls give the null string when nothing is left; the path methods that delete a part
// answer with empty text instead.
static KFString emptyIfNull(const KFString& string) {
    return string.isNull() ? KFString("") : string;
}

bool KFString::isAbsolutePath(const KFString& separator) const {
    if (length() == 0) {
        return false;
    }
    u16 first = characterAtIndex(0);
    u16 separatorFirst = separator.characterAtIndex(0);
    // Only the separator's first unit is compared, and an empty separator is ruled out because its
    // missing first unit would read as 0.
    if (separator.length() > 0 && first == separatorFirst) {
        return true;
    }
    if (first == '\\' && separatorFirst == '/') {
        return true;
    }
    KFAbsolutePathRootsFunction roots = *absolutePathRoots();
    // With no roots function installed, a leading separator is the only thing that makes a path
    // absolute.
    if (!roots) {
        return false;
    }
    KFString resourcePath;
    KFString libraryPath;
    roots(&resourcePath, &libraryPath);
    // Every text starts with the empty one, so a root the function left empty has to be skipped or
    // all paths would count as absolute.
    if (resourcePath.length() > 0 && hasPrefix(resourcePath)) {
        return true;
    }
    return libraryPath.length() > 0 && hasPrefix(libraryPath);
}

KFString KFString::firstComponentSeparatedByString(const KFString& separator) const {
    KFString path = slashed(*this);
    KFArray components = path.componentsSeparatedByString(separator);
    if (components.count() == 0) {
        return path;
    }
    // The cast holds because componentsSeparatedByString adds only KFString objects. A path that
    // begins with the separator has a null first component.
    return static_cast<KFString*>(components.objectAtIndex(0))->description();
}

KFString KFString::lastComponentSeparatedByString(const KFString& separator) const {
    KFString path = slashed(*this);
    KFArray components = path.componentsSeparatedByString(separator);
    if (components.count() == 0) {
        return path;
    }
    // A trailing separator adds no component, so "a/b/" split at "/" gives "b".
    return static_cast<KFString*>(components.objectAtIndex(components.count() - 1))->description();
}

KFString KFString::pathExtension(const KFString& separator) const {
    // Only the last name is split, so a dot in a folder name does not count: "v1.2/readme" has no
    // extension, and "a.tar.gz" gives "gz".
    KFString name = lastComponentSeparatedByString("/");
    KFArray parts = name.componentsSeparatedByString(separator);
    if (parts.count() < 2) {
        return KFString("");
    }
    return static_cast<KFString*>(parts.objectAtIndex(parts.count() - 1))->description();
}

KFString KFString::stringByAppendingPathComponent(const KFString& component,
                                                  const KFString& separator) const {
    KFString path = slashed(*this);
    u32 count = path.length();
    if (count == 0) {
        // With no path to join to, the component is returned unchanged, leading separator
        // included.
        return component;
    }
    // Together with the test below this leaves one separator at the joint: with "/", both "a" plus
    // "b" and "a/" plus "/b" give "a/b". Only the path has its backslashes turned; the component
    // goes in as given.
    if (path.characterAtIndex(count - 1) != separator.characterAtIndex(0)) {
        path = path.stringByAppendingString(separator);
    }
    if (separator.length() > 0 && component.hasPrefix(separator)) {
        return path.stringByAppendingString(component.substringFromIndex(separator.length()));
    }
    return path.stringByAppendingString(component);
}

KFString KFString::stringByAppendingPathExtension(const KFString& extension,
                                                  const KFString& separator) const {
    KFString path = slashed(*this);
    if (path.length() == 0) {
        return extension;
    }
    bool pathHasOne = separator.length() > 0 && path.hasSuffix(separator);
    bool extensionHasOne = separator.length() > 0 && extension.hasPrefix(separator);
    // Both sides bring a separator, so the extension's is dropped; if neither does, one is added
    // below. With exactly one present, the two are simply joined.
    if (pathHasOne && extensionHasOne) {
        return path.stringByAppendingString(extension.substringFromIndex(separator.length()));
    }
    if (!pathHasOne && !extensionHasOne) {
        path = path.stringByAppendingString(separator);
    }
    return path.stringByAppendingString(extension);
}

KFString KFString::stringByDeletingFirstComponent(const KFString& separator) const {
    KFString path = slashed(*this);
    KFRange found = path.rangeOfString(separator);
    // An empty separator is found at 0 with length 0, which would return the whole path, so it is
    // tested separately.
    if (found.location == KFNotFound || separator.length() == 0) {
        return KFString("");
    }
    // "a/b/c" becomes "b/c". A leading separator counts as ending an empty first component, so
    // "/a/b" becomes "a/b".
    return emptyIfNull(path.substringFromIndex(found.location + found.length));
}

KFString KFString::stringByDeletingLastPathComponent(const KFString& separator) const {
    KFString path = slashed(*this);
    KFRange found =
        path.rangeOfStringWithOptions(separator, KFStringSearchBackwards, KFMakeRange(0, path.length()));
    if (found.location == KFNotFound || separator.length() == 0) {
        return KFString("");
    }
    // "a/b/c" becomes "a/b", and "a/b/" loses just its final separator. For "/a" the separator is
    // at 0, nothing precedes it, and the result is empty.
    return emptyIfNull(path.substringToIndex(found.location));
}

KFString KFString::stringByDeletingPathExtension(const KFString& pathSeparator,
                                                 const KFString& extensionSeparator) const {
    KFString path = slashed(*this);
    u32 count = path.length();
    KFRange slash =
        path.rangeOfStringWithOptions(pathSeparator, KFStringSearchBackwards, KFMakeRange(0, count));
    // Starting at the last separator keeps dots in folder names out of the search: "v1.2/readme"
    // is searched from 4, has no dot there, and comes back whole.
    u32 from = slash.location == KFNotFound ? 0 : slash.location;
    KFRange dot = path.rangeOfStringWithOptions(extensionSeparator, KFStringSearchBackwards,
                                                KFMakeRange(from, count - from));
    if (dot.location == KFNotFound || extensionSeparator.length() == 0) {
        return path;
    }
    // Only the last extension goes: "b.tar.gz" becomes "b.tar".
    return emptyIfNull(path.substringToIndex(dot.location));
}

// ---------------------------------------------------------------------------------------
// Object operations

KFString KFString::description() const {
    return *this;
}

u32 KFString::hash() const {
    // The encoding takes no part here or in isEqualToString, so the same bytes marked ASCII and
    // marked UTF-8 are equal.
    return mBytes ? mBytes->hash() : 0;
}

bool KFString::boolValue() const {
    const char* text = cString();
    if (!text) {
        return false;
    }
    // Only the first byte decides: "true", "Yes" and "7" are true, while "0", "01", "on" and "-1"
    // are false.
    char first = text[0];
    return first == 'T' || first == 't' || first == 'Y' || first == 'y' || (first >= '1' && first <= '9');
}

s8 KFString::charValue() const {
    // Keeps the low eight bits and does not clamp: "300" gives 44 and "200" gives -56.
    return static_cast<s8>(static_cast<u8>(longValue()));
}

s16 KFString::shortValue() const {
    return static_cast<s16>(static_cast<u16>(longValue()));
}

s32 KFString::intValue() const {
    return static_cast<s32>(static_cast<u32>(longValue()));
}

s64 KFString::longValue() const {
    const char* text = cString();
    // strtol skips leading blanks and stops at the first character that does not fit, so "12px" is
    // 12 and text without a number is 0. Values too large for a long stop at its limits.
    return text ? strtol(text, nullptr, 10) : 0;
}

s64 KFString::longLongValue() const {
    const char* text = cString();
    return text ? strtoll(text, nullptr, 10) : 0;
}

u8 KFString::unsignedCharValue() const {
    // strtoul accepts a minus sign and wraps the value, so "-1" gives 255 here.
    return static_cast<u8>(unsignedLongValue() & 0xff);
}

u16 KFString::unsignedShortValue() const {
    return static_cast<u16>(unsignedLongValue() & 0xffff);
}

u32 KFString::unsignedIntValue() const {
    return static_cast<u32>(unsignedLongValue());
}

u64 KFString::unsignedLongValue() const {
    const char* text = cString();
    return text ? strtoul(text, nullptr, 10) : 0;
}

u64 KFString::unsignedLongLongValue() const {
    const char* text = cString();
    return text ? strtoull(text, nullptr, 10) : 0;
}

float KFString::floatValue() const {
    return static_cast<float>(doubleValue());
}

double KFString::doubleValue() const {
    const char* text = cString();
    // strtod also accepts "inf" and "nan", so a caller that needs a finite number has to test the
    // result.
    return text ? strtod(text, nullptr) : 0.0;
}

u32 KFString::objectType() const {
    return KFObjectTypeString;
}

// The bytes copied once, their encoding taken as known: a save handed to a worker copies every
// text it holds this way. The null string's copy is the empty one.
KFObject* KFString::copy() const {
    // Unlike the copy constructor, this shares no buffer with the original. The UTF-16 cache is
    // left out, and the copy builds its own when it needs one.
    KFString* copied = new KFString();
    u32 length = byteLength();
    char* bytes = static_cast<char*>(malloc(size_t(length) + 1));
    if (!bytes) {
        // Out of memory, the caller still gets an object to own, holding the null string.
        return copied;
    }
    // The null string has no mBytes to follow, and its length of 0 keeps it out of this branch.
    if (length > 0) {
        memcpy(bytes, mBytes->bytes(), length);
    }
    bytes[length] = 0;
    copied->mBytes.resetAdopting(new KFMutableData(bytes, length + 1, true));
    copied->mEncoding = mEncoding;
    return copied;
}

bool KFString::isEqual(const KFObject* other) const {
    if (!other) {
        return false;
    }
    if (const KFString* string = dynamic_cast<const KFString*>(other)) {
        return isEqualToString(*string);
    }
    // An object of another class is compared by its description. Whether it agrees when asked the
    // other way round depends on its own isEqual.
    return isEqualToString(other->description());
}

KFString KFString::className() const {
    return "KFString";
}

bool KFString::isEqualToString(const KFString& other) const {
    if (!mBytes || !other.mBytes) {
        // Null equals only null; against empty text the answer is false, although compare orders
        // the two as equal.
        return !mBytes && !other.mBytes;
    }
    // Copies share one buffer, so they are equal without looking at the bytes.
    if (mBytes == other.mBytes) {
        return true;
    }
    u32 count = byteLength();
    return count == other.byteLength() && memcmp(cString(), other.cString(), count) == 0;
}

bool KFString::isEqualToCString(const char* cString) const {
    if (!mBytes || !cString) {
        return !mBytes && !cString;
    }
    size_t count = strlen(cString);
    // The lengths are compared first, so text with a zero byte inside never equals a C string.
    // this-> is needed because the parameter hides the method's name.
    return count == byteLength() && memcmp(this->cString(), cString, count) == 0;
}

KFString::~KFString() {
    releaseBuffers();
}

// ---------------------------------------------------------------------------------------
// Free functions

u32 hashCString(const char* cString) {
    if (!cString) {
        return 0;
    }
    const u8* bytes = reinterpret_cast<const u8*>(cString);
    u32 h = 0;
    // The terminating zero is hashed too, as a last multiplication by 31: "a" gives 97 and then 97
    // * 31 = 3007. Larger values wrap at 32 bits, and "" gives 0 like a null pointer.
    do {
        h = h * 31u + *bytes;
    } while (*bytes++ != 0);
    return h;
}

s32 compareObjectDescriptions(KFObject* a, KFObject* b) {
    // Neither object may be null. The order is that of the texts, so a description "10" comes
    // before "9".
    return a->description().compare(b->description());
}
