/*
 * Keeps one copy of a WAV or Ogg Vorbis block and gives each voice a decoder that reads from it.
 * loadMem opens the copy once to learn its kind, channels and rate, and createInstance opens it
 * again by the recorded kind, so voices play at independent positions.
 */
#include "app/audio/mixer/WavStream.h"

#include <cstdlib>
#include <cstring>

#include "app/audio/mixer/AudioSourceInstance.h"
#include "app/audio/mixer/VorbisDecoder.h"
#include "app/audio/mixer/WavDecoder.h"

namespace kmix {

// Holds both decoders but opens at most one. Whether the Vorbis one is open picks the branch in
// getAudio, hasEnded and rewind.
class WavStream::Instance : public AudioSourceInstance {
public:
    // A piece that fails to open here plays as an empty one: silence.
    Instance(const u8* bytes, u32 length, Kind kind) : mPosition(0) {
        if (kind == Vorbis) {
            mVorbis.open(bytes, length, true);
        } else if (kind == PCM) {
            mWav.parse(bytes, length);
        }
    }

    u32 getAudio(float* buffer, u32 frames, u32 stride) override {
        if (mVorbis.isOpen()) {
            return mVorbis.read(buffer, frames, stride);
        }
        // mPosition counts only for PCM, as the Vorbis decoder keeps its own place. A decoder that
        // parsed nothing has zero frames, so this returns 0 and hasEnded is true at once.
        u32 made = mWav.readFrames(mPosition, frames, buffer, stride);
        mPosition += made;
        return made;
    }
    bool hasEnded() override {
        if (mVorbis.isOpen()) {
            return mVorbis.ended();
        }
        return mPosition >= mWav.frameCount();
    }
    bool rewind() override {
        mPosition = 0;
        return mVorbis.isOpen() ? mVorbis.rewind() : true;
    }

private:
    VorbisDecoder mVorbis;
    WavDecoder mWav;
    u32 mPosition;
};

WavStream::WavStream() : mBytes(nullptr), mLength(0), mKind(None) {}

s32 WavStream::loadMem(const u8* bytes, u32 length) {
    unload();
    if (!bytes || length == 0) {
        return LOAD_FAILED;
    }
    mBytes = static_cast<u8*>(malloc(length));
    memcpy(mBytes, bytes, length);
    mLength = length;
    WavDecoder wav;
    VorbisDecoder vorbis;
    if (wav.parse(mBytes, mLength)) {
        mKind = PCM;
        mChannels = wav.channels();
        mBaseSampleRate = static_cast<float>(wav.sampleRate());
    } else if (vorbis.open(mBytes, mLength, false)) {
        mKind = Vorbis;
        mChannels = vorbis.channels();
        mBaseSampleRate = static_cast<float>(vorbis.sampleRate());
    }
    // unload left the kind at None, so it is still None when neither decoder took the bytes.
    return mKind == None ? LOAD_FAILED : LOAD_OK;
}

void WavStream::unload() {
    releaseData(mBytes, free);
    mBytes = nullptr;
    mLength = 0;
    mKind = None;
}

AudioSourceInstance* WavStream::createInstance() {
    return new Instance(mBytes, mLength, mKind);
}

WavStream::~WavStream() {
    unload();
}

} // namespace kmix
