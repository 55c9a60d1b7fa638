/*
 * Sets a source's defaults and tears it down according to whether a mixer is bound.
 */
#include "app/audio/mixer/AudioSource.h"

#include "app/audio/mixer/Mixer.h"

namespace kmix {

AudioSource::AudioSource()
    : mBaseSampleRate(44100.0f), mChannels(1), mFlags(0), mVolume(1.0f), mMixer(nullptr) {}

void AudioSource::releaseData(void* data, void (*freeData)(void*)) {
    if (!data) {
        return;
    }
    if (mMixer) {
        // Voices stop before the block is queued for freeing, because their instances read it.
        mMixer->stopAudioSource(*this);
        mMixer->deferFree(data, freeData);
    } else {
        freeData(data);
    }
}

AudioSource::~AudioSource() {
    if (mMixer) {
        mMixer->stopAudioSource(*this);
        mMixer->unbindSource(this);
    }
}

} // namespace kmix
