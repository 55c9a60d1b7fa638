#include "game/flow/VaelmoorApplication.h"

#include <cstdlib>
#include <string>

#include "app/MainLoop.h"
#include "app/ScorePlatform.h"
#include "app/SplashScreenViewController.h"
#include "app/StartupMilestones.h"
#include "app/audio/AudioEngine.h"
#include "app/save/SaveManager.h"
#include "foundation/BundleFileSystem.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"
#include "foundation/KFSettings.h"
#include "game/flow/ContinueGameViewController.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MainMenuViewController.h"
#include "game/flow/MapReadAheadTask.h"
#include "game/flow/SaveSlotMetadata.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/SecondaryViewController.h"
#include "game/rules/Battle.h"
#include "game/rules/RandomSource.h"
#include "game/world/MovableObject.h"
#include "game/world/Sprite.h"
#include "graphics/KGPictureReadAheadTask.h"
#include "graphics/KGTexture.h"
#include "ui/KUAlertView.h"
#include "ui/KUControl.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KUInterfacePictureReadAheadTask.h"
#include "ui/KUNavigationController.h"
#include "ui/KUWindow.h"

namespace {
const float kFixedFrameStep = 1.0f / 60.0f;

std::string pathText(const KFString& path) {
    return path.isNull() ? std::string() : std::string(path.cString(), path.byteLength());
}

const u32 kTextureBudget = 4 * 1024 * 1024;
const float kLogicalWidth = 240.0f;
const float kLogicalHeight = 160.0f;
const float kUnboundedScale = 2147483648.0f;
const char* const kGraphicsKey = "16BitEnabled";
const char* const kMusicKey = "orchestralMusicEnabled";
const char* const kSaveAnimation = "SaveAnimation.png";
// The 8 key.
const u32 kDebugKey = 28;

// Each file and the names that stand for it.
struct AliasGroup {
    const char* file;
    const char* names[17];
};

const AliasGroup kAliases[] = {
    {"Opening.mp3", {"Opening", "AttractMode", "ContinueGameViewController"}},
    {"Battle.mp3", {"Battle"}},
    {"sfx_enter_battle.wav", {"BattleBegin"}},
    {"sfx_win_battle.wav", {"BattleWon"}},
    {"sfx_level_up.wav", {"BattleWonLevelUp"}},
    {"sfx_cast.wav", {"sfxCast"}},
    {"sfx_stairs.wav", {"sfxStairs"}},
    {"sfx_blast1.wav",
     {"sfxFire1", "sfxFire2", "sfxFire3", "sfxFire4", "sfxHeal1", "sfxHeal2", "sfxHeal3", "sfxHeal4", "sfxIce1",
      "sfxIce2", "sfxIce3", "sfxIce4", "sfxLightning1", "sfxLightning2", "sfxLightning3", "sfxLightning4",
      "sfxThunder"}},
    {"sfx_sword.wav",
     {"sfxKatanaHit1", "sfxKatanaHit2", "sfxMagicSwordHit1", "sfxMagicSwordHit2", "sfxSwordHit1", "sfxSwordHit2"}},
    {"sfx_attack1.wav",
     {"sfxKatanaHit3", "sfxMagicSwordHit3", "sfxPunch1", "sfxPunch3", "sfxSwordHit3", "sfxStaffHit1",
      "sfxStaffHit3"}},
    {"sfx_attack2.wav",
     {"sfxKatanaHit4", "sfxMagicSwordHit4", "sfxPunch2", "sfxPunch4", "sfxSwordHit4", "sfxStaffHit2",
      "sfxStaffHit4"}},
    {"sfx_miss.wav", {"sfxMiss", "sfxMiss1", "sfxMiss2", "sfxMiss3", "sfxMiss4", "sfxMenuInvalid"}},
    {"sfx_treasure.wav", {"sfxTreasure"}},
    {"sfx_unlock.wav", {"sfxUnlock"}},
    {"sfx_btn_click.wav", {"sfxMenuCancel", "sfxMenuSelect"}},
};

const char* const kButtonImages[] = {"ButtonHighlighted.png", "ButtonSelected.png",
                                     "KUTableCellSelectedBackgroundImage.png"};

KFEnvironment* environment() {
    return KFEnvironment::sharedEnvironment();
}

KFSettings* settings() {
    return KFSettings::sharedSettings();
}

// The flag under the key; a missing key is first stored as true.
bool flagDefaultingToTrue(const char* key) {
    if (!settings()->objectForKey(key)) {
        settings()->setBoolForKey(true, key);
    }
    return settings()->boolForKey(key);
}

void setDefault(const char* key, KFObject* value) {
    if (!settings()->objectForKey(key)) {
        settings()->setObjectForKey(value, key);
    }
}

void setSearchPaths(std::initializer_list<KFString> paths) {
    environment()->removeAllSearchPaths();
    for (const KFString& path : paths) {
        if (!path.isNull()) {
            environment()->addSearchPath(path);
        }
    }
}

// The bundle of that name, opened; null when it is missing or unreadable. One the folders list
// that cannot be followed (a link to itself or to nowhere) is tried, so that it is named.
BundleFileSystem* openBundle(const char* name) {
    KFString path = environment()->pathForResource(name);
    if (path.isNull() || !KFFileSystem::isThereToRead(path)) {
        return nullptr;
    }
    return BundleFileSystem::fileSystemWithPath(path, nullptr);
}
} // namespace

