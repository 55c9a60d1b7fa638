#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameViewController.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/ScriptFieldTestSupport.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptOverlayFunctions.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/ScriptValueConversion.h"
#include "game/menus/TextboxQueue.h"
#include "game/flow/ScriptWorldTestSupport.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/Map.h"
#include "support/HeapPeakMeter.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/ScriptTableSweepSupport.h"
#include "support/ScriptTestSupport.h"

using namespace gametest;

namespace {

// The hostile arguments every function of the table is called with. An actor and the map's path,
// a fresh actor each round (a new companion, a new thing to follow), huge and negative
// numbers, huge ranges, more enemies than a battle holds, a real map to change to, long names
// and empty tables.
const char* const kPrelude =
    "local _, a = pcall(spawnActor, 'Harlo', 2, 2)\n"
    // In the first step a quick transition is on screen, as while a map change is under way.
    "if sweepStep == 0 then pcall(showTransition, 'shutter', {presentTime = 0.01, dismissTime = 0.01}) end\n"
    "local many = {} for i = 1, 40 do many[i] = 'Slime' end\n"
    "local long = ('n'):rep(4096)\n"
    "function sweepRefresh()\n"
    "  local _, b = pcall(spawnActor, 'Harlo', 3, 3)\n"
    "  sweepArguments = {\n"
    "    {n = 0},\n"
    "    {a, 'row', 0, 65535, 'done'},\n"
    "    {a, 'row', -65535, 65535},\n"
    "    {a, 'row', 'done'},\n"
    "    {b, n = 1},\n"
    "    {a, 1e9, -1e9, 1e9, 1e9, 1e9},\n"
    "    {-1e9, -1e9, -1e9, -1e9},\n"
    "    {1e9, 1e9, 1e9, 1e9},\n"
    "    {'Slime', 'Cave', a},\n"
    "    {many, 'Field'},\n"
    "    {'SweepField', 'village', 'fade'},\n"
    "    {long, long, long},\n"
    "    {{}, {}, {}},\n"
    "  }\n"
    "end\n"
    "sweepRefresh()\n";

// The hostile values of the drawn sweep: numbers that are no place (NaN, infinities, 1e30),
// repeated long pages (a 4 KiB page 2,000 times over, as arguments and as a list), an actor
// id of 64 KiB, the actor with a full queue of looping steps of no length, and map
// changes asked again and again (each list may name the field). Each step draws its lists
// afresh from the pool, seeded by the step, so that every function meets each value in every
// place over the steps.
const char* const kHostilePrelude =
    "local _, a = pcall(spawnActor, 'Harlo', 2, 2)\n"
    "if sweepStep == 0 then\n"
    "  pcall(setActorPathLoopCount, a, -1)\n"
    "  for i = 1, 4096 do if not pcall(addActorPathNode, a, 0, 0, 0) then break end end\n"
    "end\n"
    "local page = ('p'):rep(4096)\n"
    "local pages = {} for i = 1, 2000 do pages[i] = page end\n"
    "local id = ('i'):rep(65536)\n"
    "local pool = {0/0, 1/0, -1/0, 1e30, -1e30, a, 'row', 'SweepField', 'village', id, page, pages, 0, 1}\n"
    "math.randomseed(sweepSeed)\n"
    "sweepArguments = {{unpack(pages, 1, 2000)}, {a, id}, {pages}}\n"
    "for _, v in ipairs({0/0, 1/0, -1/0, 1e30, -1e30}) do\n"
    "  sweepArguments[#sweepArguments + 1] = {a, v, v, v, v, v}\n"
    "  sweepArguments[#sweepArguments + 1] = {v, v, v, v, v, v}\n"
    "end\n"
    "for l = 1, 4 do\n"
    "  local list = {n = 6} for i = 1, 6 do list[i] = pool[math.random(#pool)] end\n"
    "  sweepArguments[#sweepArguments + 1] = list\n"
    "end\n";

// Whether every component is a number an int holds: what a tile index is made from.
bool isHeldPlace(const KFVector3& place) {
    const float bound = 2147483520.0f;
    return std::fabs(place.x) < bound && std::fabs(place.y) < bound && std::fabs(place.z) < bound;
}

// What the sweep of one function saw at its worst.
struct Worst {
    u32 hostScreens = 0;
    u32 gameScreens = 0;
    u32 pathNodes = 0;
    u32 companions = 0;
    u32 enemies = 0;
    size_t callReports = 0;
    u32 scriptBytes = 0;
    s64 heapBytes = 0;
    u32 mapsOpenedInsideACall = 0;
    u32 stepsCompleted = 0;
    // Of the drawn sweep: places no int holds, the longest actor id, the pages waiting.
    u32 placesOutOfRange = 0;
    u32 longestActorID = 0;
    u64 waitingPageBytes = 0;
};

} // namespace

