/*
 * Plays sounds, music and streams through one mixer and keeps what it has loaded, so that a repeat
 * need not read the file again. resolve turns a name into a path, which is both the key of the
 * sound cache and the identity of a music piece. Sounds are cached until unloaded. Music has one
 * current voice, and the engine holds the current source and the one before it. Streams are kept
 * by name and filled by their callers. The engine borrows the mixer, which must outlive its use.
 */
#include "app/audio/AudioEngine.h"

#include "app/audio/mixer/VorbisDecoder.h"
#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFUpdateLoop.h"

namespace {
AudioEngine* gSharedAudioEngine = nullptr;
} // namespace

AudioEngine* AudioEngine::sharedEngine() {
    // The mixer is torn down at exit, closing the device before its voices are freed; the
    // engine itself lives until the process ends.
    static kmix::Mixer mixer;
    if (!gSharedAudioEngine) {
        gSharedAudioEngine = new AudioEngine(&mixer);
        KFUpdateLoop::sharedUpdateLoop()->addUpdatableObject(gSharedAudioEngine);
    }
    return gSharedAudioEngine;
}

// Null until sharedEngine has been called, so a caller can look for the engine without creating it
// and starting the mixer.
AudioEngine* AudioEngine::existingSharedEngine() {
    return gSharedAudioEngine;
}

AudioEngine::AudioEngine(kmix::Mixer* mixer)
    : mSoundVolume(1.0f), mMusicVolume(1.0f), mSoundEnabled(true), mMusicEnabled(true), mMixer(mixer),
      mMusicGroup(0), mSoundGroup(0), mMusicVoice(0), mMasterVolume(1.0f) {
    // Without an audio device the engine keeps its bookkeeping and nothing is heard.
    mMixer->init(kmix::Mixer::CLIP_ROUNDOFF, kmix::Mixer::AUTO, kmix::Mixer::SAMPLE_RATE, 0, kmix::Mixer::CHANNELS);
    // One group for each kind, so that a volume change or stopAllSounds reaches music or sounds
    // alone.
    mMusicGroup = mMixer->createVoiceGroup();
    mSoundGroup = mMixer->createVoiceGroup();
}

// Checked only when playSound starts a sound; sounds already playing go on.
void AudioEngine::setSoundEnabled(bool enabled) {
    mSoundEnabled = enabled;
}

bool AudioEngine::isSoundEnabled() const {
    return mSoundEnabled;
}

// Checked only in playMusic. The current piece is not stopped, so a caller that wants silence must
// also call stopMusic.
void AudioEngine::setMusicEnabled(bool enabled) {
    mMusicEnabled = enabled;
}

bool AudioEngine::isMusicEnabled() const {
    return mMusicEnabled;
}

void AudioEngine::setMasterVolume(float volume) {
    mMasterVolume = volume;
    mMixer->setGlobalVolume(volume);
}

float AudioEngine::masterVolume() const {
    return mMasterVolume;
}

void AudioEngine::setMusicVolume(float volume) {
    // Kept as well as sent to the group, because a voice started later takes its volume from this
    // field.
    mMusicVolume = volume;
    mMixer->setVolume(mMusicGroup, volume);
}

float AudioEngine::musicVolume() const {
    return mMusicVolume;
}

void AudioEngine::setSoundVolume(float volume) {
    mSoundVolume = volume;
    mMixer->setVolume(mSoundGroup, volume);
}

float AudioEngine::soundVolume() const {
    return mSoundVolume;
}

// The live dictionary: a change takes effect at the next resolve. A sound loaded earlier stays
// cached under the path its old alias gave.
KFDictionary* AudioEngine::aliases() {
    return &mAliases;
}

// The alias is looked up under the name as given, before the extension changes, and is followed
// once only. With MusicExtension "theme.mp3" becomes "theme.ogg" while "theme.wav" stays as it is;
// SoundExtension gives any name "wav". A path that is not absolute after that is looked up among
// the resources.
KFString AudioEngine::resolve(const KFString& name, Rewrite rewrite) const {
    if (name.length() == 0) {
        return KFString();
    }
    KFString path = name;
    KFObject* alias = mAliases.objectForKey(name);
    if (alias && alias->objectType() == KFObjectTypeString) {
        path = *static_cast<KFString*>(alias);
    }
    if (rewrite == MusicExtension && path.pathExtension().isEqualToCString("mp3")) {
        path = path.stringByDeletingPathExtension().stringByAppendingPathExtension("ogg");
    } else if (rewrite == SoundExtension) {
        path = path.stringByDeletingPathExtension().stringByAppendingPathExtension("wav");
    }
    if (!path.isAbsolutePath("/")) {
        path = KFEnvironment::sharedEnvironment()->pathForResource(path);
    }
    return path;
}

