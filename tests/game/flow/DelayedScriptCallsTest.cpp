#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/KFTimer.h"
#include "game/flow/DelayedScriptCalls.h"
#include "game/flow/ScriptHandler.h"
#include "game/world/Map.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/ScriptTestSupport.h"

using maptest::luaNumber;
using maptest::luaString;

class DelayedScriptCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSearchPath = new maptest::ScopedSearchPath(mFolder.path());
        mFolder.write("Common.lua", "");
        mFolder.write("Delays.lua", "calls = 0\n"
                                    "function later(...)\n"
                                    "  calls = calls + 1\n"
                                    "  local parts = {}\n"
                                    "  for i = 1, select('#', ...) do\n"
                                    "    local v = select(i, ...)\n"
                                    "    parts[i] = type(v) == 'userdata' and 'handle' or tostring(v)\n"
                                    "  end\n"
                                    "  seen = table.concat(parts, ',')\n"
                                    "end\n");
        ScriptHandler::loadScript("Unused.lua");
        ScriptHandler::loadScript("Delays.lua");
    }
    void TearDown() override { delete mSearchPath; }
    bool run(const char* code, KFDictionary* globals = nullptr) {
        ScriptHandler handler(nullptr);
        return handler.runScript(code, globals);
    }
    // Steps the timers by sixtieths of a second; the number of steps until the first call.
    int stepsUntilCalled(int limit) {
        for (int step = 1; step <= limit; step++) {
            KFTimer::updateTimers(1.0f / 60.0f);
            if (luaNumber("calls") > 0)
                return step;
        }
        return -1;
    }

    TemporaryFolder mFolder;
    maptest::ScopedSearchPath* mSearchPath = nullptr;
    RecordingErrorSink mSink;
};

TEST_F(DelayedScriptCallsTest, HalfASecondFiresAfterAboutThirtySteps) {
    RecordingGame game;
    ASSERT_TRUE(run("performFunctionAfterDelay('later', 0.5)"));
    int steps = stepsUntilCalled(40);
    EXPECT_GE(steps, 29);
    EXPECT_LE(steps, 31);
    EXPECT_EQ(luaString("seen"), "");
    EXPECT_EQ(game.calls->pendingCount(), 0u);
}

TEST_F(DelayedScriptCallsTest, StoredValuesArriveInOrder) {
    RecordingGame game;
    StandingActor* actor = new StandingActor();
    KFDictionary globals;
    globals.setObjectForKey(actor, KFString("actor"));
    ASSERT_TRUE(run("performFunctionAfterDelay('later', 0.1, actor, 3, 's')", &globals));
    globals.removeAllObjects();
    EXPECT_EQ(actor->retainCount(), 2) << "the pending call holds the actor";
    EXPECT_NEAR(stepsUntilCalled(10), 6, 1);
    EXPECT_EQ(luaString("seen"), "handle,3,s");
    actor->release();
}

TEST_F(DelayedScriptCallsTest, BadDelaysFireAtTheNextStep) {
    RecordingGame game;
    const float delays[] = {-1.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()};
    for (float delay : delays) {
        SCOPED_TRACE(delay);
        ASSERT_TRUE(run("calls = 0"));
        game.performFunctionAfterDelay("later", nullptr, delay);
        EXPECT_EQ(stepsUntilCalled(1), 1);
    }
}

// An endless delay stays pending and never comes, however long the game runs; the game's end
// still cancels it.
TEST_F(DelayedScriptCallsTest, EndlessDelaysNeverFire) {
    RecordingGame game;
    ASSERT_TRUE(run("performFunctionAfterDelay('later', math.huge)\n"
                    "performFunctionAfterDelay('later', 1e300, 'far')\n"
                    "performFunctionAfterDelay('later', 1e39)"));
    game.performFunctionAfterDelay("later", nullptr, std::numeric_limits<float>::infinity());
    EXPECT_EQ(game.calls->pendingCount(), 4u);
    EXPECT_EQ(stepsUntilCalled(600), -1);
    KFTimer::updateTimers(std::numeric_limits<float>::max());
    EXPECT_EQ(luaNumber("calls"), 0);
    EXPECT_EQ(game.calls->pendingCount(), 4u);
    // A finite delay beside them still comes on time.
    ASSERT_TRUE(run("performFunctionAfterDelay('later', 0.1)"));
    EXPECT_NEAR(stepsUntilCalled(10), 6, 1);
    EXPECT_EQ(game.calls->pendingCount(), 4u);
}

