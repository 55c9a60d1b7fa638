// The application: the fixed-step tick, the order of one update, the main window, the second
// screen and its toggle, the window-size fit, the bundle mounting, the save indicator, the
// label refresh on a language change, the factory and the shutdown.
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "app/KolvexEngineApplication.h"
#include "app/ScorePlatform.h"
#include "app/ScorePlatform_GameCenter.h"
#include "app/ScorePlatformViewController_iOSGameCenter.h"
#include "app/platform/GameCenterDelegate.h"
#include "foundation/BundleFileSystem.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFFileSystemExtension.h"
#include "foundation/KFPointer.h"
#include "foundation/KFStepClock.h"
#include "foundation/KFTask.h"
#include "foundation/KFTimer.h"
#include "foundation/KFTimerDelegate.h"
#include "foundation/KFUpdateLoop.h"
#include "support/AppTestSupport.h"
#include "support/RuntimeTestSupport.h"
#include "support/ScorePlatformTestSupport.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"
#include "ui/KUViewController.h"

namespace {

// Drives an application through fixed clock times and single updates, and checks what it did by
// the steps and the log it records. A test makes an application, brings it into a state, calls
// tick(), update() or a key helper, compares the recorded entries in order, and disposes of it.
// Probe objects write into the same log as the application, so one list shows the order across
// services. The message dispatcher, update loop, file system, settings and platform clock are
// shared by the whole process, so what a test adds to them has to come out again before its own
// objects go. Checks that would change the process for good run in a child process and report by
// exit code.
class KolvexApplicationTest : public AppTest {
protected:
    // Started at 1000 s, counting its steps of 1/60 s; a tick past 1000 steps throws.
    static RecordingApplication* sixtiethStepApplication() {
        RecordingApplication* application = startedApplication(1000.0);
        application->stepsOnly = true;
        application->stepLimit = 1000;
        // Minimum and maximum are the same, so a step can have one length only and the number of
        // steps follows from the time alone.
        application->setStepLimits(1.0f / 60, 1.0f / 60);
        return application;
    }
};


// Not a number, and both infinities.
template <class T> std::vector<T> nonFinite() {
    // Not a number needs its own place beside the infinities: it compares false with everything,
    // so a plain range check can let it through.
    return {std::numeric_limits<T>::quiet_NaN(), std::numeric_limits<T>::infinity(), -std::numeric_limits<T>::infinity()};
}

// Each toggle test takes wall-clock times of its own, past every earlier test's: the last
// accepted toggle is remembered for the whole process.
double freshClock() {
    static double clock = 5.0e6;
    clock += 1000.0;
    // The caller gets the same value back and moves the clock on from it, for example to start +
    // 0.5, to stay inside or step past the toggle's waiting time.
    KFPlatform::setTimeOverride(clock);
    return clock;
}

// The probes of one update, each noting its name into the application's log.
class ProbeTask : public KFTask {
public:
    explicit ProbeTask(std::vector<std::string>* log) : mLog(log) {}
    void update(float) override {
        mLog->push_back("task");
        // The task ends itself within its first update, so a test has only to start it and release
        // its own reference.
        finish(true);
    }

private:
    // Borrowed, not owned: the log has to outlive the probe, which is why the tests declare or
    // create it first.
    std::vector<std::string>* mLog;
};

// Made on the stack by the tests and passed to the timer as its delegate, so it has to stay in
// scope for as long as the timer can still fire.
class ProbeTimer : public KFObject, public KFTimerDelegate {
public:
    explicit ProbeTimer(std::vector<std::string>* log) : mLog(log) {}
    void timerFired(KFTimer*) override { mLog->push_back("timer"); }

private:
    std::vector<std::string>* mLog;
};

// Registers by address with the shared update loop. Made on the stack, it must be removed from the
// loop before its scope ends, or the loop would keep a dangling pointer.
class ProbeUpdatable : public KFObject, public KFUpdatableObject {
public:
    explicit ProbeUpdatable(std::vector<std::string>* log) : mLog(log) {}
    void update(float) override { mLog->push_back("updateLoop"); }

private:
    std::vector<std::string>* mLog;
};

class ProbeView : public KUView {
public:
    // The name is the only thing that tells two probes apart in the log, so each screen gets a
    // probe with its screen's name.
    ProbeView(std::vector<std::string>* log, const char* name) : KUView(0, 0, 1, 1), mLog(log), mName(name) {}
    void update(float elapsed) override {
        mLog->push_back(mName);
        // The base update still runs, so the probe goes on behaving as an ordinary view after
        // noting its name.
        KUView::update(elapsed);
    }

private:
    std::vector<std::string>* mLog;
    std::string mName;
};

// Changes nothing but the answer to the toggle question, so a refusal seen with it as root
// controller can come only from that answer.
class RefusingController : public KUViewController {
public:
    bool canToggleSecondaryScreen() override { return false; }
};

// Stands in for the alert view, which is known to the application by its class name.
class AlertLike : public KUView {
public:
    AlertLike() : KUView(0, 0, 50, 50) {}
    KFString className() const override { return "KUAlertView"; }
};

// Keeps every text it is given, in order and with repeats. Setting a label to the text it already
// shows leaves no trace in text(), but here it adds an entry, which makes a relayout visible.
class CountingLabel : public KULabel {
public:
    std::vector<std::string> texts;
    void setText(const KFString& text) override {
        texts.push_back(textOf(text));
        KULabel::setText(text);
    }
};

} // namespace

// The tick.