// A sound or piece read whole that does not decode (cut, noise, another kind of file): named to
// the file system's listeners, who tell the player, rather than left silent.
void AudioEngine::reportUndecodedFile(const KFString& path) {
    KFFileSystem::sharedFileSystem()->reportFailure(path, KFFileSystemErrorCorruptFile, false, 0, nullptr, false);
}

// An Ogg piece that decodes but was cut short plays what is left, and is named.
void AudioEngine::reportCutPiece(const KFString& path, const KFData* data) {
    const u8* bytes = static_cast<const u8*>(data->bytes());
    if (kmix::VorbisDecoder::looksLikeOgg(bytes, data->length()) && !kmix::VorbisDecoder::endsWhole(bytes, data->length())) {
        reportUndecodedFile(path);
    }
}

// The pointer is borrowed: the cache holds the reference, so it is good only until the sound is
// unloaded or replaced.
kmix::Wav* AudioEngine::cachedSound(const KFString& path) const {
    KFObject* entry = mSoundCache.objectForKey(path);
    return static_cast<kmix::Wav*>(entry);
}

void AudioEngine::loadSound(const KFString& name) {
    KFString path = resolve(name, KeepExtension);
    if (path.length() == 0) {
        return;
    }
    auto data = KFRef<KFData>::adopt(KFData::dataWithContentsOfFile(path));
    if (!data) {
        return;
    }
    auto wav = KFRef<kmix::Wav>::adopt(new kmix::Wav());
    s32 result = wav->loadMem(static_cast<const u8*>(data->bytes()), data->length());
    // The cut check reads the file's bytes, so it has to run before data is reset.
    if (result == kmix::AudioSource::LOAD_OK) {
        reportCutPiece(path, data);
    }
    data.reset();
    if (result != kmix::AudioSource::LOAD_OK) {
        reportUndecodedFile(path);
        return;
    }
    // Reached only after a successful decode, so a failed reload leaves the older sound usable.
    // Going through unloadSound stops voices still playing the old Wav before the new one takes
    // its key.
    unloadSound(name);
    mSoundCache.setObjectForKey(wav, path);
}

void AudioEngine::unloadSound(const KFString& name) {
    KFString path = resolve(name, KeepExtension);
    kmix::Wav* wav = path.length() ? cachedSound(path) : nullptr;
    if (!wav) {
        return;
    }
    mMixer->stopAudioSource(*wav);
    // The Wav hands its samples to the mixer, which frees them once no voice can read them.
    mSoundCache.removeObjectForKey(path);
}

KFString AudioEngine::currentMusic() const {
    return mCurrentMusicPath;
}

// Returns true only when a piece is started as a change of music. False covers an empty name,
// music switched off, an unreadable file, and also a piece that is already current, even when its
// voice is started again.
bool AudioEngine::playMusic(const KFString& name, s32 loopCount, float volume) {
    KFString path = resolve(name, MusicExtension);
    if (path.length() == 0 || !mMusicEnabled) {
        return false;
    }
    if (mCurrentMusicPath.length() && path.isEqualToString(mCurrentMusicPath)) {
        // The piece goes on where it is. A voice that has ended (a piece played once) counts
        // as none, so asking again plays the piece once more.
        if (!mMixer->isValidVoiceHandle(mMusicVoice)) {
            startMusicVoice(loopCount, volume);
        }
        // A repeated request can change the volume of the running piece, but its loopCount counts
        // only when the voice was started anew above.
        mMixer->setVolume(mMusicVoice, mMusicVolume * volume);
        return false;
    }
    // Comes before the new file is read, so if that fails the old piece still fades out and no
    // piece is current.
    stopMusic();
    KFRef<kmix::WavStream> source = musicSourceForPath(path);
    if (!source) {
        return false;
    }
    if (mMusicSource) {
        // Cuts short the fade stopMusic began.
        mMixer->stopAudioSource(*mMusicSource);
    }
    // Example: after A and then B, B is current and A is previous. Asking for A takes it back from
    // the previous place and puts B there, with no file read. Asking for C instead makes B
    // previous and lets A go.
    if (mMusicSource && source.get() != mMusicSource.get()) {
        // The piece left stays read for a change back.
        mPreviousMusicSource = mMusicSource;
        mPreviousMusicPath = mMusicSourcePath;
    }
    mMusicSource = std::move(source);
    mMusicSourcePath = path;
    startMusicVoice(loopCount, volume);
    mCurrentMusicPath = path;
    return true;
}

