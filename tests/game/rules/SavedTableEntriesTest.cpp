// What a save names that the tables lack (an item, a spell or a recipe renamed or removed in a
// later version, or a table that gave nothing) stays in the saves written after it, as it was
// read, and comes back whole once the tables have it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/rules/Combatant.h"
#include "game/rules/CraftingLibrary.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Party.h"
#include "game/rules/SavedFields.h"
#include "game/rules/SpellLibrary.h"
#include "support/RulesTestSupport.h"

using rulestest::dictionaryFromText;
using rulestest::fixturePath;
using rulestest::RulesTest;
using rulestest::text;

namespace savedentries {

// Every leaf of a saved state as "path=value", lists taken as bags (their order is the party's,
// not the player's). Steal rates are left out: each load works them out from the prices.
void collectLeaves(const KFObject* value, const std::string& path, std::vector<std::string>* leaves) {
    if (const KFDictionary* dictionary = dynamic_cast<const KFDictionary*>(value)) {
        KFArray keys = dictionary->allKeys();
        for (u32 i = 0; i < keys.count(); i++) {
            std::string key = text(keys.objectAtIndex(i)->description());
            if (key != "stealRate") {
                collectLeaves(dictionary->objectForKey(keys.objectAtIndex(i)), path + "." + key, leaves);
            }
        }
    } else if (const KFArray* list = dynamic_cast<const KFArray*>(value)) {
        std::vector<std::string> elements;
        for (u32 i = 0; i < list->count(); i++) {
            std::vector<std::string> inner;
            collectLeaves(list->objectAtIndex(i), "", &inner);
            std::sort(inner.begin(), inner.end());
            std::string joined;
            for (const std::string& leaf : inner) {
                joined += leaf + ";";
            }
            elements.push_back(joined);
        }
        std::sort(elements.begin(), elements.end());
        for (const std::string& element : elements) {
            leaves->push_back(path + "[]" + element);
        }
    } else {
        leaves->push_back(path + "=" + text(value->description()));
    }
}

std::vector<std::string> leavesOf(const KFDictionary& state) {
    std::vector<std::string> leaves;
    collectLeaves(&state, "", &leaves);
    std::sort(leaves.begin(), leaves.end());
    return leaves;
}

// Every text a state holds, wherever it lies: the keys of items, spells and recipes among them.
void collectTexts(const KFObject* value, std::set<std::string>* texts) {
    if (const KFDictionary* dictionary = dynamic_cast<const KFDictionary*>(value)) {
        KFArray keys = dictionary->allKeys();
        for (u32 i = 0; i < keys.count(); i++) {
            collectTexts(dictionary->objectForKey(keys.objectAtIndex(i)), texts);
        }
    } else if (const KFArray* list = dynamic_cast<const KFArray*>(value)) {
        for (u32 i = 0; i < list->count(); i++) {
            collectTexts(list->objectAtIndex(i), texts);
        }
    } else if (value->objectType() == KFObjectTypeString) {
        texts->insert(text(value->description()));
    }
}

// The party a new game object makes of the state, written again: a restart's load and save.
KFDictionary loadAndSave(KFDictionary* state) {
    Party* party = new Party();
    party->restoreState(state);
    KFDictionary written = party->stateDictionary();
    party->release();
    return written;
}

// The fixture's tables, or tables that lack everything (a later version without these
// entries, or tables that gave nothing).
void useTables(bool full) {
    std::string none = "";
    ItemLibrary* items = new ItemLibrary(full ? fixturePath("ItemLibrary.plist").c_str() : none.c_str());
    SpellLibrary* spells = new SpellLibrary(full ? fixturePath("SpellLibrary.plist").c_str() : none.c_str());
    CraftingLibrary* recipes =
        new CraftingLibrary(full ? fixturePath("CraftingLibrary.plist").c_str() : none.c_str());
    ItemLibrary::setSharedLibrary(items);
    SpellLibrary::setSharedLibrary(spells);
    CraftingLibrary::setSharedLibrary(recipes);
    items->release();
    spells->release();
    recipes->release();
}

const char* const kMember = R"("name": "Harlo", "class": "Harlo", "level": 1, "maximumHitPoints": 30,
    "hitPoints": 30, "weapon": "axe", "armor": "robe", "shield": "buckler", "helmet": "cap",
    "spells": ["heal1", "bolt", "revive"])";

} // namespace savedentries

typedef RulesTest SavedTableEntriesTest;

