#include "app/KolvexApplication.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "app/Achievement.h"
#include "app/AchievementPopupViewController.h"
#include "app/KolvexEngineApplication.h"
#include "app/ScorePlatform.h"
#include "app/ScorePlatformViewController_Standard.h"
#include "app/audio/AudioEngine.h"
#include "app/platform/GameCenterDelegate.h"
#include "app/platform/MainQueue.h"
#include "app/platform/ScreenConnectionListener.h"
#include "app/platform/ScreenNotificationCenter.h"
#include "app/save/SaveManager.h"
#include "foundation/BundleFileSystem.h"
#include "foundation/CachedBundleFileSystem.h"
#include "foundation/KFColor.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFSettings.h"
#include "foundation/KFStepClock.h"
#include "foundation/KFTask.h"
#include "foundation/KFThread.h"
#include "foundation/KFTimer.h"
#include "foundation/KFUpdateLoop.h"
#include "graphics/KGParticleManager.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"
#include "ui/KUScreen.h"
#include "ui/KUTouch.h"
#include "ui/KUViewController.h"
#include "ui/KUWindow.h"

namespace {
const char* const kDebugInformationKey = "debugInformationEnabled";
const char* const kLocaleChanged = "KFLocaleChanged";
const u32 kToggleKey = 9;
const u32 kControllerBackButton = 0x10000e;
const double kToggleInterval = 1.0;
const float kSaveIndicatorFadeDelay = 1.0f;
const float kSaveIndicatorFadeDuration = 0.25f;
const float kAchievementLogicalWidth = 640.0f;
const float kAchievementLogicalHeight = 480.0f;
const u32 kAchievementRenderTargetFormat = 8;

KolvexApplicationFactory gFactory = nullptr;
// Made on first use by the factory, or set by replaceSharedApplication.
KolvexApplication* gSharedApplication = nullptr;
const char* const kNoResources[] = {nullptr};
const char* const* gRequiredResources = kNoResources;
// The last accepted toggle of the secondary window, process-wide.
double gLastToggleTime = 0.0;

// The frame-rate overlay: made when first drawn, kept for the run.
struct FrameRateOverlay {
    KFRef<KUView> container;
    double previousDrawTime = 0.0;
    bool measured = false;
};

FrameRateOverlay& overlay() {
    static FrameRateOverlay* made = new FrameRateOverlay();
    return *made;
}

KFEnvironment* environment() {
    return KFEnvironment::sharedEnvironment();
}

// The applications alive, by serial number. A failure heard on a worker reaches its application
// through the main queue later, when that application may be gone (a test's own, released before
// the queue ran): the job holds the serial, never the pointer, and finds the application here as
// it runs. A serial is never given twice, so a new application made where a freed one was is not
// taken for it. Reference counts are not atomic, so the worker could not retain it instead.
std::mutex gLiveMutex;
std::map<u64, KolvexApplication*> gLiveApplications;
u64 gNextSerial = 1;

u64 registerLiveApplication(KolvexApplication* application) {
    std::lock_guard<std::mutex> lock(gLiveMutex);
    u64 serial = gNextSerial++;
    gLiveApplications[serial] = application;
    return serial;
}

void forgetLiveApplication(u64 serial) {
    std::lock_guard<std::mutex> lock(gLiveMutex);
    gLiveApplications.erase(serial);
}

KolvexApplication* liveApplication(u64 serial) {
    std::lock_guard<std::mutex> lock(gLiveMutex);
    auto found = gLiveApplications.find(serial);
    return found == gLiveApplications.end() ? nullptr : found->second;
}
} // namespace

KolvexApplication* KolvexApplication::sharedApplication() {
    if (!gSharedApplication)
        gSharedApplication = createApplication();
    return gSharedApplication;
}

KolvexApplication* KolvexApplication::existingSharedApplication() {
    return gSharedApplication;
}

KolvexApplication* KolvexApplication::replaceSharedApplication(KolvexApplication* application) {
    // The shared application keeps a reference of its own; the one it replaces goes to the caller.
    KFRef<KolvexApplication> held(application);
    KolvexApplication* replaced = gSharedApplication;
    gSharedApplication = held.take();
    return replaced;
}