TEST_F(KolvexApplicationTest, TheTickRunsWholeStepsAndCarriesTheRemainder) {
    const float sixtieth = 1.0f / 60.0f;
    // One call of tick(): the seconds since the call before, the steps it must run, and whether it
    // must report that it ran some.
    struct Tick {
        double after;
        size_t updates;
        bool result;
    };
    // The rows fix the order of the arithmetic. At four times the speed, 0.5 s is first cut to 0.1
    // s and then scaled to 0.4 s, which gives 23 steps; cutting after scaling would leave only 6.
    // In the 0.05 s row single precision makes three steps slightly longer than the time, so two
    // run and almost a whole step is kept. A maximum of 0 means no maximum: 0.05 s then runs as
    // one step.
    struct Case {
        const char* name;
        float minimum, maximum, scale;
        std::vector<Tick> ticks;
        // The time left in the accumulator after the row's last tick, in scaled seconds. Two ticks
        // of 0.01 s run one step and keep 0.02 - 0.01667 = 0.00333 s.
        double kept;
    } cases[] = {
        {"0.06 s", sixtieth, sixtieth, 1, {{0.06, 3, true}}, 0.01},
        {"capped at 0.1 s", sixtieth, sixtieth, 1, {{0.5, 6, true}}, 0.0},
        {"0.05 s in single precision", sixtieth, sixtieth, 1, {{0.05, 2, true}}, sixtieth},
        {"short ticks add up", sixtieth, sixtieth, 1, {{0.01, 0, false}, {0.01, 1, true}}, 0.02 - sixtieth},
        {"engine limits", 0.001f, 0.1f, 1, {{0.05, 1, true}}, 0.0},
        {"half speed", sixtieth, sixtieth, 0.5f, {{1.0 / 60, 0, false}, {1.0 / 60, 1, true}}, 0.0},
        {"four times", sixtieth, sixtieth, 4, {{0.5, 23, true}}, 0.4 - 23 * sixtieth},
        {"no lower limit", 0, 0.1f, 1, {{0.05, 1, true}}, 0.0},
        {"no limits at all", 0, 0, 1, {{0.05, 1, true}}, 0.0},
    };
    for (const Case& c : cases) {
        RecordingApplication* application = startedApplication(1000.0);
        application->stepsOnly = true;
        application->setStepLimits(c.minimum, c.maximum);
        application->setTimeScale(c.scale);
        double now = 1000.0;
        for (const Tick& t : c.ticks) {
            // The list of steps grows over all ticks of a row, so each tick is judged by the
            // difference it makes.
            size_t before = application->steps.size();
            // tick() takes a point in time and not a duration, so the gaps are added up from the
            // 1000 s at which the application started.
            now += t.after;
            EXPECT_EQ(application->tick(now, false), t.result) << c.name;
            EXPECT_EQ(application->steps.size() - before, t.updates) << c.name;
        }
        // The tolerance covers the rounding of single-precision steps and stays far below one step
        // of 0.0167 s.
        EXPECT_NEAR(application->accumulator(), c.kept, 1e-5) << c.name;
        // The longest row has 0.4 s to spend, which is 24 steps by exact division, so more than
        // that means time was made up.
        EXPECT_LE(application->steps.size(), 24u) << c.name;
        // A step of zero would use up none of the time, and with no lower limit set nothing else
        // rules it out.
        for (float step : application->steps) {
            EXPECT_GT(step, 0.0f) << c.name;
        }
        application->dispose();
    }
}

// Leaves the application's own limits in place. With limits of a sixtieth the same 0.05 s would be
// split up; here it arrives as a single step.
TEST_F(KolvexApplicationTest, EngineLimitsRunOneStepOfTheWholeTime) {
    RecordingApplication* application = startedApplication();
    application->stepsOnly = true;
    application->tick(1000.05, false);
    ASSERT_EQ(application->steps.size(), 1u);
    EXPECT_NEAR(application->steps[0], 0.05f, 1e-6);
    application->dispose();
}

TEST_F(KolvexApplicationTest, APausedTickRunsNothingAndKeepsTheAccumulator) {
    RecordingApplication* application = startedApplication();
    application->stepsOnly = true;
    application->setStepLimits(1.0f / 60, 1.0f / 60);
    application->tick(1000.01, false);
    application->setPaused(true);
    EXPECT_FALSE(application->tick(1000.08, false));
    EXPECT_TRUE(application->steps.empty());
    EXPECT_NEAR(application->accumulator(), 0.01, 1e-6);
    EXPECT_EQ(application->lastTickTime(), 1000.08);
    application->dispose();
}

// A time that is no number or infinite says nothing about how much time passed: the tick is
// passed over and the next good one carries on from the last good time.
TEST_F(KolvexApplicationTest, NonFiniteTimesAreIgnored) {
    for (double bad : nonFinite<double>()) {
        RecordingApplication* application = sixtiethStepApplication();
        application->tick(1000.01, false);
        EXPECT_FALSE(application->tick(bad, false)) << bad;
        EXPECT_TRUE(application->steps.empty()) << bad;
        EXPECT_NEAR(application->accumulator(), 0.01, 1e-6) << bad;
        // The bad value must not be stored either. Once kept as the last time, it would spoil the
        // difference worked out by the next tick, however good that tick's own time is.
        EXPECT_EQ(application->lastTickTime(), 1000.01) << bad;
        // 0.01 s kept and 0.05 s more: three steps, the game runs on.
        EXPECT_TRUE(application->tick(1000.06, false)) << bad;
        EXPECT_EQ(application->steps.size(), 3u) << bad;
        // The tick before used 0.05 of its 0.06 s, so 0.01 s is left. Adding a sixtieth makes
        // 0.0267 s, enough for exactly one step more.
        EXPECT_TRUE(application->tick(1000.06 + 1.0 / 60, false)) << bad;
        EXPECT_EQ(application->steps.size(), 4u) << bad;
        application->dispose();
    }
}

