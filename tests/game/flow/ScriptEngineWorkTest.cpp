#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <lua.hpp>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "bench/support/SanitizerBuild.h"

#if defined(KVX_ADDRESS_SANITIZER)
#include <sanitizer/allocator_interface.h>
#endif

#include "app/save/SaveManager.h"
#include "app/save/SaveManagerViewController.h"
#include "app/save/SaveManager_Standard.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFTask.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameScriptBridge.h"
#include "game/flow/GameViewController.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/QuestLog.h"
#include "game/flow/ScriptFieldTestSupport.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/ScriptSaveFunctions.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/Battle.h"
#include "game/rules/Combatant.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"
#include "game/rules/SavedFields.h"
#include "game/world/Map.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/ScriptTestSupport.h"

using namespace gametest;

namespace {

u32 sRefusals = 0;
size_t sHeapBefore = 0;
size_t sHeapGrowth = 0;

// What the whole process holds on the heap beyond sHeapBefore, the most seen so far.
int measureHeap(lua_State*) {
#if defined(KVX_ADDRESS_SANITIZER)
    size_t now = __sanitizer_get_current_allocated_bytes();
    if (now > sHeapBefore && now - sHeapBefore > sHeapGrowth)
        sHeapGrowth = now - sHeapBefore;
#endif
    return 0;
}

// An engine function that always refuses, as one does past its own bound.
int refuse(lua_State* state) {
    sRefusals++;
    return luaL_error(state, "refused");
}

// Reads the automatic save back from its file and checks it whole (it prints again as the save
// the game holds prints); its measured bytes, 0 when it cannot be read.
double autosaveReadBackWhole(GameViewController* game) {
    KFString autosavePath = SaveManager::pathForFileName(SaveManager::fileNameForSlot(-1));
    worldtest::Owned<KFDictionary> reread(dictionaryWithPropertyListFile(autosavePath, false));
    if (!reread.get()) {
        ADD_FAILURE() << "the automatic save was not read back";
        return 0;
    }
    EXPECT_FALSE(GameSaveData(reread.get()).isDamaged());
    worldtest::Owned<KFData> held(GameSaveData::serialised(game->saveKeeper()->saveData()));
    worldtest::Owned<KFData> read(GameSaveData::serialised(reread.get()));
    if (!read.get()) {
        ADD_FAILURE() << "the automatic save read back does not print";
        return 0;
    }
    EXPECT_TRUE(read->isEqual(held.get())) << read->length() << " bytes read back of " << held->length();
    return double(GameVariables::measuredBytes(reread.get()));
}

} // namespace

// Scripts on the movement fixtures' field, with a party of one, that ask the engine for a great
// deal in one call: what the engine does for them is charged, so the call ends with one report
// long before the loop does.
class ScriptEngineWorkTest : public ScriptFieldTest {};