KolvexApplication* createVaelmoorApplication() {
    return new VaelmoorApplication();
}

VaelmoorApplication::VaelmoorApplication() : KolvexApplication() {
    setUpEngine();
    fillAudioAliases();
    SaveManager::sharedManager()->setSaveSlotMetadataFunction(saveSlotMetadata);
    SaveManager::sharedManager()->setSaveSlotMetadataOfSaveFunction(saveSlotMetadataOfSave);
    applyStoredVolumes();
    writeSettingsDefaults();
    mountBundles();
    // The achievements are the platform's list: one earned before the options are first
    // opened needs it already, and its sign-in has the start-up to finish.
    ScorePlatform::sharedPlatform();
    prepareButtonImages();
    setKeyCodeConversionEnabled(true);
    setSpriteReflectionsEnabled(false);
    addSecondScreen();
}

// The second-screen controller lies over the main window, transparent, until a second window
// takes it. Asking for the main window here makes it, and windowCreated runs first.
void VaelmoorApplication::addSecondScreen() {
    SecondaryViewController* second = SecondaryViewController::sharedController(true);
    KUView* view = second->view();
    KUWindow* window = mainWindow();
    if (!view) {
        return;
    }
    view->setBackgroundColor(0, 0, 0, 0);
    view->setSize(window->size().width, window->size().height);
    window->addSubview(view);
}

KFString VaelmoorApplication::className() const {
    return "VaelmoorApplication";
}

void VaelmoorApplication::setUpEngine() {
    // The game's portrait layout puts the map above the second screen.
    MainLoop::sharedMainLoop()->setScreenOrder(0, 1);
    KUControl::setHighlightsFocusedControls(true);
    KGTexture::setMemoryLimit(kTextureBudget);
    mMinimumStep = kFixedFrameStep;
    mMaximumStep = kFixedFrameStep;
    environment()->setApplicationName("Vaelmoor");
    KGTexture::setFilteringEnabled(false);
    setKeyRepeatInterval(0.5, 0.1);
}

void VaelmoorApplication::fillAudioAliases() {
    KFDictionary* aliases = AudioEngine::sharedEngine()->aliases();
    for (const AliasGroup& group : kAliases) {
        auto file = KFRef<KFString>::adopt(new KFString(group.file));
        for (const char* name : group.names) {
            if (name) {
                aliases->setObjectForKey(file, KFString(name));
            }
        }
    }
}