double KolvexApplication::lastSecondaryWindowToggleTime() {
    return gLastToggleTime;
}

void KolvexApplication::setLastSecondaryWindowToggleTime(double time) {
    gLastToggleTime = time;
}

void setApplicationFactory(KolvexApplicationFactory factory) {
    gFactory = factory;
}

KolvexApplicationFactory applicationFactory() {
    return gFactory;
}

void setRequiredResources(const char* const* names) {
    gRequiredResources = names ? names : kNoResources;
}

const char* const* requiredResources() {
    return gRequiredResources;
}

KolvexApplication* createApplication() {
    return gFactory ? gFactory() : new KolvexEngineApplication();
}

KFString buildStamp() {
    return KFString::stringWithFormat("%s-%s", __DATE__, __TIME__);
}

KolvexApplication::KolvexApplication()
    : mMainWindow(nullptr), mDualScreenEnabled(false), mSecondaryScreenToggleAllowed(true),
      mAllowsSuspending(true), mSaveIndicator(nullptr), mAlertQueueEnabled(true), mBuildingAlert(false), mTimeScale(1.0f),
      mPaused(false), mLastTickTime(environment()->currentTime()), mAccumulator(0.0), mMinimumStep(0.001f),
      mMaximumStep(0.1f), mMinimumFrameRate(10.0f), mCacheMainBundle(true), mMainBundle(nullptr),
      mCursorType(0), mQuitRequested(false), mAlertCountdown(1.0f),
      mSerial(registerLiveApplication(this)) {
    // Workers hand their results over through the main queue; it must join the update loop
    // here, on the main thread, before any of them can ask for it.
    MainQueue::sharedQueue();
    KFFileSystem::sharedFileSystem()->addListener(this);
    Achievement::addAchievementListener(this);
    addKeyObserver(this);
    KFMessageDispatcher::sharedDispatcher()->addObserver(this, 0, nullptr, kLocaleChanged);
    // The game service's screen shows the engine's leaderboard screen, and the score platform
    // switches the framework's key input while the service has the player.
    GameCenterDelegate::setServiceScreenMaker([this]() { return scorePlatformViewController(); });
    ScorePlatform::setKeyInputSwitch([](bool enabled) { setKeyInputEnabled(enabled); });
}

KFString KolvexApplication::className() const {
    return "KolvexApplication";
}

void KolvexApplication::handleMessage(s32, KFObject*, const KFString& name) {
    if (name.isEqualToString(kLocaleChanged)) {
        refreshLabels();
    }
}

void KolvexApplication::keyDown(u32 keyCode, u32) {
    if ((keyCode == kToggleKey || keyCode == kControllerBackButton) && isDualScreenEnabled() &&
        canToggleSecondaryScreen()) {
        toggleSecondaryWindow();
    }
}

// Windows.

KUWindow* KolvexApplication::mainWindow() {
    if (!mMainWindow) {
        mMainWindow.resetAdopting(new KUWindow());
        mMainWindow->setName("mainWindow");
        mMainWindow->setParent(this);
        mMainWindow->openInScreen(nullptr);
        windowCreated();
    }
    return mMainWindow;
}

KUViewController* KolvexApplication::rootViewController() {
    return mainWindow()->rootViewController(true);
}

void KolvexApplication::secondaryWindowWillOpen(KUWindow*) {}

void KolvexApplication::secondaryWindowDidOpen(KUWindow*) {}

void KolvexApplication::secondaryWindowWillClose(KUWindow*) {}

void KolvexApplication::secondaryWindowDidClose(KUWindow*) {}

void KolvexApplication::toggleSecondaryWindow() {
    double now = environment()->currentTime();
    if (now - gLastToggleTime <= kToggleInterval) {
        return;
    }
    gLastToggleTime = now;
    if (secondaryWindow()) {
        closeSecondaryWindow();
    } else {
        openSecondaryWindow();
    }
}

