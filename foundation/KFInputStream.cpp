/*
 * Builds integers and data objects on the subclass's read, so each of these calls advances the
 * position as read does.
 */
#include "foundation/KFInputStream.h"

#include <cstdlib>

#include "foundation/KFData.h"
#include "foundation/KFString.h"

KFInputStream::KFInputStream() : mByteSwap(false) {}

KFString KFInputStream::className() const {
    return "KFInputStream";
}

u8 KFInputStream::readUInt8() {
    u8 value = 0;
    read(&value, 0, 1);
    return value;
}

u32 KFInputStream::readUInt32() {
    // Zeroed because a stream with nothing to read from leaves the buffer untouched; the result is
    // then 0.
    u8 bytes[4] = {0, 0, 0, 0};
    read(bytes, 0, 4);
    if (mByteSwap) {
        return (u32(bytes[0]) << 24) | (u32(bytes[1]) << 16) | (u32(bytes[2]) << 8) | u32(bytes[3]);
    }
    // Bytes 01 02 00 00 give 513 here, and 0x01020000 when swapped.
    return u32(bytes[0]) | (u32(bytes[1]) << 8) | (u32(bytes[2]) << 16) | (u32(bytes[3]) << 24);
}

KFData* KFInputStream::readData(u32 count) {
    // KFData frees adopted storage with free(), so the buffer must come from malloc.
    void* buffer = malloc(count > 0 ? count : 1);
    if (!buffer) {
        return nullptr;
    }
    read(buffer, 0, count);
    return new KFData(buffer, count, true);
}

KFInputStream::~KFInputStream() {}
