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
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Spell.h"
#include "game/rules/SpellLibrary.h"
#include "support/ContainerTestSupport.h"
#include "support/RulesTestSupport.h"

using rulestest::Owned;
using rulestest::text;

namespace {

std::string resourcePath(const std::string& name) {
    return std::string(KVX_SOURCE_DIR) + "/resources/" + name;
}

const char* const kEnemies[] = {"Slime", "Bat", "Wolf", "Skeleton", "LanternWraith"};

class RulesContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        SpellLibrary* spells = new SpellLibrary(resourcePath("SpellLibrary.plist").c_str());
        SpellLibrary::setSharedLibrary(spells);
        spells->release();
        ItemLibrary* items = new ItemLibrary(resourcePath("ItemLibrary.plist").c_str());
        ItemLibrary::setSharedLibrary(items);
        items->release();
    }
    void TearDown() override {
        ItemLibrary::setSharedLibrary(nullptr);
        SpellLibrary::setSharedLibrary(nullptr);
    }
    Item* item(const char* key) { return ItemLibrary::sharedLibrary()->itemForKey(key); }
    Spell* spell(const char* key) { return SpellLibrary::sharedLibrary()->spellForKey(key); }
};

} // namespace

TEST_F(RulesContentTest, EveryItemLoadsAndItsSpellExists) {
    Owned<KFDictionary> file(dictionaryWithPropertyListFile(resourcePath("ItemLibrary.plist").c_str(), false));
    ASSERT_NE(file.get(), nullptr);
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
        if (entry->objectForKey("castSpellWhenUsed")) {
            EXPECT_NE(item(text(keys.objectAtIndex(i)->description()).c_str())->spell(), nullptr)
                << describe(*keys.objectAtIndex(i));
        }
    }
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
    EXPECT_TRUE(item("captureNet2")->spell()->key().hasPrefix("capture"));
    EXPECT_TRUE(item("captureNet2")->targetsEnemies());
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
    bool group = false, counter = false, elementalStatus = false, magicHeal = false;
    for (u32 i = 0; i < keys.count(); i++) {
        Spell* each = spell(text(keys.objectAtIndex(i)->description()).c_str());
        ASSERT_NE(each, nullptr);
        if (each->type() & SpellTypeAttacking) {
            EXPECT_GT(each->animation().length(), 0u) << text(each->key());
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
        EXPECT_TRUE(enemy->introductionText().containsString("$sourceName")) << name;
        KFArray* items = dynamic_cast<KFArray*>(file->objectForKey("items"));
        ASSERT_NE(items, nullptr) << name;
        ASSERT_NE(enemy->items(), nullptr);
        EXPECT_EQ(enemy->items()->count(), items->count()) << name << ": an item key does not resolve";
        KFArray* spells = dynamic_cast<KFArray*>(file->objectForKey("spells"));
        EXPECT_EQ(enemy->spells()->count(), spells ? spells->count() : 0u) << name;
        ASSERT_NE(enemy->battleCommands(), nullptr) << name;
        KFDictionary* first = dynamic_cast<KFDictionary*>(enemy->battleCommands()->objectAtIndex(0));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(text(first->objectForKey("action")->description()), "fight");
    }
    Owned<Combatant> boss(new Combatant(resourcePath("EnemyLanternWraith.plist").c_str()));
    EXPECT_TRUE(boss->isInescapable());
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
        const u8* middle = image.pixels + ((row.height / 2) * image.bufferWidth + row.width / 2) * 4;
        EXPECT_GT(middle[3], 200) << row.name;
        int strongest = std::max_element(middle, middle + 3) - middle;
        EXPECT_EQ(strongest, (int)row.dominant) << row.name;
        free(image.pixels);
    }
}
