// Frames of the title screen as the program runs it: the game's application in a 480 × 320
// window (the title screen at 240 × 160, scale 2), one 1/60 s step of the application and the
// main screen's draw. Two scenes, each measured once it stands (textures uploaded, the music
// started), so that a frame's figures do not depend on how many frames were measured:
// - the title itself, its demonstration held off (the idle timer that starts it is set back
//   between frames, outside the measurement);
// - the demonstration the title starts when left alone, a game in the village, measured over
//   a fixed stretch of its frames once its slide in has ended, since its walkers wander.
// Measured: time, draw calls and the main thread's heap allocations per frame.
#include <benchmark/benchmark.h>

#include <ctime>

#include "app/KolvexApplication.h"
#include "app/audio/AudioEngine.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFSettings.h"
#include "foundation/KFTask.h"
#include "game/GameBenchScope.h"
#include "game/FirstStart.h"
#include "game/GameBenchSupport.h"
#include "game/flow/ContinueGameViewController.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MainMenuViewController.h"
#include "game/flow/MapReadAheadTask.h"
#include "game/flow/VaelmoorApplication.h"
#include "game/rules/GameVariables.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "tests/support/HeldWorkerReads.h"
#include "ui/KUNavigationController.h"
#include "ui/KUResponder.h"
#include "ui/KUScreen.h"
#include "ui/KUWindow.h"

namespace {

const float kStep = 1.0f / 60.0f;
// The chapter list's half second of coming in, in frames.
const int kChapterListFrames = 30;

// The textures' clock, stepped with the frames: once the game's texture memory is full, the
// textures left unused for a second are unloaded (and loaded again when next drawn), and on the
// wall clock which ones they are would follow how fast the frames ran.
double sTextureClock = 0;

double textureClock() {
    return sTextureClock;
}

void frame(VaelmoorApplication* application) {
    sTextureClock += kStep;
    application->update(kStep);
    clearBuffers(7);
    setGameBenchScreenProjection(480, 320);
    application->drawScreen(0);
}

KUNavigationController* navigationOf(VaelmoorApplication* application) {
    return dynamic_cast<KUNavigationController*>(application->mainWindow()->rootViewController(false));
}

// The title screen when it is the top screen, else null.
MainMenuViewController* titleOf(VaelmoorApplication* application) {
    KUNavigationController* navigation = navigationOf(application);
    return navigation ? dynamic_cast<MainMenuViewController*>(navigation->topViewController()) : nullptr;
}

bool onTitleScreen(VaelmoorApplication* application) {
    return titleOf(application) != nullptr;
}

// The demonstration's game on top, its slide in ended.
bool showingTheDemonstration(VaelmoorApplication* application) {
    KUNavigationController* navigation = navigationOf(application);
    return navigation && !navigation->isTransitioning() &&
           dynamic_cast<GameViewController*>(navigation->topViewController());
}

// What the application hooked into the process goes with it; the scope takes the rest.
void dispose(VaelmoorApplication* application) {
    removeKeyObserver(application);
    KFMessageDispatcher::sharedDispatcher()->removeObserver(application);
    makeFirstResponder(nullptr);
    removeAllScreens();
    application->release();
    KGTexture::setClock(nullptr);
}

// Frames until the scene comes (at most 600), then settleFrames more; false, with the benchmark
// marked and the application gone, when it never came.
bool playUntil(benchmark::State& state, VaelmoorApplication* application, bool (*scene)(VaelmoorApplication*),
               int settleFrames, const char* neverCame) {
    for (int i = 0; i < 600 && !scene(application); i++) {
        frame(application);
    }
    for (int i = 0; i < settleFrames; i++) {
        frame(application);
    }
    if (!scene(application)) {
        state.SkipWithError(neverCame);
        dispose(application);
        return false;
    }
    return true;
}

// The application through the splash, onto the title screen, and past its first two seconds;
// null, with the benchmark marked, without a context or when the title never comes.
VaelmoorApplication* newApplication() {
    KFSettings::sharedSettings()->setAutoSave(false);
    sTextureClock = 0;
    KGTexture::setClock(textureClock);
    return new VaelmoorApplication();
}

// Frames in which the title has drawn each tile set the read-ahead found (one a frame) and
// taken its warm-up view away.
const int kWarmUpFrames = 12;

// Until the worker that reads ahead for the first map has handed its reading over (or half a
// minute has gone): a player stands on the title longer than it takes. The tasks are stepped
// without frames, so that what the frames leave in the caches (the textures' clock among it)
// does not depend on how fast the worker ran.
void waitForTheReadAhead() {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    timespec now = start;
    while (!MapReadAheadTask::isSharedDone() && now.tv_sec - start.tv_sec < 30) {
        KFTask::updateTasks(0.0f);
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
        clock_gettime(CLOCK_MONOTONIC, &now);
    }
}

VaelmoorApplication* applicationOnTheTitle(benchmark::State& state, const GameBenchScope& scope) {
    if (!scope.hasContext()) {
        state.SkipWithError("no drawing context");
        return nullptr;
    }
    VaelmoorApplication* application = newApplication();
    if (!playUntil(state, application, onTitleScreen, 120, "the title screen never came")) {
        return nullptr;
    }
    waitForTheReadAhead();
    // The title's warm-up of the tile drawing (the first title of the process only) is over
    // before anything is measured, whichever case ran first.
    for (int i = 0; i < kWarmUpFrames; i++) {
        frame(application);
    }
    return application;
}

// The measured frames' draw calls and heap allocations (all callers and the engine's), from
// its making to report, less what the benchmark left out. Allocations are the main thread's:
// the sound mixer's and the driver's threads run on the wall clock, so their share of a stretch
// of frames follows the time the stretch took.
class FrameCounts {
public:
    FrameCounts() : mAll(benchThreadAllocationCount()), mEngine(benchThreadEngineAllocationCount()) {
        kcglResetCallCounts();
    }

