/*
 * Runs short Lua snippets against the functions scripts use for the party, the player actor and
 * the companions, then checks both the Lua results and the game objects behind them. A snippet
 * leaves its answer in the global r, which result() hands back as text, while actors kept in other
 * globals are fetched with actorNamed(). Lua globals and game state carry over between the
 * snippets of one test, so their order matters. Where a test takes the shared controller away, it
 * puts mGame back afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/flow/MapActors.h"
#include "game/flow/ScriptWorldTestSupport.h"

using scriptworldtest::ScriptWorldTest;

namespace {

class ScriptPartyFunctionsTest : public ScriptWorldTest {};

} // namespace

// The optional second argument of combatantPropertiesForID picks the list to search: with true
// only Harlo, an active member, is found, and without it only Mira, an inactive one. Identifiers
// that are no string, such as nil or a table, give nil instead of a script error.
TEST_F(ScriptPartyFunctionsTest, MembersAreListedByTheirIdentifiers) {
    const struct {
        const char* code;
        // Several rows join two answers without a separator, so "Miranil" is the identifier "Mira"
        // followed by a lookup that gave nil.
        const char* expected;
    } cases[] = {
        {"r = table.concat(activeCombatantIDs(), ',')", "Harlo,Pelkins"},
        {"r = table.concat(inactiveCombatantIDs(), ',')", "Mira"},
        {"r = table.concat(availableInactiveCombatantIDs(), ',')", "Mira"},
        {"r = combatantNameForID('Pelkins') .. tostring(combatantNameForID('Nobody'))", "Pelkins the Bold" "nil"},
        {"r = combatantPropertiesForID('Mira').combatantID .. tostring(combatantPropertiesForID('Mira', true))",
         "Miranil"},
        {"r = combatantPropertiesForID('Harlo', true).displayName .. tostring(combatantPropertiesForID('Harlo'))",
         "Harlo the Boldnil"},
        {"r = tostring(combatantPropertiesForID(nil)) .. tostring(combatantNameForID({}))", "nilnil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(result(c.code), c.expected);
    }
    // Comes last because the rows above need the party. Without one the list itself is nil, not an
    // empty table.
    Party::setSharedParty(nullptr);
    EXPECT_EQ(result("r = tostring(activeCombatantIDs()) .. tostring(combatantNameForID('Harlo'))"), "nilnil");
}

TEST_F(ScriptPartyFunctionsTest, ThePlayerActorIsSetFromALiveActorOfTheGame) {
    ASSERT_TRUE(run("a = spawnActor('Harlo', 2, 2) setPlayerActor(a, false) p = playerActor()"));
    Actor* actor = actorNamed("a");
    EXPECT_EQ(mGame->mapActors()->playerActor(), actor);
    EXPECT_EQ(actorNamed("p"), actor);
    EXPECT_NE(mGame->camera()->followingActor(), actor) << "the camera was told not to follow";
    // Left out, the second argument means that the camera follows the new player actor.
    ASSERT_TRUE(run("b = spawnActor('Harlo', 4, 2) setPlayerActor(b)"));
    EXPECT_EQ(mGame->camera()->followingActor(), actorNamed("b"));
    // Handles that are no actor of the game change nothing.
    ASSERT_TRUE(run("setPlayerActor(nil) setPlayerActor('b') setPlayerActor(7)"));
    EXPECT_EQ(mGame->mapActors()->playerActor(), actorNamed("b"));
    GameViewController::setSharedController(nullptr);
    // With no shared controller there is no game to ask, so the script gets nil.
    EXPECT_EQ(result("r = tostring(playerActor())"), "nil");
    GameViewController::setSharedController(mGame);
}

TEST_F(ScriptPartyFunctionsTest, MembersJoinAndLeaveWithTheirCompanions) {
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
        // Without a player actor a member is only activated.
        {"addCombatant('Mira') r = table.concat(activeCombatantIDs(), ',')", "Harlo,Pelkins,Mira"},
        {"r = tostring(removeCombatant('Mira')) .. table.concat(inactiveCombatantIDs(), ',')", "nilMira"},
        {"addCombatant('Nobody') r = table.concat(activeCombatantIDs(), ',')", "Harlo,Pelkins"},
        {"r = tostring(removeCombatant('Mira')) .. tostring(removeCombatant('Nobody'))", "nilnil"},
    };
    // The rows build on each other: the second removes the Mira whom the first one added. Removal
    // returns nil here because no companion actor was made for her.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(result(c.code), c.expected);
    }
    EXPECT_EQ(mGame->mapActors()->companions().count(), 0u);

    // With a player, each member who joins walks behind as "companion<position>".
    ASSERT_TRUE(run("p = spawnActor('Harlo', 3, 3) setPlayerActor(p) removeCombatant('Pelkins')\n"
                    "addCombatant('Mira') addCombatant('Pelkins')\n"
                    "c1 = actorWithID('companion1') c2 = actorWithID('companion2')"));
    // Pelkins is taken out first so that the joining order sets the numbers: Harlo stays at
    // position 0, Mira becomes "companion1" and Pelkins "companion2".
    ASSERT_EQ(mGame->mapActors()->companions().count(), 2u);
    Actor* mira = actorNamed("c1");
    ASSERT_TRUE(mira);
    ASSERT_TRUE(actorNamed("c2"));
    EXPECT_EQ(mira->location().x, 3.0f);
    EXPECT_EQ(maptest::text(mira->spriteName()), "Harlo");
    EXPECT_EQ(result("r = table.concat(activeCombatantIDs(), ',')"), "Harlo,Mira,Pelkins");
    // An identifier without actors gives an empty table, so # yields 0; nil would make the snippet
    // fail.
    EXPECT_EQ(result("r = #actorsWithCombatantID('Nobody') .. tostring(actorsWithCombatantID('Mira') ~= nil)"),
              "0true");
    // Leaving, the companion stays on the map and comes back to the script.
    ASSERT_TRUE(run("gone = removeCombatant('Mira')"));
    EXPECT_EQ(actorNamed("gone"), mira);
    EXPECT_EQ(mGame->mapActors()->companions().count(), 1u);
    EXPECT_TRUE(mGame->mapActors()->actors().containsObject(mira));
    EXPECT_EQ(result("r = table.concat(activeCombatantIDs(), ',')"), "Harlo,Pelkins");
    // Pelkins still has a companion at this point; clearing it lets the counts below start from
    // zero.
    ASSERT_TRUE(run("removeAllCompanionActors()"));
    // A script's own actor joins as it is; all companions go at once.
    ASSERT_TRUE(run("a = spawnActor('Harlo', 5, 5) addCompanionActor(a) addCompanionActor('a') addCompanionActor(nil)"));
    // Only the actor itself counts; the string 'a' and nil are ignored.
    EXPECT_EQ(mGame->mapActors()->companions().count(), 1u);
    ASSERT_TRUE(run("removeCompanionActor(a)"));
    EXPECT_EQ(mGame->mapActors()->companions().count(), 0u);
    ASSERT_TRUE(run("addCompanionActor(a) addCombatant('Mira', a) removeAllCompanionActors()"));
    EXPECT_EQ(mGame->mapActors()->companions().count(), 0u);
    GameViewController::setSharedController(nullptr);
    // Without a game the answer is nil, unlike the empty table for an identifier nobody has.
    EXPECT_EQ(result("r = tostring(actorsWithCombatantID('Mira'))"), "nil");
    GameViewController::setSharedController(mGame);
}
