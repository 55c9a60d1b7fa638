// The audio engine on a mixer without a device: names, music, sounds, volumes and pausing,
// heard by pulling blocks. Sounds are constant-valued WAVs, so every output sample tells
// which voices play and at what gain.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/audio/AudioEngine.h"
#include "foundation/KFEnvironment.h"
#include "support/AudioTestSupport.h"
#include "support/FileTestSupport.h"

namespace {

// Drives an engine through its public calls and judges the result by the mixed samples, the
// mixer's voice count and the return values. Time moves only when a test pulls frames, so voices,
// ramps and fades advance by exactly the number pulled, and consecutive pulls continue from one
// another. Each test has its own folder, mixer and engine: the write helpers fill the folder, the
// engine plays from it, and leftAfter and silentFor listen to the mixer. Levels differ between
// files, so a sum such as 0.125 + 0.0625 = 0.1875 tells which voices sound together.
class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override { mEngine = new AudioEngine(mMixer.get()); }
    // Runs before the fixture's members are destroyed, so the engine lets go while mMixer still
    // exists.
    void TearDown() override { mEngine->release(); }

    // A WAV of `frames` frames (48 kHz mono) of one value; returns its full path.
    KFString writeWav(const std::string& name, float value, u32 frames = 48000) {
        // The bytes are WAV whatever extension the name has; tests also write .ogg names this way
        // and the music plays. The default 48000 frames last one second.
        return mFolder.write(name, makeWavBytes(48000, 1, 16, frames, [=](u32, u32) { return value; })).c_str();
    }
    // A WAV whose frame i holds (i + 1) / 32768, so a sample tells the position played.
    KFString writeCountingWav(const std::string& name, u32 frames) {
        // Counting from 1 keeps the first frame apart from silence. Keep frames below 32768, since
        // frame 32767 would hold 1.0, one step past the largest 16-bit sample.
        return mFolder.write(name, makeWavBytes(48000, 1, 16, frames, [](u32 i, u32) { return (i + 1) / 32768.0f; }))
            .c_str();
    }
    // Writes nothing, so a test can name a file that is absent, such as missing.wav.
    KFString path(const std::string& name) { return mFolder.file(name).c_str(); }

    // Output is interleaved stereo, so the last left sample of 10 frames is at index 18. Needs at
    // least one frame: with 0 the unsigned index would wrap.
    float leftAfter(u32 frames) { return mMixer.pull(frames)[2 * (frames - 1)]; }
    // Both channels must be exactly zero, and the frames checked are used up like those of any
    // other pull.
    bool silentFor(u32 frames) {
        std::vector<float> out = mMixer.pull(frames);
        return std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; });
    }

    TemporaryFolder mFolder;
    PulledMixer mMixer;
    AudioEngine* mEngine = nullptr;
};

} // namespace

TEST_F(AudioEngineTest, MusicNamesEndingInMp3OpenTheOggOfTheSameName) {
    writeWav("Opening.ogg", 0.0625f);
    struct Case {
        std::string name;
        bool plays;
        const char* current;
    };
    // The .MP3 row fails because the rewrite to .ogg is case-sensitive. The alias row leads to the
    // .mp3 path, so aliases are resolved before the extension is rewritten.
    const Case cases[] = {
        {mFolder.file("Opening.mp3"), true, "Opening.ogg"},
        {mFolder.file("Opening.ogg"), true, "Opening.ogg"},
        {mFolder.file("Opening.MP3"), false, ""},
        {"OpeningAlias", true, "Opening.ogg"},
    };
    mEngine->aliases()->setStringForKey(path("Opening.mp3"), "OpeningAlias");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asking again for the current piece returns false, so without this stop the second row
        // would fail after the first.
        mEngine->stopMusic();
        EXPECT_EQ(mEngine->playMusic(c.name.c_str()), c.plays);
        EXPECT_TRUE(mEngine->currentMusic().isEqualToString(c.current[0] ? path(c.current) : KFString()));
    }
}

