// Streams through the engine: a producer commits samples, a mixer without a device pulls.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "app/audio/AudioEngine.h"
#include "support/AudioTestSupport.h"

namespace {

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override { mEngine = new AudioEngine(mMixer.get()); }
    void TearDown() override { mEngine->release(); }

    // Commits `samples` samples, left and right alternating, of value `first`, `first` + 1, ...
    // and returns the next value; commits only as much as the ring takes.
    s32 commitCounting(AudioStream* stream, s32 samples, s32 first) {
        while (samples > 0) {
            u32 granted = 0;
            s16* at = static_cast<s16*>(mEngine->streamWriteBuffer(stream, samples * 2, &granted));
            if (!at) {
                break;
            }
            for (u32 i = 0; i < granted / 2; i++) {
                at[i] = static_cast<s16>(first++);
            }
            mEngine->commitStreamData(stream, granted);
            samples -= static_cast<s32>(granted / 2);
        }
        return first;
    }

    bool silent(u32 frames) {
        std::vector<float> out = mMixer.pull(frames);
        return std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; });
    }

    PulledMixer mMixer;
    AudioEngine* mEngine = nullptr;
};

} // namespace

TEST_F(StreamTest, NewStreamIsSilentUntil4800SamplesWait) {
    AudioStream* stream = mEngine->createStream("radio");
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(silent(256));
    s32 next = commitCounting(stream, 4799, 1);
    EXPECT_TRUE(silent(256));
    EXPECT_EQ(stream->stream().ring().readAvailable(), 4799) << "a starved stream consumes nothing";
    commitCounting(stream, 1, next);
    std::vector<float> out = mMixer.pull(2);
    EXPECT_EQ(out, (std::vector<float>{1 / 32768.0f, 2 / 32768.0f, 3 / 32768.0f, 4 / 32768.0f}));
}

TEST_F(StreamTest, BlockTheRingCannotServeWholeIsSilentConsumesNothingAndStarves) {
    AudioStream* stream = mEngine->createStream("radio");
    s32 next = commitCounting(stream, 4800, 1);
    EXPECT_FALSE(silent(1900));
    ASSERT_EQ(stream->stream().ring().readAvailable(), 1000);
    EXPECT_TRUE(silent(512));
    EXPECT_EQ(stream->stream().ring().readAvailable(), 1000);
    EXPECT_TRUE(stream->stream().isStarved());
    commitCounting(stream, 3800, next);
    EXPECT_FALSE(stream->stream().isStarved());
    EXPECT_EQ(mMixer.pull(1)[0], 3801 / 32768.0f) << "playing resumes where it stopped";
}

// A commit that lands between the mixing side's underrun check and its setting the starved
// flag finds no starved state to end; the mixing side then ends it when it sees enough waiting.
TEST_F(StreamTest, StarvedStreamWithEnoughWaitingPlaysWithoutAnotherCommit) {
    AudioStream* stream = mEngine->createStream("radio");
    AudioRingBuffer& ring = stream->stream().ring();
    void* regions[2];
    s32 sizes[2];
    ASSERT_EQ(ring.getWriteRegions(4800, &regions[0], &sizes[0], &regions[1], &sizes[1]), 4800);
    for (s32 i = 0; i < 4800; i++) {
        static_cast<s16*>(regions[0])[i] = static_cast<s16>(i + 1);
    }
    ring.advanceWriteIndex(4800);
    ASSERT_TRUE(stream->stream().isStarved());
    EXPECT_EQ(mMixer.pull(1)[0], 1 / 32768.0f);
    EXPECT_FALSE(stream->stream().isStarved());
}

TEST_F(StreamTest, WriteThatWouldWrapStopsAtTheEndOfTheStorage) {
    AudioStream* stream = mEngine->createStream("radio");
    AudioRingBuffer& ring = stream->stream().ring();
    const s32 size = ring.bufferSize();
    commitCounting(stream, size - 100, 0);
    // Read 1000 samples out so that the beginning of the storage is free.
    mMixer.pull(500);
    ASSERT_EQ(ring.readAvailable(), size - 1100);
    u32 granted = 0;
    void* at = mEngine->streamWriteBuffer(stream, 400, &granted);
    EXPECT_EQ(granted, 200u);
    EXPECT_EQ(at, ring.buffer() + (size - 100) * 2);
    mEngine->commitStreamData(stream, granted);
    at = mEngine->streamWriteBuffer(stream, 400, &granted);
    EXPECT_EQ(granted, 400u);
    EXPECT_EQ(at, ring.buffer());
}

TEST_F(StreamTest, CommitNeverAdvancesPastTheFreeSpace) {
    AudioStream* stream = mEngine->createStream("radio");
    AudioRingBuffer& ring = stream->stream().ring();
    commitCounting(stream, ring.bufferSize() - 10, 0);
    mEngine->commitStreamData(stream, 1000);
    EXPECT_EQ(ring.readAvailable(), ring.bufferSize()) << "a ring told of more than it can hold is full, not wrapped";
    u32 granted = 7;
    EXPECT_EQ(mEngine->streamWriteBuffer(stream, 4, &granted), nullptr);
    EXPECT_EQ(granted, 0u);
}