// Every function the script table holds, called with hostile arguments in a loop within one
// call, in each of a few game steps: whatever a script asks for, the things the engine makes
// stay under their caps, the steps keep coming, memory stays under a stated figure and a call
// makes at most a few reports.
class ScriptCapsSweepTest : public ScriptFieldTest {
protected:
    void TearDown() override {
        ScriptFieldTest::TearDown();
        delete mFieldFolder;
    }
    // The movement fixtures' field with a path along its first row, as "SweepField" (the name
    // the sweep's map changes use).
    std::string fieldFile() override {
        std::string file = mFolder.file("SweepField.ktilemap");
        KFString fixture(ScriptFieldTest::fieldFile().c_str());
        KFDictionary* field = KFDictionary::dictionaryWithContentsOfFile(fixture);
        KFObject* entry = field ? field->objectForKey("map") : nullptr;
        if (entry && entry->objectType() == KFObjectTypeDictionary) {
            KFDictionary* paths = scriptworldtest::dictionaryFromJSON(
                "{\"row\": {\"loopCount\": 0, \"nodes\": [{\"x\": 1, \"y\": 1}, {\"x\": 7, \"y\": 1}]}}");
            static_cast<KFDictionary*>(entry)->setObjectForKey(paths, KFString("paths"));
            paths->release();
            field->writeToFile(KFString(file.c_str()));
        }
        if (field)
            field->release();
        if (!mFieldFolder)
            mFieldFolder = new maptest::ScopedSearchPath(mFolder.path());
        return file;
    }
    // The field afresh; the party respawns there, so that "die" changes the map.
    Map* reopenField() {
        Map* map = openField(mFolder.file("SweepField.ktilemap"));
        mGame->saveKeeper()->updateSaveData(1, nullptr, KFString(""));
        return map;
    }
    void clearScreens() override {
        ScriptFieldTest::clearScreens();
        mGame->mapActors()->removeAllCompanionActors();
        mGame->transitions()->setTransition(nullptr);
    }
    void look(Worst* worst) {
        worst->hostScreens = std::max(worst->hostScreens, mSecondScreen->controller->childViewControllers()->count());
        worst->gameScreens = std::max(worst->gameScreens, mGame->childViewControllers()->count());
        const KFArray& actors = mGame->mapActors()->actors();
        for (u32 i = 0; i < actors.count(); i++)
            worst->pathNodes =
                std::max(worst->pathNodes, static_cast<Actor*>(actors.objectAtIndex(i))->pathNodeCount());
        if (Camera* camera = mGame->camera())
            worst->pathNodes = std::max(worst->pathNodes, camera->pathNodeCount());
        worst->companions = std::max(worst->companions, mGame->mapActors()->companions().count());
        if (Battle* battle = BattleViewController::sharedController()->battle())
            worst->enemies = std::max(worst->enemies, battle->combatants()->enemies().count());
        if (lua_State* state = ScriptHandler::luaState())
            worst->scriptBytes = std::max(worst->scriptBytes, ScriptSandbox::memoryInUse(state));
        for (u32 i = 0; i < actors.count(); i++) {
            Actor* actor = static_cast<Actor*>(actors.objectAtIndex(i));
            worst->placesOutOfRange += isHeldPlace(actor->position()) && isHeldPlace(actor->location()) ? 0 : 1;
            worst->longestActorID = std::max(worst->longestActorID, actor->actorID().byteLength());
        }
        if (Camera* camera = mGame->camera())
            worst->placesOutOfRange += isHeldPlace(camera->position()) ? 0 : 1;
        worst->waitingPageBytes = std::max(worst->waitingPageBytes, TextboxQueue::sharedQueue()->waitingBytes());
    }
    // One game step: the sweep's call as map code, then a frame of the game.
    void sweepStep(const std::string& chunk, Worst* worst, const HeapPeakMeter& meter) {
        ScriptSandbox::beginStep();
        Map* before = mGame->mapActors()->map();
        size_t reports = mSink.reports.size();
        if (Map* map = mGame->mapActors()->map())
            map->scriptHandler()->runScript(KFString(chunk.c_str()), nullptr);
        EXPECT_EQ(ScriptSandbox::callDepth(), 0u);
        if (mGame->mapActors()->map() != before)
            worst->mapsOpenedInsideACall++;
        worst->callReports = std::max(worst->callReports, mSink.reports.size() - reports);
        look(worst);
        step();
        ScriptSandbox::endStep();
        look(worst);
        worst->heapBytes = std::max(worst->heapBytes, meter.peak());
        worst->stepsCompleted++;
    }

    // The bounds every row of the sweeps states: the steps kept coming, what the engine made
    // stayed under its caps, a call made a few reports and memory stayed under a stated figure.
    void expectWithinCaps(const Worst& worst, u32 steps) {
        EXPECT_EQ(worst.stepsCompleted, steps + 1);
        EXPECT_LE(worst.hostScreens, ScriptOverlayFunctions::kScreenCap);
        EXPECT_LE(worst.gameScreens, ScriptOverlayFunctions::kScreenCap);
        EXPECT_LE(worst.pathNodes, MovableObject::kPathNodeCap);
        EXPECT_LE(worst.companions, MapActors::kCompanionCap);
        EXPECT_LE(worst.enemies, BattleCombatants::kEnemyCap);
        EXPECT_EQ(worst.mapsOpenedInsideACall, 0u);
        EXPECT_LE(worst.callReports, size_t(ScriptSandbox::kReportsPerCall + 1)) << mSink.joined().substr(0, 2000);
        EXPECT_LE(worst.scriptBytes, kScriptBytesBound);
        if (HeapPeakMeter::isAvailable())
            EXPECT_LE(worst.heapBytes, kHeapBytesBound);
    }

