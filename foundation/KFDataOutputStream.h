#pragma once
// KFDataOutputStream: an output stream that appends to a growing data object it owns.
#include "foundation/KFOutputStream.h"
#include "foundation/KFRef.h"

class KFMutableData;

class KFDataOutputStream : public KFOutputStream {
public:
    explicit KFDataOutputStream(u32 capacity);

    u32 position() const override;
    u32 length() const override;
    void write(const void* buffer, u32 offset, u32 count) override;

    // The bytes written so far; not retained, it lives as long as the stream.
    KFMutableData* data() const { return mData; }
    void setGrowth(u32 mode, u32 increment);

    ~KFDataOutputStream() override;

private:
    KFRef<KFMutableData> mData;
    u32 mPosition;
};
