// The save dictionary's rules: the write modes, the JSON form, reading a save back for loading
// (also a damaged one) and the respawn point and penalty after a death.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "foundation/KFData.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "game/flow/GameSaveData.h"
#include "game/rules/Combatant.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"
#include "support/ContainerTestSupport.h"
#include "support/RulesTestSupport.h"

namespace {
using rulestest::combatantFromText;
using rulestest::dictionaryFromText;

const char* const kStoredSave =
    "{\"map\": \"Old.ktilemap\", \"location\": {\"x\": 1, \"y\": 1, \"z\": 0}, \"entrance\": \"door\","
    " \"respawnMap\": \"Inn.ktilemap\", \"respawnLocation\": {\"x\": 3, \"y\": 4, \"z\": 0},"
    " \"respawnMessage\": \"old\"}";

struct Released {
    void operator()(KFObject* object) const { object->release(); }
};
using Owned = std::unique_ptr<KFDictionary, Released>;

std::string stringAt(const KFDictionary* save, const char* key) {
    KFObject* value = save->objectForKey(key);
    return value ? textOf(value->description()) : "<none>";
}

std::string placeAt(const KFDictionary* save, const char* key) {
    KFObject* value = save->objectForKey(key);
    if (!value || value->objectType() != KFObjectTypeDictionary) {
        return "<none>";
    }
    KFVector3 point = vector3FromDictionary(static_cast<KFDictionary*>(value));
    return std::to_string(int(point.x)) + "," + std::to_string(int(point.y));
}

GameSavePlace townPlace() {
    GameSavePlace place;
    place.exists = true;
    place.mapPath = KFString("maps/Town.ktilemap");
    place.location = KFMakeVector3(5, 6, 0);
    return place;
}

// One write of the live game (two quests, a party and variables of one entry each).
bool write(KFDictionary* save, s32 mode, const GameSavePlace& place, const char* entrance,
           const char* message) {
    KFArray quests;
    Owned quest(dictionaryFromText("{\"title\": \"Lost ring\"}"));
    quests.addObject(quest.get());
    quests.addObject(quest.get());
    Owned party(dictionaryFromText("{\"gold\": 250}"));
    Owned variables(dictionaryFromText("{\"playTime\": 12.5}"));
    GameSaveData data(save);
    return data.update(mode, place, entrance, KFString(message), quests, *party, *variables);
}

TEST(GameSaveDataTest, EachWriteModeWritesItsOwnKeys) {
    struct Row {
        s32 mode;
        const char* message;
        const char* map;
        const char* location;
        const char* respawnMap;
        const char* respawnLocation;
        const char* respawnMessage;
    } rows[] = {
        {0, "", "Town.ktilemap", "5,6", "Inn.ktilemap", "3,4", "old"},
        {1, "", "Town.ktilemap", "5,6", "Town.ktilemap", "5,6", "<none>"},
        {1, "Rest well.", "Town.ktilemap", "5,6", "Town.ktilemap", "5,6", "Rest well."},
        {2, "", "Inn.ktilemap", "3,4", "Inn.ktilemap", "3,4", "old"},
        {7, "", "Old.ktilemap", "1,1", "Inn.ktilemap", "3,4", "old"},
    };
    for (const Row& row : rows) {
        Owned save(dictionaryFromText(kStoredSave));
        ASSERT_TRUE(write(save.get(), row.mode, townPlace(), nullptr, row.message)) << row.mode;
        EXPECT_EQ(stringAt(save.get(), "map"), row.map) << row.mode;
        EXPECT_EQ(placeAt(save.get(), "location"), row.location) << row.mode;
        EXPECT_EQ(stringAt(save.get(), "respawnMap"), row.respawnMap) << row.mode;
        EXPECT_EQ(placeAt(save.get(), "respawnLocation"), row.respawnLocation) << row.mode;
        EXPECT_EQ(stringAt(save.get(), "respawnMessage"), row.respawnMessage) << row.mode;
        // Every write: no entrance given removes the stored one; the rest is the live game.
        EXPECT_EQ(save->objectForKey("entrance"), nullptr) << row.mode;
        EXPECT_EQ(static_cast<KFArray*>(save->objectForKey("quests"))->count(), 2u);
        EXPECT_EQ(static_cast<KFDictionary*>(save->objectForKey("party"))->intForKey("gold"), 250);
        EXPECT_EQ(static_cast<KFDictionary*>(save->objectForKey("gameVariables"))->doubleForKey("playTime"),
                  12.5);
        EXPECT_EQ(save->doubleForKey("saveVersion"), 2.1);
    }
}

TEST(GameSaveDataTest, AnEntranceGivenIsStored) {
    Owned save(dictionaryFromText("{}"));
    ASSERT_TRUE(write(save.get(), 0, townPlace(), "gate", ""));
    EXPECT_EQ(stringAt(save.get(), "entrance"), "gate");
}

TEST(GameSaveDataTest, WithoutAPlaceOnlyAReturnToTheRespawnPointIsWritten) {
    for (s32 mode : {0, 1}) {
        Owned save(dictionaryFromText(kStoredSave));
        EXPECT_FALSE(write(save.get(), mode, GameSavePlace(), nullptr, ""));
        EXPECT_EQ(stringAt(save.get(), "entrance"), "door");
        EXPECT_EQ(save->objectForKey("saveVersion"), nullptr);
    }
    Owned save(dictionaryFromText(kStoredSave));
    EXPECT_TRUE(write(save.get(), 2, GameSavePlace(), nullptr, ""));
    EXPECT_EQ(stringAt(save.get(), "map"), "Inn.ktilemap");
}

TEST(GameSaveDataTest, AReturnWithAnIncompleteRespawnPointKeepsThePlace) {
    Owned save(dictionaryFromText("{\"map\": \"Old.ktilemap\", \"location\": {\"x\": 1, \"y\": 1},"
                                  " \"respawnMap\": \"Inn.ktilemap\", \"respawnLocation\": 3}"));
    ASSERT_TRUE(write(save.get(), 2, townPlace(), nullptr, ""));
    EXPECT_EQ(stringAt(save.get(), "map"), "Old.ktilemap");
    EXPECT_EQ(placeAt(save.get(), "location"), "1,1");
}

TEST(GameSaveDataTest, TheJSONFormKeepsTheVersionAsTheDouble21) {
    Owned save(dictionaryFromText("{}"));
    ASSERT_TRUE(write(save.get(), 0, townPlace(), nullptr, ""));
    KFData* bytes = GameSaveData::serialised(save.get());
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(static_cast<const char*>(bytes->bytes())[0], '{');
    Owned back(dictionaryWithPropertyListData(bytes));
    bytes->release();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->doubleForKey("saveVersion"), 2.1);
    EXPECT_EQ(stringAt(back.get(), "map"), "Town.ktilemap");
}

