#pragma once
// kmix::Mixer: the engine's own audio mixer. 64 voices play sources at 48000 Hz stereo into
// float blocks; voice groups, volumes with short ramps, fades, scheduled stops and pausing
// are changed from the main thread through a lock-free queue that the mixing side applies
// at the start of each block. `mix` is the one mixing call: the audio device's callback
// uses it, and without a device (SDL's audio not initialised) the caller pulls blocks.
//
// Handles: a voice handle carries its slot and a generation, so a handle of a voice that
// ended or whose slot was reused is ignored; 0 is no voice. Group handles have the top bit.
// Every operation except `mix` belongs to the main thread.
#include <SDL2/SDL.h>

#include <atomic>
#include <vector>

#include "app/audio/mixer/CommandQueue.h"
#include "app/audio/mixer/Voice.h"
#include "foundation/KFRef.h"

namespace kmix {

class AudioSource;
class AudioSourceInstance;

typedef u32 handle;

class Mixer : public KFObject {
public:
    enum Flags : u32 {
        // Soft clipping: untouched up to ±0.5, then bent smoothly towards ±1.
        CLIP_ROUNDOFF = 1,
    };
    enum Backend : u32 {
        // SDL's audio device when SDL's audio is initialised, else no device.
        AUTO = 0,
        // No device: the caller pulls blocks with `mix`.
        NO_DEVICE = 1,
    };
    enum Result : s32 {
        OK = 0,
        // The mixer works without a device: nothing is heard unless someone pulls.
        NO_DEVICE_OPENED = 1,
        INVALID_PARAMETER = 2,
    };

    static constexpr u32 VOICE_COUNT = 64;
    static constexpr u32 GROUP_COUNT = 16;
    static constexpr u32 SAMPLE_RATE = 48000;
    static constexpr u32 CHANNELS = 2;
    static constexpr u32 RAMP_FRAMES = Voice::RAMP_FRAMES;
    // Frames per device callback when the buffer size is left to the mixer (about 21 ms).
    static constexpr u32 DEFAULT_BUFFER = 1024;

    Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Sample rate and channels 0 mean the defaults; only 48000 Hz stereo is offered.
    s32 init(u32 flags = CLIP_ROUNDOFF, u32 backend = AUTO, u32 sampleRate = SAMPLE_RATE,
             u32 bufferSize = 0, u32 channels = CHANNELS);
    // Closes the device (its thread has ended when this returns); voices stay.
    void deinit();
    bool hasDevice() const { return mDevice != 0; }

    // A new voice on the source: volume < 0 takes the source's own, the voice plays centred.
    // A full pool gives up its oldest non-looping voice; 0 when every voice loops.
    handle play(AudioSource& source, float volume = -1.0f, bool paused = false);
    bool isValidVoiceHandle(handle voice);
    u32 activeVoiceCount();

    // 0 when every group is taken.
    handle createVoiceGroup();
    bool addVoiceToGroup(handle group, handle voice);
    bool isVoiceGroup(handle group) const;

    // Voice operations take a voice or a group handle (then every voice in it). Negative and
    // non-finite volumes count as 0.
    void setVolume(handle voice, float volume);
    void setLooping(handle voice, bool looping);
    void setPause(handle voice, bool paused);
    void setPauseAll(bool paused);
    void fadeVolume(handle voice, float to, double seconds);
    void scheduleStop(handle voice, double seconds);
    void stop(handle voice);
    void stopAudioSource(AudioSource& source);
    void setGlobalVolume(float volume);

    // Mixes `frames` stereo frames, interleaved, into `out`. Changes made before the call
    // apply at its start. The one call that runs on the mixing thread.
    void mix(float* out, u32 frames);

    static float clipRoundOff(float sample);

    ~Mixer() override;

private:
    friend class AudioSource;

    struct VoiceRecord {
        u32 generation = 0;
        bool alive = false;
        bool looping = false;
        u64 order = 0;
        AudioSource* source = nullptr;
        KFRef<AudioSourceInstance> instance;
    };
    // Memory the mixing side may still read: freed once it has applied `sequence` commands.
    struct Retired {
        u64 sequence;
        KFRef<AudioSourceInstance> instance;
        void* data;
        void (*freeData)(void*);
    };

    static void deviceCallback(void* mixer, Uint8* stream, int length);
    static float sanitizeVolume(float volume);
    static u32 slotOf(handle voice) { return (voice & 0xff) - 1; }

    // Main side.
    void push(const CommandQueue::Command& command);
    void pushToVoices(handle voice, CommandQueue::Command command);
    s32 recordIndex(handle voice) const;
    s32 freeSlot();
    void retireVoice(u32 slot);
    void leaveGroups(u32 slot);
    void collect();
    void reapEnded();
    bool drainHere();
    void deferFree(void* data, void (*freeData)(void*));
    void bindSource(AudioSource* source);
    void unbindSource(AudioSource* source);
    void freeEverything();

    // Mixing side.
    void applyCommands();
    void apply(const CommandQueue::Command& command);
    float nextGlobalGain();
    float clip(float sample) const;

    SDL_AudioDeviceID mDevice;
    u32 mFlags;

    VoiceRecord mRecords[VOICE_COUNT];
    bool mGroupUsed[GROUP_COUNT];
    u64 mGroupMembers[GROUP_COUNT];
    u64 mPlayOrder;
    std::vector<Retired> mRetired;
    std::vector<AudioSource*> mSources;

    CommandQueue mQueue;
    // Held by whoever applies commands or mixes; the main thread takes it only when there is
    // no device, to apply a full or pending queue itself.
    std::atomic<bool> mMixing;
    // Per slot, the generation of the last voice that ended on the mixing side by itself.
    std::atomic<u32> mEnded[VOICE_COUNT];

    Voice mVoices[VOICE_COUNT];
    float mGlobalGain;
    float mGlobalTarget;
    float mGlobalStep;
    u32 mGlobalRampLeft;
    float mLeft[Voice::MAX_CHUNK];
    float mRight[Voice::MAX_CHUNK];
};

} // namespace kmix