// A scale that is no number or infinite is refused and the one before stays; a scale so large
// that no step shortens what is left still ends the tick. The step limit fails a tick that
// would never end.
TEST_F(KolvexApplicationTest, NonFiniteTimeScalesAreRefused) {
    for (float bad : nonFinite<float>()) {
        RecordingApplication* application = sixtiethStepApplication();
        // Sets a scale other than 1 first, so that keeping the earlier value can be told from
        // falling back to normal speed.
        application->setTimeScale(2.0f);
        application->setTimeScale(bad);
        EXPECT_EQ(application->timeScale(), 2.0f) << bad;
        try {
            // 0.05 s at twice the speed: six steps.
            EXPECT_TRUE(application->tick(1000.05, false)) << bad;
            EXPECT_EQ(application->steps.size(), 6u) << bad;
        } catch (const RunawaySteps&) {
            // The helper's limit of 1000 steps throws RunawaySteps, which turns an endless loop
            // into an ordinary test failure.
            ADD_FAILURE() << "the tick at scale " << bad << " never ended";
        }
        application->dispose();
    }
    RecordingApplication* application = sixtiethStepApplication();
    // 0.05 s becomes 5e28. Neighbouring floating-point values that large lie far more than a
    // sixtieth apart, so taking a step away gives the same number again and a loop that waits for
    // the rest to shrink would not end.
    application->setTimeScale(1e30f);
    try {
        EXPECT_TRUE(application->tick(1000.05, false));
        // A second tick shows that whatever the first left in the accumulator neither hangs the
        // next one nor stops it from running steps.
        EXPECT_TRUE(application->tick(1000.1, false));
        EXPECT_FALSE(application->steps.empty());
    } catch (const RunawaySteps&) {
        ADD_FAILURE() << "the tick at scale 1e30 never ended";
    }
    application->dispose();
}

// One update.

// The task, timer and update-loop sets that a first step makes are grown before the baseline.
class KolvexApplicationUpdateTest : public AppTest {
protected:
    // Goes through the same task, timer and update-loop calls as the test itself, so that the
    // shared sets have already grown when the test uses them.
    void warm() override {
        AppTest::warm();
        std::vector<std::string> log;
        ProbeTask* task = new ProbeTask(&log);
        task->start();
        ProbeTimer timer(&log);
        KFTimer* scheduled = KFTimer::scheduledTimer(false, &timer, nullptr, 0.01f);
        ProbeUpdatable updatable(&log);
        KFUpdateLoop::sharedUpdateLoop()->addUpdatableObject(&updatable);
        RecordingApplication* application = startedApplication();
        application->update(0.02f);
        // The updatable and the timer's delegate are local objects, so the shared loop has to let
        // go of the first, and the timer be released, before this function returns.
        KFUpdateLoop::sharedUpdateLoop()->removeUpdatableObject(&updatable);
        scheduled->release();
        task->release();
        application->dispose();
        removeAllScreens();
    }
};

TEST_F(KolvexApplicationUpdateTest, OneUpdateStepsEveryServiceInItsOrder) {
    RecordingApplication* application = startedApplication();
    std::vector<std::string>& log = application->log;
    ProbeTask* task = new ProbeTask(&log);
    task->start();
    ProbeTimer timer(&log);
    // Due after 0.01 s, which lies inside the single update of 0.02 s below, so the timer fires in
    // that update.
    KFTimer* scheduled = KFTimer::scheduledTimer(false, &timer, nullptr, 0.01f);
    RecordingResponder responder;
    responder.setAcceptsFirstResponder(true);
    makeFirstResponder(&responder);
    // Both times are far shorter than the 0.02 s update, so a repeat is certainly due in it. The
    // log still expects one entry only: a single update sends one repeat, however many intervals
    // fit in.
    setKeyRepeatInterval(0.001, 0.001);
    press(0x10);
    // Set after the key has been pressed, so the first key-down is not logged. The flag check then
    // lets repeats through and nothing else.
    responder.onKeyDown = [&log](u32, u32 flags) {
        if (flags & KUModifierRepeat) {
            log.push_back("keyRepeat");
        }
    };
    ProbeUpdatable updatable(&log);
    KFUpdateLoop::sharedUpdateLoop()->addUpdatableObject(&updatable);
    ProbeView* first = new ProbeView(&log, "mainScreen");
    ProbeView* second = new ProbeView(&log, "secondaryScreen");
    screenNamed("mainScreen")->addSubview(first);
    screenNamed("secondaryScreen")->addSubview(second);
    // The step clock is shared and carries the time of earlier tests, so only the difference made
    // by this update can be checked.
    double clockBefore = KFStepClock::sharedClock()->time();

    application->update(0.02f);

    // The first six entries come from the probes above, the last two from none of them. The order
    // matters to game code: tasks, timers and key repeats have run before any view is updated, so
    // views see their results within the same step.
    EXPECT_EQ(log, (std::vector<std::string>{"task", "timer", "keyRepeat", "updateLoop", "mainScreen",
                                             "secondaryScreen", "alertQueue", "scrollDecay"}));
    EXPECT_EQ(KFEnvironment::sharedEnvironment()->deltaTime(), 0.02f);
    EXPECT_NEAR(KFStepClock::sharedClock()->time() - clockBefore, 0.02, 1e-6);
    KFUpdateLoop::sharedUpdateLoop()->removeUpdatableObject(&updatable);
    // Lets the key go and clears the first responder while the responder, a local object, still
    // exists. Otherwise repeats could go on into a later test and reach an object that is gone.
    handleKeyUp(0x10, 0);
    makeFirstResponder(nullptr);
    scheduled->release();
    task->release();
    first->release();
    second->release();
    application->dispose();
}