    // Allocations made by what runs in `work` are not the frames'.
    template <typename Work> void leaveOut(Work work) {
        u64 all = benchThreadAllocationCount();
        u64 engine = benchThreadEngineAllocationCount();
        work();
        mAll += benchThreadAllocationCount() - all;
        mEngine += benchThreadEngineAllocationCount() - engine;
    }

    void report(benchmark::State& state) const {
        double frames = double(state.iterations());
        state.counters["allocations"] = double(benchThreadAllocationCount() - mAll) / frames;
        state.counters["engine_allocations"] = double(benchThreadEngineAllocationCount() - mEngine) / frames;
        state.counters["draw_calls"] = double(kcglCallCount(KCGLCallDrawArrays)) / frames;
        state.counters["texture_binds"] =
            double(kcglCallCount(KCGLCallBindTexture) + kcglCallCount(KCGLCallActiveTexture)) / frames;
        state.counters["program_switches"] = double(kcglProgramSwitchCount()) / frames;
    }

private:
    u64 mAll;
    u64 mEngine;
};

void MainMenuTitleFrame(benchmark::State& state) {
    GameBenchScope scope;
    VaelmoorApplication* application = applicationOnTheTitle(state, scope);
    if (!application) {
        return;
    }
    MainMenuViewController* title = titleOf(application);
    FrameCounts counts;
    for (auto _ : state) {
        state.PauseTiming();
        counts.leaveOut([title]() { title->restartAttractTimer(); });
        state.ResumeTiming();
        frame(application);
    }
    counts.report(state);
    if (!onTitleScreen(application)) {
        state.SkipWithError("the title screen left during the measurement");
    }
    dispose(application);
}

// Frames of the demonstration measured: ten seconds of it.
const int kDemonstrationFrames = 600;

// The demonstration on screen, its slide in ended, past its first second (the village's textures
// and buffers made); null, with the benchmark marked, when it never came.
VaelmoorApplication* applicationShowingTheDemonstration(benchmark::State& state, const GameBenchScope& scope) {
    VaelmoorApplication* application = applicationOnTheTitle(state, scope);
    if (!application) {
        return nullptr;
    }
    // As the idle timer would, without waiting for it.
    titleOf(application)->beginTransition(1);
    return playUntil(state, application, showingTheDemonstration, 60, "the demonstration never came") ? application
                                                                                                      : nullptr;
}

void MainMenuDemonstrationFrame(benchmark::State& state) {
    // The stretch measured is played once before, each time from the same start: what the
    // process keeps from one game to the next (glyphs, sprite sheets, scripts read) then holds
    // what the stretch needs whatever ran before it.
    {
        GameBenchScope scope;
        VaelmoorApplication* application = applicationShowingTheDemonstration(state, scope);
        if (!application) {
            return;
        }
        for (int i = 0; i < kDemonstrationFrames; i++) {
            frame(application);
        }
        dispose(application);
    }
    GameBenchScope scope;
    VaelmoorApplication* application = applicationShowingTheDemonstration(state, scope);
    if (!application) {
        return;
    }
    FrameCounts counts;
    for (auto _ : state) {
        frame(application);
    }
    counts.report(state);
    if (!showingTheDemonstration(application)) {
        state.SkipWithError("the demonstration ended during the measurement");
    }
    dispose(application);
}

// The continue screen on top, its slide in ended.
bool onTheContinueScreen(VaelmoorApplication* application) {
    KUNavigationController* navigation = navigationOf(application);
    return navigation && !navigation->isTransitioning() &&
           dynamic_cast<ContinueGameViewController*>(navigation->topViewController());
}

// The frames from `begin` (run inside the first of them, and inside each next one until it
// answers that the start is made) until the scene stands and a second after, each measured; the
// figures of the frame that allocated most, the one that does the start (which frame that is
// does not depend on the machine's speed, as its time would).
bool heaviestFrameUntil(VaelmoorApplication* application, bool (*scene)(VaelmoorApplication*),
                        bool (*begin)(VaelmoorApplication*), FirstStartFigures* heaviest) {
    *heaviest = FirstStartFigures();
    int settle = 60;
    bool begun = false;
    for (int i = 0; i < 1200 && settle > 0; i++) {
        FirstStartMeter meter;
        if (!begun) {
            begun = begin(application);
        }
        frame(application);
        FirstStartFigures figures = meter.finish();
        if (figures.engineAllocations > heaviest->engineAllocations) {
            *heaviest = figures;
        }
        if (scene(application)) {
            settle--;
        }
    }
    return settle == 0;
}

// The title left alone until its idle timer starts the demonstration: the frames before, in
// which the title prepares it, are measured with the one that starts it.
bool letTheTitleStartTheDemonstration(VaelmoorApplication*) {
    return true;
}

// What choosing the first chapter does, from the continue screen on top.
bool startANewGame(VaelmoorApplication* application) {
    auto* screen = dynamic_cast<ContinueGameViewController*>(navigationOf(application)->topViewController());
    GameVariables* variables = GameVariables::sharedGameVariables();
    if (screen->stories().count() > 0) {
        variables->setStory(screen->stories().objectAtIndex(0)->description());
    }
    screen->startGame(variables->defaultSaveForStory());
    return true;
}

// The application of a fresh process on its title, past the title's first two seconds, with
// `reach` (run from there) standing; the figures of the frame that allocated most from `begin`
// on. With `late`, the worker that reads ahead is held from the start until the figures are
// taken. False, with the reason on standard error, when a scene never came.
bool firstStartInThisProcess(bool (*reach)(VaelmoorApplication*), bool (*begin)(VaelmoorApplication*),
                             bool (*scene)(VaelmoorApplication*), FirstStartFigures* figures, bool late = false) {
    GameBenchScope scope;
    if (!scope.hasContext()) {
        fprintf(stderr, "no drawing context\n");
        return false;
    }
    // Held inside its first read of a map until the start has been measured: the read-ahead as
    // late as it can be.
    HeldWorkerReads* held = late ? new HeldWorkerReads(".ktilemap") : nullptr;
    if (held) {
        KFFileSystem::sharedFileSystem()->addExtension(held);
    }
    VaelmoorApplication* application = newApplication();
    // The shared one, as in the program: the continue screen starts a game on its main window.
    KolvexApplication* before = KolvexApplication::replaceSharedApplication(application);
    bool started = reach(application) && heaviestFrameUntil(application, scene, begin, figures);
    if (!started) {
        fprintf(stderr, "the first start never came\n");
    }
    if (held) {
        held->open();
        KFFileSystem::sharedFileSystem()->removeExtension(held);
        held->release();
    }
    KolvexApplication* own = KolvexApplication::replaceSharedApplication(before);
    if (own) {
        own->release();
    }
    if (before) {
        before->release();
    }
    dispose(application);
    return started;
}

// The title as a player leaves it: past its first two seconds and the read-ahead, and two
// seconds more, in which the title does what it does with the read-ahead's findings and the
// pictures that needed meanwhile stay unused long enough for the texture budget to unload them.
bool reachTheTitle(VaelmoorApplication* application) {
    for (int i = 0; i < 600 && !onTitleScreen(application); i++) {
        frame(application);
    }
    for (int i = 0; i < 120; i++) {
        frame(application);
    }
    waitForTheReadAhead();
    if (!onTitleScreen(application)) {
        return false;
    }
    // Whatever the wait took, the demonstration is not to start meanwhile.
    titleOf(application)->restartAttractTimer();
    for (int i = 0; i < 120; i++) {
        frame(application);
    }
    return onTitleScreen(application);
}

bool reachTheContinueScreen(VaelmoorApplication* application) {
    if (!reachTheTitle(application)) {
        return false;
    }
    titleOf(application)->beginTransition(0);
    for (int i = 0; i < 600 && !onTheContinueScreen(application); i++) {
        frame(application);
    }
    // The quickest player then chooses "New Game", and the chapter list takes half a second to
    // come in before its first chapter can be chosen: the screen prepares the start meanwhile.
    for (int i = 0; i < kChapterListFrames; i++) {
        frame(application);
    }
    return onTheContinueScreen(application);
}

// The title as the quickest player leaves it: past its first second, in which it takes no
// choice, and about two thirds of another (1.66 s in all): the read-ahead has had no more.
bool reachTheTitleQuickly(VaelmoorApplication* application) {
    for (int i = 0; i < 600 && !onTitleScreen(application); i++) {
        frame(application);
    }
    for (int i = 0; i < 100; i++) {
        frame(application);
    }
    return onTitleScreen(application);
}

bool reachTheTitleAsItComes(VaelmoorApplication* application) {
    for (int i = 0; i < 600 && !onTitleScreen(application); i++) {
        frame(application);
    }
    return onTitleScreen(application);
}

bool showTheContinueScreen(VaelmoorApplication* application) {
    titleOf(application)->beginTransition(0);
    return true;
}

// Frames the continue screen has stood, for the quick player who confirms on the title, waits
// only for the chapter list to come in, and chooses the first chapter: the continue screen's
// frames, which take the late read-ahead's jobs, are measured with the start.
int sFramesOnTheContinueScreen = -1;

bool confirmAndChooseQuickly(VaelmoorApplication* application) {
    if (sFramesOnTheContinueScreen < 0) {
        sFramesOnTheContinueScreen = 0;
        titleOf(application)->beginTransition(0);
        return false;
    }
    if (onTheContinueScreen(application) && sFramesOnTheContinueScreen++ == kChapterListFrames) {
        return startANewGame(application);
    }
    return false;
}

} // namespace

