// The save dictionary's rules: the write modes, the JSON form, reading a save back for loading
// (also a damaged one) and the respawn point and penalty after a death.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/UbiquitousKeyValueStore.h"
#include "app/save/ICloudFileSystem.h"
#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFJSONPropertyList.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/QuestLog.h"
#include "game/rules/Combatant.h"
#include "game/rules/CraftingLibrary.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Inventory.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Party.h"
#include "game/rules/SavedFields.h"
#include "game/rules/SavedShares.h"
#include "game/rules/SpellLibrary.h"
#include "support/ContainerTestSupport.h"
#include "support/FileTestSupport.h"
#include "support/RulesTestSupport.h"

namespace {
using rulestest::combatantFromText;
using rulestest::dictionaryFromText;

// The stored place is 1,1 and the respawn place 3,4, while townPlace() is 5,6, so a result shows
// by its numbers where it was taken from. There is no "saveVersion" here, so finding one later
// proves that a write took place.
const char* const kStoredSave =
    "{\"map\": \"Old.ktilemap\", \"location\": {\"x\": 1, \"y\": 1, \"z\": 0}, \"entrance\": \"door\","
    " \"respawnMap\": \"Inn.ktilemap\", \"respawnLocation\": {\"x\": 3, \"y\": 4, \"z\": 0},"
    " \"respawnMessage\": \"old\"}";

// Lets a unique_ptr give up one reference instead of deleting. An Owned takes over the reference
// its dictionary was created with and adds none, so it must not wrap a dictionary borrowed from
// another one.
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

// The path has a folder in front, but the rows expect "Town.ktilemap" in the save: a write stores
// the file name alone. A default GameSavePlace, by contrast, stands for having no place to write.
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
    // The same quest goes in twice, which is enough for the count of 2 the rows look for.
    KFArray quests;
    Owned quest(dictionaryFromText("{\"title\": \"Lost ring\"}"));
    quests.addObject(quest.get());
    quests.addObject(quest.get());
    Owned party(dictionaryFromText("{\"gold\": 250}"));
    Owned variables(dictionaryFromText("{\"playTime\": 12.5}"));
    // The quests, party and variables above end with this function, while the tests read them from
    // the save afterwards, so update must leave the save with references or copies of its own.
    GameSaveData data(save);
    return data.update(mode, place, entrance, KFString(message), quests, *party, *variables);
}

// Mode 0 writes the place and leaves the respawn keys alone. Mode 1 writes the place and makes it
// the respawn point too, storing the message or removing the old one when the message is empty.
// Mode 2 copies the respawn pair over the place, so 1,1 becomes 3,4 although 5,6 was given. A mode
// it does not know, such as 7, touches neither pair but still writes the rest.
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
        // Parsed anew for each row, since a write changes the dictionary and the next row expects
        // the old values.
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
        // An exact comparison is right here: the stored value and the literal are the same double,
        // with no arithmetic in between.
        EXPECT_EQ(save->doubleForKey("saveVersion"), 2.1);
    }
}

// The counterpart of the null entrance above, which removes the key. The save starts empty, so the
// value can come only from the argument.
TEST(GameSaveDataTest, AnEntranceGivenIsStored) {
    Owned save(dictionaryFromText("{}"));
    ASSERT_TRUE(write(save.get(), 0, townPlace(), "gate", ""));
    EXPECT_EQ(stringAt(save.get(), "entrance"), "gate");
}

// Modes 0 and 1 need the live place. Without one, update returns false before touching the save:
// the old entrance is still there and no version was added. Mode 2 takes its place from the save's
// own respawn pair, so it succeeds and the map becomes the inn's.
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

// The respawn location is the number 3, so the pair cannot be used. The write still succeeds, but
// it copies neither half: taking the inn's map alone would combine it with a location from another
// map. The town place passed in is not used as a substitute either.
TEST(GameSaveDataTest, AReturnWithAnIncompleteRespawnPointKeepsThePlace) {
    Owned save(dictionaryFromText("{\"map\": \"Old.ktilemap\", \"location\": {\"x\": 1, \"y\": 1},"
                                  " \"respawnMap\": \"Inn.ktilemap\", \"respawnLocation\": 3}"));
    ASSERT_TRUE(write(save.get(), 2, townPlace(), nullptr, ""));
    EXPECT_EQ(stringAt(save.get(), "map"), "Old.ktilemap");
    EXPECT_EQ(placeAt(save.get(), "location"), "1,1");
}

// Writes the save to bytes and reads it back. The version must come back as exactly the double
// 2.1, so a writer that rounded it or stored it in single precision would fail.
TEST(GameSaveDataTest, TheJSONFormKeepsTheVersionAsTheDouble21) {
    Owned save(dictionaryFromText("{}"));
    ASSERT_TRUE(write(save.get(), 0, townPlace(), nullptr, ""));
    KFData* bytes = GameSaveData::serialised(save.get());
    ASSERT_NE(bytes, nullptr);
    // An opening brace as the first byte tells the JSON form from an XML property list, which
    // begins with an angle bracket.
    EXPECT_EQ(static_cast<const char*>(bytes->bytes())[0], '{');
    Owned back(dictionaryWithPropertyListData(bytes));
    // The caller owns the bytes. They are released before the result is looked at, so the parsed
    // dictionary may not point into them.
    bytes->release();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->doubleForKey("saveVersion"), 2.1);
    EXPECT_EQ(stringAt(back.get(), "map"), "Town.ktilemap");
}

// An old name is replaced as a whole, its .plist ending included. A name that already has the map
// ending stays as it is, and a bare "Cave" gets the ending added. If the ending were handled
// first, "Town01.plist" might no longer match its old name.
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

// The entrance is chosen in order: the one given by the caller, then the stored one, then "Intro"
// if there are opening lines, otherwise an empty string. An empty list of lines does not count,
// and in the last row the number 4 and the plain string are of the wrong type, so both are passed
// over.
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

