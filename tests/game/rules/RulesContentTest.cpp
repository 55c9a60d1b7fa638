// The game's own rule data: every name the item, spell and enemy files use resolves, and every
// key an item may carry appears in the item library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "foundation/KFPropertyList.h"
#include "graphics/KGImageDecoder.h"
#include "game/rules/Combatant.h"
#include "game/rules/CraftingLibrary.h"
#include "game/rules/CraftingRecipe.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/LevelUpResult.h"
#include "game/rules/Levels.h"
#include "game/rules/Party.h"
#include "game/rules/Spell.h"
#include "game/rules/SpellLibrary.h"
#include "support/ContainerTestSupport.h"
#include "support/FileTestSupport.h"
#include "support/RulesTestSupport.h"

using rulestest::Owned;
using rulestest::text;

namespace {

// Builds a path under the source tree from KVX_SOURCE_DIR, which the build must define as a
// string. The result is a temporary, so a c_str() taken from it lasts only until the end of the
// calling expression, long enough for the loads here.
std::string resourcePath(const std::string& name) {
    return std::string(KVX_SOURCE_DIR) + "/resources/game/" + name;
}

// The keys passed to setStory in the last test. That test also compares the lists in
// DefaultSaves.plist with these two names written out, so a new story has to be added in both
// places.
const char* const kStories[] = {"Harlo1", "Pelkins1"};

// Each name serves twice: "Slime" gives the file EnemySlime.plist and the identifier EnemySlime
// that the loaded enemy must report. An enemy file whose name is not added here is not tested.
const char* const kEnemies[] = {"Slime", "Bat", "Wolf", "Skeleton", "LanternWraith"};

// Runs each test against the shipped data, not fixture tables, by making the game's files the
// shared libraries before the test and clearing them after it.
class RulesContentTest : public ::testing::Test {
protected:
    // Spells are set first, then the items that name spells, then the recipes that name items, so
    // a library is in place before the ones that refer to it. Each release drops only this
    // function's reference; the shared slot must hold its own, since the tests use the libraries
    // afterwards.
    void SetUp() override {
        SpellLibrary* spells = new SpellLibrary(resourcePath("SpellLibrary.plist").c_str());
        SpellLibrary::setSharedLibrary(spells);
        spells->release();
        ItemLibrary* items = new ItemLibrary(resourcePath("ItemLibrary.plist").c_str());
        ItemLibrary::setSharedLibrary(items);
        items->release();
        CraftingLibrary* recipes = new CraftingLibrary(resourcePath("CraftingLibrary.plist").c_str());
        CraftingLibrary::setSharedLibrary(recipes);
        recipes->release();
        Levels::setLevelsFile(resourcePath("Levels.plist").c_str());
    }
    // Clears in the reverse order of SetUp. The shared libraries outlive the fixture object, so
    // without this the game's data would still be set when a later test runs.
    void TearDown() override {
        Levels::setLevelsFile("");
        CraftingLibrary::setSharedLibrary(nullptr);
        ItemLibrary::setSharedLibrary(nullptr);
        SpellLibrary::setSharedLibrary(nullptr);
    }
    // Gives a pointer the library owns: callers do not release it, and must not use it after
    // TearDown. The tests take a null result to mean that the key does not resolve.
    Item* item(const char* key) { return ItemLibrary::sharedLibrary()->itemForKey(key); }
    Spell* spell(const char* key) { return SpellLibrary::sharedLibrary()->spellForKey(key); }
};

} // namespace