void VaelmoorApplication::applyStoredVolumes() {
    AudioEngine* audio = AudioEngine::sharedEngine();
    if (KFObject* volume = settings()->objectForKey("soundEffectVolume")) {
        audio->setSoundVolume(volume->floatValue());
    }
    if (KFObject* volume = settings()->objectForKey("musicVolume")) {
        audio->setMusicVolume(volume->floatValue());
    }
}

void VaelmoorApplication::writeSettingsDefaults() {
    setDefault("letterDuration", KFRef<KFNumber>::adopt(new KFNumber(0.05f)));
    setDefault("visibleMonstersEnabled", KFRef<KFNumber>::adopt(new KFNumber(true)));
    setDefault("useFullScreen", KFRef<KFNumber>::adopt(new KFNumber(true)));
}

void VaelmoorApplication::prepareButtonImages() {
    for (const char* name : kButtonImages) {
        if (KGTexture* texture = KGTexture::textureNamed(name)) {
            texture->setResizeRegion(2, 2, 2, 2);
        }
    }
}

// Bundles.

void VaelmoorApplication::mountBundles() {
    AudioEngine* audio = AudioEngine::sharedEngine();
    KFString music = audio->currentMusic().lastComponentSeparatedByString("/");
    audio->stopMusic();
    bool enhanced = flagDefaultingToTrue(kGraphicsKey);
    bool orchestral = flagDefaultingToTrue(kMusicKey);

    KFString resources = resourceFolder();
    bool isBundleFolder = resources.lastComponentSeparatedByString("/").isEqualToString("Bundle");
    // The game's bundles are among its own files, in the game's part of the resources.
    KFString bundleFolder = isBundleFolder ? resources
                                           : resources.stringByAppendingPathComponent(KFEnvironment::kGamePart)
                                                 .stringByAppendingPathComponent("Bundle");
    setSearchPaths({resources, bundleFolder});

    // The new set is opened first and then swapped in under the file system's lock, so a
    // lookup on another thread sees the old bundles or the new ones, and never a bundle
    // being released under it.
    KFRef<BundleFileSystem> mounted[3] = {
        KFRef<BundleFileSystem>::adopt(openBundle("bundleMain.kbundle")),
        KFRef<BundleFileSystem>::adopt(
            openBundle(enhanced ? "bundleGraphicsEnhanced.kbundle" : "bundleGraphicsNormal.kbundle")),
        KFRef<BundleFileSystem>::adopt(
            openBundle(orchestral ? "bundleMusicOrchestral.kbundle" : "bundleMusicNormal.kbundle"))};
    KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
    fileSystem->lock();
    // The list comes back sharing its buffer with the file system's own: a private copy is
    // walked, and the file system removes under its lock.
    auto extensions = KFRef<KFArray>::adopt(static_cast<KFArray*>(fileSystem->extensions().copy()));
    for (u32 i = extensions->count(); i-- > 0;) {
        if (KFFileSystemExtension* bundle = dynamic_cast<BundleFileSystem*>(extensions->objectAtIndex(i))) {
            fileSystem->removeExtension(bundle);
        }
    }
    extensions = nullptr;
    mMainBundle = mounted[0];
    for (BundleFileSystem* bundle : mounted) {
        fileSystem->addExtension(bundle);
    }
    fileSystem->unlock();
    for (KFRef<BundleFileSystem>& bundle : mounted) {
        bundle = nullptr;
    }

    setSearchPaths({enhanced ? bundleFolder.stringByAppendingPathComponent("Resources_EnhancedGraphics") : KFString(),
                    orchestral ? bundleFolder.stringByAppendingPathComponent("Resources_Orchestral") : KFString(),
                    resources, bundleFolder});
    audio->playMusic(music);
    KGTexture::unloadAllTextures();
}

// Windows.

