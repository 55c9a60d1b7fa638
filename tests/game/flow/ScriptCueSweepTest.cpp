// Every function of the script table called from inside every cue the engine gives a script
// (a battle's turn, defeat, success, escape and dismissal, a monster's dismissal, the shop, the
// inn, the priest, a list, a text box, the credits, a path's end, a transition, a timer), in a
// running game drawn into its window: whatever the function does
// to the game's screens, battle or map, the engine code that called the cue finishes without
// touching anything freed, and the game goes on with a map on screen.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/KFTimer.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/ScriptWorldTestSupport.h"
#include "game/menus/BattleCommandMenu.h"
#include "game/menus/BattleConsole.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/BattleDefendCommand.h"
#include "game/rules/BattleDismissCommand.h"
#include "game/rules/RandomSource.h"
#include "support/ScriptTableSweepSupport.h"

using scriptworldtest::ScriptWorldTest;

namespace {

const float kFrame = 1.0f / 60;

// How a cue is brought about once it is armed.
enum class Drive {
    Frames,      // the game's own frames bring it (a timer, a path, a transition, an update)
    Negative,    // the player leaves the screen on top
    Positive,    // the player presses on through the screen on top
    BattleRound, // the battle is played: members defend, the console is pressed on
    BattleEnd,   // the battle's own dismissal command, with the outcome the case names
};

struct Cue {
    const char* name;
    // The engine's name of the cue, as the code calls it.
    const char* cue;
    // Lua that arms the cue so that it calls `sweepCue` (the map's player is `player`, the
    // battle's monster `foe`).
    const char* arm;
    Drive drive;
    s32 outcome;
};

// Each arms `sweepCue` on one of the cues the engine calls.
const Cue kCues[] = {
    {"a monster's battle turn", "onSelectBattleCommand",
     "foe = spawnActor('Slime', 6, 3) setActorFunctionForCue(foe, 'sweepCue', 'onSelectBattleCommand')\n"
     "screen = showBattle({'Slime'}, 'Field', foe)",
     Drive::BattleRound, 0},
    {"a script battle's defeat", "onDefeat",
     "foe = spawnActor('Slime', 6, 3) screen = showBattle({'Slime'}, 'Field', foe)\n"
     "setOverlayFunctionForCue(screen, 'sweepCue', 'onDefeat') sweepFellParty = 1",
     Drive::BattleRound, 0},
    {"a battle won, the screen's success", "onSuccess",
     "foe = spawnActor('Slime', 6, 3) screen = showBattle({'Slime'}, 'Field', foe)\n"
     "setOverlayFunctionForCue(screen, 'sweepCue', 'onSuccess')",
     Drive::BattleEnd, BattleOutcomeWon},
    {"a battle won, the screen's dismissal", "onDismiss",
     "foe = spawnActor('Slime', 6, 3) screen = showBattle({'Slime'}, 'Field', foe)\n"
     "setOverlayFunctionForCue(screen, 'sweepCue', 'onDismiss')",
     Drive::BattleEnd, BattleOutcomeWon},
    {"a battle run from", "onRun",
     "foe = spawnActor('Slime', 6, 3) screen = showBattle({'Slime'}, 'Field', foe)\n"
     "setOverlayFunctionForCue(screen, 'sweepCue', 'onRun')",
     Drive::BattleEnd, BattleOutcomeRanAway},
    {"a battle won, the monster's dismissal", "onBattleDismiss",
     "foe = spawnActor('Slime', 6, 3) setActorFunctionForCue(foe, 'sweepCue', 'onBattleDismiss')\n"
     "screen = showBattle({'Slime'}, 'Field', foe)",
     Drive::BattleEnd, BattleOutcomeWon},
    {"a battle lost, the monster's dismissal", "onBattleDismiss",
     "foe = spawnActor('Slime', 6, 3) setActorFunctionForCue(foe, 'sweepCue', 'onBattleDismiss')\n"
     "screen = showBattle({'Slime'}, 'Field', foe)",
     Drive::BattleEnd, BattleOutcomePartyDefeated},
    {"a shop left", "onDismiss",
     "shop = showShop('potion') setOverlayFunctionForCue(shop, 'sweepCue', 'onDismiss')", Drive::Negative, 0},
    {"an inn left", "onCancel", "inn = showInn(10) setOverlayFunctionForCue(inn, 'sweepCue', 'onCancel')",
     Drive::Negative, 0},
    {"a priest left", "onDismiss",
     "priest = showPriest() setOverlayFunctionForCue(priest, 'sweepCue', 'onDismiss')", Drive::Negative, 0},
    {"a list cancelled", "onCancel",
     "list = showList('Which way?', {'North', 'South'}) setOverlayFunctionForCue(list, 'sweepCue', "
     "'onCancel')",
     Drive::Negative, 0},
    {"a text box read", "onDismiss",
     "box = showTextbox('Hello.') setOverlayFunctionForCue(box, 'sweepCue', 'onDismiss')", Drive::Positive,
     0},
    {"the credits ended", "onDismiss",
     "credits = showCredits() setOverlayFunctionForCue(credits, 'sweepCue', 'onDismiss')", Drive::Frames, 0},
    {"an actor's path ended", "onPathCompletion",
     "walker = spawnActor('Harlo', 1, 2) setActorFunctionForCue(walker, 'sweepCue', 'onPathCompletion')\n"
     "addActorPathNode(walker, 1, 0, 1)",
     Drive::Frames, 0},
    {"the camera's path ended", "onPathCompletion", "moveCameraToLocation(2, 2, true, 'sweepCue')",
     Drive::Frames, 0},
    {"a transition covering the screen", "onTransition",
     "t = showTransition('fade', {presentTime = 0.05, dismissTime = 0.05})\n"
     "setTransitionFunctionForCue(t, 'sweepCue', 'onTransition')",
     Drive::Frames, 0},
    {"a transition gone", "onDismiss",
     "t = showTransition('fade', {presentTime = 0.05, dismissTime = 0.05})\n"
     "setTransitionFunctionForCue(t, 'sweepCue', 'onDismiss')",
     Drive::Frames, 0},
    {"a timer", "performFunctionAfterDelay", "performFunctionAfterDelay('sweepCue', 0.02)", Drive::Frames, 0},
};

// The cue names the engine's code calls that the sweep leaves to other tests, with the reason.
const std::set<std::string> kCuesLeftOut = {
    // A map's own functions at its opening, the save screen's answers and a new actor's first
    // call run outside any screen's or battle's own code.
    "onEntrance",
    "onInitialize",
    "onSaveCancelled",
    "onSaveCompleted",
    "onSpawn",
    // The player's own steps and touches and an actor's step: they run from the map's own
    // update, between moves, where no screen's or battle's code follows them.
    "onEnter",
    "onPlayerMove",
    "onPlayerReachedTile",
    "onTouch",
    "onUpdate",
    // A purchase needs gold to spend; its call shares the shop's code with the leaving above.
    "onPurchase",
};

// The arguments each function is tried with: none, a battle's, a map change's, an actor and a
// text; each under pcall, so a refusal does not end the cue.
const char* const kSweepCue =
    "function sweepCue(...)\n"
    "  sweepFired = (sweepFired or 0) + 1\n"
    "  if sweepFired > 1 then return end\n"
    "  local f = _G[SweepName]\n"
    "  if type(f) ~= 'function' then return end\n"
    "  local lists = {{n = 0}, {{'Slime'}, 'Field', foe}, {'Cabin01', 'default', 'fade'}, {player, n = 1},\n"
    "                 {'sweep', 'Hello.'}}\n"
    "  for _, list in ipairs(lists) do pcall(f, unpack(list, 1, list.n or #list)) end\n"
    "end\n";

// The cue names the engine's code hands to a script: every literal "on…" in a source file of the
// game that calls a cue.
std::set<std::string> cuesInTheCode() {
    std::set<std::string> cues;
    std::regex literal("\"(on[A-Z][A-Za-z]*)\"");
    for (const char* folder : {"game/flow", "game/menus", "game/rules", "game/world"}) {
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(KVX_SOURCE_DIR) + "/" + folder)) {
            if (entry.path().extension() != ".cpp")
                continue;
            std::ifstream file(entry.path());
            std::stringstream text;
            text << file.rdbuf();
            std::string code = text.str();
            if (code.find("callFunctionForCue") == std::string::npos &&
                code.find("callFunction(") == std::string::npos)
                continue;
            for (std::sregex_iterator it(code.begin(), code.end(), literal), end; it != end; ++it)
                cues.insert((*it)[1].str());
        }
    }
    return cues;
}

