/*
 * Feeds small JSON saves to the function that builds a slot's summary and compares the title,
 * subtitle, description, icon and cleared mark it returns. What a save lacks may be filled from
 * the shared game variables, so the result depends on global state as well as on the bytes. The
 * fixture therefore keeps the shared story before each test and puts it back afterwards, and tests
 * set the shared story themselves where the icon depends on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/KFData.h"
#include "foundation/KFNumber.h"
#include "game/flow/SaveSlotMetadata.h"
#include "game/rules/GameVariables.h"
#include "support/ContainerTestSupport.h"

namespace {

struct Described {
    std::string title, subtitle, description, icon;
    bool cleared;
};

// Turns the summary into plain strings, so that a result can be compared after the dictionary is
// gone. The caller owns the returned dictionary, and it is released only once each value has been
// copied out.
Described describeBytes(const std::string& bytes) {
    KFData data(bytes.data(), static_cast<u32>(bytes.size()));
    KFDictionary* metadata = saveSlotMetadata(&data);
    EXPECT_EQ(metadata->count(), 5u);
    Described result{textOf(metadata->objectForKey("title")->description()),
                     textOf(metadata->objectForKey("subtitle")->description()),
                     textOf(metadata->objectForKey("description")->description()),
                     textOf(metadata->objectForKey("iconName")->description()),
                     metadata->boolForKey("cleared")};
    metadata->release();
    return result;
}

// Leaves the shared game variables as the other tests expect them.
class SaveSlotMetadataTest : public ::testing::Test {
protected:
    void SetUp() override { saved = GameVariables::sharedGameVariables()->story(); }
    void TearDown() override {
        GameVariables::sharedGameVariables()->setStory(saved);
        // A mark left behind would turn the cleared flag true for a later save that has no
        // variables of its own, such as the last row of the table test.
        GameVariables::sharedGameVariables()->removeVariableForKey(KFString("storyCompleted"));
    }
    KFString saved;
};

TEST_F(SaveSlotMetadataTest, DescribesTheLeadingMemberTheMapAndTheSavedStory) {
    struct Row {
        const char* save;
        Described expected;
    } rows[] = {
        {"not a property list", {"Vaelmoor", "", "", "EmptySaveSlot.png", false}},
        {"[1, 2]", {"Vaelmoor", "", "", "EmptySaveSlot.png", false}},
        {"{\"party\": {\"activeCombatants\": [\"m\"], \"combatant\": {\"name\": \"Other\"},"
         " \"allCombatants\": {\"m\": {\"name\": \"Mira\", \"level\": 7, \"hitPoints\": 30,"
         " \"maximumHitPoints\": 45}}}, \"map\": \"Town01.plist\","
         " \"gameVariables\": {\"story\": \"Pelkins1\", \"storyCompleted\": true}}",
         {"Mira - Lv 7", "Derwent Village", "HP:30/45", "PelkinsSaveSlot.png", true}},
        {"{\"party\": {\"combatant\": {\"name\": \"Ash\", \"magicPoints\": 3, \"maximumMagicPoints\": 9}},"
         " \"gameVariables\": {\"story\": \"Tobric1\"}}",
         {"Ash", "", " MP:3/9", "TobricSaveSlot.png", false}},
        {"{\"party\": {\"combatant\": {\"level\": 4, \"hitPoints\": 1}},"
         " \"gameVariables\": {\"story\": \"Unknown9\"}}",
         {"Vaelmoor", "", "", "EmptySaveSlot.png", false}},
        // The first active key names no member: no title from "combatant" either.
        {"{\"party\": {\"activeCombatants\": [\"x\"], \"allCombatants\": {},"
         " \"combatant\": {\"name\": \"Ash\"}}, \"gameVariables\": {\"story\": \"Blockmere1\"}}",
         {"Vaelmoor", "", "", "BlockmereSaveSlot.png", false}},
        // Wrong types in the save read as absent, never as a crash.
        {"{\"party\": [1], \"gameVariables\": 3, \"map\": \"WorldMap.ktilemap\"}",
         {"Vaelmoor", "The World", "", "HarloSaveSlot.png", false}},
    };
    // Tells the two kinds of fallback apart. The last row's variables are the number 3, so its
    // icon comes from this story (Harlo), while bytes that aren't a dictionary get the empty
    // slot's icon in spite of it.
    GameVariables::sharedGameVariables()->setStory(KFString("Harlo1"));
    for (const Row& row : rows) {
        Described got = describeBytes(row.save);
        EXPECT_EQ(got.title, row.expected.title) << row.save;
        EXPECT_EQ(got.subtitle, row.expected.subtitle) << row.save;
        EXPECT_EQ(got.description, row.expected.description) << row.save;
        EXPECT_EQ(got.icon, row.expected.icon) << row.save;
        EXPECT_EQ(got.cleared, row.expected.cleared) << row.save;
    }
}

TEST_F(SaveSlotMetadataTest, ASaveWithoutGameVariablesTakesTheSharedStoryAndClearedMark) {
    GameVariables* shared = GameVariables::sharedGameVariables();
    shared->setStory(KFString("Pelkins1"));
    KFNumber* yes = new KFNumber(true);
    shared->setVariableForKey(yes, KFString("storyCompleted"));
    yes->release();
    Described got = describeBytes("{\"map\": \"WorldMap.ktilemap\"}");
    EXPECT_EQ(got.icon, "PelkinsSaveSlot.png");
    EXPECT_TRUE(got.cleared);
    // A save's own variables win over the shared ones, so a slot described again at the menu
    // keeps its chapter.
    got = describeBytes("{\"gameVariables\": {\"story\": \"Harlo1\"}}");
    EXPECT_EQ(got.icon, "HarloSaveSlot.png");
    // The shared mark is still set here. A save with its own variables but no "storyCompleted"
    // counts as not cleared, so the fallback is for the whole set of variables and not key by key.
    EXPECT_FALSE(got.cleared);
}

// Null data is a valid input: the result is still a dictionary the caller must release.
TEST_F(SaveSlotMetadataTest, NoDataGivesTheDefaults) {
    KFDictionary* metadata = saveSlotMetadata(nullptr);
    EXPECT_EQ(textOf(metadata->objectForKey("title")->description()), "Vaelmoor");
    EXPECT_EQ(textOf(metadata->objectForKey("iconName")->description()), "EmptySaveSlot.png");
    metadata->release();
}

} // namespace
