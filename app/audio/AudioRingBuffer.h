#pragma once
// AudioRingBuffer: a single-producer, single-consumer ring of fixed-size elements over
// storage it does not own. The indices run over twice the size, so a full ring and an empty
// one differ. Each index is written by one side only and published with release; the other
// side reads it with acquire before touching the elements, so no lock and no fence is needed.
#include <atomic>

#include "foundation/KFObject.h"

class AudioRingBuffer : public KFObject {
public:
    AudioRingBuffer();
    AudioRingBuffer(const AudioRingBuffer&) = delete;
    AudioRingBuffer& operator=(const AudioRingBuffer&) = delete;

    // 0, or −1 when the count is not a power of two (nothing changes then).
    s32 initialize(s32 elementSizeBytes, s32 elementCount, void* storage);

    s32 readAvailable() const;
    s32 writeAvailable() const;

    // Up to `count` elements to write, as one region up to the end of the storage and a
    // second from its start; returns the elements granted.
    s32 getWriteRegions(s32 count, void** data1, s32* size1, void** data2, s32* size2);
    s32 advanceWriteIndex(s32 count);
    s32 getReadRegions(s32 count, void** data1, s32* size1, void** data2, s32* size2);
    s32 advanceReadIndex(s32 count);

    s32 bufferSize() const { return mBufferSize; }
    u8* buffer() const { return mBuffer; }

    ~AudioRingBuffer() override;

private:
    s32 advance(std::atomic<s32>& index, s32 count);
    // The regions of up to `count` (at most `available`) elements from `index` on.
    s32 regions(s32 index, s32 count, s32 available, void** data1, s32* size1, void** data2, s32* size2) const;

    s32 mBufferSize;
    std::atomic<s32> mWriteIndex;
    std::atomic<s32> mReadIndex;
    s32 mBigMask;
    s32 mSmallMask;
    s32 mElementSizeBytes;
    u8* mBuffer;
};