class ScriptCueSweepTest : public ScriptWorldTest {
protected:
    void SetUp() override {
        ScriptWorldTest::SetUp();
        // Credits without lines, which end at their first step instead of scrolling for minutes.
        mCredits.write("credits.txt", "");
        mCreditsFirst = new maptest::ScopedSearchPath(mCredits.path(), true);
        RandomSource::sharedSource()->setSeed(7);
        putAwayBattleScreen();
        ASSERT_TRUE(run(kSweepCue)) << mSink.joined();
    }
    void TearDown() override {
        putAwayBattleScreen();
        delete mCreditsFirst;
        ScriptWorldTest::TearDown();
    }
    static void putAwayBattleScreen() {
        BattleViewController* screen = BattleViewController::sharedController();
        if (KUViewController* host = screen->parentViewController())
            host->dismissViewController(screen, false);
        if (Battle* battle = screen->battle()) {
            screen->setBattle(nullptr);
            battle->end();
        }
    }

    // One step of the game as the application makes it: the timers, the window, the battles,
    // all on one script budget; drawn when asked.
    void frame(bool drawn) {
        ScriptSandbox::beginStep();
        KFTimer::updateTimers(kFrame);
        mWindow->update(kFrame);
        KFRef<KFArray> live = Battle::allBattles();
        for (u32 i = 0; i < live->count(); i++)
            static_cast<Battle*>(live->objectAtIndex(i))->update(kFrame);
        ScriptSandbox::endStep();
        if (drawn)
            drawFrame();
    }
    double fired() const { return maptest::luaNumber("sweepFired"); }
    // Frames until no death, map change or transition waits. Three seconds of the game: a
    // death's or a map change's fade is over within one; a transition whose covering cue was
    // answered stays until a script uncovers it, and more frames would only wait on it.
    void settle() {
        for (int i = 0; i < 180 && (mGame->saveKeeper()->isDeathDue() || mGame->transitions()->transition());
             i++)
            frame(false);
    }