TEST_F(AudioEngineTest, RelativeNamesResolveThroughTheResourceSearchPaths) {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    // The environment is shared by the whole process, so its paths are kept here and put back at
    // the end. The checks between are EXPECTs, which do not return early and skip that.
    KFArray saved = environment->searchPaths();
    environment->addSearchPath(mFolder.path().c_str());
    writeWav("Theme.ogg", 0.0625f);
    writeWav("click.wav", 0.125f);
    EXPECT_TRUE(mEngine->playMusic("Theme.mp3"));
    EXPECT_TRUE(mEngine->currentMusic().isEqualToString(path("Theme.ogg")));
    EXPECT_TRUE(mEngine->playSound("click.wav"));
    // 0.0625 of music plus 0.125 of sound: both relative names were found and both voices play.
    EXPECT_FLOAT_EQ(leftAfter(10), 0.1875f);
    environment->removeAllSearchPaths();
    for (u32 i = 0; i < saved.count(); i++) {
        environment->addSearchPath(*static_cast<KFString*>(saved.objectAtIndex(i)));
    }
}

TEST_F(AudioEngineTest, AskingForThePlayingPieceKeepsItGoingAtTheNewVolume) {
    KFString piece = writeCountingWav("Town.ogg", 20000);
    ASSERT_TRUE(mEngine->playMusic(piece));
    kmix::handle voice = mEngine->musicVoice();
    mMixer.pull(1000);
    // False means that no new piece started, yet the volume passed is still applied to the running
    // voice.
    EXPECT_FALSE(mEngine->playMusic(piece, AudioEngine::LOOP_FOREVER, 0.5f));
    EXPECT_EQ(mEngine->musicVoice(), voice);
    // Frame 1999 of the piece, at half volume once the 256-frame ramp is over.
    EXPECT_FLOAT_EQ(leftAfter(1000), 0.5f * 2000 / 32768.0f);
}

TEST_F(AudioEngineTest, AfterStopMusicTheSamePieceStartsFromTheBeginning) {
    KFString piece = writeCountingWav("Town.ogg", 20000);
    ASSERT_TRUE(mEngine->playMusic(piece));
    mMixer.pull(1000);
    EXPECT_TRUE(mEngine->stopMusic());
    // The name and voice are cleared at once, although the old voice is still fading. That is why
    // the next request counts as a new piece.
    EXPECT_EQ(mEngine->currentMusic().length(), 0u);
    EXPECT_EQ(mEngine->musicVoice(), 0u);
    EXPECT_TRUE(mEngine->playMusic(piece));
    // The fading voice of the old source is cut when the new one starts.
    EXPECT_FLOAT_EQ(mMixer.pull(1)[0], 1 / 32768.0f);
}

// A script may change the music back and forth many times a frame: the piece just left is
// kept read, so a change back reads no file (here the file is gone by then) and starts it
// from its beginning; a third piece is read and the oldest let go.
TEST_F(AudioEngineTest, ChangingBackToThePieceJustLeftReadsItNoMore) {
    KFString town = writeWav("Town.ogg", 0.125f);
    KFString cave = writeWav("Cave.ogg", 0.25f);
    KFString field = writeWav("Field.ogg", 0.0625f);
    ASSERT_TRUE(mEngine->playMusic(town));
    ASSERT_TRUE(mEngine->playMusic(cave));
    ASSERT_EQ(std::remove(mFolder.file("Town.ogg").c_str()), 0);
    ASSERT_EQ(std::remove(mFolder.file("Cave.ogg").c_str()), 0);
    for (int change = 0; change < 100; change++) {
        SCOPED_TRACE(change);
        KFString piece = change % 2 ? cave : town;
        ASSERT_TRUE(mEngine->playMusic(piece));
        EXPECT_TRUE(mEngine->currentMusic().isEqualToString(piece));
        // The new voice alone, past its ramp: the one it replaced is cut.
        EXPECT_FLOAT_EQ(leftAfter(300), change % 2 ? 0.25f : 0.125f);
    }
    // The loop ends on cave (change 99 is odd), so reading field keeps cave as the piece just left
    // and lets town go.
    ASSERT_TRUE(mEngine->playMusic(field));
    EXPECT_TRUE(mEngine->playMusic(cave)) << "the piece just left";
    EXPECT_FALSE(mEngine->playMusic(town)) << "two pieces back: read again, and its file is gone";
}

