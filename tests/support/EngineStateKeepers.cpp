// The keepers of the engine's process-wide state (foundation to app), registered for every test
// program: what tests change and the next test would otherwise inherit.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/KolvexApplication.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFFileSystemExtension.h"
#include "foundation/KFSettings.h"
#include "graphics/KGTexture.h"
#include "support/TestStateKeeper.h"

namespace engine_state_keepers {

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

// The settings' values (a save the test scheduled writes them as put back).
class SettingsKeeper : public TestStateKeeper {
public:
    void take() override { mTaken = KFSettings::sharedSettings()->stateDictionary(); }
    void restore() override {
        KFSettings::sharedSettings()->restoreState(&mTaken);
        mTaken = KFDictionary();
    }

private:
    KFDictionary mTaken;
};

// The file system's extensions (the mounted stores), in their order: a store a test mounted
// would otherwise answer for its paths in every later test.
class ExtensionsKeeper : public TestStateKeeper {
public:
    void take() override { mTaken = KFFileSystem::sharedFileSystem()->extensions(); }
    void restore() override {
        KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
        if (!sameExtensions(fileSystem->extensions())) {
            KFArray now = fileSystem->extensions();
            for (u32 i = 0; i < now.count(); i++)
                fileSystem->removeExtension(static_cast<KFFileSystemExtension*>(now.objectAtIndex(i)));
            for (u32 i = 0; i < mTaken.count(); i++)
                fileSystem->addExtension(static_cast<KFFileSystemExtension*>(mTaken.objectAtIndex(i)));
        }
        mTaken = KFArray();
    }

private:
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

KeepState keepSearchPaths(new ValueKeeper<std::vector<std::string>>(searchPathTexts, setSearchPathTexts));
// Every test starts from the C library's own first seed, whatever ran and drew before it.
KeepState keepRandomSeed(new ActionKeeper([] { std::srand(1); }, nullptr));
KeepState keepSettings(new SettingsKeeper());
KeepState keepExtensions(new ExtensionsKeeper());
KeepState keepExtensionsEnabled(new ValueKeeper<bool>([] { return KFFileSystem::sharedFileSystem()->extensionsEnabled(); },
                                                      [](const bool& enabled) {
                                                          KFFileSystem::sharedFileSystem()->setExtensionsEnabled(enabled);
                                                      }));
KeepState keepToggleTime(new ValueKeeper<double>(KolvexApplication::lastSecondaryWindowToggleTime,
                                                 KolvexApplication::setLastSecondaryWindowToggleTime));
KeepState keepApplication(new ApplicationKeeper());
KeepState keepTextureLimit(new ValueKeeper<u32>(KGTexture::memoryLimit, KGTexture::setMemoryLimit));
KeepState keepTextureFiltering(new ValueKeeper<bool>(KGTexture::isFilteringEnabled, KGTexture::setFilteringEnabled));
// A texture cached by name from a test's own folder would stand for that name in the next test.
KeepState keepTextureCache(new ActionKeeper(nullptr, [] { KGTexture::removeUnusedTexturesFromCache(); }));

} // namespace engine_state_keepers