// Each loop counts the calls that returned in "made"; the bound is what the budget buys at the
// charge of what the call makes or copies.
TEST_F(ScriptEngineWorkTest, AnEngineCallIsChargedForWhatItMakesAndCopies) {
    Watchdog watchdog(300);
    const u32 screens = kBudget / ScriptSandbox::kMadeScreenInstructions;
    const u32 objects = kBudget / ScriptSandbox::kMadeObjectInstructions;
    // A screen refused past the host's cap is charged as one made, so the loops go on under
    // pcall until the budget ends them.
    const struct {
        const char* code;
        u32 bound;
    } cases[] = {
        {"for i = 1, 1e7 do pcall(showShop, 'potion', 'i' .. i) made = i end", screens},
        {"for i = 1, 1e7 do pcall(showList, 'Pick', {'one', 'two'}) made = i end", screens},
        {"for i = 1, 1e7 do pcall(showInn, 10) made = i end", screens},
        {"for i = 1, 1e7 do showBattle('Slime', 'Cave') made = i end", screens},
        {"for i = 1, 1e7 do showTransition('fade') made = i end", screens},
        {"for i = 1, 1e7 do destroyActor(spawnActor('Harlo', 1, 1)) made = i end", objects},
        // A megabyte copied into the save, and the save copied again, each call.
        {"local s = ('x'):rep(1e6) for i = 1, 1e7 do updateSaveData(true, s) made = i end", 16},
        {"local s = ('x'):rep(1e6) for i = 1, 1e7 do pcall(showShop, s) made = i end", 16},
        // Each change to another piece opens it to play (the game's resources hold both).
        {"for i = 1, 1e7 do setBackgroundMusic(i % 2 == 0 and 'Village.mp3' or 'Battle.mp3') made = i end",
         kBudget / ScriptSandbox::kMusicChangeInstructions},
        // A list of 60,000 numbers read back again and again: each entry visited is charged.
        {"local t = {} for i = 1, 60000 do t[i] = i end setValueForKey(t, 'wide') "
         "for i = 1, 1e7 do valueForKey('wide') made = i end",
         kBudget / (60000 * ScriptSandbox::kHandedEntryInstructions)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(maptest::runLua("made = 0"));
        EXPECT_EQ(run(c.code), 1u) << mSink.joined();
        EXPECT_LE(maptest::luaNumber("made"), double(c.bound));
        EXPECT_NE(mSink.reports.back().find("budget"), std::string::npos) << mSink.reports.back().substr(0, 200);
        clearScreens();
        if (HasFailure())
            break;
    }
}

// What a map script ordinarily asks for in one call stays far within the budget.
TEST_F(ScriptEngineWorkTest, OrdinaryOverlaysBattlesAndSavesAreNotRefused) {
    const char* cases[] = {
        "assert(showTextbox('Elder: welcome', 'Take this.'))",
        "assert(showShop('potion', 'ether'))",
        "assert(showBattle('Slime', 'Cave'))",
        "updateSaveData(true, 'You wake up at the inn.') updateSaveData()",
        "for i = 1, 20 do spawnActor('Harlo', 1, 1) end",
    };
    for (const char* code : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(run(code), 0u) << mSink.joined();
        clearScreens();
    }
}

// An engine function that ends with an error costs as much as one that returns, in
// instructions and in time, so a pcall around it buys no more calls.
TEST_F(ScriptEngineWorkTest, ACallThatRaisesIsChargedAsOneThatReturns) {
    Watchdog watchdog(300);
    SteppedCPUClock clock;
    ScriptSandbox::registerEngineFunction(ScriptHandler::luaState(), "refuse", refuse);
    const struct {
        u32 budget;
        double secondsPerReading;
        u32 bound;
    } cases[] = {
        {kBudget, 0, kBudget / ScriptSandbox::kEngineCallInstructions},
        // Each call reads the clock three times, two of them on the script's side: the second
        // is spent long before the instructions.
        {4000000000u, 0.001, 1000},
    };
    for (const auto& c : cases) {
        ScriptSandbox::setInstructionBudget(c.budget);
        SteppedCPUClock::setTickPerReading(c.secondsPerReading);
        sRefusals = 0;
        EXPECT_EQ(run("for i = 1, 1e6 do pcall(refuse) end finished = true"), 1u) << mSink.joined();
        EXPECT_LE(sRefusals, c.bound);
        EXPECT_NE(mSink.reports.back().find("budget"), std::string::npos) << mSink.reports.back().substr(0, 200);
    }
    SteppedCPUClock::setTickPerReading(0);
}

// Loading the game again and again, in calls of the same game step, keeps at most a few images
// of the save at once (each load writes the automatic save in the background, and the writes
// report back a step later), and each load is charged its fixed part, the map the reload opens
// (the reload itself is the engine's work, once a step however often asked). The heap is
// measured over every thread, since the writes free what they wrote on their worker.
TEST_F(ScriptEngineWorkTest, LoadingAgainAndAgainHoldsOnlyAFewSaves) {
#if !defined(KVX_ADDRESS_SANITIZER)
    GTEST_SKIP() << "needs the sanitizer runtime's count of the heap";
#else
    Watchdog watchdog(300);
    ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget);
    ScriptSandbox::registerEngineFunction(ScriptHandler::luaState(), "measureHeap", measureHeap);
    // Half a megabyte of game variables, saved with the game.
    ASSERT_EQ(run("local s = ('v'):rep(1000) for i = 1, 500 do setValueForKey(s .. i, 'k' .. i) end"), 0u)
        << mSink.joined();
    mGame->saveKeeper()->updateSaveData(0, nullptr, KFString(""));
    double saveBytes = double(GameVariables::measuredBytes(mGame->saveKeeper()->saveData()));
    ASSERT_GT(saveBytes, 500000.0);
    run("load() measureHeap() made = 0");
    sHeapBefore = __sanitizer_get_current_allocated_bytes();
    sHeapGrowth = 0;
    const int calls = 16;
    for (int call = 0; call < calls; call++)
        run("for i = 1, 255 do load() measureHeap() made = made + 1 end");
    EXPECT_GE(maptest::luaNumber("made"), double(calls));
    EXPECT_LE(double(sHeapGrowth), 8 * saveBytes) << "the save takes " << saveBytes << " bytes";
    double charge = ScriptSaveFunctions::kLoadCharge.perCall + ScriptSandbox::kEngineCallInstructions;
    EXPECT_LE(maptest::luaNumber("made"), calls * std::floor(ScriptSandbox::kInstructionBudget / charge));
#endif
}