void VaelmoorApplication::windowCreated() {
    KFString path = environment()->pathForResource(kSaveAnimation);
    if (!path.isNull() && environment()->fileExists(path, nullptr)) {
        auto indicator = KFRef<KUImageView>::adopt(new KUImageView(KGTexture::textureNamed(kSaveAnimation)));
        indicator->setAnimationCellSize(64, 32);
        indicator->setSize(64, 32);
        indicator->setAnimationFrames(KFMakeRange(0, 8));
        indicator->setAnimationDuration(0.5f);
        indicator->setAnimationRepeatCount(-1);
        setSaveIndicator(indicator);
    }
    showMakerSplash();
}

// Start-up calls this once the main window exists, so the seeds cannot be taken with the window:
// the window is made while the application is, before the run's seed is chosen.
void VaelmoorApplication::seedRandomSources() {
    RandomSource::sharedSource()->setSeed(u32(std::rand()));
    MovableObject::setRandomSeed(u32(std::rand()));
}

void VaelmoorApplication::useGameScaling(KUWindow* window) {
    window->setLogicalSize(KFMakeSize(kLogicalWidth, kLogicalHeight));
    window->setMinimumScale(2.0f);
    window->setMaximumScale(kUnboundedScale);
}

// The splash chain.

bool VaelmoorApplication::pushSplash(KUViewController* root, const char* interface, const char* rootName,
                                     float holdTime, bool skippable) {
    KUNavigationController* navigation = dynamic_cast<KUNavigationController*>(root);
    if (!navigation) {
        return false;
    }
    auto splash = KFRef<SplashScreenViewController>::adopt(
        new SplashScreenViewController(environment()->pathForResource(interface)));
    // A splash whose interface is missing has no view to name; it still leads on.
    if (KUView* view = splash->view()) {
        view->setName(rootName);
    }
    splash->setHoldTime(holdTime);
    splash->setSkippable(skippable);
    splash->addListener(this);
    navigation->pushViewController(splash, true, nullptr);
    return true;
}

// The rating and automatic-save notices may open the main window themselves; the other steps
// run once it exists.
void VaelmoorApplication::showRatingSplash() {
    if (pushSplash(rootViewController(), "ESRBSplashScreenView.kinterface", "esrbSplashScreenView", 6.0f, true)) {
        mMainWindow->setMaximumScale(1.0f);
        KGTexture::setFilteringEnabled(true);
    }
}

void VaelmoorApplication::showAutoSaveSplash() {
    if (pushSplash(rootViewController(), "AutoSaveSplashScreenView.kinterface", "autoSaveSplashScreenView", 2.0f,
                   true)) {
        useGameScaling(mMainWindow);
        KGTexture::setFilteringEnabled(false);
    }
}

void VaelmoorApplication::showPublisherSplash() {
    KUViewController* root = mMainWindow ? mMainWindow->rootViewController(true) : nullptr;
    if (pushSplash(root, "VenlowSplashScreenView.kinterface", "publisherSplashScreenView", 2.0f, false)) {
        mMainWindow->setMinimumScale(1.0f);
        mMainWindow->setMaximumScale(1.0f);
        KGTexture::setFilteringEnabled(true);
    }
}

void VaelmoorApplication::showMakerSplash() {
    KUViewController* root = mMainWindow ? mMainWindow->rootViewController(true) : nullptr;
    if (pushSplash(root, "KolvexSplashScreenView.kinterface", "splashScreenView", 2.0f, false)) {
        useGameScaling(mMainWindow);
        KGTexture::setFilteringEnabled(false);
        // The title that follows makes its views and the continue screen's in its first frame:
        // their pictures are decoded, and their textures made, while the splash stands.
        KGPictureReadAheadTask::readAheadOnce(
            new KUInterfacePictureReadAheadTask({pathText(MainMenuViewController::interfacePath()),
                                                 pathText(ContinueGameViewController::interfacePath())},
                                                {}));
    }
}

