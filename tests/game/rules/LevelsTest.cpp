#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/rules/Levels.h"
#include "game/rules/Spell.h"
#include "support/FileTestSupport.h"
#include "support/HeardFailures.h"
#include "support/MapTestSupport.h"
#include "support/RulesTestSupport.h"

using rulestest::fixturePath;
using rulestest::RulesTest;
using rulestest::text;

namespace {

std::string spellKeys(const KFArray& spells) {
    std::string keys;
    for (u32 i = 0; i < spells.count(); i++) {
        keys += (i ? "," : "") + text(static_cast<Spell*>(spells.objectAtIndex(i))->key());
    }
    return keys;
}

} // namespace

typedef RulesTest LevelsTest;

TEST_F(LevelsTest, RecordsComeFromTheClassTable) {
    struct {
        const char* classKey;
        s32 level;
        u32 experienceNeeded;
        s32 strengthBoost;
        s32 hitPointsBoost;
        s32 magicPointsBoost;
        const char* spells;
    } rows[] = {
        {"Harlo", 1, 0, 0, 0, 0, ""},
        // An unknown spell key is skipped, the known one kept.
        {"Harlo", 2, 10, 2, 4, 0, "heal1"},
        {"Harlo", 3, 25, 1, 2, 3, "revive,heal1"},
        // Past the table: no such level.
        {"Harlo", 4, 0x7fffffff, 0, 0, 0, ""},
        // "level-07" is not the key of level 7.
        {"Harlo", 7, 0x7fffffff, 0, 0, 0, ""},
        {"Harlo", 0, 0x7fffffff, 0, 0, 0, ""},
        {"Harlo", -3, 0x7fffffff, 0, 0, 0, ""},
        // Beyond the range of experience: no level can be reached there.
        {"Summit", 2, 0x7fffffff, 0, 0, 0, ""},
        {"Summit", 3, 2147483646, 200, 5000, 0, ""},
    };
    for (const auto& row : rows) {
        Levels* levels = Levels::levelsForKey(row.classKey);
        ASSERT_NE(levels, nullptr) << row.classKey;
        LevelRecord record = levels->levelRecord(row.level);
        EXPECT_EQ(record.experienceNeeded, row.experienceNeeded) << row.classKey << " " << row.level;
        EXPECT_EQ(record.strengthBoost, row.strengthBoost) << row.classKey << " " << row.level;
        EXPECT_EQ(record.hitPointsBoost, row.hitPointsBoost) << row.classKey << " " << row.level;
        EXPECT_EQ(record.magicPointsBoost, row.magicPointsBoost) << row.classKey << " " << row.level;
        EXPECT_EQ(spellKeys(record.spellsLearned), row.spells) << row.classKey << " " << row.level;
    }
}

TEST_F(LevelsTest, OnlyDictionariesUnderTextKeysAreTables) {
    EXPECT_NE(Levels::levelsForKey("Mage"), nullptr);
    EXPECT_EQ(Levels::levelsForKey("Broken"), nullptr);
    EXPECT_EQ(Levels::levelsForKey("Nobody"), nullptr);
    EXPECT_EQ(Levels::levelsForKey(""), nullptr);
}

TEST_F(LevelsTest, AMissingOrBrokenFileGivesNoTables) {
    for (const char* name : {"NoSuchLevels.plist", "Broken.plist"}) {
        Levels::setLevelsFile(fixturePath(name).c_str());
        EXPECT_EQ(Levels::levelsForKey("Harlo"), nullptr) << name;
    }
    Levels::setLevelsFile(fixturePath("Levels.plist").c_str());
    EXPECT_NE(Levels::levelsForKey("Harlo"), nullptr);
}

TEST_F(LevelsTest, LevelsUpToAGivenOneAreTheTablesOwnInOrder) {
    Levels* harlo = Levels::levelsForKey("Harlo");
    EXPECT_EQ(harlo->levelsUpTo(2), (std::vector<s32>{1, 2}));
    EXPECT_EQ(harlo->levelsUpTo(0x7fffffff), (std::vector<s32>{1, 2, 3}));
    EXPECT_EQ(harlo->levelsUpTo(0), std::vector<s32>());
    EXPECT_EQ(Levels::levelsForKey("Summit")->levelsUpTo(0x7fffffff), (std::vector<s32>{2, 3}));
}

namespace levelfiles {

std::string shippedFile(const std::string& name) {
    return readWholeFile(std::string(KVX_SOURCE_DIR) + "/resources/game/" + name);
}

std::string classTable(const std::string& levels) {
    return "{\"Harlo\": {" + levels + "}}";
}

} // namespace levelfiles

// The level file as the game finds it among its resources. Not a RulesTest: the files read here
// stay in the property-list cache, which that fixture counts as objects left alive.
class LevelFileTest : public ::testing::Test {
protected:
    void TearDown() override { Levels::setLevelsFile(""); }
};

// The level file the game finds among its resources, replaced by another kind of table, would
// give every member a table of nothing: no level reached, none shown. It is named once however
// often it is asked, and gives no table. A level table passes, the one the game ships among
// them, and so does a designer's table with a record the game cannot use: that record is left
// out (DesignerTablesTest), the classes kept.
TEST_F(LevelFileTest, AFileThatIsNoLevelTableIsNamedOnceAndGivesNoTables) {
    using namespace levelfiles;
    struct Case {
        const char* name;
        std::string bytes;
        bool tables;
        // Named as damaged: a table of no class is a level table with nothing in it yet.
        bool named = !tables;
    } cases[] = {
        {"the item table", shippedFile("ItemLibrary.plist"), false},
        {"the spell table", shippedFile("SpellLibrary.plist"), false},
        {"a tile set's table", shippedFile("Town.plist"), false},
        {"no class", "{}", false, false},
        {"classes that are no dictionaries", "{\"Harlo\": 1, \"Mage\": \"todo\"}", false},
        {"a class without levels", classTable("\"name\": {\"experienceNeeded\": 1}"), true},
        {"a level without its experience", classTable("\"level-1\": {\"strengthBoost\": 1}"), true},
        {"a level that is a number", classTable("\"level-1\": 3"), true},
        {"a boost in words",
         classTable("\"level-1\": {\"experienceNeeded\": 0}, \"level-2\": {\"experienceNeeded\": 9, "
                    "\"luckBoost\": \"much\"}"),
         true},
        {"spells that are no list",
         classTable("\"level-2\": {\"experienceNeeded\": 9, \"spellsLearned\": \"heal1\"}"), true},
        {"the shipped level table", shippedFile("Levels.plist"), true},
        {"a one-level class", classTable("\"level-1\": {\"experienceNeeded\": 0}"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        std::string path = folder.write("Levels.plist", c.bytes);
        maptest::ScopedSearchPath search(folder.path(), true);
        Levels::setLevelsFile("");
        HeardFailures heard;
        for (int question = 0; question < 3; question++) {
            EXPECT_EQ(Levels::levelsForKey("Harlo") != nullptr, c.tables);
        }
        EXPECT_EQ(heard.timesHeard(path), c.named ? 1 : 0);
    }
}
