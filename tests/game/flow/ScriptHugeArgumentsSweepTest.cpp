#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "bench/support/SanitizerBuild.h"

#if defined(KVX_ADDRESS_SANITIZER)
#include <sanitizer/allocator_interface.h>
#endif

#include "app/KolvexApplication.h"
#include "app/save/SaveManager.h"
#include "foundation/KFFileSystem.h"
#include "game/flow/GameViewController.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/ScriptFieldTestSupport.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptSandbox.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/Battle.h"
#include "game/rules/Combatant.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"
#include "game/world/Map.h"
#include "support/AppTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/ScriptTableSweepSupport.h"
#include "support/ScriptTestSupport.h"
#include "ui/KUAlertView.h"
#include "ui/KULabel.h"

using namespace gametest;

namespace {

// Standard error sent to a file while it lives; what was written there, counted in bytes.
class CapturedStandardError {
public:
    CapturedStandardError() : mFile(std::tmpfile()), mSaved(dup(2)) {
        std::fflush(stderr);
        dup2(fileno(mFile), 2);
    }
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;
    ~CapturedStandardError() {
        restore();
        std::fclose(mFile);
    }
    long bytes() {
        std::fflush(stderr);
        return lseek(fileno(mFile), 0, SEEK_END);
    }
    void restore() {
        if (mSaved < 0)
            return;
        std::fflush(stderr);
        dup2(mSaved, 2);
        close(mSaved);
        mSaved = -1;
    }

private:
    FILE* mFile;
    int mSaved;
};

size_t heapInUse() {
#if defined(KVX_ADDRESS_SANITIZER)
    return __sanitizer_get_current_allocated_bytes();
#else
    return 0;
#endif
}

// One kind of hostile argument for every function of the table, and what a function given it
// may leave behind at most, in counts and bytes.
struct Row {
    const char* what;
    // Lua run once before the row (outside the budget): fills the globals the lists use.
    const char* setUp;
    // Whether the game holds a 60,000-entry list under "wide" when each function is swept.
    bool holdsWide;
    // The argument lists each round of the sweep takes in turn: a Lua list of lists, or a
    // function answering a new one each round.
    const char* arguments;
    u32 rounds;
    // Engine calls the sweep is spread over, a game step between them.
    u32 calls;
    long stderrBytes;
    // Entries of the tables the function handed back, over the whole sweep.
    double handedEntries;
    // Alerts waiting at the end: the queue's cap, as every row hands a short name to a lookup
    // (the number 1, "wide", "entry 1", a made-up one): a file no folder holds, named as one.
    u32 alerts;
};

// A 4 MiB name; a table of 60,000 entries; the name of a 60,000-entry game variable, read back;
// and a new made-up name on each call (each a file no folder holds), last, since it makes the
// most alerts.
const char* const kPlayer = "player = playerActor()\n";
const double kUnboundedEntries = 1e18;

const Row kRows[] = {
    {"a 4 MiB name in every place", "huge = ('n'):rep(4 * 2^20)", false,
     "{{huge}, {huge, huge, huge, huge}, {player, huge, huge, huge}, {1, 1, huge, huge}}", 1, 1, 64 << 10,
     kUnboundedEntries, KolvexApplication::kAlertQueueCap},
    {"a table of 60,000 entries in every place", "wide = {} for i = 1, 60000 do wide[i] = 'entry ' .. i end", false,
     "{{wide, wide, wide}, {player, wide, wide}}", 1, 1, 64 << 10, kUnboundedEntries, KolvexApplication::kAlertQueueCap},
    {"a 60,000-entry value read back again and again", "", true, "{{'wide'}, {player, 'wide'}}", 30, 1, 64 << 10,
     double(ScriptSandbox::kInstructionBudget / 10) / ScriptSandbox::kHandedEntryInstructions + 2 * 65536,
     KolvexApplication::kAlertQueueCap},
    {"a made-up name on each call", "made = 0", false,
     "function() made = made + 1 local name = 'Missing' .. made return {{name, name, name, name}} end",
     40, 3, 1 << 20, kUnboundedEntries, KolvexApplication::kAlertQueueCap},
};

} // namespace

