/*
 * Checks the lookups that turn names in data files into flags, and keys into text for the player.
 * Flags are read from parsed JSON values and also turned back into status names, while old map
 * files lead to map keys and those to display names. Names a flag reader doesn't know add no bits,
 * whereas the map and chapter lookups hand back an unknown name, with display names first losing
 * their extension. The tests run over tables of rows and print the failing input.
 */
#include <gtest/gtest.h>

#include "foundation/KFArray.h"
#include "foundation/KFNumber.h"
#include "game/rules/RuleTables.h"
#include "support/ContainerTestSupport.h"
#include "support/RulesTestSupport.h"

using rulestest::Owned;
using rulestest::text;

namespace {

// One reading to check. The json text is pasted in as the value of a key, so a string case must
// carry its own escaped quotes, while numbers, lists and objects stand bare. The reader is a
// function pointer, which lets status, affinity, spell and item lookups share one table.
struct FlagCase {
    const char* json; // a one-element list holding the value, as a data file gives it
    u32 (*reader)(const KFObject*);
    u32 expected;
};

// Casts the item type to u32 so that its lookup fits the reader signature in FlagCase. Item types
// are single numbers rather than combined bits: a helmet is 5.
u32 readItemType(const KFObject* value) {
    return (u32)itemTypeFromName(value);
}

// The value inside {"v": ...}, read by the reader.
u32 flagsOf(const FlagCase& row) {
    // The holder lives until the function returns, so the value taken from it stays valid while
    // the reader runs; only a plain number leaves.
    Owned<KFDictionary> holder(rulestest::dictionaryFromText(std::string("{\"v\": ") + row.json + "}"));
    return row.reader(holder->objectForKey("v"));
}

} // namespace

TEST(RuleTablesTest, BitFieldsReadFromNamesListsAndNumbers) {
    // Strings are split at the bar and matched without regard to case. Spaces after a name are
    // ignored but spaces before it are not: "poison | blind" gives 1, as " blind" matches nothing,
    // while "fire  |ice" gives 16 + 32 = 48. List elements are matched whole, so ["fire|ice"]
    // gives 0. Numbers are taken as the bits themselves, with -1 setting all 32, and an object
    // gives 0.
    const FlagCase rows[] = {
        {"\"Poison|Blind\"", statusFlagsFromName, 9},
        {"\"poison| blind\"", statusFlagsFromName, 1},
        {"\" fire\"", affinityFromName, 0},
        {"\"poison | blind\"", statusFlagsFromName, 1},
        {"\"fire  |ice\"", affinityFromName, 48},
        {"[\"mute \", \" mute\"]", statusFlagsFromName, 4},
        {"9", statusFlagsFromName, 9},
        {"-1", statusFlagsFromName, 0xffffffffu},
        {"[\"SLEEP\", \"stone\", \"unknown\"]", statusFlagsFromName, 16 | 32},
        {"[\"fire|ice\"]", affinityFromName, 0},
        {"\"\"", statusFlagsFromName, 0},
        {"\"normal|death|agilitydown\"", statusFlagsFromName, 0x100000 | 0x20000},
        {"\"status|lit|Earth\"", affinityFromName, 1 | 64 | 128},
        {"\"Weapon\"", readItemType, 2},
        {"\"helmet\"", readItemType, 5},
        {"\"healing|field|battle\"", spellTypeFromName, 1 | 256 | 512},
        {"\"givestatus|magic|targetdead|white|black|technique|special\"", spellTypeFromName,
         2 | 4 | 4096 | 0x10000 | 0x20000 | 0x40000 | 16},
        {"{\"poison\": 1}", statusFlagsFromName, 0},
    };
    for (const FlagCase& row : rows) {
        EXPECT_EQ(flagsOf(row), row.expected) << row.json;
    }
    // A null value reads as no flags, the same as an empty string.
    EXPECT_EQ(statusFlagsFromName(nullptr), 0u);
}

// Names come out from the lowest bit up: 0x100088 is 0x8, 0x80 and 0x100000, hence Blind, Defend,
// Death. A set bit may have no name, as in the last row, where four bits give three names.
TEST(RuleTablesTest, StatusNamesFollowBitOrder) {
    struct {
        u32 flags;
        const char* names;
    } rows[] = {
        {0x100088, "Blind,Defend,Death"},
        {0, ""},
        {0x3ff07, "Poison,Regen,Mute,Def Up,Def Down,Atk Up,Atk Down,M.Def Up,M.Def Down,M.Atk Up,M.Atk Down,Agi Up,Agi Down"},
        {16 | 32 | 64 | 0x40000, "Asleep,Stone,Float"},
    };
    // The result is dereferenced at once, so even flags of 0 must yield a list, just an empty one.
    for (const auto& row : rows) {
        EXPECT_EQ(joined(*statusNamesFromFlags(row.flags)), row.names) << row.flags;
    }
}