// A reader that cast without checking would treat these values as objects they are not. Here the
// getters answer as if the key were missing: null, an empty string, or for the location
// 2147483648, the value that stands for no location.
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
    // Both keys for the respawn pair are missing and the fallback pair is of the wrong type, so
    // there is nothing to return to.
    KFString map, entrance;
    EXPECT_FALSE(data.respawnPoint(&map, &entrance));
}

// Two shapes of party are accepted: members under "allCombatants" with an optional marching order,
// or one member under "combatant". A missing party is not damage, but an empty one is, because it
// would start a game with nobody to play.
TEST(GameSaveDataTest, APartyNotOfTheSavedFormsTypesIsDamaged) {
    const std::string member = "\"allCombatants\": {\"Harlo\": {\"name\": \"Harlo\"}}";
    struct Row {
        std::string party; // empty: no "party"
        bool damaged;
    } rows[] = {
        {"", false},
        {"{" + member + ", \"activeCombatants\": [\"Harlo\"]}", false},
        {"{\"combatant\": {\"name\": \"Harlo\"}}", false},
        // A marching order emptied by a script, or none: the member waits in reserve.
        {"{" + member + ", \"activeCombatants\": []}", false},
        {"{" + member + "}", false},
        // No member, or a marching order naming one it does not hold: a game without a player.
        {"{}", true},
        {"{\"gold\": 5}", true},
        {"{\"allCombatants\": {}, \"activeCombatants\": []}", true},
        {"{" + member + ", \"activeCombatants\": [\"Harlo\", \"Nobody\"]}", true},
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
        // An empty row text leaves the key out altogether, which differs from the row "{}", where
        // the key is there and holds no member.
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
        // Entries that are not dictionaries are not saves and are skipped. The counter below makes
        // sure that not everything was skipped, since a loop that checks nothing would pass.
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
    // A full path to a real map, because a save whose map file cannot be found counts as damaged.
    // Without it the sound rows would fail and the damaged ones would pass for the wrong reason.
    const std::string map = "\"map\": \"" + std::string(KVX_SOURCE_DIR) + "/resources/game/DerwentVillage.ktilemap\"";
    // Left without its closing brace, so that a row can add further fields to the member; the
    // party lambda closes it.
    const std::string harlo = "\"name\": \"Harlo\", \"spells\": [\"heal1\"]";
    const std::string bag = "\"inventory\": {\"items\": [{\"item\": \"potion\", \"count\": 2, \"stealRate\": 0.2}]}";
    // Builds a party of one active member. The second argument follows a comma, so it must not be
    // empty; the rows pass at least an inventory.
    auto party = [&](const std::string& member, const std::string& rest) {
        return "\"party\": {\"allCombatants\": {\"Harlo\": {" + member +
               "}}, \"activeCombatants\": [\"Harlo\"], " + rest + "}";
    };
    // Several values are picked for what a cut to 32 bits would make of them: 1099511627776 is
    // 2^40, 8589934592 is 2^33 and 4294967296 is 2^32, which would all turn into a harmless 0.
    // -2147483649 would turn into 2147483647. The check therefore has to look at the number before
    // it is narrowed.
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
        // Gold is written as a signed 32-bit number: below 0 is a purse of 2^31 or more, and sound.
        {map + ", " + party(harlo, bag + ", \"gold\": -40"), false},
        {map + ", " + party(harlo, bag + ", \"gold\": -5"), false},
        {map + ", " + party(harlo, bag + ", \"gold\": 2147483648"), false},
        {map + ", " + party(harlo, bag + ", \"gold\": 4294967296"), true},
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
        // A typing error in a row would give no dictionary, and a null save counts as damaged, so
        // a damaged row would pass without testing its value.
        ASSERT_NE(save.get(), nullptr) << row.parts;
        EXPECT_EQ(GameSaveData(save.get()).isDamaged(), row.damaged) << row.parts;
    }
    // Having no save at all is answered as damage, so a caller may ask before it checks for null.
    EXPECT_TRUE(GameSaveData(nullptr).isDamaged());
}

// A sound save of one member with something of every saved form: its bag, its own loot list,
// the variables with the play time.
std::string soundSaveText() {
    // Hit points are 20 of 30 and magic points 5 of 10, so both are under their maximum and a test
    // can change one field without upsetting another. placeOfForm() relies on the layout: a member
    // keyed "Harlo", and at least one entry in the bag and in the loot list.
    return "{\"map\": \"" + std::string(KVX_SOURCE_DIR) +
           "/resources/game/DerwentVillage.ktilemap\", \"location\": {\"x\": 2, \"y\": 3, \"z\": 0},"
           " \"quests\": [], \"saveVersion\": 2.1, \"party\": {\"gold\": 40, \"inventory\": {\"items\":"
           " [{\"item\": \"potion\", \"count\": 2, \"stealRate\": 0.2, \"dropRate\": 0}]},"
           " \"knownCraftingRecipes\": [], \"allCombatants\": {\"Harlo\": {\"name\": \"Harlo\", \"level\": 3,"
           " \"experience\": 120, \"maximumHitPoints\": 30, \"hitPoints\": 20, \"maximumMagicPoints\": 10,"
           " \"magicPoints\": 5, \"strength\": 12, \"agility\": 9, \"intelligence\": 7, \"vitality\": 8,"
           " \"luck\": 5, \"items\": [{\"item\": \"potion\", \"stealRate\": 0.2, \"dropRate\": 0.1}]}},"
           " \"activeCombatants\": [\"Harlo\"]}, \"gameVariables\": {\"playTime\": 100, \"story\": \"Harlo1\"}}";
}

// Where each saved form lies in the sound save; a form the test does not know fails.
std::string placeOfForm(u32 form) {
    // The paths are read by dictionaryAt(), and an empty one means the save itself. A form added
    // to the table without a case here ends in the default branch, which fails the test but lets
    // it run on.
    switch (form) {
    case SavedFormGame:
        return "";
    case SavedFormParty:
        return "party";
    case SavedFormInventoryEntry:
        return "party.inventory.items.0";
    case SavedFormMember:
        return "party.allCombatants.Harlo";
    case SavedFormLootEntry:
        return "party.allCombatants.Harlo.items.0";
    case SavedFormGameVariables:
        return "gameVariables";
    default:
        ADD_FAILURE() << "saved form " << form << " has no place in the sound save";
        return "";
    }
}

