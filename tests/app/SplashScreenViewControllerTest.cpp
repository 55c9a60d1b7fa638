// The splash screen in the real main window's navigation controller, with time stepped by
// hand: the hold time, skipping by release or touch end, finishing once, leaving by pop or by
// dismissal, its listeners, the movie frames loaded ahead on workers and shown one per update
// once the image view is opaque, and the sound it plays.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/MovieFrameLoadTask.h"
#include "app/SplashScreenViewController.h"
#include "app/SplashScreenViewControllerListener.h"
#include "app/audio/AudioEngine.h"
#include "foundation/KFThread.h"
#include "graphics/KGTexture.h"
#include "graphics/KGTextureAtlas.h"
#include "support/AppTestSupport.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/KUImageView.h"
#include "ui/KUNavigationController.h"
#include "ui/KUTouch.h"

namespace {

// A binary fraction, so that a whole number of seconds is a whole number of steps exactly.
const float kStep = 1.0f / 64.0f;
const u32 kSpace = 0x31;
// A printf format with one int, used both by the splash and by frameName(), so that the tests
// expect exactly the names the splash asks for: Movie00.png, Movie01.png and so on.
const char* const kMovie = "Movie%02d.png";
// Has to match the number of movie pictures in the fixture folder. Indices run from 0 to 29, and
// the movie ends when the next picture is not there.
const s32 kMovieFrames = 30;

std::string fixtureFolder() {
    return std::string(KVX_FIXTURE_DIR) + "/app/splash";
}

std::string frameName(s32 index) {
    // "Movie29.png" needs 12 bytes with its terminator; snprintf would cut a longer name short
    // rather than write past the buffer.
    char name[32];
    snprintf(name, sizeof name, kMovie, index);
    return name;
}

class SplashApplication : public KolvexApplication {
public:
    // Left empty so that no first screen is pushed and each test begins with an empty navigation
    // stack.
    void windowCreated() override {}
    void dispose() {
        // The dispatcher's registration holds the application too, so release() alone would leave
        // it alive and still listening.
        KFMessageDispatcher::sharedDispatcher()->removeObserver(this);
        release();
    }
};

// Notes what it hears as "appear" and "disappear", with what the splash looked like then;
// it may push a controller of its choice when the splash has gone.
class RecordingListener : public SplashScreenViewControllerListener {
public:
    std::vector<std::string> log;
    // Not retained here: the test that sets it keeps the controller alive until the splash has
    // gone.
    KUViewController* pushOnDisappear = nullptr;

    void splashScreenDidAppear(SplashScreenViewController* splash) override {
        log.push_back("appear " + textOf(splash->rootViewName()));
    }
    // The line is logged before anything is pushed, so it describes the splash at the moment of
    // the call, including whether its view was still loaded.
    void splashScreenDidDisappear(SplashScreenViewController* splash) override {
        log.push_back("disappear " + textOf(splash->rootViewName()) +
                      (splash->isViewLoaded() ? " (view kept)" : " (view dropped)"));
        if (pushOnDisappear) {
            mNavigation->pushViewController(pushOnDisappear, true, nullptr);
        }
    }
    // Must be called before a splash disappears whenever pushOnDisappear is set, since the
    // navigation pointer is used without a check.
    void setNavigation(KUNavigationController* navigation) { mNavigation = navigation; }

private:
    KUNavigationController* mNavigation = nullptr;
};

// Notes which responder operations reached it from below.
class ChainEnd : public KUResponder {
public:
    // Stays empty as long as the splash swallows what it is given; any entry names the operation
    // that got past it.
    std::vector<std::string> log;
    void keyDown(u32, u32) override { log.push_back("keyDown"); }
    void keyUp(u32, u32) override { log.push_back("keyUp"); }
    void touchBegan(KUTouch*) override { log.push_back("touchBegan"); }
    void touchMoved(KUTouch*) override { log.push_back("touchMoved"); }
    void touchEnded(KUTouch*) override { log.push_back("touchEnded"); }
};

class SplashScreenViewControllerTest : public AppTest {
protected:
    SplashApplication* app = nullptr;
    // Outlives the application, whose navigation controller may still hold logging screens.
    std::vector<std::string> log;

