/*
 * Turns typed values into bytes and hands them to the subclass's write. Multi-byte numbers pass
 * through writeValue, which applies the swap flag; single bytes, text and raw data go out in their
 * own order.
 */
#include "foundation/KFOutputStream.h"

#include "foundation/KFData.h"
#include "foundation/KFString.h"

KFOutputStream::KFOutputStream() : mByteSwap(false) {}

bool KFOutputStream::isWritable() const {
    return true;
}

KFString KFOutputStream::className() const {
    return "KFOutputStream";
}

void KFOutputStream::writeValue(const void* value, u32 size) {
    const u8* bytes = static_cast<const u8*>(value);
    if (!mByteSwap) {
        write(bytes, 0, size);
        return;
    }
    // Eight bytes fit the widest type passed in. On a little-endian machine 0x01020304 lies as 04
    // 03 02 01 and goes out as 01 02 03 04.
    u8 reversed[8];
    for (u32 i = 0; i < size; i++) {
        reversed[i] = bytes[size - 1 - i];
    }
    write(reversed, 0, size);
}

void KFOutputStream::writeUInt8(u8 value) {
    write(&value, 0, 1);
}
void KFOutputStream::writeUInt16(u16 value) {
    writeValue(&value, sizeof value);
}
void KFOutputStream::writeUInt32(u32 value) {
    writeValue(&value, sizeof value);
}
void KFOutputStream::writeUInt64(u64 value) {
    writeValue(&value, sizeof value);
}
void KFOutputStream::writeFloat(float value) {
    writeValue(&value, sizeof value);
}
void KFOutputStream::writeDouble(double value) {
    writeValue(&value, sizeof value);
}

void KFOutputStream::writeString(const KFString& string, bool withLength) {
    u32 count = string.byteLength();
    if (withLength) {
        // The count obeys the swap flag too, and is written even for an empty string.
        writeUInt32(count);
    }
    if (count > 0) {
        write(string.cString(), 0, count);
    }
}

void KFOutputStream::writeData(const KFData* data) {
    if (data && data->length() > 0 && data->bytes()) {
        write(data->bytes(), 0, data->length());
    }
}

KFOutputStream::~KFOutputStream() {}