// Each saved field that names an entry of a table (the bag in either saved form, the pieces worn
// in every slot, the spells known, the recipes known): saved by a game whose tables lack them,
// every key is still in the save, and loaded by a game whose tables have them again, the save
// reads as the one before.
TEST_F(SavedTableEntriesTest, EntriesTheTablesLackStayInTheSaveAndComeBackWholeWithTheTables) {
    using namespace savedentries;
    struct Row {
        const char* name;
        std::string save;
    } rows[] = {
        {"the saved form", std::string(R"({"gold": 50,
            "inventory": {"items": [{"item": "potion", "count": 2}, {"item": "sword", "count": 1, "dropRate": 0.5}]},
            "knownCraftingRecipes": ["potion", "swordPolish"],
            "allCombatants": {"Harlo": {)") +
                               kMember + R"(}}, "activeCombatants": ["Harlo"]})"},
        {"the older form", std::string(R"({"gold": 5, "items": ["potion", "potion", "herb"],
            "knownCraftingRecipes": ["swordPolish"], "combatant": {)") +
                               kMember + "}}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KFDictionary* save = dictionaryFromText(row.save);
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(Party::isRestorableState(save)) << text(Party::damagedPart(save));
        useTables(true);
        KFDictionary whole = loadAndSave(save);
        useTables(false);
        KFDictionary without = loadAndSave(&whole);
        useTables(true);
        KFDictionary back = loadAndSave(&without);
        save->release();

        std::set<std::string> held;
        std::set<std::string> kept;
        collectTexts(&whole, &held);
        collectTexts(&without, &kept);
        for (const char* key :
             {"potion", "axe", "robe", "buckler", "cap", "heal1", "bolt", "revive", "swordPolish"}) {
            EXPECT_EQ(held.count(key), 1u) << key << " is not in the save the full tables wrote";
        }
        for (const std::string& key : held) {
            EXPECT_EQ(kept.count(key), 1u) << key << " was lost by the save written without the tables";
        }
        EXPECT_TRUE(Party::isRestorableState(&without)) << text(Party::damagedPart(&without));
        EXPECT_EQ(leavesOf(back), leavesOf(whole));
    }
}

// The saved forms' field tables hold every field above: a field that names a table's entries and
// is added to a form without a row here fails, so that its keeping is decided, not forgotten.
TEST_F(SavedTableEntriesTest, EveryFieldThatNamesATablesEntriesIsOneTheRowAboveCovers) {
    const std::set<std::string> covered = {
        "items", "inventory", "knownCraftingRecipes", "weapon", "armor", "shield", "helmet", "spells"};
    // Fields of texts or lists that name no table's entry: names, pictures, sounds, the marching
    // order, an enemy's battle lines and its capture names.
    const std::set<std::string> namesNoEntry = {"map",
                                                "entrance",
                                                "quests",
                                                "introText",
                                                "respawnMap",
                                                "respawnMessage",
                                                "activeCombatants",
                                                "combatantID",
                                                "name",
                                                "displayName",
                                                "class",
                                                "actor",
                                                "criticalEffectName",
                                                "introductionText",
                                                "groupIntroductionText",
                                                "defeatText",
                                                "battleMusic",
                                                "portrait",
                                                "magicMenuTitle",
                                                "battleCommands",
                                                "captureNames",
                                                "strongVersus",
                                                "weakVersus",
                                                "status"};
    for (u32 form :
         {SavedFormGame, SavedFormParty, SavedFormInventoryEntry, SavedFormMember, SavedFormLootEntry}) {
        SavedFieldTable table = savedFieldsOf(form);
        for (u32 i = 0; i < table.count; i++) {
            const SavedField& field = table.fields[i];
            bool names = field.kind == SavedString || field.kind == SavedStringList ||
                         field.kind == SavedList || field.kind == SavedFlags;
            if (names && form != SavedFormInventoryEntry && form != SavedFormLootEntry) {
                EXPECT_TRUE(covered.count(field.key) || namesNoEntry.count(field.key))
                    << field.key << ": does it name an item, a spell or a recipe?";
            }
        }
    }
}

// A piece put on where the save named one the item table lacks does not make that one vanish:
// it goes to the bag, as it was read, and is there once the table has it again.
TEST_F(SavedTableEntriesTest, APiecePutOnOverOneTheTableLacksSendsThatOneToTheBag) {
    using namespace savedentries;
    KFDictionary* save = dictionaryFromText(std::string(R"({"gold": 0, "inventory": {"items": []},
        "allCombatants": {"Harlo": {)") + kMember +
                                            R"(}}, "activeCombatants": ["Harlo"]})");
    ASSERT_NE(save, nullptr);
    // Loaded by a version whose tables lack the pieces Harlo wears.
    useTables(false);
    Party* party = new Party();
    party->restoreState(save);
    save->release();
    Combatant* harlo = static_cast<Combatant*>(party->activeCombatants().objectAtIndex(0));
    EXPECT_EQ(harlo->weapon(), nullptr) << "a piece the table lacks is not worn in play";
    // A sword the player finds and puts on.
    useTables(true);
    Item* sword = ItemLibrary::sharedLibrary()->itemForKey("sword");
    ASSERT_TRUE(party->inventory()->addItem(sword));
    ASSERT_TRUE(harlo->equip(sword));
    KFDictionary written = party->stateDictionary();
    party->release();
    std::vector<std::string> leaves = leavesOf(loadAndSave(&written));
    EXPECT_EQ(std::count(leaves.begin(), leaves.end(), ".allCombatants.Harlo.weapon=sword"), 1)
        << testing::PrintToString(leaves);
    EXPECT_EQ(std::count(leaves.begin(), leaves.end(), ".inventory.items[].count=1;.item=axe;"), 1)
        << testing::PrintToString(leaves);
    EXPECT_EQ(std::count(leaves.begin(), leaves.end(), ".allCombatants.Harlo.armor=robe"), 1)
        << "the pieces not replaced are still worn";
}
