// Every data table a designer writes, read by the reader the game reads it with: a record the
// game cannot use is left out and named with its key, a name the rule tables lack counts as
// none, and the rest of the table is used; a table is refused whole, named once, only when it
// is no table of its kind (bytes that are no dictionary, another kind of table in its place).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/KFEnvironment.h"
#include "game/rules/CraftingLibrary.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Levels.h"
#include "game/rules/Spell.h"
#include "game/rules/SpellLibrary.h"
#include "game/world/DataTable.h"
#include "game/world/TileSet.h"
#include "support/FileTestSupport.h"
#include "support/HeardFailures.h"
#include "support/MapTestSupport.h"

namespace designertables {

std::string shipped(const std::string& name) {
    return readWholeFile(std::string(KVX_SOURCE_DIR) + "/resources/game/" + name);
}

// What a reader made of a table: whether it refused it, and what it gives under the probe.
struct Reading {
    bool refused;
    std::string probe;
};

template <class Library> struct Owned {
    explicit Owned(Library* library) : held(library) {}
    ~Owned() { held->release(); }
    Library* held;
};

Reading readItems(const std::string& path, const char* probe) {
    Owned<ItemLibrary> items(new ItemLibrary(KFString(path.c_str())));
    Item* item = items.held->itemForKey(probe);
    return {!items.held->isLoaded(), item ? "type " + std::to_string(item->type()) : "absent"};
}

Reading readSpells(const std::string& path, const char* probe) {
    Owned<SpellLibrary> spells(new SpellLibrary(KFString(path.c_str())));
    Spell* spell = spells.held->spellForKey(probe);
    return {!spells.held->isLoaded(), spell ? "type " + std::to_string(spell->type()) : "absent"};
}

Reading readRecipes(const std::string& path, const char* probe) {
    Owned<CraftingLibrary> recipes(new CraftingLibrary(KFString(path.c_str())));
    return {!recipes.held->isLoaded(), recipes.held->recipeForKey(probe) ? "recipe" : "absent"};
}

// The probe is "<class> <level>": the experience that level needs.
Reading readLevels(const std::string& path, const char* probe) {
    std::string asked(probe);
    std::string classKey = asked.substr(0, asked.find(' '));
    Levels::setLevelsFile(KFString(path.c_str()));
    HeardFailures heard;
    Levels* levels = Levels::levelsForKey(KFString(classKey.c_str()));
    Reading reading{heard.timesHeard(path) > 0, "absent"};
    if (levels) {
        s32 level = std::atoi(asked.substr(asked.find(' ') + 1).c_str());
        reading.probe = "needs " + std::to_string(levels->levelRecord(level).experienceNeeded);
    }
    Levels::setLevelsFile("");
    return reading;
}

// The probe is a key of the set's properties, as the map asks for it.
Reading readTileSet(const std::string& path, const char* probe) {
    std::string name = path.substr(path.rfind('/') + 1);
    maptest::ScopedSearchPath search(path.substr(0, path.rfind('/')), true);
    TileSet* tileSet = new TileSet();
    tileSet->loadTileSetPlist(KFString((name.substr(0, name.rfind('.')) + ".png").c_str()));
    Reading reading{tileSet->damagedTable().length() > 0,
                    tileSet->plistTileProperties()->objectForKey(probe) ? "present" : "absent"};
    tileSet->release();
    return reading;
}

struct Kind {
    const char* fileName;
    std::function<Reading(const std::string& path, const char* probe)> read;
};

const Kind kItems{"ItemLibrary.plist", readItems};
const Kind kSpells{"SpellLibrary.plist", readSpells};
const Kind kRecipes{"CraftingLibrary.plist", readRecipes};
const Kind kLevels{"Levels.plist", readLevels};
const Kind kTileSet{"Village.plist", readTileSet};

std::string twoItems(const std::string& ringType) {
    return "{\"ring\": {\"name\": \"Ring\", \"type\": \"" + ringType +
           "\", \"buyPrice\": 40}, \"potion\": {\"type\": \"consumable\", \"castSpellWhenUsed\": \"heal1\"}}";
}

std::string harloLevels(const std::string& records) {
    return "{\"Harlo\": {" + records + "}, \"Mage\": {\"level-2\": {\"experienceNeeded\": 12}}}";
}

std::string tileTable(const std::string& entries) {
    return "{\"tileProperties\": {" + entries + "}}";
}

} // namespace designertables

