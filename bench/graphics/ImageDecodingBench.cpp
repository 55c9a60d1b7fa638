// What loading a texture's pixels costs: one decode per image kind, from bytes in memory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/KGImageDecoder.h"

namespace {

// A file that cannot be opened gives an empty vector, with no error raised here.
std::vector<u8> fixture(const char* name) {
    std::ifstream in(std::string(KVX_SOURCE_DIR) + "/tests/fixtures/graphics/images/" + name,
                     std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file is read once before the loop, so the timing covers decoding and freeing but no disk
// access.
void decode(benchmark::State& state, const char* name) {
    std::vector<u8> bytes = fixture(name);
    u64 pixels = 0;
    for (auto _ : state) {
        KGImageDecoder::Image image;
        if (KGImageDecoder::decodeImageBytes(bytes.data(), u32(bytes.size()), &image) == 0) {
            // A zero result means failure: the run is marked as an error and the loop is left
            // before the image is used.
            state.SkipWithError("decode failed");
            break;
        }
        // Counts the whole buffer, padding included: a 128 × 64 buffer adds 8192 per decode.
        pixels += u64(image.bufferWidth) * image.bufferHeight;
        // The caller owns the decoded pixels, so each pass frees its own.
        free(image.pixels);
    }
    state.counters["pixels/s"] = benchmark::Counter(double(pixels), benchmark::Counter::kIsRate);
}

void DecodePNG512x512RGBA(benchmark::State& state) {
    decode(state, "large_512.png");
}
void DecodeJPEGBaseline16x8(benchmark::State& state) {
    decode(state, "baseline.jpg");
}
void DecodeJPEGProgressive16x8(benchmark::State& state) {
    decode(state, "progressive.jpg");
}
void InflateKVX128x64RGB565(benchmark::State& state) {
    decode(state, "rgb565_100x60_in_128x64.kvx");
}

} // namespace

BENCHMARK(DecodePNG512x512RGBA);
BENCHMARK(DecodeJPEGBaseline16x8);
BENCHMARK(DecodeJPEGProgressive16x8);
BENCHMARK(InflateKVX128x64RGB565);
