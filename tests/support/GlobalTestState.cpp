#include "support/GlobalTestState.h"

#include <cstdlib>

#include "app/ScorePlatform.h"
#include "app/platform/MainQueue.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFFileSystemExtension.h"
#include "foundation/KFLocale.h"
#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFNull.h"
#include "foundation/KFSettings.h"
#include "foundation/KFTask.h"
#include "foundation/platform/KFPlatform.h"
#include "game/flow/GameViewController.h"
#include "game/flow/ScriptErrorSink.h"
#include "game/flow/ScriptGame.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/SecondScreen.h"
#include "game/rules/CraftingLibrary.h"
#include "game/rules/GameVariables.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Levels.h"
#include "game/rules/Party.h"
#include "game/rules/RandomSource.h"
#include "game/rules/SpellLibrary.h"
#include "game/rules/TextboxImageSet.h"
#include "graphics/KGTexture.h"
#include "render/KCRenderTarget.h"
#include "render/KCShader.h"
#include "render/KCTexture.h"
#include "render/KCVertexBuffer.h"
#include "support/FileTestSupport.h"
#include "ui/KUAnimator.h"
#include "ui/KUControl.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"
#include "ui/KUResponder.h"
#include "ui/KUScreen.h"

namespace {
// What a fresh process's rand() gives without a call to srand.
const unsigned kFreshProcessSeed = 1;

bool holds(const KFArray& array, KFObject* object) {
    for (u32 i = 0; i < array.count(); i++) {
        if (array.objectAtIndex(i) == object) {
            return true;
        }
    }
    return false;
}
} // namespace

GlobalTestState& GlobalTestState::programStart() {
    static GlobalTestState* state = new GlobalTestState();
    return *state;
}

void GlobalTestState::startTest() {
    std::srand(kFreshProcessSeed);
}

void GlobalTestState::capture() {
    KFNull::null();
    KFPlatform::sharedPlatform();
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
    // Tests change options freely; none may write the player's settings file behind them.
    KFSettings* settings = KFSettings::sharedSettings();
    settings->setAutoSave(false);
    mSearchPaths = KFArray();
    mSearchPaths.addObjectsFromArray(environment->searchPaths(), false);
    mExtensions = KFArray();
    mExtensions.addObjectsFromArray(fileSystem->extensions(), false);
    mSettings = settings->stateDictionary();
    mSettingsAutoSave = settings->autoSave();
    mLanguage = KFLocale::language();
    mTextureFiltering = KGTexture::isFilteringEnabled();
    mTextureMemoryLimit = KGTexture::memoryLimit();
    mAnimatorSpeed = KUAnimator::speedFactor();
    mHighlightsFocusedControls = KUControl::highlightsFocusedControls();
    mScoreKeyInput = ScorePlatform::isKeyInputEnabled();
    mServiceVariant = ScorePlatform::usesServiceVariant();
    mApplicationFactory = applicationFactory();
    mLastToggleTime = KolvexApplication::lastSecondaryWindowToggleTime();
    mCaptured = true;
}

void GlobalTestState::restore() {
    if (!mCaptured) {
        return;
    }
    endBackgroundWork();
    // The game and the application first: going, they still reach the interface and the
    // shared instances below.
    restoreGame();
    restoreApplication();
    restoreInterface();
    restoreFoundation();
}

// Work a test started in the background ends now, not in the middle of the next test.
void GlobalTestState::endBackgroundWork() {
    KFFileSystem::waitForPendingWrites();
    if (KFTask::liveTaskCount() > 0 || MainQueue::sharedQueue()->pendingCount() > 0) {
        pumpTasksUntil([]() {
            MainQueue::sharedQueue()->runPending();
            return KFTask::liveTaskCount() == 0 && MainQueue::sharedQueue()->pendingCount() == 0;
        });
    }
}

void GlobalTestState::restoreGame() {
    GameViewController::setSharedController(nullptr);
    ScriptGame::setCurrentGame(nullptr);
    SecondScreen::setCurrent(nullptr);
    ScriptErrorSink::setSharedSink(nullptr);
    ScriptHandler::resetLuaState();
    ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget);
    Party::setSharedParty(nullptr);
    RandomSource::setSharedSource(nullptr);
    // The libraries are read from whatever search paths the test had: made again on demand.
    SpellLibrary::setSharedLibrary(nullptr);
    ItemLibrary::setSharedLibrary(nullptr);
    CraftingLibrary::setSharedLibrary(nullptr);
    TextboxImageSet::setSharedImageSet(nullptr);
    Levels::setLevelsFile("");
    // Made anew on demand, with the default saves of the next test's search paths.
    GameVariables::setSharedGameVariables(nullptr);
}

void GlobalTestState::restoreApplication() {
    if (KolvexApplication::hasSharedApplication()) {
        // The application observes keys and messages and may hold the screens and the focus.
        KolvexApplication* application = KolvexApplication::sharedApplication();
        removeKeyObserver(application);
        KFMessageDispatcher::sharedDispatcher()->removeObserver(application);
        makeFirstResponder(nullptr);
        removeAllScreens();
        KolvexApplication::setSharedApplication(nullptr);
    }
    setApplicationFactory(mApplicationFactory);
    KolvexApplication::setLastSecondaryWindowToggleTime(mLastToggleTime);
    ScorePlatform::setUsesServiceVariant(mServiceVariant);
    ScorePlatform::setKeyInputEnabled(mScoreKeyInput);
}

void GlobalTestState::restoreInterface() {
    if (firstResponder()) {
        removeAllScreens();
        makeFirstResponder(nullptr);
    }
    removeAllScreens();
    resetInputState();
    KUAnimator::setSpeedFactor(mAnimatorSpeed);
    KUControl::setHighlightsFocusedControls(mHighlightsFocusedControls);
    KULabel::setTintColor(1, 1, 1, 1);
    KULabel::setTintsOnlyWhiteLabels(false);
    // A texture is cached by name: one read through a test's own folders would stand in for
    // the next test's file of that name.
    KGTexture::removeUnusedTexturesFromCache();
    KGTexture::setFilteringEnabled(mTextureFiltering);
    KGTexture::setMemoryLimit(mTextureMemoryLimit);
    KCShader::setFactoryHook(nullptr);
    KCTexture::setFactoryHook(nullptr);
    KCVertexBuffer::setFactoryHook(nullptr);
    KCRenderTarget::setFactoryHook(nullptr);
}

void GlobalTestState::restoreFoundation() {
    KFPlatform::setTimeOverride(-1);
    KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
    KFArray extensions = fileSystem->extensions();
    for (u32 i = 0; i < extensions.count(); i++) {
        if (!holds(mExtensions, extensions.objectAtIndex(i))) {
            fileSystem->removeExtension(static_cast<KFFileSystemExtension*>(extensions.objectAtIndex(i)));
        }
    }
    KFSettings* settings = KFSettings::sharedSettings();
    settings->restoreState(&mSettings);
    settings->setAutoSave(mSettingsAutoSave);
    if (!KFLocale::language().isEqualToString(mLanguage)) {
        KFLocale::setLanguage(mLanguage);
    }
    // Setting the paths again also empties the cache of names resolved through them.
    setSearchPaths(mSearchPaths);
}

void GlobalTestState::setSearchPaths(const KFArray& paths) {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    environment->removeAllSearchPaths();
    for (u32 i = 0; i < paths.count(); i++) {
        environment->addSearchPath(*static_cast<KFString*>(paths.objectAtIndex(i)));
    }
}