// Reads the raw property list beside the loaded library, because the library alone cannot show an
// entry that was lost in loading or a spell name that led nowhere.
TEST_F(RulesContentTest, EveryItemLoadsAndItsSpellExists) {
    Owned<KFDictionary> file(dictionaryWithPropertyListFile(resourcePath("ItemLibrary.plist").c_str(), false));
    ASSERT_NE(file.get(), nullptr);
    // An entry dropped while loading would leave the library with fewer items than the file has
    // keys.
    EXPECT_EQ(ItemLibrary::sharedLibrary()->count(), file->count());
    std::set<std::string> keysUsed;
    KFArray keys = file->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFDictionary* entry = dynamic_cast<KFDictionary*>(file->objectForKey(keys.objectAtIndex(i)));
        ASSERT_NE(entry, nullptr);
        KFArray entryKeys = entry->allKeys();
        for (u32 k = 0; k < entryKeys.count(); k++) {
            keysUsed.insert(text(entryKeys.objectAtIndex(k)->description()));
        }
        // The raw entry says that a spell is named and the loaded item says whether it was found,
        // so a misspelt spell key shows up as a null spell.
        if (entry->objectForKey("castSpellWhenUsed")) {
            EXPECT_NE(item(text(keys.objectAtIndex(i)->description()).c_str())->spell(), nullptr)
                << describe(*keys.objectAtIndex(i));
        }
    }
    // The set holds a key once however many items carry it, so the count is 1 or 0. Removing the
    // last item with, say, "projectile" fails here, because the game's data would no longer
    // exercise that key.
    for (const char* key : {"name", "description", "type", "attackPower", "defense", "magicDefense", "criticalRate",
                            "strength", "vitality", "agility", "intelligence", "luck", "strongVersus", "weakVersus",
                            "status", "statusRate", "castSpellWhenUsed", "buyPrice", "sellPrice", "equippableBy",
                            "attackSoundEffectNames", "defendSoundEffectNames", "recipes", "projectile"}) {
        EXPECT_EQ(keysUsed.count(key), 1u) << key << " is used by no item";
    }
}

TEST_F(RulesContentTest, ItemsTheGameNamesExist) {
    for (const char* key : {"stick", "talisman", "pirateSoda", "crafting_replicator", "captureNet2", "jailKey",
                            "potion", "antidote", "sword", "armor", "shield", "helmet"}) {
        EXPECT_NE(item(key), nullptr) << key;
    }
    EXPECT_EQ(item("jailKey")->type(), ItemTypeOther);
    // Only the start of the spell's key is compared, so the net may move to another capture spell
    // without failing, but not to a spell of another kind.
    EXPECT_TRUE(item("captureNet2")->spell()->key().hasPrefix("capture"));
    EXPECT_TRUE(item("captureNet2")->targetsEnemies());
    // This combatant is made from a name alone, so the basic pieces must be wearable without the
    // state giving a class or a level.
    Owned<Combatant> harlo(rulestest::combatantFromText("{\"name\": \"Harlo\"}"));
    for (const char* key : {"sword", "armor", "shield", "helmet"}) {
        EXPECT_TRUE(harlo->canEquip(item(key))) << key;
    }
}

TEST_F(RulesContentTest, SpellsTheGameNamesExist) {
    for (const char* key : {"heal1", "heal2", "heal3", "ninja_heal", "antidote", "exit", "warp", "focus",
                            "breakFocus", "sacrifice", "thief_steal", "captureNet2"}) {
        EXPECT_NE(spell(key), nullptr) << key;
    }
    Owned<KFDictionary> file(dictionaryWithPropertyListFile(resourcePath("SpellLibrary.plist").c_str(), false));
    KFArray keys = file->allKeys();
    // Each flag is gathered over the whole library: one spell of each sort is enough, and a single
    // spell may set several of them.
    bool group = false, counter = false, elementalStatus = false, magicHeal = false;
    for (u32 i = 0; i < keys.count(); i++) {
        Spell* each = spell(text(keys.objectAtIndex(i)->description()).c_str());
        ASSERT_NE(each, nullptr);
        if (each->type() & SpellTypeAttacking) {
            EXPECT_GT(each->animation().length(), 0u) << text(each->key());
            // Both parts must hold for the same attacking spell. One spell with an affinity and
            // another with a status do not add up to an elemental status spell.
            elementalStatus |= each->affinity() != 0 && each->status() != 0;
        }
        group |= each->attackAll();
        counter |= each->counterAttackRate() > 0.0f;
        magicHeal |= (each->type() & SpellTypeMagicHealing) != 0;
    }
    EXPECT_TRUE(group && counter && elementalStatus && magicHeal);
}

