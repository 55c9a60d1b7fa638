#include "app/MainLoop.h"

#include <dlfcn.h>
#include <link.h>
#include <png.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/KolvexApplication.h"
#include "app/ReplayScript.h"
#include "app/FrameTimeLog.h"
#include "app/StartupMilestones.h"
#include "app/audio/AudioEngine.h"
#include "app/input/PlatformInputBridge.h"
#include "app/platform/ExternalDisplay.h"
#include "app/platform/ScreenNotificationCenter.h"
#include "app/platform/SystemClipboard.h"
#include "app/save/ICloudFileSystem.h"
#include "app/save/SaveManager.h"
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFLocale.h"
#include "foundation/KFMatrix.h"
#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFSettings.h"
#include "foundation/platform/KFPlatform.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "ui/KUImageView.h"
#include "ui/KUScreen.h"
#include "ui/KUWindow.h"

namespace {

// The signals that end the program: a closed terminal, Ctrl-C, logging out, shutting down, a
// service manager. None can wait for a player, so none asks the game as closing the window does
// (SDL would make SIGINT and SIGTERM its quit event, and the game may then keep running behind an
// alert): each ends the loop, and the program goes through its shut-down, the game's save tried
// on the way out, before the settings are written.
const int kEndSignals[] = {SIGHUP, SIGINT, SIGTERM, 0};
volatile sig_atomic_t gEndSignalReceived = 0;

void endSignalReceived(int) {
    gEndSignalReceived = 1;
}

void catchEndSignals() {
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = endSignalReceived;
    sigemptyset(&action.sa_mask);
    for (const int* signal = kEndSignals; *signal; signal++) {
        sigaction(*signal, &action, nullptr);
    }
}
const u32 kWindowFlags = 0x2033;
const u32 kDesktopFullScreenMode = 0x1001;
const u32 kSuspendedSleep = 100;
const u32 kIdleSleep = 1;
const u32 kClearAll = 7;
const u32 kRenderWidth = 960;
const u32 kRenderHeight = 540;
const float kMinimumWidth = 480.0f;
const float kMinimumHeight = 320.0f;
const float kBorderInset = 16.0f;
const char* const kWindowFrameKey = "sdlWindow";
const char* const kFullScreenKey = "useFullScreen";
// "KVX_STEP_CLOCK": the clock starts here and each pass moves it by a hair more than one step,
// so every pass takes exactly one update and a run repeats frame for frame.
const double kSteppedClockStart = 1000.0;
const double kSteppedClockPass = 1.0 / 60.0 + 1.0e-9;

KFSettings* settings() {
    return KFSettings::sharedSettings();
}

// Names the pass looks up every frame, made once.
const KFString& mainScreenName() {
    static const KFString name("mainScreen");
    return name;
}

// SDL_Quit unloads the GL driver, whose allocations would then look like leaks: every loaded
// GL, EGL, DRI and LLVM module stays for the rest of the process.
int pinModule(struct dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    if (name && *name &&
        (strstr(name, "GL") || strstr(name, "dri") || strstr(name, "LLVM") || strstr(name, "gallium"))) {
        // Only a reference to a module that is already loaded; it is kept on purpose.
        dlopen(name, RTLD_NOLOAD | RTLD_NODELETE | RTLD_LAZY);
    }
    return 0;
}

void releaseSDL(SDL_Window* window, SDL_GLContext context) {
    dl_iterate_phdr(pinModule, nullptr);
    if (context) {
        SDL_GL_DeleteContext(context);
    }
    if (window) {
        SDL_DestroyWindow(window);
    }
    SDL_Quit();
}

float numberIn(KFDictionary* dictionary, const char* key, float fallback) {
    KFNumber* number = dictionary ? dynamic_cast<KFNumber*>(dictionary->objectForKey(key)) : nullptr;
    return number ? number->floatValue() : fallback;
}

// A pair of numbers under two keys, as the settings store points and sizes.
KFRef<KFDictionary> pairDictionary(const char* firstKey, float first, const char* secondKey, float second) {
    auto pair = KFRef<KFDictionary>::adopt(new KFDictionary());
    pair->setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber(first)), KFString(firstKey));
    pair->setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber(second)), KFString(secondKey));
    return pair;
}

