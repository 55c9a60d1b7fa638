#include "foundation/KFData.h"

#include <cstdlib>
#include <cstring>

#include "foundation/KFString.h"

extern "C" {
#include <b64/cdecode.h>
#include <b64/cencode.h>
}

// Storage is always calloc'ed so the bytes a data starts with are defined, and so that
// adopted buffers and our own can both be handed to free and realloc.
static u8* allocateZeroed(u32 length) {
    if (length == 0) {
        return nullptr;
    }
    return static_cast<u8*>(calloc(length, 1));
}

KFData::KFData() : mLength(0), mBytes(nullptr), mCapacity(0), mFreeWhenDone(true) {}

KFData::KFData(const KFData& other)
    : KFObject(other), mLength(0), mBytes(nullptr), mCapacity(0), mFreeWhenDone(true) {
    mBytes = allocateZeroed(other.mLength);
    if (mBytes) {
        memcpy(mBytes, other.mBytes, other.mLength);
        mLength = mCapacity = other.mLength;
    }
}

KFData::KFData(const void* bytes, u32 length)
    : mLength(0), mBytes(nullptr), mCapacity(0), mFreeWhenDone(true) {
    mBytes = allocateZeroed(length);
    if (mBytes) {
        if (bytes) {
            memcpy(mBytes, bytes, length);
        }
        mLength = mCapacity = length;
    }
}

KFData::KFData(void* bytes, u32 length, bool freeWhenDone)
    : mLength(bytes ? length : 0), mBytes(static_cast<u8*>(bytes)), mCapacity(bytes ? length : 0),
      mFreeWhenDone(freeWhenDone) {}

// Out-of-range parts of the range are clipped away rather than read.
void KFData::getBytes(void* destination, KFRange range) const {
    if (!destination || !mBytes || range.location >= mLength) {
        return;
    }
    u32 count = range.length;
    if (count > mLength - range.location) {
        count = mLength - range.location;
    }
    memcpy(destination, mBytes + range.location, count);
}

size_t KFData::base64Capacity(u32 length) {
    // Four characters per three bytes, a line feed per 72 characters and the closing one.
    size_t characters = (static_cast<size_t>(length) + 2) / 3 * 4;
    return characters + characters / 72 + 4;
}

size_t KFData::writeBase64(char* text) const {
    if (!mBytes || mLength == 0) {
        return 0;
    }
    base64_encodestate state;
    base64_init_encodestate(&state);
    size_t written = 0;
    // The encoder takes int lengths, so very large data goes through in slices of whole
    // three-byte groups, which keeps its line counting continuous.
    const u32 slice = 3u * 1024u * 1024u;
    for (u32 offset = 0; offset < mLength; offset += slice) {
        u32 count = mLength - offset < slice ? mLength - offset : slice;
        written += base64_encode_block(reinterpret_cast<const char*>(mBytes + offset),
                                       static_cast<int>(count), text + written, &state);
    }
    written += base64_encode_blockend(text + written, &state);
    // The encoder closes with a line feed (two when the last line was full).
    while (written > 0 && (text[written - 1] == '\n' || text[written - 1] == '\r')) {
        written--;
    }
    return written;
}

KFString KFData::base64String() const {
    if (!mBytes || mLength == 0) {
        return KFString();
    }
    char* text = static_cast<char*>(malloc(base64Capacity(mLength)));
    if (!text) {
        return KFString();
    }
    size_t written = writeBase64(text);
    if (written == 0) {
        free(text);
        return KFString();
    }
    return KFString(text, static_cast<u32>(written), KFStringEncodingASCII, true);
}

KFData* KFData::dataWithBase64String(const KFString& string) {
    const char* text = string.cString();
    u32 length = string.byteLength();
    if (!text || length == 0) {
        return new KFData();
    }
    // The decoder parks a partial byte one past what it reports, so one spare byte is kept.
    u8* bytes = static_cast<u8*>(calloc(static_cast<size_t>(length) / 4 * 3 + 4, 1));
    if (!bytes) {
        return new KFData();
    }
    base64_decodestate state;
    base64_init_decodestate(&state);
    size_t written = 0;
    const u32 slice = 1u << 30;
    for (u32 offset = 0; offset < length; offset += slice) {
        u32 count = length - offset < slice ? length - offset : slice;
        written += base64_decode_block(text + offset, static_cast<int>(count),
                                       reinterpret_cast<char*>(bytes) + written, &state);
    }
    if (written == 0) {
        free(bytes);
        return new KFData();
    }
    return new KFData(bytes, static_cast<u32>(written), true);
}

static bool isBase64Alphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Base64 as our writers lay it out: the alphabet, white space between, padding only at the end.
// Every group of 4 characters gives 3 bytes and a closing group of 2 or 3 gives 1 or 2; a single
// character left over holds 6 bits, less than a byte, so such a text was cut or damaged.
static bool isStrictBase64Text(const char* text, u32 length) {
    u32 padding = 0;
    u32 characters = 0;
    for (u32 i = 0; i < length; i++) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            continue;
        }
        // Padding closes the text: nothing but more padding may follow it.
        if (c == '=' && ++padding <= 2) {
            continue;
        }
        if (!isBase64Alphabet(c) || padding > 0) {
            return false;
        }
        characters++;
    }
    return characters % 4 != 1;
}

KFData* KFData::dataWithStrictBase64String(const KFString& string) {
    if (string.cString() && !isStrictBase64Text(string.cString(), string.byteLength())) {
        return nullptr;
    }
    return dataWithBase64String(string);
}

u32 KFData::hash() const {
    u32 h = 0;
    if (mBytes) {
        for (u32 i = 0; i < mLength; ++i) {
            h = h * 31u + mBytes[i];
        }
    }
    return h;
}

u32 KFData::objectType() const {
    return KFObjectTypeData;
}

KFObject* KFData::copy() const {
    return new KFData(mBytes, mLength);
}

bool KFData::isEqual(const KFObject* other) const {
    if (other == this) {
        return true;
    }
    const KFData* data = dynamic_cast<const KFData*>(other);
    if (!data || data->mLength != mLength) {
        return false;
    }
    return mLength == 0 || memcmp(mBytes, data->mBytes, mLength) == 0;
}

KFString KFData::className() const {
    return "KFData";
}

KFData::~KFData() {
    if (mFreeWhenDone) {
        free(mBytes);
    }
}
