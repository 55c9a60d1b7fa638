#pragma once
// AudioStream: the engine's holder of one named sample stream and the voice that plays it.
// The engine's stream registry owns it; releasing it destroys the stream.
#include "app/audio/Stream.h"
#include "app/audio/mixer/Mixer.h"

class AudioStream : public KFObject {
public:
    AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    kmix::Stream& stream() { return mStream; }
    kmix::handle voice() const { return mVoice; }
    void setVoice(kmix::handle voice) { mVoice = voice; }

    ~AudioStream() override;

private:
    kmix::Stream mStream;
    kmix::handle mVoice;
};
