#pragma once
// kmix::AudioSourceInstance: one playing copy of a source, read by the mixing thread. The
// main thread makes it (so it may allocate there); from then on only the mixer calls it, and
// it never touches its source object, which the main thread may delete at any time: it
// reads only what its source handed it, and the source defers freeing that.
#include "foundation/KFObject.h"

namespace kmix {

class AudioSourceInstance : public KFObject {
public:
    AudioSourceInstance();
    AudioSourceInstance(const AudioSourceInstance&) = delete;
    AudioSourceInstance& operator=(const AudioSourceInstance&) = delete;

    // Writes up to `frames` frames, channel c starting at buffer + c × stride (the channel
    // blocks are planar), and returns how many it wrote. Called on the mixing thread: it must
    // not allocate, free or wait.
    virtual u32 getAudio(float* buffer, u32 frames, u32 stride) = 0;
    // Whether the source has nothing more to give (a looping voice then rewinds).
    virtual bool hasEnded() = 0;
    // Back to the first frame; false when the instance cannot go back.
    virtual bool rewind();

    u32 channels() const { return mChannels; }
    float sampleRate() const { return mSampleRate; }

    ~AudioSourceInstance() override;

private:
    friend class Mixer;
    // Copied from the source when it starts to play.
    u32 mChannels;
    float mSampleRate;
};

} // namespace kmix