// Laid over what the screens drew, in drawable pixels.
void drawOver(KUView* view, float x, float y, float width, float height) {
    view->setOrigin(x, y);
    view->setSize(width, height);
    view->updateIfNeeded(true);
    view->draw();
}
} // namespace

// The back buffer as a PNG, top row first (GL reads it bottom row first).
bool writeDrawableToPNG(const char* path, u32 width, u32 height) {
    std::vector<u8> pixels(static_cast<size_t>(width) * height * 4);
    finishPendingDraws();
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_int_32 stride = -static_cast<png_int_32>(width * 4);
    return png_image_write_to_file(&image, path, 0, pixels.data(), stride, nullptr) != 0;
}

namespace {
// Points are translated first, then scaled (y by ±256), then go through the frustum.
void screenProjection(float width, float height, float yScale, float out[16]) {
    KFMatrix frustum = matrixWithFrustum(-width / 2, width / 2, height / 2, -height / 2, 1, 10000);
    KFMatrix matrix = matrixTranslate(matrixScale(frustum, 256, yScale, 1), -width / 2, -height / 2, -256);
    memcpy(out, matrix.elements(), sizeof(float) * 16);
}
} // namespace

void mainLoopProjection(float width, float height, float out[16]) {
    screenProjection(width, height, 256, out);
}

void pictureProjection(float width, float height, float out[16]) {
    screenProjection(width, height, -256, out);
}

namespace {

// The file of that name in the folder or in one of its parts, as the resource search finds
// it (a link that leads nowhere, to itself or to nothing, is the file all the same); empty
// when there is none.
std::string resourceInFolder(const std::string& directory, const char* name) {
    KFPlatform* platform = KFPlatform::sharedPlatform();
    const std::string candidates[3] = {directory + "/" + name,
                                       directory + "/" + KFEnvironment::kGamePart + "/" + name,
                                       directory + "/" + KFEnvironment::kEnginePart + "/" + name};
    for (const std::string& path : candidates) {
        bool isFolder = false;
        KFString candidate(path.c_str());
        if ((platform->itemExists(candidate, &isFolder) && !isFolder) || platform->isBrokenLink(candidate)) {
            return path;
        }
    }
    return std::string();
}

// Whether a required file that is there can start the game: a link that leads nowhere cannot,
// nor an interface file that does not read.
bool requiredFileReads(const std::string& path, const char* name) {
    if (KFPlatform::sharedPlatform()->isBrokenLink(KFString(path.c_str()))) {
        return false;
    }
    if (!KFString(name).hasSuffix(".kinterface")) {
        return true;
    }
    return KFRef<KFObject>::adopt(propertyListWithFile(KFString(path.c_str()), false)) != nullptr;
}

} // namespace

std::string resourceFolderProblem(const std::string& directory, const char* const* required) {
    KFPlatform* platform = KFPlatform::sharedPlatform();
    bool isDirectory = false;
    if (!platform->itemExists(KFString(directory.c_str()), &isDirectory) || !isDirectory) {
        return "no such folder";
    }
    if (!platform->canListDirectory(KFString(directory.c_str()))) {
        return "the folder cannot be read";
    }
    if (platform->contentsOfDirectory(KFString(directory.c_str()))->count() == 0) {
        return "the folder is empty";
    }
    // A part that cannot be read would otherwise pass for one that lacks the files.
    for (const char* part : {KFEnvironment::kGamePart, KFEnvironment::kEnginePart}) {
        std::string partPath = directory + "/" + part;
        bool partIsFolder = false;
        if (platform->itemExists(KFString(partPath.c_str()), &partIsFolder) && partIsFolder &&
            !platform->canListDirectory(KFString(partPath.c_str()))) {
            return std::string("its folder \"") + part + "\" cannot be read";
        }
    }
    for (const char* const* name = required; name && *name; name++) {
        if (resourceInFolder(directory, *name).empty()) {
            return std::string("\"") + *name + "\" is missing";
        }
    }
    return std::string();
}