// The save functions are charged what their work costs the game's step (measured), not seven
// instructions a byte: a script updates, commits and loads a save of three megabytes, each in one
// call (above 1.4 MB, and 0.9 MB for "load", they overran their call); and a save filled to every
// share scripts have in it (game variables 8 MiB, quest steps 6 MiB, the respawn message 1 MiB)
// is updated in one call at every visit, as the village's entrance does in its first line (which
// overran at every visit once the save was that large), then committed and loaded in one call
// each, their printing and writing left to workers, and read back whole.
TEST_F(ScriptEngineWorkTest, TheSaveFunctionsTakeSavesAsLargeAsTheirMeasuredWorkAllowsInOneCall) {
    Watchdog watchdog(600);
    ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget);
    const std::string chunk(64 * 1024, 'v');
    worldtest::Owned<KFString> value(new KFString(chunk.c_str()));
    GameVariables* variables = GameVariables::sharedGameVariables();
    // Each variable a string of its own, as a script's would be: the save's measure counts an
    // object it meets twice once.
    auto fillVariables = [&](u64 bytes) {
        for (u32 i = 0; variables->heldBytes() < bytes; i++) {
            worldtest::Owned<KFString> own(new KFString(chunk.c_str()));
            if (!variables->canHold(own.get(), KFString::stringWithFormat("v%u", i)))
                break;
            ASSERT_TRUE(variables->setVariableForKey(own.get(), KFString::stringWithFormat("v%u", i)));
        }
    };
    // A chunk more makes the save's own bytes pass three megabytes.
    fillVariables((3u << 20) + chunk.size());
    EXPECT_EQ(run("updateSaveData(true, 'You come to.') updated = 1"), 0u) << mSink.joined();
    double saveBytes = double(GameVariables::measuredBytes(mGame->saveKeeper()->saveData()));
    EXPECT_GT(saveBytes, 3.0 * (1 << 20));
    EXPECT_EQ(run("commitSaveData() committed = 1"), 0u) << mSink.joined();
    clearScreens();
    EXPECT_EQ(run("load() loaded = 1"), 0u) << mSink.joined();
    EXPECT_EQ(maptest::luaNumber("updated") + maptest::luaNumber("committed") + maptest::luaNumber("loaded"), 3.0);
    mGame->update(1.0f / 60);
    mGame->update(1.0f / 60);

    fillVariables(GameVariables::kHeldBytesCap);
    QuestLog* quests = mGame->scriptBridge()->questLog();
    u32 steps = 0;
    while (quests->addQuestStep(KFString::stringWithFormat("Quest %u", steps % 7), *value.get())) {
        steps++;
    }
    const std::string message = "string.rep('m', " + std::to_string((1 << 20) - 4096) + ")";
    for (int visit = 0; visit < 3; visit++) {
        EXPECT_EQ(run("visits = (visits or 0) + 1 updateSaveData(true, " + message + ") visited = visits"), 0u)
            << mSink.joined();
        EXPECT_EQ(maptest::luaNumber("visited"), double(visit + 1));
        mGame->update(1.0f / 60);
    }
    saveBytes = double(GameVariables::measuredBytes(mGame->saveKeeper()->saveData()));
    EXPECT_GT(saveBytes, 14.5 * (1 << 20)) << "variables " << variables->heldBytes() << ", quest steps " << steps;

    // The full save committed in one call: the call hands the save to a worker that prints it
    // for the screen (a task left running), and what the worker printed is the save, whole.
    SaveManager::sharedManager()->finishPendingSaves();
    // The earlier commit's printing lands first (a step completes it): a commit while one prints
    // waits for it.
    for (int i = 0; i < 5000 && KFTask::liveTaskCount() > 0; i++) {
        KFTask::updateTasks(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    u32 tasksBefore = KFTask::liveTaskCount();
    EXPECT_EQ(run("commitSaveData() committed = 2"), 0u) << mSink.joined();
    EXPECT_EQ(maptest::luaNumber("committed"), 2.0);
    EXPECT_GT(KFTask::liveTaskCount(), tasksBefore) << "the save was printed in the script's call";
    SaveManager_Standard* manager = dynamic_cast<SaveManager_Standard*>(SaveManager::sharedManager());
    ASSERT_NE(manager, nullptr);
    KFData* printed = manager->viewController()->saveData();
    ASSERT_NE(printed, nullptr);
    worldtest::Owned<KFData> expected(GameSaveData::serialised(mGame->saveKeeper()->saveData()));
    ASSERT_NE(expected.get(), nullptr);
    EXPECT_TRUE(printed->isEqual(expected.get())) << printed->length() << " bytes printed of " << expected->length();
    clearScreens();

    // Loaded in one call; the reload writes the automatic save once, whatever maps it opens (the
    // save copied for the worker once), and the next start reads it back whole.
    EXPECT_EQ(run("load() loaded = 2"), 0u) << mSink.joined();
    EXPECT_EQ(maptest::luaNumber("loaded"), 2.0);
    mGame->update(1.0f / 60);
    EXPECT_EQ(SaveManager::sharedManager()->pendingSaveCount(), 1u);
    mGame->update(1.0f / 60);
    SaveManager::sharedManager()->finishPendingSaves();
    EXPECT_GT(autosaveReadBackWhole(mGame), 14.5 * (1 << 20));
    variables->removeAllVariables();
}

// Whatever one "commitSaveData" call writes, one "load" call reads back: a save of many small
// values (each an object that loading reads and holds, at a higher charge than committing), one
// of a few large values and one with the game variables' share full. Each is either refused at
// the commit, with words and before anything is printed, or committed and loaded in one call each
// and read back whole from the automatic save the load writes.
TEST_F(ScriptEngineWorkTest, WhatOneCommitWritesOneLoadReadsBackWhole) {
    Watchdog watchdog(600);
    const double budget = ScriptSandbox::kInstructionBudget;
    ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget);
    GameVariables* variables = GameVariables::sharedGameVariables();
    // As many small values as the commit's own charge lets one call write (a key and a value,
    // two objects, each).
    const u32 smallValues =
        u32((0.8 * budget - ScriptSaveFunctions::kCommitSaveCharge.perCall) / ScriptSaveFunctions::kCommitObjectInstructions / 2);
    const struct {
        const char* name;
        u32 bytesEach;
        u32 count;
    } cases[] = {
        {"many small values", 8, smallValues},
        {"a few large values", 64 * 1024, 48},
        // As many as the share holds.
        {"the variables' share full", 64 * 1024, ~0u},
    };
    u32 refused = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        variables->removeAllVariables();
        for (u32 i = 0; i < c.count; i++) {
            std::string text = std::to_string(i);
            text.resize(c.bytesEach, 'v');
            worldtest::Owned<KFString> value(new KFString(text.c_str()));
            KFString key = KFString::stringWithFormat("v%u", i);
            if (!variables->canHold(value.get(), key))
                break;
            ASSERT_TRUE(variables->setVariableForKey(value.get(), key));
        }
        mGame->saveKeeper()->updateSaveData(0, nullptr, KFString(""));
        ASSERT_TRUE(maptest::runLua("committed = 0 loaded = 0"));
        SaveManager::sharedManager()->finishPendingSaves();
        u32 tasksBefore = KFTask::liveTaskCount();
        if (run("commitSaveData() committed = 1") != 0) {
            refused++;
            EXPECT_NE(mSink.reports.back().find("one load"), std::string::npos) << mSink.reports.back().substr(0, 200);
            EXPECT_EQ(maptest::luaNumber("committed"), 0.0);
            EXPECT_EQ(KFTask::liveTaskCount(), tasksBefore) << "a refused save was printed";
            clearScreens();
            continue;
        }
        clearScreens();
        EXPECT_EQ(run("load() loaded = 1"), 0u) << mSink.joined().substr(0, 400);
        EXPECT_EQ(maptest::luaNumber("loaded"), 1.0);
        mGame->update(1.0f / 60);
        mGame->update(1.0f / 60);
        SaveManager::sharedManager()->finishPendingSaves();
        EXPECT_GT(autosaveReadBackWhole(mGame), 0.0);
    }
    // The large values' save is far below every charge: at least it is written and read back.
    EXPECT_LT(refused, 3u);
    variables->removeAllVariables();
}