void VaelmoorApplication::showMainMenu() {
    KUNavigationController* navigation =
        mMainWindow ? dynamic_cast<KUNavigationController*>(mMainWindow->rootViewController(true)) : nullptr;
    if (!navigation) {
        return;
    }
    // The splash chain is over: start-up measurements count from here to the menu's first frame.
    StartupMilestones::sharedMilestones()->mark("splashGone");
    StartupMilestones::sharedMilestones()->markAtNextFrame("mainMenuFirstFrame");
    useGameScaling(mMainWindow);
    KGTexture::setFilteringEnabled(false);
    navigation->pushViewController(KFRef<MainMenuViewController>::adopt(new MainMenuViewController()), true,
                                   nullptr);
    // The title holds the continue screen's pictures now, or its first frame draws them soon.
    KGPictureReadAheadTask::releaseSharedTextures();
}

void VaelmoorApplication::splashScreenDidFinish(SplashScreenViewController* splash) {
    KFString name = splash->rootViewName();
    if (name.isEqualToString("esrbSplashScreenView")) {
        showAutoSaveSplash();
    } else if (name.isEqualToString("autoSaveSplashScreenView")) {
        showPublisherSplash();
    } else if (name.isEqualToString("publisherSplashScreenView")) {
        showMakerSplash();
    } else {
        showMainMenu();
    }
}

// A splash that goes because the program is shutting its windows down leads nowhere.
void VaelmoorApplication::splashScreenDidDisappear(SplashScreenViewController* splash) {
    if (!quitRequested()) {
        splashScreenDidFinish(splash);
    }
}

void VaelmoorApplication::secondaryWindowWillOpen(KUWindow* window) {
    window->setLogicalSize(KFMakeSize(kLogicalWidth, kLogicalHeight));
    window->setMinimumScale(1.0f);
    window->setMaximumScale(kUnboundedScale);
    window->layoutIfNeeded();
    if (SecondaryViewController* second = SecondaryViewController::sharedController(false)) {
        second->secondaryWindowWillAppear(window, false);
    }
}

void VaelmoorApplication::secondaryWindowDidOpen(KUWindow* window) {
    if (SecondaryViewController* second = SecondaryViewController::sharedController(false)) {
        second->secondaryWindowDidAppear(window, false);
    }
}

void VaelmoorApplication::secondaryWindowWillClose(KUWindow* window) {
    if (SecondaryViewController* second = SecondaryViewController::sharedController(false)) {
        second->secondaryWindowWillDisappear(window, false);
    }
}

void VaelmoorApplication::secondaryWindowDidClose(KUWindow* window) {
    if (SecondaryViewController* second = SecondaryViewController::sharedController(false)) {
        second->secondaryWindowDidDisappear(window, false);
    }
}

KFString VaelmoorApplication::title() const {
    return "Vaelmoor - Marrowen Chronicle";
}

bool VaelmoorApplication::canToggleSecondaryScreen() {
    SecondaryViewController* second = SecondaryViewController::sharedController(false);
    return KolvexApplication::canToggleSecondaryScreen() && (!second || second->canToggleSecondaryScreen());
}

// A player leaving the program mid-game finds the game where it was when they come back.
void VaelmoorApplication::applicationWillTerminate() {
    GameViewController* game = GameViewController::sharedController();
    if (game && !mExitSaved) {
        game->saveKeeper()->autosave(nullptr);
    }
}

// The desktop lets the program run on after its window was closed: a save that did not land is
// said, and the player decides, rather than the program ending with the game lost.
bool VaelmoorApplication::applicationShouldQuit() {
    if (mExitAlert) {
        // Closed again with the alert up: the player has been told and quits without the save.
        mExitSaved = true;
        return true;
    }
    if (mExitSaveTicket != 0) {
        // Closed again while the save is written: the program ends, its shut-down waiting for it.
        mExitSaved = true;
        return true;
    }
    GameViewController* game = GameViewController::sharedController();
    u64 ticket = game ? game->saveKeeper()->startAutosaveNow() : 0;
    if (ticket == 0) {
        mExitSaved = game != nullptr;
        return true;
    }
    mExitSaveTicket = ticket;
    finishExitSaveIfDone();
    return false;
}

