#pragma once
// KFInputStream: bytes read with an explicit position, whatever holds them. The binary
// property-list reader and the image container decoder read through it, so the same code
// serves a data object and an open file.
#include "foundation/KFObject.h"

class KFData;

class KFInputStream : public KFObject {
public:
    KFInputStream();

    // The next byte to read.
    virtual u32 position() const = 0;
    virtual void reset() = 0;
    virtual void skip(u32 count) = 0;
    // Total bytes available.
    virtual u32 length() const = 0;
    // Copies up to count bytes from the position into buffer + offset and advances past
    // them. A read that reaches past the end stops there, fills the rest of the requested
    // bytes with zeros and returns how many real bytes it copied; a stream with nothing to read
    // from (a file stream made without a handle) leaves the buffer untouched and returns 0.
    virtual u32 read(void* buffer, u32 offset, u32 count) = 0;

    KFString className() const override;

    bool byteSwap() const { return mByteSwap; }
    void setByteSwap(bool byteSwap) { mByteSwap = byteSwap; }

    u8 readUInt8();
    // Four bytes in the machine's (little-endian) order, reversed when byteSwap is set.
    u32 readUInt32();
    // A new data object (caller owns) holding the next count bytes.
    KFData* readData(u32 count);

    ~KFInputStream() override;

private:
    bool mByteSwap;
};