// A step finds its quest by title however many quests the log holds: eight times the titles
// take eight times the titles compared (counted, not timed), about one a step, where a search
// through the log compared about sixty-four times as many. The log's share holds 3,333 quests
// of two steps (three values each): both cases fit.
TEST_F(ScriptEngineWorkTest, QuestStepsTakeTheSameWorkHoweverLongTheLog) {
    Watchdog watchdog(300);
    // What is counted here is the titles compared, not the budget.
    ScriptSandbox::setInstructionBudget(4000000000u);
    const struct {
        const char* prefix;
        int titles;
    } cases[] = {{"small", 64}, {"large", 512}};
    double compared[2] = {0, 0};
    for (int i = 0; i < 2; i++) {
        std::string code = "for i = 1, " + std::to_string(cases[i].titles) + " do addQuestStep('" + cases[i].prefix +
                           " quest ' .. i, 'found') end for i = 1, " + std::to_string(cases[i].titles) +
                           " do addQuestStep('" + cases[i].prefix + " quest ' .. i, 'done') end";
        u64 before = mGame->scriptBridge()->questLog()->titleComparisons();
        EXPECT_EQ(run(code), 0u) << mSink.joined();
        compared[i] = double(mGame->scriptBridge()->questLog()->titleComparisons() - before);
        // Two steps for each title: at most a few titles compared for each step.
        ASSERT_LE(compared[i], 4.0 * 2 * cases[i].titles) << cases[i].titles << " titles";
    }
    EXPECT_EQ(mGame->scriptBridge()->questLog()->quests()->count(), 576u);
    EXPECT_LE(compared[1], 12 * std::max(compared[0], double(cases[0].titles)))
        << compared[0] << " titles compared for " << cases[0].titles << " titles, " << compared[1] << " for "
        << cases[1].titles;
}