void VaelmoorApplication::finishExitSaveIfDone() {
    if (mExitSaveTicket == 0) {
        return;
    }
    s32 outcome = SaveManager::sharedManager()->autosaveOutcome(mExitSaveTicket);
    if (outcome == SaveManager::AutosaveInFlight) {
        return;
    }
    mExitSaveTicket = 0;
    if (outcome == SaveManager::AutosaveLanded) {
        mExitSaved = true;
        requestQuit();
    } else {
        showExitAlert();
    }
}

void VaelmoorApplication::showExitAlert(const KFString& reason) {
    auto others = KFRef<KFArray>::adopt(new KFArray());
    others->addObject(KFString("Retry"));
    others->addObject(KFString("Quit"));
    KFString message = reason.length() > 0 ? reason.stringByAppendingString(KFString(" Quit without saving?"))
                                           : KFString("The game could not be saved. Quit without saving?");
    auto alert = KFRef<KUAlertView>::adopt(
        new KUAlertView(title(), message, this, KFString("Keep playing"), others, false));
    // The file system's own report of the failure says less: this one takes its place, also
    // when the report is still on its way from the worker that wrote.
    alert->setName(KFString("KFFileSystemErrorWriting"));
    saveFailureAsked();
    setExitAlert(alert);
    alert->show(true, mMainWindow);
}

void VaelmoorApplication::setExitAlert(KUAlertView* alert) {
    mExitAlert = alert;
}

void VaelmoorApplication::didDismissWithButtonIndex(KUAlertView* alert, int index) {
    if (!alert || alert != mExitAlert.get()) {
        KolvexApplication::didDismissWithButtonIndex(alert, index);
        return;
    }
    int first = alert->hasCancelButton() ? 1 : 0;
    setExitAlert(nullptr);
    // "Retry" starts the save again; the program ends once it has landed.
    if (index == first && applicationShouldQuit()) {
        requestQuit();
    } else if (index == first + 1) {
        mExitSaved = true;
        requestQuit();
    }
}

// The scripts one step runs (delayed calls, cues, tile code, battles) share one budget, so no
// number of them can hold a step longer than one call may.
void VaelmoorApplication::update(float dt) {
    ScriptSandbox::beginStep();
    updateStep(dt);
    ScriptSandbox::endStep();
}

void VaelmoorApplication::updateStep(float dt) {
    KolvexApplication::update(dt);
    finishExitSaveIfDone();
    // Lying over the main window it is nobody's child, so nothing else steps it.
    SecondaryViewController* second = SecondaryViewController::sharedController(false);
    if (second && !second->parentViewController()) {
        second->update(dt);
    }
    // The list is the battles' own copy: a battle that ends here leaves it without harm.
    KFRef<KFArray> battles = Battle::allBattles();
    for (u32 i = 0; i < battles->count(); i++) {
        static_cast<Battle*>(battles->objectAtIndex(i))->update(dt);
    }
    // The second screen and the battles have done their work too: no key goes dead before the
    // next step's input.
    keepFocusFramed();
}

void VaelmoorApplication::keyDown(u32 keyCode, u32 modifierFlags) {
    KolvexApplication::keyDown(keyCode, modifierFlags);
    GameViewController* game = GameViewController::sharedController();
    if (keyCode != kDebugKey || !game || !settings()->boolForKey("cheatMenuEnabled")) {
        return;
    }
    game->faces()->set16BitEnabled(!game->faces()->is16BitEnabled());
    KGTexture::unloadTextTextures();
}

VaelmoorApplication::~VaelmoorApplication() {
    mQuitRequested = true;
    setExitAlert(nullptr);
    MapReadAheadTask::finishShared();
    if (mMainWindow) {
        // Taken out of the member first, so nothing the closing window reaches finds it.
        KFRef<KUWindow> window = std::move(mMainWindow);
        window->removeFromSuperview();
        window->setParent(nullptr);
    }
}
