#include <gtest/gtest.h>

#include <cmath>
#include <dirent.h>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFSettings.h"
#include "game/rules/GameVariables.h"
#include "support/ContainerTestSupport.h"
#include "support/RulesTestSupport.h"

using rulestest::dictionaryFromText;
using rulestest::fixturePath;
using rulestest::Owned;
using rulestest::RulesTest;
using rulestest::text;

namespace {

const double kInfinity = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Turns "cheatMenuEnabled" on or off for one scope, without writing the settings file.
class CheatMenuSetting {
public:
    explicit CheatMenuSetting(bool on) : mSettings(KFSettings::sharedSettings()) {
        mAutoSave = mSettings->autoSave();
        mWasOn = mSettings->boolForKey("cheatMenuEnabled");
        mSettings->setAutoSave(false);
        mSettings->setBoolForKey(on, "cheatMenuEnabled");
    }
    ~CheatMenuSetting() {
        mSettings->setBoolForKey(mWasOn, "cheatMenuEnabled");
        mSettings->setAutoSave(mAutoSave);
    }

private:
    KFSettings* mSettings;
    bool mAutoSave;
    bool mWasOn;
};

KFArray* listOf(KFObject* a, KFObject* b) {
    KFArray* list = new KFArray();
    list->addObject(a);
    list->addObject(b);
    a->release();
    b->release();
    return list;
}

KFDictionary* dictionaryWith(KFObject* value, const char* key) {
    KFDictionary* dictionary = new KFDictionary();
    dictionary->setObjectForKey(value, key);
    value->release();
    return dictionary;
}

class GameVariablesTest : public RulesTest {
protected:
    void SetUp() override {
        // The settings, their entry for the cheat menu and the cached default saves are made
        // before the test counts its objects.
        KFSettings* settings = KFSettings::sharedSettings();
        bool autoSave = settings->autoSave();
        settings->setAutoSave(false);
        settings->setBoolForKey(settings->boolForKey("cheatMenuEnabled"), "cheatMenuEnabled");
        settings->setAutoSave(autoSave);
        if (KFDictionary* saves = dictionaryWithPropertyListFile(fixturePath("DefaultSaves.plist").c_str(), true)) {
            saves->release();
        }
        RulesTest::SetUp();
    }
};

} // namespace

TEST_F(GameVariablesTest, TheStoryPicksItsDefaultSave) {
    Owned<GameVariables> variables(new GameVariables(fixturePath("DefaultSaves.plist").c_str()));
    EXPECT_EQ(text(variables->story()), "Harlo1");
    struct {
        const char* story;
        s32 gold;
    } rows[] = {{"Harlo1", 50}, {"Pelkins1", 80}, {"Nobody1", -1}};
    for (const auto& row : rows) {
        variables->setStory(row.story);
        KFDictionary* save = variables->defaultSaveForStory();
        if (row.gold < 0) {
            EXPECT_EQ(save, nullptr) << row.story;
            continue;
        }
        ASSERT_NE(save, nullptr) << row.story;
        EXPECT_EQ(dynamic_cast<KFDictionary*>(save->objectForKey("party"))->intForKey("gold"), row.gold);
    }
}

TEST_F(GameVariablesTest, AvailableStoriesAreACopyOfTheListTheSettingPicks) {
    Owned<GameVariables> variables(new GameVariables(fixturePath("DefaultSaves.plist").c_str()));
    {
        CheatMenuSetting off(false);
        KFArray stories = variables->availableStories();
        EXPECT_EQ(joined(stories), "Harlo1,Pelkins1");
        stories.addObject(KFString("Extra1"));
        stories.removeObjectAtIndex(0);
        EXPECT_EQ(joined(variables->availableStories()), "Harlo1,Pelkins1");
    }
    {
        CheatMenuSetting on(true);
        EXPECT_EQ(joined(variables->availableStories()), "Harlo1,Pelkins1,Trial1");
    }
    Owned<GameVariables> without(new GameVariables(fixturePath("NoSuchSaves.plist").c_str()));
    EXPECT_EQ(without->availableStories().count(), 0u);
    EXPECT_EQ(without->defaultSaveForStory(), nullptr);
}

