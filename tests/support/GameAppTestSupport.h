#pragma once
// Helpers for the game application's tests: a fixture on the offscreen GL context that starts
// each test from empty game settings and no screens, makes the game's application on demand
// and, afterwards, takes away everything the application installs process-wide (its windows,
// its key observation, its bundles, its search paths, its music).
#include <chrono>
#include <functional>
#include <initializer_list>
#include <thread>

#include "app/audio/AudioEngine.h"
#include "foundation/BundleFileSystem.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFSettings.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/MainMenuViewController.h"
#include "game/flow/VaelmoorApplication.h"
#include "graphics/KGTexture.h"
#include "support/GLTestContext.h"
#include "support/UITestSupport.h"
#include "ui/KUInputActions.h"
#include "ui/KUNavigationController.h"
#include "ui/KUWindow.h"

const float kGameStep = 1.0f / 60.0f;

// The keys the game application reads or writes.
inline const std::initializer_list<const char*>& gameSettingKeys() {
    static const std::initializer_list<const char*> keys = {
        "letterDuration", "visibleMonstersEnabled", "useFullScreen", "16BitEnabled", "orchestralMusicEnabled",
        "soundEffectVolume", "musicVolume", "cheatMenuEnabled"};
    return keys;
}

// The bundle extensions mounted now, in order.
inline KFArray mountedBundles() {
    KFArray bundles;
    KFArray extensions = KFFileSystem::sharedFileSystem()->extensions();
    for (u32 i = 0; i < extensions.count(); i++) {
        if (dynamic_cast<BundleFileSystem*>(extensions.objectAtIndex(i))) {
            bundles.addObject(extensions.objectAtIndex(i));
        }
    }
    return bundles;
}

inline void unmountBundles() {
    KFArray bundles = mountedBundles();
    for (u32 i = 0; i < bundles.count(); i++) {
        KFFileSystem::sharedFileSystem()->removeExtension(static_cast<KFFileSystemExtension*>(bundles.objectAtIndex(i)));
    }
}

class GameAppTest : public GLTest {
protected:
    // The search paths come back as they were before the drawing fixture added the resource
    // folders, so tests that put their own folders first still find theirs.
    void SetUp() override {
        KFArray paths = KFEnvironment::sharedEnvironment()->searchPaths();
        mSavedPaths.addObjectsFromArray(paths, false);
        GLTest::SetUp();
        // The game's classes reach the shared application (the game view controller to mount
        // bundles, the second screen for the main window): it is the game view controller
        // tests' counting one, whichever test makes it first.
        ASSERT_NE(gametest::countingApplication(), nullptr);
        KFSettings::sharedSettings()->setAutoSave(false);
        clearGameSettings();
        settleInterfaceState();
    }

    void TearDown() override {
        if (mApplication) {
            standDown(mApplication);
            disposeApplication(mApplication);
            mApplication = nullptr;
        }
        AudioEngine::sharedEngine()->stopMusic();
        unmountBundles();
        clearGameSettings();
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        for (u32 i = 0; i < mSavedPaths.count(); i++) {
            environment->addSearchPath(*static_cast<KFString*>(mSavedPaths.objectAtIndex(i)));
        }
        KGTexture::unloadAllTextures();
        KGTexture::removeUnusedTexturesFromCache();
        KGTexture::setFilteringEnabled(true);
    }

    static void clearGameSettings() {
        for (const char* key : gameSettingKeys()) {
            KFSettings::sharedSettings()->removeObjectForKey(key);
        }
    }

    // With mStartsShared, the application started is the process's shared one while the test
    // runs, as the game's is: what reaches for the shared application (the continue screen
    // pushing the game it starts, the second screen finding the main window) finds this one and
    // its window, not the window of an earlier test's application that no screen shows any more.
    VaelmoorApplication* startApplication() {
        mApplication = new VaelmoorApplication();
        if (mStartsShared)
            mStoodInFor = KolvexApplication::replaceSharedApplication(mApplication);
        return mApplication;
    }

    // The application the started one stood in for is the shared one again.
    void standDown(KolvexApplication* application) {
        if (KolvexApplication::existingSharedApplication() == application) {
            KolvexApplication* standIn = KolvexApplication::replaceSharedApplication(mStoodInFor);
            if (standIn)
                standIn->release();
        }
        if (mStoodInFor)
            mStoodInFor->release();
        mStoodInFor = nullptr;
    }

    static void disposeApplication(KolvexApplication* application) {
        removeKeyObserver(application);
        KFMessageDispatcher::sharedDispatcher()->removeObserver(application);
        makeFirstResponder(nullptr);
        removeAllScreens();
        application->release();
        settleInterfaceState();
    }

    // Steps of 1/60 s straight through the application's update.
    void step(u32 count) {
        for (u32 i = 0; i < count; i++) {
            mApplication->update(kGameStep);
        }
    }

    // Frames as the main loop runs them: the update, then the main screen drawn (which lays
    // out what changed).
    void frames(int count) {
        for (int i = 0; i < count; i++) {
            step(1);
            mApplication->drawScreen(0);
        }
    }
    // Frames until the condition holds, at most the given count; whether it held.
    bool framesUntil(const std::function<bool()>& holds, int most = 600) {
        for (int i = 0; i < most && !holds(); i++) {
            frames(1);
        }
        return holds();
    }

    // Steps until a worker's answer has reached the game through the main queue: as many steps
    // as the answer takes, bounded by the wall clock (only a hung worker reaches the bound),
    // never by a count of steps, which a loaded machine's worker may outlast. Whether it came.
    bool stepsUntilAnswered(const std::function<bool()>& answered, double seconds = 60.0) {
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!answered()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
            step(1);
            std::this_thread::yield();
        }
        return true;
    }

    // The application started and played to its title screen, past the title's first second
    // (which takes no confirm). The press given, made while the maker's splash shows, puts the
    // player's device in charge of the focus. Whether the title came.
    bool startAtTitleScreen(const std::function<void()>& firstPress) {
        startApplication();
        frames(10);
        firstPress();
        if (!framesUntil([&] { return dynamic_cast<MainMenuViewController*>(topController()) != nullptr; })) {
            return false;
        }
        frames(70);
        return true;
    }

    KUNavigationController* navigation() const {
        return dynamic_cast<KUNavigationController*>(mApplication->mainWindow()->rootViewController(false));
    }

    KUViewController* topController() const {
        KUNavigationController* controller = navigation();
        return controller ? controller->topViewController() : nullptr;
    }

    VaelmoorApplication* mApplication = nullptr;
    // Otherwise the shared application is the counting one the game view controller tests use.
    bool mStartsShared = false;
    // Retained while the started application stands in for it.
    KolvexApplication* mStoodInFor = nullptr;
    KFArray mSavedPaths;
};