TEST(GameSaveDataTest, SavedMapKeysBecomeMapFilesWithOldNamesResolvedFirst) {
    const char* rows[][2] = {
        {"Town01.plist", "DerwentVillage.ktilemap"},
        {"WorldMap.ktilemap", "WorldMap.ktilemap"},
        {"Cave", "Cave.ktilemap"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(textOf(GameSaveData::mapFileForSavedKey(KFString(row[0]))), row[1]) << row[0];
    }
}

TEST(GameSaveDataTest, LoadingTakesTheLocationAndChoosesTheEntrance) {
    struct Row {
        const char* save;
        const char* given;
        const char* entrance;
    } rows[] = {
        {"{\"entrance\": \"door\", \"introText\": [\"Once\"]}", "demo1", "demo1"},
        {"{\"entrance\": \"door\", \"introText\": [\"Once\"]}", nullptr, "door"},
        {"{\"introText\": [\"Once\"]}", nullptr, "Intro"},
        {"{\"introText\": []}", nullptr, ""},
        {"{\"entrance\": 4, \"introText\": \"Once\"}", nullptr, ""},
    };
    for (const Row& row : rows) {
        Owned save(dictionaryFromText(row.save));
        EXPECT_EQ(textOf(GameSaveData(save.get()).entranceForLoading(row.given)), row.entrance) << row.save;
    }
    Owned located(dictionaryFromText("{\"location\": {\"x\": 2, \"y\": 9, \"z\": 1}}"));
    KFVector3 point = GameSaveData(located.get()).location();
    EXPECT_EQ(point.x, 2.0f);
    EXPECT_EQ(point.y, 9.0f);
}

TEST(GameSaveDataTest, PartsOfTheWrongTypeReadAsAbsent) {
    Owned save(dictionaryFromText("{\"map\": 12, \"location\": \"here\", \"party\": [1], \"quests\": {},"
                                  " \"gameVariables\": \"none\", \"respawnMessage\": 3}"));
    GameSaveData data(save.get());
    EXPECT_FALSE(data.hasMap());
    EXPECT_EQ(textOf(data.mapFile()), "");
    EXPECT_EQ(data.location().x, 2147483648.0f);
    EXPECT_EQ(data.party(), nullptr);
    EXPECT_EQ(data.quests(), nullptr);
    EXPECT_EQ(data.gameVariables(), nullptr);
    EXPECT_EQ(textOf(data.respawnMessage()), "");
    KFString map, entrance;
    EXPECT_FALSE(data.respawnPoint(&map, &entrance));
}

TEST(GameSaveDataTest, APartyNotOfTheSavedFormsTypesIsDamaged) {
    const std::string member = "\"allCombatants\": {\"Harlo\": {\"name\": \"Harlo\"}}";
    struct Row {
        std::string party; // empty: no "party"
        bool damaged;
    } rows[] = {
        {"", false},
        {"{" + member + ", \"activeCombatants\": [\"Harlo\"]}", false},
        {"{\"combatant\": {\"name\": \"Harlo\"}}", false},
        // No member, or no marching order of members it holds: a game without a player.
        {"{}", true},
        {"{\"gold\": 5}", true},
        {"{\"allCombatants\": {}, \"activeCombatants\": []}", true},
        {"{" + member + ", \"activeCombatants\": [\"Harlo\", \"Nobody\"]}", true},
        {"{" + member + ", \"activeCombatants\": []}", true},
        {"{" + member + "}", true},
        {"[]", true},
        {"\"Harlo\"", true},
        {"{" + member + ", \"activeCombatants\": \"Harlo\"}", true},
        {"{" + member + ", \"activeCombatants\": {\"0\": \"Harlo\"}}", true},
        {"{" + member + ", \"activeCombatants\": [\"Harlo\", 2]}", true},
        {"{\"allCombatants\": [{\"name\": \"Harlo\"}], \"activeCombatants\": [\"Harlo\"]}", true},
        {"{\"allCombatants\": {\"Harlo\": {\"name\": \"Harlo\"}, \"Mira\": 3}}", true},
        {"{\"combatant\": [\"Harlo\"]}", true},
    };
    for (const Row& row : rows) {
        std::string text = row.party.empty() ? "{\"map\": \"Cave\"}" : "{\"map\": \"Cave\", \"party\": " + row.party + "}";
        Owned save(dictionaryFromText(text));
        ASSERT_NE(save.get(), nullptr) << text;
        EXPECT_EQ(GameSaveData(save.get()).hasDamagedParty(), row.damaged) << text;
    }
    // Every chapter's own starting save is sound.
    Owned defaults(dictionaryWithPropertyListFile(
        KFString((std::string(KVX_SOURCE_DIR) + "/resources/game/DefaultSaves.plist").c_str()), false));
    ASSERT_NE(defaults.get(), nullptr);
    KFArray stories = defaults->allKeys();
    u32 checked = 0;
    for (u32 i = 0; i < stories.count(); i++) {
        KFObject* save = defaults->objectForKey(stories.objectAtIndex(i));
        if (save->objectType() == KFObjectTypeDictionary) {
            EXPECT_FALSE(GameSaveData(static_cast<KFDictionary*>(save)).hasDamagedParty())
                << textOf(stories.objectAtIndex(i)->description());
            checked++;
        }
    }
    EXPECT_GE(checked, 2u);
}

// A save is loaded as it was written or not at all: a part of another type, or a value its
// field cannot hold, would be lost or changed the moment the game saves again.
TEST(GameSaveDataTest, ASaveWithAPartOfAnotherTypeOrOutOfRangeIsDamaged) {
    const std::string map = "\"map\": \"" + std::string(KVX_SOURCE_DIR) + "/resources/game/DerwentVillage.ktilemap\"";
    const std::string harlo = "\"name\": \"Harlo\", \"spells\": [\"heal1\"]";
    const std::string bag = "\"inventory\": {\"items\": [{\"item\": \"potion\", \"count\": 2, \"stealRate\": 0.2}]}";
    auto party = [&](const std::string& member, const std::string& rest) {
        return "\"party\": {\"allCombatants\": {\"Harlo\": {" + member +
               "}}, \"activeCombatants\": [\"Harlo\"], " + rest + "}";
    };
    struct Row {
        std::string parts;
        bool damaged;
    } rows[] = {
        {map + ", " + party(harlo + ", \"level\": 3, \"hitPoints\": 20, \"status\": 4", bag + ", \"gold\": 40") +
             ", \"gameVariables\": {\"a\": 1}, \"quests\": [], \"saveVersion\": 2.1",
         false},
        {map + ", " + party(harlo, bag + ", \"items\": [\"potion\"], \"knownCraftingRecipes\": [\"potion\"]"), false},
        {map + ", " + party(harlo + ", \"status\": -2147483648", bag), false},
        {map + ", " + party(harlo + ", \"hitPoints\": 12.5", bag), false},
        {map + ", " + party(harlo, bag + ", \"gold\": 0"), false},
        {map + ", " + party(harlo, bag + ", \"gold\": 2147483647"), false},
        {map + ", " + party(harlo, "\"inventory\": {\"items\": [{\"item\": \"potion\", \"count\": 2147483647}]}"), false},
        // The map.
        {party(harlo, bag), true},
        {"\"map\": \"NoSuchVillage.ktilemap\", " + party(harlo, bag), true},
        {"\"map\": \"/no/such/folder/Village.ktilemap\", " + party(harlo, bag), true},
        // The save's own parts.
        {map + ", " + party(harlo, bag) + ", \"gameVariables\": [1, 2, 3]", true},
        {map + ", " + party(harlo, bag) + ", \"quests\": \"none\"", true},
        {map + ", " + party(harlo, bag) + ", \"location\": [1, 2]", true},
        {map + ", " + party(harlo, bag) + ", \"entrance\": 7", true},
        {map + ", " + party(harlo, bag) + ", \"introText\": \"Once\"", true},
        {map + ", " + party(harlo, bag) + ", \"respawnMessage\": []", true},
        {map + ", " + party(harlo, bag) + ", \"saveVersion\": \"2.1\"", true},
        // The party's bag and lists.
        {map + ", " + party(harlo, bag + ", \"items\": \"potion\""), true},
        {map + ", " + party(harlo, bag + ", \"items\": [\"potion\", 7]"), true},
        {map + ", " + party(harlo, "\"inventory\": {\"items\": [{\"item\": \"potion\", \"count\": 1099511627776}]}"), true},
        {map + ", " + party(harlo, "\"inventory\": {\"items\": [{\"item\": \"potion\", \"count\": \"2\"}]}"), true},
        {map + ", " + party(harlo, "\"inventory\": {\"items\": [{\"count\": 2}]}"), true},
        {map + ", " + party(harlo, "\"inventory\": {\"items\": [\"potion\"]}"), true},
        {map + ", " + party(harlo, "\"inventory\": {\"items\": {\"potion\": 2}}"), true},
        {map + ", " + party(harlo, "\"inventory\": []"), true},
        {map + ", " + party(harlo, bag + ", \"knownCraftingRecipes\": \"potion\""), true},
        {map + ", " + party(harlo, bag + ", \"gold\": \"40\""), true},
        // Counts and gold out of what the game ever holds.
        {map + ", " + party(harlo, "\"inventory\": {\"items\": [{\"item\": \"potion\", \"count\": -3}]}"), true},
        {map + ", " + party(harlo, "\"inventory\": {\"items\": [{\"item\": \"potion\", \"count\": 0}]}"), true},
        {map + ", " + party(harlo, "\"inventory\": {\"items\": [{\"item\": \"potion\", \"count\": 2147483648}]}"), true},
        {map + ", " + party(harlo, bag + ", \"gold\": -40"), true},
        {map + ", " + party(harlo, bag + ", \"gold\": -5"), true},
        {map + ", " + party(harlo, bag + ", \"gold\": 2147483648"), true},
        {map + ", " + party(harlo, bag + ", \"gold\": 1e300"), true},
        // A member's values.
        {map + ", " + party(harlo + ", \"hitPoints\": 1e300", bag), true},
        {map + ", " + party(harlo + ", \"level\": 1099511627776", bag), true},
        {map + ", " + party(harlo + ", \"level\": -2147483649", bag), true},
        {map + ", " + party(harlo + ", \"maximumHitPoints\": \"30\"", bag), true},
        {map + ", " + party(harlo + ", \"name\": 7", bag), true},
        {map + ", " + party(harlo + ", \"weapon\": [\"stick\"]", bag), true},
        {map + ", " + party(harlo + ", \"spells\": [\"heal1\", 2]", bag), true},
        {map + ", " + party(harlo + ", \"status\": 8589934592", bag), true},
        {map + ", " + party(harlo + ", \"items\": [{\"stealRate\": 0.5}]", bag), true},
        {map + ", " + party(harlo + ", \"captureNames\": \"Bat\"", bag), true},
    };
    for (const Row& row : rows) {
        Owned save(dictionaryFromText("{" + row.parts + "}"));
        ASSERT_NE(save.get(), nullptr) << row.parts;
        EXPECT_EQ(GameSaveData(save.get()).isDamaged(), row.damaged) << row.parts;
    }
    EXPECT_TRUE(GameSaveData(nullptr).isDamaged());
}

// The new game's save is the game's own file: when its map's file is all that fails, the map is
// the file to name, not the save.
TEST(GameSaveDataTest, AMapFileThatIsNotThereIsToldApartFromTheRestOfTheSave) {
    const std::string village = "\"map\": \"" + std::string(KVX_SOURCE_DIR) + "/resources/game/DerwentVillage.ktilemap\"";
    const std::string gone = "\"map\": \"NoSuchVillage.ktilemap\"";
    const std::string party = "\"party\": {\"allCombatants\": {\"Harlo\": {\"name\": \"Harlo\"}}, "
                              "\"activeCombatants\": [\"Harlo\"]}";
    const std::string partyless = "\"party\": {\"allCombatants\": {}, \"activeCombatants\": [\"Harlo\"]}";
    struct Row {
        std::string parts;
        bool damaged;
        bool damagedBesidesItsMapFile;
    };
    const Row rows[] = {
        {village + ", " + party, false, false},
        {gone + ", " + party, true, false},
        {gone + ", " + partyless, true, true},
        {party, true, true},
    };
    for (const Row& row : rows) {
        Owned save(dictionaryFromText("{" + row.parts + "}"));
        ASSERT_NE(save.get(), nullptr) << row.parts;
        EXPECT_EQ(GameSaveData(save.get()).isDamaged(), row.damaged) << row.parts;
        EXPECT_EQ(GameSaveData(save.get()).isDamagedBesidesItsMapFile(), row.damagedBesidesItsMapFile) << row.parts;
    }
}

// A saved location that is not a finite number is no location (the entrance decides); a
// finite one far off the map is brought onto its edge tiles.
TEST(GameSaveDataTest, LocationsThatAreNotFiniteAreRefusedAndOthersKeptOnTheMap) {
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    const float none = 2147483648.0f;
    struct Row {
        KFVector3 saved;
        KFVector3 loaded;   // as read
        KFVector3 onMap;    // on a map of 12 by 10 tiles
    } rows[] = {
        {{3.5f, 4.0f, 0.0f}, {3.5f, 4.0f, 0.0f}, {3.5f, 4.0f, 0.0f}},
        {{1.0e30f, -1.0e30f, 0.0f}, {1.0e30f, -1.0e30f, 0.0f}, {11.0f, 0.0f, 0.0f}},
        {{-2.0f, 40.0f, 1.0f}, {-2.0f, 40.0f, 1.0f}, {0.0f, 9.0f, 1.0f}},
        {{nan, 4.0f, 0.0f}, {none, none, none}, {none, none, none}},
        {{3.0f, inf, 0.0f}, {none, none, none}, {none, none, none}},
        {{3.0f, 4.0f, -inf}, {none, none, none}, {none, none, none}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.saved.x) + "," + std::to_string(row.saved.y) + "," +
                     std::to_string(row.saved.z));
        Owned save(new KFDictionary());
        KFDictionary* location = dictionaryWithVector3(row.saved);
        save->setObjectForKey(location, KFString("location"));
        save->setObjectForKey(location, KFString("respawnLocation"));
        location->release();
        save->setStringForKey(KFString("Inn.ktilemap"), KFString("respawnMap"));
        GameSaveData data(save.get());
        KFVector3 loaded = data.location();
        KFVector3 onMap = GameSaveData::locationOnMap(loaded, 12, 10);
        EXPECT_EQ(loaded.x, row.loaded.x);
        EXPECT_EQ(loaded.y, row.loaded.y);
        EXPECT_EQ(loaded.z, row.loaded.z);
        EXPECT_EQ(onMap.x, row.onMap.x);
        EXPECT_EQ(onMap.y, row.onMap.y);
        EXPECT_EQ(onMap.z, row.onMap.z);
        // The respawn point: a respawn location whose x or y is not finite is no respawn point.
        KFString map("<none>"), entrance("<none>");
        bool finite = std::isfinite(row.saved.x) && std::isfinite(row.saved.y);
        EXPECT_EQ(data.respawnPoint(&map, &entrance), finite);
        EXPECT_EQ(textOf(map), finite ? "Inn.ktilemap" : "<none>");
    }
}

