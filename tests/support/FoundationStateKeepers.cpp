// The keepers of the foundation's process-wide state, registered in every test program: the
// search paths, the settings, the mounted stores, the C library's random seed and the finished
// workers still registered. The layers above add theirs (GraphicsStateKeepers.cpp,
// AppStateKeepers.cpp, game/GameStateKeepers.cpp).
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFFileSystemExtension.h"
#include "foundation/KFSettings.h"
#include "foundation/KFThread.h"
#include "support/TestStateKeeper.h"

namespace foundation_state_keepers {

// The search paths as text: the environment's own list may share storage with a copy.
std::vector<std::string> searchPathTexts() {
    KFArray paths = KFEnvironment::sharedEnvironment()->searchPaths();
    std::vector<std::string> texts;
    for (u32 i = 0; i < paths.count(); i++)
        texts.push_back(paths.objectAtIndex(i)->description().cString());
    return texts;
}

// Put back only when changed: setting them empties the resolved-path cache.
void setSearchPathTexts(const std::vector<std::string>& texts) {
    if (searchPathTexts() == texts)
        return;
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    environment->removeAllSearchPaths();
    for (const std::string& text : texts)
        environment->addSearchPath(KFString(text.c_str()));
}

// The settings' values. A save the test scheduled is written now, with the values put back: left
// on its timer it would fire in a later test and free its timer there, inside that test's count.
class SettingsKeeper : public TestStateKeeper {
public:
    void take() override {
        KFSettings* settings = KFSettings::sharedSettings();
        mTaken = settings->stateDictionary();
        mSaveWasPending = settings->isSavePending();
    }
    void restore() override {
        KFSettings* settings = KFSettings::sharedSettings();
        settings->restoreState(&mTaken);
        if (settings->isSavePending() && !mSaveWasPending)
            settings->save(false);
        mTaken = KFDictionary();
    }

private:
    KFDictionary mTaken;
    bool mSaveWasPending = false;
};

// The file system's extensions (the mounted stores), in their order: a store a test mounted
// would otherwise answer for its paths in every later test.
class ExtensionsKeeper : public TestStateKeeper {
public:
    void take() override { mTaken = mountedNow(); }
    void restore() override {
        KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
        if (!sameExtensions(fileSystem->extensions())) {
            KFArray now = mountedNow();
            for (u32 i = 0; i < now.count(); i++)
                fileSystem->removeExtension(static_cast<KFFileSystemExtension*>(now.objectAtIndex(i)));
            for (u32 i = 0; i < mTaken.count(); i++)
                fileSystem->addExtension(static_cast<KFFileSystemExtension*>(mTaken.objectAtIndex(i)));
        }
        mTaken = KFArray();
    }

private:
    // Element by element: a copy of the array value shares the file system's own buffer, so it
    // would see the stores the test mounts as if they had been there, and lose its place while
    // they are removed one by one.
    static KFArray mountedNow() {
        KFArray mounted;
        KFArray now = KFFileSystem::sharedFileSystem()->extensions();
        for (u32 i = 0; i < now.count(); i++)
            mounted.addObject(now.objectAtIndex(i));
        return mounted;
    }

    bool sameExtensions(const KFArray& now) const {
        if (now.count() != mTaken.count())
            return false;
        for (u32 i = 0; i < now.count(); i++) {
            if (now.objectAtIndex(i) != mTaken.objectAtIndex(i))
                return false;
        }
        return true;
    }

    KFArray mTaken;
};

KeepState keepSearchPaths(new ValueKeeper<std::vector<std::string>>(searchPathTexts, setSearchPathTexts));
// Every test starts from the C library's own first seed, whatever ran and drew before it.
KeepState keepRandomSeed(new ActionKeeper([] { std::srand(1); }, nullptr));
KeepState keepSettings(new SettingsKeeper());
KeepState keepExtensions(new ExtensionsKeeper());
// A worker whose run has returned stays registered, and alive, until some later start reaps it:
// left by one test (a game service's answer, a file task), it would be freed inside whichever test
// next starts a thread, one object short of that test's count of live objects.
KeepState keepFinishedThreadsReaped(new ActionKeeper(KFThread::reapThreads, KFThread::reapThreads));
// Every test starts with no game file remembered as failed: a damaged copy one test made at a
// path would otherwise fail, unread and untold, in a later test that writes it whole.
KeepState keepNoFailedResources(new ActionKeeper(KFFileSystem::forgetFailedResources, KFFileSystem::forgetFailedResources));
KeepState keepExtensionsEnabled(new ValueKeeper<bool>([] { return KFFileSystem::sharedFileSystem()->extensionsEnabled(); },
                                                      [](const bool& enabled) {
                                                          KFFileSystem::sharedFileSystem()->setExtensionsEnabled(enabled);
                                                      }));

} // namespace foundation_state_keepers
