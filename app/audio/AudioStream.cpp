/*
 * Starts the holder with voice 0, until setVoice replaces it.
 */
#include "app/audio/AudioStream.h"

AudioStream::AudioStream() : mVoice(0) {}

AudioStream::~AudioStream() = default;