    // Runs before the tests so that objects which stay alive after first use already exist and are
    // not counted as something a test left behind. It ends with the same cleaning as TearDown().
    void warm() override {
        AppTest::warm();
        useSearchPaths({fixtureFolder()});
        AudioEngine::sharedEngine();
        // One whole splash with a movie, a sound, a listener and a touch, so that what the
        // navigation controller, the tasks, the workers and the audio engine keep is made.
        SplashApplication* warmer = new SplashApplication();
        RecordingListener listener;
        // Not skippable: the touch below would end it before it has appeared.
        SplashScreenViewController* splash = newSplash(2.0f, false);
        splash->setMovieName(kMovie);
        splash->setSoundName("SplashChime.wav");
        splash->addListener(&listener);
        navigationOf(warmer)->pushViewController(splash, true, nullptr);
        warmer->touchBegan(1, 0, 1, nullptr, 10, 10);
        warmer->touchEnded(1, 0, 10, 10);
        handleKeyUp(kSpace, 0);
        // 300 steps are about 4.7 seconds. That leaves room for the fade, 30 movie frames at one
        // per step (about half a second) and the hold of 2 seconds.
        for (int i = 0; i < 300; i++) {
            warmer->update(kStep);
        }
        splash->release();
        settleFrames();
        warmer->dispose();
        silence();
        removeAllScreens();
        makeFirstResponder(nullptr);
        KGTexture::setFilteringEnabled(true);
        dropUnusedTextures();
        settle();
    }

    void SetUp() override {
        AppTest::SetUp();
        app = new SplashApplication();
        // Called for its effect, not its result: the window is made here so that a test finds the
        // navigation controller in place.
        app->mainWindow();
    }

    void TearDown() override {
        // The order matters. The application goes first so that nothing asks for more frames, then
        // the workers finish, and the textures go last; a frame still loading would otherwise
        // enter the cache after it was emptied.
        app->dispose();
        settleFrames();
        removeAllScreens();
        makeFirstResponder(nullptr);
        silence();
        // Some tests turn smoothing off and the splash turns it on. It is a static setting, so the
        // next test gets it back in one known state.
        KGTexture::setFilteringEnabled(true);
        dropUnusedTextures();
        AppTest::TearDown();
    }

    // Stopped voices free their instances at the mixer's next collection.
    static void silence() {
        AudioEngine::sharedEngine()->stopAllSounds();
        // The count is not wanted; asking for it makes the mixer collect the stopped voices.
        AudioEngine::sharedEngine()->mixer()->activeVoiceCount();
    }

    // The caller owns the splash and must release it, also after the navigation controller has let
    // it go.
    static SplashScreenViewController* newSplash(float hold, bool skippable = true) {
        SplashScreenViewController* splash = new SplashScreenViewController("Splash.kinterface");
        splash->setHoldTime(hold);
        splash->setSkippable(skippable);
        return splash;
    }

    static KUNavigationController* navigationOf(KolvexApplication* application) {
        // The cast is unchecked and relies on the application's root view controller being a
        // navigation controller.
        return static_cast<KUNavigationController*>(application->rootViewController());
    }
    KUNavigationController* navigation() { return navigationOf(app); }

    // The splash pushed without animation (so it shows at once), the test keeping its reference.
    SplashScreenViewController* pushedSplash(float hold, bool skippable = true) {
        SplashScreenViewController* splash = newSplash(hold, skippable);
        navigation()->pushViewController(splash, false, nullptr);
        return splash;
    }

    void step(float seconds) {
        // Because the step is a binary fraction, the sum is exact: 1.0 gives 64 updates and 0.5
        // plus one step gives 33. A time that is not a whole number of steps is rounded up to the
        // next one.
        for (float done = 0.0f; done < seconds; done += kStep) {
            app->update(kStep);
        }
    }

    // Frames the workers still load end, and their tasks complete.
    static void settleFrames() {
        EXPECT_TRUE(pumpTasksUntil([]() { return KFTask::liveTaskCount() == 0 && KFTask::workerCount() == 0; }));
        EXPECT_TRUE(runtime_test_detail::settleWorkers());
    }

