/*
 * Hands out pointers into the caller's storage instead of copying. Each side asks for regions,
 * fills or drains them, then advances its own index by the elements it used; until that advance
 * the other side sees no change.
 */
#include "app/audio/AudioRingBuffer.h"

AudioRingBuffer::AudioRingBuffer()
    : mBufferSize(0), mWriteIndex(0), mReadIndex(0), mBigMask(0), mSmallMask(0), mElementSizeBytes(0),
      mBuffer(nullptr) {}

s32 AudioRingBuffer::initialize(s32 elementSizeBytes, s32 elementCount, void* storage) {
    // The masks below work only for a power of two. Zero would pass the bit test, so it is refused
    // separately, and the upper limit keeps twice the count within s32.
    if (elementCount <= 0 || ((elementCount - 1) & elementCount) != 0 || elementCount > (1 << 29)) {
        return -1;
    }
    mBufferSize = elementCount;
    mBuffer = static_cast<u8*>(storage);
    mWriteIndex.store(0, std::memory_order_relaxed);
    mReadIndex.store(0, std::memory_order_relaxed);
    mBigMask = 2 * elementCount - 1;
    mSmallMask = elementCount - 1;
    mElementSizeBytes = elementSizeBytes;
    return 0;
}

s32 AudioRingBuffer::readAvailable() const {
    // Masking keeps the difference right after an index wraps: with 8 elements, write 2 and read
    // 14 give -12 & 15 = 4.
    return (mWriteIndex.load(std::memory_order_acquire) - mReadIndex.load(std::memory_order_acquire)) & mBigMask;
}

s32 AudioRingBuffer::writeAvailable() const {
    return mBufferSize - readAvailable();
}

s32 AudioRingBuffer::regions(s32 index, s32 count, s32 available, void** data1, s32* size1, void** data2,
                             s32* size2) const {
    count = count < 0 ? 0 : (count > available ? available : count);
    index &= mSmallMask;
    *data1 = mBuffer + index * mElementSizeBytes;
    // With 8 elements, index 14 becomes slot 6; a count of 4 then splits into 2 at the end and 2
    // from the start.
    if (index + count > mBufferSize) {
        *size1 = mBufferSize - index;
        *data2 = mBuffer;
        *size2 = count - *size1;
    } else {
        *size1 = count;
        *data2 = nullptr;
        *size2 = 0;
    }
    return count;
}

s32 AudioRingBuffer::getWriteRegions(s32 count, void** data1, s32* size1, void** data2, s32* size2) {
    // writeAvailable acquires readIndex: the reader is done with the elements it gave back.
    return regions(mWriteIndex.load(std::memory_order_relaxed), count, writeAvailable(), data1, size1, data2, size2);
}

// The count is not checked here, so a caller must pass no more than its regions call granted.
s32 AudioRingBuffer::advance(std::atomic<s32>& index, s32 count) {
    s32 next = (index.load(std::memory_order_relaxed) + count) & mBigMask;
    // Release: the elements written (or read) are done before the other side sees the index.
    index.store(next, std::memory_order_release);
    return next;
}

s32 AudioRingBuffer::advanceWriteIndex(s32 count) {
    return advance(mWriteIndex, count);
}

s32 AudioRingBuffer::getReadRegions(s32 count, void** data1, s32* size1, void** data2, s32* size2) {
    // readAvailable acquires writeIndex: the elements counted are there to read.
    return regions(mReadIndex.load(std::memory_order_relaxed), count, readAvailable(), data1, size1, data2, size2);
}

s32 AudioRingBuffer::advanceReadIndex(s32 count) {
    return advance(mReadIndex, count);
}

AudioRingBuffer::~AudioRingBuffer() = default;
