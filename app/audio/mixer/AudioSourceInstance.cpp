/*
 * Gives instances mono 48000 Hz defaults and a rewind that refuses unless overridden.
 */
#include "app/audio/mixer/AudioSourceInstance.h"

namespace kmix {

AudioSourceInstance::AudioSourceInstance() : mChannels(1), mSampleRate(48000.0f) {}

bool AudioSourceInstance::rewind() {
    return false;
}

AudioSourceInstance::~AudioSourceInstance() = default;

} // namespace kmix
