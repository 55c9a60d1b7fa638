#pragma once
// KFDataInputStream: an input stream over the bytes of a retained data object.
#include "foundation/KFInputStream.h"
#include "foundation/KFRef.h"

class KFDataInputStream : public KFInputStream {
public:
    explicit KFDataInputStream(KFData* data);

    u32 position() const override;
    void reset() override;
    void skip(u32 count) override;
    u32 length() const override;
    u32 read(void* buffer, u32 offset, u32 count) override;

    ~KFDataInputStream() override;

private:
    KFRef<KFData> mData;
    u32 mPosition;
};