std::string damagedRequiredResource(const std::string& directory, const char* const* required) {
    for (const char* const* name = required; name && *name; name++) {
        std::string path = resourceInFolder(directory, *name);
        if (!path.empty() && !requiredFileReads(path, *name)) {
            return path;
        }
    }
    return std::string();
}

bool parseWindowSize(const char* text, s32* width, s32* height) {
    if (!text) {
        return false;
    }
    int w = 0;
    int h = 0;
    char rest = 0;
    if (sscanf(text, "%dx%d%c", &w, &h, &rest) != 2 || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

const int* MainLoop::endSignals() {
    return kEndSignals;
}

MainLoop* MainLoop::sharedMainLoop() {
    static MainLoop* loop = new MainLoop();
    return loop;
}

MainLoop::MainLoop()
    : mWindow(nullptr), mContext(nullptr), mOwnsWindow(false), mApplication(nullptr), mQuit(false),
      mSuspended(false), mFullScreen(false), mMaximised(false), mCursor(nullptr), mCursorType(0),
      mDrawnFrames(0), mQuitAfterFrames(0), mTopScreenIndex(1), mBottomScreenIndex(0), mLayout(0),
      mSteppedClock(-1.0), mPasses(0) {
    const char* frames = getenv("KVX_QUIT_AFTER_FRAMES");
    if (frames) {
        mQuitAfterFrames = static_cast<u32>(strtoul(frames, nullptr, 10));
    }
    const char* stepped = getenv("KVX_STEP_CLOCK");
    if (stepped && *stepped && strcmp(stepped, "0") != 0) {
        mSteppedClock = kSteppedClockStart;
    }
}

KFString MainLoop::className() const {
    return "MainLoop";
}

// Start-up.

int MainLoop::startUp(int argc, char** argv) {
    if (!loadReplay() || !checkResourceFolder()) {
        return 1;
    }
    if (mSteppedClock >= 0.0) {
        KFPlatform::setTimeOverride(mSteppedClock);
    }
    KFFileSystem::sharedFileSystem()->addExtension(ICloudFileSystem::sharedFileSystem());
    SDL_SetHint("SDL_ACCELEROMETER_AS_JOYSTICK", "0");
    // A mouse acts as a finger, so windows move by touch or mouse alike.
    SDL_SetHint("SDL_MOUSE_TOUCH_EVENTS", "1");
    // The end signals are the loop's own (catchEndSignals), never a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const u32 parts = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK |
                      SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;
    if (SDL_Init(parts) != 0) {
        SDL_Quit();
        return 1;
    }
    catchEndSignals();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // Full screen at size 0 × 0 takes the desktop's size; an offscreen driver gives 1 × 1, so the
    // window is made at the desktop mode's size, or at the size the test hook asks for.
    s32 width = 0;
    s32 height = 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    }
    u32 flags = kWindowFlags;
    if (parseWindowSize(getenv("KVX_WINDOW_SIZE"), &width, &height)) {
        flags &= ~static_cast<u32>(SDL_WINDOW_FULLSCREEN);
    }
    SDL_Window* window = SDL_CreateWindow("", 0, 0, width, height, flags);
    if (!window) {
        releaseSDL(nullptr, nullptr);
        return 1;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        releaseSDL(window, nullptr);
        return 1;
    }
    mWindow = window;
    mContext = context;
    mOwnsWindow = true;
    simulateDisplayFromEnvironment();
    // The game's screen handler hears external displays from now on.
    ScreenNotificationCenter::sharedCenter()->startUp();
    SystemClipboard::install();
    KFLocale::setLanguage("en-US");
    clearBuffers(kClearAll);
    setPlatformInputDelegate(this);
    if (mReplay && !mReplay->attachPad()) {
        fprintf(stderr, "replay: no virtual pad: %s\n", SDL_GetError());
    }
    startApplication(argc, argv);
    return 0;
}

// "KVX_EXTERNAL_DISPLAY" ("WxH"): a second display of that size stands from start-up, as a
// monitor plugged in before the game started would.
void MainLoop::simulateDisplayFromEnvironment() {
    SDL_Rect bounds = {0, 0, 0, 0};
    if (parseWindowSize(getenv("KVX_EXTERNAL_DISPLAY"), &bounds.w, &bounds.h)) {
        ScreenNotificationCenter::setSimulatedDisplay(&bounds);
    }
}

bool MainLoop::loadReplay() {
    const char* path = getenv("KVX_REPLAY");
    if (!path || !*path || mReplay) {
        return true;
    }
    auto replay = KFRef<ReplayScript>::adopt(new ReplayScript());
    if (!replay->load(path)) {
        fprintf(stderr, "replay %s: %s\n", path, replay->error().c_str());
        return false;
    }
    mReplay = std::move(replay);
    if (mSteppedClock < 0.0) {
        mSteppedClock = kSteppedClockStart;
    }
    return true;
}

bool MainLoop::checkResourceFolder() {
    std::string directory = KFPlatform::sharedPlatform()->resourceDirectory().cString();
    std::string problem = resourceFolderProblem(directory, requiredResources());
    if (!problem.empty()) {
        fprintf(stderr, "kolvex: the game's resources are not in %s (%s); set KVX_RESOURCE_DIR to the folder "
                "that holds them\n", directory.c_str(), problem.c_str());
        return false;
    }
    // The folder is the game's: a file of it that is there and damaged is named as any damaged
    // game file is, not taken for a folder that lacks the game.
    std::string damaged = damagedRequiredResource(directory, requiredResources());
    if (!damaged.empty()) {
        fprintf(stderr, "kolvex: the game file \"%s\" is damaged or unreadable: %s\n",
                damaged.substr(damaged.rfind('/') + 1).c_str(), damaged.c_str());
        return false;
    }
    return true;
}

void MainLoop::startApplication(int argc, char** argv) {
    mApplication = KolvexApplication::sharedApplication();
    if (!mApplication) {
        return;
    }
    auto arguments = KFRef<KFArray>::adopt(new KFArray());
    for (int i = 0; i < argc; i++) {
        arguments->addObject(KFRef<KFString>::adopt(new KFString(argv[i])));
    }
    // "KVX_RAND_SEED": a test hook, so a run repeats its chances.
    const char* seed = getenv("KVX_RAND_SEED");
    srand(seed && *seed ? static_cast<unsigned>(strtoul(seed, nullptr, 10)) : static_cast<unsigned>(time(nullptr)));
    // The application (and its main window) exists already: its own generators are seeded now,
    // from the seed just given, not from whatever the C library held while it was made.
    mApplication->seedRandomSources();
    initializeRenderer();
    setRenderWidth(kRenderWidth);
    setRenderHeight(kRenderHeight);
    mApplication->mainWindow();
    mApplication->didFinishLaunching(*arguments);
    SDL_SetWindowTitle(mWindow, mApplication->title().cString());
    addGameControllerMappings();
}

void MainLoop::attach(SDL_Window* window, KolvexApplication* application) {
    mWindow = window;
    mContext = nullptr;
    mOwnsWindow = false;
    mApplication = application;
    mQuit = false;
    catchEndSignals();
    mSuspended = false;
    mFullScreen = false;
    mMaximised = false;
    mDrawnFrames = 0;
    mLayout = 0;
}

void MainLoop::detach() {
    if (platformInputDelegate() == this) {
        setPlatformInputDelegate(nullptr);
    }
    mWindow = nullptr;
    mApplication = nullptr;
}

int MainLoop::shutDown() {
    settings()->save(false);
    if (mApplication) {
        mApplication->shutdown();
    }
    if (mCursor) {
        SDL_FreeCursor(mCursor);
        mCursor = nullptr;
    }
    setPlatformInputDelegate(nullptr);
    SystemClipboard::uninstall();
    int status = 0;
    if (mReplay) {
        // A replay that stopped early or lost a shot or dump is a failed run.
        status = mReplay->finished() && mReplay->failures() == 0 ? 0 : 2;
        mReplay.reset();
    }
    if (mOwnsWindow) {
        releaseSDL(mWindow, mContext);
    }
    mWindow = nullptr;
    mContext = nullptr;
    return status;
}

// The pass.

MainLoopPass MainLoop::pass() {
    MainLoopPass done;
    mPasses++;
    FrameTimeLog::sharedLog()->passBegan();
    if (mReplay) {
        mReplay->beginPass(mPasses);
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (!handlePlatformInputEvent(event)) {
            routeEvent(event);
        }
    }
    if (gEndSignalReceived) {
        gEndSignalReceived = 0;
        mQuit = true;
    }
    landSavesBeforeTheUpdate();
    if (mSuspended) {
        sleepFor(kSuspendedSleep);
        done.sleptMilliseconds = kSuspendedSleep;
        return done;
    }
    if (!mApplication) {
        return done;
    }
    KFSize size = drawableSize();
    u32 width = static_cast<u32>(size.width);
    u32 height = static_cast<u32>(size.height);
    chooseLayout(width, height);
    if (mSteppedClock >= 0.0) {
        mSteppedClock += kSteppedClockPass;
        KFPlatform::setTimeOverride(mSteppedClock);
    }
    if (!mApplication->tick(KFEnvironment::sharedEnvironment()->currentTime(), false)) {
        sleepFor(kIdleSleep);
        done.sleptMilliseconds = kIdleSleep;
    } else {
        done.drew = drawFrame(width, height);
        updateCursor();
        FrameTimeLog::sharedLog()->frameDrawn(mPasses);
        frameDrawn(width & ~1u, height & ~1u);
        static const KFString vSyncKey("useVSync");
        SDL_GL_SetSwapInterval(settings()->boolForKey(vSyncKey) ? 1 : 0);
        if (mWindow) {
            SDL_GL_SwapWindow(mWindow);
            done.swapped = true;
        }
        StartupMilestones::sharedMilestones()->frameShown();
    }
    mQuit = mQuit || mApplication->quitRequested();
    return done;
}

// Under the stepped clock a run repeats frame for frame only when every background save lands at
// a pass the run decides, never when its worker happens to be done. Each pass's update finds every
// save started before it landed: one the last pass's update started, and one this pass's events
// started (the quick save's confirm), which the update would otherwise hear now or a pass later
// by the worker's speed. So what follows a save (a quick save's end, the title it goes back to)
// comes at the same pass in every run.
void MainLoop::landSavesBeforeTheUpdate() {
    if (mSteppedClock >= 0.0) {
        SaveManager::finishSharedManagerSaves();
    }
}

// An external display's window shows the second screen whatever the main window's shape, so
// two-screen mode stays on while it stands (only the display's going turns it off).
void MainLoop::chooseLayout(u32 width, u32 height) {
    u32 wanted = height > width || ExternalDisplay::current() ? 2 : 1;
    if (wanted == screenCount()) {
        mLayout = wanted;
        return;
    }
    if (wanted == 2 && (height >= 32 || ExternalDisplay::current())) {
        mApplication->setDualScreenEnabled(true, true);
        mLayout = mApplication->isDualScreenEnabled() ? 2 : screenCount();
        return;
    }
    mApplication->setDualScreenEnabled(false, true);
    mLayout = mApplication->isDualScreenEnabled() ? screenCount() : 1;
}

bool MainLoop::drawFrame(u32 width, u32 height) {
    // A zero drawing size has no frustum (left and right meet): draw and lay out nothing.
    u32 w = width & ~1u;
    u32 h = height & ~1u;
    if (w == 0 || h == 0) {
        return false;
    }
    clearBuffers(kClearAll);
    ExternalDisplay* external = ExternalDisplay::current();
    drawScreens(0, external ? 1 : screenCount(), w, h, false);
    layOutScreens(w, h);
    if (external) {
        drawExternalDisplay(external);
    }
    // The frame is whole before anything shows it or reads it.
    finishPendingDraws();
    return true;
}

void MainLoop::drawScreens(u32 first, u32 end, u32 width, u32 height, bool intoPicture) {
    float projection[16];
    if (intoPicture) {
        pictureProjection(static_cast<float>(width), static_cast<float>(height), projection);
    } else {
        mainLoopProjection(static_cast<float>(width), static_cast<float>(height), projection);
    }
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (u32 i = first; i < end && i < screenCount(); i++) {
        finishPendingDraws();
        glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        setRenderWidth(width);
        setRenderHeight(height);
        setDepthTest(false, 7);
        setBlendFunction(1, 5);
        setProjectionMatrix(projection);
        setViewMatrix(identity);
        setWorldMatrix(identity);
        mApplication->drawScreen(i);
    }
}

// The screens after the first go into the display's picture, drawn in this context, which the
// display then shows in its own window; this context's target and sizes are back afterwards.
void MainLoop::drawExternalDisplay(ExternalDisplay* display) {
    KCRenderTarget* picture = display->pictureTarget();
    if (!picture) {
        return;
    }
    KCRenderTarget* previous = currentRenderTarget();
    u32 renderSize[2] = {renderWidth(), renderHeight()};
    setRenderTarget(picture);
    clearBuffers(kClearAll);
    drawScreens(1, screenCount(), display->drawingWidth(), display->drawingHeight(), true);
    // The window's viewport and scissor come back from the render size.
    setRenderWidth(renderSize[0]);
    setRenderHeight(renderSize[1]);
    setRenderTarget(previous);
    display->present();
}

void MainLoop::layOutScreens(u32 width, u32 height) {
    float w = static_cast<float>(width);
    float h = static_cast<float>(height);
    ExternalDisplay* external = ExternalDisplay::current();
    if ((mLayout ? mLayout : screenCount()) < 2 || external) {
        KUScreen* main = screenNamed(mainScreenName());
        main->setOrigin(0, 0);
        main->setSize(w, h);
        // The other screens fill the display's window; none is made for it.
        for (u32 i = 1; external && i < screenCount(); i++) {
            screenAtIndex(i)->setOrigin(0, 0);
            screenAtIndex(i)->setSize(static_cast<float>(external->drawingWidth()),
                                      static_cast<float>(external->drawingHeight()));
        }
        return;
    }
    static const KFString secondaryScreenName("secondaryScreen");
    // Both exist from here on: a missing one is made, and drawn from the next frame.
    KUScreen* screens[2] = {screenNamed(mainScreenName()), screenNamed(secondaryScreenName)};
    float divider = screenDividerHeight(h);
    float share = std::floor((h - divider) / 2);
    float y = 0;
    for (u32 i : {mTopScreenIndex, mBottomScreenIndex}) {
        screens[i]->setOrigin(0, y);
        screens[i]->setSize(w, share);
        drawOver(screenBorderView(), 0, y, w, share);
        y += share + divider;
    }
    KUImageView* bar = screenDividerView();
    KFSize image = bar->size();
    if (divider >= image.height) {
        drawOver(bar, std::round((w - image.width) / 2), std::round(share + (divider - image.height) / 2),
                 image.width, image.height);
    }
}

KUImageView* MainLoop::screenBorderView() {
    static KUImageView* border = [] {
        KGTexture* texture = KGTexture::textureNamed("ScreenBorder.png");
        if (texture) {
            texture->setResizeRegion(kBorderInset, kBorderInset, kBorderInset, kBorderInset);
        }
        KUImageView* view = new KUImageView(0, 0, 0, 0);
        view->setImage(texture);
        // Only the frame covers the screen: its middle shows what the screen drew.
        view->setBackgroundColor(0, 0, 0, 0);
        return view;
    }();
    return border;
}

KUImageView* MainLoop::screenDividerView() {
    static KUImageView* divider = [] {
        KUImageView* view = new KUImageView(KGTexture::textureNamed("ScreenDivider.png"));
        view->setBackgroundColor(0, 0, 0, 0);
        return view;
    }();
    return divider;
}

float MainLoop::screenDividerHeight(float drawingHeight) {
    return std::min(screenDividerView()->size().height, drawingHeight);
}

void MainLoop::updateCursor() {
    SDL_ShowCursor(mApplication->showsCursor() ? SDL_ENABLE : SDL_DISABLE);
    u32 type = mApplication->cursorType();
    if (type != mCursorType) {
        if (mCursor) {
            SDL_FreeCursor(mCursor);
        }
        mCursor = createSystemCursor(type);
        mCursorType = type;
    }
    if (type != 0 && mCursor) {
        SDL_SetCursor(mCursor);
    }
}

SDL_Cursor* MainLoop::createSystemCursor(u32 type) {
    // A kind the platform does not know has no cursor, rather than a cast out of range.
    if (type >= SDL_NUM_SYSTEM_CURSORS) {
        return nullptr;
    }
    return SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(type));
}

