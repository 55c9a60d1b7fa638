#pragma once
// kmix::AudioSource: something the mixer can play (a decoded sound, a streamed piece, a
// sample stream fed by a producer). It gives its rate, channel count, flags and own volume,
// and makes an instance for each voice that plays it. Playing binds it to that mixer; when it
// is deleted it stops its voices and hands the memory they read to the mixer, which frees it
// once the mixing thread can no longer read it.
#include "foundation/KFObject.h"

namespace kmix {

class AudioSourceInstance;
class Mixer;

class AudioSource : public KFObject {
public:
    enum Flags : u32 {
        // Voices of the source start looping.
        SHOULD_LOOP = 1,
        // Playing the source again stops the voice it already has.
        SINGLE_INSTANCE = 2,
    };

    enum LoadResult : s32 {
        LOAD_OK = 0,
        LOAD_FAILED = 1,
    };

    AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // A new instance owned by the mixer that plays it; null when none can be made.
    virtual AudioSourceInstance* createInstance() = 0;

    float baseSampleRate() const { return mBaseSampleRate; }
    u32 channels() const { return mChannels; }
    u32 flags() const { return mFlags; }
    float volume() const { return mVolume; }
    Mixer* mixer() const { return mMixer; }

    ~AudioSource() override;

protected:
    // Stops every voice of this source and frees `data` with `freeData` once no instance can
    // read it any more (at once when the source was never played).
    void releaseData(void* data, void (*freeData)(void*));

    float mBaseSampleRate;
    u32 mChannels;
    u32 mFlags;
    float mVolume;

private:
    friend class Mixer;
    Mixer* mMixer;
};

} // namespace kmix