TEST_F(AudioEngineTest, APiecePlayedOnceThatEndedPlaysAgainWhenAskedFor) {
    KFString piece = writeWav("Fanfare.ogg", 0.125f, 1000);
    ASSERT_TRUE(mEngine->playMusic(piece, 0));
    mMixer.pull(2000);
    // The voice has run out after 1000 frames, but the engine still holds the piece as current,
    // which decides the result of the next call.
    EXPECT_FALSE(mMixer->isValidVoiceHandle(mEngine->musicVoice()));
    // The return value tells whether the piece changed, not whether anything was started: this
    // call gives false and still starts a new voice, heard on the next line.
    EXPECT_FALSE(mEngine->playMusic(piece, 0)) << "the same piece is not a new piece";
    EXPECT_FLOAT_EQ(leftAfter(10), 0.125f);
    EXPECT_TRUE(mEngine->currentMusic().isEqualToString(piece));
}

TEST_F(AudioEngineTest, LoopCountsOfMusicAndSounds) {
    KFString shortPiece = writeWav("Short.ogg", 0.125f, 1000);
    KFString shortSound = writeWav("short.wav", 0.125f, 1000);
    struct Case {
        bool music;
        s32 loopCount;
        bool loops;
    };
    // Only the negative counts and LOOP_FOREVER repeat; a positive count plays once, just as 0
    // does.
    const Case cases[] = {{true, AudioEngine::LOOP_FOREVER, true}, {true, 0, false}, {true, 1, false},
                          {true, 5, false},                        {false, -1, true}, {false, 0, false},
                          {false, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.music ? "music " : "sound ") << c.loopCount);
        mEngine->stopMusic();
        mEngine->stopAllSounds();
        // Stopped music fades for 48000 frames, so pulling 50000 keeps the previous case out of
        // the next measurement.
        mMixer.pull(50000);
        if (c.music) {
            ASSERT_TRUE(mEngine->playMusic(shortPiece, c.loopCount));
        } else {
            ASSERT_TRUE(mEngine->playSound(shortSound, c.loopCount));
        }
        // Frame 2499 lies in the third pass of a 1000-frame file. Five repeats would still sound
        // there, so silence shows that the count 5 is not used as a number of repeats.
        EXPECT_EQ(leftAfter(2500), c.loops ? 0.125f : 0.0f);
    }
}

TEST_F(AudioEngineTest, SwitchingPiecesCutsTheFirstWhileStopMusicFadesOverOneSecond) {
    KFString first = writeWav("First.ogg", 0.125f);
    KFString second = writeWav("Second.ogg", 0.0625f);
    ASSERT_TRUE(mEngine->playMusic(first));
    mMixer.pull(100);
    ASSERT_TRUE(mEngine->playMusic(second));
    // Overlapping voices would give 0.1875 on this very first frame.
    EXPECT_FLOAT_EQ(mMixer.pull(1)[0], 0.0625f);
    mEngine->stopMusic();
    // One frame more than a second, to see both sides of the end. The fade is linear: half of
    // 0.0625 is left at frame 24000, a little at 47999 and nothing at 48000.
    std::vector<float> fade = mMixer.pull(48001);
    EXPECT_FLOAT_EQ(fade[2 * 24000], 0.03125f);
    EXPECT_GT(fade[2 * 47999], 0.0f);
    EXPECT_EQ(fade[2 * 48000], 0.0f);
    EXPECT_EQ(mMixer->activeVoiceCount(), 0u);
}

TEST_F(AudioEngineTest, MusicVolumeSetsThePlayingVoiceExactly) {
    KFString piece = writeWav("Town.ogg", 0.25f);
    ASSERT_TRUE(mEngine->playMusic(piece, AudioEngine::LOOP_FOREVER, 0.8f));
    EXPECT_FLOAT_EQ(leftAfter(10), 0.25f * 0.8f);
    mEngine->setMusicVolume(0.5f);
    // The new volume replaces the 0.8 instead of multiplying it, which would give 0.1. A playing
    // voice ramps to its volume, hence 300 frames here, while a fresh one is at its level within
    // 10.
    EXPECT_FLOAT_EQ(leftAfter(300), 0.25f * 0.5f);
    EXPECT_EQ(mEngine->musicVolume(), 0.5f);
    // A later piece starts at the stored volume times the one asked for.
    KFString other = writeWav("Other.ogg", 0.25f);
    ASSERT_TRUE(mEngine->playMusic(other, AudioEngine::LOOP_FOREVER, 0.5f));
    EXPECT_FLOAT_EQ(leftAfter(10), 0.25f * 0.25f);
}

