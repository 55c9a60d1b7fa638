#pragma once
// kmix::Voice: the mixing thread's side of one voice slot. It pulls frames from its instance,
// resamples them linearly to the output rate, applies its gain (a 256-frame ramp after a
// volume change, or a fade) and adds them into the block being mixed. It keeps its own
// buffers, so rendering neither allocates nor waits. Only the thread that mixes touches it.
#include "foundation/KFObject.h"

namespace kmix {

class AudioSourceInstance;

class Voice : public KFObject {
public:
    // Frames one render step handles at most; a longer block is split.
    static constexpr u32 MAX_CHUNK = 2048;
    static constexpr u32 RAMP_FRAMES = 256;

    Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    void start(AudioSourceInstance* instance, u32 generation, float volume, bool paused, bool looping);
    bool matches(u32 generation) const { return mActive && mGeneration == generation; }
    bool active() const { return mActive; }
    u32 generation() const { return mGeneration; }

    // Ramps to the volume; ends a fade.
    void setVolume(float volume);
    void setLooping(bool looping) { mLooping = looping; }
    void setPaused(bool paused) { mPaused = paused; }
    // Moves the gain linearly to `to` over `frames` played frames.
    void fade(float to, u64 frames);
    void scheduleStop(u64 frames);
    void stop();

    // Adds `frames` frames of this voice into left and right; false when the voice ended in
    // this call (it is inactive afterwards). A paused voice adds nothing and stands still.
    bool render(float* left, float* right, u32 frames);

    ~Voice() override;

private:
    static constexpr u32 SOURCE_CAPACITY = MAX_CHUNK + 4;

    // Fills up to `count` frames at `at` in the source buffer, rewinding a looping instance.
    // Returns the frames written; fewer than `count` only when a non-looping source is over.
    u32 pullSource(u32 at, u32 count);
    void silence(u32 at, u32 count);
    // Produces up to `frames` output frames into mOutLeft/mOutRight (or points at the source
    // buffer), setting mFinished when the source ran out.
    u32 produceDirect(u32 frames, const float** left, const float** right);
    u32 produceResampled(u32 frames, const float** left, const float** right);
    void addWithGain(float* left, float* right, const float* fromLeft, const float* fromRight, u32 frames);
    float nextGain();

    AudioSourceInstance* mInstance;
    u32 mGeneration;
    bool mActive;
    bool mPaused;
    bool mLooping;
    bool mDirect;
    bool mFinished;
    u32 mChannels;

    // Resampling: position mFraction between source frame 0 and 1 of the buffer, which holds
    // mHave frames; once the source is over, frames from mEndIndex on are silence past its end.
    double mStep;
    double mFraction;
    u32 mHave;
    bool mSourceOver;
    double mEndIndex;

    float mGain;
    float mTarget;
    float mRampStep;
    u32 mRampLeft;
    bool mFading;
    float mFadeFrom;
    float mFadeTo;
    u64 mFadeTotal;
    u64 mFadeDone;
    bool mStopPending;
    u64 mStopIn;

    float mSource[2][SOURCE_CAPACITY];
    float mOutLeft[MAX_CHUNK];
    float mOutRight[MAX_CHUNK];
};

} // namespace kmix
