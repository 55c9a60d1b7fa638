/*
 * Checks the rules a Party keeps for its gold, its members, the inventory they share and the
 * recipes it knows, both while these change and through a save and restore. The tests build a
 * party by hand or from a short JSON save, act on it, and compare its lists as strings made by the
 * helpers. The last tests push members' numbers to their extremes and judge the saved form with
 * the save reader's own check, so that what a live party holds is also what its save can carry.
 * Members added through the helper are owned by the party, and the pointers to them are borrowed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/KFNumber.h"
#include "game/rules/Combatant.h"
#include "game/rules/CraftingLibrary.h"
#include "game/rules/CraftingRecipe.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/Party.h"
#include "game/rules/RuleValues.h"
#include "game/rules/SavedFields.h"
#include "game/rules/Spell.h"
#include "support/ContainerTestSupport.h"
#include "support/RulesTestSupport.h"

using rulestest::combatantFromText;
using rulestest::dictionaryFromText;
using rulestest::Owned;
using rulestest::RulesTest;
using rulestest::text;

namespace {

// The largest signed 32-bit number. It is kept in 64 bits so that the rows can hold starts,
// additions and sums beyond it.
const s64 kMaximumGold = 2147483647;

std::string identifiers(const KFArray& members) {
    std::string all;
    for (u32 i = 0; i < members.count(); i++) {
        all += (i ? "," : "") + text(static_cast<Combatant*>(members.objectAtIndex(i))->identifier());
    }
    return all;
}

// For lists filled from a dictionary, where the order of the members is not part of what is
// tested.
std::string sortedIdentifiers(const KFArray& members) {
    std::vector<std::string> names;
    for (u32 i = 0; i < members.count(); i++) {
        names.push_back(text(static_cast<Combatant*>(members.objectAtIndex(i))->identifier()));
    }
    std::sort(names.begin(), names.end());
    std::string all;
    for (const std::string& name : names) {
        all += (all.empty() ? "" : ",") + name;
    }
    return all;
}

std::string recipeKeys(const KFArray& recipes) {
    std::string all;
    for (u32 i = 0; i < recipes.count(); i++) {
        all += (i ? "," : "") + text(static_cast<CraftingRecipe*>(recipes.objectAtIndex(i))->key());
    }
    return all;
}

// Writes each entry as key, x and count, so two potions read "potionx2". One string then shows
// what is held, how often and in which order.
std::string inventoryOf(const Inventory* inventory) {
    std::string all;
    for (u32 i = 0; i < inventory->items().count(); i++) {
        Item* item = static_cast<Item*>(inventory->items().objectAtIndex(i));
        all += (i ? "," : "") + text(item->key()) + "x" + std::to_string(inventory->countOfItem(item));
    }
    return all;
}

// A member of the given identifier, linked to the party and added to it.
Combatant* addMember(Party* party, const std::string& json, bool active) {
    Combatant* member = combatantFromText(json);
    // Linking comes before joining, and it also makes the party's inventory the member's own item
    // store.
    member->setParty(party);
    party->addCombatant(member, active);
    // The party's reference now keeps the member alive. The returned pointer is borrowed and lasts
    // while the party holds the member; a test that needs it longer must retain it.
    member->release();
    return member;
}

class PartyTest : public RulesTest {
protected:
    CraftingRecipe* recipe(const char* key) const { return CraftingLibrary::sharedLibrary()->recipeForKey(key); }
    // Returns a new reference that the caller must release, which the tests do by wrapping it in
    // Owned. The dictionary goes away on return, so the party has to stand without it.
    Party* restoredParty(const std::string& json) {
        Owned<KFDictionary> state(dictionaryFromText(json));
        Party* party = new Party();
        party->restoreState(state);
        return party;
    }
};

} // namespace

TEST_F(PartyTest, ANewPartyHas100GoldAndNothingElse) {
    Owned<Party> party(new Party());
    EXPECT_EQ(party->gold(), 100u);
    EXPECT_EQ(party->activeCombatants().count() + party->reserveCombatants().count(), 0u);
    EXPECT_EQ(party->allCombatants().count(), 0u);
    EXPECT_EQ(party->inventory()->count(), 0u);
    // Making a party does not make it the shared one; that takes the explicit call below.
    EXPECT_EQ(Party::sharedParty(), nullptr);
    Party::setSharedParty(party);
    EXPECT_EQ(Party::sharedParty(), party.get());
}

TEST_F(PartyTest, GoldSaturatesAtBothEndsOfWhatTheSaveHoldsAndSaysWhetherItAllFit) {
    // Gold is held between 0 and the maximum, and the result is true when the whole change was
    // applied. Starting at 2147483000 there is room for 647, so adding 1000 stops at the maximum
    // and gives false. Taking 10 from 5 stops at 0 and also gives false. The rows starting at -5
    // and 5000000000 are already cut by setGold, so adding 0 to them fits.
    struct {
        s64 start;
        s64 added;
        s64 expected;
        bool fit;
    } rows[] = {
        {2147483000, 1000, kMaximumGold, false},
        {5, -10, 0, false},
        {100, 25, 125, true},
        {100, -100, 0, true},
        {0, std::numeric_limits<s64>::max(), kMaximumGold, false},
        {kMaximumGold, std::numeric_limits<s64>::min(), 0, false},
        {kMaximumGold, 1, kMaximumGold, false},
        {kMaximumGold - 10, 10, kMaximumGold, true},
        {-5, 0, 0, true},
        {5000000000LL, 0, kMaximumGold, true},
    };
    for (const auto& row : rows) {
        Owned<Party> party(new Party());
        party->setGold(row.start);
        // The room is read before the addition and must be the distance from the current gold to
        // the maximum.
        u32 room = party->goldRoom();
        EXPECT_EQ((s64)room, kMaximumGold - (s64)party->gold());
        EXPECT_EQ(party->addGold(row.added), row.fit) << row.start << " + " << row.added;
        EXPECT_EQ((s64)party->gold(), row.expected) << row.start << " + " << row.added;
    }
}

TEST_F(PartyTest, SavedGoldReadsBackWithinBounds) {
    struct {
        const char* gold;
        s64 expected;
    } rows[] = {
        // Written as a signed 32-bit number: below 0 is a purse of 2^31 or more.
        {"-5", kMaximumGold}, {"-2147483648", kMaximumGold}, {"2147483647", kMaximumGold},
        {"1e12", kMaximumGold}, {"12.9", 12}, {"0", 0},
    };
    for (const auto& row : rows) {
        Owned<Party> party(restoredParty(std::string("{\"gold\": ") + row.gold + "}"));
        EXPECT_EQ((s64)party->gold(), row.expected) << row.gold;
    }
    // The fullest purse is the largest value a signed 32-bit number holds, so it is written as a
    // positive number and does not need the reading of negative ones tested above.
    Owned<Party> rich(new Party());
    rich->setGold(kMaximumGold);
    EXPECT_EQ(rich->stateDictionary().intForKey("gold"), 2147483647);
}

TEST_F(PartyTest, MembersMoveBetweenTheActiveAndReserveLists) {
    Owned<Party> party(new Party());
    Combatant* harlo = addMember(party, "{\"name\": \"Harlo\"}", true);
    Combatant* mira = addMember(party, "{\"name\": \"Mira\"}", false);
    EXPECT_EQ(identifiers(party->activeCombatants()), "Harlo");
    EXPECT_EQ(identifiers(party->reserveCombatants()), "Mira");
    party->setCombatantActive(mira, true);
    // The repeated call changes nothing: a member already in the list is not entered twice.
    party->setCombatantActive(mira, true);
    EXPECT_EQ(identifiers(party->activeCombatants()), "Harlo,Mira");
    EXPECT_EQ(identifiers(party->reserveCombatants()), "");
    party->setCombatantActive(harlo, false);
    EXPECT_EQ(identifiers(party->activeCombatants()), "Mira");
    EXPECT_EQ(identifiers(party->reserveCombatants()), "Harlo");
    Owned<Combatant> stranger(combatantFromText("{\"name\": \"Stranger\"}"));
    // The stranger never joined, so the call is ignored; changing the list of a combatant is not a
    // way into the party.
    party->setCombatantActive(stranger, true);
    EXPECT_EQ(identifiers(party->activeCombatants()), "Mira");
    // The general lookup finds a member in either list, while the other two look in their own list
    // alone. Harlo, now in reserve, is therefore missing from the active lookup.
    EXPECT_EQ(party->combatantWithIdentifier("Harlo"), harlo);
    EXPECT_EQ(party->activeCombatantWithIdentifier("Harlo"), nullptr);
    EXPECT_EQ(party->reserveCombatantWithIdentifier("Harlo"), harlo);
    EXPECT_EQ(party->combatantWithIdentifier("Stranger"), nullptr);
}

TEST_F(PartyTest, AnIdentifierJoinsOnceAndAReplacedMemberLeavesTheLists) {
    Owned<Party> party(new Party());
    // Held beyond its replacement, as a battle or a script may hold it.
    Combatant* member = addMember(party, "{\"name\": \"Harlo\"}", true);
    // The pointer from the helper is borrowed, so this extra reference is the one that the wrapper
    // below gives back.
    member->retain();
    Owned<Combatant> first(member);
    // An explicit combatantID decides the identifier, so this combatant clashes with Harlo
    // although its name differs.
    Owned<Combatant> twin(combatantFromText("{\"combatantID\": \"Harlo\", \"name\": \"Twin\"}"));
    // Starts at a value that neither answer uses, so the checks prove that the call writes it: 2
    // for an identifier already taken, 0 when the combatant may join.
    u32 reason = 99;
    EXPECT_FALSE(party->canAddCombatant(twin, &reason));
    EXPECT_EQ(reason, 2u);
    Owned<Combatant> mira(combatantFromText("{\"name\": \"Mira\"}"));
    EXPECT_TRUE(party->canAddCombatant(mira, &reason));
    EXPECT_EQ(reason, 0u);
    // Adding does not repeat the question asked above: the newcomer takes the place of the member
    // with the same identifier. The first one was active and the twin joins in reserve, so an
    // active count of 0 shows that the old member left its list.
    party->addCombatant(twin, false);
    EXPECT_EQ(party->allCombatants().count(), 1u);
    EXPECT_EQ(party->activeCombatants().count(), 0u);
    EXPECT_EQ(party->reserveCombatants().count(), 1u);
    EXPECT_EQ(party->combatantWithIdentifier("Harlo"), twin.get());
    // The replaced member no longer belongs to the party, so its link cannot dangle.
    EXPECT_EQ(first->party(), nullptr);
}

TEST_F(PartyTest, SetPartySharesTheInventoryAndAFallenPartyLeavesNoLink) {
    Owned<Combatant> harlo(combatantFromText("{\"name\": \"Harlo\", \"items\": [\"gem\"]}"));
    {
        // The block drops the party's one reference while Harlo is still held outside. His link
        // does not keep the party alive, so the party has to clear it as it goes.
        Owned<Party> party(new Party());
        harlo->setParty(party);
        party->addCombatant(harlo, true);
        // The same object, not a copy: what Harlo picks up is counted in the party's inventory.
        EXPECT_EQ(harlo->items(), party->inventory());
        harlo->addItem(item("herb"));
        EXPECT_EQ(party->inventory()->countOfItem(item("herb")), 1);
    }
    EXPECT_EQ(harlo->party(), nullptr);
}

TEST_F(PartyTest, TheBestCasterHasTheMostMagicPointsAndNeverNone) {
    // The caster with the most points wins, and a tie goes to the member who joined first. An
    // empty name means that nobody can cast.
    struct {
        const char* first;
        const char* second;
        const char* expected;
    } rows[] = {
        {"\"magicPoints\": 12", "\"magicPoints\": 12", "First"},
        {"\"magicPoints\": 4", "\"magicPoints\": 12", "Second"},
        {"\"magicPoints\": 0", "\"magicPoints\": 0", ""},
        // Mute, or the spell unknown: the other one casts.
        {"\"magicPoints\": 30, \"status\": \"mute\"", "\"magicPoints\": 5", "Second"},
        {"\"magicPoints\": 30, \"spells\": []", "\"magicPoints\": 5", "Second"},
        // Too few points for the cost of 4.
        {"\"magicPoints\": 3", "\"magicPoints\": 2", ""},
    };
    for (const auto& row : rows) {
        Owned<Party> party(new Party());
        for (auto member : {std::make_pair("First", row.first), std::make_pair("Second", row.second)}) {
            // A row that does not mention spells gets heal1, so that its points or status decide
            // the outcome. A row that gives its own spell list keeps it, as the one with the empty
            // list must.
            std::string spells = std::string(member.second).find("spells") == std::string::npos
                                     ? ", \"spells\": [\"heal1\"]"
                                     : "";
            addMember(party,
                      std::string("{\"name\": \"") + member.first + "\", \"maximumMagicPoints\": 99, " +
                          member.second + spells + "}",
                      true);
        }
        Combatant* best = party->bestCasterForSpell(spell("heal1"));
        EXPECT_EQ(best ? text(best->identifier()) : std::string(), row.expected) << row.first << " / " << row.second;
    }
    Owned<Party> party(new Party());
    EXPECT_EQ(party->bestCasterForSpell(nullptr), nullptr);
}

TEST_F(PartyTest, AnItemTeachesTheRecipesItNamesOnce) {
    Owned<Party> party(new Party());
    // The party listens to its inventory and learns a recipe when an item naming it arrives. The
    // second sword brings nothing new, and the recipe is listed once.
    party->inventory()->addItem(item("sword"));
    party->inventory()->addItem(item("sword"));
    party->inventory()->addItem(item("potion"));
    EXPECT_EQ(recipeKeys(party->knownCraftingRecipes()), "swordPolish");
    // Adding by hand follows the same rule: a repeat is ignored, and so is null.
    party->addKnownCraftingRecipe(recipe("potion"));
    party->addKnownCraftingRecipe(recipe("potion"));
    party->addKnownCraftingRecipe(nullptr);
    EXPECT_EQ(recipeKeys(party->knownCraftingRecipes()), "swordPolish,potion");
    party->removeKnownCraftingRecipe(recipe("swordPolish"));
    EXPECT_EQ(recipeKeys(party->knownCraftingRecipes()), "potion");
}

TEST_F(PartyTest, CraftingNeedsAKnownRecipeAndEveryIngredientAsOftenAsListed) {
    // A recipe lists an ingredient once per piece needed. The potion takes two herbs and one
    // water, so from three herbs, one water and a gem there remain one herb and the gem. The bell
    // needs nothing, so knowing its recipe is enough. The product does not appear in what is left:
    // craft takes the ingredients and returns the item, and adding it is up to the caller.
    struct {
        const char* recipe;
        bool known;
        std::vector<const char*> held;
        bool craftable;
        const char* product;
        const char* left;
    } rows[] = {
        {"club", true, {"herb"}, false, "", "herbx1"},
        {"bell", true, {}, true, "bell", ""},
        {"bell", false, {}, false, "", ""},
        {"potion", true, {"herb", "water"}, false, "", "herbx1,waterx1"},
        {"potion", true, {"herb", "herb", "herb", "water", "gem"}, true, "potion", "herbx1,gemx1"},
        {"potion", false, {"herb", "herb", "water"}, false, "", "herbx2,waterx1"},
        // An ingredient the item library lacks is never held, so the recipe cannot be made.
        {"bomb", true, {"gem", "pebble", "pebble"}, false, "", "gemx1,pebblex2"},
        {"stick", true, {"herb", "herb"}, false, "", "herbx2"},
        // Craftable, but its product is no item: nothing is made or taken.
        {"swordPolish", true, {"herb"}, true, "", "herbx1"},
    };
    for (const auto& row : rows) {
        Owned<Party> party(new Party());
        for (const char* key : row.held) {
            party->inventory()->addItem(item(key));
        }
        if (row.known) {
            party->addKnownCraftingRecipe(recipe(row.recipe));
        }
        EXPECT_EQ(party->canCraft(recipe(row.recipe)), row.craftable) << row.recipe;
        // Called even where canCraft said no, because craft must refuse by itself: it returns null
        // and the inventory stays as it was.
        Item* made = party->craft(recipe(row.recipe));
        EXPECT_EQ(made ? text(made->key()) : std::string(), row.product) << row.recipe;
        EXPECT_EQ(inventoryOf(party->inventory()), row.left) << row.recipe;
    }
    Owned<Party> party(new Party());
    EXPECT_FALSE(party->canCraft(nullptr));
    EXPECT_EQ(party->craft(nullptr), nullptr);
}

// A recipe's ingredient list comes from a data file: a key that is no string names no item,
// so the recipe cannot be gathered, and nothing the party holds is taken for it.
TEST_F(PartyTest, ARecipeWithAnIngredientKeyThatIsNoStringCannotBeCrafted) {
    const char* lists[] = {
        "[7]",
        "[\"herb\", 7]",
        "[{\"herb\": 1}, \"herb\"]",
        "[\"herb\", [\"herb\"]]",
        "[\"herb\", true]",
    };
    for (const char* list : lists) {
        SCOPED_TRACE(list);
        Owned<KFDictionary> entry(dictionaryFromText(std::string("{\"recipeItemKeys\": ") + list + "}"));
        // The product key names a real item and the recipe is made known below, so neither can be
        // the reason for the refusal. What remains is the ingredient that is no string.
        Owned<CraftingRecipe> odd(new CraftingRecipe(KFString("potion"), entry));
        Owned<Party> party(new Party());
        // Meets the one proper ingredient in these lists. It must still be there afterwards, which
        // shows that nothing is taken before the whole list has been matched.
        party->inventory()->addItem(item("herb"));
        party->addKnownCraftingRecipe(odd);
        EXPECT_FALSE(party->canCraft(odd));
        EXPECT_EQ(party->craft(odd), nullptr);
        EXPECT_EQ(inventoryOf(party->inventory()), "herbx1");
    }
}

TEST_F(PartyTest, ARestoreReadsInTheSavesOrder) {
    // The older item list teaches recipes, the inventory then replaces it with prices for its
    // steal rates, and unknown keys are passed over.
    Owned<Party> party(restoredParty(
        "{\"gold\": 40, \"items\": [\"sword\", \"nothing\", \"herb\"],"
        " \"inventory\": {\"items\": [{\"item\": \"potion\", \"count\": 2, \"stealRate\": 0.9, \"dropRate\": 0.5},"
        "                             {\"item\": \"ghost\", \"count\": 1}]},"
        " \"allCombatants\": {\"Harlo\": {\"name\": \"Harlo\", \"level\": 2}, \"Mira\": {\"name\": \"Mira\"},"
        "                     \"Odd\": 7},"
        " \"activeCombatants\": [\"Mira\", \"Nobody\", \"Mira\", 3],"
        " \"combatant\": {\"name\": \"Older\"}}"));
    EXPECT_EQ(party->gold(), 40u);
    // The sword and the herb of the older list are gone once the inventory is read, but the recipe
    // the sword taught stays known, as the recipe check below shows.
    EXPECT_EQ(inventoryOf(party->inventory()), "potionx2");
    // The saved steal rate of 0.9 gives way to the one from the potion's price, while the saved
    // drop rate is kept.
    EXPECT_FLOAT_EQ(party->inventory()->stealRate(item("potion")), 0.2f);
    EXPECT_FLOAT_EQ(party->inventory()->dropRate(item("potion")), 0.5f);
    EXPECT_EQ(recipeKeys(party->knownCraftingRecipes()), "swordPolish");
    // Mira is entered once though listed twice, and the unknown name and the number are skipped.
    // Harlo is in no active entry and so lands in reserve.
    EXPECT_EQ(identifiers(party->activeCombatants()), "Mira");
    EXPECT_EQ(identifiers(party->reserveCombatants()), "Harlo");
    // Two members: "Odd" is not a dictionary and is passed over, and the older single combatant is
    // not read when members are saved.
    EXPECT_EQ(party->allCombatants().count(), 2u);
    Combatant* harlo = party->combatantWithIdentifier("Harlo");
    ASSERT_NE(harlo, nullptr);
    EXPECT_EQ(harlo->party(), party.get());
    EXPECT_EQ(harlo->items(), party->inventory());
    // Written without experience: what its level needed.
    EXPECT_EQ(harlo->experience(), 10);
}

TEST_F(PartyTest, SavedRecipesReplaceTheKnownOnes) {
    // The sword teaches swordPolish first, then the saved list replaces what is known. Of that
    // list, the unknown key and the number are dropped, which leaves the potion recipe.
    Owned<Party> party(restoredParty("{\"items\": [\"sword\"], \"knownCraftingRecipes\": [\"potion\", \"none\", 4]}"));
    EXPECT_EQ(recipeKeys(party->knownCraftingRecipes()), "potion");
    EXPECT_EQ(inventoryOf(party->inventory()), "swordx1");
}

TEST_F(PartyTest, AnOlderSingleCombatantLeadsWhenNoMembersAreSaved) {
    Owned<Party> party(restoredParty("{\"combatant\": {\"name\": \"Harlo\", \"maximumHitPoints\": 9}}"));
    EXPECT_EQ(identifiers(party->activeCombatants()), "Harlo");
    EXPECT_EQ(party->reserveCombatants().count(), 0u);
    // The save gives a maximum but no current hit points, so the member starts at the full 9.
    EXPECT_EQ(party->combatantWithIdentifier("Harlo")->hitPoints(), 9);
    EXPECT_EQ(party->combatantWithIdentifier("Harlo")->party(), party.get());
}

TEST_F(PartyTest, WithoutAnActiveListEveryMemberIsInReserve) {
    Owned<Party> party(restoredParty("{\"allCombatants\": {\"A\": {\"name\": \"A\"}, \"B\": {\"name\": \"B\"}}}"));
    EXPECT_EQ(party->activeCombatants().count(), 0u);
    // Sorted before comparing, because the members come out of a dictionary.
    EXPECT_EQ(sortedIdentifiers(party->reserveCombatants()), "A,B");
}

TEST_F(PartyTest, MembersSavedUnderKeysOtherThanTheirIdentifiersStayActiveThroughASave) {
    // A hand-made or older save may key a member by anything; the active list names the keys.
    Owned<Party> party(restoredParty("{\"allCombatants\": {\"hero\": {\"name\": \"Harlo\"},"
                                     " \"friend\": {\"name\": \"Mira\"}}, \"activeCombatants\": [\"hero\"]}"));
    ASSERT_EQ(identifiers(party->activeCombatants()), "Harlo");
    // Whatever keys the new save gives its members, its active list must use the same ones.
    // Otherwise Harlo would not be found in that list and would come back in reserve.
    Owned<KFDictionary> saved(new KFDictionary(party->stateDictionary()));
    Owned<Party> copy(new Party());
    copy->restoreState(saved);
    EXPECT_EQ(identifiers(copy->activeCombatants()), "Harlo");
    EXPECT_EQ(identifiers(copy->reserveCombatants()), "Mira");
}

TEST_F(PartyTest, APartyComesBackFromItsSavedForm) {
    Owned<Party> party(new Party());
    party->setGold(777);
    Combatant* harlo = addMember(party,
                                 "{\"name\": \"Harlo\", \"class\": \"Harlo\", \"level\": 2, \"experience\": 12,"
                                 " \"maximumHitPoints\": 40, \"hitPoints\": 31, \"spells\": [\"heal1\"]}",
                                 true);
    addMember(party, "{\"name\": \"Mira\", \"maximumHitPoints\": 20}", false);
    addMember(party, "{\"name\": \"Bo\"}", true);
    party->inventory()->addItem(item("sword"));
    party->inventory()->addItem(item("potion"));
    party->inventory()->addItem(item("potion"));
    // Equipping moves the sword from the shared inventory to Harlo, so the save has it as his
    // weapon and the restored inventory holds just the two potions.
    harlo->equip(item("sword"));
    Owned<KFDictionary> saved(new KFDictionary(party->stateDictionary()));
    KFDictionary* members = dynamic_cast<KFDictionary*>(saved->objectForKey("allCombatants"));
    ASSERT_NE(members, nullptr);
    for (const char* key : {"Harlo", "Mira", "Bo"}) {
        KFDictionary* member = dynamic_cast<KFDictionary*>(members->objectForKey(key));
        ASSERT_NE(member, nullptr) << key;
        // A member's entry must leave these out. Items in particular belong to the party's
        // inventory, which is saved in one place for all members.
        for (const char* never : {"items", "magicImmunity", "inescapable", "battleCommands"}) {
            EXPECT_EQ(member->objectForKey(never), nullptr) << key << " wrote " << never;
        }
    }

    Owned<Party> copy(new Party());
    copy->restoreState(saved);
    EXPECT_EQ(copy->gold(), 777u);
    // Active members come back in the order they joined, with Mira, who joined between them, in
    // reserve.
    EXPECT_EQ(identifiers(copy->activeCombatants()), "Harlo,Bo");
    EXPECT_EQ(identifiers(copy->reserveCombatants()), "Mira");
    EXPECT_EQ(inventoryOf(copy->inventory()), "potionx2");
    // Still known although the restored inventory no longer lists the sword that taught it.
    EXPECT_EQ(recipeKeys(copy->knownCraftingRecipes()), "swordPolish");
    Combatant* again = copy->combatantWithIdentifier("Harlo");
    EXPECT_EQ(again->weapon(), item("sword"));
    EXPECT_EQ(again->experience(), 12);
    EXPECT_EQ(again->hitPoints(), 31);
    EXPECT_EQ(again->spells()->count(), 1u);
    Owned<KFDictionary> resaved(new KFDictionary(copy->stateDictionary()));
    // Saving the copy again must give the same active list, in the same order.
    EXPECT_EQ(describe(*resaved->objectForKey("activeCombatants")), describe(*saved->objectForKey("activeCombatants")));
    // Prices set the party's steal rates on every restore.
    EXPECT_FLOAT_EQ(copy->inventory()->stealRate(item("potion")), 0.2f);
}

namespace {

// A monster as a battle or a script brings it, every number well inside what a member holds.
const char* const kNewcomer = R"({"name": "Imp", "combatantID": "imp", "level": 5, "experience": 40,
    "maximumHitPoints": 50, "hitPoints": 40, "maximumMagicPoints": 20, "magicPoints": 10, "strength": 10,
    "agility": 10, "intelligence": 10, "vitality": 10, "luck": 10, "experienceReward": 5, "goldReward": 5})";

// The party's saved form, read back with the reader's own rule: the first damaged part, or "".
std::string damagedPartOfSavedParty(const Party* party) {
    KFDictionary state = party->stateDictionary();
    return text(Party::damagedPart(&state));
}

// What the member's number is once held: the nearest its saved field takes.
double heldValue(const SavedField& field, double value, const KFDictionary& state) {
    // The value is first brought between the fixed ends of its field. If atMost names another
    // field that was written, that field's number is a further cap: with 50 written there and a
    // higher fixed end, 2147483647 becomes 50. If that field is absent, the fixed ends alone
    // decide.
    double held = std::min(std::max(value, field.lowest), field.highest);
    if (field.atMost && state.objectForKey(field.atMost)) {
        held = std::min(held, (double)state.intForKey(field.atMost));
    }
    return held;
}

} // namespace

// Every way a member joins the party, with each number of the member table (read from the table
// the save's reader checks, so a new field is covered unlisted) at either end of what a live
// combatant holds: the member is held within what its save holds where it joins, and the party's
// saved form passes the reader and reads back as written.
TEST_F(PartyTest, EveryWayAMemberJoinsHoldsEachNumberWithinWhatItsSaveHolds) {
    // One route into the party. The join function borrows the entry and must leave the party as
    // the owner of the new member.
    struct Way {
        const char* name;
        std::function<void(Party*, KFDictionary*)> join;
        // Whether the way keeps every number as near as the save allows (a capture also takes
        // hit points down to its own cap).
        bool nearest;
    };
    const Way ways[] = {
        {"captured in battle",
         [](Party* party, KFDictionary* entry) {
             Combatant* monster = new Combatant();
             monster->restoreState(entry);
             // Works on the numbers just restored, so it has to follow restoreState. It lowers hit
             // points further than the save demands, and this way is therefore marked as not the
             // nearest.
             monster->prepareCapturedMonster();
             monster->setParty(party);
             party->addCombatant(monster, true);
             monster->release();
         },
         false},
        {"added without its link",
         [](Party* party, KFDictionary* entry) {
             Combatant* member = new Combatant();
             member->restoreState(entry);
             // No setParty comes before this, so the numbers must be brought within bounds by the
             // joining itself.
             party->addCombatant(member, true);
             member->release();
         },
         true},
        {"read from a save no one judged (the attract demo's)",
         [](Party* party, KFDictionary* entry) {
             // The active list already names imp, while the members are empty until the entry is
             // put in under that same key. Without the matching key the newcomer would be read
             // into the reserve.
             Owned<KFDictionary> saved(dictionaryFromText(R"({"activeCombatants": ["imp"], "allCombatants": {}})"));
             static_cast<KFDictionary*>(saved->objectForKey("allCombatants"))->setObjectForKey(entry, KFString("imp"));
             // Nothing checks this save beforehand, so the restore has to bring the numbers within
             // bounds instead of relying on a judged file.
             party->restoreState(saved);
         },
         true},
    };
    SavedFieldTable table = savedFieldsOf(SavedFormMember);
    u32 tried = 0;
    for (const Way& way : ways) {
        for (u32 i = 0; i < table.count; i++) {
            const SavedField& field = table.fields[i];
            // Both extremes are numbers, so they are tried on integer fields alone.
            if (field.kind != SavedInteger) {
                continue;
            }
            // The two ends of a signed 32-bit number, which is what a live combatant can hold. A
            // double holds both exactly.
            for (double extreme : {2147483647.0, -2147483648.0}) {
                SCOPED_TRACE(std::string(way.name) + ": " + field.key + " = " + std::to_string(extreme));
                tried++;
                // Read afresh for each try, so that one field is extreme while the others keep
                // their ordinary values.
                Owned<KFDictionary> entry(dictionaryFromText(kNewcomer));
                KFNumber* number = new KFNumber(extreme);
                entry->setObjectForKey(number, KFString(field.key));
                // The dictionary keeps its own reference, so the one from new is given back here.
                number->release();
                Owned<Party> party(new Party());
                way.join(party, entry);
                Combatant* member = party->combatantWithIdentifier("imp");
                ASSERT_NE(member, nullptr);
                EXPECT_EQ(damagedPartOfSavedParty(party), "");
                KFDictionary written = member->stateDictionary();
                KFObject* value = written.objectForKey(field.key);
                // A field the save does not write has no value to compare. A capture is left out
                // as well, because its own cap may go below the nearest allowed number.
                if (value && way.nearest) {
                    // Compared against the written state, not the original entry, because the
                    // field that serves as a cap may itself have been changed by the extreme.
                    EXPECT_EQ(value->doubleValue(), heldValue(field, extreme, written));
                }
                // Read back whole: the same member again.
                KFDictionary saved = party->stateDictionary();
                Owned<Party> again(new Party());
                again->restoreState(&saved);
                Combatant* back = again->combatantWithIdentifier("imp");
                ASSERT_NE(back, nullptr);
                KFDictionary rewritten = back->stateDictionary();
                // The whole member is compared as text, so bringing numbers within bounds a second
                // time must change nothing, in the field tried or in the others.
                EXPECT_EQ(text(rewritten.description()), text(written.description()));
            }
        }
    }
    // Three ways, two extremes and at least 13 integer fields make 78 tries. Without this check an
    // empty table would let the test pass having tried nothing.
    EXPECT_GE(tried, 3u * 2u * 13u);
}

// A member grows within what its save holds: a gain below 0 leaves no negative experience, no
// level past the last a save holds is reached whatever the table lists, and no statistic or
// maximum grows past its end. An enemy, never saved, keeps what its file gives.
TEST_F(PartyTest, AMemberGrowsOnlyWithinWhatItsSaveHolds) {
    // Each row gives one gain and what must come of it. The Sage goes from 98 to 99 and stops
    // there, with no next level though 1000 points are held. The Yeti reaches level 3 with exactly
    // the 2147483646 points it needs; its boosts of 200 strength and 5000 hit points, on top of 90
    // and 900, must be cut to the limits.
    struct {
        const char* name;
        const char* member;
        s32 gain;
        // The draws of the levels it grows.
        int draws;
        s32 level;
        s32 experience;
        bool nextLevel;
    } rows[] = {
        {"a gain below 0", R"({"name": "Harlo", "class": "Harlo", "maximumHitPoints": 30, "experience": 12})",
         -2147483647 - 1, 0, 1, 0, true},
        {"a table past the last level", R"({"name": "Sage", "class": "Elder", "level": 98, "experience": 0,
                                           "maximumHitPoints": 30})",
         1000, 6, 99, 1000, false},
        {"boosts past every end", R"({"name": "Yeti", "class": "Summit", "level": 2, "experience": 0,
                                     "strength": 90, "maximumHitPoints": 900})",
         2147483646, 6, 3, 2147483646, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Owned<Party> party(new Party());
        Combatant* member = addMember(party, row.member, true);
        for (int i = 0; i < row.draws; i++) {
            // Growth draws random numbers, so they are queued before the gain. Both rows that grow
            // do so by one level, and queue six draws for it.
            mRandom->push(1);
        }
        member->addExperience(row.gain);
        EXPECT_EQ(member->level(), row.level);
        EXPECT_EQ(member->experience(), row.experience);
        EXPECT_EQ(member->hasNextLevel(), row.nextLevel);
        // These two are checked as limits rather than exact values; the saved form below must then
        // pass the reader with them.
        EXPECT_LE(member->baseStrength(), Combatant::kMaximumStatistic);
        EXPECT_LE(member->maximumHitPoints(), Combatant::kMaximumPoints);
        EXPECT_EQ(damagedPartOfSavedParty(party), "");
    }
    Owned<Combatant> enemy(combatantFromText(R"({"name": "Harlo", "class": "Harlo", "maximumHitPoints": 3000,
                                                 "experience": 12})"));
    // This combatant belongs to no party, so the bounds of a save do not apply: 12 - 100 gives -88
    // and stays negative, and the maximum of 3000 is left as its file gives it.
    enemy->addExperience(-100);
    EXPECT_EQ(enemy->experience(), -88);
    EXPECT_EQ(enemy->maximumHitPoints(), 3000);
}
