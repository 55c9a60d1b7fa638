// Every script function, called from the party's edges (no one marching and nothing held; the
// bag and the purse holding the most they may), followed by the game's next save, a restart
// and Continue: the save opens and holds what the game held. The functions are read from the
// registration table, so a new one is tried unlisted. A party a cut-scene left without anyone
// marching loads and plays until a script brings a member back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFJSONPropertyList.h"
#include "foundation/KFPropertyList.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/ScriptFunctionLibrary.h"
#include "game/flow/ScriptHandler.h"
#include "game/rules/Combatant.h"
#include "game/rules/CraftingRecipe.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "support/MenuTestSupport.h"
#include "support/StatusMenuTestSupport.h"

namespace {

using menutest::text;

std::string json(const KFObject& object) {
    KFData* bytes = jsonDataWithPropertyList(&object);
    std::string printed = bytes ? std::string(reinterpret_cast<const char*>(bytes->bytes()), bytes->length()) : "";
    if (bytes)
        bytes->release();
    return printed;
}

// What a party holds, in a form two parties can be compared by: the purse, each item's count,
// the marching order, the recipes and every member whole. (Steal rates are left out: the
// restore works them out from the prices again.)
std::string holdings(const Party& party) {
    std::string held = "gold " + std::to_string(party.gold()) + "\n";
    const KFArray& items = party.inventory()->items();
    for (u32 i = 0; i < items.count(); i++) {
        Item* item = static_cast<Item*>(items.objectAtIndex(i));
        held += text(item->key()) + " x" + std::to_string(party.inventory()->countOfItem(item)) + "\n";
    }
    held += "marching";
    for (u32 i = 0; i < party.activeCombatants().count(); i++)
        held += " " + text(static_cast<Combatant*>(party.activeCombatants().objectAtIndex(i))->identifier());
    held += "\nrecipes";
    for (u32 i = 0; i < party.knownCraftingRecipes().count(); i++)
        held += " " + text(static_cast<CraftingRecipe*>(party.knownCraftingRecipes().objectAtIndex(i))->key());
    KFArray keys = party.allCombatants().allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFObject* key = keys.objectAtIndex(i);
        held += "\n" + text(key->description()) + " " +
                json(static_cast<Combatant*>(party.allCombatants().objectForKey(key))->stateDictionary());
    }
    return held;
}

// Where the party stands before each call.
struct Edge {
    const char* name;
    // Everyone out of the marching order, an empty bag and purse, no recipes.
    bool least;
};
const Edge kEdges[] = {{"no one marching, nothing held", true}, {"the most held", false}};

// The arguments every function is called with: none, a member, an item, the most and the least
// a count or amount may be, a saved value at the edge of a double.
const char* const kArguments[] = {
    "", "'Harlo'", "'Mira'", "'potion'", "'potion', 2147483647", "2147483647", "-2147483648", "'sweep.value', 1e308",
};

class SaveAtEveryEdgeSweepTest : public menutest::VillageMenuTest {
protected:
    const char* saveFixture() const override { return "game/flow/full-bag-village.json"; }
    void SetUp() override {
        menutest::VillageMenuTest::SetUp();
        if (HasFatalFailure())
            return;
        mStart = new KFDictionary(Party::sharedParty()->stateDictionary());
        mVillage = dictionaryWithPropertyListFile(KFString(menutest::fixture(saveFixture()).c_str()), false);
        ASSERT_NE(mVillage, nullptr);
    }
    void TearDown() override {
        if (mStart)
            mStart->release();
        if (mVillage)
            mVillage->release();
        menutest::VillageMenuTest::TearDown();
    }

    bool run(const std::string& code) {
        ScriptHandler handler(nullptr);
        return handler.runScript(KFString(code.c_str()), nullptr);
    }
    void settle() {
        mSecondScreen->controller->dismissAllViewControllers(false);
        mGame->dismissAllViewControllers(false);
        step(2);
        for (int i = 0; i < 600 && mGame->transitions()->transition(); i++)
            step();
    }
    void enter(const Edge& edge) {
        settle();
        // Back in the village when a call took the party elsewhere (a map change, a death).
        Map* map = mGame->mapActors()->map();
        if (!map || !map->isLoaded() || text(map->path()).find("DerwentVillage.ktilemap") == std::string::npos ||
            !mGame->mapActors()->playerActor()) {
            mGame->saveKeeper()->loadSaveData(mVillage, nullptr);
            settle();
        }
        Party* party = Party::sharedParty();
        party->restoreState(mStart);
        if (edge.least) {
            ASSERT_TRUE(run("for _, id in ipairs(activeCombatantIDs()) do removeCombatant(id) end"));
            ASSERT_EQ(party->activeCombatants().count(), 0u);
            party->inventory()->removeAllItems();
            party->setGold(0);
            while (party->knownCraftingRecipes().count() > 0)
                party->removeKnownCraftingRecipe(
                    static_cast<CraftingRecipe*>(party->knownCraftingRecipes().objectAtIndex(0)));
        } else {
            KFDictionary bag;
            KFArray* entries = new KFArray();
            KFDictionary* entry = new KFDictionary();
            entry->setStringForKey(KFString("potion"), "item");
            entry->setIntForKey(Inventory::kMaximumCount, "count");
            entries->addObject(entry);
            entry->release();
            bag.setObjectForKey(entries, "items");
            entries->release();
            party->inventory()->restoreState(&bag);
            party->setGold(Party::kMaximumGold);
        }
    }
    // The game's next save, read back after a restart as Continue reads it: "" when it opens
    // and holds what the game held; null means nothing was written (the older save stands).
    std::string nextSaveAfterARestart(bool* written) {
        KFData* bytes = mGame->saveKeeper()->updatedSaveData(0, nullptr, KFString(""));
        *written = bytes != nullptr;
        if (!bytes)
            return "";
        KFDictionary* read = dictionaryWithPropertyListData(bytes);
        bytes->release();
        if (!read)
            return "<unreadable>";
        std::string outcome;
        GameSaveData data(read);
        if (data.isDamaged()) {
            outcome = "refused at " + text(data.damagedPart());
        } else {
            menutest::Owned<Party> again(new Party());
            again->restoreState(data.party());
            std::string live = holdings(*Party::sharedParty());
            std::string back = holdings(*again.get());
            if (back != live)
                outcome = "party read back as\n" + back + "\nwhere the game held\n" + live;
            KFDictionary variables = GameVariables::sharedGameVariables()->stateDictionary();
            if (outcome.empty() && json(*data.gameVariables()) != json(variables))
                outcome = "variables read back as " + json(*data.gameVariables());
        }
        read->release();
        return outcome;
    }

