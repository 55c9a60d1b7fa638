#pragma once
// KFScratchBytes: plain bytes an edit or a conversion works in for the length of one call, one
// zero-filled allocation (none for no bytes) freed when the call ends. Editing data and converting
// strings run for every key, path and label the engine builds, so they make no counted object
// around their scratch bytes. Null when there is nothing to hold or the allocator refuses.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/KFTypes.h"

typedef std::unique_ptr<u8, void (*)(void*)> KFScratchBytes;

// A copy of `length` bytes from `source` (zeros without a source).
inline KFScratchBytes KFScratchBytesCopy(const void* source, u32 length) {
    u8* bytes = length > 0 ? static_cast<u8*>(calloc(length, 1)) : nullptr;
    if (bytes && source) {
        memcpy(bytes, source, length);
    }
    return KFScratchBytes(bytes, free);
}
