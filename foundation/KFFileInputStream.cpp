/*
 * Reads a file through a handle the stream takes over: it is rewound on construction and closed on
 * destruction, so nobody else may close it. The read position is kept in the handle, not here.
 * With a null handle the calls do nothing or answer 0.
 */
#include "foundation/KFFileInputStream.h"

#include <cstring>

#include "foundation/KFFileHandle.h"
#include "foundation/KFFileSystem.h"

KFFileInputStream::KFFileInputStream(KFFileHandle* handle) : mHandle(handle) {
    if (mHandle) {
        KFFileSystem::sharedFileSystem()->seekHandle(mHandle, 0);
    }
}

u32 KFFileInputStream::position() const {
    return mHandle ? mHandle->position : 0;
}

void KFFileInputStream::reset() {
    if (mHandle) {
        KFFileSystem::sharedFileSystem()->seekHandle(mHandle, 0);
    }
}

void KFFileInputStream::skip(u32 count) {
    if (mHandle) {
        KFFileSystem::sharedFileSystem()->seekHandle(mHandle, mHandle->position + count);
    }
}

u32 KFFileInputStream::length() const {
    return mHandle ? KFFileSystem::sharedFileSystem()->handleLength(mHandle) : 0;
}

u32 KFFileInputStream::read(void* buffer, u32 offset, u32 count) {
    // Without a file there is no end to reach: the caller's buffer is left as it was.
    if (!buffer || count == 0 || !mHandle) {
        return 0;
    }
    // The offset counts bytes into the caller's buffer, not into the file.
    u8* destination = static_cast<u8*>(buffer) + offset;
    u32 copied = KFFileSystem::sharedFileSystem()->readHandle(mHandle, destination, count);
    if (copied < count) {
        // A short read is padded with zeros: asking for 8 bytes and getting 3 clears the other 5
        // and returns 3.
        memset(destination + copied, 0, count - copied);
    }
    return copied;
}

KFFileInputStream::~KFFileInputStream() {
    if (mHandle) {
        KFFileSystem::sharedFileSystem()->closeHandle(mHandle);
    }
}
