#pragma once
// Helpers for the script engine's tests: a sink that keeps the error reports instead of
// printing them, and a running game of the scripts' view (ScriptGame) that records what
// scripts asked of it, keeps real delayed calls and a real quest log, and is the current
// game while it lives.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/KFArray.h"
#include "game/flow/DelayedScriptCalls.h"
#include "game/flow/QuestLog.h"
#include "game/flow/ScriptErrorSink.h"
#include "game/flow/ScriptGame.h"
#include "game/flow/ScriptGameHost.h"
#include "game/rules/RulesGame.h"
#include "game/flow/ScriptSandbox.h"
#include "game/world/MovableObject.h"

// An actor that stands where it is put: a live engine object with a script handler.
class StandingActor : public MovableObject {
public:
    float moveInDirection(float, float, float, float) override { return 0; }
    void willReachNode() override {}
    void setPosition(float x, float y, float z) override { mAt = KFMakeVector3(x, y, z); }
    KFVector3 position() override { return mAt; }

private:
    KFVector3 mAt;
};

// One game step for the scripts run inside the scope, as the application brackets its update.
class ScopedGameStep {
public:
    ScopedGameStep() { ScriptSandbox::beginStep(); }
    ScopedGameStep(const ScopedGameStep&) = delete;
    ScopedGameStep& operator=(const ScopedGameStep&) = delete;
    ~ScopedGameStep() { ScriptSandbox::endStep(); }
};

// The script calls' instruction budget set for the scope, the game's own again after it.
class ScopedInstructionBudget {
public:
    explicit ScopedInstructionBudget(u32 instructions) { ScriptSandbox::setInstructionBudget(instructions); }
    ScopedInstructionBudget(const ScopedInstructionBudget&) = delete;
    ScopedInstructionBudget& operator=(const ScopedInstructionBudget&) = delete;
    ~ScopedInstructionBudget() { ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget); }
};

// The script budget's CPU clock set by hand for the scope: time is stepped, never waited for.
class SteppedCPUClock {
public:
    SteppedCPUClock() {
        sNow = 0;
        sTick = 0;
        ScriptSandbox::setCPUClock(now);
    }
    SteppedCPUClock(const SteppedCPUClock&) = delete;
    SteppedCPUClock& operator=(const SteppedCPUClock&) = delete;
    ~SteppedCPUClock() { ScriptSandbox::setCPUClock(nullptr); }

    static void advance(double seconds) { sNow += seconds; }
    // Each reading also moves the clock on by this much (0: still).
    static void setTickPerReading(double seconds) { sTick = seconds; }

private:
    static double now() {
        sNow += sTick;
        return sNow;
    }
    static inline double sNow = 0;
    static inline double sTick = 0;
};

// Ends the whole test program with a failure when the guarded scope has not finished in
// time: a script that escapes its budgets would otherwise hang the run instead of failing.
class Watchdog {
public:
    explicit Watchdog(int seconds) : mThread([this, seconds] { watch(seconds); }) {}
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mFinished = true;
        }
        mWake.notify_one();
        mThread.join();
    }

private:
    void watch(int seconds) {
        std::unique_lock<std::mutex> lock(mMutex);
        if (mWake.wait_for(lock, std::chrono::seconds(seconds), [this] { return mFinished; }))
            return;
        std::fprintf(stderr, "watchdog: the guarded script calls did not end within %d s\n", seconds);
        std::fflush(stderr);
        std::_Exit(3);
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    bool mFinished = false;
    std::thread mThread;
};

class RecordingErrorSink : public ScriptErrorSink {
public:
    RecordingErrorSink() : mPrevious(ScriptErrorSink::sharedSink()) { ScriptErrorSink::setSharedSink(this); }
    ~RecordingErrorSink() override { ScriptErrorSink::setSharedSink(mPrevious); }

    void scriptErrorOccurred(const KFString& report) override {
        reports.push_back(report.cString() ? std::string(report.cString(), report.byteLength()) : std::string());
    }
    // All reports joined, for failure messages.
    std::string joined() const {
        std::string all;
        for (const std::string& report : reports)
            all += report + "\n";
        return all;
    }

    std::vector<std::string> reports;

private:
    ScriptErrorSink* mPrevious;
};

class RecordingGame : public ScriptGame, public ScriptGameHost, public RulesGame {
public:
    RecordingGame() : calls(new DelayedScriptCalls()) { RunningGame::setCurrent(this); }
    RecordingGame(const RecordingGame&) = delete;
    RecordingGame& operator=(const RecordingGame&) = delete;
    ~RecordingGame() override {
        RunningGame::setCurrent(nullptr);
        calls->release();
    }

    ScriptGame* scriptGame() override { return this; }
    Map* map() override { return currentMap; }
    bool hasNoSaveData() override { return noSaveData; }
    bool performFunctionAfterDelay(const KFString& functionName, KFArray* arguments, float delay) override {
        return calls->performFunctionAfterDelay(functionName, arguments, delay);
    }
    bool addQuestStep(const KFString& title, const KFString& step) override {
        return quests.addQuestStep(title, step);
    }
    KFString whyQuestStepRefused(const KFString& title, const KFString& step) override {
        return quests.whyRefused(title, step);
    }
    void markQuestComplete(const KFString& title) override { quests.markQuestComplete(title); }
    void setBackgroundMusicLocked(bool locked) override { musicLocked = locked; }
    void requestQuit(bool saveFirst) override {
        quitRequests++;
        quitSaving = saveFirst;
    }
    void setOverlayLayerHidden(bool hidden) override { overlayHidden = hidden; }
    void openMapNamed(const KFString& mapFile, const KFString& entrance, const KFString& transitionName,
                      bool animated) override {
        mapChanges.push_back(text(mapFile) + "|" + text(entrance) + "|" + text(transitionName) +
                             (animated ? "|animated" : ""));
    }
    void setShakeMagnitude(float x, float y) override {
        shakeX = x;
        shakeY = y;
    }

    DelayedScriptCalls* calls;
    QuestLog quests;
    Map* currentMap = nullptr;
    bool noSaveData = false;
    bool musicLocked = false;
    bool overlayHidden = false;
    int quitRequests = 0;
    bool quitSaving = false;
    float shakeX = 0;
    float shakeY = 0;
    std::vector<std::string> mapChanges;

private:
    static std::string text(const KFString& s) { return s.cString() ? std::string(s.cString(), s.byteLength()) : ""; }
};
