/*
 * Checks when a battle starts, who is in it and what background it gets. Some tests call
 * showBattle from Lua through the current map's script handler, others call showBattleWithEnemies
 * directly; both read the outcome from the shared BattleViewController and its battle's roster.
 * That screen is shared by the tests, and a request made while it holds a battle joins that
 * battle, so endBattle() has to run between requests that should each start anew.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/KFDictionary.h"
#include "game/flow/GameViewController.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/ScriptBattleFunctions.h"
#include "game/flow/ScriptFieldTestSupport.h"
#include "game/flow/ScriptHandler.h"
#include "game/menus/BattleStage.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/rules/RandomSource.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "game/world/TransitionViewController.h"
#include "graphics/KGTexture.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"

using namespace gametest;
using worldtest::Owned;

// The battle routine on the movement fixtures' field (enemy set: "Slime" alone, or "Slime"
// with "Bat"; tile (2, 2) fights on the cave's background), with the shared battle screen put
// back after each test. The battle scripts run on the game's whole instruction budget.
class ScriptBattleFunctionsTest : public ScriptFieldTest {
protected:
    void SetUp() override {
        ScriptFieldTest::SetUp();
        ScriptSandbox::setInstructionBudget(ScriptSandbox::kInstructionBudget);
    }
    void TearDown() override {
        // The battle goes first, while the game and the host screen of the base fixture still
        // exist.
        endBattle();
        ScriptFieldTest::TearDown();
    }
    // Each half is skipped when there is no host or no battle, so it can be called whether or not
    // a battle started. The screen gives up the battle before end() runs.
    void endBattle() {
        BattleViewController* screen = BattleViewController::sharedController();
        if (KUViewController* host = screen->parentViewController())
            host->dismissViewController(screen, false);
        if (Battle* battle = screen->battle()) {
            screen->setBattle(nullptr);
            battle->end();
        }
    }
    // Identifiers come in roster order and carry a prefix that scripts leave out: 'Bat' is listed
    // as EnemyBat. Without a battle the list is empty.
    std::vector<std::string> enemyNames() {
        std::vector<std::string> names;
        Battle* battle = BattleViewController::sharedController()->battle();
        if (!battle)
            return names;
        const KFArray& enemies = battle->combatants()->enemies();
        for (u32 i = 0; i < enemies.count(); i++)
            names.push_back(worldtest::text(static_cast<Combatant*>(enemies.objectAtIndex(i))->identifier()));
        return names;
    }
    bool run(const char* code) {
        return mGame->mapActors()->map()->scriptHandler()->runScript(KFString(code), nullptr);
    }
};

TEST_F(ScriptBattleFunctionsTest, EnemiesComeFromTheNamesOrARandomGroupOfTheRegionsSet) {
    struct Case {
        const char* call;
        unsigned seed;
        std::vector<std::string> enemies;
    };
    // A pick of two chooses the group; the seeds were chosen for a first draw of each parity.
    unsigned evenSeed = 0;
    unsigned oddSeed = 0;
    // Zero marks a parity not found yet, so the seeds start at 1. A pick of 0 files the seed under
    // evenSeed and a pick of 1 under oddSeed, until both are set. A later seed may replace an
    // earlier one of the same parity, and serves as well.
    for (unsigned seed = 1; seed < 100 && (!evenSeed || !oddSeed); seed++) {
        RandomSource::sharedSource()->setSeed(seed);
        (RandomSource::pick(2) ? oddSeed : evenSeed) = seed;
    }
    // With evenSeed the pick is 0 and gives Slime alone; with oddSeed it is 1 and gives Slime with
    // Bat. In the rows with names the seed does not choose the enemies.
    const Case cases[] = {
        {"showBattle('Bat')", 1, {"EnemyBat"}},
        {"showBattle({'Bat', 'Slime'}, 'Cave')", 1, {"EnemyBat", "EnemySlime"}},
        {"showBattle('random')", evenSeed, {"EnemySlime"}},
        {"showBattle()", oddSeed, {"EnemySlime", "EnemyBat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Set right before the call because the seeds were sorted by their first draw: if anything
        // else drew a number before the group is picked, the wrong group could come up.
        RandomSource::sharedSource()->setSeed(c.seed);
        ASSERT_TRUE(run((std::string("screen = ") + c.call).c_str()));
        EXPECT_EQ(enemyNames(), c.enemies);
        EXPECT_EQ(BattleViewController::sharedController()->parentViewController(), mSecondScreen->controller)
            << "on the overlay host";
        endBattle();
    }
}

// A generic stand-in for an enemy whose record does not load would show no enemy and leave
// Attack without a target: no battle starts, and the call answers nil.
TEST_F(ScriptBattleFunctionsTest, NoBattleStartsWhenAnEnemysRecordDoesNotLoad) {
    TemporaryFolder folder;
    // The length is given because the literal holds a zero byte, where a plain C string would end:
    // 3 bytes and the 13 characters after them make 16.
    folder.write("EnemyNoise.plist", std::string("\x01\xfe\x00 not a record", 16));
    folder.write("EnemyEmpty.plist", "");
    folder.write("EnemyCut.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>name</key>");
    folder.makeFolder("EnemyFolder.plist");
    // Property lists that read, of another kind: a tile set's properties, a list.
    folder.write("EnemyTileSet.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>tileProperties</key>"
                                       "<dict><key>tile-1</key><dict/></dict></dict></plist>");
    folder.write("EnemyList.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>name</string></array></plist>");
    folder.write("EnemyNoHitPoints.plist",
                 "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>name</key><string>Ghost</string></dict></plist>");
    maptest::ScopedSearchPath damaged(folder.path());
    // Nobody has no file at all. In the two lists Slime is good and comes first, yet one bad
    // record must stop the whole battle and not merely drop that enemy.
    for (const char* call : {"showBattle('Noise')", "showBattle({'Slime', 'Cut'})", "showBattle('Empty')",
                             "showBattle('Folder')", "showBattle('Nobody')", "showBattle('TileSet')",
                             "showBattle({'Slime', 'List'})", "showBattle('NoHitPoints')"}) {
        SCOPED_TRACE(call);
        ASSERT_TRUE(run((std::string("screen = ") + call + " assert(screen == nil)").c_str()));
        EXPECT_EQ(BattleViewController::sharedController()->battle(), nullptr);
        EXPECT_EQ(BattleViewController::sharedController()->parentViewController(), nullptr);
    }
    // The damaged folder is still on the search path. A good record must start a battle all the
    // same, so the refusals may leave nothing behind that blocks it.
    ASSERT_TRUE(run("screen = showBattle('Slime') assert(screen ~= nil)"));
    EXPECT_EQ(enemyNames(), std::vector<std::string>({"EnemySlime"}));
}

TEST_F(ScriptBattleFunctionsTest, TheBackgroundIsNamedOrTheTilesOrTheField) {
    struct Case {
        const char* name;
        float x;
        float y;
        const char* background;
        const char* image;
    };
    // x and y place the player, whose tile matters only when the name is automatic: tile (1, 1)
    // falls back to the field's picture, tile (2, 2) brings the cave's.
    const Case cases[] = {
        {"named", 1, 1, "Cave", "BattleBackground_Cave.png"},
        {"automatic on a plain tile", 1, 1, "automatic", "BattleBackground_Field.png"},
        {"automatic on the cave's tile", 2, 2, "automatic", "BattleBackground_Cave.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mGame->mapActors()->playerActor()->setLocation(c.x, c.y, 0);
        KFArray names;
        names.addObject(KFString("Bat"));
        BattleViewController* screen = showBattleWithEnemies(names, KFString(c.background));
        ASSERT_NE(screen, nullptr);
        // This compares pointers, so it relies on textureNamed() giving the same object for the
        // same name.
        EXPECT_EQ(screen->stage()->backgroundImage(), KGTexture::textureNamed(KFString(c.image)));
        endBattle();
    }
}

TEST_F(ScriptBattleFunctionsTest, ASecondRequestJoinsTheBattleOnTheScreenWithoutStartingItAgain) {
    ASSERT_TRUE(run("showBattle('Bat')"));
    Battle* battle = BattleViewController::sharedController()->battle();
    ASSERT_NE(battle, nullptr);
    EXPECT_TRUE(battle->hasStarted());
    u32 id = battle->battleID();
    ASSERT_TRUE(run("showBattle('Slime')"));
    EXPECT_EQ(BattleViewController::sharedController()->battle(), battle);
    EXPECT_EQ(battle->battleID(), id);
    // The newcomer is added after the enemy already there, so the order is that of the requests.
    EXPECT_EQ(enemyNames(), (std::vector<std::string>{"EnemyBat", "EnemySlime"}));
    EXPECT_EQ(battle->combatants()->partyMembers().count(), 1u) << "each member once";
}

TEST_F(ScriptBattleFunctionsTest, NoBattleUnderATransitionOrARandomOneWithoutAPlayer) {
    Owned<TransitionViewController> fade(transitionNamed(KFString("fade")));
    mGame->transitions()->setTransition(fade.get());
    ASSERT_TRUE(run("screen = showBattle('Bat')"));
    EXPECT_EQ(maptest::luaString("screen"), "<nil>");
    EXPECT_EQ(BattleViewController::sharedController()->battle(), nullptr);
    // Cleared so that the refusals below come from the missing player and not from the transition.
    mGame->transitions()->setTransition(nullptr);

    mGame->mapActors()->setPlayerActor(nullptr, false);
    // An empty list asks for the region's random group, which cannot be chosen without a player.
    EXPECT_EQ(showBattleWithEnemies(KFArray(), KFString("automatic")), nullptr);
    KFArray bat;
    bat.addObject(KFString("Bat"));
    EXPECT_EQ(showBattleWithEnemies(bat, KFString("automatic")), nullptr) << "automatic needs the player's tile";
    EXPECT_NE(showBattleWithEnemies(bat, KFString("Cave")), nullptr) << "named enemies on a named background";
}

TEST_F(ScriptBattleFunctionsTest, AMonsterThatStartsTheFightStandsForTheFirstNamedEnemyOnly) {
    Owned<Actor> monster(new Actor(KFString("Harlo")));
    KFArray names;
    names.addObject(KFString("Bat"));
    names.addObject(KFString("Slime"));
    // With names, the monster stands for Bat, the first, and Slime has no actor. With an empty
    // list the region supplies the group and no enemy may be tied to the monster, not even the
    // first. The seed keeps that group the same on each run; should it hold a single enemy, the
    // inner loop has nothing to check.
    for (bool named : {true, false}) {
        SCOPED_TRACE(named ? "named enemies" : "the region's group");
        RandomSource::sharedSource()->setSeed(1);
        ASSERT_NE(showBattleWithEnemies(named ? names : KFArray(), KFString("automatic"), monster.get()), nullptr);
        BattleCombatants* roster = BattleViewController::sharedController()->battle()->combatants();
        const KFArray& enemies = roster->enemies();
        ASSERT_GE(enemies.count(), 1u);
        EXPECT_EQ(roster->actorForCombatant(static_cast<Combatant*>(enemies.objectAtIndex(0))),
                  named ? monster.get() : nullptr);
        for (u32 i = 1; i < enemies.count(); i++)
            EXPECT_EQ(roster->actorForCombatant(static_cast<Combatant*>(enemies.objectAtIndex(i))), nullptr);
        endBattle();
    }
}