// Every function the script table holds, read from the table, given hostile arguments again and
// again inside one call: the call ends with a few reports at most (its own and its overrun's),
// names and texts past their bounds are refused, what the engine prints and shows of a name is
// cut, the alerts wait in a bounded queue, the values handed
// back are charged by their entries, and the engine's heap grows by a bounded figure. Bounds are
// counts and bytes; the game steps between calls.
class ScriptHugeArgumentsSweepTest : public ScriptFieldTest {
protected:
    void SetUp() override {
        ScriptFieldTest::SetUp();
        mApplication = countingApplication();
    }
    // The chunk of the shared sweep, summing the entries of the tables the function answers.
    static std::string sweepCountingTables(const std::string& name, u32 rounds) {
        return "local f = _G['" + name + "'] if type(f) ~= 'function' then return end\n"
               "for round = 1, " + std::to_string(rounds) + " do\n"
               "  local lists = sweepArguments\n"
               "  if type(lists) == 'function' then lists = lists() end\n"
               "  for _, list in ipairs(lists) do\n"
               "    local ok, answer = pcall(f, unpack(list, 1, 4))\n"
               "    if type(answer) == 'table' then handed = handed + #answer end\n"
               "    sweepCalls = sweepCalls + 1\n"
               "  end\n"
               "end\n";
    }
    void checkAlerts(const Row& row, const std::string& name) {
        const KFArray& queue = mApplication->alertQueue();
        EXPECT_LE(queue.count(), row.alerts) << name;
        for (u32 i = 0; i < queue.count(); i++) {
            KUAlertView* alert = static_cast<KUAlertView*>(queue.objectAtIndex(i));
            EXPECT_LE(alert->name().byteLength(), 256u) << name;
            if (KULabel* label = alert->messageLabel())
                EXPECT_LE(label->text().byteLength(), 256u) << name;
        }
    }
    // The heap counts every thread's allocations: an automatic save still in flight holds its
    // private copy of the game and the text printed from it, more or less of it as the worker
    // has got on. The saves, the writes and the tasks the sweep started land first, so the
    // figure is what the function left behind, the same however late the workers run.
    static size_t settledHeapInUse() {
        SaveManager::finishSharedManagerSaves();
        KFFileSystem::waitForPendingWrites();
        EXPECT_TRUE(settleTasks()) << "background work that never finished";
        return heapInUse();
    }
    void setUpRow(const Row& row) {
        ASSERT_TRUE(maptest::runLua(kPlayer));
        ASSERT_TRUE(maptest::runLua(row.setUp));
        ASSERT_TRUE(maptest::runLua((std::string("sweepArguments = ") + row.arguments).c_str()));
    }
    void sweepRow(const Row& row, const std::string& name, KFArray* wide) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(maptest::runLua(kPlayer));
        ASSERT_TRUE(maptest::runLua("sweepCalls = 0 handed = 0"));
        if (row.holdsWide)
            GameVariables::sharedGameVariables()->setVariableForKey(wide, KFString("wide"));
        size_t heapBefore = settledHeapInUse();
        CapturedStandardError captured;
        for (u32 call = 0; call < row.calls; call++) {
            size_t reports = run(sweepCountingTables(name, row.rounds));
            // A few reports of its own and the overrun's, however many calls failed.
            EXPECT_LE(reports, ScriptSandbox::kReportsPerCall + 1) << mSink.joined().substr(0, 2000);
            step();
        }
        long printed = captured.bytes();
        captured.restore();
        EXPECT_LE(printed, row.stderrBytes);
        EXPECT_LE(maptest::luaNumber("handed"), row.handedEntries);
        checkAlerts(row, name);
        clearScreens();
        // A death or a load changes the map behind a transition: the next function finds the
        // game as a player would, with the transition gone.
        for (int i = 0; i < 600 && mGame->transitions()->transition(); i++)
            step();
        // Values a function kept (a game variable of 4 MiB) would make the next one's saves
        // and loads copy them.
        GameVariables::sharedGameVariables()->removeAllVariables();
        ASSERT_TRUE(maptest::runLua("collectgarbage()"));
        // What a function leaves in the engine (alerts, screens it keeps, values held up to their
        // 8 MiB), whatever the number of calls: never a copy of each huge argument.
        size_t heapAfter = settledHeapInUse();
        EXPECT_LE(heapAfter > heapBefore ? heapAfter - heapBefore : 0, size_t(12) << 20);
    }

    CountingApplication* mApplication = nullptr;
};

TEST_F(ScriptHugeArgumentsSweepTest, EveryFunctionIsBoundedGivenHugeNamesTablesAndMadeUpNames) {
    Watchdog watchdog(600);
    std::vector<std::string> names = sweeptest::registeredScriptFunctions();
    ASSERT_GT(names.size(), 100u);
    worldtest::Owned<KFArray> wide(new KFArray());
    for (int i = 0; i < 60000; i++)
        wide->addObject(double(i));
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        setUpRow(row);
        for (const std::string& name : names) {
            // Quitting ends the game at its next update and leaves nothing to sweep after it.
            if (name == "quit")
                continue;
            sweepRow(row, name, wide.get());
            if (HasFailure())
                return;
        }
        ASSERT_TRUE(maptest::runLua("sweepArguments = nil huge = nil wide = nil collectgarbage()"));
    }
}
