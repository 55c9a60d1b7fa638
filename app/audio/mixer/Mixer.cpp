/*
 * Keeps each of the 64 voice slots twice: a record for the main thread and a Voice for the mixing
 * side. A play fills a record and queues a command; `mix` applies the queue, adds the active
 * voices into two channel buffers and writes them out with the global gain and clipping. A voice
 * that runs out is reported through mEnded, which `collect` reads to release the record. Stopped
 * instances and deferred memory wait in mRetired until the queue's applied count reaches their
 * sequence. mMixing keeps two threads from applying commands or rendering at once.
 */
#include "app/audio/mixer/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "app/audio/mixer/AudioSource.h"
#include "app/audio/mixer/AudioSourceInstance.h"

namespace kmix {

// A group handle is this bit plus index + 1, so the first group is 0x80000001 and the bare bit
// names no group.
static const u32 GROUP_BIT = 0x80000000u;
// Generations use the 23 bits above the slot byte, so a voice handle never has the group bit.
static const u32 GENERATION_MASK = 0x7fffffu;

Mixer::Mixer()
    : mDevice(0), mFlags(CLIP_ROUNDOFF), mPlayOrder(0), mMixing(false),
      mGlobalGain(1.0f), mGlobalTarget(1.0f), mGlobalStep(0.0f), mGlobalRampLeft(0) {
    for (u32 i = 0; i < GROUP_COUNT; i++) {
        mGroupUsed[i] = false;
        mGroupMembers[i] = 0;
    }
    for (u32 i = 0; i < VOICE_COUNT; i++) {
        mEnded[i].store(0, std::memory_order_relaxed);
    }
}

s32 Mixer::init(u32 flags, u32 backend, u32 sampleRate, u32 bufferSize, u32 channels) {
    // Runs before the parameters are checked, so a rejected call still closes an open device.
    deinit();
    if (sampleRate == 0) {
        sampleRate = SAMPLE_RATE;
    }
    if (channels == 0) {
        channels = CHANNELS;
    }
    if (sampleRate != SAMPLE_RATE || channels != CHANNELS || backend > NO_DEVICE) {
        return INVALID_PARAMETER;
    }
    // `clip` reads the flags on the device thread, so they change only while no device is open.
    mFlags = flags;
    if (backend == NO_DEVICE || !SDL_WasInit(SDL_INIT_AUDIO)) {
        return NO_DEVICE_OPENED;
    }
    SDL_AudioSpec wanted;
    memset(&wanted, 0, sizeof(wanted));
    wanted.freq = static_cast<int>(SAMPLE_RATE);
    wanted.format = AUDIO_F32SYS;
    wanted.channels = CHANNELS;
    // The cap of 8192 keeps a large request within the 16 bits of `samples`.
    wanted.samples = static_cast<Uint16>(bufferSize ? std::min<u32>(bufferSize, 8192) : DEFAULT_BUFFER);
    wanted.callback = deviceCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained;
    // No changes allowed: SDL converts to whatever the device wants.
    mDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (mDevice == 0) {
        return NO_DEVICE_OPENED;
    }
    // SDL opens a device paused; the callback starts running only after this.
    SDL_PauseAudioDevice(mDevice, 0);
    return OK;
}

void Mixer::deinit() {
    if (mDevice != 0) {
        // Returns once the callback thread has ended.
        SDL_CloseAudioDevice(mDevice);
        mDevice = 0;
    }
}

void Mixer::deviceCallback(void* mixer, Uint8* stream, int length) {
    // The length is in bytes and a stereo float frame takes 8, so 8192 bytes are 1024 frames.
    static_cast<Mixer*>(mixer)->mix(reinterpret_cast<float*>(stream),
                                    static_cast<u32>(length) / (sizeof(float) * CHANNELS));
}

float Mixer::sanitizeVolume(float volume) {
    // Written as a negation so that NaN is caught too. Volumes above 1 pass unchanged.
    if (!(volume >= 0.0f) || !std::isfinite(volume)) {
        return 0.0f;
    }
    return volume;
}

// Main side ------------------------------------------------------------------------------

handle Mixer::play(AudioSource& source, float volume, bool paused) {
    // Slots of voices that have ended are released first, so that no live voice is given up while
    // one of them could be used.
    collect();
    if (source.mMixer && source.mMixer != this) {
        return 0;
    }
    bindSource(&source);
    // The source's older voices stop before the new instance is made, so they stay stopped even if
    // none can be created.
    if (source.flags() & AudioSource::SINGLE_INSTANCE) {
        stopAudioSource(source);
    }
    auto instance = KFRef<AudioSourceInstance>::adopt(source.createInstance());
    if (!instance) {
        return 0;
    }
    s32 slot = freeSlot();
    if (slot < 0) {
        return 0;
    }
    instance->mChannels = source.channels() >= 2 ? 2 : 1;
    instance->mSampleRate = source.baseSampleRate();
    VoiceRecord& record = mRecords[slot];
    // The new generation makes handles to the slot's earlier voices stale. After 0x7fffff it wraps
    // to 0, which is skipped: mEnded starts at 0, so such a voice could look ended at once.
    record.generation = (record.generation + 1) & GENERATION_MASK;
    if (record.generation == 0) {
        record.generation = 1;
    }
    record.alive = true;
    record.looping = (source.flags() & AudioSource::SHOULD_LOOP) != 0;
    record.order = ++mPlayOrder;
    record.source = &source;
    // The record holds the instance the mixing side plays, until the voice is retired.
    record.instance = std::move(instance);

    CommandQueue::Command command;
    command.type = CommandQueue::Play;
    // Slot 0 in generation 1 gives 0x101. Storing slot + 1 leaves a low byte of 0 free to mean no
    // slot.
    command.handle = (record.generation << 8) | static_cast<u32>(slot + 1);
    command.value = volume < 0.0f ? source.volume() : volume;
    command.value = sanitizeVolume(command.value);
    command.flag = paused;
    command.looping = record.looping;
    command.instance = record.instance;
    push(command);
    return command.handle;
}

bool Mixer::isValidVoiceHandle(handle voice) {
    collect();
    return recordIndex(voice) >= 0;
}

u32 Mixer::activeVoiceCount() {
    collect();
    u32 count = 0;
    // Counts records rather than mixing voices, so a voice counts as soon as `play` returns,
    // paused or not.
    for (const VoiceRecord& record : mRecords) {
        count += record.alive ? 1 : 0;
    }
    return count;
}

handle Mixer::createVoiceGroup() {
    for (u32 i = 0; i < GROUP_COUNT; i++) {
        if (!mGroupUsed[i]) {
            mGroupUsed[i] = true;
            mGroupMembers[i] = 0;
            return GROUP_BIT | (i + 1);
        }
    }
    return 0;
}

bool Mixer::isVoiceGroup(handle group) const {
    // For the bare group bit the subtraction wraps to 0xffffffff, which the range check rejects
    // before mGroupUsed is read.
    u32 index = (group & ~GROUP_BIT) - 1;
    return (group & GROUP_BIT) && index < GROUP_COUNT && mGroupUsed[index];
}

bool Mixer::addVoiceToGroup(handle group, handle voice) {
    collect();
    s32 slot = recordIndex(voice);
    if (!isVoiceGroup(group) || slot < 0) {
        return false;
    }
    // One bit per slot, so 64 voices just fill the u64. The bit belongs to the slot, not the
    // voice: leaveGroups must clear it when the voice goes, or the next voice there would join the
    // group.
    mGroupMembers[(group & ~GROUP_BIT) - 1] |= u64(1) << slot;
    return true;
}

void Mixer::setVolume(handle voice, float volume) {
    CommandQueue::Command command;
    command.type = CommandQueue::SetVolume;
    command.value = sanitizeVolume(volume);
    pushToVoices(voice, command);
}

void Mixer::setLooping(handle voice, bool looping) {
    CommandQueue::Command command;
    command.type = CommandQueue::SetLooping;
    command.flag = looping;
    pushToVoices(voice, command);
}

void Mixer::setPause(handle voice, bool paused) {
    CommandQueue::Command command;
    command.type = CommandQueue::SetPause;
    command.flag = paused;
    pushToVoices(voice, command);
}

void Mixer::setPauseAll(bool paused) {
    collect();
    CommandQueue::Command command;
    // Reaches the voices started by commands queued earlier; a voice played later begins with its
    // own paused flag.
    command.type = CommandQueue::SetPauseAll;
    command.flag = paused;
    push(command);
}

static u64 framesFor(double seconds) {
    // Beyond a day the count saturates instead of overflowing.
    double frames = std::min(seconds, 86400.0) * Mixer::SAMPLE_RATE;
    // 1.5 seconds give 72000 frames. Less than half a frame rounds to 0, which Voice::fade raises
    // to 1 and scheduleStop takes as an end at the next unpaused render.
    return static_cast<u64>(std::llround(frames));
}

void Mixer::fadeVolume(handle voice, float to, double seconds) {
    // NaN also takes this path, so framesFor is given positive numbers only.
    if (!(seconds > 0.0)) {
        setVolume(voice, to);
        return;
    }
    CommandQueue::Command command;
    command.type = CommandQueue::Fade;
    command.value = sanitizeVolume(to);
    command.frames = framesFor(seconds);
    pushToVoices(voice, command);
}

void Mixer::scheduleStop(handle voice, double seconds) {
    if (!(seconds > 0.0)) {
        stop(voice);
        return;
    }
    CommandQueue::Command command;
    command.type = CommandQueue::ScheduleStop;
    command.frames = framesFor(seconds);
    pushToVoices(voice, command);
}

void Mixer::stop(handle voice) {
    collect();
    if (isVoiceGroup(voice)) {
        // Works on a copy, because retireVoice clears each member's bit in the group during the
        // loop. The group itself stays usable, just empty.
        u64 members = mGroupMembers[(voice & ~GROUP_BIT) - 1];
        for (u32 slot = 0; slot < VOICE_COUNT; slot++) {
            if (members & (u64(1) << slot)) {
                retireVoice(slot);
            }
        }
        return;
    }
    s32 slot = recordIndex(voice);
    if (slot >= 0) {
        retireVoice(static_cast<u32>(slot));
    }
}

void Mixer::stopAudioSource(AudioSource& source) {
    collect();
    for (u32 slot = 0; slot < VOICE_COUNT; slot++) {
        if (mRecords[slot].alive && mRecords[slot].source == &source) {
            retireVoice(slot);
        }
    }
}

void Mixer::setGlobalVolume(float volume) {
    collect();
    CommandQueue::Command command;
    command.type = CommandQueue::SetGlobalVolume;
    command.value = sanitizeVolume(volume);
    push(command);
}

void Mixer::push(const CommandQueue::Command& command) {
    // A full queue is never dropped: with a device its thread empties it within a block;
    // without one this thread applies it, unless a puller is mixing right now.
    while (!mQueue.push(command)) {
        if (mDevice != 0 || !drainHere()) {
            std::this_thread::yield();
        }
    }
}

void Mixer::pushToVoices(handle voice, CommandQueue::Command command) {
    collect();
    if (isVoiceGroup(voice)) {
        u64 members = mGroupMembers[(voice & ~GROUP_BIT) - 1];
        for (u32 slot = 0; slot < VOICE_COUNT; slot++) {
            if (members & (u64(1) << slot)) {
                // The rebuilt handle has no group bit, so the recursion goes one level deep. Each
                // call collects again; a member that ends midway is then turned away by
                // recordIndex.
                pushToVoices((mRecords[slot].generation << 8) | (slot + 1), command);
            }
        }
        return;
    }
    s32 slot = recordIndex(voice);
    if (slot < 0) {
        return;
    }
    // The main thread keeps its own copy of the flag for freeSlot, which must not read a Voice the
    // mixing side may be changing.
    if (command.type == CommandQueue::SetLooping) {
        mRecords[slot].looping = command.flag;
    }
    command.handle = voice;
    push(command);
}

s32 Mixer::recordIndex(handle voice) const {
    if (voice == 0 || (voice & GROUP_BIT)) {
        return -1;
    }
    // A low byte of 0 wraps to 0xffffffff here and fails the range check.
    u32 slot = slotOf(voice);
    if (slot >= VOICE_COUNT) {
        return -1;
    }
    const VoiceRecord& record = mRecords[slot];
    return record.alive && record.generation == (voice >> 8) ? static_cast<s32>(slot) : -1;
}

s32 Mixer::freeSlot() {
    s32 oldest = -1;
    for (u32 slot = 0; slot < VOICE_COUNT; slot++) {
        const VoiceRecord& record = mRecords[slot];
        if (!record.alive) {
            return static_cast<s32>(slot);
        }
        // The lowest order belongs to the voice started first. Looping voices are passed over, so
        // -1 comes back when all 64 loop.
        if (!record.looping && (oldest < 0 || record.order < mRecords[oldest].order)) {
            oldest = static_cast<s32>(slot);
        }
    }
    if (oldest >= 0) {
        // This queues the old voice's Stop ahead of the caller's Play for the same slot, so the
        // mixing side drops the old instance before it takes the new one.
        retireVoice(static_cast<u32>(oldest));
    }
    return oldest;
}

void Mixer::retireVoice(u32 slot) {
    VoiceRecord& record = mRecords[slot];
    // The handle is dead for the main thread at once, although the voice may sound until the
    // mixing side applies the Stop.
    record.alive = false;
    leaveGroups(slot);
    CommandQueue::Command command;
    command.type = CommandQueue::Stop;
    command.handle = (record.generation << 8) | (slot + 1);
    push(command);
    // The count is read after the push so that it includes the Stop: if that was command 10, the
    // instance is released once 10 are applied. Read earlier, it could let the instance go while
    // the voice still plays it.
    mRetired.push_back({mQueue.written(), std::move(record.instance), nullptr, nullptr});
    record.source = nullptr;
}

void Mixer::leaveGroups(u32 slot) {
    for (u64& members : mGroupMembers) {
        members &= ~(u64(1) << slot);
    }
}

void Mixer::deferFree(void* data, void (*freeData)(void*)) {
    // Covers the commands queued so far, so the Stops of voices that read this data must be queued
    // before the call.
    mRetired.push_back({mQueue.written(), nullptr, data, freeData});
    collect();
}

void Mixer::collect() {
    reapEnded();
    if (mRetired.empty()) {
        return;
    }
    if (mDevice == 0 && mQueue.applied() < mRetired.back().sequence) {
        // Without a device nothing else may ever apply the queue: apply it here, so stopped
        // voices and deleted sources do not pile up.
        drainHere();
    }
    u64 applied = mQueue.applied();
    size_t freed = 0;
    // Sequences never fall along the list, because the written count only grows, so the scan may
    // end at the first entry not yet due. With 5, 8 and 12 waiting and 9 applied, two are freed.
    while (freed < mRetired.size() && mRetired[freed].sequence <= applied) {
        Retired& retired = mRetired[freed++];
        retired.instance.reset();
        if (retired.data) {
            retired.freeData(retired.data);
        }
    }
    mRetired.erase(mRetired.begin(), mRetired.begin() + static_cast<std::ptrdiff_t>(freed));
}

void Mixer::reapEnded() {
    for (u32 slot = 0; slot < VOICE_COUNT; slot++) {
        // A mark left by an earlier voice of the slot carries another generation and does not
        // match.
        VoiceRecord& record = mRecords[slot];
        // Acquire: the mixing side let go of the instance before it published the end.
        if (record.alive && mEnded[slot].load(std::memory_order_acquire) == record.generation) {
            record.alive = false;
            leaveGroups(slot);
            record.instance.reset();
            record.source = nullptr;
        }
    }
}

bool Mixer::drainHere() {
    // Never waits: on false, `push` yields and tries again, while `collect` leaves its entries for
    // a later call.
    if (mMixing.exchange(true, std::memory_order_acquire)) {
        return false;
    }
    applyCommands();
    mMixing.store(false, std::memory_order_release);
    return true;
}

void Mixer::bindSource(AudioSource* source) {
    // A set mMixer also means the source is already listed, so repeated plays add it once.
    if (!source->mMixer) {
        source->mMixer = this;
        mSources.push_back(source);
    }
}

void Mixer::unbindSource(AudioSource* source) {
    mSources.erase(std::remove(mSources.begin(), mSources.end(), source), mSources.end());
    source->mMixer = nullptr;
}

// Mixing side ----------------------------------------------------------------------------

void Mixer::mix(float* out, u32 frames) {
    if (mMixing.exchange(true, std::memory_order_acquire)) {
        // The main thread is applying a full queue (only ever without a device): this block
        // stays silent rather than wait.
        memset(out, 0, static_cast<size_t>(frames) * CHANNELS * sizeof(float));
        return;
    }
    // Done once per block: a command pushed while the chunks below render may wait for the next
    // call.
    applyCommands();
    u32 done = 0;
    while (done < frames) {
        u32 count = std::min(frames - done, Voice::MAX_CHUNK);
        memset(mLeft, 0, count * sizeof(float));
        memset(mRight, 0, count * sizeof(float));
        for (u32 slot = 0; slot < VOICE_COUNT; slot++) {
            Voice& voice = mVoices[slot];
            if (!voice.active()) {
                continue;
            }
            u32 generation = voice.generation();
            if (!voice.render(mLeft, mRight, count)) {
                mEnded[slot].store(generation, std::memory_order_release);
            }
        }
        float* frame = out + static_cast<size_t>(done) * CHANNELS;
        for (u32 k = 0; k < count; k++) {
            float gain = nextGlobalGain();
            frame[2 * k] = clip(mLeft[k] * gain);
            frame[2 * k + 1] = clip(mRight[k] * gain);
        }
        done += count;
    }
    mMixing.store(false, std::memory_order_release);
}

void Mixer::applyCommands() {
    CommandQueue::Command command;
    while (mQueue.peek(command)) {
        apply(command);
        // Advancing comes after applying because the main thread frees memory by this count; the
        // other way round, an instance could vanish under a voice still reading it.
        mQueue.advance();
    }
}

void Mixer::apply(const CommandQueue::Command& command) {
    if (command.type == CommandQueue::SetGlobalVolume) {
        mGlobalTarget = command.value;
        // Going from 1.0 to 0.5 takes 256 steps of about -0.00195. The ramp starts from the gain
        // reached so far, so a change in the middle of another makes no jump.
        mGlobalStep = (command.value - mGlobalGain) / RAMP_FRAMES;
        mGlobalRampLeft = command.value == mGlobalGain ? 0 : RAMP_FRAMES;
        return;
    }
    if (command.type == CommandQueue::SetPauseAll) {
        for (Voice& voice : mVoices) {
            voice.setPaused(command.flag);
        }
        return;
    }
    Voice& voice = mVoices[slotOf(command.handle)];
    u32 generation = command.handle >> 8;
    // Handled ahead of the generation check, since the slot still carries its previous voice's
    // generation.
    if (command.type == CommandQueue::Play) {
        voice.start(command.instance, generation, command.value, command.flag, command.looping);
        return;
    }
    // Drops commands for a voice that ended by itself while they were in the queue.
    if (!voice.matches(generation)) {
        return;
    }
    switch (command.type) {
    case CommandQueue::SetVolume:
        voice.setVolume(command.value);
        break;
    case CommandQueue::SetLooping:
        voice.setLooping(command.flag);
        break;
    case CommandQueue::SetPause:
        voice.setPaused(command.flag);
        break;
    case CommandQueue::Fade:
        voice.fade(command.value, command.frames);
        break;
    case CommandQueue::ScheduleStop:
        voice.scheduleStop(command.frames);
        break;
    case CommandQueue::Stop:
        voice.stop();
        break;
    default:
        break;
    }
}

float Mixer::nextGlobalGain() {
    if (mGlobalRampLeft > 0) {
        mGlobalGain += mGlobalStep;
        if (--mGlobalRampLeft == 0) {
            // Lands exactly on the target, whatever rounding the added steps collected.
            mGlobalGain = mGlobalTarget;
        }
    }
    return mGlobalGain;
}

float Mixer::clipRoundOff(float sample) {
    // 1 − 0.25 / |x| meets x at 0.5 with the same slope and only nears 1.
    if (sample > 0.5f) {
        // An input of 1.0 comes out as 0.75 and 2.0 as 0.875.
        return 1.0f - 0.25f / sample;
    }
    if (sample < -0.5f) {
        return -1.0f - 0.25f / sample;
    }
    // NaN fails both tests above and is unequal to itself, so it becomes silence.
    return sample == sample ? sample : 0.0f;
}

float Mixer::clip(float sample) const {
    if (mFlags & CLIP_ROUNDOFF) {
        return clipRoundOff(sample);
    }
    // Without this test std::min would turn NaN into 1.0, a full-scale sample.
    if (!(sample == sample)) {
        return 0.0f;
    }
    return std::max(-1.0f, std::min(1.0f, sample));
}

// Teardown -------------------------------------------------------------------------------

void Mixer::freeEverything() {
    // Sequences are ignored here, so nobody may be mixing any more, including a caller that pulls
    // blocks itself.
    for (VoiceRecord& record : mRecords) {
        record.instance.reset();
        record.alive = false;
    }
    for (Retired& retired : mRetired) {
        retired.instance.reset();
        if (retired.data) {
            retired.freeData(retired.data);
        }
    }
    mRetired.clear();
    for (AudioSource* source : mSources) {
        // Sources are not owned by the mixer; clearing the pointer detaches them, so another mixer
        // can accept them in `play`.
        source->mMixer = nullptr;
    }
    mSources.clear();
}

Mixer::~Mixer() {
    // The device thread reads the voices: it must be gone before anything is freed.
    deinit();
    freeEverything();
}

} // namespace kmix
