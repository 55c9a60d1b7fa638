#include "app/audio/mixer/VorbisDecoder.h"

#include <cstdlib>
#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "app/audio/mixer/WavDecoder.h"

namespace kmix {

// The decoder of an ordinary file needs a few hundred KiB; a file that asks for more than
// this is refused rather than trusted.
static const u32 MAX_DECODER_MEMORY = 16u << 20;

VorbisDecoder::VorbisDecoder() : mVorbis(nullptr), mBuffer(nullptr), mChannels(0), mSampleRate(0), mEnded(true) {}

bool VorbisDecoder::looksLikeOgg(const u8* bytes, u32 length) {
    return bytes && length >= 4 && memcmp(bytes, "OggS", 4) == 0;
}

bool VorbisDecoder::open(const u8* bytes, u32 length, bool preallocate) {
    close();
    if (!looksLikeOgg(bytes, length) || length > 0x7fffffffu) {
        return false;
    }
    int error = 0;
    stb_vorbis* probe = stb_vorbis_open_memory(bytes, static_cast<int>(length), &error, nullptr);
    if (!probe) {
        return false;
    }
    stb_vorbis_info info = stb_vorbis_get_info(probe);
    if (info.channels < 1 || info.sample_rate == 0 || info.sample_rate > WavDecoder::MAX_SAMPLE_RATE) {
        stb_vorbis_close(probe);
        return false;
    }
    if (preallocate) {
        // The probe tells what the setup took; the decoding scratch comes from the same
        // buffer, so it gets room for both and some slack.
        u64 size = u64(info.setup_memory_required) + info.setup_temp_memory_required + info.temp_memory_required +
                   (64u << 10);
        stb_vorbis_close(probe);
        probe = size <= MAX_DECODER_MEMORY ? openWithBuffer(bytes, length, static_cast<u32>(size)) : nullptr;
        if (!probe) {
            return false;
        }
    }
    mVorbis = probe;
    mChannels = info.channels >= 2 ? 2 : 1;
    mSampleRate = info.sample_rate;
    mEnded = false;
    return true;
}

stb_vorbis* VorbisDecoder::openWithBuffer(const u8* bytes, u32 length, u32 size) {
    for (; size <= MAX_DECODER_MEMORY; size *= 2) {
        mBuffer = static_cast<char*>(malloc(size));
        if (!mBuffer) {
            return nullptr;
        }
        stb_vorbis_alloc alloc;
        alloc.alloc_buffer = mBuffer;
        alloc.alloc_buffer_length_in_bytes = static_cast<int>(size);
        int error = 0;
        stb_vorbis* vorbis = stb_vorbis_open_memory(bytes, static_cast<int>(length), &error, &alloc);
        if (vorbis) {
            return vorbis;
        }
        free(mBuffer);
        mBuffer = nullptr;
        if (error != VORBIS_outofmem) {
            return nullptr;
        }
    }
    return nullptr;
}

void VorbisDecoder::close() {
    if (mVorbis) {
        stb_vorbis_close(mVorbis);
        mVorbis = nullptr;
    }
    free(mBuffer);
    mBuffer = nullptr;
    mChannels = 0;
    mSampleRate = 0;
    mEnded = true;
}

u32 VorbisDecoder::read(float* out, u32 frames, u32 stride) {
    if (!mVorbis || mEnded || frames == 0) {
        return 0;
    }
    float* channels[2] = {out, out + stride};
    int made = stb_vorbis_get_samples_float(mVorbis, static_cast<int>(mChannels), channels,
                                            static_cast<int>(frames));
    // The decoder only comes back short at the end of the stream.
    if (made < static_cast<int>(frames)) {
        mEnded = true;
    }
    return made > 0 ? static_cast<u32>(made) : 0;
}

bool VorbisDecoder::rewind() {
    if (!mVorbis || !stb_vorbis_seek_start(mVorbis)) {
        return false;
    }
    mEnded = false;
    return true;
}

VorbisDecoder::~VorbisDecoder() {
    close();
}

} // namespace kmix
