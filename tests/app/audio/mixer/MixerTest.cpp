// The mixer without a device: the test pulls blocks and checks gains, timing and handles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/audio/mixer/Wav.h"
#include "support/AudioTestSupport.h"

using kmix::handle;
using kmix::Mixer;

namespace {

// Pulls the frames in blocks of at most `block`, the last one cut short (2500 frames come as 1000,
// 1000, 500), and keeps the even samples of the interleaved stereo. Each call moves the mixer on,
// so the next call continues where this one ended.
std::vector<float> leftOf(PulledMixer& mixer, u32 frames, u32 block = 1000) {
    std::vector<float> left;
    while (left.size() < frames) {
        u32 count = std::min<u32>(block, frames - static_cast<u32>(left.size()));
        std::vector<float> out = mixer.pull(count);
        for (u32 i = 0; i < count; i++) {
            left.push_back(out[2 * i]);
        }
    }
    return left;
}

} // namespace

// The fade and the stop both count the voice's own playing time, 1 s or 48000 frames, so a pause
// of n frames must move the end of both to frame 48000 + n.
TEST(MixerTest, FadeWithScheduledStopReachesSilenceTogetherAndAPauseDelaysBoth) {
    struct Case {
        const char* name;
        u32 pauseAt;      // frame at which a pause begins (0: none)
        u32 pauseLength;
    };
    // One pause falls before the middle of the fade at frame 24000 and one after it, so the middle
    // moves in the second case only.
    const Case cases[] = {{"no pause", 0, 0}, {"paused 5000 frames", 10000, 5000}, {"paused 1 frame", 30000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PulledMixer mixer;
        ConstantSource source(0.25f, 0);
        handle voice = mixer->play(source);
        mixer->fadeVolume(voice, 0.0f, 1.0);
        mixer->scheduleStop(voice, 1.0);
        std::vector<float> left;
        // The length decides whether there is a pause; without one, `left` stays empty and the
        // pull below covers the whole run.
        if (c.pauseLength) {
            left = leftOf(mixer, c.pauseAt);
            mixer->setPause(voice, true);
            std::vector<float> paused = leftOf(mixer, c.pauseLength);
            EXPECT_EQ(*std::max_element(paused.begin(), paused.end()), 0.0f);
            left.insert(left.end(), paused.begin(), paused.end());
            mixer->setPause(voice, false);
        }
        // Tops the run up to 60000 frames with the paused ones included, so even the latest end,
        // frame 53000, leaves 7000 frames to check for silence.
        std::vector<float> rest = leftOf(mixer, 60000 - static_cast<u32>(left.size()));
        left.insert(left.end(), rest.begin(), rest.end());
        u32 shift = c.pauseLength;
        EXPECT_FLOAT_EQ(left[0], 0.25f);
        // Half of 0.25 is due at frame 24000, or at 29000 when the pause of 5000 frames came
        // first.
        EXPECT_FLOAT_EQ(left[24000 + (c.pauseAt < 24000 ? shift : 0)], 0.125f);
        // One frame before the end the fade still stands at 0.25 / 48000, about 0.000005, so a
        // stop that came even one frame early would show as zero here.
        EXPECT_GT(left[47999 + shift], 0.0f);
        EXPECT_EQ(left[48000 + shift], 0.0f);
        EXPECT_EQ(*std::max_element(left.begin() + 48000 + shift, left.end()), 0.0f);
        EXPECT_FALSE(mixer->isValidVoiceHandle(voice));
    }
}

// Runs the same step to zero through each of the three volumes and demands the same ramp, since a
// jump in any of them would be heard as a click.
TEST(MixerTest, VolumeStepsRampOver256FramesForVoicesGroupsAndTheWholeMix) {
    enum Target { VoiceVolume, GroupVolume, GlobalVolume };
    const Target targets[] = {VoiceVolume, GroupVolume, GlobalVolume};
    for (Target target : targets) {
        SCOPED_TRACE(target);
        PulledMixer mixer;
        ConstantSource source(0.5f, 0);
        handle voice = mixer->play(source, 1.0f);
        handle group = mixer->createVoiceGroup();
        ASSERT_TRUE(mixer->addVoiceToGroup(group, voice));
        EXPECT_FLOAT_EQ(leftOf(mixer, 100).back(), 0.5f);
        if (target == VoiceVolume) {
            mixer->setVolume(voice, 0.0f);
        } else if (target == GroupVolume) {
            // The group's handle goes through the same call as a voice's.
            mixer->setVolume(group, 0.0f);
        } else {
            mixer->setGlobalVolume(0.0f);
        }
        std::vector<float> left = leftOf(mixer, 400);
        float previous = 0.5f;
        for (u32 i = 0; i < left.size(); i++) {
            // A full step from 0.5 to 0 over 256 frames allows 0.5 / 256 per frame; the small
            // extra covers float rounding.
            EXPECT_LE(std::fabs(left[i] - previous), 0.5f / 256 + 1e-6f) << "frame " << i;
            previous = left[i];
        }
        // The first frame after the change is already one step down, so index 254 holds the last
        // step, about 0.002, and index 255 is the 256th frame, where the target is reached.
        EXPECT_GT(left[254], 0.0f);
        EXPECT_EQ(left[255], 0.0f);
        EXPECT_EQ(left[399], 0.0f);
    }
}

TEST(MixerTest, NegativeAndNonFiniteVolumesCountAsZero) {
    const float volumes[] = {-0.5f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (float volume : volumes) {
        SCOPED_TRACE(volume);
        PulledMixer mixer;
        ConstantSource source(0.5f, 0);
        handle voice = mixer->play(source);
        mixer->setVolume(voice, volume);
        // 300 frames outlast the 256-frame ramp, so the last one shows the settled volume.
        EXPECT_EQ(leftOf(mixer, 300).back(), 0.0f);
        // With the voice back at full volume, silence in the next pull can come only from the
        // global volume.
        mixer->setVolume(voice, 1.0f);
        mixer->setGlobalVolume(volume);
        EXPECT_EQ(leftOf(mixer, 300).back(), 0.0f);
    }
}

TEST(MixerTest, PlayTakesTheSourcesOwnVolumeForANegativeVolume) {
    PulledMixer mixer;
    ConstantSource source(0.2f, 0);
    mixer->play(source, -1.0f);
    mixer->play(source, 0.25f);
    // The first voice sounds at the source's 0.2 unchanged and the second at 0.2 * 0.25 = 0.05.
    EXPECT_FLOAT_EQ(leftOf(mixer, 10).back(), 0.2f + 0.05f);
}

// The low 8 bits of a handle name the slot and the rest tells its successive voices apart, so each
// call through the old handle must miss the new voice.
TEST(MixerTest, StaleHandleLeavesTheVoiceThatReusedItsSlotAlone) {
    PulledMixer mixer;
    ConstantSource first(0.1f, 0);
    ConstantSource second(0.2f, 0);
    handle old = mixer->play(first);
    mixer.pull(100);
    mixer->stop(old);
    handle reused = mixer->play(second);
    ASSERT_EQ(old & 0xff, reused & 0xff) << "the test needs the slot reused";
    ASSERT_NE(old, reused);
    mixer->setVolume(old, 0.0f);
    mixer->fadeVolume(old, 0.0f, 0.001);
    mixer->setPause(old, true);
    mixer->scheduleStop(old, 0.001);
    mixer->stop(old);
    // 1000 frames are well past the 48 frames of the 0.001 s fade and stop and past a volume ramp,
    // so a change that reached the wrong voice would show by now.
    EXPECT_FLOAT_EQ(leftOf(mixer, 1000).back(), 0.2f);
    EXPECT_FALSE(mixer->isValidVoiceHandle(old));
    EXPECT_TRUE(mixer->isValidVoiceHandle(reused));
    EXPECT_FALSE(mixer->isValidVoiceHandle(0));
}

// The voices add up to a peak near 32, which round-off bends to about 1 - 0.25 / 32 = 0.992; this
// is why the top must lie between 0.99 and 1.
TEST(MixerTest, ThirtyTwoFullScaleVoicesInPhaseStayWithinOne) {
    std::string bytes = makeWavBytes(48000, 1, 16, 4800, [](u32 frame, u32) {
        return static_cast<float>(std::sin(2.0 * M_PI * 100.0 * frame / 48000.0));
    });
    kmix::Wav wav;
    ASSERT_EQ(wav.loadMem(bytesOf(bytes), bytes.size()), kmix::AudioSource::LOAD_OK);
    PulledMixer mixer;
    for (int i = 0; i < 32; i++) {
        ASSERT_NE(mixer->play(wav), 0u);
    }
    std::vector<float> out = mixer.pull(4800);
    float top = 0.0f;
    for (float sample : out) {
        top = std::max(top, std::fabs(sample));
    }
    EXPECT_LE(top, 1.0f);
    EXPECT_GT(top, 0.99f);
}

TEST(MixerTest, RoundOffClippingKeepsTheMiddleAndBendsTowardsOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in;
        float out;
    };
    // Up to one half a sample passes unchanged; above it the size becomes 1 - 0.25 / |x| with the
    // sign kept, so 2 gives 0.875. Infinity lands on one, and NaN becomes silence.
    const Case cases[] = {{0.0f, 0.0f},        {0.25f, 0.25f},       {0.5f, 0.5f},     {-0.5f, -0.5f},
                          {0.75f, 2.0f / 3},   {1.0f, 0.75f},        {-1.0f, -0.75f},  {2.0f, 0.875f},
                          {1000.0f, 0.99975f}, {inf, 1.0f},          {-inf, -1.0f},    {nan, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Mixer::clipRoundOff(c.in), c.out) << c.in;
    }
    // Continuous, monotonic and bounded: a fine sweep never steps more than its own step.
    float previous = Mixer::clipRoundOff(-20.0f);
    for (float x = -20.0f; x <= 20.0f; x += 0.001f) {
        float y = Mixer::clipRoundOff(x);
        EXPECT_GE(y, previous);
        // The curve's slope is at most one, so a step of 0.001 in gives no more than that out; the
        // remaining 0.0001 is room for float rounding.
        EXPECT_LE(y - previous, 0.0011f);
        EXPECT_LE(std::fabs(y), 1.0f);
        previous = y;
    }
}

TEST(MixerTest, FullPoolGivesUpItsOldestNonLoopingVoiceElseNothing) {
    PulledMixer mixer;
    ConstantSource source(0.01f, 0);
    std::vector<handle> voices;
    for (u32 i = 0; i < Mixer::VOICE_COUNT; i++) {
        voices.push_back(mixer->play(source));
    }
    // Looping takes the very oldest voice out of the choice, so the next oldest, `voices[1]`, has
    // to make room.
    mixer->setLooping(voices[0], true);
    handle extra = mixer->play(source);
    ASSERT_NE(extra, 0u);
    EXPECT_TRUE(mixer->isValidVoiceHandle(voices[0])) << "looping voices are kept";
    EXPECT_FALSE(mixer->isValidVoiceHandle(voices[1])) << "the oldest non-looping voice goes";
    EXPECT_EQ(mixer->activeVoiceCount(), Mixer::VOICE_COUNT);
    // Starts at 2 because `voices[0]` already loops and `voices[1]` is gone; with `extra` looping
    // too, no voice may be given up and play returns 0.
    for (u32 i = 2; i < voices.size(); i++) {
        mixer->setLooping(voices[i], true);
    }
    mixer->setLooping(extra, true);
    EXPECT_EQ(mixer->play(source), 0u);
}

TEST(MixerTest, GroupsSetAndStopTheirMembersAndAnEndedVoiceLeavesItsGroup) {
    PulledMixer mixer;
    ConstantSource shortSource(0.1f, 500);
    ConstantSource endless(0.2f, 0);
    handle group = mixer->createVoiceGroup();
    handle member = mixer->play(endless);
    handle outsider = mixer->play(endless);
    handle ending = mixer->play(shortSource);
    mixer->addVoiceToGroup(group, member);
    mixer->addVoiceToGroup(group, ending);
    mixer.pull(1000);
    ASSERT_FALSE(mixer->isValidVoiceHandle(ending));
    // The ended voice's slot takes a new voice that is in no group.
    handle newcomer = mixer->play(shortSource);
    ASSERT_EQ(newcomer & 0xff, ending & 0xff);
    mixer->setVolume(group, 0.5f);
    // 400 frames outlast the 256-frame volume ramp yet end before the newcomer's 500 frames do, so
    // it still sounds in the last one.
    std::vector<float> left = leftOf(mixer, 400);
    // Newcomer 0.1, outsider 0.2 and the halved member 0.1 make 0.4. Had the slot kept its old
    // group, the newcomer would be halved too and the sum would be 0.35.
    EXPECT_FLOAT_EQ(left.back(), 0.1f + 0.2f + 0.2f * 0.5f);
    mixer->stop(group);
    EXPECT_FALSE(mixer->isValidVoiceHandle(member));
    EXPECT_TRUE(mixer->isValidVoiceHandle(outsider));
    EXPECT_FALSE(mixer->addVoiceToGroup(0x80000000u | 9, outsider)) << "a group never made";
}

// Compares each output frame with linear interpolation over an endlessly repeated ramp. At 24000
// Hz, output frame 199 sits at position 99.5, midway between the last sample 0.4 and the first
// 0.004, so about 0.202 is due.
TEST(MixerTest, LoopsJoinWithoutAGapAtAndBelowTheOutputRate) {
    const u32 frames = 100;
    auto ramp = [](u32 frame, u32) { return 0.004f * static_cast<float>(frame + 1); };
    for (u32 rate : {48000u, 24000u}) {
        SCOPED_TRACE(rate);
        std::string bytes = makeWavBytes(rate, 1, 16, frames, ramp);
        kmix::Wav wav;
        ASSERT_EQ(wav.loadMem(bytesOf(bytes), bytes.size()), kmix::AudioSource::LOAD_OK);
        PulledMixer mixer;
        mixer->setLooping(mixer->play(wav), true);
        // The loop joins every 100 or 200 output frames, neither of which divides 256, so joins
        // fall inside blocks and not only at their edges.
        std::vector<float> left = leftOf(mixer, 1000, 256);
        double step = rate / 48000.0;
        for (u32 j = 0; j < left.size(); j++) {
            double position = j * step;
            u32 index = static_cast<u32>(position);
            // The file holds 16-bit samples, so the expected values are rounded the same way;
            // otherwise the rounding alone could exceed the tolerance of 1e-6.
            float a = std::lround(ramp(index % frames, 0) * 32768) / 32768.0f;
            float b = std::lround(ramp((index + 1) % frames, 0) * 32768) / 32768.0f;
            ASSERT_NEAR(left[j], a + (b - a) * static_cast<float>(position - index), 1e-6) << "frame " << j;
        }
    }
}

TEST(MixerTest, PauseAllHoldsEveryVoiceInTheSameBlock) {
    PulledMixer mixer;
    ConstantSource a(0.1f, 0);
    ConstantSource b(0.2f, 0);
    mixer->play(a);
    mixer->play(b);
    // This third voice starts paused, so only 0.1 + 0.2 is heard at first; lifting the pause from
    // all voices releases it as well and gives 0.4.
    mixer->play(a, 1.0f, true);
    EXPECT_FLOAT_EQ(leftOf(mixer, 10).back(), 0.3f);
    mixer->setPauseAll(true);
    std::vector<float> paused = leftOf(mixer, 10);
    EXPECT_EQ(*std::max_element(paused.begin(), paused.end()), 0.0f);
    mixer->setPauseAll(false);
    // Looks at the first frame, since all three voices must be back together at the very start of
    // the block.
    EXPECT_FLOAT_EQ(leftOf(mixer, 10).front(), 0.4f);
}

TEST(MixerTest, ChangesBeyondTheQueueSizeAreAllKeptWithoutADevice) {
    PulledMixer mixer;
    ConstantSource source(0.5f, 0);
    handle voice = mixer->play(source);
    // Nothing is pulled during these changes, so they pile up to three times the queue's capacity
    // before any mixing.
    for (u32 i = 0; i < 3 * kmix::CommandQueue::CAPACITY; i++) {
        mixer->setVolume(voice, (i % 7) / 7.0f);
    }
    mixer->setVolume(voice, 0.5f);
    // The last change has to win: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(leftOf(mixer, 300).back(), 0.25f);
}

TEST(MixerTest, StoppedVoicesAndDeletedSourcesAreFreedWithoutAnyoneMixing) {
    PulledMixer mixer;
    // Taken after the mixer is made, so that its own objects belong to the baseline.
    u32 baseline = KFObject::liveObjectCount();
    std::string bytes = makeWavBytes(48000, 1, 16, 10, [](u32, u32) { return 0.5f; });
    for (int i = 0; i < 10000; i++) {
        kmix::Wav* wav = new kmix::Wav();
        wav->loadMem(bytesOf(bytes), bytes.size());
        handle voice = mixer->play(*wav);
        // Odd rounds stop the voice first; even rounds leave it playing, so releasing the source
        // has to end it. No block is ever pulled, so neither path may wait for mixing to clean up.
        if (i % 2) {
            mixer->stop(voice);
        }
        wav->release();
    }
    EXPECT_EQ(mixer->activeVoiceCount(), 0u);
    EXPECT_EQ(KFObject::liveObjectCount(), baseline);
}

TEST(MixerTest, InitOffersOnly48kHzStereo) {
    PulledMixer mixer;
    EXPECT_EQ(mixer->init(Mixer::CLIP_ROUNDOFF, Mixer::NO_DEVICE, 44100), Mixer::INVALID_PARAMETER);
    EXPECT_EQ(mixer->init(Mixer::CLIP_ROUNDOFF, Mixer::NO_DEVICE, 48000, 0, 1), Mixer::INVALID_PARAMETER);
    // Zero for the rate and the channels is accepted, unlike 44100 Hz or one channel, and the
    // answer then tells that no device was opened.
    EXPECT_EQ(mixer->init(Mixer::CLIP_ROUNDOFF, Mixer::NO_DEVICE, 0, 0, 0), Mixer::NO_DEVICE_OPENED);
    EXPECT_FALSE(mixer->hasDevice());
}

TEST(MixerTest, WithoutRoundOffSamplesAreCutAtOne) {
    PulledMixer mixer;
    mixer->init(0, Mixer::NO_DEVICE);
    ConstantSource source(0.75f, 0);
    mixer->play(source);
    mixer->play(source);
    // The sum 1.5 is cut to exactly 1; with round-off it would be about 0.833.
    EXPECT_EQ(leftOf(mixer, 10).back(), 1.0f);
}

// A source frees its memory through the one mixer that plays it, so a second mixer refuses it.
TEST(MixerTest, SourceBoundToOneMixerIsRefusedByAnother) {
    PulledMixer first;
    PulledMixer second;
    ConstantSource source(0.125f, 0);
    EXPECT_NE(first->play(source), 0u);
    EXPECT_EQ(second->play(source), 0u);
    EXPECT_EQ(source.mixer(), first.get());
}

// The mixer goes first here, while its voice still plays, and must clear the source's pointer to
// it, or the later release would work with a mixer that no longer exists.
TEST(MixerTest, SourceOutlivingItsMixerIsLetGo) {
    ConstantSource* source = new ConstantSource(0.125f, 0);
    {
        PulledMixer mixer;
        mixer->play(*source);
        mixer.pull(10);
    }
    EXPECT_EQ(source->mixer(), nullptr);
    source->release();
}
