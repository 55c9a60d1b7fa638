#include <gtest/gtest.h>

#include "game/flow/ScriptHandler.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/MapOpeningTestSupport.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/PlayerMovement.h"
#include "game/flow/ScriptSandbox.h"
#include "game/rules/GameVariables.h"
#include "game/world/TransitionViewController.h"

using namespace openingtest;
using worldtest::Owned;
using worldtest::text;

namespace {

struct Request {
    const char* file;
    const char* entrance;
    const char* transition;
    bool animated;
};

} // namespace

class GameViewControllerMapChangeTest : public MapOpeningTest {
protected:
    void SetUp() override {
        MapOpeningTest::SetUp();
        makeParty({"Harlo"});
    }
    void TearDown() override {
        mChainFolder.reset();
        MapOpeningTest::TearDown();
    }
    // The starting map, opened in a script state of its own.
    void openStart() {
        Owned<Map> start(newMap("Opening"));
        mGame->opening()->openMap(start.get(), KFString("gate"), KFMakeVector3(3, 4, 0));
    }
    void stepUntilNoTransition() {
        for (int i = 0; i < 600 && mGame->transitions()->transition(); i++)
            step();
        ASSERT_EQ(mGame->transitions()->transition(), nullptr);
    }
    std::string mapFile() {
        return mGame->mapActors()->map() ? text(mGame->mapActors()->map()->path()) : std::string();
    }
    // Two maps (copies of "Other") whose entrances ask for each other, as a village and a cavern
    // might, counting their openings in the game variable "chain" until it reaches `length`.
    void writeChainMaps(int length) {
        std::ifstream source(mapFolder() + "/Other.ktilemap", std::ios::binary);
        std::stringstream bytes;
        bytes << source.rdbuf();
        for (const char* name : {"ChainA", "ChainB"}) {
            std::ofstream(mFolder.file(std::string(name) + ".ktilemap"), std::ios::binary) << bytes.str();
            std::ofstream(mFolder.file(std::string(name) + ".lua"))
                << "import('Recorder.lua')\n"
                   "function onEntrance(map, entrance)\n"
                   "  local n = (valueForKey('chain') or 0) + 1\n"
                   "  setValueForKey(n, 'chain')\n"
                   "  if n < "
                << length << " then openMap('" << (name[5] == 'A' ? "ChainB" : "ChainA")
                << "', 'east', 'fade') end\n"
                   "end\n";
        }
        mChainFolder.reset(new maptest::ScopedSearchPath(mFolder.path()));
    }
    int chainCount() {
        KFString key("chain");
        KFObject* value = GameVariables::sharedGameVariables()->valueForKey(&key);
        return value ? value->intValue() : 0;
    }
    std::unique_ptr<maptest::ScopedSearchPath> mChainFolder;
};

