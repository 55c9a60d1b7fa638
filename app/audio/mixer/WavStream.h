#pragma once
// kmix::WavStream: a piece kept compressed in memory (a copy of its file's bytes) and decoded
// while it plays, for music. Each voice gets its own decoder, opened on the main thread with
// all of its memory, so the mixing thread only decodes into memory taken beforehand.
#include "app/audio/mixer/AudioSource.h"

namespace kmix {

class WavStream : public AudioSource {
public:
    WavStream();

    // Keeps a copy of the bytes; 0 when they open as WAV or Ogg Vorbis, else LOAD_FAILED
    // (the piece then plays silence). Voices of an earlier load stop.
    s32 loadMem(const u8* bytes, u32 length);

    AudioSourceInstance* createInstance() override;

    ~WavStream() override;

private:
    class Instance;
    enum Kind { None, PCM, Vorbis };

    void unload();

    u8* mBytes;
    u32 mLength;
    Kind mKind;
};

} // namespace kmix
