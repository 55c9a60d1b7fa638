#pragma once
// kmix::Stream: the engine's own source of raw samples. A producer writes 16-bit stereo
// samples at 48000 Hz into its ring; the voice that plays it (a StreamInstance) pulls them
// out as floats. It plays at most one voice and never ends by itself. The ring, its storage
// and the starved and paused flags sit in one block that a playing instance reads, and that
// block outlives the stream until the mixing thread can no longer reach it.
#include <atomic>

#include "app/audio/AudioRingBuffer.h"
#include "app/audio/mixer/AudioSource.h"

namespace kmix {

class Stream : public AudioSource {
public:
    // 65536 samples: 32768 stereo frames, about 0.68 s.
    static constexpr s32 RING_SAMPLES = 65536;
    // Samples that must wait before a starved stream plays again (50 ms of stereo).
    static constexpr s32 RESUME_SAMPLES = 4800;

    struct State {
        AudioRingBuffer ring;
        // Set by the mixing side on an underrun; cleared once enough waits, by the producer
        // after its commit or by the mixing side when it finds that a commit came meanwhile.
        std::atomic<bool> starved{true};
        std::atomic<bool> paused{false};
        s16 storage[RING_SAMPLES];
    };

    Stream();

    AudioSourceInstance* createInstance() override;

    // The first contiguous free region for up to bytes / 2 samples, its size in bytes in
    // `granted`; null and 0 when the ring is full.
    void* writeBuffer(u32 bytes, u32* granted);
    // Makes bytes / 2 samples readable, never more than the free space.
    void commitWrite(u32 bytes);
    void setPaused(bool paused);
    bool isPaused() const;
    bool isStarved() const;
    AudioRingBuffer& ring() { return mState->ring; }

    ~Stream() override;

private:
    static void freeState(void* state);

    State* mState;
};

} // namespace kmix