// The dictionary at a dotted path of dictionary keys and list indices.
KFDictionary* dictionaryAt(KFDictionary* save, const std::string& path) {
    // Takes one step per part of the path: in a list the part is an index, otherwise a key.
    // "party.inventory.items.0" goes through three keys and then takes entry 0. An empty path
    // returns the save itself, and a missing key or an end that is no dictionary returns null.
    // What lies before the last step must be a list or a dictionary, and a key containing a dot
    // cannot be reached.
    KFObject* at = save;
    size_t start = 0;
    while (at && start < path.size()) {
        size_t dot = path.find('.', start);
        std::string step = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        KFArray* list = dynamic_cast<KFArray*>(at);
        at = list ? list->objectAtIndex((u32)std::stoul(step))
                  : static_cast<KFDictionary*>(at)->objectForKey(KFString(step.c_str()));
        // After the last part no dot is found, and moving start to the end of the path is what
        // ends the loop.
        start = dot == std::string::npos ? path.size() : dot + 1;
    }
    return dynamic_cast<KFDictionary*>(at);
}

// Replaces a value already under the key. The dictionary keeps its own reference to the number, so
// the one from new is given back here.
void setNumber(KFDictionary* state, const char* key, double value) {
    KFNumber* number = new KFNumber(value);
    state->setObjectForKey(number, KFString(key));
    number->release();
}

// The kinds whose lowest and highest values can be tried with a number. Fields of other kinds are
// left out of the range rows; a new numeric kind has to be added here or its fields go untested.
bool isNumberKind(u32 kind) {
    return kind == SavedInteger || kind == SavedAmount || kind == SavedCount || kind == SavedNumber;
}

// The most the form's field holds.
double highestOf(u32 form, const char* key) {
    // Looks the key up in the form's own table. An unknown key is a failure of the test, and the
    // 0.0 returned then is only there so that it can go on.
    SavedFieldTable table = savedFieldsOf(form);
    for (u32 i = 0; i < table.count; i++) {
        if (std::string(table.fields[i].key) == key) {
            return table.fields[i].highest;
        }
    }
    ADD_FAILURE() << key << " is no field of form " << form;
    return 0.0;
}

// The fields kept below this one (the points below their maximum) set to their least, so that
// a row tests this field's own range.
void lowerFieldsBoundBy(KFDictionary* state, u32 form, const char* key) {
    // Changing a maximum can break the field under it: with maximumHitPoints set to its least, the
    // 20 hit points of the sound save would be too many and would be the damage found. Setting
    // them to their own least keeps the row about the maximum.
    SavedFieldTable table = savedFieldsOf(form);
    for (u32 i = 0; i < table.count; i++) {
        // atMost is null for a field without such a bound, so it is tested first. The names are
        // compared as strings, since comparing the pointers would compare addresses.
        if (table.fields[i].atMost && std::string(table.fields[i].atMost) == key) {
            setNumber(state, table.fields[i].key, table.fields[i].lowest);
        }
    }
}

// One value to try in one field, with the verdict expected. The field is a pointer into the
// table's array, so that array has to outlive the rows.
struct RangeRow {
    u32 form;
    const SavedField* field;
    double value;
    // The field it may not exceed set to its own most, so that the row tests the field's own range.
    bool raiseBound;
    bool damaged;
};

// Every number of every saved form, read from the table the loader checks: just out of its
// range on each side (and above the field it never exceeds) is damaged, its ends are sound.
std::vector<RangeRow> rangeRowsOfEverySavedForm() {
    const double infinity = std::numeric_limits<double>::infinity();
    std::vector<RangeRow> rows;
    for (u32 form = 0; form < SavedFormCount; form++) {
        SavedFieldTable table = savedFieldsOf(form);
        for (u32 i = 0; i < table.count; i++) {
            const SavedField* field = &table.fields[i];
            // Strings, lists and other kinds have no range to step over.
            if (!isNumberKind(field->kind)) {
                continue;
            }
            // The three values that are not finite are tried for every numeric field. NaN needs
            // its own check in the loader: it is neither below the lowest nor above the highest,
            // so two plain comparisons would let it through.
            rows.push_back({form, field, infinity, true, true});
            rows.push_back({form, field, -infinity, false, true});
            rows.push_back({form, field, std::nan(""), false, true});
            // A field open downwards has no end to step over. For one with ends, say 1 to 10, this
            // and the next block add 0 and 11 as damaged and 1 and 10 as sound, so a bound that is
            // off by one is noticed on either side.
            if (std::isfinite(field->lowest)) {
                rows.push_back({form, field, field->lowest - 1.0, false, true});
                rows.push_back({form, field, field->lowest, false, false});
            }
            // The largest double stands for no upper end. Adding 1.0 to it would give the same
            // number again, so a row for it could not be out of range.
            if (field->highest < std::numeric_limits<double>::max()) {
                rows.push_back({form, field, field->highest + 1.0, true, true});
                rows.push_back({form, field, field->highest, true, false});
            }
        }
    }
    return rows;
}

