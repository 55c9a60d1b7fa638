#pragma once
// KFMutableData: bytes that grow and are edited in place. New bytes are always zero.
#include "foundation/KFData.h"

enum KFDataGrowth : u32 {
    KFDataGrowthExact = 0,
    KFDataGrowthDoubling = 1,
    KFDataGrowthIncrement = 2,
};

class KFMutableData : public KFData {
public:
    explicit KFMutableData(u32 capacity);
    KFMutableData(const void* bytes, u32 length);
    KFMutableData(void* bytes, u32 length, bool freeWhenDone);
    // A copy with its own bytes that keeps the source's growth mode and increment.
    KFMutableData(const KFMutableData& other);

    u32 capacity() const { return mCapacity; }
    u32 growthMode() const { return mGrowthMode; }
    // False when the storage could not be grown (the data is then unchanged).
    bool setLength(u32 length);
    void setGrowth(u32 mode, u32 increment);
    void appendBytes(const void* source, u32 offset, u32 count);
    void appendData(const KFData* data);
    void replaceBytes(const void* source, KFRange range);
    void replaceBytesInRange(KFRange range, const void* source, u32 count);
    void resetLength();

    KFString className() const override;

    ~KFMutableData() override;

private:
    u32 mGrowthMode;
    u32 mGrowthIncrement;
};