void MainLoop::frameDrawn(u32 width, u32 height) {
    mDrawnFrames++;
    if (mReplay) {
        mReplay->passDrawn(mPasses, width, height, mApplication);
    }
    if (mQuitAfterFrames == 0 || mDrawnFrames < mQuitAfterFrames) {
        return;
    }
    // The last frame is read before its swap, while the back buffer still holds it.
    const char* screenshot = getenv("KVX_SCREENSHOT");
    if (screenshot && *screenshot && width > 0 && height > 0) {
        writeDrawableToPNG(screenshot, width, height);
    }
    mQuit = true;
}

void MainLoop::sleepFor(u32 milliseconds) {
    SDL_Delay(milliseconds);
}

// Event routing.

void MainLoop::routeEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        mQuit = mQuit || !mApplication || mApplication->applicationShouldQuit();
        return;
    case SDL_APP_TERMINATING:
        if (mApplication) {
            mApplication->terminate();
        }
        return;
    case SDL_APP_LOWMEMORY:
        KGTexture::purgeUnusedTextures();
        return;
    case SDL_APP_DIDENTERBACKGROUND:
        if (!mSuspended && mApplication) {
            mApplication->suspend();
            mSuspended = true;
        }
        return;
    case SDL_APP_DIDENTERFOREGROUND:
        if (mSuspended && mApplication && mApplication->allowsSuspending()) {
            mApplication->resume();
            mSuspended = false;
        }
        return;
    case SDL_WINDOWEVENT:
        routeWindowEvent(event.window);
        return;
    case SDL_DISPLAYEVENT:
        ScreenNotificationCenter::sharedCenter()->handleEvent(event);
        return;
    default:
        return;
    }
}

