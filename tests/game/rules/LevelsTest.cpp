#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/rules/Levels.h"
#include "game/rules/Spell.h"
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