void KolvexApplication::openSecondaryWindow() {
    auto window = KFRef<KUWindow>::adopt(new KUWindow());
    window->setName("secondaryWindow");
    secondaryWindowWillOpen(window);
    setSecondaryWindow(window);
    secondaryWindowDidOpen(window);
}

void KolvexApplication::closeSecondaryWindow() {
    KFRef<KUWindow> window = secondaryWindow();
    if (!window) {
        return;
    }
    secondaryWindowWillClose(window);
    setSecondaryWindow(nullptr);
    secondaryWindowDidClose(window);
}

void KolvexApplication::shutdown() {
    mQuitRequested = true;
    KFSettings::sharedSettings()->save(false);
    KFMessageDispatcher::sharedDispatcher()->removeAllObservers();
    Achievement::removeAchievementListener(this);
    shutDownInput();
    terminate();
    removeAllScreens();
    mMainWindow.reset();
    KGTexture::removeUnusedTexturesFromCache();
    KGTexture::unloadTextTextures();
}

KFString KolvexApplication::title() const {
    return "Kolvex Application";
}

// A scale that is no number or infinite would make the accumulator NaN for good, or the step
// loop endless: it is refused and the scale keeps its value.
void KolvexApplication::setTimeScale(float scale) {
    if (std::isfinite(scale))
        mTimeScale = scale;
}

float KolvexApplication::timeScale() const {
    return mTimeScale;
}

void KolvexApplication::allowSuspending() {
    mAllowsSuspending = true;
}

bool KolvexApplication::allowsSuspending() const {
    return mAllowsSuspending;
}

void KolvexApplication::setPaused(bool paused) {
    mPaused = paused;
}

bool KolvexApplication::isPaused() const {
    return mPaused;
}

void KolvexApplication::setDualScreenEnabled(bool enabled, bool openNow) {
    if (enabled == mDualScreenEnabled) {
        return;
    }
    mDualScreenEnabled = enabled;
    if (enabled && openNow) {
        openSecondaryWindow();
    } else if (secondaryWindow()) {
        closeSecondaryWindow();
    }
}

bool KolvexApplication::isDualScreenEnabled() const {
    return mDualScreenEnabled;
}

void KolvexApplication::setSecondaryScreenToggleAllowed(bool allowed) {
    mSecondaryScreenToggleAllowed = allowed;
}

// The alert view is known by its class name, so that a view inside one is found without the
// application depending on the alert's own header.
bool KolvexApplication::canToggleSecondaryScreen() {
    if (!mMainWindow || !mSecondaryScreenToggleAllowed) {
        return mSecondaryScreenToggleAllowed;
    }
    KUViewController* root = mMainWindow->rootViewController(false);
    if (root && !root->canToggleSecondaryScreen()) {
        return false;
    }
    for (KUResponder* responder = firstResponder(); responder; responder = responder->parent()) {
        if (responder->className().isEqualToString("KUAlertView")) {
            return false;
        }
    }
    return true;
}

void KolvexApplication::setDebugInformationEnabled(bool enabled) {
    KFSettings* settings = KFSettings::sharedSettings();
    if (enabled) {
        settings->setBoolForKey(true, kDebugInformationKey);
    } else {
        settings->removeObjectForKey(kDebugInformationKey);
    }
}

bool KolvexApplication::isDebugInformationEnabled() const {
    static const KFString key(kDebugInformationKey);
    return KFSettings::sharedSettings()->boolForKey(key);
}

bool KolvexApplication::showsCursor() const {
    return true;
}

u32 KolvexApplication::cursorType() const {
    return mCursorType;
}

bool KolvexApplication::quitRequested() const {
    return mQuitRequested;
}

void KolvexApplication::requestQuit() {
    mQuitRequested = true;
}