TEST(GameSaveDataTest, DeathKeepsAThousandGoldOrHalf) {
    const u32 rows[][2] = {{999, 999},
                           {1000, 1000},
                           {1001, 1000},
                           {1999, 1000},
                           {2000, 1000},
                           {3001, 1500},
                           {2147483647, 1073741823}};
    for (const auto& row : rows) {
        EXPECT_EQ(GameSaveData::goldAfterDeath(row[0]), row[1]) << row[0];
    }
}

TEST(GameSaveDataTest, TheRespawnPointIsTheRespawnPairElseTheSavedPair) {
    struct Row {
        const char* save;
        const char* map;
        const char* entrance;
    } rows[] = {
        {"{\"respawnMap\": \"Inn.ktilemap\", \"respawnLocation\": {\"x\": 10.5, \"y\": 4.4},"
         " \"map\": \"Old.ktilemap\", \"location\": {\"x\": 1, \"y\": 1}}",
         "Inn.ktilemap", "location_11_4"},
        {"{\"map\": \"Town01.plist\", \"location\": {\"x\": 2, \"y\": 3}}", "DerwentVillage.ktilemap",
         "location_2_3"},
        {"{\"respawnMap\": \"Inn.ktilemap\", \"map\": \"Old.ktilemap\", \"location\": {\"x\": 1, \"y\": 7}}",
         "Old.ktilemap", "location_1_7"},
        {"{\"respawnMap\": \"Inn.ktilemap\", \"map\": \"Old.ktilemap\"}", "<none>", "<none>"},
    };
    for (const Row& row : rows) {
        Owned save(dictionaryFromText(row.save));
        KFString map("<none>"), entrance("<none>");
        GameSaveData(save.get()).respawnPoint(&map, &entrance);
        EXPECT_EQ(textOf(map), row.map) << row.save;
        EXPECT_EQ(textOf(entrance), row.entrance) << row.save;
    }
}