TEST(GameSaveDataTest, EverySavedNumberOutOfItsRangeIsRefusedAndNamed) {
    const std::string sound = soundSaveText();
    Owned whole(dictionaryFromText(sound));
    // The unchanged save has to be sound first; otherwise a refusal below would say nothing about
    // the value put in.
    ASSERT_EQ(textOf(GameSaveData(whole.get()).damagedPart()), "");
    ASSERT_FALSE(GameSaveData(whole.get()).isDamaged());
    std::vector<RangeRow> rows = rangeRowsOfEverySavedForm();
    // The rows come from the table, so an empty or shortened table would leave little to test and
    // still pass. This sets a floor; it is not the exact number.
    ASSERT_GE(rows.size(), 60u);
    for (const RangeRow& row : rows) {
        Owned save(dictionaryFromText(sound));
        std::string place = placeOfForm(row.form);
        KFDictionary* state = dictionaryAt(save.get(), place);
        ASSERT_NE(state, nullptr) << place;
        setNumber(state, row.field->key, row.value);
        // Hit points at their own highest would exceed the 30 stored as their maximum and be
        // refused for that. Raising the maximum to its highest leaves the field's own range as the
        // one thing tested.
        if (row.field->atMost && row.raiseBound) {
            setNumber(state, row.field->atMost, highestOf(row.form, row.field->atMost));
        }
        // The opposite case: when the row changes a maximum, the points under it are moved out of
        // the way.
        lowerFieldsBoundBy(state, row.form, row.field->key);
        // The name expected is the full path, "party.gold" for instance, while a field of the save
        // itself stands alone without a leading dot.
        std::string named = place.empty() ? row.field->key : place + "." + row.field->key;
        std::string text = named + " = " + std::to_string(row.value);
        EXPECT_EQ(GameSaveData(save.get()).isDamaged(), row.damaged) << text;
        // Checks the name as well as the verdict: a row refused because of some other field would
        // be right by accident.
        EXPECT_EQ(textOf(GameSaveData(save.get()).damagedPart()), row.damaged ? named : "") << text;
    }
}

// A field kept below another of its state (hit points below their maximum) is damaged one above.
TEST(GameSaveDataTest, PointsAboveTheirMaximumAreRefusedAndNamed) {
    const std::string sound = soundSaveText();
    // Counts the bounded fields found, so that the loops cannot pass by finding none.
    u32 bounded = 0;
    for (u32 form = 0; form < SavedFormCount; form++) {
        SavedFieldTable table = savedFieldsOf(form);
        for (u32 i = 0; i < table.count; i++) {
            const SavedField& field = table.fields[i];
            if (!field.atMost) {
                continue;
            }
            bounded++;
            // With a maximum of 30 hit points this tries 30, 31 and 1030. The first is sound,
            // because the bound includes the maximum itself.
            for (double over : {0.0, 1.0, 1000.0}) {
                Owned save(dictionaryFromText(sound));
                std::string place = placeOfForm(form);
                KFDictionary* state = dictionaryAt(save.get(), place);
                ASSERT_NE(state, nullptr) << place;
                setNumber(state, field.key, state->intForKey(field.atMost) + over);
                // Joined with a dot without asking whether the place is empty, so this fits as
                // long as no field of the save's top level has such a bound.
                std::string named = place + "." + field.key;
                EXPECT_EQ(textOf(GameSaveData(save.get()).damagedPart()), over > 0.0 ? named : "")
                    << named << " " << over << " above " << field.atMost;
            }
        }
    }
    // An exact count: giving another field an upper neighbour in the table means changing this
    // number too.
    EXPECT_EQ(bounded, 2u);
}

// The values that loaded as written before: each is refused now, its field named.
TEST(GameSaveDataTest, TheValuesThatOnceLoadedAsWrittenAreRefused) {
    // The rows are judged against soundSaveText(), with 20 of 30 hit points and 5 of 10 magic
    // points: 1030 and 11 are too many there, although neither number is extreme in itself.
    const char* member = "party.allCombatants.Harlo";
    struct Row {
        const char* place;
        const char* key;
        double value;
    } rows[] = {
        {member, "hitPoints", 1030},          {member, "hitPoints", -5},        {member, "hitPoints", 2147483647},
        {member, "magicPoints", 11},          {member, "maximumHitPoints", 0},  {member, "maximumHitPoints", -40},
        {member, "level", 0},                 {member, "level", -3},            {member, "level", 5000},
        {member, "level", 2147483647},        {member, "experience", -1},       {member, "strength", -50},
        {member, "strength", 2147483647},     {member, "luck", -2147483648.0},  {"gameVariables", "playTime", -100},
        {"gameVariables", "playTime", std::numeric_limits<double>::infinity()},
        {"gameVariables", "playTime", -std::numeric_limits<double>::infinity()},
    };
    for (const Row& row : rows) {
        Owned save(dictionaryFromText(soundSaveText()));
        // The neighbouring fields are left as they are here. A maximumHitPoints of 0 or -40
        // therefore also puts the 20 hit points over their maximum, yet the name expected is the
        // maximum: its own range has to be reported ahead of the fields it limits.
        setNumber(dictionaryAt(save.get(), row.place), row.key, row.value);
        std::string named = std::string(row.place) + "." + row.key;
        EXPECT_TRUE(GameSaveData(save.get()).isDamaged()) << named << " = " << row.value;
        EXPECT_EQ(textOf(GameSaveData(save.get()).damagedPart()), named) << row.value;
    }
}

