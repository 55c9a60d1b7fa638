#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFSettings.h"
#include "game/world/TileLayer.h"
#include "game/world/TileMap.h"
#include "support/ContentCheck.h"
#include "support/FileTestSupport.h"
#include "support/GameAppTestSupport.h"
#include "support/MapTestSupport.h"

namespace {

std::string resourceFolder() {
    return std::string(KVX_SOURCE_DIR) + "/resources";
}

// The search paths with one folder put before them for the test's life.
class FolderInFront {
public:
    explicit FolderInFront(const std::string& folder) {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        // Copied out as text: the environment's list shares its storage with copies of it.
        KFArray paths = environment->searchPaths();
        for (u32 i = 0; i < paths.count(); i++)
            mSaved.push_back(maptest::text(paths.objectAtIndex(i)->description()));
        restore(folder);
    }
    FolderInFront(const FolderInFront&) = delete;
    FolderInFront& operator=(const FolderInFront&) = delete;
    ~FolderInFront() { restore(""); }

private:
    void restore(const std::string& first) {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        if (!first.empty())
            environment->addSearchPath(KFString(first.c_str()));
        for (const std::string& path : mSaved)
            environment->addSearchPath(KFString(path.c_str()));
    }

    std::vector<std::string> mSaved;
};

// The shipped file with every `from` replaced by `to`.
std::string shippedWith(const std::string& file, const std::string& from, const std::string& to) {
    std::string contents = readWholeFile(resourceFolder() + "/" + file);
    size_t at = contents.find(from);
    EXPECT_NE(at, std::string::npos) << file << " holds no " << from;
    for (; at != std::string::npos; at = contents.find(from, at + to.size()))
        contents.replace(at, from.size(), to);
    return contents;
}

bool mentions(const std::string& report, const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (report.find(word) == std::string::npos)
            return false;
    }
    return true;
}

} // namespace

// The game's own application: its audio aliases and its bundles, mounted from its settings.
class ContentCheckTest : public GameAppTest {
protected:
    void SetUp() override {
        GameAppTest::SetUp();
        ASSERT_TRUE(startApplication());
    }
    void mount(bool enhanced, bool orchestral) {
        KFSettings::sharedSettings()->setBoolForKey(enhanced, "16BitEnabled");
        KFSettings::sharedSettings()->setBoolForKey(orchestral, "orchestralMusicEnabled");
        mApplication->mountBundles();
    }
};

TEST_F(ContentCheckTest, EveryNameOfTheDemoResolvesAndLoadsInEveryBundleCombination) {
    for (bool enhanced : {true, false}) {
        for (bool orchestral : {true, false}) {
            SCOPED_TRACE(std::string(enhanced ? "16-bit" : "8-bit") + (orchestral ? ", orchestral" : ", normal"));
            mount(enhanced, orchestral);
            ASSERT_EQ(mountedBundles().count(), 3u);
            ContentCheck check(resourceFolder());
            check.checkAll();
            EXPECT_EQ(check.report(), "");
        }
    }
}