TEST_F(RulesContentTest, EveryEnemyLoadsWithItsLootSpellsAndCommands) {
    for (const char* name : kEnemies) {
        std::string path = resourcePath(std::string("Enemy") + name + ".plist");
        Owned<KFDictionary> file(dictionaryWithPropertyListFile(path.c_str(), false));
        ASSERT_NE(file.get(), nullptr) << path;
        Owned<Combatant> enemy(new Combatant(path.c_str()));
        EXPECT_EQ(text(enemy->identifier()), std::string("Enemy") + name);
        EXPECT_GT(enemy->maximumHitPoints(), 0) << name;
        EXPECT_GT(enemy->portrait().length(), 0u) << name;
        // The text must still contain the placeholder itself, not a name already filled in.
        EXPECT_TRUE(enemy->introductionText().containsString("$sourceName")) << name;
        KFArray* items = dynamic_cast<KFArray*>(file->objectForKey("items"));
        ASSERT_NE(items, nullptr) << name;
        ASSERT_NE(enemy->items(), nullptr);
        // The loaded list is compared with the raw one by length: a file naming three items of
        // which one is unknown would give two against three.
        EXPECT_EQ(enemy->items()->count(), items->count()) << name << ": an item key does not resolve";
        KFArray* spells = dynamic_cast<KFArray*>(file->objectForKey("spells"));
        // An enemy file may leave out "spells". The expected count is then 0, and the enemy must
        // still give an empty list, not null, since the list is used without a check.
        EXPECT_EQ(enemy->spells()->count(), spells ? spells->count() : 0u) << name;
        ASSERT_NE(enemy->battleCommands(), nullptr) << name;
        // The first command has to be a plain fight, so the order of the commands in an enemy file
        // matters as well as their presence.
        KFDictionary* first = dynamic_cast<KFDictionary*>(enemy->battleCommands()->objectAtIndex(0));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(text(first->objectForKey("action")->description()), "fight");
    }
    Owned<Combatant> boss(new Combatant(resourcePath("EnemyLanternWraith.plist").c_str()));
    EXPECT_TRUE(boss->isInescapable());
}

TEST_F(RulesContentTest, TheEnemiesUseEveryActionAndRewardAndAnyANetCatchesWalksAsItself) {
    std::set<std::string> actions;
    int dropping = 0;
    for (const char* name : kEnemies) {
        SCOPED_TRACE(name);
        Owned<Combatant> enemy(new Combatant(resourcePath(std::string("Enemy") + name + ".plist").c_str()));
        KFArray* commands = enemy->battleCommands();
        ASSERT_NE(commands, nullptr);
        for (u32 i = 0; i < commands->count(); i++) {
            KFDictionary* command = dynamic_cast<KFDictionary*>(commands->objectAtIndex(i));
            ASSERT_NE(command, nullptr);
            std::string action = text(command->objectForKey("action")->description());
            actions.insert(action);
            // A command's other keys depend on its action: "cast" must name a known spell and
            // "use" a known item. The remaining actions are only collected for the comparison
            // after the loop.
            if (action == "cast") {
                EXPECT_NE(spell(text(command->objectForKey("spell")->description()).c_str()), nullptr);
            } else if (action == "use") {
                EXPECT_NE(item(text(command->objectForKey("item")->description()).c_str()), nullptr);
            }
        }
        EXPECT_GT(enemy->experienceReward(), 0);
        EXPECT_GT(enemy->goldReward(), 0);
        Owned<KFDictionary> file(dictionaryWithPropertyListFile(
            resourcePath(std::string("Enemy") + name + ".plist").c_str(), false));
        KFArray* items = dynamic_cast<KFArray*>(file->objectForKey("items"));
        bool drops = false;
        // An enemy counts once however many of its items can drop. An entry that is not a
        // dictionary, or that has no dropRate or a rate of 0, adds nothing.
        for (u32 i = 0; items && i < items->count(); i++) {
            KFDictionary* entry = dynamic_cast<KFDictionary*>(items->objectAtIndex(i));
            KFObject* rate = entry ? entry->objectForKey("dropRate") : nullptr;
            drops |= rate && rate->doubleValue() > 0.0;
        }
        dropping += drops ? 1 : 0;
        // Every enemy a net can catch (any that can be escaped) has names to take and a sprite
        // of its own to walk with.
        if (!enemy->isInescapable()) {
            EXPECT_GT(enemy->captureNames().count(), 0u);
            EXPECT_TRUE(pathExists(resourcePath(text(enemy->actor()) + ".ksprite"))) << text(enemy->actor());
        }
    }
    // The sets must be equal, so this fails both when the last use of an action is removed and
    // when an enemy uses an action not listed here.
    EXPECT_EQ(actions, (std::set<std::string>{"callScript", "cast", "defend", "fight", "run", "text", "use"}));
    EXPECT_GE(dropping, 2);
}