TEST_F(DelayedScriptCallsTest, ACallMadeBeforeAMapChangeRunsInTheNewState) {
    RecordingGame game;
    mFolder.write("Next.lua", "calls = 0\nfunction later() calls = calls + 1 seen = 'next map' end\n");
    ASSERT_TRUE(run("performFunctionAfterDelay('later', 0.1)"));
    Map* map = maptest::mapOfPicture(mFolder.path(), {".."}, "Next.ktilemap");
    game.currentMap = map;
    EXPECT_NEAR(stepsUntilCalled(10), 6, 1);
    EXPECT_EQ(luaString("seen"), "next map");
    game.currentMap = nullptr;
    map->release();
}

TEST_F(DelayedScriptCallsTest, AnEndedGameCancelsItsCalls) {
    {
        RecordingGame game;
        ASSERT_TRUE(run("performFunctionAfterDelay('later', 0.1) performFunctionAfterDelay('later', 0.2)"));
        EXPECT_EQ(game.calls->pendingCount(), 2u);
    }
    EXPECT_EQ(stepsUntilCalled(30), -1);
}

TEST_F(DelayedScriptCallsTest, AMissingFunctionIsNothing) {
    RecordingGame game;
    ASSERT_TRUE(run("performFunctionAfterDelay('nowhere', 0)"));
    KFTimer::updateTimers(1.0f / 60.0f);
    EXPECT_EQ(game.calls->pendingCount(), 0u);
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

// The scripts of one game step share one call's budget: calls that each run away cost the
// step that budget and two reports (the overrun and the wait of the rest), not one budget
// and one report each; the rest wait, and each later step makes them one budget at a time.
TEST_F(DelayedScriptCallsTest, TheCallsOfOneStepShareOneBudget) {
    Watchdog watchdog(120);
    RecordingGame game;
    ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget / 5);
    ASSERT_TRUE(run("function spin() calls = calls + 1 while true do end end\n"
                    "function count() calls = calls + 1 end\n"
                    "for i = 1, 20 do performFunctionAfterDelay('spin', 0) end"));
    size_t before = mSink.reports.size();
    {
        ScopedGameStep step;
        KFTimer::updateTimers(1.0f / 60.0f);
    }
    EXPECT_EQ(game.calls->pendingCount(), 0u);
    EXPECT_EQ(ScriptHandler::waitingCallCount(), 19u);
    EXPECT_EQ(luaNumber("calls"), 1);
    EXPECT_EQ(mSink.reports.size() - before, 2u) << mSink.joined();
    for (int i = 2; i <= 20; i++) {
        before = mSink.reports.size();
        ScopedGameStep step;
        EXPECT_EQ(luaNumber("calls"), i);
        EXPECT_EQ(mSink.reports.size() - before, 1u) << "its overrun alone: " << mSink.joined();
    }
    EXPECT_EQ(ScriptHandler::waitingCallCount(), 0u);
    // Ordinary calls, however many, all run in their step.
    ASSERT_TRUE(run("calls = 0 for i = 1, 500 do performFunctionAfterDelay('count', 0) end"));
    before = mSink.reports.size();
    {
        ScopedGameStep step;
        KFTimer::updateTimers(1.0f / 60.0f);
    }
    EXPECT_EQ(luaNumber("calls"), 500);
    EXPECT_EQ(mSink.reports.size(), before) << mSink.joined();
    ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget);
}

