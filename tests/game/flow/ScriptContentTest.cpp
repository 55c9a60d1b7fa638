/*
 * Runs the game's own Lua scripts from the resources folder against a RecordingGame, which keeps
 * the quests and camera shake they ask for. The fixture puts that folder on the search path and
 * clears the shared game variables around each test, while its error sink gathers script reports.
 * Tests load a script, call its entrance through a ScriptHandler without an actor, then compare
 * what was recorded. Script state outlives a single load, so the order of loads matters
 * throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/KFTimer.h"
#include "game/flow/ScriptHandler.h"
#include "game/rules/GameVariables.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/ScriptTestSupport.h"

using maptest::text;

namespace {

std::string resourceFolder() {
    return std::string(KVX_SOURCE_DIR) + "/resources";
}

std::vector<std::string> scriptNames() {
    std::vector<std::string> names;
    // The scripts are the game's.
    for (const std::string& entry : folderEntries(resourceFolder() + "/game")) {
        // The size test comes first because size() - 4 would wrap round for a shorter name and
        // compare would throw. A file named just ".lua" is left out too.
        if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".lua") == 0)
            names.push_back(entry);
    }
    return names;
}

// "title:number of steps" per quest, front first.
std::string questTitles(RecordingGame& game) {
    std::string titles;
    KFRef<KFArray> quests = game.quests.quests();
    for (u32 i = 0; i < quests->count(); i++) {
        KFDictionary* quest = static_cast<KFDictionary*>(quests->objectAtIndex(i));
        // The bar goes before each quest but the first, so quests A with one step and B with two
        // give "A:1|B:2".
        titles += (i ? "|" : "") + text(quest->objectForKey("title")->description()) + ":" +
                  std::to_string(static_cast<KFArray*>(quest->objectForKey("steps"))->count());
    }
    return titles;
}

} // namespace

class ScriptContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSearchPath = new maptest::ScopedSearchPath(resourceFolder());
        // The variables are one shared object, so values set by an earlier test would otherwise
        // still be there.
        GameVariables::sharedGameVariables()->removeAllVariables();
    }
    void TearDown() override {
        GameVariables::sharedGameVariables()->removeAllVariables();
        delete mSearchPath;
        // The story chooses which variant of a script loads, and the chapter test ends on
        // "Pelkins1", so it is put back for the tests that follow.
        GameVariables::sharedGameVariables()->setStory("Harlo1");
    }
    // Enters the map's script as the game does: a fresh state, then its entrance function.
    void enter(const char* script, const char* entrance) {
        // Loading a script that is already current can keep its state, so another one is loaded in
        // between to force a new one.
        ScriptHandler::loadScript("Unused.lua");
        ScriptHandler::loadScript(script);
        KFArray arguments;
        arguments.addObject(KFString(entrance));
        ScriptHandler handler(nullptr);
        handler.callFunction("onEntrance", &arguments, nullptr, false);
    }

    maptest::ScopedSearchPath* mSearchPath = nullptr;
    RecordingErrorSink mSink;
};

TEST_F(ScriptContentTest, EveryScriptLoadsAndEntersWithoutAReport) {
    std::vector<std::string> names = scriptNames();
    // Without these names an empty or wrong folder would leave the loop below nothing to run, and
    // the test would pass.
    for (const char* expected : {"Common.lua", "WorldMap.lua", "DerwentVillage.lua", "LanternCavern.lua",
                                 "Pelkins1_DerwentVillage.lua", "Rumble.lua"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    RecordingGame game;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ScriptHandler::loadScript("Unused.lua");
        ScriptHandler::loadScript(KFString(name.c_str()));
        EXPECT_EQ(text(ScriptHandler::currentScriptPath()), name);
        ScriptHandler handler(nullptr);
        KFArray arguments;
        arguments.addObject(KFString("default"));
        handler.callFunction("onInitialize", nullptr, nullptr, false);
        handler.callFunction("onEntrance", &arguments, nullptr, false);
        // The sink is not emptied between scripts, so after one report each later script fails as
        // well; the first trace names the culprit.
        EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
    }
}

TEST_F(ScriptContentTest, TheSecondChapterHasItsOwnVillageAndAQuestStepComesOnce) {
    const struct {
        const char* story;
        const char* chosen;
        const char* quests;
    } cases[] = {
        {"Harlo1", "DerwentVillage.lua", "The Lantern Cavern:1"},
        {"Pelkins1", "Pelkins1_DerwentVillage.lua", "Pelkins' Errand:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        RecordingGame game;
        GameVariables::sharedGameVariables()->setStory(c.story);
        ScriptHandler::loadScript("Unused.lua");
        // The variant's state is built again on the second visit; the step stays single.
        for (int visit = 0; visit < 2; visit++) {
            ScriptHandler::loadScript("DerwentVillage.lua");
            EXPECT_EQ(text(ScriptHandler::currentScriptPath()), c.chosen);
            ASSERT_TRUE(maptest::runLua("visited = (visited or 0) + 1"));
            // The counter lives in the script's state: Harlo1 keeps it and counts 1, 2, while
            // Pelkins1 starts anew and reads 1 on both visits.
            EXPECT_EQ(maptest::luaNumber("visited"), c.chosen == std::string("DerwentVillage.lua") ? visit + 1 : 1);
            ScriptHandler handler(nullptr);
            handler.callFunction("onEntrance", nullptr, nullptr, false);
        }
        EXPECT_EQ(questTitles(game), c.quests);
    }
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

TEST_F(ScriptContentTest, TheCavernTremblesAndCalms) {
    RecordingGame game;
    enter("LanternCavern.lua", "entry");
    EXPECT_FLOAT_EQ(game.shakeX, 2.0f);
    EXPECT_FLOAT_EQ(game.shakeY, 1.0f);
    // A hundred steps of 1/60 make about 1.67 seconds, within which the shake must have ended.
    for (int step = 0; step < 100; step++)
        KFTimer::updateTimers(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(game.shakeX, 0.0f);
    EXPECT_EQ(questTitles(game), "The Lantern Cavern:1");
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}
