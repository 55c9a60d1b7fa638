#include "app/audio/StreamInstance.h"

#include <cstring>

namespace kmix {

StreamInstance::StreamInstance(Stream::State* state) : mState(state) {}

static void silence(float* buffer, u32 frames, u32 stride) {
    memset(buffer, 0, frames * sizeof(float));
    memset(buffer + stride, 0, frames * sizeof(float));
}

u32 StreamInstance::getAudio(float* buffer, u32 frames, u32 stride) {
    if (mState->paused.load(std::memory_order_acquire)) {
        silence(buffer, frames, stride);
        return frames;
    }
    if (mState->starved.load(std::memory_order_acquire)) {
        // The producer ends the starved state when its commit leaves enough waiting, but a
        // commit that lands between this side's underrun check and its setting the flag sees
        // no starved state to end: this side looks too, so such a stream does not stay silent.
        if (mState->ring.readAvailable() < Stream::RESUME_SAMPLES) {
            silence(buffer, frames, stride);
            return frames;
        }
        mState->starved.store(false, std::memory_order_release);
    }
    void* regions[2] = {nullptr, nullptr};
    s32 sizes[2] = {0, 0};
    s32 wanted = static_cast<s32>(frames * 2);
    if (mState->ring.getReadRegions(wanted, &regions[0], &sizes[0], &regions[1], &sizes[1]) < wanted) {
        // No partial block: it waits, silent, until the producer has refilled enough.
        silence(buffer, frames, stride);
        mState->starved.store(true, std::memory_order_release);
        return frames;
    }
    const float scale = 1.0f / 32768.0f;
    float* left = buffer;
    float* right = buffer + stride;
    u32 frame = 0;
    // A region may end between the two samples of a pair; the pair is taken across it.
    bool haveLeft = false;
    s16 pendingLeft = 0;
    for (u32 r = 0; r < 2; r++) {
        const s16* samples = static_cast<const s16*>(regions[r]);
        for (s32 i = 0; i < sizes[r]; i++) {
            if (!haveLeft) {
                pendingLeft = samples[i];
                haveLeft = true;
            } else {
                left[frame] = pendingLeft * scale;
                right[frame] = samples[i] * scale;
                frame++;
                haveLeft = false;
            }
        }
    }
    mState->ring.advanceReadIndex(wanted);
    return frames;
}

bool StreamInstance::hasEnded() {
    return false;
}

StreamInstance::~StreamInstance() = default;

} // namespace kmix
