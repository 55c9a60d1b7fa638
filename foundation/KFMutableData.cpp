/*
 * Grows and edits a byte buffer in place, keeping length (bytes in use) apart from capacity (bytes
 * allocated). Edits that need more room go through one growth step, which picks a new capacity
 * from the growth mode, zero-fills what it adds and takes ownership of the storage. A source
 * inside the buffer is copied to scratch memory before growth can move it. A failed growth leaves
 * bytes and length as they were.
 */
#include "foundation/KFMutableData.h"

#include <cstdlib>
#include <cstring>

#include "foundation/KFScratchBytes.h"
#include "foundation/KFString.h"

// If the allocation fails the capacity is 0, so a later growth starts from nothing instead of
// trusting room that does not exist.
KFMutableData::KFMutableData(u32 capacity) : mGrowthMode(KFDataGrowthExact), mGrowthIncrement(0) {
    if (capacity > 0) {
        mBytes = static_cast<u8*>(calloc(capacity, 1));
        mCapacity = mBytes ? capacity : 0;
    }
}

KFMutableData::KFMutableData(const void* bytes, u32 length)
    : KFData(bytes, length), mGrowthMode(KFDataGrowthExact), mGrowthIncrement(0) {}

KFMutableData::KFMutableData(void* bytes, u32 length, bool freeWhenDone)
    : KFData(bytes, length, freeWhenDone), mGrowthMode(KFDataGrowthExact), mGrowthIncrement(0) {}

KFMutableData::KFMutableData(const KFMutableData& other)
    : KFData(other.mBytes, other.mLength), mGrowthMode(other.mGrowthMode),
      mGrowthIncrement(other.mGrowthIncrement) {}

// The capacity that the growth mode picks for `needed` bytes; 64-bit arithmetic so that
// doubling or stepping near the top of the range falls back to the exact size.
static u32 grownCapacity(u32 capacity, u32 needed, u32 mode, u32 increment) {
    u64 next = needed;
    if (mode == KFDataGrowthDoubling) {
        next = capacity ? capacity : 1;
        while (next < needed) {
            next *= 2;
        }
    } else if (mode == KFDataGrowthIncrement && increment > 0) {
        u64 steps = (static_cast<u64>(needed) - capacity + increment - 1) / increment;
        next = capacity + steps * increment;
    }
    return next > 0xFFFFFFFFull ? needed : static_cast<u32>(next);
}

// Grows the storage to hold `needed` bytes, zero-filling everything new. False when the
// allocator refuses; the data is then unchanged.
static bool reserve(u8** bytes, u32* capacity, bool* freeWhenDone, u32 needed, u32 mode, u32 increment) {
    if (needed <= *capacity) {
        return true;
    }
    u32 next = grownCapacity(*capacity, needed, mode, increment);
    u8* grown = nullptr;
    if (*freeWhenDone) {
        grown = static_cast<u8*>(realloc(*bytes, next));
    } else {
        // Storage we do not own may not be handed to realloc: move to our own copy.
        grown = static_cast<u8*>(malloc(next));
        if (grown && *bytes) {
            memcpy(grown, *bytes, *capacity);
        }
    }
    if (!grown) {
        return false;
    }
    // Only bytes past the old capacity are cleared here; those between length and capacity are
    // setLength's job.
    memset(grown + *capacity, 0, next - *capacity);
    *bytes = grown;
    *capacity = next;
    *freeWhenDone = true;
    return true;
}

// Shrinking keeps the storage and its old bytes, so the capacity never drops here.
bool KFMutableData::setLength(u32 length) {
    if (!reserve(&mBytes, &mCapacity, &mFreeWhenDone, length, mGrowthMode, mGrowthIncrement)) {
        return false;
    }
    if (length > mLength) {
        // Bytes left behind by an earlier shrink must not reappear.
        memset(mBytes + mLength, 0, length - mLength);
    }
    mLength = length;
    return true;
}

void KFMutableData::setGrowth(u32 mode, u32 increment) {
    mGrowthMode = mode;
    mGrowthIncrement = increment;
}

// Whether a source lies in our own storage, which growing can move or free.
static bool isInside(const u8* source, const u8* bytes, u32 capacity) {
    return source && bytes && source >= bytes && source < bytes + capacity;
}