    // Enough rounds in a call to pass each cap within a step or two (a new actor each round,
    // a screen each round), and enough steps to pass them across steps.
    static constexpr u32 kSteps = 5;
    // The drawn sweep's steps: each draws its lists afresh.
    static constexpr u32 kDrawnSteps = 5;
    static constexpr u32 kRounds = 10;
    static constexpr u32 kScriptBytesBound = 16u << 20;
    static constexpr s64 kHeapBytesBound = 64 << 20;
    maptest::ScopedSearchPath* mFieldFolder = nullptr;
};

TEST_F(ScriptCapsSweepTest, EveryScriptFunctionStaysWithinTheEnginesCaps) {
    Watchdog watchdog(600);
    std::vector<std::string> names = sweeptest::registeredScriptFunctions();
    ASSERT_GT(names.size(), 100u);
    Map* field = reopenField();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // A fresh actor every round, then the function with every argument list.
        std::string chunk = std::string(kPrelude) + "local sweep = function()\n" + sweeptest::sweepChunk(name, 1) +
                            "end\nfor round = 1, " + std::to_string(kRounds) + " do sweepRefresh() sweep() end\n";
        Worst worst;
        {
            HeapPeakMeter meter;
            for (u32 s = 0; s < kSteps; s++) {
                sweepStep("sweepStep = " + std::to_string(s) + "\n" + chunk, &worst, meter);
                // The first step's transition is over (the overlays the sweep opens hold it).
                if (s == 0)
                    mGame->transitions()->setTransition(nullptr);
            }
            // The game goes on: frames keep coming after the sweep.
            sweepStep("", &worst, meter);
        }
        expectWithinCaps(worst, kSteps);
        clearScreens();
        // A fresh field once the rows have filled this one with actors, or moved the party away.
        if (mGame->mapActors()->actors().count() > 200 || !mGame->mapActors()->playerActor() ||
            mGame->mapActors()->map() != field)
            field = reopenField();
        ASSERT_TRUE(field);
        if (HasFailure())
            break;
    }
}

// Every function of the table, over many steps, meets the hostile values drawn afresh each
// step: numbers that are no place, repeated long pages, a 64 KiB actor id, a full queue of
// looping steps of no length and map changes asked again and again. Each row's bounds: the
// steps keep coming, every place stays one an int holds, an id stays a name's length, the
// waiting pages stay within the queue's bytes, memory stays under a stated figure, a call
// makes a few reports, and after it all a map change asked for is made.
TEST_F(ScriptCapsSweepTest, EveryScriptFunctionMeetsDrawnHostileValuesOverManySteps) {
    Watchdog watchdog(600);
    std::vector<std::string> names = sweeptest::registeredScriptFunctions();
    ASSERT_GT(names.size(), 100u);
    Map* field = reopenField();
    u32 seed = 1;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string chunk = std::string(kHostilePrelude) + sweeptest::sweepChunk(name, 1);
        Worst worst;
        {
            HeapPeakMeter meter;
            for (u32 s = 0; s < kDrawnSteps; s++)
                sweepStep("sweepStep = " + std::to_string(s) + " sweepSeed = " + std::to_string(seed++) + "\n" + chunk,
                          &worst, meter);
            sweepStep("", &worst, meter);
        }
        expectWithinCaps(worst, kDrawnSteps);
        EXPECT_EQ(worst.placesOutOfRange, 0u);
        EXPECT_LE(worst.longestActorID, ScriptValueConversion::kNameCap);
        EXPECT_LE(worst.waitingPageBytes, TextboxQueue::kWaitingBytesCap);
        clearScreens();
        TextboxQueue::sharedQueue()->clear();
        // A change asked for now is made, whatever the function left waiting: a fade shown at
        // once opens the map within the call, or a change still waiting takes this one's names
        // and opens within a few steps.
        Map* before = mGame->mapActors()->map();
        if (before)
            before->retain();
        mGame->transitions()->openMapNamed(KFString("SweepField"), KFString(""), KFString("fade"), false);
        for (int i = 0; i < 300 && mGame->mapActors()->map() == before; i++)
            step();
        EXPECT_NE(mGame->mapActors()->map(), before) << "the change was dropped";
        if (before)
            before->release();
        mGame->transitions()->setTransition(nullptr);
        field = mGame->mapActors()->map();
        if (mGame->mapActors()->actors().count() > 200 || !mGame->mapActors()->playerActor() || !field)
            field = reopenField();
        ASSERT_TRUE(field);
        if (HasFailure())
            break;
    }
}