namespace {

// One way a script fills a part of the save: a loop of the call with the smallest value it takes,
// `i` counting up, until the call refuses; what it stored is counted in the Lua global `count`.
struct SaveFill {
    const char* count;
    const char* call;
};

// The ways scripts fill the parts of the save they have shares in, each with the smallest value
// the function accepts: a number, a list or a dictionary of numbers under a new key each time,
// an empty step of a new quest each time, an empty step of one quest.
const SaveFill kNumbers{"numbers", "setValueForKey, 0, 'k' .. i"};
const SaveFill kLists{"lists", "setValueForKey, {0, 0, 0, 0, 0, 0, 0, 0}, 'l' .. i"};
const SaveFill kDictionaries{"dictionaries", "setValueForKey, {a = 0, b = 0, c = 0}, 'd' .. i"};
const SaveFill kQuests{"quests", "addQuestStep, 'q' .. i, ''"};
const SaveFill kSteps{"steps", "addQuestStep, 'one quest', ''"};

std::string fillCode(const SaveFill& fill) {
    std::string count = fill.count;
    return count + " = 0 while true do local i = " + count + " local ok, err = pcall(" + fill.call +
           ") if not ok then refusals[#refusals + 1] = tostring(err) break end " + count + " = " + count +
           " + 1 end";
}

// The respawn message as long as updateSaveData takes it, in "message" (its bytes in
// "messageBytes"), a kilobyte shorter at each refusal.
std::string fillMessageCode() {
    return "local n = " + std::to_string(GameSaveData::kRespawnMessageBytesCap) +
           " while true do local ok, err = pcall(updateSaveData, true, string.rep('m', n)) if ok then break end "
           "refusals[#refusals + 1] = tostring(err) n = n - 1024 end message = string.rep('m', n) messageBytes = n";
}

// The variables a fill of that prefix stored that the game no longer holds.
std::string missingValuesCode(const char* count, const char* prefix) {
    return std::string("for i = 0, ") + count + " - 1 do if valueForKey('" + prefix +
           "' .. i) == nil then missing = missing + 1 end end";
}

u32 heldQuestSteps(QuestLog* log) {
    u32 steps = 0;
    KFRef<KFArray> quests = log->quests();
    for (u32 i = 0; i < quests->count(); i++) {
        KFArray* held = dynamic_cast<KFArray*>(static_cast<KFDictionary*>(quests->objectAtIndex(i))->objectForKey("steps"));
        steps += held ? held->count() : 0;
    }
    return steps;
}

} // namespace