    // The game as each case starts it: no screen, battle or transition, the test map open with
    // the party's player on it, standing and healthy.
    void resetGame() {
        putAwayBattleScreen();
        mGame->dismissAllViewControllers(false);
        mGame->transitions()->setTransition(nullptr);
        // What the last case asked for (a death, a map change) is done first.
        settle();
        if (!mGame->mapActors()->map())
            openTestMap();
        mGame->dismissAllViewControllers(false);
        mGame->mapActors()->removeAllCompanionActors();
        mGame->mapActors()->removeAllActors();
        if (!Party::sharedParty())
            makeParty();
        const KFArray& members = Party::sharedParty()->activeCombatants();
        for (u32 i = 0; i < members.count(); i++) {
            Combatant* member = static_cast<Combatant*>(members.objectAtIndex(i));
            member->setHitPoints(member->maximumHitPoints());
        }
        ASSERT_TRUE(
            run("sweepFired = 0 foe = nil sweepFellParty = nil\n"
                "player = spawnActor('Harlo', 3, 3) setPlayerActor(player) setActorDirection(player, 1, 0)"))
            << mSink.joined();
        frame(false);
    }

    // Brings the armed cue about; false when it never came.
    bool drive(const Cue& cue) {
        if (maptest::luaNumber("sweepFellParty") == 1) {
            const KFArray& members = Party::sharedParty()->activeCombatants();
            for (u32 i = 0; i < members.count(); i++)
                static_cast<Combatant*>(members.objectAtIndex(i))->setHitPoints(0);
        }
        if (cue.drive == Drive::BattleEnd) {
            Battle* battle = BattleViewController::sharedController()->battle();
            if (!battle)
                return false;
            BattleCommand* dismissal = new BattleDismissCommand(battle->commandHandler(), cue.outcome);
            battle->commandHandler()->addCommand(dismissal);
            dismissal->release();
        }
        for (int i = 0; i < 900 && fired() < 1; i++) {
            switch (cue.drive) {
            case Drive::Negative:
                press("negative");
                break;
            case Drive::Positive:
                press("positive");
                break;
            case Drive::BattleRound:
            case Drive::BattleEnd:
                pressOnInBattle();
                break;
            case Drive::Frames:
                break;
            }
            if (fired() >= 1)
                break;
            // Until the cue comes the function under test has not run, so these frames go
            // undrawn; the one that brought the cue is drawn, as the game would.
            frame(false);
            if (fired() >= 1)
                drawFrame();
        }
        return fired() >= 1;
    }

