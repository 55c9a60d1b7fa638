#include "app/audio/mixer/VorbisDecoder.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "app/audio/mixer/WavDecoder.h"

namespace kmix {

// The decoder of an ordinary file needs a few hundred KiB; a file that asks for more than
// this is refused rather than trusted.
static const u32 MAX_DECODER_MEMORY = 16u << 20;
// Enough for most files at the first try; a file that needs more is opened again in twice the room.
static const u32 FIRST_DECODER_MEMORY = 256u << 10;

static u32 readU32(const u8* at) {
    return static_cast<u32>(at[0]) | (static_cast<u32>(at[1]) << 8) | (static_cast<u32>(at[2]) << 16) |
           (static_cast<u32>(at[3]) << 24);
}

// Whether every length in a comment packet stays inside the packet.
static bool commentLengthsFit(const std::vector<u8>& packet) {
    u64 size = packet.size();
    if (size < 11 || packet[0] != 3 || memcmp(&packet[1], "vorbis", 6) != 0) {
        return false;
    }
    u64 at = 7;
    u32 vendor = readU32(&packet[at]);
    at += 4;
    if (vendor > size - at) {
        return false;
    }
    at += vendor;
    if (at + 4 > size) {
        return false;
    }
    u32 count = readU32(&packet[at]);
    at += 4;
    for (u32 i = 0; i < count; i++) {
        if (at + 4 > size) {
            return false;
        }
        u32 entry = readU32(&packet[at]);
        at += 4;
        if (entry > size - at) {
            return false;
        }
        at += entry;
    }
    return true;
}

// The decoder sizes the vendor text and the comment list from the lengths in the comment
// header, unchecked: a small file could make it allocate gigabytes, or (near 2³¹) compute a
// negative size. The second packet is gathered from the pages and its lengths checked first.
static bool commentHeaderFits(const u8* bytes, u32 length) {
    std::vector<u8> packet;
    u32 packetIndex = 0;
    u64 offset = 0;
    while (offset + 27 <= length && memcmp(bytes + offset, "OggS", 4) == 0) {
        u32 segments = bytes[offset + 26];
        u64 data = offset + 27 + segments;
        if (data > length) {
            return false;
        }
        for (u32 s = 0; s < segments; s++) {
            u32 lacing = bytes[offset + 27 + s];
            if (data + lacing > length) {
                return false;
            }
            if (packetIndex == 1) {
                packet.insert(packet.end(), bytes + data, bytes + data + lacing);
            }
            data += lacing;
            // A lacing value below 255 ends a packet.
            if (lacing < 255 && ++packetIndex == 2) {
                return commentLengthsFit(packet);
            }
        }
        offset = data;
    }
    return false;
}

VorbisDecoder::VorbisDecoder() : mVorbis(nullptr), mBuffer(nullptr), mChannels(0), mSampleRate(0), mEnded(true) {}

bool VorbisDecoder::looksLikeOgg(const u8* bytes, u32 length) {
    return bytes && length >= 4 && memcmp(bytes, "OggS", 4) == 0;
}

bool VorbisDecoder::endsWhole(const u8* bytes, u32 length) {
    // An Ogg page: "OggS", version, header type (4 ends the stream), granule, serial, sequence,
    // checksum, the segment count at 26, then the segment sizes and the segments.
    const u32 kHeader = 27;
    if (!looksLikeOgg(bytes, length) || length < kHeader) {
        return false;
    }
    u32 page = 0;
    while (page + kHeader <= length && memcmp(bytes + page, "OggS", 4) == 0) {
        u32 segments = bytes[page + 26];
        if (page + kHeader + segments > length) {
            return false;
        }
        u32 body = 0;
        for (u32 i = 0; i < segments; i++) {
            body += bytes[page + kHeader + i];
        }
        u32 next = page + kHeader + segments + body;
        if (next > length) {
            return false;
        }
        if (next == length) {
            return (bytes[page + 5] & 4) != 0;
        }
        page = next;
    }
    return false;
}

bool VorbisDecoder::open(const u8* bytes, u32 length, bool) {
    close();
    if (!looksLikeOgg(bytes, length) || length > 0x7fffffffu || !commentHeaderFits(bytes, length)) {
        return false;
    }
    // Left to its own allocations, stb_vorbis keeps part of its setup memory when it gives up on a
    // corrupt setup header, about a megabyte for each refused file. In a buffer of ours it
    // allocates nothing, and whatever a refused file took goes with the buffer.
    stb_vorbis* vorbis = openWithBuffer(bytes, length, FIRST_DECODER_MEMORY);
    if (!vorbis) {
        return false;
    }
    mVorbis = vorbis;
    stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    if (info.channels < 1 || info.sample_rate == 0 || info.sample_rate > WavDecoder::MAX_SAMPLE_RATE) {
        close();
        return false;
    }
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
