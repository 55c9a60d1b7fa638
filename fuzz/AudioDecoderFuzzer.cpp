// The audio decoders: any bytes given to a decoded-whole sound and to a streamed piece, both
// then played for two blocks on a mixer without a device. A decoder must refuse or play what
// it is given without reading past it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/audio/mixer/Mixer.h"
#include "app/audio/mixer/Wav.h"
#include "app/audio/mixer/WavStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kmix::Mixer* mixer = [] {
        kmix::Mixer* made = new kmix::Mixer();
        made->init(kmix::Mixer::CLIP_ROUNDOFF, kmix::Mixer::NO_DEVICE);
        return made;
    }();
    if (size > (1u << 20)) {
        return 0;
    }
    // An exact copy, so a read past the end lands outside the allocation.
    std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* at = bytes.empty() ? nullptr : bytes.data();
    kmix::Wav* wav = new kmix::Wav();
    kmix::WavStream* stream = new kmix::WavStream();
    wav->loadMem(at, static_cast<u32>(size));
    stream->loadMem(at, static_cast<u32>(size));
    mixer->setLooping(mixer->play(*wav), true);
    mixer->setLooping(mixer->play(*stream), true);
    std::vector<float> out(2 * 1024);
    mixer->mix(out.data(), 1024);
    mixer->mix(out.data(), 1024);
    wav->release();
    stream->release();
    return 0;
}