TEST_F(ContentCheckTest, EveryNameTheGameHardCodesExists) {
    using K = ContentCheck;
    const struct {
        K::Kind kind;
        const char* name;
        const char* context;
    } names[] = {
        {K::Map, "WorldMap.ktilemap", ""},
        {K::Map, "DerwentVillage.ktilemap", ""},
        {K::Map, "LanternCavern.ktilemap", ""},
        {K::Entrance, "Intro", "DerwentVillage.ktilemap"},
        {K::Entrance, "demo1", "DerwentVillage.ktilemap"},
        {K::ActorSprite, "Harlo", ""},
        {K::DoorSprite, "Treasure", ""},
        {K::DoorSprite, "JailDoor", ""},
        {K::DoorSprite, "MegaDoor", ""},
        {K::DoorSprite, "SecretDoor", ""},
        {K::DoorSprite, "IronDoor", ""},
        {K::DoorSprite, "WoodDoor", ""},
        {K::Item, "stick", ""},
        {K::Item, "talisman", ""},
        {K::Item, "pirateSoda", ""},
        {K::Item, "captureNet2", ""},
        {K::Item, "crafting_replicator", ""},
        {K::Spell, "focus", ""},
        {K::Spell, "breakFocus", ""},
        {K::Spell, "antidote", ""},
        {K::Spell, "exit", ""},
        {K::Spell, "warp", ""},
        {K::Font, "pixChicago", ""},
        {K::Font, "PetMe64", ""},
        {K::Achievement, "chapter1.complete", ""},
        {K::Achievement, "chapter2.complete", ""},
        {K::Achievement, "chapter3.complete", ""},
        {K::Achievement, "game.complete", ""},
        {K::Achievement, "chapter1.stick", ""},
        {K::Music, "Opening", ""},
        {K::Music, "Battle", ""},
        {K::Music, "AttractMode", ""},
        {K::Music, "ContinueGameViewController", ""},
        {K::Sound, "BattleBegin", ""},
        {K::Sound, "BattleWon", ""},
        {K::Sound, "BattleWonLevelUp", ""},
        {K::Sound, "sfxMenuSelect", ""},
        {K::Sound, "sfxMenuInvalid", ""},
        {K::Sound, "sfxTreasure", ""},
        {K::Sound, "sfxUnlock", ""},
        {K::BattleBackground, "Field", ""},
        {K::Interface, "Game.kinterface", ""},
        {K::Interface, "Textbox.kinterface", ""},
        {K::Interface, "KolvexSplashScreenView.kinterface", ""},
    };
    const char* const files[] = {
        "ItemLibrary.plist", "SpellLibrary.plist", "CraftingLibrary.plist", "Levels.plist", "DefaultSaves.plist",
        "Bestiary.plist", "AttractMode.plist", "credits.txt", "ScorePlatform.plist", "Common.lua",
        "GameController.ini", "KeyBindings.plist", "KUKeyCodeConversion.plist",
        "KUResponderDefaultActionKeyMappings.plist", "SaveAnimation.png", "HarloSaveSlot.png", "PelkinsSaveSlot.png",
        "EmptySaveSlot.png", "Textbox.png", "TextboxDanger.png", "TextboxPoison.png", "Header.png",
        "HeaderDanger.png", "HeaderPoison.png", "NextButtonNormal.png", "NextButtonDanger.png",
        "NextButtonPoison.png", "PreviousButtonNormal.png", "PreviousButtonDanger.png", "PreviousButtonPoison.png",
        "Checked.png", "Unchecked.png", "SwordSlash.png", "BattleSelectorNormal.png",
        "BattleSelectorHighlighted.png", "BattleSelectorSelected.png", "ButtonHighlighted.png", "ButtonSelected.png",
        "KUTableCellSelectedBackgroundImage.png", "NewGameButtonNormal.png", "NewGameButtonHighlighted.png",
        "ContinueGameButtonNormal.png", "ContinueGameButtonHighlighted.png", "OverworldFarClouds.png",
        "BlockmereSaveSlot.png", "TobricSaveSlot.png"};
    ContentCheck check(resourceFolder());
    for (const auto& name : names)
        check.checkName(name.kind, name.name, "the game's own names", name.context);
    for (const char* file : files)
        check.checkName(ContentCheck::DataFile, file, "the game's own names");
    EXPECT_EQ(check.report(), "");

    KFString path = KFEnvironment::sharedEnvironment()->pathForResource("DefaultSaves.plist");
    KFDictionary* saves = dictionaryWithPropertyListFile(path, false);
    ASSERT_TRUE(saves);
    for (const char* story : {"Harlo1", "Pelkins1"})
        EXPECT_TRUE(saves->objectForKey(story)) << "the story " << story;
    saves->release();
    TileMap village{KFString("DerwentVillage.ktilemap")};
    bool roof = false;
    for (u32 i = 0; i < village.layerCount(); i++)
        roof = roof || maptest::text(village.layerAtIndex(i)->name()) == "Roof";
    EXPECT_TRUE(roof) << "the village's \"Roof\" layer";
}