// `offset` counts into the source, not into this data. The check against the remaining 32-bit
// range keeps `start + count` from wrapping to a small number that would pass as already fitting.
void KFMutableData::appendBytes(const void* source, u32 offset, u32 count) {
    if (!source || count == 0 || count > 0xFFFFFFFFu - mLength) {
        return;
    }
    const u8* from = static_cast<const u8*>(source) + offset;
    u32 start = mLength;
    if (start + count > mCapacity && isInside(from, mBytes, mCapacity)) {
        KFScratchBytes snapshot = KFScratchBytesCopy(from, count);
        // The snapshot lies outside our storage, so this second call cannot take this branch
        // again; a failed copy passes null and appends nothing.
        appendBytes(snapshot.get(), 0, snapshot ? count : 0);
        return;
    }
    if (!reserve(&mBytes, &mCapacity, &mFreeWhenDone, start + count, mGrowthMode, mGrowthIncrement)) {
        return;
    }
    // With no growth the source may still be our own bytes and overlap the target, hence memmove.
    memmove(mBytes + start, from, count);
    mLength = start + count;
}

void KFMutableData::appendData(const KFData* data) {
    if (!data || data->length() == 0) {
        return;
    }
    if (data == this) {
        // Growing may move our own storage, which is also the source.
        u32 length = data->length();
        KFScratchBytes snapshot = KFScratchBytesCopy(data->bytes(), length);
        appendBytes(snapshot.get(), 0, snapshot ? length : 0);
        return;
    }
    appendBytes(data->bytes(), 0, data->length());
}

// Overwrites in place and extends the length if the range ends past it. With length 4 and a range
// of 2 bytes at 6, the length becomes 8 and bytes 4 and 5 are zero.
void KFMutableData::replaceBytes(const void* source, KFRange range) {
    if (!source || range.length == 0 || range.length > 0xFFFFFFFFu - range.location) {
        return;
    }
    u32 end = range.location + range.length;
    if (end > mCapacity && isInside(static_cast<const u8*>(source), mBytes, mCapacity)) {
        KFScratchBytes snapshot = KFScratchBytesCopy(source, range.length);
        if (snapshot) {
            replaceBytes(snapshot.get(), range);
        }
        return;
    }
    if (end > mLength && !setLength(end)) {
        return;
    }
    memmove(mBytes + range.location, source, range.length);
}

// Swaps the range for `count` bytes, shifting the tail. A range starting exactly at the length
// removes nothing, so the bytes are added at the end.
void KFMutableData::replaceBytesInRange(KFRange range, const void* source, u32 count) {
    if (static_cast<s32>(range.length) < 1 || !mBytes || range.location > mLength) {
        return;
    }
    // Clamped to what exists: at length 10, a range of 9 bytes at 6 removes 4.
    u32 removed = range.length < mLength - range.location ? range.length : mLength - range.location;
    u32 tailStart = range.location + removed;
    u32 tail = mLength - tailStart;
    if (count > removed) {
        if (count - removed > 0xFFFFFFFFu - mLength) {
            return;
        }
        // The source may lie inside our own storage, which growing can move.
        const u8* from = static_cast<const u8*>(source);
        bool inside = from && from >= mBytes && from < mBytes + mCapacity;
        KFScratchBytes snapshot = KFScratchBytesCopy(inside ? from : nullptr, inside ? count : 0);
        if (inside) {
            from = snapshot.get();
        }
        u32 oldLength = mLength;
        if (!setLength(oldLength + (count - removed))) {
            return;
        }
        // The tail moves first, or the longer replacement would overwrite it. At length 10,
        // replacing 3 bytes at 2 with 5 moves the 5 tail bytes from 5 to 7, for a length of 12.
        memmove(mBytes + range.location + count, mBytes + tailStart, tail);
        if (from) {
            memmove(mBytes + range.location, from, count);
        }
        return;
    }
    // Here the new bytes fit within the removed ones, so they are written before the tail closes
    // the gap; a source in our own tail is thus read before it shifts.
    if (source && count > 0) {
        memmove(mBytes + range.location, source, count);
    }
    memmove(mBytes + range.location + count, mBytes + tailStart, tail);
    mLength -= removed - count;
}

// Keeps the storage for reuse without clearing it.
void KFMutableData::resetLength() {
    mLength = 0;
}

KFString KFMutableData::className() const {
    return "KFMutableData";
}

KFMutableData::~KFMutableData() {}