KFRef<kmix::WavStream> AudioEngine::musicSourceForPath(const KFString& path) {
    if (mMusicSource && path.isEqualToString(mMusicSourcePath)) {
        return mMusicSource;
    }
    if (mPreviousMusicSource && path.isEqualToString(mPreviousMusicPath)) {
        // The source is moved out rather than shared, which empties the place for the piece
        // playMusic is about to leave.
        mPreviousMusicPath = KFString();
        return std::move(mPreviousMusicSource);
    }
    auto data = KFRef<KFData>::adopt(KFData::dataWithContentsOfFile(path));
    // An unreadable file gives null and playMusic fails. A file that is read but does not decode
    // still gives a source, so it becomes the current piece and is not read again at each request.
    if (!data) {
        return nullptr;
    }
    auto source = KFRef<kmix::WavStream>::adopt(new kmix::WavStream());
    // A piece that does not decode plays as silence, named.
    if (source->loadMem(static_cast<const u8*>(data->bytes()), data->length()) != kmix::AudioSource::LOAD_OK) {
        reportUndecodedFile(path);
    } else {
        reportCutPiece(path, data);
    }
    return source;
}

bool AudioEngine::playMusic(const KFString& name, s32 loopCount) {
    return playMusic(name, loopCount, 1.0f);
}

bool AudioEngine::playMusic(const KFString& name) {
    return playMusic(name, LOOP_FOREVER, 1.0f);
}

// mMusicSource must be set first. The two volumes multiply: a music volume of 0.5 and a piece
// volume of 0.8 start the voice at 0.4. Only LOOP_FOREVER loops; any other count plays the piece
// once.
void AudioEngine::startMusicVoice(s32 loopCount, float volume) {
    mMusicVoice = mMixer->play(*mMusicSource, mMusicVolume * volume);
    mMixer->addVoiceToGroup(mMusicGroup, mMusicVoice);
    mMixer->setLooping(mMusicVoice, loopCount == LOOP_FOREVER);
}

bool AudioEngine::stopMusic() {
    // Cleared at once although the voice is still fading, so asking for the same piece again
    // starts it afresh instead of taking the already playing branch. mMusicSource is kept, which
    // spares that restart a file read.
    mCurrentMusicPath = KFString();
    if (mMusicVoice) {
        // The stop and the fade span the same time, so the voice ends as it reaches silence.
        // Zeroing the handle then puts the fading voice out of reach of pauseMusic and
        // resumeMusic.
        mMixer->scheduleStop(mMusicVoice, 1.0);
        mMixer->fadeVolume(mMusicVoice, 0.0f, 1.0);
        mMusicVoice = 0;
    }
    return true;
}

// Leaves the current piece alone; a change back to the forgotten one reads its file again.
void AudioEngine::forgetPreviousMusic() {
    // The piece left was stopped when the next began: no voice plays it any more.
    mPreviousMusicSource.reset();
    mPreviousMusicPath = KFString();
}

bool AudioEngine::supportsMusicStack() const {
    return false;
}

bool AudioEngine::pushMusic(const KFString&, s32, float) {
    return false;
}

bool AudioEngine::popMusic() {
    return false;
}