TEST_F(GameVariablesTest, NumbersThatAreNotFiniteAreRefusedAtAnyDepth) {
    GameVariables* variables = GameVariables::sharedGameVariables();
    struct {
        const char* name;
        KFObject* value;
        bool stored;
    } rows[] = {
        {"whole number", new KFNumber(12), true},
        {"fraction", new KFNumber(0.25), true},
        {"text", new KFString("inf"), true},
        {"NaN", new KFNumber(kNaN), false},
        {"infinity", new KFNumber(kInfinity), false},
        {"minus infinity float", new KFNumber(-std::numeric_limits<float>::infinity()), false},
        {"finite list", listOf(new KFNumber(1), new KFString("two")), true},
        {"NaN in a list", listOf(new KFNumber(1), new KFNumber(kNaN)), false},
        {"infinity deep in a dictionary",
         dictionaryWith(dictionaryWith(listOf(new KFNumber(2), new KFNumber(-kInfinity)), "b"), "a"), false},
        {"finite nested dictionary", dictionaryWith(dictionaryWith(new KFNumber(3.5), "b"), "a"), true},
    };
    for (const auto& row : rows) {
        KFNumber* before = new KFNumber(7);
        variables->setVariableForKey(before, "value");
        before->release();
        EXPECT_EQ(variables->setVariableForKey(row.value, "value"), row.stored) << row.name;
        EXPECT_EQ(variables->variableForKey("value"), row.stored ? row.value : before) << row.name;
        row.value->release();
    }
}

TEST_F(GameVariablesTest, VariablesAreSetReadAndRemoved) {
    GameVariables* variables = GameVariables::sharedGameVariables();
    Owned<KFString> key(new KFString("door"));
    Owned<KFNumber> open(new KFNumber(true));
    EXPECT_TRUE(variables->setVariableForKey(open, "door"));
    EXPECT_TRUE(variables->setVariableForKey(open, "gate"));
    EXPECT_EQ(variables->valueForKey(key), open.get());
    EXPECT_EQ(variables->valueForKey(nullptr), nullptr);
    variables->removeVariableForKey("door");
    EXPECT_EQ(variables->variableForKey("door"), nullptr);
    EXPECT_TRUE(variables->setVariableForKey(nullptr, "gate"));
    EXPECT_EQ(variables->variableForKey("gate"), nullptr);
    variables->setVariableForKey(open, "gate");
    variables->removeAllVariables();
    EXPECT_EQ(variables->variableForKey("gate"), nullptr);
}

TEST_F(GameVariablesTest, WhatTheVariablesHoldIsBoundedButARestoredSaveIsKeptWhole) {
    Owned<GameVariables> variables(new GameVariables(""));
    Owned<KFString> megabyte(new KFString(std::string(1 << 20, 'x').c_str()));
    const u64 fits = GameVariables::kHeldBytesCap >> 20;
    for (u64 i = 0; i + 1 < fits; i++)
        EXPECT_TRUE(variables->setVariableForKey(megabyte, KFString::stringWithFormat("page%d", int(i))));
    EXPECT_FALSE(variables->canHold(megabyte, "onePageTooMany"));
    EXPECT_FALSE(variables->setVariableForKey(megabyte, "onePageTooMany"));
    EXPECT_EQ(variables->variableForKey("onePageTooMany"), nullptr);
    EXPECT_LE(variables->heldBytes(), GameVariables::kHeldBytesCap);
    // Replacing a value counts only the new one; removing gives its room back.
    EXPECT_TRUE(variables->setVariableForKey(megabyte, "page0"));
    variables->removeVariableForKey("page1");
    EXPECT_TRUE(variables->setVariableForKey(megabyte, "onePageTooMany"));
    // A save holding more than scripts may store comes back whole.
    KFDictionary state = variables->stateDictionary();
    for (u64 i = 0; i < fits * 2; i++)
        state.setObjectForKey(megabyte, KFString::stringWithFormat("extra%d", int(i)));
    variables->restoreState(&state);
    EXPECT_EQ(variables->variableForKey("extra0"), megabyte.get());
    EXPECT_EQ(variables->variableForKey(KFString::stringWithFormat("extra%d", int(fits * 2 - 1))), megabyte.get());
    EXPECT_GT(variables->heldBytes(), GameVariables::kHeldBytesCap);
    EXPECT_FALSE(variables->setVariableForKey(megabyte, "more"));
    variables->removeAllVariables();
    EXPECT_EQ(variables->heldBytes(), 0u);
    EXPECT_TRUE(variables->setVariableForKey(megabyte, "more"));
}