void MainLoop::routeWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_MOVED:
        saveWindowedFrame();
        return;
    case SDL_WINDOWEVENT_RESIZED:
        resized(event.data1, event.data2);
        return;
    case SDL_WINDOWEVENT_MAXIMIZED:
        mMaximised = true;
        return;
    case SDL_WINDOWEVENT_RESTORED:
        mMaximised = false;
        return;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        focusGained();
        return;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        focusLost();
        return;
    default:
        return;
    }
}

void MainLoop::resized(s32 width, s32 height) {
    KFSize size = KFMakeSize(std::max(static_cast<float>(width), kMinimumWidth),
                             std::max(static_cast<float>(height), kMinimumHeight));
    if ((mFullScreen || mMaximised) && mApplication) {
        size = mApplication->fitWindowSize(size);
    }
    if (mWindow) {
        SDL_SetWindowSize(mWindow, static_cast<int>(std::floor(size.width)), static_cast<int>(std::floor(size.height)));
    }
    saveWindowedFrame();
}

void MainLoop::saveWindowedFrame() {
    if (!mFullScreen && !mMaximised) {
        saveWindowFrame();
    }
}

void MainLoop::focusGained() {
    if (mSuspended) {
        if (mApplication) {
            mApplication->resume();
        }
        mSuspended = false;
        return;
    }
    AudioEngine::sharedEngine()->setMasterVolume(1.0f);
}