TEST_F(RulesContentTest, TheLeadersFirstLevelTakesSeveralWorldMapBattlesAndTeachesASpell) {
    Owned<GameVariables> variables(new GameVariables(resourcePath("DefaultSaves.plist").c_str()));
    // The story has to be chosen before defaultSaveForStory is asked for its save.
    variables->setStory("Harlo1");
    KFDictionary* saved = dynamic_cast<KFDictionary*>(variables->defaultSaveForStory()->objectForKey("party"));
    ASSERT_NE(saved, nullptr);
    // The world map's enemies, each fought alone, their experience shared by the whole party.
    for (const char* name : {"Slime", "Bat", "Wolf"}) {
        SCOPED_TRACE(name);
        // A new party for each enemy puts the leader back at the saved start, so experience from
        // one enemy's battles does not count towards the next.
        Owned<Party> party(new Party());
        party->restoreState(saved);
        Combatant* leader = static_cast<Combatant*>(party->activeCombatants().objectAtIndex(0));
        Owned<Combatant> enemy(new Combatant(resourcePath(std::string("Enemy") + name + ".plist").c_str()));
        // Whole division drops the remainder: a reward of 10 shared by 3 gives 3 each.
        s32 share = enemy->experienceReward() / (s32)party->activeCombatants().count();
        int battles = 0;
        bool learned = false;
        // The limit of 100 ends the loop even when the share is 0 and the level never rises. The
        // loop stops at the battle that changes the level, so "learned" keeps the answer of that
        // battle alone, the one that must teach the spell.
        while (leader->level() == 1 && battles < 100) {
            learned = leader->addExperience(share).learnedSpells.count() > 0;
            battles++;
        }
        // Exactly 2: a reward large enough to skip a level in one battle fails as well.
        EXPECT_EQ(leader->level(), 2);
        EXPECT_GE(battles, 2);
        EXPECT_LE(battles, 12);
        EXPECT_TRUE(learned);
    }
}