// The match is exact, in case and extension alike: "town01.plist" and "Town01" both miss, unlike
// flag names, where case doesn't matter.
TEST(RuleTablesTest, EveryOldMapFileGivesItsMapKey) {
    const char* rows[][2] = {
        {"Cabin01.plist", "WoodsmansCabin"}, {"Cabin01Intro.plist", "WoodsmansCabinIntro"},
        {"Castle01.plist", "CastleMarrow"}, {"Castle01b.plist", "CastleMarrow2"},
        {"Castle01Intro.plist", "CastleMarrowIntro"}, {"Dungeon01.plist", "LanternCavern"},
        {"Dungeon02.plist", "PassageCave"}, {"Dungeon03.plist", "MarshDungeon"},
        {"Dungeon03b.plist", "MarshDungeon2"}, {"Dungeon04.plist", "Volcano"},
        {"Dungeon04b.plist", "Volcano2"}, {"Dungeon04c.plist", "Volcano3"},
        {"Dungeon04d.plist", "Volcano4"}, {"Dungeon05.plist", "Mines"},
        {"Dungeon05b.plist", "Mines2"}, {"Dungeon05c.plist", "Mines3"},
        {"Dungeon05d.plist", "Mines4"}, {"Dungeon06.plist", "PalaceOfDespair"},
        {"Dungeon06b.plist", "PalaceOfDespair2"}, {"Dungeon06c.plist", "PalaceOfDespair3"},
        {"Dungeon06d.plist", "PalaceOfDespair4"}, {"Dungeon06LeftTower.plist", "PalaceOfDespairLeftTower"},
        {"Dungeon06RightTower.plist", "PalaceOfDespairRightTower"}, {"Town01.plist", "DerwentVillage"},
        {"Town02.plist", "Lakehaven"}, {"Town03.plist", "Marrow"}, {"Town04.plist", "Bluefin"},
        {"Town05.plist", "CrescentCove"},
    };
    // Pins the number of rows, so that one dropped by mistake while editing fails here instead of
    // quietly narrowing the check.
    EXPECT_EQ(sizeof(rows) / sizeof(rows[0]), 28u);
    for (const auto& row : rows) {
        EXPECT_EQ(text(mapFileForKey(row[0])), row[1]) << row[0];
    }
    // Names the table lacks, including near misses, come back unchanged.
    for (const char* name : {"Town06.plist", "town01.plist", "Town01", "WorldMap", ""}) {
        EXPECT_EQ(text(mapFileForKey(name)), name);
    }
}

