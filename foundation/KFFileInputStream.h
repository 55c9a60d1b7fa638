#pragma once
// KFFileInputStream: an input stream over an open file handle of the shared file system,
// so the binary property-list reader can read a file by offset without loading it whole.
#include "foundation/KFInputStream.h"

struct KFFileHandle;

class KFFileInputStream : public KFInputStream {
public:
    // Takes the handle (which may be null) and closes it when destroyed.
    explicit KFFileInputStream(KFFileHandle* handle);

    u32 position() const override;
    void reset() override;
    void skip(u32 count) override;
    u32 length() const override;
    u32 read(void* buffer, u32 offset, u32 count) override;

    ~KFFileInputStream() override;

private:
    KFFileHandle* mHandle;
};