TEST_F(GameViewControllerMapChangeTest, ARequestChangesTheMapOnceBehindOneTransition) {
    struct Case {
        const char* name;
        bool transitionAlreadyUp;
        std::vector<Request> requests;
        bool opensWithinTheCall;
        const char* mapSuffix;
        // The entrance the new map's script heard, once; null for a map without a script.
        const char* entrance;
        float x, y;
    } cases[] = {
        {"a shutter behind which the map changes", false, {{"Other", "east", "shutter", true}}, false,
         "/Other.ktilemap", "east", 6, 3},
        {"a later request only replaces the names", false,
         {{"Nowhere", "x", "shutter", true}, {"Other", "east", "fade", true}}, false, "/Other.ktilemap", "east", 6, 3},
        {"no entrance: the one named after the map left", false, {{"Other", "", "shutter", true}}, false,
         "/Other.ktilemap", "Opening", 1, 1},
        {"a TMX map keeps its extension", false, {{"Small.tmx", "", "shutter", true}}, false, "/Small.tmx", nullptr,
         -1, -1},
        {"a transition already up: at the next step", true, {{"Other", "east", "shutter", true}}, false,
         "/Other.ktilemap", "east", 6, 3},
        {"a fade without animation: within the call", false, {{"Other", "east", "fade", false}}, true,
         "/Other.ktilemap", "east", 6, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openStart();
        TransitionViewController* earlier = nullptr;
        if (c.transitionAlreadyUp) {
            earlier = transitionNamed(KFString("fade"));
            mGame->transitions()->setTransition(earlier);
        }
        TransitionViewController* first = nullptr;
        for (const Request& r : c.requests) {
            mGame->transitions()->openMapNamed(KFString(r.file), KFString(r.entrance), KFString(r.transition), r.animated);
            if (!first)
                first = mGame->transitions()->transition();
            EXPECT_EQ(mGame->transitions()->transition(), first) << "a second transition started";
        }
        EXPECT_EQ(endsWith(mapFile(), c.mapSuffix), c.opensWithinTheCall) << mapFile();
        if (earlier) {
            // The caller ends first; the next step opens the map behind the transition up.
            step();
            EXPECT_TRUE(endsWith(mapFile(), c.mapSuffix)) << mapFile();
            EXPECT_EQ(earlier->state(), u32(TransitionStateDismissing));
            earlier->release();
        }
        stepUntilNoTransition();
        EXPECT_TRUE(endsWith(mapFile(), c.mapSuffix)) << mapFile();
        if (c.entrance) {
            std::vector<std::string> calls = recorded(mGame->mapActors()->map());
            ASSERT_GE(calls.size(), 1u);
            EXPECT_EQ(calls[0], std::string("onEntrance ") + c.entrance);
            EXPECT_EQ(std::count(calls.begin(), calls.end(), calls[0]), 1);
        }
        if (c.x >= 0) {
            ASSERT_NE(mGame->mapActors()->playerActor(), nullptr);
            EXPECT_EQ(mGame->mapActors()->playerActor()->location().x, c.x);
            EXPECT_EQ(mGame->mapActors()->playerActor()->location().y, c.y);
        }
    }
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

TEST_F(GameViewControllerMapChangeTest, OnlyTheDamageFlashLeavesTheControlsAlone) {
    for (const char* name : {"shutter", "fade", "flash", "damage"}) {
        mGame->movement()->startRunning();
        Owned<TransitionViewController> transition(transitionNamed(KFString(name)));
        mGame->transitions()->setTransition(transition.get());
        EXPECT_EQ(mGame->movement()->isRunning(), std::string(name) == "damage") << name;
        mGame->transitions()->setTransition(nullptr);
    }
}

// A death returns the party to its respawn point behind a fade that covers the screen at
// once; the message waits until the fade has gone.
TEST_F(GameViewControllerMapChangeTest, ADeathOpensTheRespawnMapAtOnceAndTheMessageFollowsTheFade) {
    openStart();
    KFDictionary* save = mGame->saveKeeper()->saveData();
    save->setStringForKey(KFString("Other"), KFString("respawnMap"));
    KFDictionary* location = new KFDictionary();
    for (const char* axis : {"x", "y", "z"})
        location->setObjectForKey(Owned<KFNumber>(new KFNumber(axis[0] == 'x' ? 4 : axis[0] == 'y' ? 2 : 0)).get(),
                                  KFString(axis));
    save->setObjectForKey(location, KFString("respawnLocation"));
    location->release();
    save->setStringForKey(KFString("You wake up."), KFString("respawnMessage"));
    // The message goes to the running game's text box.
    GameViewController::setSharedController(mGame);
    mGame->saveKeeper()->playerDied();
    EXPECT_TRUE(endsWith(mapFile(), "/Other.ktilemap")) << mapFile();
    EXPECT_TRUE(mGame->saveKeeper()->isRespawning());
    ASSERT_NE(mGame->mapActors()->playerActor(), nullptr);
    EXPECT_EQ(mGame->mapActors()->playerActor()->location().x, 4.0f);
    EXPECT_EQ(mGame->mapActors()->playerActor()->location().y, 2.0f);
    EXPECT_EQ(mGame->childViewControllers()->count(), 0u);
    stepUntilNoTransition();
    EXPECT_FALSE(mGame->saveKeeper()->isRespawning());
    KFArray* children = mGame->childViewControllers();
    ASSERT_EQ(children->count(), 1u);
    EXPECT_EQ(text(children->objectAtIndex(0)->className()), "TextboxOverlayViewController");
    mGame->dismissAllViewControllers(false);
    GameViewController::setSharedController(nullptr);
}

// A chain of changes asked by the new maps' entrances (village, cavern, village ...) runs to its
// end, one change a step or a transition, whether the transition on screen is still covering,
// leaving or gone; afterwards a change asked by a script, or a death, is still made.
TEST_F(GameViewControllerMapChangeTest, EveryChangeOfAChainAskedByEntrancesIsMade) {
    // Past the 33 changes after which a transition the chain had just presented was dismissed.
    const int kLength = 48;
    writeChainMaps(kLength);
    GameViewController::setSharedController(mGame);
    openStart();
    mGame->transitions()->openMapNamed(KFString("ChainA"), KFString("east"), KFString("fade"), true);
    for (int i = 0; i < 100 * kLength && chainCount() < kLength; i++)
        step();
    EXPECT_EQ(chainCount(), kLength);
    stepUntilNoTransition();
    EXPECT_TRUE(endsWith(mapFile(), kLength % 2 ? "/ChainA.ktilemap" : "/ChainB.ktilemap")) << mapFile();
    mGame->transitions()->openMapNamed(KFString("Other"), KFString("east"), KFString("shutter"), true);
    stepUntilNoTransition();
    EXPECT_TRUE(endsWith(mapFile(), "/Other.ktilemap")) << mapFile();
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
    GameViewController::setSharedController(nullptr);
}

// A transition that leaves (dismissed by a script) or is taken away before it has covered the
// screen still brings the change waiting for it, at the next step.
TEST_F(GameViewControllerMapChangeTest, AChangeWaitingForATransitionThatNeverCoversIsMadeAtTheNextStep) {
    for (bool takenAway : {false, true}) {
        SCOPED_TRACE(takenAway ? "taken away" : "dismissed");
        openStart();
        mGame->transitions()->openMapNamed(KFString("Other"), KFString("east"), KFString("shutter"), true);
        TransitionViewController* waitedFor = mGame->transitions()->transition();
        ASSERT_NE(waitedFor, nullptr);
        if (takenAway)
            mGame->transitions()->setTransition(nullptr);
        else
            waitedFor->dismiss(false);
        step();
        stepUntilNoTransition();
        EXPECT_TRUE(endsWith(mapFile(), "/Other.ktilemap")) << mapFile();
    }
}

// The map a change opens runs its scripts on a budget of its own: calls earlier in the step (a
// delayed call, a cue) that spent the step's budget do not leave it without its script, and
// the step's later calls still get only what the step had left.
TEST_F(GameViewControllerMapChangeTest, ANewMapsScriptsRunOnABudgetOfTheirOwn) {
    openStart();
    Owned<TransitionViewController> up(transitionNamed(KFString("fade")));
    mGame->transitions()->setTransition(up.get());
    mGame->transitions()->openMapNamed(KFString("Other"), KFString("east"), KFString("shutter"), true);
    ScriptSandbox::setInstructionBudget(100000);
    ScriptSandbox::beginStep();
    Map* left = mGame->mapActors()->map();
    EXPECT_FALSE(left->scriptHandler()->runScript(KFString("while true do end"), nullptr));
    size_t reports = mSink.reports.size();
    step();
    EXPECT_TRUE(endsWith(mapFile(), "/Other.ktilemap")) << mapFile();
    EXPECT_EQ(mSink.reports.size(), reports) << mSink.joined();
    EXPECT_TRUE(mGame->mapActors()->map()->scriptHandler()->runScript(KFString("x = 1"), nullptr));
    EXPECT_EQ(ScriptHandler::waitingCallCount(), 1u) << "the step's later calls wait for the next step";
    ScriptSandbox::endStep();
    ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget);
    std::vector<std::string> calls = recorded(mGame->mapActors()->map());
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0], "onEntrance east");
    mSink.reports.clear();
}