    KFDictionary* mStart = nullptr;
    KFDictionary* mVillage = nullptr;
};

} // namespace

TEST_F(SaveAtEveryEdgeSweepTest, EveryScriptFunctionAtThePartysEdgesLeavesASaveThatContinueOpensWhole) {
    u32 count = 0;
    const ScriptFunctionLibrary::Entry* entries = ScriptFunctionLibrary::entries(&count);
    ASSERT_GT(count, 100u);
    u32 saves = 0;
    u32 tries = 0;
    for (const Edge& edge : kEdges) {
        for (u32 i = 0; i < count; i++) {
            if (!entries[i].function)
                continue;
            for (const char* arguments : kArguments) {
                std::string call = std::string("pcall(") + entries[i].name + (*arguments ? ", " : "") + arguments + ")";
                SCOPED_TRACE(std::string(edge.name) + ": " + call);
                enter(edge);
                if (HasFatalFailure())
                    return;
                run(call);
                // The save is taken once a map change the call asked for has happened.
                step(2);
                for (int frame = 0; frame < 600 && mGame->transitions()->transition(); frame++)
                    step();
                bool written = false;
                EXPECT_EQ(nextSaveAfterARestart(&written), "");
                saves += written ? 1 : 0;
                tries++;
            }
        }
    }
    // Only a call that leaves the game between maps (a death's fade, a map change) writes no
    // save at once; nearly every call is followed by one.
    EXPECT_GT(saves, tries * 9 / 10);
}

// A cut-scene takes the last member out of the marching order before it brings the next in,
// and the game is saved meanwhile: the save opens, the party walks with everyone in reserve,
// and the member the script adds leads again.
TEST_F(SaveAtEveryEdgeSweepTest, AGameSavedWithNoOneMarchingOpensAndTakesTheNextMemberAScriptAdds) {
    ASSERT_TRUE(run("for _, id in ipairs(activeCombatantIDs()) do removeCombatant(id) end"));
    KFData* bytes = mGame->saveKeeper()->updatedSaveData(0, nullptr, KFString(""));
    ASSERT_NE(bytes, nullptr);
    KFDictionary* save = dictionaryWithPropertyListData(bytes);
    bytes->release();
    ASSERT_NE(save, nullptr);
    ASSERT_FALSE(GameSaveData(save).isDamaged()) << text(GameSaveData(save).damagedPart());

    // A restart: a new party and a new game from the save.
    Party* fresh = new Party();
    Party::setSharedParty(fresh);
    fresh->release();
    mGame->saveKeeper()->loadSaveData(save, nullptr);
    save->release();
    for (int i = 0; i < 600 && mGame->transitions()->transition(); i++)
        step();
    Party* party = Party::sharedParty();
    EXPECT_EQ(party->activeCombatants().count(), 0u);
    EXPECT_EQ(party->reserveCombatants().count(), 2u);
    Actor* player = mGame->mapActors()->playerActor();
    ASSERT_NE(player, nullptr);
    KFVector3 from = player->location();
    makeFirstResponder(mSecondScreen->pad);
    u32 left = keyForAction("left", true, false);
    handleKeyDown(left, 0, 0);
    step(40);
    handleKeyUp(left, 0);
    step(20);
    EXPECT_NE(mGame->mapActors()->playerActor()->location().x, from.x) << "the player walks";
    EXPECT_EQ(menu(), nullptr);

    ASSERT_TRUE(run("addCombatant('Mira')"));
    ASSERT_EQ(party->activeCombatants().count(), 1u);
    EXPECT_EQ(text(static_cast<Combatant*>(party->activeCombatants().objectAtIndex(0))->identifier()), "Mira");
    bool written = false;
    EXPECT_EQ(nextSaveAfterARestart(&written), "");
    EXPECT_TRUE(written);
}
