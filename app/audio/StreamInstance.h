#pragma once
// kmix::StreamInstance: the mixing side of a Stream. It reads the stream's ring in place,
// converting 16-bit pairs to float left and right blocks; it takes no lock and allocates
// nothing. A block the ring cannot serve whole plays as silence and starves the stream.
#include "app/audio/Stream.h"
#include "app/audio/mixer/AudioSourceInstance.h"

namespace kmix {

class StreamInstance : public AudioSourceInstance {
public:
    explicit StreamInstance(Stream::State* state);

    u32 getAudio(float* buffer, u32 frames, u32 stride) override;
    // A stream never ends by itself.
    bool hasEnded() override;

    ~StreamInstance() override;

private:
    Stream::State* mState;
};

} // namespace kmix
