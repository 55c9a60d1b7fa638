#pragma once
// KFFileHandle: an open file read piece by piece — from a stream on disk, or from bytes an
// extension already holds in memory. Made by KFFileSystem::openFile and given back to
// KFFileSystem::closeHandle; one thread uses a handle at a time.
#include <cstdio>

#include "foundation/KFData.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

struct KFFileHandle {
    // The path it was opened with.
    KFString path;
    // The stream of a handle on disk, or null.
    FILE* file;
    // The bytes of an in-memory handle, or null; they go with the handle.
    KFRef<KFData> data;
    // The read position in bytes.
    u32 position;
};
