/*
 * Appends written bytes to a growable data object and counts them in a position that doubles as
 * the length.
 */
#include "foundation/KFDataOutputStream.h"

#include "foundation/KFMutableData.h"

KFDataOutputStream::KFDataOutputStream(u32 capacity) : mData(KFRef<KFMutableData>::adopt(new KFMutableData(capacity))), mPosition(0) {}

u32 KFDataOutputStream::position() const {
    return mPosition;
}

u32 KFDataOutputStream::length() const {
    return mPosition;
}

// A null buffer or a zero count leaves both the data and the position as they were.
void KFDataOutputStream::write(const void* buffer, u32 offset, u32 count) {
    if (!buffer || count == 0) {
        return;
    }
    mData->appendBytes(buffer, offset, count);
    mPosition += count;
}

void KFDataOutputStream::setGrowth(u32 mode, u32 increment) {
    mData->setGrowth(mode, increment);
}

KFDataOutputStream::~KFDataOutputStream() {}