void MainLoop::focusLost() {
    if (mSuspended) {
        return;
    }
    if (mApplication && mApplication->allowsSuspending()) {
        mApplication->suspend();
        mSuspended = true;
        return;
    }
    AudioEngine::sharedEngine()->setMasterVolume(0.0f);
}

// Window mode.

void MainLoop::saveWindowFrame() {
    if (!mWindow) {
        return;
    }
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(mWindow, &x, &y);
    SDL_GetWindowSize(mWindow, &width, &height);
    auto frame = KFRef<KFDictionary>::adopt(new KFDictionary());
    frame->setObjectForKey(pairDictionary("x", static_cast<float>(x), "y", static_cast<float>(y)), KFString("origin"));
    frame->setObjectForKey(pairDictionary("width", static_cast<float>(width), "height", static_cast<float>(height)),
                           KFString("size"));
    settings()->setObjectForKey(frame, kWindowFrameKey);
}

void MainLoop::applyWindowMode(bool fullScreen) {
    KFMessageDispatcher* dispatcher = KFMessageDispatcher::sharedDispatcher();
    KUWindow* sender = windowForScreen(nullptr);
    if (fullScreen) {
        saveWindowFrame();
        mFullScreen = true;
        settings()->setBoolForKey(true, kFullScreenKey);
        if (mWindow) {
            SDL_SetWindowFullscreen(mWindow, kDesktopFullScreenMode);
        }
        dispatcher->postMessage("KFMessageApplicationFullScreen", sender);
        return;
    }
    mFullScreen = false;
    settings()->setBoolForKey(false, kFullScreenKey);
    KFDictionary* frame = dynamic_cast<KFDictionary*>(settings()->objectForKey(kWindowFrameKey));
    KFDictionary* origin = dictionaryValueForKey(frame, "origin");
    KFDictionary* size = dictionaryValueForKey(frame, "size");
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    if (origin) {
        x = std::max(0, static_cast<int>(numberIn(origin, "x", 0)));
        y = std::max(0, static_cast<int>(numberIn(origin, "y", 0)));
    }
    if (mWindow) {
        SDL_SetWindowFullscreen(mWindow, 0);
        SDL_SetWindowSize(mWindow, static_cast<int>(numberIn(size, "width", 960)),
                          static_cast<int>(numberIn(size, "height", 540)));
        SDL_SetWindowPosition(mWindow, x, y);
    }
    dispatcher->postMessage("KFMessageApplicationWindowed", sender);
}

// PlatformInputDelegate.

void MainLoop::setTimeScale(float scale) {
    if (mApplication) {
        mApplication->setTimeScale(scale);
    }
}

KFSize MainLoop::drawableSize() {
    int width = 0;
    int height = 0;
    if (mWindow) {
        SDL_GL_GetDrawableSize(mWindow, &width, &height);
    }
    return KFMakeSize(static_cast<float>(width), static_cast<float>(height));
}

void MainLoop::touchBegan(s64 finger, u32 modifierFlags, u32 tapCount, float x, float y) {
    if (mApplication) {
        mApplication->touchBegan(finger, modifierFlags, tapCount, nullptr, x, y);
    }
}

void MainLoop::touchMoved(s64 finger, u32 modifierFlags, float x, float y) {
    if (mApplication) {
        mApplication->touchMoved(finger, modifierFlags, x, y);
    }
}

void MainLoop::touchEnded(s64 finger, u32 modifierFlags, float x, float y) {
    if (mApplication) {
        mApplication->touchEnded(finger, modifierFlags, x, y);
    }
}

MainLoop::~MainLoop() {
    detach();
}