TEST_F(KolvexApplicationTest, ATickWithoutADueStepDrawsNothingAndOneWithStepsUpdatesBeforeItReturns) {
    RecordingApplication* application = startedApplication();
    application->setStepLimits(1.0f / 60, 1.0f / 60);
    EXPECT_FALSE(application->tick(1000.001, false));
    EXPECT_TRUE(application->log.empty());
    EXPECT_TRUE(application->tick(1000.05, false));
    EXPECT_EQ(application->steps.size(), 2u);
    EXPECT_EQ(std::count(application->log.begin(), application->log.end(), "scrollDecay"), 2);
    application->dispose();
}

// Construction and the main window.

TEST_F(KolvexApplicationTest, TheMainWindowIsMadeOnceOnTheMainScreenUnderTheApplication) {
    // The render size is global, so the old values are kept here and put back at the end for the
    // tests that follow.
    u32 width = renderWidth(), height = renderHeight();
    setRenderWidth(960);
    setRenderHeight(540);
    RecordingApplication* application = startedApplication();
    KUWindow* window = application->mainWindow();
    EXPECT_EQ(application->mainWindow(), window);
    // Two calls of mainWindow() have been made by now, and one entry shows that the second
    // returned the existing window.
    EXPECT_EQ(application->log, std::vector<std::string>{"windowCreated"});
    EXPECT_EQ(textOf(window->name()), "mainWindow");
    EXPECT_EQ(window->screen(), screenNamed("mainScreen"));
    EXPECT_EQ(window->windowSize().width, 960.0f);
    EXPECT_EQ(window->windowSize().height, 540.0f);
    EXPECT_EQ(window->parent(), application);
    EXPECT_EQ(textOf(application->rootViewController()->view()->name()), "mainWindow_rootViewController_view");
    EXPECT_EQ(application->rootViewController(), window->rootViewController(false));
    EXPECT_EQ(textOf(application->className()), "KolvexApplication");
    KFArray observers = keyObserverSet().allObjects();
    bool observing = false;
    for (u32 i = 0; i < observers.count(); i++) {
        // The set holds wrapped addresses. The cast picks the KUResponder part of the application,
        // whose address may differ from that of the whole object when a class has several bases,
        // so comparing the uncast pointer could miss a match.
        observing = observing || static_cast<KFPointer*>(observers.objectAtIndex(i))->pointerValue() ==
                                     static_cast<KUResponder*>(application);
    }
    EXPECT_TRUE(observing) << "the application sees every key";
    EXPECT_EQ(textOf(application->title()), "Kolvex Application");
    setRenderWidth(width);
    setRenderHeight(height);
    application->dispose();
}

