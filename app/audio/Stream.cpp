#include "app/audio/Stream.h"

#include "app/audio/StreamInstance.h"

namespace kmix {

Stream::Stream() : mState(new State) {
    mBaseSampleRate = 48000.0f;
    mChannels = 2;
    mFlags |= SHOULD_LOOP | SINGLE_INSTANCE;
    mState->ring.initialize(sizeof(s16), RING_SAMPLES, mState->storage);
}

AudioSourceInstance* Stream::createInstance() {
    return new StreamInstance(mState);
}

void* Stream::writeBuffer(u32 bytes, u32* granted) {
    void* first = nullptr;
    void* second = nullptr;
    s32 firstSize = 0;
    s32 secondSize = 0;
    s32 wanted = static_cast<s32>(bytes / 2 > u32(RING_SAMPLES) ? RING_SAMPLES : bytes / 2);
    // Only the first region is handed out: a write that would wrap stops at the end of the
    // storage, and the producer asks again for the rest.
    if (mState->ring.getWriteRegions(wanted, &first, &firstSize, &second, &secondSize) == 0) {
        *granted = 0;
        return nullptr;
    }
    *granted = static_cast<u32>(firstSize) * 2;
    return first;
}

void Stream::commitWrite(u32 bytes) {
    AudioRingBuffer& ring = mState->ring;
    s32 writable = ring.writeAvailable();
    // More than the free space would move the write index over samples not yet read.
    s32 samples = bytes / 2 > static_cast<u32>(writable) ? writable : static_cast<s32>(bytes / 2);
    ring.advanceWriteIndex(samples);
    if (mState->starved.load(std::memory_order_acquire) && ring.readAvailable() >= RESUME_SAMPLES) {
        mState->starved.store(false, std::memory_order_release);
    }
}

void Stream::setPaused(bool paused) {
    mState->paused.store(paused, std::memory_order_release);
}

bool Stream::isPaused() const {
    return mState->paused.load(std::memory_order_acquire);
}

bool Stream::isStarved() const {
    return mState->starved.load(std::memory_order_acquire);
}

void Stream::freeState(void* state) {
    delete static_cast<State*>(state);
}

Stream::~Stream() {
    releaseData(mState, freeState);
}

} // namespace kmix