TEST_F(RulesContentTest, TextboxImagesOfEveryHealthDecodeInTheirColours) {
    // The colour that dominates the middle of each image: the poison set is green, the danger
    // set red, the plain buttons blue.
    enum Dominant { Red, Green, Blue };
    struct {
        const char* name;
        u32 width;
        u32 height;
        Dominant dominant;
    } rows[] = {
        {"TextboxPoison.png", 224, 48, Green}, {"TextboxDanger.png", 224, 48, Red},
        {"HeaderPoison.png", 80, 16, Green}, {"HeaderDanger.png", 80, 16, Red},
        {"NextButtonNormal.png", 12, 12, Blue}, {"NextButtonPoison.png", 12, 12, Green},
        {"NextButtonDanger.png", 12, 12, Red}, {"PreviousButtonNormal.png", 12, 12, Blue},
        {"PreviousButtonPoison.png", 12, 12, Green}, {"PreviousButtonDanger.png", 12, 12, Red},
    };
    for (const auto& row : rows) {
        KGImageDecoder::Image image = {};
        ASSERT_NE(KGImageDecoder::loadImageFile(resourcePath(row.name).c_str(), &image), 0u) << row.name;
        EXPECT_EQ(image.imageWidth, row.width) << row.name;
        EXPECT_EQ(image.imageHeight, row.height) << row.name;
        // Rows are bufferWidth pixels apart, which need not equal the image's width, and a pixel
        // takes 4 bytes. For a 224 by 48 image in a buffer 256 wide, the middle is (24 * 256 +
        // 112) * 4 = byte 25024.
        const u8* middle = image.pixels + ((row.height / 2) * image.bufferWidth + row.width / 2) * 4;
        // The pixel must be nearly opaque, or its colour would say little about what is seen on
        // screen.
        EXPECT_GT(middle[3], 200) << row.name;
        // The index of the largest of the first three bytes matches the order of Dominant. On a
        // tie the first one wins, so a grey pixel would count as Red.
        int strongest = std::max_element(middle, middle + 3) - middle;
        EXPECT_EQ(strongest, (int)row.dominant) << row.name;
        // The decoded pixels belong to the caller and are freed for each row.
        free(image.pixels);
    }
}

TEST_F(RulesContentTest, EveryHeroClassHasTwentyRisingLevelsTeachingHealing) {
    for (const char* hero : {"Harlo", "Pelkins"}) {
        Levels* levels = Levels::levelsForKey(hero);
        ASSERT_NE(levels, nullptr) << hero;
        u32 previous = 0;
        bool teaches = false;
        for (s32 level = 1; level <= 20; level++) {
            LevelRecord record = levels->levelRecord(level);
            // This value is what levelRecord gives past the end of the table, as the check of
            // level 21 below shows, so meeting it earlier means that a level is missing.
            EXPECT_NE(record.experienceNeeded, 0x7fffffffu) << hero << " " << level;
            // Level 1 has no level before it to exceed, and is not required to raise hit points.
            if (level > 1) {
                EXPECT_GT(record.experienceNeeded, previous) << hero << " " << level;
                EXPECT_GT(record.hitPointsBoost, 0) << hero << " " << level;
            }
            previous = record.experienceNeeded;
            for (u32 i = 0; i < record.spellsLearned.count(); i++) {
                Spell* taught = static_cast<Spell*>(record.spellsLearned.objectAtIndex(i));
                // Healing, and Harlo's warp home once he has the magic points for it.
                bool warp = std::string(taught->key().cString()) == "warp";
                EXPECT_TRUE((taught->type() & SpellTypeHealing) || (warp && std::string(hero) == "Harlo" && level == 3))
                    << hero << " " << level;
                // Warp does not count as teaching, so a hero whose levels taught nothing else
                // would fail.
                teaches = teaches || !warp;
            }
        }
        EXPECT_TRUE(teaches) << hero;
        // Together with the loop this fixes the length of the table: a twenty-first level added to
        // the data fails here.
        EXPECT_EQ(levels->levelRecord(21).experienceNeeded, 0x7fffffffu) << hero;
    }
}

