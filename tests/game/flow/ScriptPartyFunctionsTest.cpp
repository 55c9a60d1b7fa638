#include <gtest/gtest.h>

#include <string>

#include "game/flow/ScriptWorldTestSupport.h"

using scriptworldtest::ScriptWorldTest;

namespace {

class ScriptPartyFunctionsTest : public ScriptWorldTest {};

} // namespace

TEST_F(ScriptPartyFunctionsTest, MembersAreListedByTheirIdentifiers) {
    const struct {
        const char* code;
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
    Party::setSharedParty(nullptr);
    EXPECT_EQ(result("r = tostring(activeCombatantIDs()) .. tostring(combatantNameForID('Harlo'))"), "nilnil");
}

TEST_F(ScriptPartyFunctionsTest, ThePlayerActorIsSetFromALiveActorOfTheGame) {
    ASSERT_TRUE(run("a = spawnActor('Harlo', 2, 2) setPlayerActor(a, false) p = playerActor()"));
    Actor* actor = actorNamed("a");
    EXPECT_EQ(mGame->playerActor(), actor);
    EXPECT_EQ(actorNamed("p"), actor);
    EXPECT_NE(mGame->camera()->followingActor(), actor) << "the camera was told not to follow";
    ASSERT_TRUE(run("b = spawnActor('Harlo', 4, 2) setPlayerActor(b)"));
    EXPECT_EQ(mGame->camera()->followingActor(), actorNamed("b"));
    // Handles that are no actor of the game change nothing.
    ASSERT_TRUE(run("setPlayerActor(nil) setPlayerActor('b') setPlayerActor(7)"));
    EXPECT_EQ(mGame->playerActor(), actorNamed("b"));
    GameViewController::setSharedController(nullptr);
    EXPECT_EQ(result("r = tostring(playerActor())"), "nil");
    GameViewController::setSharedController(mGame);
}
