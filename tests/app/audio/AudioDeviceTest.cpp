// SDL's dummy audio driver for real: its thread mixes while the main thread changes voices,
// deletes sounds and destroys streams under it.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>

#include "app/audio/AudioEngine.h"
#include "foundation/KFUpdateLoop.h"
#include "support/AudioTestSupport.h"
#include "support/FileTestSupport.h"
#include "support/RuntimeTestSupport.h"

namespace {

bool openDummyAudio() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// Other tests mix without a device: SDL's audio is closed again after each test here.
class AudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(openDummyAudio()) << SDL_GetError(); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
};

} // namespace

TEST_F(AudioDeviceTest, DeviceThreadMixesVoicesToTheirEnd) {
    kmix::Mixer* mixer = new kmix::Mixer();
    ASSERT_EQ(mixer->init(), kmix::Mixer::OK);
    EXPECT_TRUE(mixer->hasDevice());
    ConstantSource source(0.125f, 2400);
    kmix::handle voice = mixer->play(source);
    EXPECT_TRUE(mixer->isValidVoiceHandle(voice));
    EXPECT_TRUE(waitUntil([&] { return !mixer->isValidVoiceHandle(voice); }));
    mixer->release();
}

TEST_F(AudioDeviceTest, MainThreadChurnWhileTheDeviceMixesFreesEverythingSafely) {
    TemporaryFolder folder;
    std::string constant = makeWavBytes(22050, 1, 16, 2205, [](u32, u32) { return 0.125f; });
    KFString once = folder.write("once.wav", constant).c_str();
    KFString looped = folder.write("looped.wav", constant).c_str();
    KFString music = folder.write("Music.ogg", makeWavBytes(44100, 2, 16, 4410, [](u32, u32) { return 0.25f; })).c_str();
    // The engine's destructor reaches the shared update loop, made on first use.
    KFUpdateLoop::sharedUpdateLoop();
    u32 baseline = KFObject::liveObjectCount();
    kmix::Mixer* mixer = new kmix::Mixer();
    AudioEngine* engine = new AudioEngine(mixer);
    ASSERT_TRUE(mixer->hasDevice());
    for (int i = 0; i < 10000; i++) {
        engine->playSound(once);
        if (i % 4 == 0) {
            engine->playSound(looped, -1);
        }
        if (i % 3 == 0) {
            engine->stopSound(once);
        }
        if (i % 5 == 0) {
            engine->unloadSound(looped);
        }
        AudioStream* stream = engine->createStream("voice");
        u32 granted = 0;
        void* at = engine->streamWriteBuffer(stream, 4 * 1200, &granted);
        if (at) {
            memset(at, 0x11, granted);
            engine->commitStreamData(stream, granted);
        }
        if (i % 2) {
            engine->destroyStream("voice");
        }
        if (i % 100 == 0) {
            engine->playMusic(music);
        } else if (i % 100 == 50) {
            engine->stopMusic();
            engine->playMusic(once);
        }
    }
    engine->release();
    mixer->release();
    EXPECT_EQ(KFObject::liveObjectCount(), baseline);
}

// Threadsafe style: the child is a fresh run of this program, so its exit runs the static
// teardown of a process that has only this engine.
TEST(AudioDeviceDeathTest, ProcessExitingWithTheDeviceOpenExitsClean) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!openDummyAudio()) {
                _exit(2);
            }
            AudioEngine* engine = AudioEngine::sharedEngine();
            if (!engine->mixer()->hasDevice()) {
                _exit(3);
            }
            engine->createStream("voice");
            engine->playMusic(std::string(KVX_FIXTURE_DIR "/app/audio/sine440-left.ogg").c_str());
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
