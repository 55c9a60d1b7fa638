// Decoding WAV and Ogg Vorbis whole, and playing the result at the output rate.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#endif
#endif

#include "app/audio/mixer/Wav.h"
#include "app/audio/mixer/WavStream.h"
#include "support/AudioTestSupport.h"

using kmix::AudioSource;
using kmix::Wav;
using kmix::WavStream;

namespace {

struct Played {
    std::vector<float> left;
    std::vector<float> right;
    u32 frames;  // frames mixed until the voice's handle went invalid
};

// Plays the source once and pulls until its voice ends: big blocks first, then single frames,
// so the count of frames is exact.
Played playToEnd(PulledMixer& mixer, AudioSource& source, u32 coarseFrames) {
    Played played{{}, {}, 0};
    kmix::handle voice = mixer->play(source);
    while (mixer->isValidVoiceHandle(voice) && played.frames < 10 * 48000) {
        u32 count = played.frames + 1000 <= coarseFrames ? 1000 : 1;
        std::vector<float> out = mixer.pull(count);
        for (u32 i = 0; i < count; i++) {
            played.left.push_back(out[2 * i]);
            played.right.push_back(out[2 * i + 1]);
        }
        played.frames += count;
    }
    return played;
}

float peak(const std::vector<float>& samples) {
    float top = 0.0f;
    for (float s : samples) {
        top = std::max(top, std::fabs(s));
    }
    return top;
}

u32 zeroCrossings(const std::vector<float>& samples) {
    u32 count = 0;
    for (size_t i = 1; i < samples.size(); i++) {
        count += (samples[i - 1] < 0.0f) != (samples[i] < 0.0f) ? 1 : 0;
    }
    return count;
}

std::string fixtureBytes(const char* name) {
    std::ifstream file(std::string(KVX_FIXTURE_DIR) + "/app/audio/" + name, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// Where the packet of that index (0 identification, 1 comment, 2 setup) lies in an Ogg file's
// bytes, from its pages' lacing values; {0, 0} when the file holds fewer packets.
std::pair<size_t, size_t> oggPacket(const std::string& bytes, u32 index) {
    u32 packet = 0;
    size_t start = 0;
    bool open = false;
    for (size_t page = 0; page + 27 <= bytes.size() && bytes.compare(page, 4, "OggS") == 0;) {
        u32 segments = u8(bytes[page + 26]);
        size_t data = page + 27 + segments;
        for (u32 s = 0; s < segments && data <= bytes.size(); s++) {
            u32 lacing = u8(bytes[page + 27 + s]);
            if (!open) {
                start = data;
                open = true;
            }
            data += lacing;
            if (lacing < 255) {
                if (packet++ == index)
                    return {start, data};
                open = false;
            }
        }
        page = data;
    }
    return {0, 0};
}

} // namespace

TEST(WavTest, OneSecondSineOfEveryPcmFormatPlaysOneSecondAtTheOutputRate) {
    struct Case {
        u32 bits;
        u32 channels;
        u32 rate;
    };
    std::vector<Case> cases;
    for (u32 bits : {8u, 16u}) {
        for (u32 channels : {1u, 2u}) {
            for (u32 rate : {22050u, 44100u, 48000u}) {
                cases.push_back({bits, channels, rate});
            }
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << "-bit, " << c.channels << " channels, " << c.rate << " Hz");
        // Stereo files carry the sine on the left only; mono plays it on both sides.
        std::string bytes = makeWavBytes(c.rate, c.channels, c.bits, c.rate, [&](u32 frame, u32 channel) {
            return channel == 0 ? 0.5f * std::sin(2.0 * M_PI * 440.0 * frame / c.rate) : 0.0f;
        });
        Wav wav;
        ASSERT_EQ(wav.loadMem(bytesOf(bytes), bytes.size()), AudioSource::LOAD_OK);
        EXPECT_EQ(wav.frameCount(), c.rate);
        PulledMixer mixer;
        Played played = playToEnd(mixer, wav, 47000);
        // The end shows one single-frame block late, when the voice finds no more frames.
        EXPECT_NEAR(static_cast<double>(played.frames), 48001.0, 1.0);
        EXPECT_NEAR(peak(played.left), 0.5, 0.005);
        EXPECT_NEAR(static_cast<double>(zeroCrossings(played.left)), 880.0, 2.0);
        if (c.channels == 1) {
            EXPECT_EQ(played.left, played.right);
        } else {
            EXPECT_LT(peak(played.right), 0.01f);
        }
    }
}

TEST(WavTest, OggFixtureDecodesItsFramesWithTheSineOnTheLeft) {
    std::string bytes = fixtureBytes("sine440-left.ogg");
    ASSERT_FALSE(bytes.empty());
    Wav wav;
    ASSERT_EQ(wav.loadMem(bytesOf(bytes), bytes.size()), AudioSource::LOAD_OK);
    EXPECT_EQ(wav.frameCount(), 48000u);
    EXPECT_EQ(wav.channels(), 2u);
    EXPECT_EQ(wav.baseSampleRate(), 48000.0f);
    PulledMixer mixer;
    Played played = playToEnd(mixer, wav, 47000);
    EXPECT_NEAR(static_cast<double>(played.frames), 48001.0, 1.0);
    EXPECT_NEAR(peak(played.left), 0.5, 0.015);
    EXPECT_LT(peak(played.right), 0.01f);
    EXPECT_NEAR(static_cast<double>(zeroCrossings(played.left)), 880.0, 4.0);
}

// Every byte string sits in a buffer of exactly its size, so a read past it is caught.
TEST(WavTest, MalformedFilesFailWithoutReadingPastTheirBytes) {
    std::string good = makeWavBytes(8000, 1, 16, 100, [](u32, u32) { return 0.25f; });
    auto withU32 = [](std::string bytes, size_t at, u32 value) {
        for (int i = 0; i < 4; i++) {
            bytes[at + i] = static_cast<char>(value >> (8 * i));
        }
        return bytes;
    };
    auto withU16 = [](std::string bytes, size_t at, u16 value) {
        bytes[at] = static_cast<char>(value);
        bytes[at + 1] = static_cast<char>(value >> 8);
        return bytes;
    };
    std::string ogg = fixtureBytes("sine440-left.ogg");
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Offsets: fmt chunk size 16, channels 22, rate 24, bits 34, data size 40.
    const Case cases[] = {
        {"empty", ""},
        {"short header", good.substr(0, 11)},
        {"header without chunks", good.substr(0, 12)},
        {"cut inside the format chunk", good.substr(0, 30)},
        {"data size past the end", withU32(good, 40, 1000)},
        {"huge data size", withU32(good, 40, 0xfffffff0u)},
        {"format chunk past the end", withU32(good, 16, 0x7fffffffu)},
        {"format chunk too short", withU32(good, 16, 8)},
        {"0 channels", withU16(good, 22, 0)},
        {"3 channels", withU16(good, 22, 3)},
        {"0 Hz", withU32(good, 24, 0)},
        {"24-bit", withU16(good, 34, 24)},
        {"compressed format", withU16(good, 20, 2)},
        {"no data chunk", good.substr(0, 36)},
        {"not RIFF", "RIFX" + good.substr(4)},
        {"Ogg cut inside its headers", ogg.substr(0, 200)},
        {"Ogg signature only", "OggS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> exact(c.bytes.begin(), c.bytes.end());
        const u8* data = exact.empty() ? nullptr : exact.data();
        Wav wav;
        EXPECT_EQ(wav.loadMem(data, exact.size()), AudioSource::LOAD_FAILED);
        EXPECT_EQ(wav.frameCount(), 0u);
        WavStream stream;
        EXPECT_EQ(stream.loadMem(data, exact.size()), AudioSource::LOAD_FAILED);
    }
}

// A file the decoder refuses part-way through its setup must leave nothing behind: a game that
// meets many damaged sounds, or a long fuzzing run, would otherwise grow for good.
TEST(WavTest, OggFilesRefusedInTheirSetupLeaveNoMemoryBehind) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVX_COUNTS_ALLOCATED_BYTES 1
#endif
#endif
#ifndef KVX_COUNTS_ALLOCATED_BYTES
    GTEST_SKIP() << "the allocated-bytes count comes with AddressSanitizer";
#else
    std::string ogg = fixtureBytes("sine440-left.ogg");
    std::pair<size_t, size_t> setup = oggPacket(ogg, 2);
    ASSERT_GT(setup.second, setup.first + 100);
    // One whole open first, so that what the mixer code keeps for the process is made.
    {
        std::vector<u8> whole(ogg.begin(), ogg.end());
        Wav wav;
        ASSERT_EQ(wav.loadMem(whole.data(), whole.size()), AudioSource::LOAD_OK);
    }
    size_t before = __sanitizer_get_current_allocated_bytes();
    u32 refused = 0;
    for (size_t at = setup.first + 7; at < setup.second; at += 37) {
        std::vector<u8> damaged(ogg.begin(), ogg.end());
        damaged[at] ^= 0xff;
        Wav wav;
        WavStream stream;
        refused += wav.loadMem(damaged.data(), damaged.size()) == AudioSource::LOAD_FAILED ? 1 : 0;
        stream.loadMem(damaged.data(), damaged.size());
    }
    ASSERT_GT(refused, 10u) << "the damage must reach the decoder's refusals";
    size_t after = __sanitizer_get_current_allocated_bytes();
    EXPECT_LT(after > before ? after - before : 0, size_t(64) << 10) << refused << " refused files";
#endif
}

TEST(WavTest, OggCutInTheMiddleKeepsTheFramesBeforeTheCut) {
    std::string ogg = fixtureBytes("sine440-left.ogg");
    // Cut inside the one audio page, past the headers.
    std::vector<u8> cut(ogg.begin(), ogg.begin() + ogg.size() * 3 / 4);
    Wav wav;
    ASSERT_EQ(wav.loadMem(cut.data(), cut.size()), AudioSource::LOAD_OK);
    EXPECT_GT(wav.frameCount(), 0u);
    EXPECT_LT(wav.frameCount(), 48000u);
}

TEST(WavTest, EmptyDataPlaysSilenceAndLoopingItDoesNotSpin) {
    std::string bytes = makeWavBytes(48000, 1, 16, 0, [](u32, u32) { return 0.0f; });
    Wav wav;
    ASSERT_EQ(wav.loadMem(bytesOf(bytes), bytes.size()), AudioSource::LOAD_OK);
    PulledMixer mixer;
    kmix::handle looping = mixer->play(wav);
    mixer->setLooping(looping, true);
    kmix::handle once = mixer->play(wav);
    EXPECT_EQ(peak(mixer.pull(4096)), 0.0f);
    EXPECT_TRUE(mixer->isValidVoiceHandle(looping));
    EXPECT_FALSE(mixer->isValidVoiceHandle(once));
}
