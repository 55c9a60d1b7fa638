#pragma once
// KFOutputStream: an append-only byte sink with typed writers. The binary property-list
// writer and the tile-map writer build their bytes through it; with byteSwap set every
// typed value comes out big-endian.
#include "foundation/KFObject.h"

class KFData;

class KFOutputStream : public KFObject {
public:
    KFOutputStream();

    virtual bool isWritable() const;
    virtual u32 position() const = 0;
    virtual u32 length() const = 0;
    virtual void write(const void* buffer, u32 offset, u32 count) = 0;

    KFString className() const override;

    bool byteSwap() const { return mByteSwap; }
    void setByteSwap(bool byteSwap) { mByteSwap = byteSwap; }

    void writeUInt8(u8 value);
    void writeUInt16(u16 value);
    void writeUInt32(u32 value);
    void writeUInt64(u64 value);
    void writeFloat(float value);
    void writeDouble(double value);
    // The UTF-8 bytes without a terminating zero, preceded by their count when asked.
    void writeString(const KFString& string, bool withLength);
    void writeData(const KFData* data);

    ~KFOutputStream() override;

private:
    // Writes size bytes of value in the machine's order, or reversed with byteSwap.
    void writeValue(const void* value, u32 size);

    bool mByteSwap;
};
