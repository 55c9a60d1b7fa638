// The mixing thread's cost of one 1,024-frame block (about 21 ms of sound) with 32 voices:
// 31 sounds decoded in memory at 22050 and 44100 Hz, resampled to 48000 Hz, and one piece of
// Ogg Vorbis music decoded while it plays. Each case reports the heap allocations per block;
// a block that allocates in steady state fails its case.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/audio/mixer/Mixer.h"
#include "app/audio/mixer/Wav.h"
#include "app/audio/mixer/WavStream.h"
#include "AppBenchSupport.h"

namespace {

const u32 kBlock = 1024;

std::string sineWav(u32 rate, u32 channels, double frequency) {
    std::string data;
    for (u32 i = 0; i < rate; i++) {
        s16 value = static_cast<s16>(4000 * std::sin(2 * M_PI * frequency * i / rate));
        for (u32 c = 0; c < channels; c++) {
            data += static_cast<char>(value & 0xff);
            data += static_cast<char>((value >> 8) & 0xff);
        }
    }
    auto u32le = [](u32 v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16le = [](u32 v) { return std::string{char(v), char(v >> 8)}; };
    std::string format = u16le(1) + u16le(channels) + u32le(rate) + u32le(rate * channels * 2) +
                         u16le(channels * 2) + u16le(16);
    std::string body = "WAVEfmt " + u32le(16) + format + "data" + u32le(data.size()) + data;
    return "RIFF" + u32le(body.size()) + body;
}

std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// 31 looping sounds and one looping piece of music on a mixer without a device.
struct Scene {
    kmix::Mixer* mixer = new kmix::Mixer();
    std::vector<std::unique_ptr<kmix::Wav, void (*)(kmix::Wav*)>> sounds;
    kmix::WavStream* music = new kmix::WavStream();
    std::vector<kmix::handle> voices;

    bool make() {
        mixer->init(kmix::Mixer::CLIP_ROUNDOFF, kmix::Mixer::NO_DEVICE);
        for (u32 i = 0; i < 31; i++) {
            std::string bytes = sineWav(i % 2 ? 44100 : 22050, 1 + i % 2, 220.0 + 20.0 * i);
            kmix::Wav* wav = new kmix::Wav();
            if (wav->loadMem(reinterpret_cast<const u8*>(bytes.data()), bytes.size()) != 0) {
                wav->release();
                return false;
            }
            sounds.emplace_back(wav, [](kmix::Wav* w) { w->release(); });
            voices.push_back(mixer->play(*wav, 0.1f));
        }
        std::string ogg = fileBytes(KVX_SOURCE_DIR "/tests/fixtures/app/audio/sine440-left.ogg");
        if (music->loadMem(reinterpret_cast<const u8*>(ogg.data()), ogg.size()) != 0) {
            return false;
        }
        voices.push_back(mixer->play(*music, 0.5f));
        for (kmix::handle voice : voices) {
            mixer->setLooping(voice, true);
        }
        return true;
    }
    ~Scene() {
        sounds.clear();
        music->release();
        mixer->release();
    }
};

// False when this build does not count (under a sanitizer, which owns the allocator).
bool allocationsAreCounted() {
    u64 before = allocationCount();
    std::vector<char> probe(64);
    benchmark::DoNotOptimize(probe.data());
    return allocationCount() != before;
}

void reportAllocations(benchmark::State& state, u64 allocations) {
    if (!allocationsAreCounted()) {
        state.SkipWithError("allocations are not being counted");
        return;
    }
    state.counters["allocationsPerBlock"] =
        benchmark::Counter(double(allocations) / double(state.iterations() ? state.iterations() : 1));
    if (allocations != 0) {
        state.SkipWithError("a steady block allocated");
    }
}

// Mixing alone: the voices play on untouched.
void Mix32Voices(benchmark::State& state) {
    Scene scene;
    if (!scene.make()) {
        state.SkipWithError("the sounds did not load");
        return;
    }
    std::vector<float> out(2 * kBlock);
    // Past the first loop of the music, so its decoder has been rewound once too.
    for (int i = 0; i < 60; i++) {
        scene.mixer->mix(out.data(), kBlock);
    }
    u64 before = allocationCount();
    for (auto _ : state) {
        scene.mixer->mix(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    reportAllocations(state, allocationCount() - before);
}
BENCHMARK(Mix32Voices)->Unit(benchmark::kMicrosecond);

// Every block also ramps every voice to a new volume, as a game's volume slider would.
void Mix32VoicesWithVolumeChanges(benchmark::State& state) {
    Scene scene;
    if (!scene.make()) {
        state.SkipWithError("the sounds did not load");
        return;
    }
    std::vector<float> out(2 * kBlock);
    for (int i = 0; i < 60; i++) {
        scene.mixer->mix(out.data(), kBlock);
    }
    u64 before = allocationCount();
    u32 block = 0;
    for (auto _ : state) {
        for (kmix::handle voice : scene.voices) {
            scene.mixer->setVolume(voice, 0.05f + 0.05f * (block % 2));
        }
        scene.mixer->mix(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
        block++;
    }
    reportAllocations(state, allocationCount() - before);
}
BENCHMARK(Mix32VoicesWithVolumeChanges)->Unit(benchmark::kMicrosecond);

} // namespace