// The game's own records are the player's progress: scripts that filled the variables' share
// refuse only themselves, never a kill in the bestiary or the play time.
TEST_F(GameVariablesTest, TheGamesOwnRecordsLandWhateverTheScriptsLeftOfTheShare) {
    Owned<GameVariables> variables(new GameVariables(""));
    Owned<KFString> megabyte(new KFString(std::string(1 << 20, 'x').c_str()));
    for (int i = 0; variables->setVariableForKey(megabyte, KFString::stringWithFormat("page%d", i)); i++) {
    }
    Owned<KFNumber> small(new KFNumber(1));
    while (variables->setVariableForKey(small, KFString::stringWithFormat("n%llu", (unsigned long long)variables->heldBytes()))) {
    }
    Owned<KFDictionary> bestiary(new KFDictionary());
    ASSERT_FALSE(variables->canHold(bestiary, "bestiary"));
    EXPECT_FALSE(variables->setVariableForKey(bestiary, "bestiary"));
    EXPECT_TRUE(variables->setOwnVariableForKey(bestiary, "bestiary"));
    EXPECT_TRUE(variables->setOwnVariableForKey(small, "playTime"));
    EXPECT_EQ(variables->variableForKey("bestiary"), bestiary.get());
    EXPECT_EQ(variables->variableForKey("playTime"), small.get());
    KFDictionary saved = variables->stateDictionary();
    EXPECT_EQ(saved.objectForKey("bestiary"), bestiary.get());
    // The share still holds the scripts: their next value is refused.
    EXPECT_FALSE(variables->setVariableForKey(small, "oneMore"));
    // And the save's text form must bring the record back: a number that is not finite is not kept.
    Owned<KFNumber> notFinite(new KFNumber(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(variables->setOwnVariableForKey(notFinite, "playTime"));
    EXPECT_EQ(variables->variableForKey("playTime"), small.get());
}

namespace {

// The sources of the game and the application, as paths below the source tree.
void collectSources(const std::string& folder, std::vector<std::string>* paths) {
    DIR* directory = opendir(folder.c_str());
    if (!directory)
        return;
    while (dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = folder + "/" + name;
        if (entry->d_type == DT_DIR)
            collectSources(path, paths);
        else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cpp") == 0)
            paths->push_back(path);
    }
    closedir(directory);
}

} // namespace

// Every place the game writes a variable of its own goes the way that is never refused by the
// scripts' share; only the script function that stores a script's value goes the shared way.
// Read from the sources, so a record added later is held to this unlisted.
TEST_F(GameVariablesTest, OnlyTheScriptsWayIntoTheVariablesIsHeldToTheirShare) {
    const std::string root = KVX_SOURCE_DIR;
    std::vector<std::string> sources;
    for (const char* layer : {"/game", "/app"})
        collectSources(root + layer, &sources);
    ASSERT_GT(sources.size(), 100u);
    const std::string scriptsWay = root + "/game/flow/ScriptRuleFunctions.cpp";
    const std::string store = root + "/game/rules/GameVariables.cpp";
    bool scriptsWayFound = false;
    for (const std::string& path : sources) {
        std::ifstream file(path);
        std::stringstream contents;
        contents << file.rdbuf();
        bool shared = contents.str().find("setVariableForKey(") != std::string::npos;
        if (path == scriptsWay) {
            scriptsWayFound = shared;
            continue;
        }
        EXPECT_TRUE(path == store || !shared) << path << " writes a game variable that a full share would refuse";
    }
    EXPECT_TRUE(scriptsWayFound) << "the script function storing a script's value was not found";
}

TEST_F(GameVariablesTest, TheSavedStoryKeyWinsOverAVariableOfThatName) {
    Owned<GameVariables> variables(new GameVariables(""));
    variables->setStory("Pelkins1");
    Owned<KFString> impostor(new KFString("Impostor9"));
    variables->setVariableForKey(impostor, "story");
    KFDictionary saved = variables->stateDictionary();
    EXPECT_EQ(text(saved.objectForKey("story")->description()), "Pelkins1");
    EXPECT_EQ(saved.count(), 1u);
}

TEST_F(GameVariablesTest, RestoringTakesEveryEntryAndOnlyATextStory) {
    struct {
        const char* json;
        const char* story;
        bool storyVariable;
    } rows[] = {
        {"{\"story\": \"Pelkins1\", \"coins\": 3}", "Pelkins1", true},
        {"{\"story\": 5, \"coins\": 3}", "Harlo1", true},
        {"{\"story\": [\"Pelkins1\"], \"coins\": 3}", "Harlo1", true},
        {"{\"coins\": 3}", "Harlo1", false},
    };
    for (const auto& row : rows) {
        Owned<GameVariables> variables(new GameVariables(""));
        Owned<KFDictionary> state(dictionaryFromText(row.json));
        variables->restoreState(state);
        EXPECT_EQ(text(variables->story()), row.story) << row.json;
        EXPECT_EQ(variables->variableForKey("coins")->intValue(), 3) << row.json;
        EXPECT_EQ(variables->variableForKey("story") != nullptr, row.storyVariable) << row.json;
    }
}

TEST_F(GameVariablesTest, ARestoredStateIsNotChangedThroughTheVariables) {
    Owned<KFDictionary> state(dictionaryFromText("{\"bestiary\": {\"Bat\": {\"defeatCount\": 1}}, \"count\": 2}"));
    Owned<GameVariables> variables(new GameVariables(""));
    variables->restoreState(state);
    KFDictionary* bestiary = dynamic_cast<KFDictionary*>(variables->variableForKey("bestiary"));
    ASSERT_NE(bestiary, nullptr);
    dynamic_cast<KFDictionary*>(bestiary->objectForKey("Bat"))->setIntForKey(9, "defeatCount");
    KFDictionary* saved = dynamic_cast<KFDictionary*>(state->objectForKey("bestiary"));
    EXPECT_EQ(dynamic_cast<KFDictionary*>(saved->objectForKey("Bat"))->intForKey("defeatCount"), 1);
}

TEST_F(GameVariablesTest, TheSavedFormComesBackThroughItsTextForm) {
    GameVariables* variables = GameVariables::sharedGameVariables();
    Owned<KFDictionary> state(
        dictionaryFromText("{\"story\": \"Pelkins1\", \"bestiary\": {\"Bat\": {\"encounterLocations\": [\"Cave\"]}},"
                           " \"playTime\": 12.5}"));
    variables->restoreState(state);
    KFDictionary saved = variables->stateDictionary();
    Owned<KFData> json(saved.dataWithFormat(3));
    ASSERT_NE(json.get(), nullptr);
    Owned<KFDictionary> reread(dictionaryWithPropertyListData(json));
    ASSERT_NE(reread.get(), nullptr);
    variables->setStory("Harlo1");
    variables->restoreState(reread);
    EXPECT_EQ(text(variables->story()), "Pelkins1");
    EXPECT_EQ(variables->variableForKey("playTime")->doubleValue(), 12.5);
    KFDictionary* bestiary = dynamic_cast<KFDictionary*>(variables->variableForKey("bestiary"));
    ASSERT_NE(bestiary, nullptr);
    KFDictionary* bat = dynamic_cast<KFDictionary*>(bestiary->objectForKey("Bat"));
    ASSERT_NE(bat, nullptr);
    KFArray* locations = dynamic_cast<KFArray*>(bat->objectForKey("encounterLocations"));
    ASSERT_NE(locations, nullptr);
    EXPECT_EQ(joined(*locations), "Cave");
    variables->setStory("Harlo1");
}

// Each value and key the variables hold counts toward their share at a saved value's weight at
// least, its texts' bytes besides, so the share holds as many small values as one call can load
// from the save, not as many as their bytes would allow: a key and a number, a list of eight
// numbers, a dictionary of three and a long text, each stored until the share refuses it.
TEST_F(GameVariablesTest, EachValueAndKeyCountsAtTheSavedWeight) {
    const struct {
        const char* name;
        const char* value;
        u64 objects;
    } cases[] = {
        {"a number", "0", 1},
        {"a list of eight numbers", "[0, 0, 0, 0, 0, 0, 0, 0]", 9},
        {"a dictionary of three", "{\"a\": 0, \"b\": 0, \"c\": 0}", 7},
        {"a text", "\"a text of some forty bytes, give or take.\"", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Owned<GameVariables> variables(new GameVariables(""));
        std::string json = std::string("{\"v\": ") + c.value + "}";
        Owned<KFDictionary> holder(dictionaryFromText(json.c_str()));
        KFObject* value = holder->objectForKey("v");
        ASSERT_NE(value, nullptr);
        u64 textBytes = GameVariables::measuredBytes(value) - 32 * c.objects;
        u64 stored = 0;
        while (variables->setVariableForKey(value, KFString::stringWithFormat("k%llu", (unsigned long long)stored)))
            stored++;
        // A key of a few bytes and the value, every object at the saved weight.
        u64 eachAtLeast = (c.objects + 1) * SavedShares::kValueBytes + textBytes;
        EXPECT_LE(stored, GameVariables::kHeldBytesCap / eachAtLeast);
        EXPECT_GE(stored, GameVariables::kHeldBytesCap / (eachAtLeast + 8));
        EXPECT_LE(variables->heldBytes(), GameVariables::kHeldBytesCap);
    }
}
