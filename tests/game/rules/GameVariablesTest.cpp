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
        KFRef<KFArray> stories = variables->availableStories();
        EXPECT_EQ(joined(*stories), "Harlo1,Pelkins1");
        stories->addObject(KFString("Extra1"));
        stories->removeObjectAtIndex(0);
        EXPECT_EQ(joined(*variables->availableStories()), "Harlo1,Pelkins1");
    }
    {
        CheatMenuSetting on(true);
        EXPECT_EQ(joined(*variables->availableStories()), "Harlo1,Pelkins1,Trial1");
    }
    Owned<GameVariables> without(new GameVariables(fixturePath("NoSuchSaves.plist").c_str()));
    EXPECT_EQ(without->availableStories()->count(), 0u);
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

// The key each call of the game's own way names in the source: the text of its second
// argument, a literal or a constant of the file given one ("" when it cannot be read).
std::vector<std::string> ownRecordKeysNamed(const std::string& source) {
    std::vector<std::string> keys;
    const std::string call = "setOwnVariableForKey(";
    for (size_t at = source.find(call); at != std::string::npos; at = source.find(call, at + 1)) {
        size_t comma = source.find(',', at);
        size_t close = source.find(';', at);
        std::string argument = comma < close ? source.substr(comma + 1, close - comma - 1) : "";
        size_t quote = argument.find('"');
        if (quote == std::string::npos) {
            // A constant: its name, then its text where the file gives it.
            size_t begin = argument.find_first_not_of(" (KFString");
            size_t end = argument.find_first_of(" )", begin);
            std::string name = begin == std::string::npos ? "" : argument.substr(begin, end - begin);
            size_t given = name.empty() ? std::string::npos : source.find(name + " = \"");
            argument = given == std::string::npos ? "" : source.substr(given + name.size() + 4);
            quote = argument.empty() ? std::string::npos : 0;
        } else {
            argument = argument.substr(quote + 1);
            quote = 0;
        }
        keys.push_back(quote == std::string::npos ? "" : argument.substr(0, argument.find('"')));
    }
    return keys;
}

} // namespace

// Every record the game writes the own way is one a save brings back outside the scripts'
// share: read from the sources (a literal key or a constant of the file), so a record added
// later is held to this unlisted.
TEST_F(GameVariablesTest, EveryRecordTheGameWritesIsOneOfItsOwn) {
    const std::string root = KVX_SOURCE_DIR;
    std::vector<std::string> sources;
    for (const char* layer : {"/game", "/app"})
        collectSources(root + layer, &sources);
    u32 calls = 0;
    for (const std::string& path : sources) {
        if (path == root + "/game/rules/GameVariables.cpp")
            continue;
        std::ifstream file(path);
        std::stringstream contents;
        contents << file.rdbuf();
        for (const std::string& key : ownRecordKeysNamed(contents.str())) {
            calls++;
            Owned<KFString> named(new KFString(key.c_str()));
            EXPECT_TRUE(!key.empty() && GameVariables::isOwnRecordKey(named)) << path << " writes \"" << key << "\"";
        }
    }
    EXPECT_GE(calls, 5u);
}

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