TEST_F(KolvexApplicationTest, ALanguageChangeLaysEveryLabelOfEveryWindowOutAgain) {
    RecordingApplication* application = startedApplication();
    CountingLabel* label = new CountingLabel();
    label->setText("Hello");
    application->mainWindow()->addSubview(label);
    // A second window on another screen, with its label one level down inside a box, shows that
    // the refresh reaches beyond the main window and below the direct subviews.
    KUWindow* other = new KUWindow();
    other->openInScreen(screenNamed("secondaryScreen"));
    CountingLabel* deep = new CountingLabel();
    KUView* box = new KUView(0, 0, 10, 10);
    box->addSubview(deep);
    other->addSubview(box);
    // Drops the entry made by setting "Hello" above, so that only the refresh is counted.
    label->texts.clear();
    KFMessageDispatcher::sharedDispatcher()->postMessage("KFLocaleChanged", nullptr);
    // A refresh sets the label to an empty text and then back to its own, which gives two entries.
    // The label without a text goes through the same two calls, hence its two empty entries.
    EXPECT_EQ(label->texts, (std::vector<std::string>{"", "Hello"}));
    EXPECT_EQ(deep->texts, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(textOf(label->text()), "Hello");
    for (KFObject* object : std::initializer_list<KFObject*>{label, other, deep, box}) {
        object->release();
    }
    application->dispose();
}

// The shared application lives for the rest of the process, so it is made in one of its own.
TEST_F(KolvexApplicationTest, TheFactoryMakesTheSharedApplicationOnce) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The factory is set inside the child only, and the counter shows that two requests for the
    // shared application called it once. The child answers through its exit code and leaves by
    // _exit, which runs no destructors of static objects.
    EXPECT_EXIT(
        {
            static int made = 0;
            setApplicationFactory([]() -> KolvexApplication* {
                made++;
                return new RecordingApplication();
            });
            KolvexApplication* shared = KolvexApplication::sharedApplication();
            bool ok = KolvexApplication::sharedApplication() == shared && made == 1 &&
                      dynamic_cast<RecordingApplication*>(shared) != nullptr;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Back in the parent process, where this test has set no factory, createApplication() gives
    // the engine's default application, recognised by its class name.
    KolvexApplication* standIn = createApplication();
    EXPECT_EQ(textOf(standIn->className()), "KolvexEngineApplication");
    // Taken out of the shared dispatcher before it is released, so that a message posted later
    // cannot be sent to a deleted object.
    KFMessageDispatcher::sharedDispatcher()->removeObserver(standIn);
    standIn->release();
    EXPECT_EQ(buildStamp().length(), 20u);
}

// The second screen.

TEST_F(KolvexApplicationTest, DualScreenOnAndOffOpensAndClosesTheSecondaryWindowWithItsHooks) {
    RecordingApplication* application = startedApplication();
    application->mainWindow();
    // Removes the "windowCreated" entry of the main window, so the log below holds the second
    // window's hooks alone.
    application->log.clear();
    application->setDualScreenEnabled(true, true);
    EXPECT_TRUE(application->isDualScreenEnabled());
    ASSERT_TRUE(secondaryWindow());
    EXPECT_EQ(secondaryWindow()->screen(), screenNamed("secondaryScreen"));
    // Enabling again while the window is open must change nothing: the log below has one opening,
    // not two.
    application->setDualScreenEnabled(true, true);
    application->setDualScreenEnabled(false, false);
    EXPECT_EQ(secondaryWindow(), nullptr);
    EXPECT_EQ(screenCount(), 1u);
    EXPECT_EQ(application->log,
              (std::vector<std::string>{"secondaryWindowWillOpen secondaryWindow",
                                        "secondaryWindowDidOpen secondaryWindow (secondary)",
                                        "secondaryWindowWillClose secondaryWindow (secondary)",
                                        "secondaryWindowDidClose secondaryWindow"}));
    application->dispose();
}

TEST_F(KolvexApplicationTest, EnablingWithoutOpeningOnlyStoresTheFlagAndClosesAnOpenWindow) {
    RecordingApplication* application = startedApplication();
    application->setDualScreenEnabled(true, false);
    EXPECT_TRUE(application->isDualScreenEnabled());
    EXPECT_EQ(secondaryWindow(), nullptr);
    // Clears the flag and then opens the window directly, a state with an open window but dual
    // screen off. Enabling without opening must close that window, so the second argument decides
    // about the window and not only the flag.
    application->setDualScreenEnabled(false, false);
    application->openSecondaryWindow();
    ASSERT_TRUE(secondaryWindow());
    application->setDualScreenEnabled(true, false);
    EXPECT_EQ(secondaryWindow(), nullptr);
    application->dispose();
}

TEST_F(KolvexApplicationTest, TheToggleKeysSwitchTheSecondaryWindowAtMostOnceASecond) {
    RecordingApplication* application = startedApplication();
    application->mainWindow();
    double start = freshClock();
    // This refused tap does not start the one-second wait, since the next tap comes at the same
    // clock time and is accepted.
    tap(9);
    EXPECT_EQ(secondaryWindow(), nullptr) << "dual screen is off";
    application->setDualScreenEnabled(true, false);
    tap(9);
    EXPECT_TRUE(secondaryWindow());
    // Half a second after the accepted toggle, so the second key is ignored and the window stays
    // open.
    KFPlatform::setTimeOverride(start + 0.5);
    tap(0x10000e);
    EXPECT_TRUE(secondaryWindow());
    // 1.01 s after the accepted toggle but only 0.51 s after the ignored tap. That it works shows
    // that ignored taps do not restart the wait.
    KFPlatform::setTimeOverride(start + 1.01);
    tap(0x10000e);
    EXPECT_EQ(secondaryWindow(), nullptr);
    // Again 1.01 s after the last accepted toggle, so time cannot be the reason why nothing
    // happens: 12 is simply not a toggle key.
    KFPlatform::setTimeOverride(start + 2.02);
    tap(12);
    EXPECT_EQ(secondaryWindow(), nullptr);
    application->dispose();
}

TEST_F(KolvexApplicationTest, NoToggleWhileTheRootControllerOrAnAlertRefuses) {
    RecordingApplication* application = startedApplication();
    EXPECT_TRUE(application->canToggleSecondaryScreen());
    application->setSecondaryScreenToggleAllowed(false);
    EXPECT_FALSE(application->canToggleSecondaryScreen());
    application->setSecondaryScreenToggleAllowed(true);
    // Stores the flag without opening a window, so that a tap would open one if nothing refused
    // it.
    application->setDualScreenEnabled(true, false);
    KUWindow* window = application->mainWindow();

    // A view inside an alert view holds the focus.
    AlertLike* alert = new AlertLike();
    // The button and not the alert takes the focus, so the application has to look up through the
    // views that contain the focused one.
    KUView* button = new KUView(0, 0, 10, 10);
    button->setAcceptsFirstResponder(true);
    alert->addSubview(button);
    window->addSubview(alert);
    ASSERT_TRUE(makeFirstResponder(button));
    EXPECT_FALSE(application->canToggleSecondaryScreen());
    // Moves past the one-second wait, so that only the alert can be what stops this tap.
    freshClock();
    tap(9);
    EXPECT_EQ(secondaryWindow(), nullptr);
    // Removing the alert and clearing the focus brings the permission back, which leaves the
    // controller below as the only thing that can refuse.
    alert->removeFromSuperview();
    makeFirstResponder(nullptr);
    EXPECT_TRUE(application->canToggleSecondaryScreen());

    RefusingController* refusing = new RefusingController();
    window->setRootViewController(refusing);
    EXPECT_FALSE(application->canToggleSecondaryScreen());
    refusing->release();
    alert->release();
    button->release();
    application->dispose();
}

// The width is kept and the height alone is adjusted. The smallest height is width x 9 / 16, so
// 2000x900 grows to 1125 whether the toggle is allowed or not. The largest is width x 3 / 4, so
// 800x800 shrinks to 600, but this limit does not apply to it while the toggle is allowed.
// 1600x1000 lies between the two and 1600x900 exactly on the lower one, so both stay as they are.
TEST_F(KolvexApplicationTest, TheWindowSizeIsFittedBetweenFourThirdsAndSixteenNinths) {
    RecordingApplication* application = startedApplication();
    struct Case {
        float width, height;
        bool toggleAllowed;
        float fitted;
    } cases[] = {
        {800, 800, false, 600}, {800, 800, true, 800}, {2000, 900, true, 1125},
        {2000, 900, false, 1125}, {1600, 1000, false, 1000}, {1600, 900, true, 900},
    };
    for (const Case& c : cases) {
        application->setSecondaryScreenToggleAllowed(c.toggleAllowed);
        KFSize fitted = application->fitWindowSize(KFMakeSize(c.width, c.height));
        EXPECT_EQ(fitted.width, c.width);
        EXPECT_EQ(fitted.height, c.fitted) << c.width << "x" << c.height;
    }
    application->dispose();
}

// Bundles.

class KolvexApplicationBundleTest : public AppTest {
protected:
    void TearDown() override {
        // Extensions sit in the shared file system and would be found by later tests, so they go
        // before the base class cleans up.
        unmountSince(mExtensionsBefore);
        AppTest::TearDown();
    }

    static void unmountSince(u32 count) {
        KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
        KFArray mounted = fileSystem->extensions();
        // Goes from the newest mount back to the given count. With 5 mounted and a count of 2, the
        // ones at 4, 3 and 2 are removed and the first two stay.
        for (u32 i = mounted.count(); i > count; i--) {
            fileSystem->removeExtension(static_cast<KFFileSystemExtension*>(mounted.objectAtIndex(i - 1)));
        }
    }
    void SetUp() override {
        AppTest::SetUp();
        // Counted after the base set-up, so that anything mounted there is not taken for the
        // test's own.
        mExtensionsBefore = KFFileSystem::sharedFileSystem()->extensions().count();
    }

    // Lists what the test has mounted so far, in mounting order. A BundleFileSystem is written
    // with its bundle, as in "BundleFileSystem bundleMain.kbundle"; another kind gives its class
    // name alone.
    std::vector<std::string> mountedSince() {
        std::vector<std::string> names;
        KFArray mounted = KFFileSystem::sharedFileSystem()->extensions();
        for (u32 i = mExtensionsBefore; i < mounted.count(); i++) {
            KFObject* extension = mounted.objectAtIndex(i);
            std::string name = textOf(extension->className());
            if (auto* bundle = dynamic_cast<BundleFileSystem*>(extension)) {
                name += " " + textOf(bundle->bundleName());
            }
            names.push_back(name);
        }
        return names;
    }

    static std::string bundles(const char* relative) {
        return std::string(KVX_FIXTURE_DIR) + "/app/bundles/" + relative;
    }

    // What a first mount keeps in shared caches, made before the baseline.
    void warm() override {
        AppTest::warm();
        // Takes a count of its own, because SetUp() fills mExtensionsBefore only after the base
        // set-up has finished.
        u32 before = KFFileSystem::sharedFileSystem()->extensions().count();
        // These are the folders used by the tests below, including the one from which nothing gets
        // mounted.
        for (const char* folder : {"Manifest", "Plain", "Plain/Bundle", "Nowhere"}) {
            RecordingApplication* application = startedApplication();
            application->folder = bundles(folder);
            application->mountBundles();
            application->dispose();
        }
        unmountSince(before);
    }

    u32 mExtensionsBefore = 0;
};

TEST_F(KolvexApplicationBundleTest, TheManifestsBundlesAreMountedInItsOrderEachTime) {
    RecordingApplication* application = startedApplication();
    application->folder = bundles("Manifest");
    application->mountBundles();
    KFDictionary* manifest =
        KFDictionary::dictionaryWithContentsOfFile(KFString(bundles("Manifest/Bundle/Manifest.plist").c_str()));
    ASSERT_TRUE(manifest);
    // The expected order is read from the manifest with allKeys() and not written out, because the
    // bundles are keys of a dictionary and their order is whatever the dictionary gives.
    KFArray order = static_cast<KFDictionary*>(manifest->objectForKey("bundles"))->allKeys();
    std::vector<std::string> expected;
    for (u32 i = 0; i < order.count(); i++) {
        expected.push_back("BundleFileSystem " + textOf(*static_cast<KFString*>(order.objectAtIndex(i))));
    }
    manifest->release();
    EXPECT_EQ(mountedSince(), expected);
    ASSERT_TRUE(application->mainBundle());
    EXPECT_EQ(textOf(static_cast<BundleFileSystem*>(application->mainBundle())->bundleName()), "bundleMain.kbundle");
    KFArray paths = KFEnvironment::sharedEnvironment()->searchPaths();
    ASSERT_EQ(paths.count(), 2u);
    EXPECT_EQ(textOf(*static_cast<KFString*>(paths.objectAtIndex(0))), bundles("Manifest"));
    EXPECT_EQ(textOf(*static_cast<KFString*>(paths.objectAtIndex(1))), bundles("Manifest/Bundle"));

    // With a manifest nothing checks whether a bundle is mounted already: a second call adds the
    // whole list again behind the first, so A, B becomes A, B, A, B. Callers that want each bundle
    // once have to call it once.
    application->mountBundles();
    std::vector<std::string> twice = expected;
    twice.insert(twice.end(), expected.begin(), expected.end());
    EXPECT_EQ(mountedSince(), twice);
    application->dispose();
}

TEST_F(KolvexApplicationBundleTest, WithoutAManifestTheMainBundleIsMountedWholeFromTheBundleFolderItself) {
    RecordingApplication* application = startedApplication();
    // The application's folder is here the one that holds the bundle, so the second search path is
    // that folder itself and not a "Bundle" folder inside it.
    application->folder = bundles("Plain/Bundle");
    application->mountBundles();
    EXPECT_EQ(mountedSince(), std::vector<std::string>{"CachedBundleFileSystem"});
    KFArray paths = KFEnvironment::sharedEnvironment()->searchPaths();
    ASSERT_EQ(paths.count(), 2u);
    EXPECT_EQ(textOf(*static_cast<KFString*>(paths.objectAtIndex(1))), bundles("Plain/Bundle"));
    // The main bundle is there already: a second call adds none.
    application->mountBundles();
    EXPECT_EQ(mountedSince().size(), 1u);
    application->dispose();

    RecordingApplication* onDemand = startedApplication();
    onDemand->folder = bundles("Plain");
    // Without caching, the main bundle is mounted as a BundleFileSystem that reads from the
    // bundle, in place of the cached kind expected above.
    onDemand->setCachesMainBundle(false);
    onDemand->mountBundles();
    // Looks at the newest mount only, so the result does not depend on whether the first
    // application's bundle is still mounted.
    EXPECT_EQ(mountedSince().back(), "BundleFileSystem bundleMain.kbundle");
    onDemand->dispose();
}

// A folder without bundles is no error: the call returns normally and mainBundle() stays null,
// which callers have to expect.
TEST_F(KolvexApplicationBundleTest, AFolderWithoutBundlesMountsNothing) {
    RecordingApplication* application = startedApplication();
    application->folder = bundles("Nowhere");
    application->mountBundles();
    EXPECT_TRUE(mountedSince().empty());
    EXPECT_EQ(application->mainBundle(), nullptr);
    application->dispose();
}

// The save indicator.

TEST_F(KolvexApplicationTest, TheSaveIndicatorSitsBottomRightShowsAtOnceAndFadesAfterASecond) {
    RecordingApplication* application = startedApplication();
    KUWindow* window = application->mainWindow();
    KUView* indicator = new KUView(0, 0, 20, 10);
    application->setSaveIndicator(indicator);
    EXPECT_EQ(indicator->superview(), window);
    EXPECT_EQ(indicator->alpha(), 0.0f);
    KFRect frame = indicator->frame();
    // The indicator is 20 by 10, so its origin must be 20 left of and 10 above the window's bottom
    // right corner.
    EXPECT_EQ(frame.origin.x + frame.size.width, window->size().width);
    EXPECT_EQ(frame.origin.y + frame.size.height, window->size().height);
    EXPECT_EQ(indicator->autoresizingMask(), 9u);

    application->showSaveIndicator(true);
    EXPECT_EQ(indicator->alpha(), 1.0f);
    application->showSaveIndicator(false);
    // Stepped by 1/40 s: the fade starts after the second's delay and lasts a quarter second.
    float fadeStart = -1, fadeEnd = -1;
    // At most 120 steps of 0.025 s, so 3 s, after which a fade that never ends fails the checks
    // instead of looping on. The start is noted once, at the first step where the alpha drops
    // below 1. If that never happens it stays at -1 and the check for at least 1 s fails.
    for (int i = 1; i <= 120 && fadeEnd < 0; i++) {
        application->update(0.025f);
        if (fadeStart < 0 && indicator->alpha() < 1.0f) {
            fadeStart = i * 0.025f;
        }
        if (indicator->alpha() == 0.0f) {
            fadeEnd = i * 0.025f;
        }
    }
    EXPECT_GE(fadeStart, 1.0f);
    EXPECT_LE(fadeStart, 1.1f);
    // Both ends are seen only at whole steps of 0.025 s, so the measured length may be off by a
    // step or two.
    EXPECT_NEAR(fadeEnd - fadeStart, 0.25f, 0.06f);

    // Passing null takes the view out of the window and forgets it. The test still has its own
    // reference, so it can look at the view afterwards.
    application->setSaveIndicator(nullptr);
    EXPECT_EQ(indicator->superview(), nullptr);
    EXPECT_EQ(application->saveIndicator(), nullptr);
    indicator->release();
    application->dispose();
}

TEST_F(KolvexApplicationTest, DebugInformationIsOneSettingThatOffRemoves) {
    RecordingApplication* application = startedApplication();
    application->setDebugInformationEnabled(true);
    EXPECT_TRUE(application->isDebugInformationEnabled());
    EXPECT_TRUE(KFSettings::sharedSettings()->objectForKey("debugInformationEnabled"));
    application->setDebugInformationEnabled(false);
    EXPECT_FALSE(application->isDebugInformationEnabled());
    // Off is stored as a missing key and not as a false value, so code that asks whether the key
    // exists gets the right answer too.
    EXPECT_EQ(KFSettings::sharedSettings()->objectForKey("debugInformationEnabled"), nullptr);
    application->dispose();
}

// Shutting down is for good (input never comes back), so it runs in a process of its own.
TEST_F(KolvexApplicationTest, ShutdownStopsEverythingInOrder) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The window is retained before the shutdown so that it can still be examined: a count of 1
    // afterwards means that the application and the screens have let go of it. The counter staying
    // at 0 shows that messages are no longer delivered. All conditions are joined into the exit
    // code, so a failure does not say which one broke.
    EXPECT_EXIT(
        {
            RecordingApplication* application = startedApplication();
            KUWindow* window = application->mainWindow();
            window->retain();
            MessageCounter counter("probe");
            application->shutdown();
            KFMessageDispatcher::sharedDispatcher()->postMessage("probe", nullptr);
            bool ok = application->quitRequested() && isInputShutDown() && counter.count == 0 &&
                      screenCount() == 0 && window->retainCount() == 1 &&
                      application->log.back() == "applicationWillTerminate" &&
                      !KFSettings::sharedSettings()->hasUnsavedChanges();
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The game service's screen on the application: the engine's leaderboard screen shown above
// every screen and left again by the back key. Its interface file, images and fonts, the score
// platform with its registries and the shared service screens stay made for the whole run, so
// one visit before the count makes them.
class KolvexApplicationServiceScreenTest : public AppTest {
protected:
    void warm() override {
        AppTest::warm();
        // Set before the first visit, because the screen's interface file, images and fonts are
        // looked up along these paths.
        useSearchPaths({std::string(KVX_SOURCE_DIR) + "/resources"});
        RecordingApplication* application = startedApplication();
        visitServiceScreen(application);
        application->dispose();
        settle();
    }

    // Opens the service screen over the root view controller as the options screen does, goes
    // back with the negative key and lets the animations, tasks and service answers end.
    static KUViewController* visitServiceScreen(RecordingApplication* application) {
        // Without the mappings the Escape key would not be turned into the action that closes the
        // screen.
        loadActionKeyMappings();
        KUViewController* root = application->rootViewController();
        ScorePlatformViewController_iOSGameCenter* service = ScorePlatformViewController_iOSGameCenter::sharedController();
        root->presentViewController(service, true);
        // The screen appears only after animations, tasks and the service's answer, so it has to
        // settle before it is asked for.
        settle(application);
        // Read before the key is pressed: once the screen has been closed, serviceScreen() gives
        // null.
        KUViewController* shown = GameCenterDelegate::sharedGameCenterDelegate()->serviceScreen();
        handleKeyDown(KUKeyEscape, 0, 0);
        handleKeyUp(KUKeyEscape, 0);
        settle(application);
        return shown;
    }

    using AppTest::settle;
    // Runs 60 updates of 1/30 s, which is 2 s of game time for the animations, and then waits for
    // the tasks that are left.
    static void settle(RecordingApplication* application) {
        for (int i = 0; i < 60; i++) {
            application->update(1.0f / 30.0f);
        }
        EXPECT_TRUE(settleTasks());
    }
};

TEST_F(KolvexApplicationServiceScreenTest, TheServiceShowsTheApplicationsLeaderboardScreenWithFreshLabelsUntilBack) {
    RecordingApplication* application = startedApplication();
    KUViewController* screen = application->scorePlatformViewController();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(application->scorePlatformViewController(), screen) << "made once and kept";
    CountingLabel* label = new CountingLabel();
    label->setText("Hello");
    application->mainWindow()->addSubview(label);
    label->texts.clear();
    EXPECT_EQ(visitServiceScreen(application), screen);
    // Exactly one refresh: showing the screen relays the labels of the main window too, and
    // closing it does not do so a second time.
    EXPECT_EQ(label->texts, (std::vector<std::string>{"", "Hello"})) << "labels relaid before it appears";
    EXPECT_EQ(screen->parentViewController(), nullptr) << "back closed it";
    // The shared controller that was presented over the root has to go as well. If it stayed, the
    // root would still be covered after the leaderboard had closed.
    EXPECT_EQ(ScorePlatformViewController_iOSGameCenter::sharedController()->parentViewController(), nullptr);
    EXPECT_EQ(GameCenterDelegate::sharedGameCenterDelegate()->serviceScreen(), nullptr);
    label->release();
    application->dispose();
}

TEST_F(KolvexApplicationTest, TheScorePlatformSwitchesTheFrameworksKeyInput) {
    RecordingApplication* application = startedApplication();
    ScorePlatform::setKeyInputEnabled(false);
    EXPECT_FALSE(isKeyInputEnabled());
    ScorePlatform::setKeyInputEnabled(true);
    EXPECT_TRUE(isKeyInputEnabled());
    application->dispose();
    // The application is gone, so this call has nothing to act on and the framework's key input
    // stays enabled. The last line sets the platform's switch back for the tests that follow.
    ScorePlatform::setKeyInputEnabled(false);
    EXPECT_TRUE(isKeyInputEnabled()) << "without an application nothing switches it";
    ScorePlatform::setKeyInputEnabled(true);
}

// The first suspend makes the score platform when nothing has made it yet; its sign-in waits for
// the game service's answer, which comes through the main queue the update steps run. Nothing
// else stays held: once the queue has run, no task is left.
class KolvexApplicationSuspendTest : public ScorePlatformTestBase {};

TEST_F(KolvexApplicationSuspendTest, SuspendAndResumeLeaveNoWorkWaitingOnceTheMainQueueRuns) {
    // Starts from no live tasks, so that whatever is counted later was made by suspend() or
    // resume().
    ASSERT_TRUE(settleTasks());
    ASSERT_EQ(0u, KFTask::liveTaskCount());
    RecordingApplication* application = new RecordingApplication();
    application->suspend();
    application->resume();
    // Tasks are stepped by zero time until the answer has been put into the main queue. The queue
    // itself is not run here, which keeps the answer waiting for the next check.
    ASSERT_TRUE(waitUntil([]() {
        KFTask::updateTasks(0.0f);
        return MainQueue::sharedQueue()->pendingCount() > 0;
    })) << "the service answers";
    // Stepping the tasks once more changes nothing while the answer still waits in the queue, so
    // the sign-in is still alive.
    KFTask::updateTasks(0.0f);
    EXPECT_GT(KFTask::liveTaskCount(), 0u) << "the sign-in sees the answer only when the main queue runs";
    EXPECT_TRUE(settleTasks());
    // With the queue run and no task left, the sign-in must have reached a result, whichever it
    // is; the test does not ask for success.
    EXPECT_TRUE(ScorePlatform_GameCenter::isOutcomeKnown());
    application->dispose();
}