// Every share of the save a script fills, filled with the smallest values its function takes
// until the function refuses (each share alone, then all together): "updateSaveData",
// "commitSaveData" and "load" each take the save in one call, and the game holds every value
// again after the load, which also writes the automatic save whole, read back by a new reader.
// The shares count values: the variables' holds at least 40,000 of a designer's flags, whose
// save one call's budget could not read back (the save functions' work has a budget of its own).
TEST_F(ScriptEngineWorkTest, EveryShareFilledWithTheSmallestValuesSavesCommitsAndLoadsInOneCallEach) {
    Watchdog watchdog(900);
    // What is held here is the shares and the instructions; the fills' forty thousand calls are
    // not timed (time is stepped by hand, and stands still).
    SteppedCPUClock clock;
    // Every part of the save is one that scripts fill (the rows below fill each, the last all
    // together) or one the game makes (held to the rest of the save by the largest party's
    // test): a part added to the save's fields is neither until it is put with one of them.
    const std::set<std::string> scriptFilled{"gameVariables", "quests", "respawnMessage"};
    const std::set<std::string> gameMade{"map",        "location",        "entrance",   "party",
                                         "introText",  "respawnMap",      "respawnLocation", "saveVersion"};
    SavedFieldTable fields = savedFieldsOf(SavedFormGame);
    for (u32 i = 0; i < fields.count; i++)
        EXPECT_EQ(scriptFilled.count(fields.fields[i].key) + gameMade.count(fields.fields[i].key), 1u)
            << fields.fields[i].key;
    const struct {
        const char* name;
        std::vector<SaveFill> fills;
        bool message;
    } cases[] = {
        {"numbers", {kNumbers}, false},
        {"lists", {kLists}, false},
        {"dictionaries", {kDictionaries}, false},
        {"a step a quest", {kQuests}, false},
        {"steps of one quest", {kSteps}, false},
        {"the respawn message", {}, true},
        {"every share together", {kNumbers, kQuests}, true},
    };
    GameVariables* variables = GameVariables::sharedGameVariables();
    QuestLog* log = mGame->scriptBridge()->questLog();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        variables->removeAllVariables();
        log->setQuests(nullptr);
        // Filling takes many calls: the budget of one is for the save functions below.
        ScriptSandbox::setInstructionBudget(4000000000u);
        ASSERT_EQ(run("refusals = {} message = '' messageBytes = 0 missing = 0 numbers, lists, dictionaries, "
                      "quests, steps = 0, 0, 0, 0, 0"),
                  0u);
        std::string fill;
        for (const SaveFill& way : c.fills)
            fill += fillCode(way) + " ";
        if (c.message)
            fill += fillMessageCode();
        ASSERT_EQ(run(fill), 0u) << mSink.joined().substr(0, 400);
        // Each fill ended at its share, not at some other refusal.
        for (u32 i = 1; i <= u32(c.fills.size()) + (c.message ? 1 : 0); i++) {
            ASSERT_TRUE(maptest::runLua(("refusal = refusals[" + std::to_string(i) + "] or ''").c_str()));
            EXPECT_NE(maptest::luaString("refusal").find("would hold more than"), std::string::npos)
                << maptest::luaString("refusal");
        }
        for (const SaveFill& way : c.fills)
            EXPECT_GT(maptest::luaNumber(way.count), 0.0) << way.count;
        // The variables' share holds at least forty thousand flags of a number each.
        if (c.fills.size() == 1 && std::string(c.fills[0].count) == "numbers")
            EXPECT_GE(maptest::luaNumber("numbers"), 40000.0);

        ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget);
        EXPECT_EQ(run("updateSaveData(true, message) updated = 1"), 0u) << mSink.joined().substr(0, 400);
        SaveManager::sharedManager()->finishPendingSaves();
        EXPECT_EQ(run("commitSaveData() committed = 1"), 0u) << mSink.joined().substr(0, 400);
        clearScreens();
        EXPECT_EQ(run("load() loaded = 1"), 0u) << mSink.joined().substr(0, 400);
        if (c.message && c.fills.size() > 1) {
            for (const std::string& part : scriptFilled)
                EXPECT_GT(GameVariables::measuredBytes(mGame->saveKeeper()->saveData()->objectForKey(part.c_str())),
                          GameSaveData::kRespawnMessageBytesCap / 2)
                    << part << " is not filled together with the others";
        }
        ASSERT_TRUE(maptest::runLua("done = updated + committed + loaded updated, committed, loaded = 0, 0, 0"));
        EXPECT_EQ(maptest::luaNumber("done"), 3.0);
        mGame->update(1.0f / 60);
        mGame->update(1.0f / 60);
        SaveManager::sharedManager()->finishPendingSaves();
        EXPECT_GT(autosaveReadBackWhole(mGame), 0.0);
        // As after a restart: the game emptied, then continued from the automatic save's file.
        {
            worldtest::Owned<KFDictionary> reread(dictionaryWithPropertyListFile(
                SaveManager::pathForFileName(SaveManager::fileNameForSlot(-1)), false));
            ASSERT_NE(reread.get(), nullptr);
            variables->removeAllVariables();
            log->setQuests(nullptr);
            mGame->saveKeeper()->loadSaveData(reread.get(), nullptr);
            mGame->update(1.0f / 60);
            SaveManager::sharedManager()->finishPendingSaves();
        }

        // The game holds again every value the script stored.
        ScriptSandbox::setInstructionBudget(4000000000u);
        ASSERT_EQ(run(missingValuesCode("numbers", "k") + " " + missingValuesCode("lists", "l") + " " +
                      missingValuesCode("dictionaries", "d")),
                  0u);
        EXPECT_EQ(maptest::luaNumber("missing"), 0.0);
        EXPECT_EQ(heldQuestSteps(log), u32(maptest::luaNumber("quests") + maptest::luaNumber("steps")));
        EXPECT_EQ(GameSaveData(mGame->saveKeeper()->saveData()).respawnMessage().byteLength(),
                  u32(maptest::luaNumber("messageBytes")));
        clearScreens();
        if (HasFailure())
            break;
    }
    variables->removeAllVariables();
    log->setQuests(nullptr);
}