// Who hears of external displays: a program put together without the game's screen handler
// would never open a second display's window, and nothing else would show it.
KFDictionary* KolvexApplication::replayState() {
    KFDictionary* state = new KFDictionary();
    auto listeners = KFRef<KFArray>::adopt(new KFArray());
    for (ScreenConnectionListener* listener : ScreenNotificationCenter::sharedCenter()->listeners()) {
        KFObject* object = dynamic_cast<KFObject*>(listener);
        listeners->addObject(object ? object->className() : KFString("?"));
    }
    state->setObjectForKey(listeners, KFString("screenListeners"));
    return state;
}

// Bundles.

KFString KolvexApplication::resourceFolder() const {
    return environment()->resourcePath();
}

void KolvexApplication::mountBundles() {
    KFString resources = resourceFolder();
    KFArray components = resources.componentsSeparatedByString("/");
    KFObject* last = components.count() ? components.objectAtIndex(components.count() - 1) : nullptr;
    bool isBundleFolder = last && static_cast<KFString*>(last)->isEqualToString("Bundle");
    KFString bundleFolder = isBundleFolder ? resources : resources.stringByAppendingPathComponent("Bundle");
    environment()->removeAllSearchPaths();
    environment()->addSearchPath(resources);
    environment()->addSearchPath(bundleFolder);

    KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
    KFString manifestPath = environment()->pathForResource("Manifest.plist");
    // A manifest no folder holds is no failure (the main bundle is mounted without one): it is
    // not read.
    bool noManifest = manifestPath.isNull() || environment()->wasLookedUpAndMissing(manifestPath);
    auto manifest = KFRef<KFDictionary>::adopt(
        noManifest ? nullptr : KFDictionary::dictionaryWithContentsOfFile(manifestPath));
    KFObject* bundles = manifest ? manifest->objectForKey("bundles") : nullptr;
    if (bundles && bundles->objectType() == KFObjectTypeDictionary) {
        KFDictionary* entries = static_cast<KFDictionary*>(bundles);
        KFArray names = entries->allKeys();
        for (u32 i = 0; i < names.count(); i++) {
            KFString* name = static_cast<KFString*>(names.objectAtIndex(i));
            KFObject* entry = entries->objectForKey(name);
            if (!entry || entry->objectType() != KFObjectTypeDictionary) {
                continue;
            }
            // Without a table of contents the bundle reads its own.
            KFObject* files = static_cast<KFDictionary*>(entry)->objectForKey("files");
            KFDictionary* index =
                files && files->objectType() == KFObjectTypeDictionary ? static_cast<KFDictionary*>(files) : nullptr;
            KFString path = environment()->pathForResource(*name);
            if (path.isNull()) {
                continue;
            }
            if (auto bundle = KFRef<BundleFileSystem>::adopt(BundleFileSystem::fileSystemWithPath(path, index))) {
                fileSystem->addExtension(bundle);
                // The file system keeps the bundle; the application only names it.
                if (path.containsString("bundleMain.kbundle")) {
                    mMainBundle = bundle;
                }
            }
        }
    } else if (!mMainBundle) {
        KFString path = environment()->pathForResource("bundleMain.kbundle");
        KFRef<KFFileSystemExtension> bundle;
        if (!path.isNull()) {
            bundle.resetAdopting(mCacheMainBundle
                                     ? static_cast<KFFileSystemExtension*>(CachedBundleFileSystem::fileSystemWithPath(path))
                                     : BundleFileSystem::fileSystemWithPath(path, nullptr));
        }
        if (bundle) {
            mMainBundle = bundle;
            fileSystem->addExtension(bundle);
        }
    }
    KGTexture::unloadAllTextures();
}

void KolvexApplication::seedRandomSources() {}

const char* const kDefaultKeysArgument = "--default-keys";

void KolvexApplication::didFinishLaunching(const KFArray& arguments) {
    // The way back to the shipped keys that needs no menu: a player whose keys no longer reach
    // the menu, where keys are changed, starts the game with this word.
    for (u32 i = 1; i < arguments.count(); i++) {
        KFObject* argument = arguments.objectAtIndex(i);
        if (argument->objectType() == KFObjectTypeString &&
            static_cast<KFString*>(argument)->isEqualToCString(kDefaultKeysArgument)) {
            resetActionKeyMappings();
            fprintf(stderr, "kolvex: %s: the shipped keys are in use again\n", kDefaultKeysArgument);
            return;
        }
    }
}

