/*
 * Decodes a whole block of WAV or Ogg Vorbis bytes into one planar float buffer, then hands out
 * instances that copy frames from it. loadMem drops the earlier sound, picks a decoder by the
 * leading bytes, and the matching helper sets the buffer, frame count, channel count and base rate
 * together. An instance takes the pointer and sizes as they stand when it is made and keeps only a
 * position of its own, so voices share the samples but not their progress.
 */
#include "app/audio/mixer/Wav.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/audio/mixer/AudioSourceInstance.h"
#include "app/audio/mixer/VorbisDecoder.h"
#include "app/audio/mixer/WavDecoder.h"

namespace kmix {

// Reads the sound's frames in place; the Wav defers freeing them while an instance may read.
class Wav::Instance : public AudioSourceInstance {
public:
    Instance(const float* data, u32 frames, u32 channels)
        : mData(data), mFrames(frames), mChannels(channels), mPosition(0) {}

    u32 getAudio(float* buffer, u32 frames, u32 stride) override {
        // Cannot wrap, because mPosition grows only by the clipped count and so stays within
        // mFrames. With 1000 frames, position 900 and 256 asked, 100 are copied.
        u32 count = mFrames - mPosition;
        if (count > frames) {
            count = frames;
        }
        if (count == 0) {
            return 0;
        }
        // Channels lie mFrames apart in the source but stride apart in the output, so each needs
        // its own copy.
        for (u32 c = 0; c < mChannels; c++) {
            memcpy(buffer + c * static_cast<size_t>(stride), mData + c * static_cast<size_t>(mFrames) + mPosition,
                   count * sizeof(float));
        }
        mPosition += count;
        return count;
    }
    bool hasEnded() override { return mPosition >= mFrames; }
    bool rewind() override {
        mPosition = 0;
        return true;
    }

private:
    const float* mData;
    u32 mFrames;
    u32 mChannels;
    u32 mPosition;
};

Wav::Wav() : mData(nullptr), mFrames(0) {}

s32 Wav::loadMem(const u8* bytes, u32 length) {
    unload();
    bool loaded = false;
    if (WavDecoder::looksLikeWav(bytes, length)) {
        loaded = decodeWav(bytes, length);
    } else if (VorbisDecoder::looksLikeOgg(bytes, length)) {
        loaded = decodeOgg(bytes, length);
    }
    return loaded ? LOAD_OK : LOAD_FAILED;
}

bool Wav::decodeWav(const u8* bytes, u32 length) {
    WavDecoder decoder;
    // The u64 factor keeps the product in 64 bits. At 48000 Hz the limit is 28,800,000 frames; a
    // longer WAV is refused, while a longer Ogg stream is cut there.
    if (!decoder.parse(bytes, length) || decoder.frameCount() > decoder.sampleRate() * u64(MAX_SECONDS)) {
        return false;
    }
    mFrames = decoder.frameCount();
    mChannels = decoder.channels();
    mBaseSampleRate = static_cast<float>(decoder.sampleRate());
    // An empty sound still asks for one frame of room, so the result does not hang on what
    // malloc(0) returns.
    mData = static_cast<float*>(malloc(sizeof(float) * mChannels * (mFrames ? mFrames : 1)));
    decoder.readFrames(0, mFrames, mData, mFrames);
    return true;
}

bool Wav::decodeOgg(const u8* bytes, u32 length) {
    VorbisDecoder decoder;
    if (!decoder.open(bytes, length, false)) {
        return false;
    }
    // The stream's own length claim is not trusted: frames are gathered as they decode, up
    // to the limit.
    static const u32 PIECE = 4096;
    u32 channels = decoder.channels();
    u64 limit = decoder.sampleRate() * u64(MAX_SECONDS);
    std::vector<float> gathered[2];
    float piece[2 * PIECE];
    u64 frames = 0;
    while (frames < limit) {
        u32 made = decoder.read(piece, PIECE, PIECE);
        for (u32 c = 0; c < channels; c++) {
            gathered[c].insert(gathered[c].end(), piece + c * PIECE, piece + c * PIECE + made);
        }
        frames += made;
        if (made < PIECE) {
            break;
        }
    }
    // Whole pieces can overshoot the limit. At 8000 Hz it is 4,800,000 frames, and 1172 pieces of
    // 4096 make 4,800,512, so the last 512 are dropped.
    if (frames > limit) {
        frames = limit;
    }
    mFrames = static_cast<u32>(frames);
    mChannels = channels;
    mBaseSampleRate = static_cast<float>(decoder.sampleRate());
    mData = static_cast<float*>(malloc(sizeof(float) * channels * (mFrames ? mFrames : 1)));
    for (u32 c = 0; c < channels && mFrames > 0; c++) {
        memcpy(mData + c * static_cast<size_t>(mFrames), gathered[c].data(), mFrames * sizeof(float));
    }
    return true;
}

void Wav::unload() {
    releaseData(mData, free);
    mData = nullptr;
    mFrames = 0;
}

AudioSourceInstance* Wav::createInstance() {
    return new Instance(mData, mFrames, mChannels);
}

Wav::~Wav() {
    unload();
}

} // namespace kmix
