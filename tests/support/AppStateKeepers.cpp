// The keepers of the application layer's process-wide state, in the programs of app and above:
// the alerts waiting in the shared application's queue, the completions waiting on the main
// queue, the game service's work in flight and what it holds, the shared application and its
// factory, the time of the last second-window toggle, the current external display, the audio
// engine's aliases and the piece of music it keeps read for a change back, the automatic saves
// still in flight and the save files, the shared focus indicator, and the file system's listeners.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/KolvexApplication.h"
#include "app/ScorePlatform_GameCenter.h"
#include "app/audio/AudioEngine.h"
#include "app/input/FocusView.h"
#include "app/platform/ExternalDisplay.h"
#include "app/platform/LocalGameService.h"
#include "app/platform/MainQueue.h"
#include "app/platform/ScreenNotificationCenter.h"
#include "app/save/SaveManager.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFTask.h"
#include "support/ContainerTestSupport.h"
#include "support/FileTestSupport.h"
#include "support/SignInTestSupport.h"
#include "support/TestStateKeeper.h"

namespace app_state_keepers {

// The alerts waiting in the shared application's queue are let go as a test ends: that
// application outlives the test, and every application hears every file-system failure, so the
// failures of a test's own application, its scripts and its missing files would wait there for a
// later test, which finds the queue full (no new alert queues past its cap) or counts them as
// its own. Every way in (a failed read or write, a damaged file, the score platform) passes the
// one queue this empties. Registered before the main queue's keeper, so run after it: a
// completion it runs may queue an alert.
void dropTheSharedApplicationsAlerts() {
    if (KolvexApplication* application = KolvexApplication::existingSharedApplication())
        application->dropQueuedAlerts();
}
KeepState keepAlertQueue(new ActionKeeper(nullptr, dropTheSharedApplicationsAlerts));

// Completions a test's workers posted to the main queue (a game service's answers, which a
// service let go of as it went answers on its way out) run as the test ends: left for a later
// test's steps, they would free what this test made inside that test's count of live objects,
// and call back into listeners that are gone. Registered early, so run late, after the other
// keepers (but the alert queue's) have let go of what may still post.
void runTheMainQueue() {
    MainQueue* queue = MainQueue::sharedQueue();
    // A completion may post another; a queue that keeps posting is not waited for forever.
    for (int round = 0; round < 64 && queue->pendingCount() > 0; round++)
        queue->runPending();
}
KeepState keepMainQueueRun(new ActionKeeper(nullptr, runTheMainQueue));

// The game service's work a test started, and what the service holds. An unlock reports to the
// service and downloads its list again, as tasks that step on with the game: left running, the
// download's answer lands in a later test's steps and unlocks there again what this test's
// settings held (put back by then), and its achievement pops up over that test's screens. Any
// later download would do the same with what the service kept. So the work is finished as the
// test ends, before the main queue is run, and the service's file is put back as the test found
// it; a service that held what the test reported is let go, to read the file again when next
// asked. The player's sign-in belongs to the service it was made over (the service answers only
// the first handler it is given): a sign-in the test found is made again over the new service and
// its answer waited for, so the next test finds the player signed in, as this one did, and not a
// sign-in whose answer can never come.
class GameServiceKeeper : public TestStateKeeper {
public:
    void take() override {
        mPresent = pathExists(servicePath());
        mTaken = mPresent ? readWholeFile(servicePath()) : std::string();
    }
    void restore() override {
        settleWork();
        bool present = pathExists(servicePath());
        if (present == mPresent && (!present || readWholeFile(servicePath()) == mTaken))
            return;
        if (mPresent)
            writeWholeFile(servicePath(), mTaken);
        else
            removeTree(servicePath());
        bool signedIn = ScorePlatform_GameCenter::isOutcomeKnown();
        LocalGameService::setSharedService(nullptr);
        ScorePlatform_GameCenter::resetSignIn();
        if (signedIn)
            signInAgain();
    }

private:
    static std::string servicePath() { return textOf(LocalGameService::defaultFilePath()); }
    static bool workDone() {
        LocalGameService* service = LocalGameService::existingSharedService();
        return KFTask::liveTaskCount() == 0 && KFTask::workerCount() == 0 &&
               (!service || service->answersInFlight() == 0) && MainQueue::sharedQueue()->pendingCount() == 0;
    }
    // The tasks are stepped and the answers run until nothing is left on the way (bounded on a
    // hung worker by pumpTasksUntil).
    static void settleWork() {
        if (workDone())
            return;
        pumpTasksUntil([] {
            MainQueue::sharedQueue()->runPending();
            return workDone();
        });
    }

    // Over the service made on demand from the file put back; the answer comes through a worker
    // and the main queue, and what it starts is settled too.
    static void signInAgain() {
        signInToTheGameService();
        settleWork();
    }