    // The movie frames and the splash's images leave the texture cache, so that what a test
    // loaded is not counted as left alive. Their device textures stay listed until the next
    // upload on this thread sweeps the list: one tiny upload does (its own stays, as at
    // every count).
    // The shared pages keep the space a picture took after its name is forgotten, so the
    // atlas starts empty again (made, so that its own object counts at every count).
    static void dropUnusedTextures() {
        KGTexture::unloadAllTextures();
        KGTexture::removeUnusedTexturesFromCache();
        KGTextureAtlas::forgetSharedAtlas();
        KGTextureAtlas::sharedAtlas();
        const u32 pixel = 0;
        KGTexture::textureWithPixels(&pixel, 1, 1, 1)->release();
    }

    static std::string shownFrame(SplashScreenViewController* splash) {
        KUImageView* view = splash->movieImageView();
        return view && view->image() ? textOf(view->image()->name()) : "<none>";
    }
};

// MARK: Hold time and skipping

TEST_F(SplashScreenViewControllerTest, WithoutAMovieTheSplashFinishesOneStepAfterItsHoldTimeRanOut) {
    SplashScreenViewController* splash = pushedSplash(6.0f);
    int steps = 0;
    // The bound ends the loop if the splash never finishes, and the check on the number of steps
    // then fails instead of the program hanging.
    while (!splash->isFinished() && steps < 1000) {
        app->update(kStep);
        steps++;
    }
    // Comparing floats for equality is exact here: 384 steps use up the 6 seconds and the 385th
    // finishes, and 385/64 = 6.015625 has an exact binary form.
    EXPECT_EQ(steps * kStep, 6.0f + kStep);
    // Once finished the hold time reads exactly -1, not the small remainder that subtracting one
    // more step from zero would give.
    EXPECT_EQ(splash->holdTime(), -1.0f);
    EXPECT_NE(navigation()->topViewController(), splash);
    splash->release();
}

TEST_F(SplashScreenViewControllerTest, AReleaseOrATouchEndAtOneSecondSkipsOnlyASkippableSplash) {
    struct Row {
        bool skippable;
        bool touch;
    };
    // The input comes at 1 second. A splash that ignores it must still be there at 5.5 seconds,
    // before the 6 seconds are over, and gone at 6.5, so the last check holds for all four rows.
    for (Row row : {Row{true, false}, Row{false, false}, Row{true, true}, Row{false, true}}) {
        SCOPED_TRACE(std::string(row.skippable ? "skippable, " : "not skippable, ") + (row.touch ? "touch" : "key"));
        SplashScreenViewController* splash = pushedSplash(6.0f, row.skippable);
        step(1.0f);
        if (row.touch) {
            ASSERT_NE(app->touchBegan(1, 0, 1, nullptr, 20, 20), nullptr);
            EXPECT_FALSE(splash->isFinished()) << "a touch that begins is swallowed";
            // The touch moves ten units before it ends, which shows that a moved touch still skips
            // the splash.
            app->touchMoved(1, 0, 30, 20);
            app->touchEnded(1, 0, 30, 20);
        } else {
            handleKeyDown(kSpace, 0, 0);
            EXPECT_FALSE(splash->isFinished()) << "a key press is swallowed";
            handleKeyUp(kSpace, 0);
        }
        EXPECT_EQ(splash->isFinished(), row.skippable);
        step(4.5f);
        EXPECT_EQ(splash->isFinished(), row.skippable) << "the hold time has not run out yet";
        step(1.0f);
        EXPECT_TRUE(splash->isFinished());
        // Every row leaves the stack empty, so the next splash starts under the same conditions.
        EXPECT_EQ(navigation()->viewControllers().count(), 0u);
        splash->release();
    }
}

TEST_F(SplashScreenViewControllerTest, PressesAndBeginningsStopAtTheSplashEndsAndReleasesFinishIt) {
    struct Row {
        const char* operation;
        bool finishes;
    };
    const Row rows[] = {{"keyDown", false}, {"touchBegan", false}, {"touchMoved", false},
                        {"keyUp", true},    {"touchEnded", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        ChainEnd end;
        SplashScreenViewController* splash = newSplash(2.0f);
        // With the recorder as its parent, anything the splash passes on is noted there. The
        // splash is on no navigation stack here, so finishing also has to work without one.
        splash->setParent(&end);
        std::string operation = row.operation;
        if (operation == "keyDown") {
            splash->keyDown(kSpace, 0);
        } else if (operation == "keyUp") {
            splash->keyUp(kSpace, 0);
        } else if (operation == "touchBegan") {
            // The touch is null, so these handlers may act on the event alone and must not look
            // into the touch.
            splash->touchBegan(nullptr);
        } else if (operation == "touchMoved") {
            splash->touchMoved(nullptr);
        } else {
            splash->touchEnded(nullptr);
        }
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty log.
        EXPECT_TRUE(end.log.empty()) << "reached past the splash: " << end.log.front();
        EXPECT_EQ(splash->isFinished(), row.finishes);
        // The recorder lives on the stack, so the link is cut before it goes out of scope and
        // before the splash is released.
        splash->setParent(nullptr);
        splash->release();
    }
}

// MARK: Leaving

TEST_F(SplashScreenViewControllerTest, FinishingTwicePopsTheSplashOnceAndLeavesTheScreenBelow) {
    LoggingController* below = new LoggingController("below", &log);
    navigation()->pushViewController(below, false, nullptr);
    SplashScreenViewController* splash = newSplash(6.0f);
    navigation()->pushViewController(splash, true, slideTransitionRightToLeft);
    // Lets the push transition end first, so that the pops counted below come from finish() and
    // not from a screen still arriving.
    step(1.0f);
    // Counting begins here. Two calls come in a row and a third after the pop is over; a second
    // pop would take away the screen below, which must stay.
    MessageCounter pops(KFMessageNavigationControllerWillPop);
    splash->finish();
    splash->finish();
    step(1.0f);
    splash->finish();
    EXPECT_EQ(pops.count, 1);
    ASSERT_EQ(navigation()->viewControllers().count(), 1u);
    EXPECT_EQ(navigation()->topViewController(), below);
    pops.stop();
    splash->release();
    below->release();
}

TEST_F(SplashScreenViewControllerTest, ASplashBelowTheTopOfItsStackPopsNothingWhenItFinishes) {
    SplashScreenViewController* splash = pushedSplash(6.0f);
    LoggingController* above = new LoggingController("above", nullptr);
    navigation()->pushViewController(above, false, nullptr);
    // The splash is covered at this moment. Popping the top would remove the wrong screen, so both
    // controllers must still be on the stack afterwards.
    splash->finish();
    step(1.0f);
    EXPECT_EQ(navigation()->topViewController(), above);
    EXPECT_EQ(navigation()->viewControllers().count(), 2u);
    above->release();
    splash->release();
}

TEST_F(SplashScreenViewControllerTest, APresentedSplashDismissesItselfAndIsToldGone) {
    LoggingController* below = new LoggingController("below", &log);
    navigation()->pushViewController(below, false, nullptr);
    RecordingListener listener;
    SplashScreenViewController* splash = newSplash(0.5f);
    splash->addListener(&listener);
    // Presented and not pushed, so the splash is a child of below and has to leave by dismissal.
    // The stack itself does not change.
    below->presentViewController(splash, true);
    // 0.5 seconds of hold leave well over a second for the fade out, so the notice of its going
    // has arrived by the checks.
    step(2.0f);
    EXPECT_EQ(below->childViewControllers()->count(), 0u);
    EXPECT_EQ(navigation()->topViewController(), below);
    EXPECT_EQ((std::vector<std::string>{"appear splashScreenView", "disappear splashScreenView (view dropped)"}),
              listener.log);
    splash->release();
    below->release();
}

// MARK: Listeners

TEST_F(SplashScreenViewControllerTest, AListenerAddedTwiceIsToldOnceAndAllAreForgottenOnceTheSplashHasGone) {
    RecordingListener listener;
    RecordingListener other;
    SplashScreenViewController* splash = newSplash(0.5f);
    splash->addListener(&listener);
    splash->addListener(&listener);
    splash->addListener(nullptr);
    splash->addListener(&other);
    // Two, because the repeated listener counts once and null is ignored.
    EXPECT_EQ(splash->listenerCount(), 2u);
    navigation()->pushViewController(splash, true, nullptr);
    step(2.0f);
    const std::vector<std::string> expected = {"appear splashScreenView", "disappear splashScreenView (view dropped)"};
    EXPECT_EQ(listener.log, expected);
    EXPECT_EQ(other.log, expected);
    // The list is emptied after both listeners were told, so neither stack object is reachable
    // from the splash any more, though the test still holds it.
    EXPECT_EQ(splash->listenerCount(), 0u);
    EXPECT_FALSE(splash->isViewLoaded());
    EXPECT_EQ(splash->movieImageView(), nullptr);
    EXPECT_EQ(textOf(splash->rootViewName()), "splashScreenView");
    splash->release();
}

TEST_F(SplashScreenViewControllerTest, TheNameGivenToTheRootViewStaysReadableAfterTheViewIsDropped) {
    RecordingListener listener;
    SplashScreenViewController* splash = newSplash(0.25f);
    // Asking for view() loads it ahead of the push, so this name replaces the one from the
    // interface file before the splash appears.
    splash->view()->setName("publisherSplashScreenView");
    splash->addListener(&listener);
    navigation()->pushViewController(splash, false, nullptr);
    step(1.0f);
    // Asserted so that a missing notice stops the test here and log[1] is not read past the end.
    ASSERT_EQ(listener.log.size(), 2u);
    EXPECT_EQ(listener.log[1], "disappear publisherSplashScreenView (view dropped)");
    splash->release();
}

TEST_F(SplashScreenViewControllerTest, AListenerThatPushesTheNextScreenWhenTheSplashHasGoneShowsIt) {
    // The flag picks which screen the listener pushes: another splash when true, a plain logging
    // screen when false. The listener's own push is animated in both rounds.
    for (bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "next pushed animated" : "next pushed at once");
        log.clear();
        LoggingController* next = new LoggingController("next", &log);
        SplashScreenViewController* following = newSplash(0.25f);
        RecordingListener listener;
        listener.setNavigation(navigation());
        // The cast gives both branches one pointer type; two unrelated controller classes could
        // not otherwise be the branches of one conditional.
        listener.pushOnDisappear = animated ? static_cast<KUViewController*>(following) : next;
        SplashScreenViewController* splash = newSplash(0.25f);
        splash->addListener(&listener);
        navigation()->pushViewController(splash, true, nullptr);
        // The next splash in the chain leaves in its turn; the plain screen stays.
        step(3.0f);
        if (animated) {
            EXPECT_TRUE(following->isFinished());
            EXPECT_EQ(navigation()->viewControllers().count(), 0u);
        } else {
            EXPECT_EQ(navigation()->topViewController(), next);
            // Being on the stack is not enough: the view must really be in the content view,
            // although it was pushed while the splash was still leaving.
            EXPECT_TRUE(next->view()->superview() == navigation()->contentView());
            EXPECT_NE(std::find(log.begin(), log.end(), "next.viewDidAppear(animated)"), log.end());
            // The plain screen does not leave by itself, so it is taken off the stack before the
            // test gives up its reference.
            navigation()->popViewController(false, nullptr);
        }
        splash->release();
        following->release();
        next->release();
    }
}

// MARK: Appearing

TEST_F(SplashScreenViewControllerTest, AppearingTurnsSmoothingOnAndPlaysTheSoundOnce) {
    AudioEngine* audio = AudioEngine::sharedEngine();
    for (const char* sound : {"SplashChime.wav", ""}) {
        SCOPED_TRACE(sound);
        // Turned off beforehand, so that finding it on below can only be the work of the appearing
        // splash.
        KGTexture::setFilteringEnabled(false);
        u32 voices = audio->mixer()->activeVoiceCount();
        SplashScreenViewController* splash = newSplash(2.0f);
        splash->setSoundName(sound);
        EXPECT_EQ(textOf(splash->soundName()), sound);
        navigation()->pushViewController(splash, false, nullptr);
        EXPECT_TRUE(KGTexture::isFilteringEnabled());
        // *sound is the first character, which is zero for the empty name: one voice more for the
        // chime, none for a splash without a sound.
        EXPECT_EQ(audio->mixer()->activeVoiceCount(), voices + (*sound ? 1u : 0u));
        // Runs past the 2 seconds of hold. The voice is still counted after the splash has
        // finished, and a sound started a second time would raise the number.
        step(3.0f);
        EXPECT_EQ(audio->mixer()->activeVoiceCount(), voices + (*sound ? 1u : 0u)) << "played once";
        // Stops the voice before the next row takes its starting count.
        silence();
        splash->release();
    }
}

// MARK: The movie

TEST_F(SplashScreenViewControllerTest, SettingTheMovieLoadsItsFirstEightFramesBeforeItReturns) {
    u32 cached = KGTexture::cachedTextureCount();
    SplashScreenViewController* splash = newSplash(2.0f);
    splash->setMovieName(kMovie);
    EXPECT_EQ(textOf(splash->movieName()), kMovie);
    EXPECT_EQ(KGTexture::cachedTextureCount(), cached + 8u);
    EXPECT_EQ(KFTask::liveTaskCount(), 0u) << "the first eight load on this thread";
    EXPECT_EQ(KFTask::workerCount(), 0u);
    for (s32 i = 0; i < 8; i++) {
        // textureNamed() finds a cached texture or adds one. The count repeated after the loop
        // shows that all eight were found, since a missing one would have raised it.
        EXPECT_TRUE(KGTexture::textureNamed(frameName(i).c_str())->isLoaded()) << i;
    }
    EXPECT_EQ(KGTexture::cachedTextureCount(), cached + 8u);
    splash->release();
}

TEST_F(SplashScreenViewControllerTest, EachShownFrameStartsTheFrameEightAheadOnAWorker) {
    SplashScreenViewController* splash = newSplash(2.0f);
    splash->setMovieName(kMovie);
    navigation()->pushViewController(splash, false, nullptr);
    // Taken after the first eight frames are in, so one more than this means frame 8.
    u32 cached = KGTexture::cachedTextureCount();
    app->update(kStep);
    EXPECT_EQ(shownFrame(splash), frameName(0));
    EXPECT_GE(KFTask::liveTaskCount(), 1u) << "frame 8 loads in the background";
    EXPECT_TRUE(pumpTasksUntil([cached]() { return KGTexture::cachedTextureCount() == cached + 1u; }));
    EXPECT_TRUE(KGTexture::textureNamed(frameName(8).c_str())->isLoaded());
    // Repeated after the lookup above, to show that the frame came from the worker and was not
    // loaded by asking for it.
    EXPECT_EQ(KGTexture::cachedTextureCount(), cached + 1u);
    EXPECT_GE(KFTask::liveTaskCount(), 1u) << "the worker waits for the frames still to come";
    // One update has been made already, so these 30 bring the total to 31: one for each frame and
    // one that finds the end.
    step(kMovieFrames * kStep);
    EXPECT_EQ(splash->frameIndex(), SplashScreenViewController::MovieEnded);
    settleFrames();
    splash->release();
}

// A worker for the whole movie, not one per frame: the first frame shown starts it, no later
// frame starts another, and it ends with the movie once the frames it was given have loaded.
TEST_F(SplashScreenViewControllerTest, TheLaterFramesAllLoadOnOneWorkerThatEndsWithTheMovie) {
    SplashScreenViewController* splash = newSplash(2.0f);
    splash->setMovieName(kMovie);
    navigation()->pushViewController(splash, false, nullptr);
    u32 cached = KGTexture::cachedTextureCount();
    int started = 0;
    // One pass more than there are frames, since the end is noticed in the update after the last
    // frame.
    for (s32 i = 0; i <= kMovieFrames; i++) {
        // Threads whose work has returned leave the registry, so each new one shows.
        KFThread::reapThreads();
        u32 before = KFThread::registeredThreadCount();
        app->update(kStep);
        // The registry was cleared of finished threads just before, so a larger number after the
        // update means that this update started one.
        started += KFThread::registeredThreadCount() > before ? 1 : 0;
    }
    EXPECT_EQ(splash->frameIndex(), SplashScreenViewController::MovieEnded);
    EXPECT_EQ(started, 1);
    settleFrames();
    // The first eight were cached before the starting count, which leaves 30 - 8 = 22 for the
    // worker.
    EXPECT_EQ(KGTexture::cachedTextureCount(), cached + u32(kMovieFrames - 8)) << "frames 8 to 29";
    splash->release();
}

TEST_F(SplashScreenViewControllerTest, AMovieShowsOneFramePerUpdateOnceTheImageViewIsOpaqueAndTheHoldWaitsForIt) {
    SplashScreenViewController* splash = newSplash(1.0f);
    splash->setMovieName(kMovie);
    // Pushed with animation, unlike the tests above, because the fade-in is what has to be waited
    // for.
    navigation()->pushViewController(splash, true, nullptr);
    KUImageView* movie = splash->movieImageView();
    ASSERT_NE(movie, nullptr);
    int fading = 0;
    // The comparison with 1.0f is exact because the movie waits for full opacity and not for a
    // value near it. The bound of 100 steps keeps a fade that never ends from hanging the test.
    while (movie->alpha() != 1.0f && fading < 100) {
        EXPECT_EQ(splash->frameIndex(), 0);
        app->update(kStep);
        fading++;
    }
    EXPECT_GT(fading, 1) << "the image view faded in";
    EXPECT_EQ(shownFrame(splash), "<none>") << "nothing shows while it fades in";
    for (s32 i = 0; i < kMovieFrames; i++) {
        app->update(kStep);
        // Frame i has to be shown after update i: none is skipped and none stays for two updates.
        // It is asserted so that one slip does not repeat for all later frames.
        ASSERT_EQ(shownFrame(splash), frameName(i));
        // The hold does not begin to run down while the movie plays.
        EXPECT_EQ(splash->holdTime(), 1.0f);
    }
    app->update(kStep);
    EXPECT_EQ(splash->frameIndex(), SplashScreenViewController::MovieEnded);
    EXPECT_EQ(shownFrame(splash), frameName(kMovieFrames - 1)) << "the last frame stays";
    // The hold of 1 second takes 64 updates, after which the splash is still there; it finishes
    // within the two steps that follow.
    step(1.0f);
    EXPECT_FALSE(splash->isFinished());
    step(2 * kStep);
    EXPECT_TRUE(splash->isFinished());
    splash->release();
}

TEST_F(SplashScreenViewControllerTest, AMissingFirstFrameGoesStraightToTheHold) {
    u32 cached = KGTexture::cachedTextureCount();
    SplashScreenViewController* splash = newSplash(0.5f);
    splash->setMovieName("Absent%02d.png");
    EXPECT_EQ(KGTexture::cachedTextureCount(), cached);
    navigation()->pushViewController(splash, false, nullptr);
    // A single update reaches the end, as there is no frame to show and none to wait for.
    app->update(kStep);
    EXPECT_EQ(splash->frameIndex(), SplashScreenViewController::MovieEnded);
    EXPECT_EQ(shownFrame(splash), "<none>");
    // 32 updates use up the half second and the 33rd finishes.
    step(0.5f + kStep);
    EXPECT_TRUE(splash->isFinished());
    splash->release();
}

TEST_F(SplashScreenViewControllerTest, AMovieNameMustReadExactlyOneIntOrNoMoviePlays) {
    struct Row {
        const char* format;
        bool plays;
    };
    // The name serves as a printf format that is given one frame number, so it must take one int
    // and nothing else. "%%" is a literal percent sign and takes no argument, which is why
    // "Movie%%d.png" fails and "M%%ovie%02hhd.png" passes. "%*d" would read a second int for the
    // width, "%n" would write through a pointer, and "%ld", "%s" and "%f" expect other types. The
    // two fields of 100 characters are refused although their type fits.
    const Row rows[] = {
        {"Movie%02d.png", true}, {"Movie%d.png", true},    {"M%%ovie%02hhd.png", true}, {"Movie%-3x.png", true},
        {"Movie%s.png", false},  {"Movie%d%d.png", false}, {"Movie.png", false},        {"Movie%ld.png", false},
        {"Movie%*d.png", false}, {"Movie%n.png", false},   {"Movie%f.png", false},      {"Movie%100d.png", false},
        {"Movie%.100d", false},  {"Movie%", false},        {"Movie%%d.png", false},
    };
    u32 cached = KGTexture::cachedTextureCount();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        SplashScreenViewController* splash = newSplash(2.0f);
        splash->setMovieName(row.format);
        // A refused name is still kept and can be read back; only the movie is left out.
        EXPECT_EQ(textOf(splash->movieName()), row.format);
        EXPECT_EQ(splash->frameIndex(), row.plays ? 0 : SplashScreenViewController::MovieEnded);
        if (!row.plays) {
            EXPECT_EQ(KGTexture::cachedTextureCount(), cached) << "nothing was loaded";
        }
        // Accepted names may have put frames into the cache, so the next row compares with a fresh
        // count.
        cached = KGTexture::cachedTextureCount();
        splash->release();
    }
}