TEST(GameSaveDataTest, TheDeathPenaltyHealsTheActiveMembersAndBringsEnemiesBack) {
    Party party;
    Combatant* fallen = combatantFromText(
        "{\"name\": \"Ash\", \"maximumHitPoints\": 40, \"hitPoints\": 0, \"maximumMagicPoints\": 9,"
        " \"magicPoints\": 1, \"status\": 7}");
    Combatant* poisoned =
        combatantFromText("{\"name\": \"Mira\", \"maximumHitPoints\": 30, \"hitPoints\": 12, \"status\": 2}");
    party.addCombatant(fallen, true);
    party.addCombatant(poisoned, true);
    party.setGold(Party::kMaximumGold);
    GameVariables variables(KFString("/nonexistent"));
    KFNumber* one = new KFNumber(1);
    for (const char* key : {"defeatedEnemies", "shipBattle", "kept"}) {
        variables.setVariableForKey(one, KFString(key));
    }
    one->release();

    GameSaveData::applyDeathPenalty(&party, &variables);

    EXPECT_EQ(party.gold(), 1073741823u);
    for (Combatant* member : {fallen, poisoned}) {
        EXPECT_EQ(member->hitPoints(), member->maximumHitPoints());
        EXPECT_EQ(member->magicPoints(), member->maximumMagicPoints());
        EXPECT_EQ(member->status(), 0u);
    }
    EXPECT_EQ(variables.variableForKey(KFString("defeatedEnemies")), nullptr);
    EXPECT_EQ(variables.variableForKey(KFString("shipBattle")), nullptr);
    EXPECT_NE(variables.variableForKey(KFString("kept")), nullptr);
    fallen->release();
    poisoned->release();
}

} // namespace