bool KolvexApplication::applicationShouldQuit() {
    return true;
}

void KolvexApplication::applicationWillTerminate() {}

void KolvexApplication::terminate() {
    applicationWillTerminate();
    SaveManager::finishSharedManagerSaves();
}

void KolvexApplication::resume() {
    AudioEngine::sharedEngine()->resumeAll();
    resumeRenderer();
    ScorePlatform::sharedPlatform()->resume();
}

void KolvexApplication::suspend() {
    AudioEngine::sharedEngine()->pauseAll();
    suspendRenderer();
    ScorePlatform::sharedPlatform()->suspend();
}

KFSize KolvexApplication::fitWindowSize(KFSize size) {
    float ratio = size.width / size.height;
    if (ratio < 1.3333334f && !canToggleSecondaryScreen()) {
        size.height = size.width * 3.0f * 0.25f;
    } else if (ratio > 1.7777778f) {
        size.height = size.width * 9.0f * 0.0625f;
    }
    return size;
}

// The save indicator.

void KolvexApplication::setSaveIndicator(KUView* view) {
    if (view == mSaveIndicator) {
        return;
    }
    if (mSaveIndicator) {
        mSaveIndicator->removeFromSuperview();
    }
    mSaveIndicator = view;
    KUWindow* window = windowForScreen(nullptr);
    if (!view || !window) {
        return;
    }
    view->setAlpha(0.0f);
    view->setAutoresizingMask(KUAutoresizingFlexibleLeftMargin | KUAutoresizingFlexibleTopMargin);
    view->setAnchor(1.0f, 1.0f);
    KFSize size = window->size();
    view->setOrigin(size.width, size.height);
    window->addSubview(view);
}

void KolvexApplication::showSaveIndicator(bool show) {
    if (!mSaveIndicator) {
        return;
    }
    if (show) {
        mSaveIndicator->bringToFront();
        mSaveIndicator->setAlpha(1.0f);
    } else {
        mSaveIndicator->animateAlpha(0.0f, kSaveIndicatorFadeDuration, kSaveIndicatorFadeDelay, easingEaseInOut,
                                     nullptr);
    }
}

// The frame.

bool KolvexApplication::tick(double now, bool drawAfterUpdate) {
    // A time that is no number or infinite would poison the last tick's time and the
    // accumulator for every tick after it: such a tick is passed over.
    if (!std::isfinite(now))
        return false;
    double dt = std::min(now - mLastTickTime, 1.0 / double(mMinimumFrameRate)) * double(mTimeScale);
    mLastTickTime = now;
    if (mPaused) {
        return false;
    }
    float left = float(mAccumulator + dt);
    // A remainder of 0 is never a step, whatever the limits say.
    if (left < mMinimumStep || !(left > 0.0f)) {
        mAccumulator = std::max(left, 0.0f);
        return false;
    }
    // A remainder so large that a step no longer shortens it ends the loop: it would never
    // run out.
    float before = 0.0f;
    do {
        float step = mMaximumStep > 0.0f ? std::min(left, mMaximumStep) : left;
        update(step);
        before = left;
        left -= step;
    } while (left >= mMinimumStep && left > 0.0f && left < before);
    mAccumulator = std::max(left, 0.0f);
    if (drawAfterUpdate) {
        draw();
    }
    return true;
}

void KolvexApplication::tickAndDraw(double now) {
    tick(now, true);
}

void KolvexApplication::update(float dt) {
    environment()->setDeltaTime(dt);
    KFStepClock::sharedClock()->advance(dt);
    KFTask::updateTasks(dt);
    KFTimer::updateTimers(dt);
    updateKeyRepeat(dt);
    KFUpdateLoop::sharedUpdateLoop()->update(dt);
    for (u32 i = 0; i < screenCount(); i++) {
        screenAtIndex(i)->update(dt);
    }
    updateAlertQueue(dt);
    updateScrollDecay(dt);
    // After every screen's work: a refusal's box, a dismissal or an unplugged display may have
    // left the keys on a control nobody sees.
    keepFocusFramed();
}

