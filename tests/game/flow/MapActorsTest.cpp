/*
 * Drives mActors through companions joining and leaving, changes of player, the two stages of an
 * actor's destruction, lookup by identifier and listening to combatants. Results are read in two
 * places: on the actors themselves (identifier, solidity, map) and on mScreen, which is the
 * companions' delegate and notes changes of player and member. Joining as a companion overwrites
 * an actor's identifier, so the tests keep the pointers that addActorAt returns instead of looking
 * actors up again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "game/flow/GameScreenPartsTestSupport.h"
#include "game/flow/MapActors.h"
#include "game/rules/Combatant.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/Sprite.h"

using partstest::addActorAt;
using worldtest::text;

// The actors of a map over a plain map view, no game view controller.
class MapActorsTest : public partstest::PartsTest {
protected:
    // Reads the identifiers in list order, so one comparison checks both the numbering and the
    // order of the companions.
    std::vector<std::string> companionIDs() {
        std::vector<std::string> ids;
        for (u32 i = 0; i < mActors->companions().count(); i++)
            ids.push_back(text(static_cast<Actor*>(mActors->companions().objectAtIndex(i))->actorID()));
        return ids;
    }
};

TEST_F(MapActorsTest, CompanionsAreNumberedInOrderAndCloseUpWhenOneLeaves) {
    Actor* a = addActorAt(mActors, "a", 1, 1);
    Actor* b = addActorAt(mActors, "b", 2, 1);
    Actor* c = addActorAt(mActors, "c", 3, 1);
    for (Actor* actor : {a, b, c})
        ASSERT_TRUE(mActors->addCompanionActor(actor));
    EXPECT_EQ(companionIDs(), (std::vector<std::string>{"companion1", "companion2", "companion3"}));
    EXPECT_FALSE(a->isSolid()) << "a companion walks through the party";
    EXPECT_EQ(a->delegate(), mScreen) << "its steps are heard like the player's";

    // The middle one leaves: c moves from companion3 to companion2, a keeps companion1, and b ends
    // with an empty identifier instead of its earlier "b".
    mActors->removeCompanionActor(b);
    EXPECT_EQ(companionIDs(), (std::vector<std::string>{"companion1", "companion2"}));
    EXPECT_EQ(text(c->actorID()), "companion2") << "the one behind closes up";
    EXPECT_EQ(text(b->actorID()), "");
    EXPECT_TRUE(b->isSolid());

    // A companion renamed by hand is still in the list, so adding it again must restore companion1
    // and leave the count at 2 without a second entry.
    a->setActorID(KFString("renamed"));
    EXPECT_TRUE(mActors->addCompanionActor(a)) << "already following";
    EXPECT_EQ(text(a->actorID()), "companion1") << "its number back";
    EXPECT_EQ(mActors->companions().count(), 2u);
}

TEST_F(MapActorsTest, ACompanionJoiningIsMovedToTheFrontOfTheActorList) {
    addActorAt(mActors, "first", 1, 1);
    // Added second, this actor can be at index 0 only because joining moved it there.
    Actor* late = addActorAt(mActors, "late", 2, 1);
    ASSERT_TRUE(mActors->addCompanionActor(late));
    EXPECT_EQ(mActors->actors().objectAtIndex(0), late);
}

TEST_F(MapActorsTest, NoMoreThanTheCapFollowAndTheOneTurnedAwayStaysAsItWas) {
    for (u32 i = 0; i < MapActors::kCompanionCap; i++)
        ASSERT_TRUE(mActors->addCompanionActor(addActorAt(mActors, "follower", float(i), 1)));
    Actor* extra = addActorAt(mActors, "extra", 0, 2);
    // A refusal must change nothing: had the identifier or solidity been set before the cap was
    // checked, the two checks on extra below would fail.
    EXPECT_FALSE(mActors->addCompanionActor(extra));
    EXPECT_EQ(mActors->companions().count(), MapActors::kCompanionCap);
    EXPECT_EQ(text(extra->actorID()), "extra");
    EXPECT_TRUE(extra->isSolid());
    EXPECT_EQ(text(static_cast<Actor*>(mActors->companions().lastObject())->actorID()),
              "companion" + std::to_string(MapActors::kCompanionCap));
}

TEST_F(MapActorsTest, RemovingAllCompanionsLeavesThemOnTheMapSolidAndUnnamed) {
    Actor* a = addActorAt(mActors, "a", 1, 1);
    Actor* b = addActorAt(mActors, "b", 2, 1);
    mActors->addCompanionActor(a);
    mActors->addCompanionActor(b);
    mActors->removeAllCompanionActors();
    EXPECT_EQ(mActors->companions().count(), 0u);
    for (Actor* actor : {a, b}) {
        EXPECT_TRUE(actor->isSolid());
        EXPECT_EQ(text(actor->actorID()), "");
        EXPECT_TRUE(mActors->actors().containsObject(actor));
    }
}

// The screen hears of each change of player before and after it, and the camera follows the new
// player only when asked: the screen lets go of the controls while the old one still stands.
TEST_F(MapActorsTest, AChangeOfPlayerIsToldToTheScreenBeforeAndAfterWithTheCameraAsAsked) {
    using Word = std::pair<std::string, Actor*>;
    Actor* first = addActorAt(mActors, "first", 1, 1);
    Actor* second = addActorAt(mActors, "second", 2, 1);
    struct Case {
        Actor* player;
        bool cameraFollows;
        Actor* followed;
    };
    // The rows build on each other: the second changes the player but leaves the camera on first,
    // the third sets the same player again only to bring the camera over, and the last clears
    // both.
    const Case cases[] = {{first, true, first}, {second, false, first}, {second, true, second}, {nullptr, true, nullptr}};
    for (const Case& c : cases) {
        // Read before the call, since "will" carries the outgoing player and "did" the new one.
        Actor* before = mActors->playerActor();
        mScreen->playerChanges.clear();
        mActors->setPlayerActor(c.player, c.cameraFollows);
        EXPECT_EQ(mActors->playerActor(), c.player);
        EXPECT_EQ(mScreen->camera()->followingActor(), c.followed);
        const std::vector<Word> told = {{"will", before}, {"did", c.player}};
        EXPECT_EQ(mScreen->playerChanges, told) << (c.player ? text(c.player->actorID()) : "none");
    }
}

TEST_F(MapActorsTest, ADestroyedPlayerIsNoPlayerAtOnceAndLeavesTheMapViewAtTheNextUpdate) {
    Actor* player = addActorAt(mActors, "player", 1, 1);
    mActors->setPlayerActor(player, true);
    ASSERT_EQ(mScreen->camera()->followingActor(), player);
    ASSERT_TRUE(mScreen->sprites()->containsObject(player->sprite()));
    // The checks after the removal still read the player's sprite and map, so the test holds a
    // reference of its own until the last line.
    player->retain();

    mActors->destroyActor(player);
    EXPECT_EQ(mActors->playerActor(), nullptr);
    using Word = std::pair<std::string, Actor*>;
    ASSERT_GE(mScreen->playerChanges.size(), 2u);
    // setPlayerActor above already left a "will" and a "did" here, so the newest entry is what
    // shows the destruction was told.
    EXPECT_EQ(mScreen->playerChanges.back(), Word("did", nullptr)) << "the screen is told, to reset its controls";
    EXPECT_EQ(mScreen->camera()->followingActor(), nullptr);
    EXPECT_TRUE(mActors->actors().containsObject(player)) << "until the next update";
    EXPECT_EQ(mActors->destroyedActors().count(), 1u);

    mActors->removeDestroyedActors();
    EXPECT_FALSE(mActors->actors().containsObject(player));
    EXPECT_FALSE(mScreen->sprites()->containsObject(player->sprite()));
    EXPECT_EQ(player->map(), nullptr);
    EXPECT_EQ(mActors->destroyedActors().count(), 0u);
    player->release();
}

TEST_F(MapActorsTest, TheLastActorWithAnIDAnswersAndCombatantsAreFoundAmongCompanionsOrAll) {
    Actor* first = addActorAt(mActors, "twin", 1, 1);
    Actor* second = addActorAt(mActors, "twin", 2, 1);
    EXPECT_EQ(mActors->actorWithID(KFString("twin")), second);
    EXPECT_EQ(mActors->actorWithID(KFString("nobody")), nullptr);

    // The identifier is the file's base name, whether or not the file is there.
    worldtest::Owned<Combatant> mira(new Combatant(KFString("Mira.plist")));
    // Both actors share one combatant but only second becomes a companion, so the search among
    // companions finds 1 and the search of the whole map finds 2.
    first->setCombatant(mira.get());
    second->setCombatant(mira.get());
    mActors->addCompanionActor(second);
    const KFString id("Mira");
    EXPECT_EQ(mActors->actorsWithCombatantID(id, true)->count(), 1u);
    EXPECT_EQ(mActors->actorsWithCombatantID(id, false)->count(), 2u);
}

TEST_F(MapActorsTest, TheListenerHearsEachMemberOnceUntilTheListeningStops) {
    KFDictionary state;
    state.setStringForKey(KFString("Harlo"), KFString("name"));
    state.setIntForKey(20, KFString("maximumHitPoints"));
    // Starting at 10 of 20 leaves room for both increases, to 11 and to 12, so each is a real
    // change of hit points.
    state.setIntForKey(10, KFString("hitPoints"));
    worldtest::Owned<Combatant> member(new Combatant());
    member->restoreState(&state);
    mActors->listenToCombatant(member.get());
    mActors->listenToCombatant(member.get());
    member->setHitPoints(member->hitPoints() + 1);
    EXPECT_EQ(mScreen->memberChanges, 1) << "heard once, though asked twice";
    mActors->stopListeningToCombatants();
    member->setHitPoints(member->hitPoints() + 1);
    EXPECT_EQ(mScreen->memberChanges, 1);
}
