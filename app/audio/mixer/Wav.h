#pragma once
// kmix::Wav: a sound decoded whole into memory (float channel blocks) from WAV or Ogg Vorbis
// bytes, for effects that play often and at once. Any number of voices may play it.
#include "app/audio/mixer/AudioSource.h"

namespace kmix {

class Wav : public AudioSource {
public:
    // Decoded sounds stop at ten minutes of frames, so a small file cannot make a huge buffer.
    static constexpr u32 MAX_SECONDS = 600;

    Wav();

    // Decodes a copy of the bytes; 0 on success, LOAD_FAILED when they are no playable WAV
    // or Ogg Vorbis (the sound is then empty and plays silence). Voices of an earlier load stop.
    s32 loadMem(const u8* bytes, u32 length);
    u32 frameCount() const { return mFrames; }

    AudioSourceInstance* createInstance() override;

    ~Wav() override;

private:
    class Instance;

    bool decodeWav(const u8* bytes, u32 length);
    bool decodeOgg(const u8* bytes, u32 length);
    void unload();

    // Planar: channel c's frames start at mData + c × mFrames.
    float* mData;
    u32 mFrames;
};

} // namespace kmix
