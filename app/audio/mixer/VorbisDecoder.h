#pragma once
// kmix::VorbisDecoder: Ogg Vorbis bytes decoded by stb_vorbis into float channel blocks
// (at most two channels: further ones are dropped). The decoder takes all the memory it will
// ever need in one buffer when it opens (with or without the preallocation asked), so decoding,
// even on the mixing thread, allocates nothing, and a refused file leaves nothing behind. The
// bytes are not copied and must outlive the decoder.
#include "foundation/KFObject.h"

struct stb_vorbis;

namespace kmix {

class VorbisDecoder : public KFObject {
public:
    VorbisDecoder();
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    static bool looksLikeOgg(const u8* bytes, u32 length);
    // Whether the bytes end with the stream's last page, whole: a file cut short ends inside a
    // page or on one that does not close the stream, and decodes into a piece that stops early.
    static bool endsWhole(const u8* bytes, u32 length);
    bool open(const u8* bytes, u32 length, bool preallocate);
    void close();
    bool isOpen() const { return mVorbis != nullptr; }

    u32 channels() const { return mChannels; }
    u32 sampleRate() const { return mSampleRate; }

    // Up to `frames` frames, channel c at out + c × stride; 0 at the end of the stream.
    u32 read(float* out, u32 frames, u32 stride);
    bool ended() const { return mEnded; }
    bool rewind();

    ~VorbisDecoder() override;

private:
    stb_vorbis* openWithBuffer(const u8* bytes, u32 length, u32 size);

    stb_vorbis* mVorbis;
    char* mBuffer;
    u32 mChannels;
    u32 mSampleRate;
    bool mEnded;
};

} // namespace kmix