// A table of every kind of designer's table: what each reader refuses, what it makes of the
// record asked for, and the line a designer hears (once, however often the table is read).
TEST(DesignerTablesTest, ARecordThatCannotBeUsedIsLeftOutAndNamedAndOnlyATableOfAnotherKindIsRefused) {
    using namespace designertables;
    struct Row {
        const char* name;
        const Kind& kind;
        std::string bytes;
        const char* probe;
        bool refused;
        const char* read;
        // A piece of the line the designer hears; empty when nothing is said.
        const char* heard;
    } rows[] = {
        // Items: a type name the rule tables lack counts as none (0, consumable).
        {"a new kind of item", kItems, twoItems("trinket"), "ring", false, "type 0", "\"trinket\""},
        {"a typo in an item's type", kItems, twoItems("wepon"), "ring", false, "type 0", "\"wepon\""},
        {"a blank before an item's type", kItems, twoItems(" weapon"), "ring", false, "type 0",
         "\" weapon\""},
        {"an unknown name beside a known one", kItems, twoItems("weapon|trinket"), "ring", false, "type 2",
         "\"trinket\""},
        {"the other items beside the unknown type", kItems, twoItems("trinket"), "potion", false, "type 0",
         "\"trinket\""},
        {"an item table of unknown types alone", kItems, "{\"ring\": {\"type\": \"trinket\"}}", "ring", false,
         "type 0", "\"trinket\""},
        {"an item that is a text", kItems, "{\"potion\": {\"type\": \"consumable\"}, \"note\": \"todo\"}",
         "potion", false, "type 0", "\"note\" is left out"},
        {"an empty item table", kItems, "{}", "potion", false, "absent", ""},
        // Spells.
        {"a typo in a spell's type", kSpells, "{\"cure\": {\"type\": \"healing|feild\", \"power\": 5}}",
         "cure", false, "type 1", "\"feild\""},
        {"a new kind of spell", kSpells, "{\"meteor\": {\"type\": \"meteor\"}}", "meteor", false, "type 0",
         "type name \"meteor\""},
        {"a spell that is a list", kSpells, "{\"cure\": {\"type\": \"heal\"}, \"fire\": [1, 2]}", "cure",
         false, "type 1", "\"fire\" is left out"},
        // Recipes.
        {"an empty recipe table", kRecipes, "{}", "potion", false, "absent", ""},
        {"a recipe that is a number", kRecipes,
         "{\"potion\": {\"recipeItemKeys\": [\"herb\"]}, \"ether\": 3}", "potion", false, "recipe",
         "\"ether\" is left out"},
        // Levels: a class with no records yet, a record without the experience it needs.
        {"a class without records yet", kLevels, harloLevels(""), "Harlo 2", false, "needs 2147483647", ""},
        {"the classes beside one without records", kLevels, harloLevels(""), "Mage 2", false, "needs 12", ""},
        {"a level without its experience", kLevels,
         harloLevels("\"level-2\": {\"strengthBoost\": 1}, \"level-3\": {\"experienceNeeded\": 30}"),
         "Harlo 2", false, "needs 2147483647", ""},
        {"the levels beside one without its experience", kLevels,
         harloLevels("\"level-2\": {\"strengthBoost\": 1}, \"level-3\": {\"experienceNeeded\": 30}"),
         "Harlo 3", false, "needs 30", ""},
        {"a level written with a leading zero", kLevels,
         harloLevels("\"level-07\": {\"experienceNeeded\": 70}"), "Harlo 7", false, "needs 2147483647",
         "\"Harlo.level-07\" is never read"},
        {"a level that is a number", kLevels,
         harloLevels("\"level-2\": 3, \"level-3\": {\"experienceNeeded\": 30}"), "Harlo 3", false, "needs 30",
         "\"Harlo.level-2\" is left out"},
        {"a class that is a text", kLevels,
         "{\"Harlo\": \"todo\", \"Mage\": {\"level-2\": {\"experienceNeeded\": 12}}}", "Mage 2", false,
         "needs 12", "\"Harlo\" is left out"},
        // Tile sets: a table with nothing the engine reads is a set without properties.
        {"an empty tile set", kTileSet, "{}", "tile-1", false, "absent", ""},
        {"a tile set of keys the engine does not read", kTileSet, "{\"comment\": \"water tiles\"}", "tile-1",
         false, "absent", "\"comment\" is never read"},
        {"a tile numbered with a leading zero", kTileSet, tileTable("\"tile-03\": {\"isSolid\": 1}"),
         "tile-3", false, "present", ""},
        {"a tile that is a number", kTileSet, tileTable("\"tile-1\": 5, \"tile-2\": {\"isSolid\": 1}"),
         "tile-2", false, "present", "\"tile-1\" is left out"},
        {"tile 0", kTileSet, tileTable("\"tile-0\": {\"isSolid\": 1}, \"default\": {}"), "default", false,
         "present", "\"tile-0\" is left out"},
        {"a speed in words", kTileSet, "{\"horizontalScrollSpeed\": \"fast\"}", "tile-1", false, "absent",
         "\"horizontalScrollSpeed\" is no number"},
        {"tiles as a list", kTileSet, "{\"tileProperties\": []}", "tile-1", false, "absent",
         "\"tileProperties\" is no dictionary"},
        // Another kind of table in the place, or no table at all: refused, named once.
        {"the spell table as the items", kItems, shipped("SpellLibrary.plist"), "heal1", true, "absent", ""},
        {"the level table as the items", kItems, shipped("Levels.plist"), "Harlo", true, "absent", ""},
        {"entries none of which is an item", kItems, "{\"a\": 1, \"b\": \"two\"}", "a", true, "absent", ""},
        {"the item table as the spells", kSpells, shipped("ItemLibrary.plist"), "potion", true, "absent", ""},
        {"the item table as the recipes", kRecipes, shipped("ItemLibrary.plist"), "potion", true, "absent",
         ""},
        {"the item table as the levels", kLevels, shipped("ItemLibrary.plist"), "potion 2", true, "absent",
         ""},
        {"the spell table as the levels", kLevels, shipped("SpellLibrary.plist"), "heal1 2", true, "absent",
         ""},
        {"a tile set's table as the levels", kLevels, shipped("Town.plist"), "tileProperties 2", true,
         "absent", ""},
        {"the item table as a tile set", kTileSet, shipped("ItemLibrary.plist"), "potion", true, "absent",
         ""},
        {"the level table as a tile set", kTileSet, shipped("Levels.plist"), "Harlo", true, "absent", ""},
        {"the spell table as a tile set", kTileSet, shipped("SpellLibrary.plist"), "heal1", true, "absent",
         ""},
        {"a list as the items", kItems, "[\"potion\"]", "potion", true, "absent", ""},
        {"the item table cut", kItems, shipped("ItemLibrary.plist").substr(0, 400), "potion", true, "absent",
         ""},
        {"a tile set cut", kTileSet, shipped("Town.plist").substr(0, 300), "default", true, "absent", ""},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        // A folder of its own for each row: nothing cached or remembered from another row.
        std::string rowFolder = folder.makeFolder("row" + std::to_string(index++));
        folder.write(rowFolder.substr(folder.path().size() + 1) + "/" + row.kind.fileName, row.bytes);
        // Found as the game finds its tables: a game file, named once until it changes.
        maptest::ScopedSearchPath search(rowFolder, true);
        KFString found = KFEnvironment::sharedEnvironment()->pathForResource(row.kind.fileName);
        ASSERT_FALSE(found.isNull());
        std::string path = found.cString();
        HeardFailures heard;
        testing::internal::CaptureStderr();
        Reading first = row.kind.read(path, row.probe);
        Reading again = row.kind.read(path, row.probe);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(first.refused, row.refused);
        EXPECT_EQ(first.probe, row.read);
        EXPECT_EQ(again.probe, row.read) << "read again";
        EXPECT_EQ(heard.timesHeard(path), row.refused ? 1 : 0) << said;
        std::string heardText(row.heard);
        size_t at = heardText.empty() ? std::string::npos : said.find(heardText);
        if (!heardText.empty()) {
            EXPECT_NE(at, std::string::npos) << said;
            EXPECT_EQ(said.find(heardText, at + 1), std::string::npos) << "said twice: " << said;
            EXPECT_NE(said.find(row.kind.fileName), std::string::npos) << "the line names its file: " << said;
        }
        if (!row.refused && heardText.empty()) {
            EXPECT_EQ(said.find(row.kind.fileName), std::string::npos) << "nothing to say: " << said;
        }
    }
}