    TemporaryFolder mCredits;
    maptest::ScopedSearchPath* mCreditsFirst = nullptr;
    // The members defend when asked; otherwise the console is pressed on.
    static void pressOnInBattle() {
        BattleViewController* screen = BattleViewController::sharedController();
        Battle* battle = screen->battle();
        if (!battle)
            return;
        Combatant* member = screen->commandMenu() ? screen->commandMenu()->currentMember() : nullptr;
        if (battle->state() == BattleStatePartyInput && member) {
            BattleCommand* guard =
                new BattleDefendCommand(battle->commandHandler(), KFString("$sourceName guards."));
            guard->setSourceCombatant(member);
            screen->commandMenu()->commandChosen(guard);
            guard->release();
        } else if (screen->console()) {
            screen->console()->continueOrSkip();
        }
    }
};

} // namespace

TEST_F(ScriptCueSweepTest, EveryCueTheEngineCallsIsSweptOrLeftOutForAReason) {
    std::set<std::string> covered(kCuesLeftOut);
    for (const Cue& cue : kCues)
        covered.insert(cue.cue);
    std::set<std::string> inCode = cuesInTheCode();
    // The reading found the cues: a change of folders would otherwise pass unseen.
    ASSERT_TRUE(inCode.count("onDefeat") && inCode.count("onBattleDismiss") &&
                inCode.count("onPathCompletion"));
    for (const std::string& cue : inCode)
        EXPECT_TRUE(covered.count(cue)) << cue << " is called by the engine and neither swept nor left out";
}

// Each function from inside each cue, then frames drawn: the cue's own engine code ends
// without a report of the sanitizers, the cue came, and the game goes on with a map.
TEST_F(ScriptCueSweepTest, EveryFunctionInsideEveryCueLeavesTheGameGoingOn) {
    std::vector<std::string> names = sweeptest::registeredScriptFunctions();
    ASSERT_GT(names.size(), 100u);
    for (const Cue& cue : kCues) {
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(cue.name) + ", " + name);
            resetGame();
            ASSERT_TRUE(run("SweepName = '" + name + "'\n" + cue.arm)) << mSink.joined();
            ASSERT_TRUE(drive(cue)) << "the cue never came\n" << mSink.joined();
            for (int i = 0; i < 3; i++)
                frame(true);
            EXPECT_EQ(ScriptSandbox::callDepth(), 0u);
            EXPECT_EQ(mWindow->rootViewController(false), mGame);
            // A death or a map change ends with a map open and the steps going on.
            settle();
            EXPECT_NE(mGame->mapActors()->map(), nullptr);
        }
    }
}
