/*
 * Checks a RIFF WAVE block and turns its PCM frames into floats on request. parse walks the
 * chunks, readFormat takes the channels, rate and bit depth from the format chunk, and the sample
 * pointer and frame count are set only once both a format and a data chunk have been found.
 * readFrames works from that state and keeps no position, so its callers say where to start.
 */
#include "app/audio/mixer/WavDecoder.h"

#include <cstring>

namespace kmix {

static const u16 FORMAT_PCM = 1;
static const u16 FORMAT_EXTENSIBLE = 0xfffe;

// Built byte by byte, low byte first, so neither alignment nor the host's byte order matters:
// 0x34, 0x12 gives 0x1234.
static u16 readU16(const u8* at) {
    return static_cast<u16>(at[0] | (at[1] << 8));
}

static u32 readU32(const u8* at) {
    return static_cast<u32>(at[0]) | (static_cast<u32>(at[1]) << 8) | (static_cast<u32>(at[2]) << 16) |
           (static_cast<u32>(at[3]) << 24);
}

WavDecoder::WavDecoder() : mSamples(nullptr), mChannels(0), mSampleRate(0), mBits(0), mFrames(0) {}

bool WavDecoder::looksLikeWav(const u8* bytes, u32 length) {
    return length >= 12 && memcmp(bytes, "RIFF", 4) == 0 && memcmp(bytes + 8, "WAVE", 4) == 0;
}

void WavDecoder::clear() {
    mSamples = nullptr;
    mChannels = 0;
    mSampleRate = 0;
    mBits = 0;
    mFrames = 0;
}

bool WavDecoder::parse(const u8* bytes, u32 length) {
    clear();
    if (!bytes || !looksLikeWav(bytes, length)) {
        return false;
    }
    bool haveFormat = false;
    const u8* data = nullptr;
    u32 dataSize = 0;
    // Sizes are added in 64 bits so a huge chunk size cannot wrap back inside the bytes.
    u64 offset = 12;
    while (offset + 8 <= length) {
        const u8* chunk = bytes + offset;
        u32 size = readU32(chunk + 4);
        if (offset + 8 + size > length) {
            // A cut-off trailing chunk (a tag list) is dropped; cut-off sound data is a failure.
            if (memcmp(chunk, "fmt ", 4) == 0 || memcmp(chunk, "data", 4) == 0) {
                clear();
                return false;
            }
            break;
        }
        if (memcmp(chunk, "fmt ", 4) == 0) {
            if (!readFormat(chunk + 8, size)) {
                clear();
                return false;
            }
            haveFormat = true;
        } else if (memcmp(chunk, "data", 4) == 0 && !data) {
            // The first data chunk counts and later ones are skipped. It may come before the
            // format chunk, since its frames are counted only after the loop.
            data = chunk + 8;
            dataSize = size;
        }
        // Chunks of odd size are followed by a pad byte.
        offset += 8 + u64(size) + (size & 1);
    }
    if (!haveFormat || !data) {
        clear();
        return false;
    }
    mSamples = data;
    // The divisor is 1 to 4, as readFormat lets through only one or two channels of 8 or 16 bits.
    // Bytes that make no whole frame are dropped: 1003 bytes of 16-bit stereo give 250 frames.
    mFrames = dataSize / (mChannels * (mBits / 8));
    return true;
}

bool WavDecoder::readFormat(const u8* chunk, u32 size) {
    // The last field read from a plain format chunk, the bit depth, ends at byte 16.
    if (size < 16) {
        return false;
    }
    u16 format = readU16(chunk);
    if (format == FORMAT_EXTENSIBLE) {
        // The real format is the first two bytes of the sub-format GUID.
        if (size < 40) {
            return false;
        }
        format = readU16(chunk + 24);
    }
    u32 channels = readU16(chunk + 2);
    u32 rate = readU32(chunk + 4);
    u32 bits = readU16(chunk + 14);
    if (format != FORMAT_PCM || channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate == 0 ||
        rate > MAX_SAMPLE_RATE) {
        return false;
    }
    mChannels = channels;
    mSampleRate = rate;
    mBits = bits;
    return true;
}

u32 WavDecoder::readFrames(u32 first, u32 count, float* out, u32 stride) const {
    if (first >= mFrames) {
        return 0;
    }
    // Compared by subtraction because first + count could wrap in 32 bits. With 100 frames, first
    // 90 and count 20, 10 are read.
    if (count > mFrames - first) {
        count = mFrames - first;
    }
    u32 bytesPerSample = mBits / 8;
    const u8* at = mSamples + static_cast<size_t>(first) * mChannels * bytesPerSample;
    for (u32 i = 0; i < count; i++) {
        for (u32 c = 0; c < mChannels; c++) {
            float value;
            if (bytesPerSample == 1) {
                // 8-bit samples are unsigned around 128.
                value = (static_cast<int>(at[0]) - 128) * (1.0f / 128.0f);
            } else {
                // The cast to s16 brings the sign back: 0x8000 becomes -32768 and so -1.0, and
                // 0x7fff ends just below 1.
                value = static_cast<s16>(readU16(at)) * (1.0f / 32768.0f);
            }
            out[c * static_cast<size_t>(stride) + i] = value;
            at += bytesPerSample;
        }
    }
    return count;
}

WavDecoder::~WavDecoder() = default;

} // namespace kmix