// Every key the game writes is in the table the loader checks, so a new one cannot pass unchecked.
TEST(GameSaveDataTest, EveryKeyAWriteHoldsHasItsSavedField) {
    // Goes from the written keys to the table and not back, so a table entry that no write
    // produces is fine. The check that there are keys at all stops an empty state from passing.
    auto listed = [](u32 form, const KFDictionary& state) {
        SavedFieldTable table = savedFieldsOf(form);
        KFArray keys = state.allKeys();
        EXPECT_GT(keys.count(), 0u) << form;
        for (u32 i = 0; i < keys.count(); i++) {
            std::string key = textOf(keys.objectAtIndex(i)->description());
            bool found = false;
            for (u32 j = 0; j < table.count; j++) {
                found = found || key == table.fields[j].key;
            }
            EXPECT_TRUE(found) << "form " << form << " writes \"" << key << "\" with no saved field";
        }
    };
    Owned save(dictionaryFromText(kStoredSave));
    // Mode 1 with an entrance and a message is used because it fills the optional keys: the
    // respawn pair, its message and the entrance.
    ASSERT_TRUE(write(save.get(), 1, townPlace(), "door", "Rest well."));
    // update() does not write the opening text, which comes with a starting save, so the key is
    // put in by hand. Only its name is compared, which is why a string of another meaning will do
    // as the value.
    save->setObjectForKey(save->objectForKey("respawnMap"), KFString("introText"));
    listed(SavedFormGame, *save);
    Party party;
    listed(SavedFormParty, party.stateDictionary());
    // Gives the member a value for many optional fields, so that keys written only when there is
    // something to write show up in its state as well.
    Combatant* member = combatantFromText(
        "{\"name\": \"Bat\", \"combatantID\": \"bat\", \"displayName\": \"Bat\", \"portrait\": \"p\","
        " \"criticalEffectName\": \"c\", \"introductionText\": \"i\", \"groupIntroductionText\": \"g\","
        " \"defeatText\": \"d\", \"battleMusic\": \"m\", \"magicMenuTitle\": \"t\", \"experienceReward\": 3,"
        " \"goldReward\": 4, \"strongVersus\": 1, \"weakVersus\": 2, \"status\": 4, \"magicImmunity\": true,"
        " \"inescapable\": true, \"battleCommands\": [{}], \"maximumHitPoints\": 9}");
    listed(SavedFormMember, member->stateDictionary());
    member->release();
}

// Gold is unsigned and written as a signed 32-bit number: a negative one is a purse of 2^31 or
// more, loaded as the most the party holds; only a number no 32 bits hold is damaged.
TEST(GameSaveDataTest, StoredGoldIsReadAsTheUnsignedWordItIsAndCapped) {
    // -40 read as an unsigned word is 4294967256, far above the cap, so it loads as the maximum.
    // 4294967295 is the last number that fits 32 bits; one more is damaged, as is anything below
    // -2147483648.
    struct Row {
        double stored;
        bool damaged;
        u32 gold;
    } rows[] = {
        {40, false, 40},
        {0, false, 0},
        {2147483647.0, false, Party::kMaximumGold},
        {-40, false, Party::kMaximumGold},
        {-2147483648.0, false, Party::kMaximumGold},
        {2147483648.0, false, Party::kMaximumGold},
        {4294967295.0, false, Party::kMaximumGold},
        {4294967296.0, true, 0},
        {-2147483649.0, true, 0},
        {1e300, true, 0},
    };
    for (const Row& row : rows) {
        Owned save(dictionaryFromText(soundSaveText()));
        KFDictionary* stored = dictionaryAt(save.get(), "party");
        setNumber(stored, "gold", row.stored);
        EXPECT_EQ(GameSaveData(save.get()).isDamaged(), row.damaged) << row.stored;
        EXPECT_EQ(textOf(GameSaveData(save.get()).damagedPart()), row.damaged ? "party.gold" : "") << row.stored;
        // Damaged rows are not restored, so the gold in them is only a filler.
        if (!row.damaged) {
            Party party;
            party.restoreState(stored);
            EXPECT_EQ(party.gold(), row.gold) << row.stored;
        }
    }
}

// The parts scripts fill, each up to its share with the text that prints longest (control bytes,
// six printed bytes each), still make a save that fits one store entry and reads back whole.
TEST(GameSaveDataTest, ASaveFilledToEveryScriptBoundStillLandsAndReadsBack) {
    // A control byte is printed in JSON as a backslash, a u and four digits. These 65536 bytes
    // therefore print as 393216, the worst growth a single byte of text can have.
    const std::string worst(64 * 1024, '\x01');
    const KFString chunk(worst.c_str());
    GameVariables* variables = GameVariables::sharedGameVariables();
    // The variables are shared by the process, so what an earlier test left would take up part of
    // the share. They are emptied again at the end.
    variables->removeAllVariables();
    u32 stored = 0;
    // Fills the share under the keys v0, v1 and so on until the variables themselves say no. The
    // assertion inside ties the two calls together: what canHold() accepts, setVariableForKey()
    // must store.
    while (variables->canHold(const_cast<KFString*>(&chunk), KFString::stringWithFormat("v%u", stored))) {
        ASSERT_TRUE(variables->setVariableForKey(const_cast<KFString*>(&chunk), KFString::stringWithFormat("v%u", stored)));
        stored++;
    }
    QuestLog log;
    u32 steps = 0;
    // The steps are spread over seven titles, "Quest 0" to "Quest 6", so the log holds several
    // quests with many steps; it stops when the log refuses another one.
    while (log.addQuestStep(KFString::stringWithFormat("Quest %u", steps % 7), chunk)) {
        steps++;
    }
    // The longest message of control bytes its share takes.
    std::string message((GameSaveData::kRespawnMessageBytesCap - 2) / 6, '\x01');
    // The message length comes from taking 2 bytes off the cap for the quotes and dividing by 6
    // for each control byte. This confirms that the printed length really stays within the cap.
    ASSERT_LE(jsonPrintedBytesBound(&static_cast<const KFString&>(KFString(message.c_str())), 1),
              GameSaveData::kRespawnMessageBytesCap);
    // With more than 10 entries each, both fillings are known to have worked, and more than 10
    // steps also means that all seven quest titles were used.
    ASSERT_GT(stored, 10u);
    ASSERT_GT(steps, 10u);
    Owned defaults(dictionaryWithPropertyListFile(
        KFString((std::string(KVX_SOURCE_DIR) + "/resources/game/DefaultSaves.plist").c_str()), false));
    ASSERT_NE(defaults.get(), nullptr);
    KFDictionary* start = dynamic_cast<KFDictionary*>(defaults->objectForKey("Harlo1"));
    ASSERT_NE(start, nullptr);
    // A deep copy, because the write below changes the save and the defaults should stay as they
    // were read.
    Owned save(start->deepCopy());
    KFDictionary variableState = variables->stateDictionary();
    KFDictionary* party = dynamic_cast<KFDictionary*>(save->objectForKey("party"));
    ASSERT_NE(party, nullptr);
    // The party handed over is the one inside this same save, so update() reads from the
    // dictionary it is writing to and must not drop the old party before it has finished with it.
    ASSERT_TRUE(GameSaveData(save.get()).update(GameSaveData::kModeSetRespawn, townPlace(), "door",
                                                KFString(message.c_str()), *log.quests(), *party, variableState));
    KFData* data = GameSaveData::serialised(save.get());
    ASSERT_NE(data, nullptr);
    EXPECT_LE(u64(data->length()), GameSaveData::kSavedBytesCap);
    // Through the cloud store as the automatic save lands, then read by a store of its own, as
    // the next start reads it.
    TemporaryFolder folder;
    KFString autosavePath = KFEnvironment::sharedEnvironment()->libraryPath().stringByAppendingPathComponent("save-1.plist");
    // The store works in a temporary folder, so the test neither reads nor changes what a real one
    // holds.
    UbiquitousKeyValueStore* writer = new UbiquitousKeyValueStore(KFString(folder.path().c_str()));
    ICloudFileSystem* cloud = new ICloudFileSystem(writer);
    u32 code = KFFileSystemErrorNone;
    EXPECT_TRUE(cloud->writeServedFile(data, autosavePath, &code)) << "code " << code;
    // Both are released before the reader is made. What is read back then comes from the folder
    // and not from the memory of the store that wrote it.
    cloud->release();
    writer->release();
    data->release();
    UbiquitousKeyValueStore* reader = new UbiquitousKeyValueStore(KFString(folder.path().c_str()));
    cloud = new ICloudFileSystem(reader);
    // Reuses the variable of the bytes released above; from here on it holds what the second store
    // found.
    data = cloud->readServedFile(autosavePath, &code);
    cloud->release();
    reader->release();
    ASSERT_NE(data, nullptr) << "code " << code;
    KFDictionary* read = dictionaryWithPropertyListData(data);
    data->release();
    ASSERT_NE(read, nullptr);
    KFDictionary* readVariables = dynamic_cast<KFDictionary*>(read->objectForKey("gameVariables"));
    KFArray* readQuests = dynamic_cast<KFArray*>(read->objectForKey("quests"));
    // One more than the loop stored, because the saved variables have an entry of their own
    // besides v0, v1 and the rest.
    EXPECT_EQ(readVariables ? readVariables->count() : 0u, stored + 1);
    EXPECT_EQ(readQuests ? readQuests->count() : 0u, 7u);
    // Comparing the whole message shows that the control bytes came back unchanged, not merely
    // that something was read.
    EXPECT_EQ(stringAt(read, "respawnMessage"), message);
    read->release();
    variables->removeAllVariables();
}

