// The main loop: what a pass does (told by its report, never timed), the drawing size, the
// screen layout with its frame, the cursor, and the routing of window and life-cycle events.
// Drawables of other sizes are windows of their own that the one GL context draws into.
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/MainLoop.h"
#include "app/audio/AudioEngine.h"
#include "app/save/SaveManager.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFNumber.h"
#include "foundation/KFTask.h"
#include "foundation/platform/KFPlatform.h"
#include "render/KCDrawingFunctions.h"
#include "support/AppTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "support/WriteRefusingStore.h"
#include "ui/KUImageView.h"

namespace {

const Rgba kClear = {0, 0, 0, 0};
const Rgba kGreen = {0, 255, 0, 255};

std::vector<float> numbers(KFRect rect) {
    return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}
std::vector<float> numbers(KFSize size) {
    return {size.width, size.height};
}

// Notes suspending and resuming on the way to the services.
class LoopApplication : public RecordingApplication {
public:
    void suspend() override {
        log.push_back("suspend");
        RecordingApplication::suspend();
    }
    void resume() override {
        log.push_back("resume");
        RecordingApplication::resume();
    }
    void applicationWillTerminate() override { log.push_back("applicationWillTerminate"); }
    bool shouldQuitAnswer = true;
    bool applicationShouldQuit() override {
        log.push_back("applicationShouldQuit");
        if (asked) {
            asked();
        }
        return shouldQuitAnswer;
    }
    // Run when closing the window asks, before the answer, and after each counted step.
    std::function<void()> asked;
    std::function<void()> afterStep;
    void update(float dt) override {
        RecordingApplication::update(dt);
        if (afterStep) {
            afterStep();
        }
    }
    bool allowsSuspendingAnswer = true;
    bool allowsSuspending() const override { return allowsSuspendingAnswer; }
    u32 cursorAnswer = 0;
    u32 cursorType() const override { return cursorAnswer; }
};

// Records its sleeps instead of sleeping, and the cursors it makes.
class TestLoop : public MainLoop {
public:
    std::vector<u32> sleeps;
    std::vector<u32> cursorsMade;
    std::vector<SDL_Cursor*> platformCursors;
    using MainLoop::updateCursor;

protected:
    void sleepFor(u32 milliseconds) override { sleeps.push_back(milliseconds); }
    SDL_Cursor* createSystemCursor(u32 type) override {
        cursorsMade.push_back(type);
        platformCursors.push_back(MainLoop::createSystemCursor(type));
        return platformCursors.back();
    }
};

// A hidden window of another size that the one GL context draws into while it lives; the
// context goes back to the window it had afterwards. Offscreen, a window's surface keeps its
// creation size, so each size needs a window of its own.
class OtherSizeWindow {
public:
    OtherSizeWindow(int width, int height)
        : mPrevious(SDL_GL_GetCurrentWindow()), mContext(SDL_GL_GetCurrentContext()), mHeight(height) {
        mWindow = SDL_CreateWindow("other size", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (mWindow && SDL_GL_MakeCurrent(mWindow, mContext) != 0) {
            SDL_DestroyWindow(mWindow);
            mWindow = nullptr;
        }
    }
    ~OtherSizeWindow() {
        SDL_GL_MakeCurrent(mPrevious, mContext);
        if (mWindow) {
            SDL_DestroyWindow(mWindow);
        }
    }
    OtherSizeWindow(const OtherSizeWindow&) = delete;
    OtherSizeWindow& operator=(const OtherSizeWindow&) = delete;

    SDL_Window* window() const { return mWindow; }
    // y from the top.
    Rgba pixel(int x, int y) const {
        u8 p[4] = {0, 0, 0, 0};
        glReadPixels(x, mHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return Rgba{p[0], p[1], p[2], p[3]};
    }

private:
    SDL_Window* mPrevious;
    SDL_GLContext mContext;
    int mHeight;
    SDL_Window* mWindow;
};

::testing::AssertionResult near(Rgba found, Rgba expected, int tolerance = 2) {
    if (std::abs(found.r - expected.r) > tolerance || std::abs(found.g - expected.g) > tolerance ||
        std::abs(found.b - expected.b) > tolerance || std::abs(found.a - expected.a) > tolerance) {
        return ::testing::AssertionFailure() << found << " is not " << expected;
    }
    return ::testing::AssertionSuccess();
}

class MainLoopTest : public UIDrawingTest {
protected:
    void SetUp() override {
        UIDrawingTest::SetUp();
        KFSettings::sharedSettings()->setAutoSave(false);
        mApplication = new LoopApplication();
        mApplication->setStepLimits(1.0f / 60.0f, 1.0f / 60.0f);
        mApplication->stepsOnly = true;
        mApplication->mainWindow();
        mLoop.attach(SDL_GL_GetCurrentWindow(), mApplication);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        // No service stays suspended for later tests, and the score platform's sign-in, which
        // a first suspend may start, has its answer.
        if (mLoop.isSuspended()) {
            mApplication->resume();
        }
        EXPECT_TRUE(settleTasks());
        mLoop.detach();
        mApplication->setDualScreenEnabled(false, true);
        mApplication->dispose();
        removeAllScreens();
        KFPlatform::setTimeOverride(-1);
        KFSettings::sharedSettings()->setObjectForKey(nullptr, "sdlWindow");
        KFSettings::sharedSettings()->setObjectForKey(nullptr, "useFullScreen");
        UIDrawingTest::TearDown();
    }

    static SDL_Event windowEvent(u8 kind, s32 data1 = 0, s32 data2 = 0) {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_WINDOWEVENT;
        event.window.event = kind;
        event.window.data1 = data1;
        event.window.data2 = data2;
        return event;
    }
    static SDL_Event appEvent(u32 type) {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        return event;
    }

    // Passes a step apart, so that each draws; false when one did not.
    bool drawPasses(int count) {
        double now = mApplication->lastTickTime();
        for (int i = 0; i < count; i++) {
            now += 1.0 / 60.0 + 0.001;
            KFPlatform::setTimeOverride(now);
            if (!mLoop.pass().drew) {
                return false;
            }
        }
        return true;
    }

    // A loop on the stepped clock ("KVX_STEP_CLOCK"), the application's last tick put where
    // that clock starts (1000 s), so each of its passes takes one step.
    void attachSteppedLoop(TestLoop* stepped) {
        mLoop.detach();
        stepped->attach(SDL_GL_GetCurrentWindow(), mApplication);
        KFPlatform::setTimeOverride(1000.0);
        mApplication->setPaused(true);
        mApplication->tick(1000.0, false);
        mApplication->setPaused(false);
    }
    void detachSteppedLoop(TestLoop* stepped) {
        stepped->detach();
        mLoop.attach(SDL_GL_GetCurrentWindow(), mApplication);
    }

    LoopApplication* mApplication = nullptr;
    TestLoop mLoop;
};

TEST_F(MainLoopTest, APassWithNoStepDueSleepsOneMillisecondAndNeitherDrawsNorSwaps) {
    KFPlatform::setTimeOverride(mApplication->lastTickTime());
    MainLoopPass done = mLoop.pass();
    EXPECT_EQ(1u, done.sleptMilliseconds);
    EXPECT_FALSE(done.drew);
    EXPECT_FALSE(done.swapped);
    EXPECT_EQ(std::vector<u32>{1}, mLoop.sleeps);
}

TEST_F(MainLoopTest, APassWithAStepDueDrawsAndSwapsWithoutSleeping) {
    KFPlatform::setTimeOverride(mApplication->lastTickTime() + 1.0 / 60.0 + 0.001);
    MainLoopPass done = mLoop.pass();
    EXPECT_EQ(0u, done.sleptMilliseconds);
    EXPECT_TRUE(done.drew);
    EXPECT_TRUE(done.swapped);
    EXPECT_EQ(1u, mApplication->steps.size());
    EXPECT_EQ(1u, mLoop.drawnFrames());
}

TEST_F(MainLoopTest, ASuspendedPassReadsEventsSleepsAHundredMillisecondsAndTicksNothing) {
    SDL_Event background = appEvent(SDL_APP_DIDENTERBACKGROUND);
    SDL_PushEvent(&background);
    KFPlatform::setTimeOverride(mApplication->lastTickTime() + 1.0);
    MainLoopPass done = mLoop.pass();
    EXPECT_TRUE(mLoop.isSuspended());
    EXPECT_EQ(100u, done.sleptMilliseconds);
    EXPECT_FALSE(done.drew);
    EXPECT_FALSE(done.swapped);
    EXPECT_TRUE(mApplication->steps.empty());
}

TEST_F(MainLoopTest, AQuitEventPushedThroughSDLEndsTheLoop) {
    SDL_Event quit = appEvent(SDL_QUIT);
    SDL_PushEvent(&quit);
    KFPlatform::setTimeOverride(mApplication->lastTickTime());
    mLoop.pass();
    EXPECT_TRUE(mLoop.quitRequested());
}

// Closing the window asks the application first: one that cannot end yet (its save did not
// land) keeps the loop running.
TEST_F(MainLoopTest, AQuitEventEndsTheLoopOnlyWhenTheApplicationAgrees) {
    for (bool agrees : {false, true}) {
        SCOPED_TRACE(agrees);
        mApplication->shouldQuitAnswer = agrees;
        mApplication->log.clear();
        SDL_Event quit = appEvent(SDL_QUIT);
        SDL_PushEvent(&quit);
        KFPlatform::setTimeOverride(mApplication->lastTickTime());
        mLoop.pass();
        EXPECT_EQ(mLoop.quitRequested(), agrees);
        EXPECT_EQ(std::count(mApplication->log.begin(), mApplication->log.end(), "applicationShouldQuit"), 1);
    }
}

// A closed terminal, Ctrl-C, logging out or a service manager cannot wait for a player: each
// signal that ends the program ends the loop without asking the application (which may refuse,
// its save not landed), so the program goes through its shut-down. Only closing the window asks.
TEST_F(MainLoopTest, EverySignalThatEndsTheProgramEndsTheLoopWithoutAsking) {
    std::vector<int> signals;
    for (const int* signal = MainLoop::endSignals(); *signal; signal++) {
        signals.push_back(*signal);
    }
    for (int expected : {SIGHUP, SIGINT, SIGTERM}) {
        EXPECT_NE(std::find(signals.begin(), signals.end(), expected), signals.end()) << strsignal(expected);
    }
    mApplication->shouldQuitAnswer = false;
    for (int signal : signals) {
        SCOPED_TRACE(strsignal(signal));
        mLoop.attach(SDL_GL_GetCurrentWindow(), mApplication);
        mApplication->log.clear();
        ASSERT_EQ(raise(signal), 0);
        EXPECT_FALSE(mLoop.quitRequested());
        KFPlatform::setTimeOverride(mApplication->lastTickTime());
        mLoop.pass();
        EXPECT_TRUE(mLoop.quitRequested());
        EXPECT_EQ(std::count(mApplication->log.begin(), mApplication->log.end(), "applicationShouldQuit"), 0);
    }
}

TEST_F(MainLoopTest, AnOddDrawableUsesTheEvenSizeBelowForViewportAndRenderSize) {
    ASSERT_TRUE(mLoop.drawFrame(1001, 751));
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(1000, viewport[2]);
    EXPECT_EQ(750, viewport[3]);
    EXPECT_EQ(1000u, renderWidth());
    EXPECT_EQ(750u, renderHeight());
}

TEST_F(MainLoopTest, AZeroDrawingSizeDrawsAndLaysOutNothing) {
    setRenderWidth(480);
    setRenderHeight(320);
    for (u32 height : {0u, 1u}) {
        EXPECT_FALSE(mLoop.drawFrame(640, height)) << height;
        EXPECT_FALSE(mLoop.drawFrame(height, 640)) << height;
    }
    EXPECT_EQ(480u, renderWidth());
    EXPECT_EQ(320u, renderHeight());
}

TEST_F(MainLoopTest, AViewAtTenTwentyLandsOnPixelTenTwenty) {
    clearFrame();
    solidView(mApplication->mainWindow(), 10, 20, 4, 4, kGreen);
    ASSERT_TRUE(mLoop.drawFrame(GLTestContext::width, GLTestContext::height));
    writeFrame("main-loop-projection");
    EXPECT_TRUE(rectIs(10, 20, 4, 4, kGreen));
    EXPECT_EQ(kClear, readPixel(9, 20));
    EXPECT_EQ(kClear, readPixel(10, 19));
    EXPECT_EQ(kClear, readPixel(14, 24));
}

TEST_F(MainLoopTest, APortraitDrawableSplitsIntoTwoScreensWithTheDividerBetween) {
    mApplication->setDualScreenEnabled(true, true);
    ASSERT_EQ(2u, screenCount());
    ASSERT_TRUE(mLoop.drawFrame(800, 1000));
    KUScreen* main = screenNamed("mainScreen");
    KUScreen* secondary = screenNamed("secondaryScreen");
    EXPECT_EQ(numbers(KFMakeRect(0, 0, 800, 488)), numbers(secondary->frame()));
    EXPECT_EQ(numbers(KFMakeRect(0, 512, 800, 488)), numbers(main->frame()));
    mLoop.setScreenOrder(0, 1);
    mLoop.drawFrame(800, 1000);
    EXPECT_EQ(numbers(KFMakeRect(0, 0, 800, 488)), numbers(main->frame()));
    mLoop.setScreenOrder(1, 0);
}

// The frame's colours as "ScreenBorder.png" and "ScreenDivider.png" have them.
const Rgba kRim = {110, 74, 38, 255};
const Rgba kRimDark = {52, 34, 18, 255};

TEST_F(MainLoopTest, RotatingToPortraitSplitsTheScreensFromTheNextFrameFramedWithTheDividerCentred) {
    OtherSizeWindow portrait(800, 1000);
    ASSERT_NE(nullptr, portrait.window()) << SDL_GetError();
    mLoop.attach(portrait.window(), mApplication);
    solidView(mApplication->mainWindow(), 0, 0, 2000, 2000, kGreen);
    setClearColor(0, 0, 0, 0);
    ASSERT_TRUE(drawPasses(2));
    EXPECT_EQ(2u, screenCount()) << "dual screen asked for before the first drawing";
    if (const char* folder = getenv("KVX_FRAME_DIR")) {
        writeDrawableToPNG((std::string(folder) + "/main-loop-portrait.png").c_str(), 800, 1000);
    }
    EXPECT_EQ(numbers(KFMakeRect(0, 512, 800, 488)), numbers(screenNamed("mainScreen")->frame()));
    EXPECT_EQ(numbers(KFMakeRect(0, 0, 800, 488)), numbers(screenNamed("secondaryScreen")->frame()));
    // The main window's view shows through the middle of the lower screen's frame.
    EXPECT_TRUE(near(portrait.pixel(400, 750), kGreen));
    EXPECT_TRUE(near(portrait.pixel(400, 200), Rgba{0, 0, 0, 0})) << "the secondary window is empty";
    for (int top : {0, 512}) {
        EXPECT_TRUE(near(portrait.pixel(0, top), Rgba{0, 0, 0, 255})) << "rounded-off corner at " << top;
        EXPECT_TRUE(near(portrait.pixel(2, top + 200), kRim)) << "left rim at " << top;
        EXPECT_TRUE(near(portrait.pixel(797, top + 200), kRim)) << "right rim at " << top;
        EXPECT_TRUE(near(portrait.pixel(400, top + 2), kRim)) << "top rim at " << top;
        EXPECT_TRUE(near(portrait.pixel(400, top + 485), kRim)) << "bottom rim at " << top;
    }
    // The divider: 320 pixels wide in the middle of the 24-pixel gap, nothing beside it.
    EXPECT_TRUE(near(portrait.pixel(250, 488), kRimDark));
    EXPECT_TRUE(near(portrait.pixel(250, 493), kRim));
    EXPECT_TRUE(near(portrait.pixel(549, 511), kRimDark));
    EXPECT_TRUE(near(portrait.pixel(239, 495), Rgba{0, 0, 0, 0}));
    EXPECT_TRUE(near(portrait.pixel(560, 495), Rgba{0, 0, 0, 0}));
}

TEST_F(MainLoopTest, PortraitKeepsTwoScreensWhileDualScreenIsOnThoughTheSecondaryWindowWasClosed) {
    mApplication->setDualScreenEnabled(true, true);
    mApplication->closeSecondaryWindow();
    ASSERT_EQ(1u, screenCount());
    OtherSizeWindow portrait(800, 1000);
    ASSERT_NE(nullptr, portrait.window()) << SDL_GetError();
    mLoop.attach(portrait.window(), mApplication);
    ASSERT_TRUE(drawPasses(2));
    EXPECT_EQ(2u, screenCount()) << "the empty secondary screen is made again";
    EXPECT_EQ(nullptr, secondaryWindow());
    EXPECT_EQ(numbers(KFMakeRect(0, 512, 800, 488)), numbers(screenNamed("mainScreen")->frame()));
}

TEST_F(MainLoopTest, ADrawingShorterThanTheDividerGivesTheWholeHeightToTheGap) {
    EXPECT_FLOAT_EQ(24.0f, MainLoop::screenDividerHeight(1000));
    EXPECT_FLOAT_EQ(10.0f, MainLoop::screenDividerHeight(10));
    EXPECT_EQ(numbers(KFMakeSize(320, 24)), numbers(MainLoop::screenDividerView()->size()));
}

TEST_F(MainLoopTest, ACursorIsMadeOnlyWhenItsKindChanges) {
    for (u32 kind : {0u, 3u, 3u, 11u, 11u, 0u, 0u}) {
        mApplication->cursorAnswer = kind;
        mLoop.updateCursor();
    }
    EXPECT_EQ((std::vector<u32>{3, 11, 0}), mLoop.cursorsMade);
    // The offscreen platform has no system cursors; a kind it does not know has none either.
    for (SDL_Cursor* cursor : mLoop.platformCursors) {
        EXPECT_EQ(nullptr, cursor);
    }
    mApplication->cursorAnswer = 400;
    mLoop.updateCursor();
    EXPECT_EQ(nullptr, mLoop.platformCursors.back());
}

TEST_F(MainLoopTest, ALandscapeDrawableGivesTheMainScreenTheWholeSize) {
    ASSERT_TRUE(mLoop.drawFrame(1000, 800));
    EXPECT_EQ(numbers(KFMakeRect(0, 0, 1000, 800)), numbers(screenNamed("mainScreen")->frame()));
}

TEST_F(MainLoopTest, FocusAndBackgroundEventsSuspendOnceAndResumeOnce) {
    mApplication->log.clear();
    for (u32 type : {0u, (u32)SDL_APP_DIDENTERBACKGROUND}) {
        SDL_Event event = type ? appEvent(type) : windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        mLoop.routeEvent(event);
    }
    EXPECT_TRUE(mLoop.isSuspended());
    mLoop.routeEvent(appEvent(SDL_APP_DIDENTERFOREGROUND));
    mLoop.routeEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_FALSE(mLoop.isSuspended());
    EXPECT_EQ((std::vector<std::string>{"suspend", "resume"}), mApplication->log);
}

TEST_F(MainLoopTest, WithoutSuspendingAllowedTheForegroundLeavesItSuspendedUntilFocusReturns) {
    mApplication->allowsSuspendingAnswer = false;
    AudioEngine* audio = AudioEngine::sharedEngine();
    mLoop.routeEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(mLoop.isSuspended());
    EXPECT_EQ(audio->masterVolume(), 0.0f) << "unfocused and running: silent";
    mLoop.routeEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(audio->masterVolume(), 1.0f);
    mLoop.routeEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    mLoop.routeEvent(appEvent(SDL_APP_DIDENTERBACKGROUND));
    EXPECT_TRUE(mLoop.isSuspended());
    mLoop.routeEvent(appEvent(SDL_APP_DIDENTERFOREGROUND));
    EXPECT_TRUE(mLoop.isSuspended());
    mLoop.routeEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_FALSE(mLoop.isSuspended());
}

// Routing that resizes a window of its own, so the drawing context keeps its size.
class MainLoopWindowTest : public MainLoopTest {
protected:
    void SetUp() override {
        MainLoopTest::SetUp();
        mWindow = SDL_CreateWindow("routing", 0, 0, 640, 480, SDL_WINDOW_RESIZABLE);
        ASSERT_NE(nullptr, mWindow) << SDL_GetError();
        mLoop.attach(mWindow, mApplication);
    }
    void TearDown() override {
        mLoop.detach();
        if (mWindow) {
            SDL_DestroyWindow(mWindow);
        }
        MainLoopTest::TearDown();
    }
    KFSize windowSize() {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(mWindow, &width, &height);
        return KFMakeSize(width, height);
    }
    static float frameNumber(const char* part, const char* key) {
        KFDictionary* frame = dynamic_cast<KFDictionary*>(KFSettings::sharedSettings()->objectForKey("sdlWindow"));
        KFDictionary* inner = frame ? dynamic_cast<KFDictionary*>(frame->objectForKey(part)) : nullptr;
        KFNumber* number = inner ? dynamic_cast<KFNumber*>(inner->objectForKey(key)) : nullptr;
        return number ? number->floatValue() : -1.0f;
    }

    SDL_Window* mWindow = nullptr;
};

TEST_F(MainLoopWindowTest, ResizesBelowTheSmallestWindowGrowToIt) {
    mLoop.routeEvent(windowEvent(SDL_WINDOWEVENT_RESIZED, 300, 200));
    EXPECT_EQ(numbers(KFMakeSize(480, 320)), numbers(windowSize()));
    EXPECT_EQ(480.0f, frameNumber("size", "width"));
    EXPECT_EQ(320.0f, frameNumber("size", "height"));
}

TEST_F(MainLoopWindowTest, AMaximisedWindowIsFittedToTheWidestAspectAndItsFrameNotKept) {
    mLoop.routeEvent(windowEvent(SDL_WINDOWEVENT_MAXIMIZED));
    mLoop.routeEvent(windowEvent(SDL_WINDOWEVENT_RESIZED, 2000, 900));
    EXPECT_EQ(numbers(KFMakeSize(2000, 1125)), numbers(windowSize()));
    EXPECT_EQ(nullptr, KFSettings::sharedSettings()->objectForKey("sdlWindow"));
    mLoop.routeEvent(windowEvent(SDL_WINDOWEVENT_RESTORED));
    mLoop.routeEvent(windowEvent(SDL_WINDOWEVENT_MOVED));
    EXPECT_EQ(2000.0f, frameNumber("size", "width"));
}

TEST_F(MainLoopWindowTest, FullScreenAndBackKeepTheWindowedFrameAndSayBoth) {
    SDL_SetWindowSize(mWindow, 700, 500);
    mLoop.applyWindowMode(true);
    EXPECT_TRUE(mLoop.isFullScreen());
    EXPECT_TRUE(KFSettings::sharedSettings()->boolForKey("useFullScreen"));
    EXPECT_EQ(700.0f, frameNumber("size", "width"));
    mLoop.applyWindowMode(false);
    EXPECT_FALSE(mLoop.isFullScreen());
    EXPECT_FALSE(KFSettings::sharedSettings()->boolForKey("useFullScreen"));
    EXPECT_EQ(numbers(KFMakeSize(700, 500)), numbers(windowSize()));
}

TEST_F(MainLoopWindowTest, WindowedWithNoKeptFrameIsNineSixtyByFiveFortyByDefault) {
    mLoop.applyWindowMode(false);
    EXPECT_EQ(numbers(KFMakeSize(960, 540)), numbers(windowSize()));
}

TEST(MainLoopWindowSize, ParsesOnlyTwoPositiveSizes) {
    s32 width = 0;
    s32 height = 0;
    EXPECT_TRUE(parseWindowSize("320x240", &width, &height));
    EXPECT_EQ(320, width);
    EXPECT_EQ(240, height);
    for (const char* bad : {"", "320", "0x240", "320x-1", "320x240x2", "ax b", "99999x10"}) {
        EXPECT_FALSE(parseWindowSize(bad, &width, &height)) << bad;
    }
    EXPECT_FALSE(parseWindowSize(nullptr, &width, &height));
}

} // namespace

// "KVX_STEP_CLOCK": the clock moves one step a pass, so every pass takes exactly one update and
// draws, never sleeping, whatever the wall clock does.
TEST_F(MainLoopTest, TheSteppedClockTakesOneStepEachPass) {
    setenv("KVX_STEP_CLOCK", "1", 1);
    TestLoop stepped;
    unsetenv("KVX_STEP_CLOCK");
    attachSteppedLoop(&stepped);
    for (int i = 0; i < 120; i++) {
        MainLoopPass done = stepped.pass();
        ASSERT_TRUE(done.drew) << i;
    }
    EXPECT_EQ(120u, mApplication->steps.size());
    EXPECT_TRUE(stepped.sleeps.empty());
    detachSteppedLoop(&stepped);
}

// Under the stepped clock a background save lands at a pass the run decides, however quick its
// worker: one that a pass's events start (a quick save's confirm) has landed by that pass's
// update, one that an update starts by the next update. A worker already done when the update
// comes (the main thread slow to reach it) and one held on the disk past it are heard alike, so
// what follows the save (the quick save's end, the title it goes back to) comes at the same pass
// in every run of a replay.
TEST_F(MainLoopTest, UnderTheSteppedClockASaveLandsByTheUpdateAfterItStartedWhateverItsWorker) {
    struct Timing {
        const char* name;
        bool startedByTheUpdate;
        bool workerFirst;
    };
    for (const Timing& timing : {Timing{"the events' save, its worker done before the update", false, true},
                                 Timing{"the events' save, the disk slower than the update", false, false},
                                 Timing{"the update's save, its worker done before the next", true, true},
                                 Timing{"the update's save, the disk slower than the next", true, false}}) {
        SCOPED_TRACE(timing.name);
        setenv("KVX_STEP_CLOCK", "1", 1);
        TestLoop stepped;
        unsetenv("KVX_STEP_CLOCK");
        attachSteppedLoop(&stepped);
        WriteHoldingStore* store = new WriteHoldingStore("save-1.plist");
        store->retain();
        RefusedWrites holding(store);
        SaveManager* saves = SaveManager::sharedManager();
        KFData* data = new KFData("{}", 2);
        u64 ticket = 0;
        std::vector<s32> heard;
        std::atomic<bool> asked(false);
        auto startSave = [&] {
            ticket = saves->startAutosave(data);
            if (timing.workerFirst) {
                store->letGo(true);
                KFFileSystem::waitForPendingWrites();
            }
        };
        // Closing the window starts the events' save (the game answers that it goes once the save
        // has landed).
        mApplication->shouldQuitAnswer = false;
        mApplication->asked = [&] {
            if (!timing.startedByTheUpdate) {
                startSave();
            }
        };
        // The tasks' step begins the update, as in the application's own; then the game asks
        // for its save, or starts the update's save.
        mApplication->afterStep = [&] {
            KFTask::updateTasks(1.0f / 60.0f);
            if (ticket == 0) {
                startSave();
            } else if (heard.empty() || heard.back() == SaveManager::AutosaveInFlight) {
                heard.push_back(saves->autosaveOutcome(ticket));
                asked = true;
            }
        };
        // The held write lands once an update has asked for it (the fault: it heard the save in
        // flight), or after a slow disk's pause while the pass waits for it.
        std::thread disk([&] {
            store->waitForWrite();
            for (int i = 0; i < 100 && !asked; i++) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            store->letGo(true);
        });
        SDL_Event quit = appEvent(SDL_QUIT);
        SDL_PushEvent(&quit);
        stepped.pass();
        stepped.pass();
        disk.join();
        EXPECT_EQ(heard, std::vector<s32>{SaveManager::AutosaveLanded});
        EXPECT_EQ(store->outlasted(), 0u);
        mApplication->asked = nullptr;
        mApplication->afterStep = nullptr;
        holding.end();
        store->release();
        data->release();
        saves->setAutosave(nullptr);
        detachSteppedLoop(&stepped);
    }
}

namespace {

// A resource folder the game cannot start from, and why: one that cannot be listed (no read
// permission, for root too) is said to be unreadable, not empty; so is a part of it.
struct FolderProblemRow {
    const char* name;
    // Lays the folder out; returns the path made unreadable, or an empty string.
    std::function<std::string(const TemporaryFolder& folder)> layOut;
    const char* problem;
};

} // namespace

TEST(ResourceFolderProblem, AFolderThatCannotBeListedIsUnreadableNotEmpty) {
    const char* const required[] = {"MainMenu.kinterface", nullptr};
    const std::string screen = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict/></plist>\n";
    const FolderProblemRow rows[] = {
        {"whole", [&](const TemporaryFolder& folder) { return folder.write("game/MainMenu.kinterface", screen), std::string(); },
         ""},
        {"empty", [](const TemporaryFolder&) { return std::string(); }, "the folder is empty"},
        {"unlistable", [&](const TemporaryFolder& folder) { folder.write("game/MainMenu.kinterface", screen); return folder.path(); },
         "the folder cannot be read"},
        {"game part unlistable",
         [&](const TemporaryFolder& folder) { return folder.write("game/MainMenu.kinterface", screen), folder.file("game"); },
         "its folder \"game\" cannot be read"},
        {"without the screen", [](const TemporaryFolder& folder) { return folder.write("notes.txt", "x"), std::string(); },
         "\"MainMenu.kinterface\" is missing"},
    };
    for (const FolderProblemRow& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        std::string unreadable = row.layOut(folder);
        std::string problem;
        if (unreadable.empty()) {
            problem = resourceFolderProblem(folder.path(), required);
        } else {
            UnreadablePath refused(unreadable);
            problem = resourceFolderProblem(folder.path(), required);
        }
        EXPECT_EQ(problem, row.problem);
    }
}

// The game's folder whose title screen is there but damaged is no folder that lacks the game: the
// file is named as damaged (and the folder advice is left for a folder that is not the game's).
TEST(ResourceFolderProblem, ARequiredFileThatIsThereButDamagedIsNamedNotTakenForAMissingFolder) {
    const char* const required[] = {"MainMenu.kinterface", nullptr};
    const std::string screen = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict/></plist>\n";
    struct Row {
        const char* name;
        std::function<void(const TemporaryFolder& folder)> layOut;
        bool damaged;
    };
    const Row rows[] = {
        {"whole", [&](const TemporaryFolder& folder) { folder.write("game/MainMenu.kinterface", screen); }, false},
        {"cut short", [&](const TemporaryFolder& folder) { folder.write("game/MainMenu.kinterface", screen.substr(0, 30)); },
         true},
        {"emptied", [&](const TemporaryFolder& folder) { folder.write("game/MainMenu.kinterface", ""); }, true},
        {"a link to itself",
         [&](const TemporaryFolder& folder) {
             folder.write("game/notes.txt", "x");
             ASSERT_EQ(symlink("MainMenu.kinterface", folder.file("game/MainMenu.kinterface").c_str()), 0);
         },
         true},
        {"a link to nowhere",
         [&](const TemporaryFolder& folder) {
             folder.write("game/notes.txt", "x");
             ASSERT_EQ(symlink("gone.kinterface", folder.file("game/MainMenu.kinterface").c_str()), 0);
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        row.layOut(folder);
        EXPECT_EQ(resourceFolderProblem(folder.path(), required), "");
        std::string damaged = damagedRequiredResource(folder.path(), required);
        EXPECT_EQ(damaged, row.damaged ? folder.file("game/MainMenu.kinterface") : std::string());
    }
}