void KolvexApplication::drawScreen(u32 index) {
    KUScreen* screen = screenAtIndex(index);
    if (!screen) {
        return;
    }
    screen->updateIfNeeded(true);
    screen->draw();
    if (index == 0) {
        KGParticleManager::sharedManager()->draw();
        if (!secondaryWindow()) {
            drawDebugInformation();
        }
    } else if (secondaryWindow()) {
        drawDebugInformation();
    }
}

void KolvexApplication::draw() {
    drawScreen(0);
}

void KolvexApplication::refreshLabels() {
    relayAllLabels();
}

KUViewController* KolvexApplication::scorePlatformViewController() {
    if (!mScorePlatformViewController) {
        mScorePlatformViewController.resetAdopting(new ScorePlatformViewController_Standard());
    }
    return mScorePlatformViewController;
}

void relayAllLabels() {
    KFArray windows = allWindows();
    for (u32 i = 0; i < windows.count(); i++) {
        KFArray labels = static_cast<KUView*>(windows.objectAtIndex(i))->viewsWithClassName("KULabel", true);
        for (u32 j = 0; j < labels.count(); j++) {
            KULabel* label = static_cast<KULabel*>(labels.objectAtIndex(j));
            KFString text = label->text();
            label->setText("");
            label->setText(text);
        }
    }
}

// The frame-rate overlay.

KUView* KolvexApplication::frameRateLabel(const KFString& name, const KFString& title, const KFColor& colour,
                                          float height) {
    KUView* container = overlay().container;
    if (!container) {
        return nullptr;
    }
    const KFArray& rows = container->subviews();
    for (u32 i = 0; i < rows.count(); i++) {
        KUView* row = static_cast<KUView*>(rows.objectAtIndex(i));
        if (row->name().isEqualToString(name)) {
            return row;
        }
    }
    KFSize size = container->size();
    auto row = KFRef<KUView>::adopt(new KUView(0.0f, size.height, size.width, height));
    row->setName(name);
    row->setBackgroundColor(colour.r, colour.g, colour.b, colour.a);
    container->addSubview(row);
    auto label = KFRef<KULabel>::adopt(new KULabel());
    label->setSize(size.width, height);
    label->setTextColor(1.0f, 1.0f, 1.0f, 1.0f);
    label->setTextAlignment(0x20);
    label->setText(title);
    row->addSubview(label);
    container->setSize(float(renderWidth()), size.height + height);
    // The container keeps the row.
    return row.get();
}

void KolvexApplication::drawDebugInformation() {
    if (!isDebugInformationEnabled()) {
        return;
    }
    FrameRateOverlay& bar = overlay();
    if (!bar.container) {
        bar.container.resetAdopting(new KUView(0.0f, 0.0f, 0.0f, 0.0f));
        bar.container->setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
        bar.container->setAlpha(0.3f);
    }
    static const KFString rowName("fps");
    static const KFString rowTitle("FPS");
    KUView* row = frameRateLabel(rowName, rowTitle, KFMakeColor(1.0f, 0.0f, 0.0f, 1.0f), 16.0f);
    if (row) {
        double now = environment()->currentTime();
        double elapsed = bar.measured ? now - bar.previousDrawTime : 0.0;
        bar.previousDrawTime = now;
        bar.measured = true;
        if (elapsed > 0.0) {
            row->setSize(float(bar.container->size().width * (1.0 / elapsed) / 60.0), 16.0f);
        }
    }
    bar.container->updateIfNeeded(true);
    bar.container->draw();
}

// The achievement window.