// More calls due at once than one step's budget makes: none is lost and each is made once,
// over as few steps as the budget allows (the timers of one step fire in no set order; the
// order kept across steps is ScriptHandlerTest's).
TEST_F(DelayedScriptCallsTest, CallsPastAStepsBudgetAreAllMadeAtLaterSteps) {
    Watchdog watchdog(120);
    RecordingGame game;
    ASSERT_TRUE(run("made, again, seen = 0, 0, {}\n"
                    "function count(i) made = made + 1 if seen[i] then again = again + 1 end seen[i] = true end\n"));
    ScopedInstructionBudget budget(4000000000u);
    ASSERT_TRUE(run("for i = 1, 15000 do performFunctionAfterDelay('count', 0, i) end"));
    ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget);
    size_t before = mSink.reports.size();
    int steps = 0;
    for (; steps < 10 && luaNumber("made") < 15000; steps++) {
        ScopedGameStep step;
        KFTimer::updateTimers(1.0f / 60.0f);
    }
    EXPECT_EQ(luaNumber("made"), 15000);
    EXPECT_EQ(luaNumber("again"), 0);
    EXPECT_GE(steps, 2) << "one step's budget makes fewer than 15,000 calls";
    EXPECT_LE(steps, 3);
    EXPECT_EQ(ScriptHandler::waitingCallCount(), 0u);
    EXPECT_EQ(mSink.reports.size() - before, 1u) << "the step that spent its budget says so once: " << mSink.joined();
}

// Each fired call is found and taken off in constant time: a step that fires the most calls
// that may wait compares about one waiting timer for each (counted, not timed), where a search
// through the waiting list for each compared half the list.
TEST_F(DelayedScriptCallsTest, FiringEveryWaitingCallTakesWorkInProportion) {
    Watchdog watchdog(120);
    RecordingGame game;
    const u64 calls = DelayedScriptCalls::kPendingCap;
    for (u64 i = 0; i < calls; i++)
        ASSERT_TRUE(game.performFunctionAfterDelay("nowhere", nullptr, 0));
    u64 scheduling = game.calls->timerComparisons();
    EXPECT_LE(scheduling, 4 * calls) << "comparisons in scheduling " << calls << " calls";
    KFTimer::updateTimers(1.0f / 60.0f);
    EXPECT_EQ(game.calls->pendingCount(), 0u);
    EXPECT_LE(game.calls->timerComparisons() - scheduling, 4 * calls) << "comparisons in firing " << calls << " calls";
}

// A call that never fires keeps nothing the steps walk or the memory holds; the calls that
// wait for a time are bounded in number and in what their arguments hold, with a report.
TEST_F(DelayedScriptCallsTest, WaitingCallsAreBounded) {
    // Calls enough to fill the waiting list in a few script calls: the budget is not what is
    // tested here, the list's bounds are.
    ScopedInstructionBudget budget(4000000000u);
    RecordingGame game;
    u32 timers = KFTimer::activeTimerCount();
    ASSERT_TRUE(run("for i = 1, 2e4 do performFunctionAfterDelay('later', math.huge, i, 'kept') end"));
    EXPECT_EQ(game.calls->pendingCount(), 20000u);
    EXPECT_EQ(KFTimer::activeTimerCount(), timers);
    EXPECT_EQ(game.calls->heldBytes(), 0u);

    struct Case {
        const char* code;
        int runs;
        u32 kept;
        size_t reports;
        const char* report;
    } cases[] = {
        {"for i = 1, 20000 do performFunctionAfterDelay('later', 1e6) end", 4, DelayedScriptCalls::kPendingCap, 1,
         "delayed calls would wait more than 65536"},
        {"performFunctionAfterDelay('later', 1e6, ('x'):rep(1e6))", 20, 8, 12, "or hold more than 8 MiB"},
    };
    for (const Case& c : cases) {
        RecordingGame fresh;
        size_t before = mSink.reports.size();
        for (int i = 0; i < c.runs; i++)
            run(c.code);
        EXPECT_EQ(fresh.calls->pendingCount(), c.kept) << c.code;
        EXPECT_LE(fresh.calls->heldBytes(), DelayedScriptCalls::kHeldBytesCap) << c.code;
        ASSERT_EQ(mSink.reports.size() - before, c.reports) << mSink.joined();
        EXPECT_NE(mSink.reports.back().find(c.report), std::string::npos) << mSink.reports.back();
    }
}