    bool mPresent = false;
    std::string mTaken;
};
// Registered after the main queue's keeper, so put back before it runs the queue.
KeepState keepGameService(new GameServiceKeeper());

// The shared focus indicator is made on first use from the interface file the search paths then
// find: one a test made from its own folder (or from none, its indicators empty views) would stand
// for every later test's. One first made during a test goes as it ends.
class FocusViewKeeper : public TestStateKeeper {
public:
    void take() override { mTaken = FocusView::existingSharedFocusView(); }
    void restore() override {
        if (FocusView::existingSharedFocusView() != mTaken)
            FocusView::forgetSharedFocusView();
        mTaken = nullptr;
    }

private:
    FocusView* mTaken = nullptr;
};
KeepState keepFocusView(new FocusViewKeeper());

// The shared application a test stood in for another is dropped and the earlier one set back;
// one first made during a test goes as it ends, so the next test finds none, as this one did.
// Left, it would hear every later test's file failures (queuing alerts on that test's heap), its
// keys and its language changes (laying out that test's windows again). The message dispatcher
// holds what observes it, so the dropped application is taken off it to die (the keys and the
// file system let it go as it is freed).
class ApplicationKeeper : public TestStateKeeper {
public:
    void take() override {
        mTaken = KolvexApplication::existingSharedApplication();
        if (mTaken)
            mTaken->retain();
    }
    void restore() override {
        if (KolvexApplication::existingSharedApplication() != mTaken) {
            KolvexApplication* standIn = KolvexApplication::replaceSharedApplication(mTaken);
            if (standIn)
                letGo(standIn);
        }
        if (mTaken)
            mTaken->release();
        mTaken = nullptr;
    }

private:
    static void letGo(KolvexApplication* application) {
        KFMessageDispatcher::sharedDispatcher()->removeObserver(application);
        application->release();
    }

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

// The save files in the Library folder ("save1.plist", the automatic "save-1.plist"...): a save a
// test wrote and left would turn the next test's title into "Continue" and fill its save menu;
// one a test removed or changed comes back as it was.
class SaveFilesKeeper : public TestStateKeeper {
public:
    void take() override { mTaken = saveFiles(); }
    void restore() override {
        std::map<std::string, std::string> now = saveFiles();
        if (now == mTaken) {
            mTaken.clear();
            return;
        }
        std::string folder = libraryFolder();
        for (const auto& file : now) {
            if (!mTaken.count(file.first))
                removeTree(folder + "/" + file.first);
        }
        for (const auto& file : mTaken) {
            auto found = now.find(file.first);
            if (found == now.end() || found->second != file.second)
                writeWholeFile(folder + "/" + file.first, file.second);
        }
        mTaken.clear();
    }

private:
    static std::string libraryFolder() { return textOf(KFEnvironment::sharedEnvironment()->libraryPath()); }
    static bool isSaveFile(const std::string& name) {
        return name.rfind("save", 0) == 0 && name.size() > 6 && name.compare(name.size() - 6, 6, ".plist") == 0;
    }
    // Name to bytes.
    static std::map<std::string, std::string> saveFiles() {
        std::map<std::string, std::string> files;
        std::string folder = libraryFolder();
        for (const std::string& name : folderEntries(folder)) {
            if (isSaveFile(name))
                files[name] = readWholeFile(folder + "/" + name);
        }
        return files;
    }

    std::map<std::string, std::string> mTaken;
};

KeepState keepToggleTime(new ValueKeeper<double>(KolvexApplication::lastSecondaryWindowToggleTime,
                                                 KolvexApplication::setLastSecondaryWindowToggleTime));
// The file system's listeners a test added are removed as it ends, but the shared application's.
// An application a test
// dropped (one of its own, or a stand-in the application's keeper let go of) lives on, held by
// its message-dispatcher registration, and still hears every file-system failure: each failure of
// a later test would queue an alert in it too, on that test's heap. Every application, and
// anything else that hears failures, is told through this one set.
class FileSystemListenersKeeper : public TestStateKeeper {
public:
    void take() override { mTaken = KFFileSystem::sharedFileSystem()->listeners(); }
    void restore() override {
        KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
        KFFileSystemListener* shared = KolvexApplication::existingSharedApplication();
        for (KFFileSystemListener* listener : fileSystem->listeners()) {
            if (listener != shared && std::find(mTaken.begin(), mTaken.end(), listener) == mTaken.end())
                fileSystem->removeListener(listener);
        }
        mTaken.clear();
    }

private:
    std::vector<KFFileSystemListener*> mTaken;
};

// Registered before the application's keeper, so run after it: the application it sets back is
// the shared one by then.
KeepState keepFileSystemListeners(new FileSystemListenersKeeper());
KeepState keepApplication(new ApplicationKeeper());
// A display a test left current would take every later main loop's second screen into its window.
KeepState keepExternalDisplay(new SharedObjectKeeper<ExternalDisplay>(ExternalDisplay::current,
                                                                     ExternalDisplay::setCurrent));
// A simulated display a test left plugged in would be found by every later screen handler.
KeepState keepSimulatedDisplay(new ActionKeeper(nullptr, [] { ScreenNotificationCenter::setSimulatedDisplay(nullptr); }));
// A factory a test installed would make the application of whatever test next asks for one first.
KeepState keepApplicationFactory(new ValueKeeper<KolvexApplicationFactory>(applicationFactory,
                                                                           setApplicationFactory));
KeepState keepAudioAliases(new AudioAliasesKeeper());
// The piece of music a test left behind it, kept read for a change back, is let go after it, so
// no later test counts it going.
KeepState keepPreviousMusic(new ActionKeeper(nullptr, [] {
    if (AudioEngine* engine = AudioEngine::existingSharedEngine())
        engine->forgetPreviousMusic();
}));
// An automatic save a test left on its worker lands (and reports) before the next test starts,
// never in the middle of it.
// Before the saves in flight: those are put back first, so a save still on its worker lands
// before the files are compared.
KeepState keepSaveFiles(new SaveFilesKeeper());
KeepState keepSavesFinished(new ActionKeeper(nullptr, SaveManager::finishSharedManagerSaves));

} // namespace app_state_keepers