void KolvexApplication::makeAchievementWindow() {
    mAchievementWindow.resetAdopting(new KUWindow());
    mAchievementWindow->openInScreen(nullptr);
    KFSize size = mainWindow()->windowSize();
    mAchievementWindow->setSize(size.width, size.height);
    // The popups share the game's picture size, so that they are drawn at the game's scale
    // beside its pixels; a main window without one gets the popups' own size.
    KFSize picture = mainWindow()->logicalSize();
    bool hasPicture = picture.width > 0.0f && picture.height > 0.0f;
    mAchievementWindow->setLogicalSize(hasPicture ? picture
                                                  : KFMakeSize(kAchievementLogicalWidth, kAchievementLogicalHeight));
    mAchievementWindow->setWholeNumberScaling(true);
    mAchievementWindow->setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
    mAchievementWindow->setRenderTargetFormat(kAchievementRenderTargetFormat);
    // It only shows the popups over the game: the keys, and the screens opened for the player,
    // stay with the main window.
    mAchievementWindow->setShowsOnly(true);
    mAchievementWindow->setAcceptsFirstResponder(false);
}

void KolvexApplication::turnOffAchievementWindowInput() {
    if (mAchievementWindow) {
        mAchievementWindow->setUserInputEnabled(false);
    }
}

// Listeners. Unlocks show the achievement popup; failures become queued alerts.

void KolvexApplication::fileSystemDidWrite(KFFileSystem*, const KFString&) {}

void KolvexApplication::fileSystemDidRead(KFFileSystem*, const KFString&, KFData*) {}

void KolvexApplication::fileSystemError(KFFileSystem* fileSystem, const KFString& path, u32 errorCode, bool write,
                                        KFDictionary* information) {
    s64 requiredSpace = information ? s64(information->intForKey(KFString("requiredSpace"))) : 0;
    // The alerts speak of a file without naming it; the line says which, where it really is
    // (a Library file lives in the save store's folder, not in the Library folder).
    KFString location = fileSystem && !path.isNull() ? fileSystem->locationOfPath(path) : path;
    fprintf(stderr, "kolvex: %s failed (code %u): %s\n", write ? "writing" : "reading", errorCode,
            location.isNull() ? "" : cutText(location, kPrintedPathCap).cString());
    // Numbered as it happens: a report that reaches the main thread after the player was asked
    // about this failure is known for an old one.
    u64 failure = ++mFailureCount;
    if (isMainThread()) {
        reportFailure(failure, path, errorCode, write, requiredSpace);
        return;
    }
    // A synchronous write made on a worker reports there. The queue belongs to the main
    // thread, and engine strings and dictionaries count their references without locks, so
    // only plain bytes and numbers cross over.
    std::string pathBytes(path.cString());
    u64 serial = mSerial;
    MainQueue::sharedQueue()->post([serial, failure, pathBytes, errorCode, write, requiredSpace]() {
        if (KolvexApplication* application = liveApplication(serial))
            application->reportFailure(failure, KFString(pathBytes.c_str()), errorCode, write, requiredSpace);
    });
}

void KolvexApplication::achievementUnlocked(Achievement* achievement) {
    if (!mAchievementWindow) {
        makeAchievementWindow();
    }
    auto popup = KFRef<AchievementPopupViewController>::adopt(new AchievementPopupViewController(achievement));
    mAchievementWindow->rootViewController(true)->presentViewController(popup, true);
}

void KolvexApplication::achievementLocked(Achievement*) {}

KolvexApplication::~KolvexApplication() {
    forgetLiveApplication(mSerial);
    GameCenterDelegate::setServiceScreenMaker(nullptr);
    ScorePlatform::setKeyInputSwitch(nullptr);
    mScorePlatformViewController.reset();
    mAlertQueue.removeAllObjects();
    KFMessageDispatcher::sharedDispatcher()->removeObserver(this);
    Achievement::removeAchievementListener(this);
    KFFileSystem::sharedFileSystem()->removeListener(this);
    for (auto& entry : mTouches) {
        holdDropTarget(entry.second, nullptr);
    }
    mTouches.clear();
    if (mMainWindow) {
        mMainWindow->removeFromSuperview();
        mMainWindow->setParent(nullptr);
        mMainWindow.reset();
    }
    if (mAchievementWindow) {
        mAchievementWindow->removeFromSuperview();
        mAchievementWindow.reset();
    }
}
