// The keepers of the application layer's process-wide state, in the programs of app and above:
// the shared application and its factory, the time of the last second-window toggle, the
// audio engine's aliases and the automatic saves still in flight.
#include "app/KolvexApplication.h"
#include "app/audio/AudioEngine.h"
#include "app/save/SaveManager.h"
#include "support/TestStateKeeper.h"

namespace app_state_keepers {

// The shared application a test stood in for another is dropped and the earlier one set back.
// One first made during a test stays: it is the process's, made on first use.
class ApplicationKeeper : public TestStateKeeper {
public:
    void take() override {
        mTaken = KolvexApplication::existingSharedApplication();
        if (mTaken)
            mTaken->retain();
    }
    void restore() override {
        if (mTaken && KolvexApplication::existingSharedApplication() != mTaken) {
            KolvexApplication* standIn = KolvexApplication::replaceSharedApplication(mTaken);
            if (standIn)
                standIn->release();
        }
        if (mTaken)
            mTaken->release();
        mTaken = nullptr;
    }

private:
    KolvexApplication* mTaken = nullptr;
};

// The aliases as the test found them; an engine first made during the test is left with none, as
// a fresh one holds. The engine is not made here: that would open the audio device for programs
// that never play a sound.
class AudioAliasesKeeper : public TestStateKeeper {
public:
    // Entry by entry: a copy of the dictionary value would share the engine's table.
    void take() override {
        mTaken = KFDictionary();
        if (AudioEngine* engine = AudioEngine::existingSharedEngine())
            mTaken.addEntriesFromDictionary(engine->aliases(), false);
    }
    void restore() override {
        if (AudioEngine* engine = AudioEngine::existingSharedEngine()) {
            KFDictionary* aliases = engine->aliases();
            aliases->removeAllObjects();
            aliases->addEntriesFromDictionary(&mTaken, false);
        }
        mTaken = KFDictionary();
    }

private:
    KFDictionary mTaken;
};

KeepState keepToggleTime(new ValueKeeper<double>(KolvexApplication::lastSecondaryWindowToggleTime,
                                                 KolvexApplication::setLastSecondaryWindowToggleTime));
KeepState keepApplication(new ApplicationKeeper());
// A factory a test installed would make the application of whatever test next asks for one first.
KeepState keepApplicationFactory(new ValueKeeper<KolvexApplicationFactory>(applicationFactory,
                                                                           setApplicationFactory));
KeepState keepAudioAliases(new AudioAliasesKeeper());
// An automatic save a test left on its worker lands (and reports) before the next test starts,
// never in the middle of it.
KeepState keepSavesFinished(new ActionKeeper(nullptr, SaveManager::finishSharedManagerSaves));

} // namespace app_state_keepers
