#pragma once
// AudioEngine: the one audio service. It streams music from compressed files on a single
// music voice, plays sound effects decoded whole into a cache on as many voices as asked,
// and runs raw sample streams fed by a producer. Names go through an alias table and the
// resource lookup. Three volumes (master, music, sound) and two enable flags; the
// application pauses and resumes every voice on suspend and resume. Everything here runs on
// the main thread except the writing and committing of stream data.
#include "app/audio/AudioStream.h"
#include "app/audio/mixer/Mixer.h"
#include "app/audio/mixer/Wav.h"
#include "app/audio/mixer/WavStream.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "foundation/KFUpdatableObject.h"

class KFData;

class AudioEngine : public KFObject, public KFUpdatableObject {
public:
    // A music loop count of this value loops; any other plays once. Sounds loop at −1.
    static constexpr s32 LOOP_FOREVER = 0x7fffffff;

    // The engine on the process's mixer, made and registered with the update loop on first use.
    static AudioEngine* sharedEngine();
    // The shared engine if it was made, else null (nothing is made, no device opened).
    static AudioEngine* existingSharedEngine();
    // An engine on a mixer of the caller's, which must outlive it (not registered anywhere).
    explicit AudioEngine(kmix::Mixer* mixer);
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    virtual void setSoundEnabled(bool enabled);
    virtual bool isSoundEnabled() const;
    virtual void setMusicEnabled(bool enabled);
    virtual bool isMusicEnabled() const;
    virtual void setMasterVolume(float volume);
    virtual float masterVolume() const;
    virtual void setMusicVolume(float volume);
    virtual float musicVolume() const;
    virtual void setSoundVolume(float volume);
    virtual float soundVolume() const;
    // Alias name to file name; the game fills it.
    virtual KFDictionary* aliases();
    virtual void loadSound(const KFString& name);
    virtual void unloadSound(const KFString& name);
    // The full path of the music last started; empty after stopMusic.
    virtual KFString currentMusic() const;
    // Starts the piece (true) unless it plays already. The piece it replaces stays read, so
    // changing back and forth between two reads neither file again.
    virtual bool playMusic(const KFString& name, s32 loopCount, float volume);
    virtual bool playMusic(const KFString& name, s32 loopCount);
    virtual bool playMusic(const KFString& name);
    // Fades the music out over a second.
    virtual bool stopMusic();
    // Lets go of the piece last left, kept read for a change back to it; the next change to it
    // reads its file again.
    virtual void forgetPreviousMusic();
    virtual bool supportsMusicStack() const;
    virtual bool pushMusic(const KFString& name, s32 loopCount, float volume);
    virtual bool popMusic();
    virtual bool playSound(const KFString& name, s32 loopCount, float volume);
    virtual bool playSound(const KFString& name, s32 loopCount);
    virtual bool playSound(const KFString& name);
    virtual bool stopSound(const KFString& name);
    virtual bool stopAllSounds();
    virtual bool pauseMusic();
    virtual bool resumeMusic();
    // The stream of that name, made on first use, with a new voice started for it; the
    // registry owns it (the pointer is not a reference). Null for an empty name.
    virtual AudioStream* createStream(const KFString& name);
    // Producer side, from the main thread or one producer thread.
    virtual void* streamWriteBuffer(AudioStream* stream, u32 bytesWanted, u32* bytesGranted);
    virtual void commitStreamData(AudioStream* stream, u32 bytes);
    virtual void pauseStream(AudioStream* stream);
    virtual void resumeStream(AudioStream* stream);
    virtual void destroyStream(const KFString& name);
    virtual void pauseAll();
    virtual void resumeAll();

    void update(float seconds) override;

    kmix::Mixer* mixer() const { return mMixer; }
    kmix::handle musicVoice() const { return mMusicVoice; }

    ~AudioEngine() override;

private:
    enum Rewrite { KeepExtension, MusicExtension, SoundExtension };

    KFString resolve(const KFString& name, Rewrite rewrite) const;
    kmix::Wav* cachedSound(const KFString& path) const;
    static void reportUndecodedFile(const KFString& path);
    static void reportCutPiece(const KFString& path, const KFData* data);
    void startMusicVoice(s32 loopCount, float volume);
    // The piece's stream: the one read last before, or read now (null when it cannot be).
    KFRef<kmix::WavStream> musicSourceForPath(const KFString& path);

    KFDictionary mAliases;
    float mSoundVolume;
    float mMusicVolume;
    bool mSoundEnabled;
    bool mMusicEnabled;

    kmix::Mixer* mMixer;
    kmix::handle mMusicGroup;
    kmix::handle mSoundGroup;
    KFDictionary mSoundCache;
    KFDictionary mStreams;
    KFString mCurrentMusicPath;
    KFRef<kmix::WavStream> mMusicSource;
    // The file mMusicSource holds, and the piece it replaced with its file.
    KFString mMusicSourcePath;
    KFRef<kmix::WavStream> mPreviousMusicSource;
    KFString mPreviousMusicPath;
    kmix::handle mMusicVoice;
    float mMasterVolume;
};