bool AudioEngine::playSound(const KFString& name, s32 loopCount, float volume) {
    KFString path = resolve(name, KeepExtension);
    if (path.length() == 0 || !mSoundEnabled) {
        return false;
    }
    kmix::Wav* wav = cachedSound(path);
    if (!wav) {
        // The first play reads and decodes the file within this call; loadSound called ahead
        // avoids that delay. A failure is not remembered, so each later play tries the file again.
        loadSound(name);
        wav = cachedSound(path);
        if (!wav) {
            return false;
        }
    }
    kmix::handle voice = mMixer->play(*wav, mSoundVolume * volume);
    mMixer->addVoiceToGroup(mSoundGroup, voice);
    // Only -1 loops; any other count plays the sound once.
    mMixer->setLooping(voice, loopCount == -1);
    return true;
}

bool AudioEngine::playSound(const KFString& name, s32 loopCount) {
    return playSound(name, loopCount, 1.0f);
}

bool AudioEngine::playSound(const KFString& name) {
    return playSound(name, 0, 1.0f);
}

bool AudioEngine::stopSound(const KFString& name) {
    KFString path = resolve(name, SoundExtension);
    kmix::Wav* wav = path.length() ? cachedSound(path) : nullptr;
    if (!wav) {
        return false;
    }
    mMixer->stopAudioSource(*wav);
    return true;
}

// Stops the voices but leaves the cache filled. Music and streams are not in this group and play
// on.
bool AudioEngine::stopAllSounds() {
    mMixer->stop(mSoundGroup);
    return true;
}

bool AudioEngine::pauseMusic() {
    if (!mMixer->isValidVoiceHandle(mMusicVoice)) {
        return false;
    }
    mMixer->setPause(mMusicVoice, true);
    return true;
}

bool AudioEngine::resumeMusic() {
    if (!mMixer->isValidVoiceHandle(mMusicVoice)) {
        return false;
    }
    mMixer->setPause(mMusicVoice, false);
    return true;
}

// The same name gives the same stream, held by mStreams until destroyStream. Its voice joins
// neither group, so the sound and music volumes do not touch it.
AudioStream* AudioEngine::createStream(const KFString& name) {
    if (name.length() == 0) {
        return nullptr;
    }
    AudioStream* stream = static_cast<AudioStream*>(mStreams.objectForKey(name));
    if (!stream) {
        auto made = KFRef<AudioStream>::adopt(new AudioStream());
        mStreams.setObjectForKey(made, name);
        stream = made;
    }
    // The stream allows one voice: a second start stops the first and reads the same ring.
    stream->setVoice(mMixer->play(stream->stream(), -1.0f));
    return stream;
}

// First half of a write: the caller fills up to bytesGranted bytes, then passes the number written
// to commitStreamData.
void* AudioEngine::streamWriteBuffer(AudioStream* stream, u32 bytesWanted, u32* bytesGranted) {
    if (!stream) {
        *bytesGranted = 0;
        return nullptr;
    }
    return stream->stream().writeBuffer(bytesWanted, bytesGranted);
}

void AudioEngine::commitStreamData(AudioStream* stream, u32 bytes) {
    if (stream) {
        stream->stream().commitWrite(bytes);
    }
}

void AudioEngine::pauseStream(AudioStream* stream) {
    if (stream) {
        // The pause is set on the stream itself, not on its mixer voice as pauseMusic does.
        stream->stream().setPaused(true);
    }
}

void AudioEngine::resumeStream(AudioStream* stream) {
    if (stream) {
        stream->stream().setPaused(false);
    }
}

void AudioEngine::destroyStream(const KFString& name) {
    if (name.length() == 0) {
        return;
    }
    AudioStream* stream = static_cast<AudioStream*>(mStreams.objectForKey(name));
    if (!stream) {
        return;
    }
    // The voice is stopped first, since removing the entry may free the stream it reads. A pointer
    // from createStream must not be used afterwards unless the caller holds its own reference.
    mMixer->stopAudioSource(stream->stream());
    mStreams.removeObjectForKey(name);
}

void AudioEngine::pauseAll() {
    mMixer->setPauseAll(true);
}

void AudioEngine::resumeAll() {
    mMixer->setPauseAll(false);
}

// Empty, as no work is needed per frame, though sharedEngine registers the engine with the update
// loop.
void AudioEngine::update(float) {}

AudioEngine::~AudioEngine() {
    KFUpdateLoop::sharedUpdateLoop()->removeUpdatableObject(this);
    mStreams.removeAllObjects();
    mSoundCache.removeAllObjects();
    mMusicSource.reset();
    mPreviousMusicSource.reset();
}