TEST_F(RulesContentTest, EveryRecipeMakesAnItemFromItemsAndAnItemTeachesIt) {
    Owned<KFDictionary> file(dictionaryWithPropertyListFile(resourcePath("CraftingLibrary.plist").c_str(), false));
    ASSERT_NE(file.get(), nullptr);
    EXPECT_EQ(CraftingLibrary::sharedLibrary()->count(), file->count());
    std::set<std::string> taught;
    Owned<KFDictionary> items(dictionaryWithPropertyListFile(resourcePath("ItemLibrary.plist").c_str(), false));
    KFArray itemKeys = items->allKeys();
    for (u32 i = 0; i < itemKeys.count(); i++) {
        KFArray* recipes = item(text(itemKeys.objectAtIndex(i)->description()).c_str())->recipes();
        // An item that teaches nothing may have no recipe list at all, hence the null check.
        for (u32 r = 0; recipes && r < recipes->count(); r++) {
            taught.insert(text(recipes->objectAtIndex(r)->description()));
        }
    }
    bool repeated = false;
    KFArray keys = file->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        std::string key = text(keys.objectAtIndex(i)->description());
        CraftingRecipe* recipe = CraftingLibrary::sharedLibrary()->recipeForKey(key.c_str());
        ASSERT_NE(recipe, nullptr) << key;
        EXPECT_NE(recipe->item(), nullptr) << key;
        ASSERT_NE(recipe->recipeItemKeys(), nullptr) << key;
        for (u32 k = 0; k < recipe->recipeItemKeys()->count(); k++) {
            EXPECT_NE(item(text(recipe->recipeItemKeys()->objectAtIndex(k)->description()).c_str()), nullptr) << key;
        }
        // A recipe needing the same item twice lists it twice in recipeItemKeys but once among its
        // ingredients: potion, potion, herb would be 3 keys against 2. At least one recipe must do
        // this, so that the game's data covers the case.
        repeated |= recipe->ingredientKeys()->count() < recipe->recipeItemKeys()->count();
        EXPECT_EQ(taught.count(key), 1u) << key << " is taught by no item";
    }
    EXPECT_TRUE(repeated);
    EXPECT_EQ(taught.count("emberTonic"), 1u);
}

TEST_F(RulesContentTest, EveryStoryStartsWithALeaderWhoIsArmedAndHasAPotion) {
    Owned<GameVariables> variables(new GameVariables(resourcePath("DefaultSaves.plist").c_str()));
    for (const char* list : {"availableStories", "availableStories_debug"}) {
        Owned<KFDictionary> file(dictionaryWithPropertyListFile(resourcePath("DefaultSaves.plist").c_str(), false));
        KFArray* stories = dynamic_cast<KFArray*>(file->objectForKey(list));
        ASSERT_NE(stories, nullptr) << list;
        // The joined text fixes the order of the stories as well as their names, and the debug
        // list must match the ordinary one.
        EXPECT_EQ(joined(*stories), "Harlo1,Pelkins1") << list;
    }
    for (const char* story : kStories) {
        // One GameVariables object serves both stories, so the save read next depends on this call
        // having switched it.
        variables->setStory(story);
        KFDictionary* save = variables->defaultSaveForStory();
        ASSERT_NE(save, nullptr) << story;
        EXPECT_NE(dynamic_cast<KFDictionary*>(save->objectForKey("gameVariables")), nullptr) << story;
        KFDictionary* saved = dynamic_cast<KFDictionary*>(save->objectForKey("party"));
        ASSERT_NE(saved, nullptr) << story;
        Owned<Party> party(new Party());
        party->restoreState(saved);
        ASSERT_GE(party->activeCombatants().count(), 1u) << story;
        Combatant* leader = static_cast<Combatant*>(party->activeCombatants().objectAtIndex(0));
        EXPECT_NE(leader->weapon(), nullptr) << story;
        // Wearing the weapon in the save and being allowed to equip it are separate checks, so a
        // starting weapon the leader could not put on again is caught.
        EXPECT_TRUE(leader->canEquip(leader->weapon())) << story;
        EXPECT_GT(leader->maximumHitPoints(), 0) << story;
        EXPECT_EQ(leader->hitPoints(), leader->maximumHitPoints()) << story;
        // The class name is the key into the levels file. A class without levels there would leave
        // the leader unable to advance.
        EXPECT_NE(Levels::levelsForKey(leader->className()), nullptr) << story;
        EXPECT_TRUE(leader->hasNextLevel()) << story;
        EXPECT_GT(party->inventory()->countOfItem(item("potion")), 0) << story;
        EXPECT_GT(party->gold(), 0u) << story;
    }
}