// The largest party the game's content makes: every member of every chapter's starting save and
// every monster kind the game ships (each can be captured and join), each with every spell and
// every slot worn, the bag holding every item, every recipe known; written into a save with the
// place, the respawn point and the longest opening text, and nothing of what scripts fill. Its
// objects and bytes stay within what the shares leave for the rest of the save, the bound that
// one "load" call of the fullest save is proven against.
TEST(GameSaveDataTest, TheLargestPartyOfTheGamesContentFitsWhatTheSharesLeave) {
    const std::string folder = std::string(KVX_SOURCE_DIR) + "/resources/game/";
    // Reads a shipped table as a plain dictionary. The test needs the keys themselves, to hand out
    // everything there is, while the library objects below answer lookups by key.
    auto table = [&](const char* name) {
        return Owned(dictionaryWithPropertyListFile(KFString((folder + name).c_str()), false));
    };
    Owned items(table("ItemLibrary.plist")), spells(table("SpellLibrary.plist"));
    Owned recipes(table("CraftingLibrary.plist")), defaults(table("DefaultSaves.plist"));
    ASSERT_TRUE(items && spells && recipes && defaults);
    ItemLibrary* itemLibrary = new ItemLibrary(KFString((folder + "ItemLibrary.plist").c_str()));
    SpellLibrary* spellLibrary = new SpellLibrary(KFString((folder + "SpellLibrary.plist").c_str()));
    CraftingLibrary* recipeLibrary = new CraftingLibrary(KFString((folder + "CraftingLibrary.plist").c_str()));
    // The libraries are shared before a member or party is built, so that keys met on the way can
    // be looked up in the shipped content.
    ItemLibrary::setSharedLibrary(itemLibrary);
    SpellLibrary::setSharedLibrary(spellLibrary);
    CraftingLibrary::setSharedLibrary(recipeLibrary);

    KFArray itemKeys = items->allKeys();
    // The item with the longest key is worn in every slot, since the key is what a save stores and
    // its length is what counts here. Whether such an item could be worn there does not matter for
    // the size. Of equally long keys the first one stays.
    KFObject* longestItem = nullptr;
    for (u32 i = 0; i < itemKeys.count(); i++) {
        KFObject* key = itemKeys.objectAtIndex(i);
        if (!longestItem || textOf(key->description()).size() > textOf(longestItem->description()).size())
            longestItem = key;
    }
    ASSERT_NE(longestItem, nullptr);
    KFArray spellKeys = spells->allKeys();
    // Every spell, every slot worn, in the member's saved form.
    auto largest = [&](KFDictionary state) {
        // Works on a deep copy, so the chapter's starting save or the monster's state it came from
        // is not changed.
        KFDictionary* copy = state.deepCopy();
        copy->setObjectForKey(&spellKeys, KFString("spells"));
        for (const char* slot : {"weapon", "armor", "shield", "helmet"})
            copy->setObjectForKey(longestItem, KFString(slot));
        return Owned(copy);
    };
    Party party;
    u32 members = 0;
    auto join = [&](KFDictionary* state) {
        Owned full(largest(*state));
        // Goes through restoreState(), so the member is built from its saved form as a load would
        // do it. The first four join the marching order and the others wait in reserve.
        Combatant* member = new Combatant();
        member->restoreState(full.get());
        member->setParty(&party);
        party.addCombatant(member, members < 4);
        member->release();
        members++;
    };
    KFArray stories = defaults->allKeys();
    KFObject* intro = nullptr;
    for (u32 i = 0; i < stories.count(); i++) {
        KFDictionary* start = dynamic_cast<KFDictionary*>(defaults->objectForKey(stories.objectAtIndex(i)));
        KFDictionary* startParty = start ? dynamic_cast<KFDictionary*>(start->objectForKey("party")) : nullptr;
        // A missing part anywhere on the way gives null and then an empty list of keys, so an
        // entry that is no save simply adds no members.
        KFDictionary* all = startParty ? dynamic_cast<KFDictionary*>(startParty->objectForKey("allCombatants")) : nullptr;
        KFArray keys = all ? all->allKeys() : KFArray();
        for (u32 j = 0; j < keys.count(); j++)
            join(static_cast<KFDictionary*>(all->objectForKey(keys.objectAtIndex(j))));
        KFObject* lines = start ? start->objectForKey("introText") : nullptr;
        // Keeps the opening text that measures largest over all chapters. It is measured in the
        // same way as the final total, so the choice fits the limit being checked.
        if (lines && (!intro || GameVariables::measuredBytes(lines) > GameVariables::measuredBytes(intro)))
            intro = lines;
    }
    u32 monsters = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        // rfind with position 0 looks at the start only, so this takes the names that begin with
        // "Enemy" and end in .plist.
        if (name.rfind("Enemy", 0) != 0 || entry.path().extension() != ".plist")
            continue;
        Combatant* monster = new Combatant(KFString(entry.path().string().c_str()));
        monster->setParty(&party);
        // The state is a value of its own, so the monster can be released before it is used. The
        // monster joins as a new member built from this state, since the spells and slots are
        // added to the saved form.
        KFDictionary state = monster->stateDictionary();
        monster->release();
        join(&state);
        monsters++;
    }
    // A wrong folder or renamed files would otherwise leave the party small and the limits easily
    // kept.
    ASSERT_GT(monsters, 0u);
    for (u32 i = 0; i < itemKeys.count(); i++)
        EXPECT_TRUE(party.inventory()->addItem(itemLibrary->itemForKey(*static_cast<KFString*>(itemKeys.objectAtIndex(i)))));
    KFArray recipeKeys = recipes->allKeys();
    for (u32 i = 0; i < recipeKeys.count(); i++)
        party.addKnownCraftingRecipe(recipeLibrary->recipeForKey(*static_cast<KFString*>(recipeKeys.objectAtIndex(i))));

    // Starts from an empty save instead of a chapter's, so that only what the test puts in is
    // measured.
    Owned save(new KFDictionary());
    if (intro)
        save->setObjectForKey(intro, KFString("introText"));
    KFDictionary partyState = party.stateDictionary();
    // The variables and the quests are what scripts fill, and they have shares of their own. They
    // are kept to one short entry and an empty list so that they are not counted twice.
    KFDictionary variables;
    variables.setStringForKey(KFString("Harlo1"), KFString("story"));
    ASSERT_TRUE(GameSaveData(save.get()).update(GameSaveData::kModeSetRespawn, townPlace(), "door", KFString(""),
                                                KFArray(), partyState, variables));
    // Everything the party was given is in the save.
    KFDictionary* all = dynamic_cast<KFDictionary*>(partyState.objectForKey("allCombatants"));
    ASSERT_NE(all, nullptr);
    // Members are stored under a key each, so two that ended up with the same key would leave
    // fewer entries than joined, and the party measured would be smaller than the one meant.
    EXPECT_EQ(all->count(), members);
    KFArray saved = all->allKeys();
    for (u32 i = 0; i < saved.count(); i++) {
        KFDictionary* member = static_cast<KFDictionary*>(all->objectForKey(saved.objectAtIndex(i)));
        KFArray* known = dynamic_cast<KFArray*>(member->objectForKey("spells"));
        // Restoring could have dropped a spell or an item it did not accept; these checks make
        // sure that the size measured is that of a full member.
        EXPECT_EQ(known ? known->count() : 0u, spellKeys.count());
        for (const char* slot : {"weapon", "armor", "shield", "helmet"})
            EXPECT_NE(member->objectForKey(slot), nullptr) << slot;
    }
    KFDictionary* bag = dynamic_cast<KFDictionary*>(partyState.objectForKey("inventory"));
    KFArray* bagItems = bag ? dynamic_cast<KFArray*>(bag->objectForKey("items")) : nullptr;
    EXPECT_EQ(bagItems ? bagItems->count() : 0u, itemKeys.count());
    EXPECT_EQ(party.knownCraftingRecipes().count(), recipeKeys.count());

    // Filled by the call below, which returns the bytes and counts the objects through its second
    // argument. Both limits matter: many small objects can be too much while their bytes are few.
    u64 objects = 0;
    u64 bytes = GameVariables::measuredBytes(save.get(), &objects);
    EXPECT_LE(objects, SavedShares::kOtherPartsObjects) << members << " members";
    EXPECT_LE(bytes, SavedShares::kOtherPartsBytes) << members << " members";
    // The shared slots are emptied before the test gives up its own references, so no later test
    // finds these libraries in them.
    ItemLibrary::setSharedLibrary(nullptr);
    SpellLibrary::setSharedLibrary(nullptr);
    CraftingLibrary::setSharedLibrary(nullptr);
    itemLibrary->release();
    spellLibrary->release();
    recipeLibrary->release();
}

