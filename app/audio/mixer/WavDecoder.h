#pragma once
// kmix::WavDecoder: reads RIFF WAVE bytes of 8-bit or 16-bit PCM, mono or stereo, at any
// rate from 1 Hz to 384 kHz, and turns their frames into float channel blocks. It reads
// only the bytes it is given: a header, chunk or data size that runs past them is a failure.
// The bytes are not copied and must outlive the decoder.
#include "foundation/KFObject.h"

namespace kmix {

class WavDecoder : public KFObject {
public:
    static constexpr u32 MAX_SAMPLE_RATE = 384000;

    WavDecoder();

    // Whether the bytes start like a RIFF WAVE file (parse may still refuse them).
    static bool looksLikeWav(const u8* bytes, u32 length);
    // True when the bytes are a playable PCM file; the decoder is empty otherwise.
    bool parse(const u8* bytes, u32 length);

    u32 channels() const { return mChannels; }
    u32 sampleRate() const { return mSampleRate; }
    u32 frameCount() const { return mFrames; }

    // Frames [first, first + count) clipped to the data, channel c at out + c × stride, in
    // −1..1. Returns the frames written.
    u32 readFrames(u32 first, u32 count, float* out, u32 stride) const;

    ~WavDecoder() override;

private:
    bool readFormat(const u8* chunk, u32 size);
    void clear();

    const u8* mSamples;
    u32 mChannels;
    u32 mSampleRate;
    u32 mBits;
    u32 mFrames;
};

} // namespace kmix
