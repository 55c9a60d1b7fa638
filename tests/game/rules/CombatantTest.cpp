/*
 * Checks a combatant's state: reading it from records and files, changing it through setters, and
 * writing it back as a dictionary. A test usually builds a combatant from JSON text, performs an
 * operation and checks the stored values, in several cases also what a RecordingListener was told.
 * Numeric setters clamp and slot setters refuse quietly, and listeners hear of a change during the
 * call itself. Equipment has two modes: without a party a piece is only put in its slot, while
 * with one it moves between the slot and the party's shared bag. Listeners are not retained, so
 * they must be removed before they are destroyed while the combatant lives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "game/rules/Combatant.h"
#include "game/rules/CombatantListener.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/Party.h"
#include "game/rules/Spell.h"
#include "support/ContainerTestSupport.h"
#include "support/RulesTestSupport.h"

using rulestest::combatantFromText;
using rulestest::combatantFromTexts;
using rulestest::dictionaryFromText;
using rulestest::fixturePath;
using rulestest::Owned;
using rulestest::RulesTest;
using rulestest::RecordingListener;
using rulestest::text;

namespace {

// The two ends of s32, used where a difference would overflow and has to stop at the limit.
const s32 kMaxInt = std::numeric_limits<s32>::max();
const s32 kMinInt = std::numeric_limits<s32>::min();

typedef std::vector<std::string> Calls;

// "key=value" lines of a dictionary, sorted, so two dictionaries compare whatever their order.
std::string linesOf(const KFDictionary& dictionary) {
    std::vector<std::string> lines;
    KFArray keys = dictionary.allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        // The value is dereferenced without a check, which holds because its key was just taken
        // from allKeys.
        lines.push_back(describe(*keys.objectAtIndex(i)) + "=" + describe(*dictionary.objectForKey(keys.objectAtIndex(i))));
    }
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const std::string& line : lines) {
        all += line + "\n";
    }
    return all;
}

// Sorted and joined, so the whole set of keys can be compared with one literal: an extra key fails
// as surely as a missing one.
std::string keysOf(const KFDictionary& dictionary) {
    std::vector<std::string> keys;
    KFArray all = dictionary.allKeys();
    for (u32 i = 0; i < all.count(); i++) {
        keys.push_back(describe(*all.objectAtIndex(i)));
    }
    std::sort(keys.begin(), keys.end());
    std::string joinedKeys;
    for (const std::string& key : keys) {
        joinedKeys += (joinedKeys.empty() ? "" : ",") + key;
    }
    return joinedKeys;
}

// Writes key and count in the inventory's own order, such as "potionx2,gemx1", so a test sees
// order as well as amounts. A null inventory and an empty one both give an empty text.
std::string inventoryOf(const Inventory* inventory) {
    std::string text;
    for (u32 i = 0; inventory && i < inventory->items().count(); i++) {
        Item* item = static_cast<Item*>(inventory->items().objectAtIndex(i));
        // The local string hides the helper of the same name, so the helper has to be called by
        // its qualified name.
        text += (i ? "," : "") + rulestest::text(item->key()) + "x" + std::to_string(inventory->countOfItem(item));
    }
    return text;
}

} // namespace

typedef RulesTest CombatantTest;

// A combatant that has read no record has null for spells and items, not empty lists, so both need
// a check before use.
TEST_F(CombatantTest, DefaultsOfANewCombatant) {
    Owned<Combatant> blank(new Combatant());
    EXPECT_EQ(text(blank->identifier()), "generic combatant");
    EXPECT_EQ(text(blank->className()), "generic combatant");
    EXPECT_EQ(text(blank->displayName()), "generic combatant");
    EXPECT_EQ(text(blank->actor()), "Harlo");
    EXPECT_EQ(text(blank->introductionText()), "A generic combatant draws near!");
    EXPECT_EQ(text(blank->defeatText()), "The generic combatant was defeated!");
    EXPECT_EQ(text(blank->battleMusic()), "Battle");
    EXPECT_EQ(text(blank->magicMenuTitle()), "Magic");
    EXPECT_EQ(text(blank->criticalEffectName()), "Critical.kparticles");
    EXPECT_EQ(blank->level(), 1);
    EXPECT_EQ(blank->spells(), nullptr);
    EXPECT_EQ(blank->items(), nullptr);
    EXPECT_FALSE(blank->isAlive());
}

// The identifier depends on the path alone: it starts after the last slash or backslash and ends
// at the last dot after that. "Enemy.Rat" therefore keeps its inner dot, and the dot in
// "Old.Enemies" is not mistaken for an extension. A path without a dot is used whole.
TEST_F(CombatantTest, IdentifierComesFromTheFileName) {
    const char* rows[][2] = {
        {"Enemies\\EnemyBat.plist", "EnemyBat"},
        {"Enemies/EnemyBat.plist", "EnemyBat"},
        {"EnemyBat", "EnemyBat"},
        {"Old.Enemies/Enemy.Rat.plist", "Enemy.Rat"},
    };
    for (const auto& row : rows) {
        Owned<Combatant> missing(new Combatant(row[0]));
        EXPECT_EQ(text(missing->identifier()), row[1]) << row[0];
        // The file is not there: everything else keeps its default.
        EXPECT_EQ(text(missing->name()), "generic combatant");
        EXPECT_EQ(missing->spells(), nullptr);
    }
    Owned<Combatant> broken(new Combatant(fixturePath("Broken.plist").c_str()));
    EXPECT_EQ(text(broken->identifier()), "Broken");
    EXPECT_EQ(broken->maximumHitPoints(), 0);
}

TEST_F(CombatantTest, EnemyFileGivesItsRecord) {
    Owned<Combatant> bat(new Combatant(fixturePath("EnemyBat.plist").c_str()));
    EXPECT_EQ(text(bat->identifier()), "EnemyBat");
    EXPECT_EQ(text(bat->name()), "Bat");
    EXPECT_EQ(text(bat->displayName()), "Bat");
    EXPECT_EQ(bat->hitPoints(), 12);
    // These two bits are fire and ice; the round-trip test below gets the same pair, 48, from the
    // names.
    EXPECT_EQ(bat->weakVersus(), 16u | 32u);
    EXPECT_EQ(inventoryOf(bat->items()), "potionx1,herbx1");
    EXPECT_FLOAT_EQ(bat->items()->stealRate(item("potion")), 0.25f);
    EXPECT_FLOAT_EQ(bat->items()->dropRate(item("potion")), 0.0f);
    EXPECT_FLOAT_EQ(bat->items()->stealRate(item("herb")), 0.05f);
    EXPECT_FLOAT_EQ(bat->items()->dropRate(item("herb")), 0.5f);
    ASSERT_EQ(bat->spells()->count(), 1u);
    // Compares pointers: the list holds the very Spell object that spell() hands out, not a copy.
    EXPECT_EQ(bat->spells()->objectAtIndex(0), spell("bolt"));
}

// The value is clamped to 0 and the maximum, but listeners hear the requested value minus the old
// one. Setting -30 at 20 stores 0 and reports -50; setting 60 at a full 50 changes nothing and
// still reports 10. Asking for the current value makes no call. kMinInt - 50 and kMaxInt + 5 do
// not fit s32, so the reported change stops at the limits.
TEST_F(CombatantTest, SettingHitPointsClampsAndReportsTheRequestedChange) {
    struct {
        const char* record;
        s32 value;
        // True stores the value without telling the listeners.
        bool silent;
        s32 hitPoints;
        Calls calls;
    } rows[] = {
        {"{\"maximumHitPoints\": 50, \"hitPoints\": 20}", -30, false, 0, {"hp:-50"}},
        {"{\"maximumHitPoints\": 50}", 50, false, 50, {}},
        {"{\"maximumHitPoints\": 50}", 60, false, 50, {"hp:10"}},
        {"{\"maximumHitPoints\": 50, \"hitPoints\": 20}", 30, true, 30, {}},
        {"{\"maximumHitPoints\": -5, \"hitPoints\": 3}", 10, false, 0, {"hp:7"}},
        {"{\"maximumHitPoints\": 50}", kMinInt, false, 0, {"hp:" + std::to_string(kMinInt)}},
        {"{\"maximumHitPoints\": 10, \"hitPoints\": -5}", kMaxInt, false, 10, {"hp:" + std::to_string(kMaxInt)}},
    };
    for (const auto& row : rows) {
        // A record without hitPoints starts at its maximum, which is why setting 50 on a maximum
        // of 50 is no change. A hitPoints value that is given is taken as it stands: with a
        // maximum of -5 the loaded 3 remains until the setter runs, so 10 - 3 = 7 is reported and
        // 0 stored.
        Owned<Combatant> combatant(combatantFromText(row.record));
        RecordingListener listener;
        combatant->addListener(&listener);
        combatant->setHitPoints(row.value, row.silent);
        EXPECT_EQ(combatant->hitPoints(), row.hitPoints) << row.record << " set " << row.value;
        EXPECT_EQ(listener.calls, row.calls) << row.record << " set " << row.value;
        // The listener is declared after the combatant and so destroyed before it; it must be
        // taken out first.
        combatant->removeListener(&listener);
    }
}

// The same rule as for hit points. From 20, setting -3 stores 0 and reports -23, and setting 99
// stores 30 and reports 79. kMinInt - 20 would overflow, so kMinInt itself is reported.
TEST_F(CombatantTest, SettingMagicPointsClampsAndReportsTheRequestedChange) {
    struct {
        s32 value;
        s32 magicPoints;
        Calls calls;
    } rows[] = {{-3, 0, {"mp:-23"}}, {20, 20, {}}, {99, 30, {"mp:79"}}, {kMinInt, 0, {"mp:" + std::to_string(kMinInt)}}};
    for (const auto& row : rows) {
        Owned<Combatant> combatant(combatantFromText("{\"maximumMagicPoints\": 30, \"magicPoints\": 20}"));
        RecordingListener listener;
        combatant->addListener(&listener);
        combatant->setMagicPoints(row.value);
        EXPECT_EQ(combatant->magicPoints(), row.magicPoints) << row.value;
        EXPECT_EQ(listener.calls, row.calls) << row.value;
        combatant->removeListener(&listener);
    }
}

// Death, 0x100000, is an event rather than a lasting status: it is returned as added, yet the
// status stays 1 for both. The rat loses all its hit points, and its listener hears of the status
// before the hit points. The inescapable boss keeps its 20, but its listener is still told of the
// status.
TEST_F(CombatantTest, DeathFellsTheCombatantUnlessItIsInescapable) {
    Owned<Combatant> rat(combatantFromText("{\"maximumHitPoints\": 20, \"status\": 1}"));
    Owned<Combatant> boss(combatantFromText("{\"maximumHitPoints\": 20, \"status\": 1, \"inescapable\": true}"));
    RecordingListener ratListener;
    RecordingListener bossListener;
    rat->addListener(&ratListener);
    boss->addListener(&bossListener);
    // Both calls return the same bits, so the return value alone does not tell whether the
    // combatant fell.
    EXPECT_EQ(rat->addStatus(0x100000), 0x100000u);
    EXPECT_EQ(boss->addStatus(0x100000), 0x100000u);
    EXPECT_EQ(rat->hitPoints(), 0);
    EXPECT_EQ(rat->status(), 1u);
    EXPECT_EQ(ratListener.calls, (Calls{"status:1", "hp:-20"}));
    EXPECT_EQ(boss->hitPoints(), 20);
    EXPECT_EQ(boss->status(), 1u);
    EXPECT_EQ(bossListener.calls, Calls{"status:1"});
    rat->removeListener(&ratListener);
    boss->removeListener(&bossListener);
}

// Bits already present, or held back by worn armor, shield or helmet, are dropped first, and the
// rest is returned. Then each added bit clears its opposite: with agilitydown set, adding 0x10000
// leaves only 0x10000. Asked for together, 0x10000 and 0x20000 clear each other, so 0x30000 is
// returned but the status is 0. With defenseup set, 0x100 is skipped as present and 0x200 takes
// its place.
TEST_F(CombatantTest, AddingStatusSkipsPresentAndWornBitsAndCancelsPairs) {
    struct {
        const char* record;
        u32 asked;
        // What addStatus returns; it can hold bits that the final status no longer has.
        u32 added;
        u32 status;
    } rows[] = {
        {"{}", 1 | 8, 9, 9},
        {"{\"status\": \"blind\"}", 1 | 8, 1, 9},
        {"{\"armor\": \"mail\"}", 1 | 8, 8, 8},
        {"{\"shield\": \"buckler\", \"helmet\": \"cap\"}", 1 | 8 | 16, 1, 1},
        {"{\"weapon\": \"sword\"}", 1, 1, 1},
        {"{\"status\": \"attackup|blind\"}", 0x800, 0x800, 0x800 | 8},
        {"{\"status\": \"agilitydown\"}", 0x10000, 0x10000, 0x10000},
        {"{}", 0x10000 | 0x20000, 0x30000, 0},
        {"{\"status\": \"defenseup\"}", 0x100 | 0x200, 0x200, 0x200},
        {"{\"status\": \"magicattackdown\"}", 0x4000 | 0x1000, 0x5000, 0x5000},
    };
    // Mail holds back 1, and buckler and cap together hold back 8 and 16, while the sword lets 1
    // through.
    for (const auto& row : rows) {
        Owned<Combatant> combatant(combatantFromTexts(row.record, "{\"maximumHitPoints\": 10}"));
        EXPECT_EQ(combatant->addStatus(row.asked), row.added) << row.record;
        EXPECT_EQ(combatant->status(), row.status) << row.record;
    }
}

// Listeners are given the status as it was before the change. From 13 = 8 + 4 + 1, removing the
// absent 2 makes no call, removing 4 reports 13 and leaves 9, setting 9 again is silent, and
// clearing reports 9.
TEST_F(CombatantTest, RemovingAndClearingStatusTellListenersOnlyOfChanges) {
    Owned<Combatant> combatant(combatantFromText("{\"status\": 13}"));
    RecordingListener listener;
    combatant->addListener(&listener);
    combatant->removeStatus(2);
    combatant->removeStatus(4);
    combatant->setStatus(9);
    combatant->clearStatus();
    EXPECT_EQ(combatant->status(), 0u);
    EXPECT_EQ(listener.calls, (Calls{"status:13", "status:9"}));
    combatant->removeListener(&listener);
}

// Halving drops the fraction, so 21 becomes 10. With both bits set the result must be 21 again;
// halving first and then doubling would give 20.
TEST_F(CombatantTest, AgilityDoublesAndHalvesWithStatus) {
    struct {
        u32 status;
        const char* record;
        s32 agility;
    } rows[] = {
        {0, "{}", 21},
        {0x10000, "{}", 42},
        {0x20000, "{}", 10},
        {0x30000, "{}", 21},
        {0, "{\"weapon\": \"sword\", \"armor\": \"mail\"}", 25},
        {0x20000, "{\"weapon\": \"sword\"}", 12},
    };
    for (const auto& row : rows) {
        Owned<Combatant> combatant(combatantFromTexts(row.record, "{\"agility\": 21}"));
        combatant->setStatus(row.status);
        EXPECT_EQ(combatant->agility(), row.agility) << row.status << " " << row.record;
        // The chances take the base agility only.
        EXPECT_FLOAT_EQ(combatant->hitChance(), (float)(21 / 99.0 * 0.25 + 0.75));
        // Evasion runs from 0 to 0.25 and hitting from 0.75 to 1 as agility goes from 0 to 99.
        // Agility 21 gives about 0.053 and 0.803, whatever the status or the worn pieces.
        EXPECT_FLOAT_EQ(combatant->evadeChance(), (float)(21 / 99.0 * 0.25));
    }
}

// Attack power is half the base strength, 21 / 2 = 10, plus the sword's 10. The 2 points that worn
// pieces add show in strength() but do not enter here, as half of 23 would be 11. Defense likewise
// starts from half the vitality, 9 / 2 = 4, and adds 8, 3 and 2 for the pieces.
TEST_F(CombatantTest, DerivedStatisticsAddTheWornPieces) {
    Owned<Combatant> knight(combatantFromText(
        "{\"strength\": 21, \"vitality\": 9, \"intelligence\": 18, \"luck\": 1, \"agility\": 99,"
        " \"strongVersus\": \"death\", \"weapon\": \"sword\", \"armor\": \"mail\", \"shield\": \"buckler\","
        " \"helmet\": \"cap\"}"));
    EXPECT_EQ(knight->strength(), 23);
    EXPECT_EQ(knight->baseStrength(), 21);
    EXPECT_EQ(knight->luck(), 6);
    EXPECT_EQ(knight->vitality(), 9);
    EXPECT_EQ(knight->intelligence(), 18);
    EXPECT_EQ(knight->attackPower(), 10 + 10);
    EXPECT_EQ(knight->defense(), 4 + 8 + 3 + 2);
    EXPECT_EQ(knight->magicDefense(), 4 + 1 + 4);
    // The sword's own element and weakness do not count for its wearer.
    EXPECT_EQ(knight->strongVersus(), 2u | 32u | 128u);
    EXPECT_EQ(knight->weakVersus(), 64u);
    // Agility 99 is the top of the scale: 0.25 + 0.75 = 1.
    EXPECT_FLOAT_EQ(knight->hitChance(), 1.0f);
    EXPECT_FLOAT_EQ(knight->evadeChance(), 0.25f);
}

// Adding a piece's bonus or doubling agility stops at the largest s32 instead of turning negative.
// Attack power and defense take the half first, so they stay far below the limit and the sword's
// 10 and the mail's 8 count in full.
TEST_F(CombatantTest, StatisticsNearTheLimitSaturate) {
    Owned<Combatant> giant(combatantFromText(
        "{\"strength\": 2147483647, \"agility\": 2147483647, \"vitality\": 2147483647, \"weapon\": \"sword\","
        " \"armor\": \"mail\"}"));
    giant->setStatus(0x10000);
    EXPECT_EQ(giant->strength(), kMaxInt);
    EXPECT_EQ(giant->agility(), kMaxInt);
    EXPECT_EQ(giant->attackPower(), kMaxInt / 2 + 10);
    EXPECT_EQ(giant->defense(), kMaxInt / 2 + 8);
}

// Danger means fewer hit points than a whole-number quarter of the maximum: 50 / 4 = 12, so 11 is
// in danger and 12 is not. With a maximum of 3 the quarter is 0, and even 0 hit points are not
// below it. Danger therefore says nothing about life, and the two must be asked separately. Acting
// needs both life and wakefulness.
TEST_F(CombatantTest, DangerLifeAndActionFollowPointsAndSleep) {
    struct {
        const char* record;
        bool inDanger;
        bool alive;
        bool acts;
    } rows[] = {
        {"{\"maximumHitPoints\": 50, \"hitPoints\": 11}", true, true, true},
        {"{\"maximumHitPoints\": 50, \"hitPoints\": 12}", false, true, true},
        {"{\"maximumHitPoints\": 50, \"hitPoints\": 0}", true, false, false},
        {"{\"maximumHitPoints\": 3, \"hitPoints\": 0}", false, false, false},
        {"{\"maximumHitPoints\": 50, \"status\": \"sleep\"}", false, true, false},
    };
    for (const auto& row : rows) {
        Owned<Combatant> combatant(combatantFromText(row.record));
        EXPECT_EQ(combatant->isInDanger(), row.inDanger) << row.record;
        EXPECT_EQ(combatant->isAlive(), row.alive) << row.record;
        EXPECT_EQ(combatant->canAct(), row.acts) << row.record;
    }
}

// A value above the cap is cut, not refused: 7 is stored as 3.
TEST_F(CombatantTest, FocusIsCappedAtThree) {
    Owned<Combatant> combatant(new Combatant());
    for (s32 focus : {1, 3, 7}) {
        combatant->setFocus(focus);
        EXPECT_EQ(combatant->focus(), std::min(focus, 3));
    }
}

// Sir Ode may wear mail through his class, Knight, which his name does not give. A potion fits no
// slot and is refused for both. Null is allowed, so a true answer does not prove that there is a
// piece to put on.
TEST_F(CombatantTest, OnlyNamedWearersMayEquipSlotPieces) {
    Owned<Combatant> harlo(combatantFromText("{\"name\": \"Harlo\"}"));
    Owned<Combatant> knight(combatantFromText("{\"name\": \"Sir Ode\", \"class\": \"Knight\"}"));
    struct {
        const char* key; // null: no item
        bool harlo;
        bool knight;
    } rows[] = {
        {nullptr, true, true}, {"sword", true, true}, {"mail", false, true}, {"wand", false, false},
        {"club", false, false}, {"stick", false, false}, {"potion", false, false},
    };
    for (const auto& row : rows) {
        Item* piece = row.key ? item(row.key) : nullptr;
        EXPECT_EQ(harlo->canEquip(piece), row.harlo) << (row.key ? row.key : "nothing");
        EXPECT_EQ(knight->canEquip(piece), row.knight) << (row.key ? row.key : "nothing");
    }
}

// A refused piece is not reported; the slot just keeps what it had. The sword and the cap are the
// wrong type for the slots tried, whereas the wand is a weapon but not one for Harlo. Null empties
// the slot.
TEST_F(CombatantTest, SlotSettersRefuseTheWrongTypeAndStrangers) {
    Owned<Combatant> harlo(combatantFromText("{\"name\": \"Harlo\"}"));
    harlo->setArmor(item("sword"));
    harlo->setWeapon(item("wand"));
    harlo->setShield(item("cap"));
    EXPECT_EQ(harlo->armor(), nullptr);
    EXPECT_EQ(harlo->weapon(), nullptr);
    EXPECT_EQ(harlo->shield(), nullptr);
    harlo->setWeapon(item("sword"));
    harlo->setHelmet(item("cap"));
    EXPECT_EQ(harlo->weapon(), item("sword"));
    EXPECT_EQ(harlo->helmet(), item("cap"));
    harlo->setWeapon(nullptr);
    EXPECT_EQ(harlo->weapon(), nullptr);
}

// Outside a party only the slot changes. The axe can be put on although items() holds none, and
// the sword is worn while its count stays at 1, so no count may be read as a sign of what is worn.
TEST_F(CombatantTest, EquipWithoutAPartyMovesNothing) {
    Owned<Combatant> harlo(combatantFromText("{\"name\": \"Harlo\", \"items\": [\"sword\"]}"));
    // False here although canEquip(nullptr) is true: there is no piece to put on.
    EXPECT_FALSE(harlo->equip(nullptr));
    EXPECT_FALSE(harlo->equip(item("wand")));
    EXPECT_FALSE(harlo->equip(item("potion")));
    EXPECT_TRUE(harlo->equip(item("axe")));
    EXPECT_TRUE(harlo->equip(item("sword")));
    EXPECT_EQ(harlo->weapon(), item("sword"));
    EXPECT_EQ(inventoryOf(harlo->items()), "swordx1");
    // The sword has replaced the axe by now, and only a piece that is worn can come off.
    EXPECT_FALSE(harlo->unequipItem(item("axe")));
    EXPECT_TRUE(harlo->unequipItemOfType(ItemTypeWeapon));
    EXPECT_EQ(harlo->weapon(), nullptr);
    EXPECT_EQ(inventoryOf(harlo->items()), "swordx1");
}

// In a party, items() is the party's own inventory. Putting on a piece takes one from there and
// returns the old one, so the number of pieces in slot and bag together stays the same: axe worn
// with sword and wand carried becomes sword worn with wand and axe carried.
TEST_F(CombatantTest, EquipmentMovesThroughThePartyInventory) {
    Owned<Party> party(new Party());
    Owned<Combatant> harlo(combatantFromText("{\"name\": \"Harlo\", \"weapon\": \"axe\"}"));
    harlo->setParty(party);
    EXPECT_EQ(harlo->items(), party->inventory());
    party->inventory()->addItem(item("sword"));
    party->inventory()->addItem(item("wand"));

    // A weapon only another class may wear is refused and nothing moves.
    EXPECT_FALSE(harlo->equip(item("wand")));
    EXPECT_EQ(inventoryOf(party->inventory()), "swordx1,wandx1");

    EXPECT_TRUE(harlo->equip(item("sword")));
    EXPECT_EQ(harlo->weapon(), item("sword"));
    EXPECT_EQ(inventoryOf(party->inventory()), "wandx1,axex1");

    // Nothing comes off in these three calls: no helmet is worn, a consumable has no slot, and
    // null must not be matched with an empty slot.
    EXPECT_FALSE(harlo->unequipItemOfType(ItemTypeHelmet));
    EXPECT_FALSE(harlo->unequipItemOfType(ItemTypeConsumable));
    EXPECT_FALSE(harlo->unequipItem(nullptr));
    EXPECT_TRUE(harlo->unequipItem(item("sword")));
    EXPECT_EQ(harlo->weapon(), nullptr);
    EXPECT_EQ(inventoryOf(party->inventory()), "wandx1,axex1,swordx1");

    harlo->setParty(nullptr);
    EXPECT_EQ(harlo->party(), nullptr);
    // Leaving clears party() but not the inventory. The combatant still refers to the shared bag,
    // so items() is no proof of membership.
    EXPECT_EQ(harlo->items(), party->inventory());
}

// A party member wears only what the bag holds: nothing is put on from thin air, and
// putting on the piece already worn never doubles it.
TEST_F(CombatantTest, AMemberPutsOnOnlyWhatTheBagHolds) {
    // The bag decides even for the piece already worn: with no sword carried the request is
    // refused and the worn sword stays. With one carried it succeeds, and one going out while one
    // comes in leaves the count at 1.
    struct {
        const char* name;
        const char* worn;
        std::vector<const char*> bag;
        const char* put;
        bool equipped;
        const char* wornAfter;
        const char* bagAfter;
    } rows[] = {
        {"from the bag", "axe", {"sword"}, "sword", true, "sword", "axex1"},
        {"not in the bag", "axe", {"robe"}, "sword", false, "axe", "robex1"},
        {"nothing held, nothing worn", "", {}, "sword", false, "", ""},
        {"the worn piece again, none carried", "sword", {}, "sword", false, "sword", ""},
        {"the worn piece again, one carried", "sword", {"sword"}, "sword", true, "sword", "swordx1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Owned<Party> party(new Party());
        // An empty string stands for no weapon, so the key is left out of the record instead of
        // being given an empty value.
        std::string worn = row.worn[0] ? std::string(", \"weapon\": \"") + row.worn + "\"" : std::string();
        Owned<Combatant> harlo(combatantFromText("{\"name\": \"Harlo\"" + worn + "}"));
        harlo->setParty(party);
        for (const char* key : row.bag) {
            party->inventory()->addItem(item(key));
        }
        EXPECT_EQ(harlo->equip(item(row.put)), row.equipped);
        // An empty slot is turned into an empty text, since key() cannot be asked of a null item.
        EXPECT_EQ(harlo->weapon() ? text(harlo->weapon()->key()) : std::string(), row.wornAfter);
        EXPECT_EQ(inventoryOf(party->inventory()), row.bagAfter);
    }
}

// What comes off goes back into the bag: a bag holding the most it can of it would lose it, so
// neither a change of piece nor taking one off happens, and nothing moves.
TEST_F(CombatantTest, ABagFullOfTheWornPieceKeepsItOn) {
    const std::string full = "{\"item\": \"axe\", \"count\": 2147483647}";
    const std::string one = "{\"item\": \"sword\", \"count\": 1}";
    // Changing to the sword would return an axe to a full count, so it is refused with the sword
    // still in the bag. Putting on the axe again succeeds, as its count ends where it began. From
    // 2147483646 the returned axe brings the count to exactly 2147483647, and the sword, down to
    // 0, vanishes from the list.
    struct {
        const char* name;
        const char* worn;
        std::string bag;
        const char* put; // null: the worn piece is taken off
        bool done;
        const char* wornAfter;
        const char* bagAfter;
    } rows[] = {
        {"another piece over one the bag is full of", "axe", one + ", " + full, "sword", false, "axe",
         "swordx1,axex2147483647"},
        {"taken off into a bag full of it", "axe", full, nullptr, false, "axe", "axex2147483647"},
        {"the worn piece again", "axe", full, "axe", true, "axe", "axex2147483647"},
        {"one short of full", "axe", one + ", {\"item\": \"axe\", \"count\": 2147483646}", "sword", true, "sword",
         "axex2147483647"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Owned<Party> party(new Party());
        Owned<Combatant> harlo(combatantFromText(std::string("{\"name\": \"Harlo\", \"weapon\": \"") + row.worn + "\"}"));
        harlo->setParty(party);
        Owned<KFDictionary> bag(dictionaryFromText("{\"items\": [" + row.bag + "]}"));
        // Sets the counts directly, since adding two thousand million axes one by one is no
        // option. It comes after setParty, so the record's worn axe is in place and the bag is not
        // touched again before the call under test.
        party->inventory()->restoreState(bag);
        bool done = row.put ? harlo->equip(item(row.put)) : harlo->unequipItemOfType(ItemTypeWeapon);
        EXPECT_EQ(done, row.done);
        EXPECT_EQ(harlo->weapon() ? text(harlo->weapon()->key()) : std::string(), row.wornAfter);
        EXPECT_EQ(inventoryOf(party->inventory()), row.bagAfter);
    }
}

// Adding a listener twice must still give one call per change, and null or a listener that was
// never added is ignored. The retain count stays at 1, so whoever owns a listener has to keep it
// alive while it is registered.
TEST_F(CombatantTest, ListenersAreHeldOnceAndNotRetained) {
    Owned<Combatant> combatant(combatantFromText("{\"maximumHitPoints\": 50}"));
    RecordingListener listener;
    RecordingListener other;
    combatant->addListener(&listener);
    combatant->addListener(&listener);
    combatant->addListener(nullptr);
    combatant->removeListener(&other);
    EXPECT_EQ(listener.retainCount(), 1);
    combatant->setHitPoints(40);
    EXPECT_EQ(listener.calls, Calls{"hp:-10"});
    combatant->removeListener(&listener);
    combatant->setHitPoints(30);
    EXPECT_EQ(listener.calls, Calls{"hp:-10"});
}

// The order of the listeners is not fixed, so each removes the other and only the total is
// checked: exactly one call. Walking over a copy of the set without asking again whether a
// listener is still registered would make two.
TEST_F(CombatantTest, AListenerRemovedWhileOthersAreToldHearsNothingMore) {
    Owned<Combatant> combatant(combatantFromText("{\"maximumHitPoints\": 50}"));
    RecordingListener first;
    RecordingListener second;
    // Whichever is told first removes the other.
    first.onHitPoints = [&](Combatant* c) { c->removeListener(&second); };
    second.onHitPoints = [&](Combatant* c) { c->removeListener(&first); };
    combatant->addListener(&first);
    combatant->addListener(&second);
    combatant->setHitPoints(10);
    EXPECT_EQ(first.calls.size() + second.calls.size(), 1u);
    // One of the two has been removed already; doing it again has no effect.
    combatant->removeListener(&first);
    combatant->removeListener(&second);
}

// setHitPoints must hold the combatant itself until the last listener has been told, because the
// first one told may give up the only other reference.
TEST_F(CombatantTest, ACombatantReleasedByItsListenerLivesUntilEveryoneHasHeard) {
    // A plain pointer instead of Owned: the listener's release gives up this reference, and a
    // second release would reach a destroyed object.
    Combatant* combatant = combatantFromText("{\"maximumHitPoints\": 50}");
    RecordingListener releasing;
    RecordingListener after;
    releasing.onHitPoints = [](Combatant* c) { c->release(); };
    combatant->addListener(&releasing);
    combatant->addListener(&after);
    // Nothing may use the combatant after this call, which is also why the listeners are not
    // removed from it.
    combatant->setHitPoints(1);
    // Both heard, whatever the set's order, and the combatant is gone afterwards (the fixture
    // counts live objects).
    EXPECT_EQ(releasing.calls.size() + after.calls.size(), 2u);
}

// An entry is either a key or a dictionary with an item and optional rates. Unknown keys, the
// number 7 and the dictionary without an item are skipped without spoiling the rest. The potion
// appears twice, so its count is 2, and the rate 0.5 comes from the later entry. The pebble names
// no rates and gets 0.
TEST_F(CombatantTest, ItemsReadAsKeysOrRateDictionaries) {
    Owned<Combatant> enemy(combatantFromText(
        "{\"items\": [\"potion\", {\"item\": \"gem\", \"stealRate\": 0.1, \"dropRate\": 0.2}, \"noSuchItem\","
        " {\"item\": \"noSuchItem\"}, 7, {\"stealRate\": 1}, {\"item\": \"pebble\"},"
        " {\"item\": \"potion\", \"stealRate\": 0.5}]}"));
    EXPECT_EQ(inventoryOf(enemy->items()), "potionx2,gemx1,pebblex1");
    EXPECT_FLOAT_EQ(enemy->items()->stealRate(item("potion")), 0.5f);
    EXPECT_FLOAT_EQ(enemy->items()->dropRate(item("gem")), 0.2f);
    EXPECT_FLOAT_EQ(enemy->items()->stealRate(item("pebble")), 0.0f);
    // A new list replaces the inventory; a missing one keeps it.
    Inventory* first = enemy->items();
    enemy->restoreState(Owned<KFDictionary>(dictionaryFromText("{\"name\": \"Rat\"}")));
    // The same pointer, so the inventory was not even rebuilt.
    EXPECT_EQ(enemy->items(), first);
    enemy->restoreState(Owned<KFDictionary>(dictionaryFromText("{\"items\": [\"stick\"]}")));
    EXPECT_EQ(inventoryOf(enemy->items()), "stickx1");
}

// The unknown spell and the number 3 are passed over without leaving a gap, so heal1 stands at
// index 1.
TEST_F(CombatantTest, SpellsAndSlotsSkipUnknownKeysAndSpellsAreNeverMissing) {
    Owned<Combatant> caster(combatantFromText(
        "{\"spells\": [\"bolt\", \"noSuchSpell\", 3, \"heal1\"], \"weapon\": \"noSuchItem\", \"armor\": \"robe\"}"));
    ASSERT_EQ(caster->spells()->count(), 2u);
    EXPECT_EQ(caster->spells()->objectAtIndex(1), spell("heal1"));
    EXPECT_EQ(caster->weapon(), nullptr);
    EXPECT_EQ(caster->armor(), item("robe"));
    // An absent key does not mean the same for every field. Without spells the list becomes empty,
    // though not null, while a slot without a key keeps its piece, here the robe. A slot key that
    // names no known item does clear the slot, as the next record shows for the armor.
    caster->restoreState(Owned<KFDictionary>(dictionaryFromText("{\"weapon\": \"sword\"}")));
    EXPECT_EQ(caster->spells()->count(), 0u);
    EXPECT_EQ(caster->armor(), item("robe"));
    caster->restoreState(Owned<KFDictionary>(dictionaryFromText("{\"armor\": \"noSuchItem\"}")));
    EXPECT_EQ(caster->armor(), nullptr);
    EXPECT_EQ(caster->weapon(), item("sword"));
}

// These keys are written even at their defaults, spells included, although the list is still null.
// Status, items and the equipment slots are left out until there is something to write, so a
// reader must accept their absence.
TEST_F(CombatantTest, ANewCombatantWritesOnlyWhatIsAlwaysWritten) {
    Owned<Combatant> blank(new Combatant());
    EXPECT_EQ(keysOf(blank->stateDictionary()),
              "actor,agility,class,combatantID,displayName,experience,hitPoints,intelligence,level,luck,"
              "magicPoints,maximumHitPoints,maximumMagicPoints,name,spells,strength,vitality");
}

// captureNames is read but not written, and mood is not kept at all, so neither reaches the second
// combatant. Element names are written as numbers, earth as 128 and fire with ice as 16 + 32 = 48,
// so restoreState has to accept both forms.
TEST_F(CombatantTest, ARoundTripKeepsTheRecordAndDropsUnknownKeys) {
    Owned<Combatant> enemy(combatantFromText(
        "{\"combatantID\": \"EnemyOgre\", \"name\": \"Ogre\", \"displayName\": \"Big Ogre\", \"class\": \"Brute\","
        " \"actor\": \"Ogre\", \"criticalEffectName\": \"Smash.kparticles\", \"introductionText\": \"$sourceName roars!\","
        " \"defeatText\": \"$sourceName falls.\", \"battleMusic\": \"Boss\", \"portrait\": \"Ogre\","
        " \"magicMenuTitle\": \"Skills\", \"level\": 7, \"experience\": 300, \"maximumHitPoints\": 90,"
        " \"hitPoints\": 45, \"maximumMagicPoints\": 8, \"magicPoints\": 2, \"strength\": 30, \"agility\": 5,"
        " \"intelligence\": 3, \"vitality\": 20, \"luck\": 1, \"experienceReward\": 40, \"goldReward\": 25,"
        " \"strongVersus\": \"earth\", \"weakVersus\": [\"fire\", \"ice\"], \"status\": \"poison\","
        " \"weapon\": \"club\", \"armor\": \"mail\", \"shield\": \"buckler\", \"helmet\": \"cap\","
        " \"items\": [\"potion\", \"potion\", \"gem\"], \"spells\": [\"bolt\"], \"magicImmunity\": true,"
        " \"inescapable\": true, \"battleCommands\": [{\"action\": \"fight\"}], \"captureNames\": [\"Ogie\"],"
        " \"mood\": \"grumpy\"}"));
    KFDictionary written = enemy->stateDictionary();
    EXPECT_EQ(written.objectForKey("mood"), nullptr);
    EXPECT_EQ(written.objectForKey("captureNames"), nullptr);
    EXPECT_EQ(written.intForKey("strongVersus"), 128);
    EXPECT_EQ(written.intForKey("weakVersus"), 48);
    // Without rates each piece is written as a plain key, the potion twice rather than once with a
    // count. The expected list is wrapped under "v" because dictionaryFromText gives a dictionary,
    // not a bare list.
    EXPECT_EQ(describe(*written.objectForKey("items")), describe(*Owned<KFDictionary>(dictionaryFromText(
        "{\"v\": [\"potion\", \"potion\", \"gem\"]}"))->objectForKey("v")));
    EXPECT_EQ(text(enemy->displayName()), "Big Ogre");
    EXPECT_EQ(text(enemy->className()), "Brute");
    EXPECT_EQ(joined(enemy->captureNames()), "Ogie");

    Owned<Combatant> again(new Combatant());
    again->restoreState(&written);
    // Compares everything the second combatant writes, so a field that is written but not read
    // back shows up here unless it held its default.
    EXPECT_EQ(linesOf(again->stateDictionary()), linesOf(written));
    EXPECT_EQ(again->battleCommands(), enemy->battleCommands());
}

// Membership counts at the time of writing: the values were loaded before setParty and are still
// left out. A member's items() is the shared bag, so writing it here would store the party's goods
// with the member.
TEST_F(CombatantTest, APartyMemberNeverWritesLootOrEnemyFlags) {
    Owned<Party> party(new Party());
    Owned<Combatant> member(combatantFromText(
        "{\"name\": \"Harlo\", \"items\": [\"potion\"], \"magicImmunity\": true, \"inescapable\": true,"
        " \"battleCommands\": [{\"action\": \"fight\"}], \"experienceReward\": 0}"));
    member->setParty(party);
    KFDictionary written = member->stateDictionary();
    for (const char* key : {"items", "magicImmunity", "inescapable", "battleCommands", "experienceReward"}) {
        EXPECT_EQ(written.objectForKey(key), nullptr) << key;
    }
}

// The count of 2 is the test's own reference plus the combatant's. Replacing the command drops
// only the latter, so the caller still has to release its own.
TEST_F(CombatantTest, BattleCommandIsRetainedUntilReplaced) {
    Owned<Combatant> combatant(new Combatant());
    Owned<KFDictionary> command(new KFDictionary());
    combatant->setBattleCommand(command);
    EXPECT_EQ(command->retainCount(), 2);
    combatant->setBattleCommand(nullptr);
    EXPECT_EQ(command->retainCount(), 1);
}

// An item can be taken when the roll is below its rate, and among those the lowest rate wins. Roll
// 0.03 gives the gem; the stick has the same 0.05 but stands later in the list. Roll 0.05 is not
// below 0.05, which leaves the potion. At 0.3 nothing is taken, even though the pebble's rate is
// 1.5, so a rate above 1 does not make an item certain.
TEST_F(CombatantTest, ItemToStealPicksTheRarestItemTheRollBeats) {
    struct {
        double roll;
        const char* stolen; // null: nothing
    } rows[] = {{0.03, "gem"}, {0.2, "potion"}, {0.3, nullptr}, {0.0, "gem"}, {0.05, "potion"}};
    Owned<Combatant> enemy(combatantFromText(
        "{\"items\": [{\"item\": \"potion\", \"stealRate\": 0.25}, {\"item\": \"gem\", \"stealRate\": 0.05},"
        " {\"item\": \"stick\", \"stealRate\": 0.05}, {\"item\": \"pebble\", \"stealRate\": 1.5}]}"));
    for (const auto& row : rows) {
        mRandom->pushRoll(row.roll);
        Item* stolen = enemy->itemToSteal(1.0f);
        EXPECT_EQ(stolen, row.stolen ? item(row.stolen) : nullptr) << row.roll;
    }
    // Nothing is removed.
    EXPECT_EQ(enemy->items()->count(), 4u);
}

// A roll is used up both without an inventory and with an empty one, so the number of random
// values taken does not depend on what the enemy carries. Returning early without a roll would
// shift the values that later draws receive.
TEST_F(CombatantTest, ItemToStealDrawsOneRollEvenWithNothingToSteal) {
    Owned<Combatant> bare(new Combatant());
    Owned<Combatant> empty(combatantFromText("{\"items\": []}"));
    mRandom->pushRoll(0.0);
    mRandom->pushRoll(0.0);
    EXPECT_EQ(bare->itemToSteal(1.0f), nullptr);
    EXPECT_EQ(empty->itemToSteal(1.0f), nullptr);
    EXPECT_EQ(mRandom->drawn(), 2u);
}