TEST_F(AudioEngineTest, TheSameSoundTwiceInOneStepPlaysOnTwoVoices) {
    KFString sound = writeWav("hit.wav", 0.0625f);
    mEngine->setSoundVolume(0.5f);
    EXPECT_TRUE(mEngine->playSound(sound));
    EXPECT_TRUE(mEngine->playSound(sound, 0, 2.0f));
    EXPECT_EQ(mMixer->activeVoiceCount(), 2u);
    // The gain of each call multiplies the sound volume: 0.5 for the first voice, 2.0 * 0.5 = 1.0
    // for the second, 0.09375 together.
    EXPECT_FLOAT_EQ(leftAfter(10), 0.0625f * 0.5f + 0.0625f * 1.0f);
}

TEST_F(AudioEngineTest, PauseMusicNeedsAVoiceAndResumeAllUnpausesIt) {
    EXPECT_FALSE(mEngine->pauseMusic());
    EXPECT_FALSE(mEngine->resumeMusic());
    ASSERT_TRUE(mEngine->playMusic(writeWav("Town.ogg", 0.125f)));
    EXPECT_TRUE(mEngine->pauseMusic());
    EXPECT_TRUE(silentFor(100));
    mEngine->pauseAll();
    // Also lifts the pause made by pauseMusic before pauseAll; the earlier pause is not restored.
    mEngine->resumeAll();
    EXPECT_FLOAT_EQ(leftAfter(10), 0.125f);
}

TEST_F(AudioEngineTest, MissingFilesAndUndecodableSoundsFailEveryCall) {
    mEngine->aliases()->setStringForKey(path("missing.wav"), "Boom");
    mFolder.write("broken.wav", "RIFF....WAVEjunk");
    // Repeated so that a first failure cannot leave something behind that makes a later call
    // succeed.
    for (int i = 0; i < 3; i++) {
        EXPECT_FALSE(mEngine->playSound("Boom"));
        EXPECT_FALSE(mEngine->playSound(path("broken.wav")));
        EXPECT_FALSE(mEngine->playMusic("Boom"));
    }
    EXPECT_FALSE(mEngine->stopSound("Boom"));
    EXPECT_EQ(mMixer->activeVoiceCount(), 0u);
}

TEST_F(AudioEngineTest, UndecodableMusicPlaysSilenceAsTheCurrentPiece) {
    KFString piece = mFolder.write("Noise.ogg", "OggS but nothing else").c_str();
    // Unlike broken.wav with playSound, music that cannot be decoded is accepted and becomes the
    // current piece, so true does not promise anything audible.
    EXPECT_TRUE(mEngine->playMusic(piece));
    EXPECT_TRUE(mEngine->currentMusic().isEqualToString(piece));
    EXPECT_TRUE(silentFor(1000));
}

TEST_F(AudioEngineTest, DisabledMusicAndSoundsPlayNothingAndLeaveWhatPlays) {
    KFString piece = writeWav("Town.ogg", 0.125f);
    KFString sound = writeWav("hit.wav", 0.0625f);
    ASSERT_TRUE(mEngine->playMusic(piece));
    // Disabling refuses new requests only; the voice already playing is left alone.
    mEngine->setMusicEnabled(false);
    mEngine->setSoundEnabled(false);
    EXPECT_FALSE(mEngine->isMusicEnabled());
    EXPECT_FALSE(mEngine->isSoundEnabled());
    EXPECT_FALSE(mEngine->playMusic(writeWav("Other.ogg", 0.1875f)));
    EXPECT_FALSE(mEngine->playSound(sound));
    EXPECT_TRUE(mEngine->currentMusic().isEqualToString(piece));
    // Town alone: Other would bring 0.1875, and the sound would add 0.0625.
    EXPECT_FLOAT_EQ(leftAfter(10), 0.125f);
}

