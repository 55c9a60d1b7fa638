/*
 * Runs short pieces of Lua through a ScriptHandler and checks what the engine's script functions
 * did, by reading Lua globals back or by looking at the recording game, the audio engine or the
 * achievements. The fixture starts its tests on a fresh Lua state made from an empty script in a
 * temporary folder. A RecordingGame declared in a test is the game the functions act on until it
 * goes out of scope; without one they have no game.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/Achievement.h"
#include "app/audio/AudioEngine.h"
#include "game/flow/ScriptFunctionLibrary.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptSandbox.h"
#include "game/rules/GameVariables.h"
#include "game/world/Map.h"
#include "support/AudioTestSupport.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/PropertyListTestSupport.h"
#include "support/ScriptTestSupport.h"

using maptest::luaString;
using maptest::text;
using plisttest::dict;
using plisttest::str;

class ScriptFunctionLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSearchPath = new maptest::ScopedSearchPath(mFolder.path());
        mFolder.write("Common.lua", "");
        // The Lua state outlives a test and remembers its script by name. Asking first for a file
        // that the folder lacks picks Common.lua and replaces the state, so globals left by an
        // earlier test that also used Common.lua are gone.
        ScriptHandler::loadScript("Unused.lua");
        ScriptHandler::loadScript("Common.lua");
    }
    void TearDown() override {
        // Ends here rather than with the fixture's members, so the folder leaves the search path
        // while it still exists.
        delete mSearchPath;
        GameVariables::sharedGameVariables()->setStory("Harlo1");
    }
    // True when the code ran without an error. The handler has no owner and ends with the call,
    // but the globals the code sets stay in the shared Lua state for luaString to read.
    bool run(const char* code) {
        ScriptHandler handler(nullptr);
        return handler.runScript(code, nullptr);
    }

    TemporaryFolder mFolder;
    maptest::ScopedSearchPath* mSearchPath = nullptr;
    RecordingErrorSink mSink;
};

TEST_F(ScriptFunctionLibraryTest, TheTableKeepsItsOrderAndRegistersEveryBuiltFunction) {
    u32 count = 0;
    const ScriptFunctionLibrary::Entry* entries = ScriptFunctionLibrary::entries(&count);
    ASSERT_EQ(count, 109u);
    std::set<std::string> names;
    for (u32 i = 0; i < count; i++)
        names.insert(entries[i].name);
    // One less than the 109 entries, because setCameraFollowingActor stands at both 17 and 25 with
    // the same function.
    EXPECT_EQ(names.size(), 108u);
    EXPECT_STREQ(entries[17].name, "setCameraFollowingActor");
    EXPECT_STREQ(entries[25].name, "setCameraFollowingActor");
    EXPECT_EQ(entries[17].function, entries[25].function);
    const char* landmarks[][2] = {{"0", "import"}, {"18", "setBackgroundMusic"}, {"97", "die"},
                                  {"103", "print"}, {"108", "setOverlayLayerHidden"}};
    for (auto& landmark : landmarks)
        EXPECT_STREQ(entries[std::stoi(landmark[0])].name, landmark[1]);
    lua_State* state = ScriptHandler::luaState();
    for (u32 i = 0; i < count; i++) {
        SCOPED_TRACE(entries[i].name);
        // Pushes the global, which the pop below takes off again so the stack does not grow from
        // entry to entry. An entry whose function is null must leave a global that is no engine
        // function, since engineFunctionAt has to give null too.
        lua_getglobal(state, entries[i].name);
        // Until the game's "load" exists, the name still holds Lua's own.
        if (entries[i].function || std::string(entries[i].name) != "load")
            EXPECT_EQ(ScriptSandbox::engineFunctionAt(state, -1), entries[i].function);
        lua_pop(state, 1);
    }
}

TEST_F(ScriptFunctionLibraryTest, WithoutAGameNothingIsDone) {
    ASSERT_EQ(ScriptGame::currentGame(), nullptr);
    EXPECT_TRUE(run("name = mapName()\n"
                    "performFunctionAfterDelay('nowhere', 0, 1, 2)\n"
                    "setBackgroundMusicLocked(true) quit() setShakeMagnitude(1, 2) setOverlayLayerHidden(true)\n"
                    "addQuestStep('Quest', 'Step') markQuestComplete('Quest') openMap('WorldMap')\n"
                    "storyKey = story()"));
    EXPECT_EQ(luaString("name"), "<nil>");
    EXPECT_EQ(luaString("storyKey"), "Harlo1") << "the story needs no game";
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

TEST_F(ScriptFunctionLibraryTest, GameFunctionsReachTheRunningGame) {
    RecordingGame game;
    // The text '2' must arrive as the number 2.0, the number 1 as true, and quit without an
    // argument must not ask for saving. No function named later exists here, so a delayed call is
    // accepted without looking its name up.
    EXPECT_TRUE(run("setBackgroundMusicLocked(true) quit() setShakeMagnitude(1.5, '2')\n"
                    "setOverlayLayerHidden(1) addQuestStep('Lantern', 'Found the cave')\n"
                    "markQuestComplete('Lantern') performFunctionAfterDelay('later', 2)"));
    EXPECT_TRUE(game.musicLocked);
    EXPECT_EQ(game.quitRequests, 1);
    EXPECT_FALSE(game.quitSaving);
    EXPECT_FLOAT_EQ(game.shakeX, 1.5f);
    EXPECT_FLOAT_EQ(game.shakeY, 2.0f);
    EXPECT_TRUE(game.overlayHidden);
    ASSERT_EQ(game.quests.quests()->count(), 1u);
    KFDictionary* quest = static_cast<KFDictionary*>(game.quests.quests()->objectAtIndex(0));
    EXPECT_TRUE(quest->boolForKey("complete"));
    EXPECT_EQ(game.calls->pendingCount(), 1u);
    EXPECT_TRUE(run("setBackgroundMusicLocked(nil)"));
    EXPECT_FALSE(game.musicLocked) << "an explicit nil is passed and reads as false";
}

TEST_F(ScriptFunctionLibraryTest, OpenMapAsksForAnAnimatedChangeBehindTheShutterUnlessNamed) {
    RecordingGame game;
    EXPECT_TRUE(run("openMap('LanternCavern') openMap('WorldMap', 'village') openMap('Town', 'gate', 'fade')"));
    // Each entry joins the map, the second argument, the transition and the animation. A second
    // argument left out gives an empty field, as in the first entry, and a third left out gives
    // shutter.
    std::vector<std::string> expected = {"LanternCavern||shutter|animated", "WorldMap|village|shutter|animated",
                                         "Town|gate|fade|animated"};
    EXPECT_EQ(game.mapChanges, expected);
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

TEST_F(ScriptFunctionLibraryTest, MapNameIsTheMapFilesBaseName) {
    RecordingGame game;
    mFolder.makeFolder("Maps");
    Map* map = maptest::mapOfPicture(mFolder.file("Maps"), {"..", ".."}, "Town01.ktilemap");
    ASSERT_NE(map, nullptr);
    game.currentMap = map;
    EXPECT_TRUE(run("name = mapName()"));
    EXPECT_EQ(luaString("name"), "Town01");
    map->release();
}

TEST_F(ScriptFunctionLibraryTest, BackgroundMusicIsStoredOnTheMapAndPlayedAndNilStopsIt) {
    RecordingGame game;
    mFolder.write("Theme.wav", makeWavBytes(22050, 1, 16, 2205, [](u32, u32) { return 0.25f; }));
    Map* map = maptest::mapOfPicture(mFolder.path(), {".."});
    game.currentMap = map;
    AudioEngine* audio = AudioEngine::sharedEngine();
    EXPECT_TRUE(run("setBackgroundMusic('Theme.wav')"));
    EXPECT_EQ(text(map->backgroundMusic()), "Theme.wav");
    EXPECT_TRUE(audio->currentMusic().hasSuffix("Theme.wav")) << text(audio->currentMusic());
    for (const char* stop : {"setBackgroundMusic(nil)", "setBackgroundMusic()"}) {
        SCOPED_TRACE(stop);
        // Music is started again in each round, so the call without an argument has something to
        // stop and does not pass on the silence the nil round left.
        ASSERT_TRUE(run("setBackgroundMusic('Theme.wav')"));
        EXPECT_TRUE(run(stop));
        EXPECT_EQ(text(map->backgroundMusic()), "");
        EXPECT_EQ(audio->currentMusic().byteLength(), 0u);
    }
    game.currentMap = nullptr;
    map->release();
}

TEST_F(ScriptFunctionLibraryTest, SoundEffectsAreSilentInAGameWithoutSaveData) {
    mFolder.write("Beep.wav", makeWavBytes(22050, 1, 16, 22050, [](u32, u32) { return 0.25f; }));
    AudioEngine* audio = AudioEngine::sharedEngine();
    audio->stopAllSounds();
    u32 before = audio->mixer()->activeVoiceCount();
    {
        // The inner scope ends this game before the second call, which therefore runs with no game
        // at all.
        RecordingGame game;
        game.noSaveData = true;
        EXPECT_TRUE(run("playSoundEffect('Beep.wav')"));
        EXPECT_EQ(audio->mixer()->activeVoiceCount(), before);
    }
    EXPECT_TRUE(run("playSoundEffect('Beep.wav', 0, 1.0)"));
    EXPECT_EQ(audio->mixer()->activeVoiceCount(), before + 1) << "with no game the sound plays";
    audio->stopAllSounds();
}

TEST_F(ScriptFunctionLibraryTest, ReportingTheThirdChapterCompletesTheGameOnlyAfterTheOthers) {
    KFObject* configuration = dict({{"chapter1.complete", dict({{"name", str("One")}})},
                                    {"chapter2.complete", dict({{"name", str("Two")}})},
                                    {"chapter3.complete", dict({{"name", str("Three")}})},
                                    {"game.complete", dict({{"name", str("End")}})}});
    const struct {
        const char* code;
        bool complete;
    } cases[] = {
        {"reportAchievement('no.such.achievement')", false},
        {"reportAchievement('chapter1.complete') reportAchievement('chapter3.complete')", false},
        {"reportAchievement('chapter1.complete') reportAchievement('chapter2.complete')"
         " reportAchievement('chapter3.complete')",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Achievements are shared by the whole program, so each case loads them again before it
        // runs. The second case leaves out chapter 2, so reporting chapter 3 must not unlock
        // game.complete; the third reports all three, and it is unlocked.
        Achievement::loadAchievements(static_cast<KFDictionary*>(configuration));
        EXPECT_TRUE(run(c.code));
        EXPECT_EQ(Achievement::achievementNamed("game.complete")->isUnlocked(), c.complete);
    }
    Achievement::removeAllAchievements();
    configuration->release();
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

TEST_F(ScriptFunctionLibraryTest, PrintShowsNothing) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The engine registers its own print over Lua's, which would write to standard output, so a
    // string, a number and a table must all leave both streams empty.
    EXPECT_TRUE(run("print('hidden') print(42) print({})"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