// A variable counts one value toward the scripts' share, and one more for each item of a list
// and each entry of a dictionary inside it: each kind stored under new keys until the share
// refuses, which is at its count of values exactly, with words naming the values and the limit;
// a long text runs out of the share's bytes first, and its words say so.
TEST_F(GameVariablesTest, EachVariableCountsItsValuesTowardTheShare) {
    const std::string longText = "\"" + std::string(64 * 1024, 't') + "\"";
    const struct {
        const char* name;
        std::string value;
        u64 values;
        const char* words;
    } cases[] = {
        {"a number", "0", 1, " values"},
        {"a flag", "true", 1, " values"},
        {"a list of eight numbers", "[0, 0, 0, 0, 0, 0, 0, 0]", 9, " values"},
        {"a dictionary of three", "{\"a\": 0, \"b\": 0, \"c\": 0}", 4, " values"},
        {"a list holding a dictionary", "[{\"a\": [0, 0]}]", 5, " values"},
        {"a long text", longText, 1, "MiB of keys and text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Owned<GameVariables> variables(new GameVariables(""));
        std::string json = std::string("{\"v\": ") + c.value + "}";
        Owned<KFDictionary> holder(dictionaryFromText(json.c_str()));
        KFObject* value = holder->objectForKey("v");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(GameVariables::countedValues(value), c.values);
        u64 stored = 0;
        while (variables->setVariableForKey(value, KFString::stringWithFormat("k%llu", (unsigned long long)stored)))
            stored++;
        if (std::string(c.words) == " values")
            EXPECT_EQ(stored, GameVariables::kHeldValuesCap / c.values);
        else
            EXPECT_LT(stored * c.values, GameVariables::kHeldValuesCap / 4);
        EXPECT_LE(variables->heldValues(), GameVariables::kHeldValuesCap);
        EXPECT_LE(variables->heldBytes(), GameVariables::kHeldBytesCap);
        std::string words = text(variables->whyRefused(value, "oneMore"));
        EXPECT_NE(words.find(c.words), std::string::npos) << words;
        if (std::string(c.words) == " values")
            EXPECT_NE(words.find(std::to_string(GameVariables::kHeldValuesCap) + " values"), std::string::npos) << words;
    }
}

namespace {

// A share of the scripts' flags f0, f1, ... as many as given, with the story a save carries.
KFDictionary* flagsState(u64 flags) {
    KFDictionary* state = new KFDictionary();
    Owned<KFNumber> one(new KFNumber(1));
    for (u64 i = 0; i < flags; i++)
        state->setObjectForKey(one, KFString::stringWithFormat("f%llu", (unsigned long long)i));
    state->setStringForKey("Pelkins1", "story");
    return state;
}

void fillWithFlags(GameVariables* variables, u64 flags) {
    Owned<KFNumber> one(new KFNumber(1));
    for (u64 i = 0; i < flags; i++)
        ASSERT_TRUE(variables->setVariableForKey(one, KFString::stringWithFormat("f%llu", (unsigned long long)i)));
}

} // namespace

// The share counts what scripts put there and nothing else, and refuses only what grows it past
// its limit: after each way the variables come to hold what they hold (a save and its load, a
// record the game keeps, an older save past the share), a held flag is rewritten, a rewrite of
// its size lands, a removal gives its room back; only a new value (or a held one grown) past
// the share is refused, in words naming the values and the limit.
TEST_F(GameVariablesTest, TheScriptsShareCountsOnlyTheirValuesAndNeverRefusesARewrite) {
    const u64 cap = GameVariables::kHeldValuesCap;
    const struct {
        const char* name;
        u64 scriptValues;
        bool roomAfterRemoval;
        void (*arrive)(GameVariables* variables);
    } cases[] = {
        {"a save and its load", cap, true,
         [](GameVariables* variables) {
             fillWithFlags(variables, GameVariables::kHeldValuesCap);
             KFDictionary saved = variables->stateDictionary();
             variables->removeAllVariables();
             variables->restoreState(&saved);
         }},
        {"the game's own records", cap, true,
         [](GameVariables* variables) {
             fillWithFlags(variables, GameVariables::kHeldValuesCap);
             Owned<KFDictionary> bestiary(dictionaryFromText("{\"Bat\": {\"defeatCount\": 3, \"encounterLocations\": [\"Cave\"]}}"));
             Owned<KFNumber> count(new KFNumber(2));
             ASSERT_TRUE(variables->setOwnVariableForKey(bestiary, "bestiary"));
             ASSERT_TRUE(variables->setOwnVariableForKey(count, "craftedItemCount"));
             ASSERT_TRUE(variables->setOwnVariableForKey(count, "capturedEnemyCount"));
             ASSERT_TRUE(variables->setOwnVariableForKey(count, "playTime"));
             EXPECT_EQ(variables->heldValues(), GameVariables::kHeldValuesCap);
             // And the same records back from a save.
             KFDictionary saved = variables->stateDictionary();
             variables->restoreState(&saved);
         }},
        {"an older save past the share", cap + 10000, false,
         [](GameVariables* variables) {
             Owned<KFDictionary> older(flagsState(GameVariables::kHeldValuesCap + 10000));
             variables->restoreState(older);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Owned<GameVariables> variables(new GameVariables(""));
        c.arrive(variables);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(variables->heldValues(), c.scriptValues);
        EXPECT_NE(variables->variableForKey("f0"), nullptr);
        Owned<KFNumber> zero(new KFNumber(0));
        Owned<KFString> word(new KFString("opened"));
        Owned<KFArray> pair(new KFArray());
        pair->addObject(zero.get());
        // Rewrites of a held flag, the same size or a text of about its size, and a removal.
        EXPECT_TRUE(variables->setVariableForKey(zero, "f0"));
        EXPECT_EQ(variables->variableForKey("f0"), zero.get());
        EXPECT_TRUE(variables->setVariableForKey(word, "f1"));
        EXPECT_EQ(variables->variableForKey("f1"), word.get());
        EXPECT_EQ(variables->heldValues(), c.scriptValues);
        // Grown, or new, past the share: refused, with words.
        EXPECT_FALSE(variables->setVariableForKey(pair, "f2"));
        EXPECT_FALSE(variables->setVariableForKey(zero, "brandNew"));
        EXPECT_EQ(variables->variableForKey("brandNew"), nullptr);
        std::string words = text(variables->whyRefused(zero, "brandNew"));
        EXPECT_NE(words.find("would hold more than " + std::to_string(cap) + " values"), std::string::npos) << words;
        variables->removeVariableForKey("f3");
        EXPECT_EQ(variables->variableForKey("f3"), nullptr);
        EXPECT_EQ(variables->heldValues(), c.scriptValues - 1);
        EXPECT_EQ(variables->setVariableForKey(zero, "brandNew"), c.roomAfterRemoval);
        // The game's records land whatever the scripts hold.
        EXPECT_TRUE(variables->setOwnVariableForKey(zero, "playTime"));
    }
}

// Only the game's records go the game's own way: any other key is refused there, so a record
// the game keeps is always one a save brings back outside the scripts' share.
TEST_F(GameVariablesTest, TheGamesOwnWayTakesOnlyItsRecords) {
    Owned<GameVariables> variables(new GameVariables(""));
    Owned<KFNumber> one(new KFNumber(1));
    const struct {
        const char* key;
        bool own;
    } cases[] = {{"bestiary", true},         {"playTime", true},        {"craftedItemCount", true},
                 {"capturedEnemyCount", true}, {"isMonsterCapturingEnabled", true}, {"story", true},
                 {"village.chest", false},   {"Bestiary", false},       {"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(GameVariables::isOwnRecordKey(Owned<KFString>(new KFString(c.key)).get()), c.own) << c.key;
        EXPECT_EQ(variables->setOwnVariableForKey(one, c.key), c.own) << c.key;
        EXPECT_EQ(variables->heldValues(), 0u) << c.key;
    }
}