// The new game's save is the game's own file: when its map's file is all that fails, the map is
// the file to name, not the save.
TEST(GameSaveDataTest, AMapFileThatIsNotThereIsToldApartFromTheRestOfTheSave) {
    const std::string village = "\"map\": \"" + std::string(KVX_SOURCE_DIR) + "/resources/game/DerwentVillage.ktilemap\"";
    // Only the file is missing here: the key is present and holds a well-formed name. In the last
    // row the key itself is missing, and that counts as damage of the save.
    const std::string gone = "\"map\": \"NoSuchVillage.ktilemap\"";
    const std::string party = "\"party\": {\"allCombatants\": {\"Harlo\": {\"name\": \"Harlo\"}}, "
                              "\"activeCombatants\": [\"Harlo\"]}";
    // The marching order names a member the party does not hold. Together with the missing map
    // file this gives two faults, and the second answer must not stop at the first one.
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
    // The reader's value for no location, 2^31, set in all three parts even if a single one was
    // not finite.
    const float none = 2147483648.0f;
    // On a map of 12 by 10 the tiles run from 0 to 11 and 0 to 9. So 1e30 becomes 11, 40 becomes 9
    // and negative values become 0, while z is left alone.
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
        // The same location serves both keys, so one row tests the reading of the place and of the
        // respawn point together.
        save->setObjectForKey(location, KFString("respawnLocation"));
        location->release();
        save->setStringForKey(KFString("Inn.ktilemap"), KFString("respawnMap"));
        GameSaveData data(save.get());
        KFVector3 loaded = data.location();
        // The value for no location has to pass through unchanged. Clamped like any other large
        // number it would become the corner 11,9 and look like a real place.
        KFVector3 onMap = GameSaveData::locationOnMap(loaded, 12, 10);
        EXPECT_EQ(loaded.x, row.loaded.x);
        EXPECT_EQ(loaded.y, row.loaded.y);
        EXPECT_EQ(loaded.z, row.loaded.z);
        EXPECT_EQ(onMap.x, row.onMap.x);
        EXPECT_EQ(onMap.y, row.onMap.y);
        EXPECT_EQ(onMap.z, row.onMap.z);
        // The respawn point: a respawn location whose x or y is not finite is no respawn point.
        KFString map("<none>"), entrance("<none>");
        // z is left out on purpose: the last row, with z at minus infinity, has no location but
        // still has a respawn point.
        bool finite = std::isfinite(row.saved.x) && std::isfinite(row.saved.y);
        EXPECT_EQ(data.respawnPoint(&map, &entrance), finite);
        // On failure the map passed in keeps its old text, so a caller must go by the returned
        // value.
        EXPECT_EQ(textOf(map), finite ? "Inn.ktilemap" : "<none>");
    }
}

