#pragma once
// Helpers for the audio tests: WAV bytes written in memory, a mixer without a device that
// the test pulls blocks from, and a source of a constant value, whose output shows gains
// and timing exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/audio/mixer/AudioSource.h"
#include "app/audio/mixer/AudioSourceInstance.h"
#include "app/audio/mixer/Mixer.h"

// RIFF WAVE bytes of PCM frames made by `sample` (frame, channel) → −1..1. Values that are
// multiples of 1/32768 (16-bit) or 1/128 (8-bit) come back exactly.
inline std::string makeWavBytes(u32 rate, u32 channels, u32 bits, u32 frames,
                                const std::function<float(u32, u32)>& sample) {
    std::string data;
    for (u32 i = 0; i < frames; i++) {
        for (u32 c = 0; c < channels; c++) {
            float value = sample(i, c);
            if (bits == 8) {
                data += static_cast<char>(std::min(255L, std::max(0L, std::lround(128 + value * 128))));
            } else {
                s16 v = static_cast<s16>(std::min(32767L, std::max(-32768L, std::lround(value * 32768))));
                data += static_cast<char>(v & 0xff);
                data += static_cast<char>((v >> 8) & 0xff);
            }
        }
    }
    auto u32le = [](u32 v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16le = [](u32 v) { return std::string{char(v), char(v >> 8)}; };
    u32 blockAlign = channels * bits / 8;
    std::string format = u16le(1) + u16le(channels) + u32le(rate) + u32le(rate * blockAlign) + u16le(blockAlign) +
                         u16le(bits);
    std::string body = "WAVE" + std::string("fmt ") + u32le(16) + format + "data" + u32le(data.size()) + data;
    return "RIFF" + u32le(body.size()) + body;
}

inline const u8* bytesOf(const std::string& text) {
    return reinterpret_cast<const u8*>(text.data());
}

// A source of `frames` frames (0: endless) of one value in every channel.
class ConstantSource : public kmix::AudioSource {
public:
    ConstantSource(float value, u32 frames, float rate = 48000.0f, u32 channels = 1) : mValue(value), mFrames(frames) {
        mBaseSampleRate = rate;
        mChannels = channels;
    }
    kmix::AudioSourceInstance* createInstance() override { return new Instance(mValue, mFrames); }

private:
    class Instance : public kmix::AudioSourceInstance {
    public:
        Instance(float value, u32 frames) : mValue(value), mFrames(frames), mPosition(0) {}
        u32 getAudio(float* buffer, u32 frames, u32 stride) override {
            u32 count = mFrames == 0 ? frames : std::min(frames, mFrames - mPosition);
            for (u32 i = 0; i < count; i++) {
                buffer[i] = mValue;
                buffer[stride + i] = mValue;
            }
            mPosition += count;
            return count;
        }
        bool hasEnded() override { return mFrames != 0 && mPosition >= mFrames; }
        bool rewind() override {
            mPosition = 0;
            return true;
        }

    private:
        float mValue;
        u32 mFrames;
        u32 mPosition;
    };

    float mValue;
    u32 mFrames;
};

// A mixer with no device: the test is the mixing thread and pulls blocks.
class PulledMixer {
public:
    PulledMixer() : mMixer(new kmix::Mixer()) {
        EXPECT_EQ(mMixer->init(kmix::Mixer::CLIP_ROUNDOFF, kmix::Mixer::NO_DEVICE), kmix::Mixer::NO_DEVICE_OPENED);
    }
    ~PulledMixer() { mMixer->release(); }
    kmix::Mixer* operator->() { return mMixer; }
    kmix::Mixer& operator*() { return *mMixer; }
    kmix::Mixer* get() { return mMixer; }

    // `frames` stereo frames, interleaved.
    std::vector<float> pull(u32 frames) {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        mMixer->mix(out.data(), frames);
        return out;
    }
    std::vector<float> left(u32 frames) {
        std::vector<float> out = pull(frames);
        std::vector<float> channel(frames);
        for (u32 i = 0; i < frames; i++) {
            channel[i] = out[2 * i];
        }
        return channel;
    }

private:
    kmix::Mixer* mMixer;
};
