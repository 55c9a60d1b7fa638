/*
 * Checks the items a library builds from its property-list file: which keys find them, how the
 * fields and defaults of an entry come out of the getters, how a spell is linked, and the text
 * that groups items when sorted. Most tests take items by key from the shared library and compare
 * single values, while one builds private libraries from unusable paths. The fixture is the shared
 * rules fixture, unchanged.
 */
#include <gtest/gtest.h>

#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Spell.h"
#include "support/ContainerTestSupport.h"
#include "support/RulesTestSupport.h"

using rulestest::fixturePath;
using rulestest::Owned;
using rulestest::RulesTest;
using rulestest::text;

// The alias gives these tests a suite name of their own without adding anything to the fixture.
typedef RulesTest ItemTest;

TEST_F(ItemTest, LibraryMakesOneItemPerDictionaryEntry) {
    ItemLibrary* library = ItemLibrary::sharedLibrary();
    // "broken" is a string, not an entry.
    EXPECT_EQ(library->count(), 23u);
    EXPECT_EQ(library->itemForKey("broken"), nullptr);
    // Keys are matched by case, so "Sword" does not find "sword". Repeated lookups give the same
    // object, which lets tests and rules compare items by address.
    EXPECT_EQ(library->itemForKey("Sword"), nullptr);
    EXPECT_EQ(library->itemForKey("sword"), library->itemForKey("sword"));
    EXPECT_EQ(text(item("sword")->key()), "sword");
}

TEST_F(ItemTest, MissingOrBrokenFilesGiveEmptyLibraries) {
    // A file that is not there, one that cannot be parsed and an empty path end alike: a usable
    // library with no items, whose lookups give null.
    for (const std::string& path : {fixturePath("NoSuchLibrary.plist"), fixturePath("Broken.plist"), std::string()}) {
        Owned<ItemLibrary> library(new ItemLibrary(path.c_str()));
        EXPECT_EQ(library->count(), 0u) << path;
        EXPECT_EQ(library->itemForKey("sword"), nullptr);
    }
}

TEST_F(ItemTest, FieldsComeFromTheEntryWithTheirDefaults) {
    Item* sword = item("sword");
    EXPECT_EQ(sword->type(), ItemTypeWeapon);
    EXPECT_TRUE(sword->isWeapon());
    EXPECT_EQ(sword->attackPower(), 10);
    EXPECT_EQ(sword->strength(), 2);
    EXPECT_EQ(sword->agility(), 3);
    EXPECT_FLOAT_EQ(sword->criticalRate(), 0.1f);
    EXPECT_EQ(sword->strongVersus(), 16u);
    EXPECT_EQ(sword->weakVersus(), 32u);
    EXPECT_EQ(joined(*sword->attackSoundEffectNames()), "sfxSlash1,sfxSlash2");
    EXPECT_EQ(joined(*sword->recipes()), "swordPolish");
    EXPECT_TRUE(sword->equippableBy()->containsObject(KFString("Knight")));
    EXPECT_FLOAT_EQ(sword->statusRate(), 0.25f);

    Item* buckler = item("buckler");
    EXPECT_TRUE(buckler->isShield());
    // Statuses combine as bits in one number: 8 | 16 = 24 stands for two at once.
    EXPECT_EQ(buckler->status(), 8u | 16u);

    // The stick shows the defaults. Missing lists and a missing spell come back as null, not as
    // empty objects, so a caller has to check before using them.
    Item* stick = item("stick");
    EXPECT_EQ(stick->type(), ItemTypeOther);
    EXPECT_FALSE(stick->isWeapon() || stick->isArmor() || stick->isShield() || stick->isHelmet());
    EXPECT_EQ(text(stick->itemDescription()), "A generic item");
    EXPECT_EQ(stick->equippableBy(), nullptr);
    EXPECT_EQ(stick->spell(), nullptr);
    EXPECT_EQ(stick->recipes(), nullptr);

    Item* bell = item("bell");
    EXPECT_EQ(bell->attackSoundEffectNames(), nullptr);
    ASSERT_NE(bell->defendSoundEffectNames(), nullptr);
    EXPECT_EQ(joined(*bell->defendSoundEffectNames()), "sfxBell");
    EXPECT_EQ(text(bell->projectile()), "Arrow");
    EXPECT_FLOAT_EQ(bell->statusRate(), 0.5f);

    EXPECT_EQ(item("potion")->sellPrice(), 200);
    EXPECT_EQ(item("potion")->buyPrice(), 400);
    EXPECT_EQ(item("cap")->magicDefense(), 4);
}

TEST_F(ItemTest, SpellsComeFromTheSpellLibraryAndAnUnknownKeyLeavesNone) {
    EXPECT_EQ(item("potion")->spell(), spell("heal1"));
    // The blank item's spell key is unknown to the spell library, so it behaves like an item
    // without a spell: in the rows below it neither targets enemies nor needs a target, just like
    // the stick.
    EXPECT_EQ(item("blank")->spell(), nullptr);
    struct {
        const char* key;
        bool targetsEnemies;
        bool needsTarget;
    } rows[] = {{"potion", false, true}, {"bomb", true, true}, {"stick", false, false}, {"blank", false, false}};
    for (const auto& row : rows) {
        EXPECT_EQ(item(row.key)->targetsEnemies(), row.targetsEnemies) << row.key;
        EXPECT_EQ(item(row.key)->needsTarget(), row.needsTarget) << row.key;
    }
}

TEST_F(ItemTest, DescriptionGroupsByTypeSpellAndPowerText) {
    // The spell is written so that text order gives the wanted groups: AAA sorts before ether, and
    // an item without a spell reads none.
    const char* rows[][2] = {
        {"potion", "ItemType:0 Spell:AAA(heal) Power:0 Key:Potion"},
        // Every healing spell sorts first, not only the first of them.
        {"tonic", "ItemType:0 Spell:AAA(heal) Power:0 Key:Tonic"},
        {"herb", "ItemType:0 Spell:ether Power:0 Key:Herb"},
        {"stick", "ItemType:1 Spell:none Power:0 Key:Stick"},
        {"sword", "ItemType:2 Spell:none Power:10 Key:Sword"},
        {"mail", "ItemType:3 Spell:none Power:8 Key:Mail"},
        {"buckler", "ItemType:4 Spell:none Power:3 Key:Buckler"},
        {"cap", "ItemType:5 Spell:none Power:2 Key:Cap"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(text(item(row[0])->description()), row[1]);
    }
}