// A saved location whose parts are not numbers would read as 0 and put the party in a corner:
// like a non-finite one, it is no location (the entrance decides), and no respawn point.
TEST(GameSaveDataTest, LocationsWhosePartsAreNotNumbersAreNoLocation) {
    struct Row {
        const char* location;
        bool kept;
    } rows[] = {
        {"{\"x\": 3, \"y\": 4}", true},
        {"{\"x\": 3, \"y\": 4, \"z\": 1}", true},
        {"{\"x\": \"3\", \"y\": 4}", false},
        {"{\"x\": 3, \"y\": \"four\"}", false},
        {"{\"x\": [3], \"y\": 4}", false},
        {"{\"x\": 3, \"y\": {\"v\": 4}}", false},
        {"{\"x\": 3, \"y\": 4, \"z\": \"up\"}", false},
        {"{\"x\": 3}", false},
        {"{}", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.location);
        std::string text = std::string("{\"map\": \"Old.ktilemap\", \"location\": ") + row.location +
                           ", \"respawnMap\": \"Inn.ktilemap\", \"respawnLocation\": " + row.location + "}";
        Owned save(dictionaryFromText(text.c_str()));
        ASSERT_NE(save.get(), nullptr);
        GameSaveData data(save.get());
        KFVector3 loaded = data.location();
        EXPECT_EQ(loaded.x == 2147483648.0f, !row.kept);
        if (row.kept) {
            EXPECT_EQ(loaded.x, 3.0f);
            EXPECT_EQ(loaded.y, 4.0f);
        }
        KFString map("<none>"), entrance("<none>");
        EXPECT_EQ(data.respawnPoint(&map, &entrance), row.kept);
    }
}