// The continue screen as a player opens it in a fresh process: the title shown, then confirmed.
bool firstContinueScreenInThisProcess(FirstStartFigures* figures) {
    return firstStartInThisProcess(reachTheTitle, showTheContinueScreen, onTheContinueScreen, figures);
}

// The title's demonstration as it starts in a fresh process: the title shown, then left alone.
bool firstDemonstrationInThisProcess(FirstStartFigures* figures) {
    return firstStartInThisProcess(reachTheTitle, letTheTitleStartTheDemonstration, showingTheDemonstration, figures);
}

// A new game as a player starts it in a fresh process: the title, the continue screen, the first
// chapter chosen.
bool firstNewGameInThisProcess(FirstStartFigures* figures) {
    return firstStartInThisProcess(reachTheContinueScreen, startANewGame, showingTheDemonstration, figures);
}

// The same two starts with the worker that reads ahead for them held from the start: what the
// frames before each start (the continue screen's, the title's last before its timer) take of
// its jobs is all there is.
bool firstNewGameWithTheReadAheadLate(FirstStartFigures* figures) {
    return firstStartInThisProcess(reachTheTitleQuickly, confirmAndChooseQuickly, showingTheDemonstration, figures,
                                   true);
}

bool firstDemonstrationWithTheReadAheadLate(FirstStartFigures* figures) {
    return firstStartInThisProcess(reachTheTitleAsItComes, letTheTitleStartTheDemonstration,
                                   showingTheDemonstration, figures, true);
}

namespace {

// The starts above, each in a process of its own, beside the frames of the title measured warm.
void BM_StartNewGameFirstInProcess(benchmark::State& state) {
    measureFirstStarts(state, "new-game");
}

void BM_StartDemonstrationFirstInProcess(benchmark::State& state) {
    measureFirstStarts(state, "demonstration");
}

void BM_StartNewGameFirstInProcessReadAheadLate(benchmark::State& state) {
    measureFirstStarts(state, "new-game-late");
}

void BM_StartDemonstrationFirstInProcessReadAheadLate(benchmark::State& state) {
    measureFirstStarts(state, "demonstration-late");
}

void BM_OpenContinueScreenFirstInProcess(benchmark::State& state) {
    measureFirstStarts(state, "continue-screen");
}

} // namespace

BENCHMARK(BM_StartNewGameFirstInProcess)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartDemonstrationFirstInProcess)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartNewGameFirstInProcessReadAheadLate)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartDemonstrationFirstInProcessReadAheadLate)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenContinueScreenFirstInProcess)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MainMenuTitleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(MainMenuDemonstrationFrame)->Iterations(kDemonstrationFrames)->Unit(benchmark::kMicrosecond);