// MARK: The frame task

TEST_F(SplashScreenViewControllerTest, AWaitingFrameTaskLoadsTheFramesAddedUntilToldThereAreNoMore) {
    u32 cached = KGTexture::cachedTextureCount();
    MovieFrameLoadTask* task = new MovieFrameLoadTask(frameName(10).c_str());
    // Set before start(), because a worker that does not wait could finish after its first frame,
    // before the others are added.
    task->setWaitsForFrames(true);
    task->start();
    task->addFrame(frameName(11).c_str());
    // A missing file in the middle must not stop the worker: of the four names given so far three
    // become textures, hence the + 3 below.
    task->addFrame("Absent00.png");
    task->addFrame(frameName(12).c_str());
    EXPECT_TRUE(pumpTasksUntil([cached]() { return KGTexture::cachedTextureCount() == cached + 3u; }));
    EXPECT_FALSE(task->isFinished()) << "it waits for more";
    task->addFrame(frameName(13).c_str());
    // Frame 13 was added before this call, so it still has to load, which makes four. Without the
    // call the worker would go on waiting and settleFrames() would not succeed.
    task->endFrames();
    settleFrames();
    EXPECT_TRUE(task->isFinished());
    EXPECT_EQ(KGTexture::cachedTextureCount(), cached + 4u);
    task->release();
}