// A save an older game wrote with more values than the shares now let scripts add (the game's
// own writer, the variables held past their share) is read back whole by the menu's way in, and
// nothing in it is lost: a held value is rewritten and removed as ever, a new value is refused
// with words naming the values and their limit, so is "commitSaveData" (which a single load could
// not take back), and the game's next save holds every value still. Once the script removes
// some, both work again.
TEST_F(ScriptEngineWorkTest, AnOlderSaveWithMoreValuesThanTheShareHoldsLoadsWholeAndLosesNothing) {
    Watchdog watchdog(600);
    // The removal of a hundred thousand values is counted, not timed.
    SteppedCPUClock clock;
    const u32 older = 100000;
    GameVariables* variables = GameVariables::sharedGameVariables();
    worldtest::Owned<KFDictionary> state(new KFDictionary());
    for (u32 i = 0; i < older; i++) {
        worldtest::Owned<KFNumber> zero(new KFNumber(0.0));
        state->setObjectForKey(zero.get(), KFString::stringWithFormat("k%u", i));
    }
    variables->restoreState(state.get());
    ASSERT_GT(variables->heldValues(), GameVariables::kHeldValuesCap);
    std::string path = mFolder.file("older.json");
    {
        worldtest::Owned<KFData> written(mGame->saveKeeper()->updatedSaveData(0, nullptr, KFString("")));
        ASSERT_NE(written.get(), nullptr);
        ASSERT_TRUE(written->writeToFile(KFString(path.c_str())));
    }
    variables->removeAllVariables();

    worldtest::Owned<KFDictionary> reread(dictionaryWithPropertyListFile(KFString(path.c_str()), false));
    ASSERT_NE(reread.get(), nullptr);
    ASSERT_FALSE(GameSaveData(reread.get()).isDamaged());
    mGame->saveKeeper()->loadSaveData(reread.get(), nullptr);
    step(2);
    auto missing = [&]() {
        u32 count = 0;
        for (u32 i = 0; i < older; i++)
            count += variables->variableForKey(KFString::stringWithFormat("k%u", i)) ? 0 : 1;
        return count;
    };
    EXPECT_EQ(missing(), 0u);

    ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget);
    EXPECT_EQ(run("setValueForKey(1, 'new')"), 1u);
    EXPECT_NE(mSink.reports.back().find("game variables would hold more than " +
                                        std::to_string(GameVariables::kHeldValuesCap) + " values"),
              std::string::npos)
        << mSink.reports.back().substr(0, 200);
    EXPECT_EQ(run("setValueForKey(1, 'k5') setValueForKey('open', 'k6') removeValueForKey('k7') changed = 1"), 0u)
        << mSink.joined().substr(0, 400);
    EXPECT_EQ(maptest::luaNumber("changed"), 1.0);
    EXPECT_EQ(variables->variableForKey(KFString("k5"))->intValue(), 1);
    EXPECT_EQ(variables->variableForKey(KFString("k7")), nullptr);
    SaveManager::sharedManager()->finishPendingSaves();
    EXPECT_EQ(run("commitSaveData()"), 1u);
    EXPECT_NE(mSink.reports.back().find("one load"), std::string::npos) << mSink.reports.back().substr(0, 200);
    EXPECT_NE(mSink.reports.back().find(std::to_string(older - 1) + " values"), std::string::npos)
        << mSink.reports.back().substr(0, 200);
    clearScreens();
    EXPECT_EQ(missing(), 1u);
    EXPECT_EQ(variables->variableForKey(KFString("new")), nullptr);
    {
        worldtest::Owned<KFData> next(mGame->saveKeeper()->updatedSaveData(0, nullptr, KFString("")));
        ASSERT_NE(next.get(), nullptr);
        worldtest::Owned<KFDictionary> kept(dictionaryWithPropertyListData(next.get()));
        ASSERT_NE(kept.get(), nullptr);
        KFDictionary* saved = GameSaveData(kept.get()).gameVariables();
        ASSERT_NE(saved, nullptr);
        EXPECT_GE(saved->count(), older - 1);
    }

    // Removing most of them brings the variables within their share again.
    ScriptSandbox::setInstructionBudget(4000000000u);
    EXPECT_EQ(run("for i = 1000, " + std::to_string(older - 1) + " do removeValueForKey('k' .. i) end"), 0u);
    ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget);
    EXPECT_EQ(run("setValueForKey(1, 'new') updateSaveData(true) commitSaveData() committed = 1"), 0u)
        << mSink.joined().substr(0, 400);
    clearScreens();
    EXPECT_EQ(run("load() loaded = 1"), 0u) << mSink.joined().substr(0, 400);
    EXPECT_EQ(maptest::luaNumber("committed") + maptest::luaNumber("loaded"), 2.0);
    EXPECT_NE(variables->variableForKey(KFString("new")), nullptr);
    EXPECT_NE(variables->variableForKey(KFString("k999")), nullptr);
    variables->removeAllVariables();
}