// Several keys share one display name, such as the floors of a dungeon, so a display name can't be
// turned back into its key.
TEST(RuleTablesTest, EveryMapKeyGivesItsDisplayName) {
    const char* rows[][2] = {
        {"WoodsmansCabin", "Woodsman's Cabin"}, {"WoodsmansCabinIntro", "Woodsman's Cabin"},
        {"CastleMarrow", "Castle Marrow"}, {"CastleMarrow2", "Castle Marrow"}, {"CastleMarrowIntro", "Castle Marrow"},
        {"LanternCavern", "Western Cave"}, {"PassageCave", "Traveller's Tunnel"},
        {"MarshDungeon", "Sunken Castle"}, {"MarshDungeon2", "Sunken Castle"},
        {"Volcano", "Pirate's Volcano"}, {"Volcano2", "Pirate's Volcano"}, {"Volcano3", "Pirate's Volcano"},
        {"Volcano4", "Pirate's Volcano"}, {"Mines", "Collapsed Mine"}, {"Mines2", "Collapsed Mine"},
        {"Mines3", "Collapsed Mine"}, {"Mines4", "Collapsed Mine"},
        {"PalaceOfDespair", "Dark Lord's Palace"}, {"PalaceOfDespair2", "Dark Lord's Palace"},
        {"PalaceOfDespair3", "Dark Lord's Palace"}, {"PalaceOfDespair4", "Dark Lord's Palace"},
        {"PalaceOfDespairLeftTower", "Dark Lord's Palace"}, {"PalaceOfDespairRightTower", "Dark Lord's Palace"},
        {"DerwentVillage", "Derwent Village"}, {"Lakehaven", "Lakehaven"}, {"Marrow", "Marrow"},
        {"Bluefin", "Bluefin"}, {"CrescentCove", "Crescent Cove"}, {"WorldMap", "The World"},
        {"Sewer", "Royal Sewers"}, {"Sewer2", "Royal Sewers"}, {"Sewer3", "Royal Sewers"}, {"Sewer4", "Royal Sewers"},
        {"IceCave", "Ice Cavern"}, {"IceCave2", "Ice Cavern"}, {"IceCave3", "Ice Cavern"}, {"IceCave4", "Ice Cavern"},
        {"BanditCamp", "Bandit's Cavern"}, {"BanditCamp2", "Bandit's Cavern"},
        {"RopeBridgeHermitShack", "Bandit's Cavern"}, {"RopeBridgeMaze", "Bandit's Cavern"},
        {"RopeBridgeMaze1", "Bandit's Cavern"}, {"RopeBridgeMaze2", "Bandit's Cavern"},
        {"RopeBridgeMaze3", "Bandit's Cavern"}, {"DesertMountain", "Desert Mountain"},
        {"DesertMountain2", "Desert Mountain"}, {"DesertMountain3", "Desert Mountain"},
        {"DesertMountain4", "Desert Mountain"}, {"Jobport", "Jobport"}, {"Jobport2", "Jobport"},
        {"NorthernBlockade1", "Northern Blockade"}, {"Oasis", "Oasis"}, {"Oasis2", "Oasis"}, {"Oasis3", "Oasis"},
        {"Sandheim", "Sandheim"}, {"Sandheim2", "Sandheim"}, {"SandheimNight", "Sandheim"},
        {"SandheimNight2", "Sandheim"}, {"SandheimCastle", "Sandheim Castle"},
        {"SandheimDungeon", "Sandheim Dungeon"}, {"Blockmere", "Mine Town"}, {"Blockmere2", "Mine Town"},
        {"BlockmereCave", "The Mines"}, {"BlockmereCave2", "The Mines"}, {"BlockmereCave3", "The Mines"},
        {"BlockmereCave4", "The Mines"}, {"BlockmereUnderdeep", "The Underdeep"},
        {"BlockmereUnderdeep2", "The Underdeep"}, {"BlockmereUnderdeep3", "The Underdeep"},
    };
    EXPECT_EQ(sizeof(rows) / sizeof(rows[0]), 69u);
    for (const auto& row : rows) {
        EXPECT_EQ(text(mapDisplayName(row[0])), row[1]) << row[0];
    }
}

// An old file name is mapped with its extension still on: "Cabin01.plist" becomes WoodsmansCabin,
// then "Woodsman's Cabin". Otherwise just the last extension goes, so "Sewer3.tmx.bak" ends as
// "Sewer3.tmx" and isn't looked up again as Sewer3. A dot in a folder name doesn't count as an
// extension, backslashes become slashes, and a path keeps its folders, which is why "Maps/IceCave"
// finds no name although IceCave does.
TEST(RuleTablesTest, DisplayNamesOfFilesAndPaths) {
    const char* rows[][2] = {
        {"Sewer3.tmx", "Royal Sewers"},
        {"IceCave", "Ice Cavern"},
        {"Maps/Cellar.tmx", "Maps/Cellar"},
        {"Town02.plist", "Lakehaven"},
        {"Cabin01.plist", "Woodsman's Cabin"},
        {"Maps.v2/Cellar", "Maps.v2/Cellar"},
        {"Maps.v2/Cellar.tmx", "Maps.v2/Cellar"},
        {"Maps\\Cellar.tmx", "Maps/Cellar"},
        {"Maps\\Old.d\\IceCave", "Maps/Old.d/IceCave"},
        {"Sewer3.tmx.bak", "Sewer3.tmx"},
        {"Maps/IceCave.ktilemap", "Maps/IceCave"},
        {".hidden", ""},
        {"", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(text(mapDisplayName(row[0])), row[1]) << row[0];
    }
}

// A title holds two lines parted by a newline. Keys must match in case, and one without a title,
// like "Harlo2" or "harlo1", comes back as it was given.
TEST(RuleTablesTest, ChapterTitlesAndUnknownStoryKeys) {
    const char* rows[][2] = {
        {"Harlo1", "Ch.1: Harlo's Story\nVaelmoor"},
        {"Pelkins1", "Ch.2: Pelkin's Story\nThe Quiet Crown"},
        {"Tobric1", "Ch.3: Tobric's Story\nSaltwind Raid"},
        {"Blockmere1", "Intermission B\nA Blockmere Adventure!"},
        {"Harlo2", "Harlo2"},
        {"harlo1", "harlo1"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(text(chapterTitleForStory(row[0])), row[1]) << row[0];
    }
}