// The main thread empties the texture cache of unused textures again and again while the
// worker loads every frame of the movie: the worker never looks at a texture the main thread
// has freed (AddressSanitizer and ThreadSanitizer watch), and every frame still loads.
class WatchedFrameTask : public MovieFrameLoadTask {
public:
    using MovieFrameLoadTask::MovieFrameLoadTask;
    // Notes the failure and then lets the base do its usual work, so the task ends as it would
    // without being watched.
    void didFail() override {
        failed = true;
        MovieFrameLoadTask::didFail();
    }
    bool failed = false;
};

TEST_F(SplashScreenViewControllerTest, AFrameTaskLoadsWhileTheMainThreadEmptiesTheTextureCache) {
    WatchedFrameTask* task = new WatchedFrameTask(frameName(0).c_str());
    task->setWaitsForFrames(true);
    task->start();
    // Starts at 1 because frame 0 was given to the constructor.
    for (s32 i = 1; i < kMovieFrames; i++) {
        task->addFrame(frameName(i).c_str());
    }
    task->endFrames();
    EXPECT_TRUE(pumpTasksUntil([task]() {
        // Placed in the condition so that the cache is emptied at each turn of the wait, while the
        // worker is loading. The number of cached textures therefore proves nothing here, and the
        // test relies on the failed flag.
        KGTexture::removeUnusedTexturesFromCache();
        return task->isFinished();
    }));
    EXPECT_FALSE(task->failed) << "each frame was loaded when the worker looked";
    task->release();
    settleFrames();
    dropUnusedTextures();
}

TEST_F(SplashScreenViewControllerTest, AFrameTaskKeepsANameOfItsOwnAndLoadsNothingForAMissingFile) {
    // Built at run time so that the name has a buffer of its own that a plain copy might share. A
    // shared buffer would be used by two threads at once, so the task's text has to lie at another
    // address.
    KFString name = KFString::stringWithFormat("%s", "Movie03.png");
    MovieFrameLoadTask* task = new MovieFrameLoadTask(name);
    EXPECT_TRUE(task->runsInBackground());
    EXPECT_NE(task->frameName().cString(), name.cString()) << "the worker's name shares no buffer";
    EXPECT_EQ(textOf(task->frameName()), "Movie03.png");
    task->release();

    u32 cached = KGTexture::cachedTextureCount();
    MovieFrameLoadTask* missing = new MovieFrameLoadTask("Absent00.png");
    missing->start();
    settleFrames();
    // A task whose file is missing still comes to its end; it just adds no texture to the cache.
    EXPECT_TRUE(missing->isFinished());
    EXPECT_EQ(KGTexture::cachedTextureCount(), cached);
    missing->release();
}

} // namespace
