/*
 * Reads a data object's bytes front to back, with a position that read and skip move forward and
 * reset returns to the start.
 */
#include "foundation/KFDataInputStream.h"

#include <cstring>

#include "foundation/KFData.h"

KFDataInputStream::KFDataInputStream(KFData* data) : mData(data), mPosition(0) {}

u32 KFDataInputStream::position() const {
    return mPosition;
}

void KFDataInputStream::reset() {
    mPosition = 0;
}

void KFDataInputStream::skip(u32 count) {
    mPosition += count;
}

// Without data the length is 0, so read never reaches getBytes.
u32 KFDataInputStream::length() const {
    return mData ? mData->length() : 0;
}

u32 KFDataInputStream::read(void* buffer, u32 offset, u32 count) {
    if (!buffer || count == 0) {
        return 0;
    }
    u8* destination = static_cast<u8*>(buffer) + offset;
    // Never read outside the data: a position at or past the end copies nothing.
    u32 total = length();
    u32 available = mPosition < total ? total - mPosition : 0;
    u32 copied = count < available ? count : available;
    if (copied > 0) {
        mData->getBytes(destination, KFRange{mPosition, copied});
    }
    // A short read clears the rest of the request: with 3 bytes left, a count of 8 copies 3,
    // zeroes 5 and returns 3.
    if (copied < count) {
        memset(destination + copied, 0, count - copied);
    }
    mPosition += copied;
    return copied;
}

KFDataInputStream::~KFDataInputStream() {}
