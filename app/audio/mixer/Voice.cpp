/*
 * Turns one instance's frames into gain-adjusted stereo output. `start` resets the playback state,
 * then each `render` loops over chunks: it takes source frames directly when the rates match or
 * resamples them, adds them with the current gain and counts down a scheduled stop. Both paths
 * read through pullSource, which handles looping and short reads. What resampling leaves over, the
 * fraction and the unread frames, is carried to the next chunk, so chunk edges are not heard.
 */
#include "app/audio/mixer/Voice.h"

#include <cstring>

#include "app/audio/mixer/AudioSourceInstance.h"

namespace kmix {

// Must equal Mixer::SAMPLE_RATE, or resampled sources play at the wrong pitch.
static const double OUTPUT_RATE = 48000.0;
// Sources run between 1/48 and 8 times the output rate; outside that a rate is taken as
// its nearest bound, so the resampling buffer always holds what one step needs.
static const double MIN_STEP = 1.0 / 48.0;
// Equals a source rate of 384000 Hz; a faster source plays slowed down.
static const double MAX_STEP = 8.0;

Voice::Voice()
    : mInstance(nullptr), mGeneration(0), mActive(false), mPaused(false), mLooping(false),
      mDirect(true), mFinished(false), mChannels(1), mStep(1.0), mFraction(0.0), mHave(0),
      mSourceOver(false), mEndIndex(0.0), mGain(0.0f), mTarget(0.0f), mRampStep(0.0f),
      mRampLeft(0), mFading(false), mFadeFrom(0.0f), mFadeTo(0.0f), mFadeTotal(0), mFadeDone(0),
      mStopPending(false), mStopIn(0) {}

void Voice::start(AudioSourceInstance* instance, u32 generation, float volume, bool paused, bool looping) {
    mInstance = instance;
    mGeneration = generation;
    mActive = true;
    mPaused = paused;
    mLooping = looping;
    mFinished = false;
    mChannels = instance->channels() >= 2 ? 2 : 1;
    double rate = instance->sampleRate();
    mDirect = rate == OUTPUT_RATE;
    mStep = rate / OUTPUT_RATE;
    // The negated test sends a NaN rate to the lower bound as well.
    if (!(mStep >= MIN_STEP)) {
        mStep = MIN_STEP;
    } else if (mStep > MAX_STEP) {
        mStep = MAX_STEP;
    }
    mFraction = 0.0;
    mHave = 0;
    mSourceOver = false;
    mEndIndex = 0.0;
    // A new voice starts at its volume: ramping up from silence would soften every attack.
    mGain = volume;
    mTarget = volume;
    mRampLeft = 0;
    mFading = false;
    mStopPending = false;
}

void Voice::setVolume(float volume) {
    mFading = false;
    mTarget = volume;
    // Starts from the current gain, even in the middle of a fade, so the level does not jump.
    mRampStep = (volume - mGain) / RAMP_FRAMES;
    mRampLeft = volume == mGain ? 0 : RAMP_FRAMES;
}

void Voice::fade(float to, u64 frames) {
    mFading = true;
    mRampLeft = 0;
    mFadeFrom = mGain;
    mFadeTo = to;
    // At least 1, because nextGain divides by the total.
    mFadeTotal = frames ? frames : 1;
    mFadeDone = 0;
}

void Voice::scheduleStop(u64 frames) {
    mStopPending = true;
    mStopIn = frames;
}

void Voice::stop() {
    mActive = false;
    mInstance = nullptr;
}

bool Voice::render(float* left, float* right, u32 frames) {
    if (!mActive) {
        return false;
    }
    if (mPaused) {
        // Returning here also freezes fades, ramps and the scheduled stop, which count played
        // frames only.
        return true;
    }
    u32 done = 0;
    while (done < frames) {
        u32 count = frames - done;
        if (mStopPending) {
            if (mStopIn == 0) {
                break;
            }
            if (mStopIn < count) {
                // Shortens the chunk so that the voice ends on the exact frame, even in the middle
                // of a block.
                count = static_cast<u32>(mStopIn);
            }
        }
        const float* fromLeft = nullptr;
        const float* fromRight = nullptr;
        u32 made = mDirect ? produceDirect(count, &fromLeft, &fromRight)
                           : produceResampled(count, &fromLeft, &fromRight);
        addWithGain(left + done, right + done, fromLeft, fromRight, made);
        done += made;
        if (mStopPending) {
            mStopIn -= made;
        }
        if (mFinished) {
            stop();
            return false;
        }
    }
    if (mStopPending && mStopIn == 0) {
        stop();
        return false;
    }
    return true;
}

u32 Voice::pullSource(u32 at, u32 count) {
    u32 got = 0;
    bool rewound = false;
    while (got < count) {
        // The two channels are rows of SOURCE_CAPACITY floats, so the last argument equals the
        // distance from a left sample to its right one.
        u32 made = mInstance->getAudio(&mSource[0][at + got], count - got, SOURCE_CAPACITY);
        if (made > count - got) {
            made = count - got;
        }
        got += made;
        if (made > 0) {
            rewound = false;
        }
        if (got == count) {
            break;
        }
        if (!mInstance->hasEnded()) {
            // A short read that is no end (a decoder hiccup): silence fills the gap.
            silence(at + got, count - got);
            return count;
        }
        // A short loop may rewind several times in one request: 100 source frames fill 1024 with
        // ten rewinds.
        if (!mLooping || !mInstance->rewind()) {
            return got;
        }
        if (rewound) {
            // Nothing came since the last rewind: the source is empty, and looping it must
            // not spin, so it plays silence.
            silence(at + got, count - got);
            return count;
        }
        rewound = true;
    }
    return got;
}

void Voice::silence(u32 at, u32 count) {
    if (count == 0) {
        return;
    }
    memset(&mSource[0][at], 0, count * sizeof(float));
    memset(&mSource[1][at], 0, count * sizeof(float));
}

u32 Voice::produceDirect(u32 frames, const float** left, const float** right) {
    if (frames > MAX_CHUNK) {
        frames = MAX_CHUNK;
    }
    u32 got = pullSource(0, frames);
    // A source that ends exactly on a chunk edge is noticed in the next call, which gets 0 frames.
    if (got < frames) {
        mFinished = true;
    }
    *left = mSource[0];
    *right = mChannels == 2 ? mSource[1] : mSource[0];
    return got;
}

u32 Voice::produceResampled(u32 frames, const float** left, const float** right) {
    // Keeps the source frames of one step within the buffer: at step 8 that allows 256 output
    // frames.
    u32 limit = static_cast<u32>((SOURCE_CAPACITY - 4) / mStep);
    if (limit > MAX_CHUNK) {
        limit = MAX_CHUNK;
    }
    if (frames > limit) {
        frames = limit;
    }
    // Output frame j sits at source position mFraction + j × step and reads the frame before
    // and after it; the buffer must also reach the first frame of the next step.
    u32 lastNeeded = static_cast<u32>(mFraction + (frames - 1) * mStep) + 2;
    // Matters for steps above 1. At step 2, four frames from position 0 read up to index 7, so 8
    // source frames, but the next step starts at 8 and needs 9. Without it `keep` below could wrap
    // below zero.
    u32 nextNeeded = static_cast<u32>(mFraction + frames * mStep) + 1;
    u32 need = lastNeeded > nextNeeded ? lastNeeded : nextNeeded;
    if (need > mHave) {
        u32 want = need - mHave;
        u32 got = mSourceOver ? 0 : pullSource(mHave, want);
        if (got < want) {
            if (!mSourceOver) {
                mSourceOver = true;
                // Set once, at the first shortfall; the silence added after it lets the last real
                // frame blend to zero.
                mEndIndex = mHave + got;
            }
            silence(mHave + got, want - got);
        }
        mHave = need;
    }
    const float* sourceLeft = mSource[0];
    const float* sourceRight = mSource[1];
    for (u32 j = 0; j < frames; j++) {
        double position = mFraction + j * mStep;
        // Ends the voice at the source's true end instead of playing out the padding.
        if (mSourceOver && position >= mEndIndex) {
            frames = j;
            mFinished = true;
            break;
        }
        u32 index = static_cast<u32>(position);
        // Position 2.25 mixes three quarters of frame 2 with one quarter of frame 3.
        float weight = static_cast<float>(position - index);
        mOutLeft[j] = sourceLeft[index] + (sourceLeft[index + 1] - sourceLeft[index]) * weight;
        if (mChannels == 2) {
            mOutRight[j] = sourceRight[index] + (sourceRight[index + 1] - sourceRight[index]) * weight;
        }
    }
    double end = mFraction + frames * mStep;
    u32 advance = static_cast<u32>(end);
    // At 44100 Hz, 1024 frames from position 0 end at 940.8: 940 source frames are dropped and 0.8
    // carries over.
    mFraction = end - advance;
    u32 keep = mHave - advance;
    memmove(&mSource[0][0], &mSource[0][advance], keep * sizeof(float));
    memmove(&mSource[1][0], &mSource[1][advance], keep * sizeof(float));
    mHave = keep;
    // The end mark moves with the shifted frames, or the voice would play past its end.
    mEndIndex -= advance;
    *left = mOutLeft;
    *right = mChannels == 2 ? mOutRight : mOutLeft;
    return frames;
}

void Voice::addWithGain(float* left, float* right, const float* fromLeft, const float* fromRight, u32 frames) {
    // A steady gain needs no update per frame, so nextGain is skipped.
    if (!mFading && mRampLeft == 0) {
        float gain = mGain;
        for (u32 k = 0; k < frames; k++) {
            left[k] += fromLeft[k] * gain;
            right[k] += fromRight[k] * gain;
        }
        return;
    }
    for (u32 k = 0; k < frames; k++) {
        float gain = nextGain();
        left[k] += fromLeft[k] * gain;
        right[k] += fromRight[k] * gain;
    }
}

float Voice::nextGain() {
    if (mFading) {
        // A fade from 0 to 1 over 4 frames plays 0, 0.25, 0.5 and 0.75; the target itself holds
        // from the fifth frame. The division is in double because a float cannot hold large frame
        // counts exactly.
        float gain = mFadeFrom + (mFadeTo - mFadeFrom) * static_cast<float>(static_cast<double>(mFadeDone) / mFadeTotal);
        if (++mFadeDone >= mFadeTotal) {
            mFading = false;
            mGain = mFadeTo;
            mTarget = mFadeTo;
        } else {
            mGain = gain;
        }
        return gain;
    }
    if (mRampLeft > 0) {
        mGain += mRampStep;
        if (--mRampLeft == 0) {
            // Replaces the summed steps with the exact target, so setVolume can compare gains for
            // equality.
            mGain = mTarget;
        }
    }
    return mGain;
}

Voice::~Voice() = default;

} // namespace kmix