// A copy of one shipped file with one name broken, in front of the shipped ones: the checker
// names the file and the name.
TEST_F(ContentCheckTest, ABrokenCopyFailsNamingTheFileAndTheName) {
    struct Case {
        const char* file;
        const char* from;
        const char* to;
        std::vector<std::string> reported;
    };
    const Case cases[] = {
        {"WorldMap.ktilemap", "Overworld.png", "MissingTiles.png", {"WorldMap.ktilemap", "\"MissingTiles.png\""}},
        {"LanternCavern.lua", "openMap(\"LanternCavern.ktilemap\"", "openMap(\"Nowhere.ktilemap\"",
         {"LanternCavern.lua openMap", "\"Nowhere.ktilemap\""}},
        {"LanternCavern.lua", "\"location_9_9\"", "\"backstage\"", {"LanternCavern.lua openMap", "\"backstage\""}},
        {"Textbox.kinterface", "<string>textboxLabel</string>", "<string>renamedLabel</string>",
         {"Textbox.kinterface", "\"textboxLabel\""}},
        {"MainMenu.kinterface", "<key>8bit</key>", "<key>8bitOld</key>", {"MainMenu.kinterface", "\"8bit\""}},
        {"LanternCavern.ktilemap", "<string>Slime</string>", "<string>Gelatin</string>",
         {"LanternCavern.ktilemap object at", "\"Gelatin\""}},
        {"DerwentVillage.lua", "function", "funktion", {"DerwentVillage.lua", "does not compile"}},
        {"EnemyLanternWraith.plist", "<string>Battle.mp3</string>", "<string>Dirge</string>",
         {"EnemyLanternWraith.plist", "\"Dirge\""}},
        {"DefaultSaves.plist", "<string>potion</string>", "<string>elixir</string>",
         {"DefaultSaves.plist Harlo1 inventory", "\"elixir\""}},
    };
    for (const Case& broken : cases) {
        SCOPED_TRACE(std::string(broken.file) + ": " + broken.to);
        TemporaryFolder folder;
        folder.write(broken.file, shippedWith(broken.file, broken.from, broken.to));
        FolderInFront inFront(folder.path());
        ContentCheck check(resourceFolder());
        check.checkAll();
        EXPECT_TRUE(mentions(check.report(), broken.reported)) << check.report();
    }
}

// Run into a fresh folder, the content scripts make every file they made before, byte for byte.
TEST(ContentScripts, RunAgainIntoAnotherFolderTheyMakeTheSameBytes) {
    TemporaryFolder output;
    std::string scripts = std::string(KVX_SOURCE_DIR) + "/scripts";
    std::string cache = output.makeFolder("cache");
    std::vector<std::string> made;
    for (const std::string& entry : folderEntries(scripts)) {
        if (entry.compare(0, 5, "make_") != 0 || entry.size() < 4 || entry.compare(entry.size() - 3, 3, ".py") != 0)
            continue;
        std::string command = "cd '" + std::string(KVX_SOURCE_DIR) + "' && PYTHONPYCACHEPREFIX='" + cache +
                              "' python3 'scripts/" + entry + "' '" + output.makeFolder("made") + "' > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << entry;
        made.push_back(entry);
    }
    ASSERT_FALSE(made.empty());
    removeTree(cache);
    std::vector<std::string> folders = {""};
    size_t compared = 0;
    while (!folders.empty()) {
        std::string relative = folders.back();
        folders.pop_back();
        std::string base = output.file("made") + (relative.empty() ? "" : "/" + relative);
        for (const std::string& entry : folderEntries(base)) {
            std::string name = relative.empty() ? entry : relative + "/" + entry;
            std::string shipped = resourceFolder() + "/" + name;
            std::string fresh = output.file("made/" + name);
            std::vector<std::string> inner = folderEntries(fresh);
            if (!inner.empty() || readWholeFile(fresh) == "<missing>") {
                folders.push_back(name);
                continue;
            }
            EXPECT_TRUE(readWholeFile(fresh) == readWholeFile(shipped)) << name << " differs from resources/";
            compared++;
        }
    }
    EXPECT_GT(compared, 300u);
}