// Up to 1000 the gold is kept; above that, half of it, but not less than 1000. So 1999 gives 1000
// and not 999, and 3001 gives 1500 because the half is rounded down. The last row stays right at
// the top of the signed 32-bit range.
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

// Map and location are taken as a pair. In the third row the respawn map has no location, so both
// halves come from the saved place. In the fourth neither pair is complete, and the two strings
// keep the text they had.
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
        // The entrance is made from the rounded location: 10.5 and 4.4 give "location_11_4". The
        // map name goes through the same renaming as when loading, which is why "Town01.plist"
        // comes out as the village's map.
        GameSaveData(save.get()).respawnPoint(&map, &entrance);
        EXPECT_EQ(textOf(map), row.map) << row.save;
        EXPECT_EQ(textOf(entrance), row.entrance) << row.save;
    }
}

TEST(GameSaveDataTest, TheDeathPenaltyHealsTheActiveMembersAndBringsEnemiesBack) {
    Party party;
    // One member has fallen and one is merely hurt with a status set, so the healing is shown for
    // both. The test keeps its own references and can still look at them after the penalty.
    Combatant* fallen = combatantFromText(
        "{\"name\": \"Ash\", \"maximumHitPoints\": 40, \"hitPoints\": 0, \"maximumMagicPoints\": 9,"
        " \"magicPoints\": 1, \"status\": 7}");
    Combatant* poisoned =
        combatantFromText("{\"name\": \"Mira\", \"maximumHitPoints\": 30, \"hitPoints\": 12, \"status\": 2}");
    party.addCombatant(fallen, true);
    party.addCombatant(poisoned, true);
    party.setGold(Party::kMaximumGold);
    // A path with no file behind it, so the variables start with nothing read from disk.
    GameVariables variables(KFString("/nonexistent"));
    KFNumber* one = new KFNumber(1);
    for (const char* key : {"defeatedEnemies", "shipBattle", "kept"}) {
        variables.setVariableForKey(one, KFString(key));
    }
    one->release();

    GameSaveData::applyDeathPenalty(&party, &variables);

    // Half of the most a party can hold, rounded down.
    EXPECT_EQ(party.gold(), 1073741823u);
    for (Combatant* member : {fallen, poisoned}) {
        EXPECT_EQ(member->hitPoints(), member->maximumHitPoints());
        EXPECT_EQ(member->magicPoints(), member->maximumMagicPoints());
        EXPECT_EQ(member->status(), 0u);
    }
    // The first two variables are removed and the third stays, which tells a selective removal
    // from one that empties everything.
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
    // x and y are required and must be numbers. z may be missing, but if it is there it must be a
    // number too.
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
        // The same text is used for the place and the respawn point. A refused row thus has no
        // second pair to fall back on, and respawnPoint() must return false.
        std::string text = std::string("{\"map\": \"Old.ktilemap\", \"location\": ") + row.location +
                           ", \"respawnMap\": \"Inn.ktilemap\", \"respawnLocation\": " + row.location + "}";
        Owned save(dictionaryFromText(text.c_str()));
        ASSERT_NE(save.get(), nullptr);
        GameSaveData data(save.get());
        KFVector3 loaded = data.location();
        // The x part alone is enough to recognise the value for no location. The comparison covers
        // both directions: a kept row must not give it, a refused one must.
        EXPECT_EQ(loaded.x == 2147483648.0f, !row.kept);
        if (row.kept) {
            EXPECT_EQ(loaded.x, 3.0f);
            EXPECT_EQ(loaded.y, 4.0f);
        }
        KFString map("<none>"), entrance("<none>");
        EXPECT_EQ(data.respawnPoint(&map, &entrance), row.kept);
    }
}