TEST_F(StreamTest, PausedStreamKeepsItsSamplesAndPlaysThemOnResume) {
    AudioStream* stream = mEngine->createStream("radio");
    commitCounting(stream, 4800, 1);
    mEngine->pauseStream(stream);
    EXPECT_TRUE(silent(100));
    EXPECT_EQ(stream->stream().ring().readAvailable(), 4800);
    mEngine->resumeStream(stream);
    EXPECT_EQ(mMixer.pull(1)[1], 2 / 32768.0f);
}

TEST_F(StreamTest, CreatingAStreamAgainRestartsItsOneVoiceOnTheSameRing) {
    AudioStream* stream = mEngine->createStream("radio");
    kmix::handle first = stream->voice();
    commitCounting(stream, 4800, 1);
    EXPECT_EQ(mEngine->createStream("radio"), stream);
    EXPECT_FALSE(mMixer->isValidVoiceHandle(first));
    EXPECT_TRUE(mMixer->isValidVoiceHandle(stream->voice()));
    EXPECT_EQ(mMixer->activeVoiceCount(), 1u);
    EXPECT_EQ(mMixer.pull(1)[0], 1 / 32768.0f);
}

TEST_F(StreamTest, DestroyStopsTheVoiceAndEmptyOrUnknownNamesDoNothing) {
    AudioStream* stream = mEngine->createStream("radio");
    kmix::handle voice = stream->voice();
    EXPECT_EQ(mEngine->createStream(""), nullptr);
    mEngine->destroyStream("");
    mEngine->destroyStream("tv");
    EXPECT_TRUE(mMixer->isValidVoiceHandle(voice));
    mEngine->destroyStream("radio");
    EXPECT_FALSE(mMixer->isValidVoiceHandle(voice));
    EXPECT_EQ(mMixer->activeVoiceCount(), 0u);
}

TEST_F(StreamTest, MasterVolumeAndPauseAllReachStreamsButMusicAndSoundVolumesDoNot) {
    AudioStream* stream = mEngine->createStream("radio");
    commitCounting(stream, 60000, 1000);
    mEngine->setMusicVolume(0.0f);
    mEngine->setSoundVolume(0.0f);
    EXPECT_EQ(mMixer.pull(300)[2 * 299], (1000 + 2 * 299) / 32768.0f);
    mEngine->pauseAll();
    EXPECT_TRUE(silent(10));
    mEngine->resumeAll();
    mEngine->setMasterVolume(0.0f);
    EXPECT_EQ(mMixer.pull(300)[2 * 299], 0.0f);
}

// One thread produces a counting sequence while another pulls: every sample arrives once and
// in order; only whole blocks of silence (starved waits) may come between.
TEST_F(StreamTest, ProducerAndMixingThreadsPassTheSequenceInOrder) {
    AudioStream* stream = mEngine->createStream("radio");
    const s32 total = 1000000;
    // Values 1..16000 repeat; they stay below half scale, where the mix leaves samples exact.
    auto valueOf = [](s32 index) { return static_cast<s16>(index % 16000 + 1); };
    std::atomic<bool> produced{false};
    std::thread producer([&] {
        s32 index = 0;
        while (index < total) {
            u32 granted = 0;
            s16* at = static_cast<s16*>(mEngine->streamWriteBuffer(stream, std::min(total - index, 3000) * 2, &granted));
            if (!at) {
                std::this_thread::yield();
                continue;
            }
            for (u32 i = 0; i < granted / 2; i++) {
                at[i] = valueOf(index++);
            }
            mEngine->commitStreamData(stream, granted);
        }
        produced.store(true);
    });
    s32 received = 0;
    bool inOrder = true;
    std::thread consumer([&] {
        std::vector<float> block(2 * 1024);
        while (received < total) {
            bool producerDone = produced.load();
            mMixer->mix(block.data(), 1024);
            if (std::all_of(block.begin(), block.end(), [](float s) { return s == 0.0f; })) {
                // With nothing more coming, a silent block stays silent: the tail is shorter
                // than a block, or than what a starved stream waits for.
                if (producerDone) {
                    break;
                }
                std::this_thread::yield();
                continue;
            }
            for (float sample : block) {
                if (received < total && std::lround(sample * 32768.0f) != valueOf(received)) {
                    inOrder = false;
                }
                received++;
            }
        }
    });
    producer.join();
    consumer.join();
    EXPECT_TRUE(produced.load());
    EXPECT_TRUE(inOrder);
    // A tail shorter than a block, or than the 4800 samples a starved stream waits for, stays.
    EXPECT_GE(received + stream->stream().ring().readAvailable(), total);
}