TEST_F(AudioEngineTest, StopSoundRewritesToWavAndKeepsTheSoundCached) {
    KFString sound = writeWav("step.wav", 0.0625f);
    ASSERT_TRUE(mEngine->playSound(sound));
    // The name's extension is replaced by .wav, and the call below without an extension gets one
    // added, so both reach step.wav.
    EXPECT_TRUE(mEngine->stopSound(path("step.mp3")));
    EXPECT_TRUE(silentFor(10));
    ASSERT_TRUE(mEngine->playSound(sound));
    EXPECT_TRUE(mEngine->stopSound(path("step")));
    EXPECT_FALSE(mEngine->stopSound(path("jump")));
    EXPECT_FALSE(mEngine->stopSound(""));
    // Still cached: playing needs no file any more.
    removeTree(mFolder.file("step.wav"));
    EXPECT_TRUE(mEngine->playSound(sound));
}

TEST_F(AudioEngineTest, UnloadSoundStopsItAndTheNextPlayReadsTheFileAgain) {
    KFString sound = writeWav("step.wav", 0.0625f);
    ASSERT_TRUE(mEngine->playSound(sound, -1));
    mEngine->unloadSound(sound);
    EXPECT_TRUE(silentFor(10));
    // Same name, new level: 0.0625 would mean the old cached data is still played, 0.1875 that the
    // file was read again.
    writeWav("step.wav", 0.1875f);
    ASSERT_TRUE(mEngine->playSound(sound));
    EXPECT_FLOAT_EQ(leftAfter(10), 0.1875f);
}

TEST_F(AudioEngineTest, LoadSoundReplacesTheCachedSoundAndStopsItsVoices) {
    KFString sound = writeWav("step.wav", 0.0625f);
    ASSERT_TRUE(mEngine->playSound(sound, -1));
    writeWav("step.wav", 0.1875f);
    mEngine->loadSound(sound);
    // Checked without pulling, so the looping voice must be gone as soon as loadSound returns.
    EXPECT_EQ(mMixer->activeVoiceCount(), 0u);
    ASSERT_TRUE(mEngine->playSound(sound));
    EXPECT_FLOAT_EQ(leftAfter(10), 0.1875f);
}

TEST_F(AudioEngineTest, StopAllSoundsLeavesTheMusic) {
    ASSERT_TRUE(mEngine->playMusic(writeWav("Town.ogg", 0.125f)));
    ASSERT_TRUE(mEngine->playSound(writeWav("a.wav", 0.0625f), -1));
    ASSERT_TRUE(mEngine->playSound(writeWav("b.wav", 0.0625f)));
    EXPECT_TRUE(mEngine->stopAllSounds());
    EXPECT_FLOAT_EQ(leftAfter(10), 0.125f);
    EXPECT_EQ(mMixer->activeVoiceCount(), 1u);
}

TEST_F(AudioEngineTest, MasterVolumeScalesEverythingAndIsKept) {
    ASSERT_TRUE(mEngine->playMusic(writeWav("Town.ogg", 0.125f)));
    ASSERT_TRUE(mEngine->playSound(writeWav("a.wav", 0.0625f)));
    mEngine->setMasterVolume(0.0f);
    EXPECT_EQ(mEngine->masterVolume(), 0.0f);
    EXPECT_EQ(leftAfter(300), 0.0f);
    mEngine->setMasterVolume(1.0f);
    // Both voices kept running at master volume zero, so their full sum of 0.1875 comes back
    // without playing anything again.
    EXPECT_FLOAT_EQ(leftAfter(300), 0.1875f);
}

TEST_F(AudioEngineTest, EmptyNamesAndTheMusicStackDoNothing) {
    EXPECT_FALSE(mEngine->playMusic(""));
    EXPECT_FALSE(mEngine->playSound(""));
    mEngine->loadSound("");
    mEngine->unloadSound("");
    // The stack calls exist but report failure, and pushMusic starts no voice.
    EXPECT_FALSE(mEngine->supportsMusicStack());
    EXPECT_FALSE(mEngine->pushMusic("Town", 0, 1.0f));
    EXPECT_FALSE(mEngine->popMusic());
    EXPECT_EQ(mMixer->activeVoiceCount(), 0u);
}
