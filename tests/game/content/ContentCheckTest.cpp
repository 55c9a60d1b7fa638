/*
 * Tests the shipped resources from three sides. The checker fixture starts the game's application,
 * hands names to a ContentCheck and reads its report, where an empty text means nothing was found
 * wrong; broken copies then show that the checker does report. The script fixture runs the Python
 * generators once, and its tests share the resulting folder, comparing it with the committed
 * resources. The last test sends a map layer through the map_cells.py script and reads the result
 * with TileMap.
 */
#include <gtest/gtest.h>

#include <algorithm>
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
    // The present paths have to be in mSaved before restore() runs, because restore() clears the
    // environment's list and rebuilds it from mSaved alone.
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
    // An empty first path adds no folder, so only the saved paths go back, in their old order.
    ~FolderInFront() { restore(""); }

private:
    // Rebuilds the whole list, since the new folder has to come ahead of paths that are already
    // there. The saved paths keep their order behind it.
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

// The game's shipped file with every `from` replaced by `to`.
std::string shippedWith(const std::string& file, const std::string& from, const std::string& to) {
    // A `from` that the file does not hold fails the calling test here with the file's name, and
    // the contents come back unchanged. Without that a case could go on with a copy that was never
    // broken.
    std::string contents = readWholeFile(resourceFolder() + "/game/" + file);
    size_t at = contents.find(from);
    EXPECT_NE(at, std::string::npos) << file << " holds no " << from;
    // The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
    // again. Turning "a" into "aa" at position 0 goes on from position 2; resuming at 0 would
    // never end.
    for (; at != std::string::npos; at = contents.find(from, at + to.size()))
        contents.replace(at, from.size(), to);
    return contents;
}

// The words may stand anywhere in the report and in any order, but not one may be absent. An empty
// list is met by every report.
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
    // The base fixture is set up before the application starts. A failed start is fatal here, so
    // GoogleTest skips the test body and mApplication is not used without a running application.
    void SetUp() override {
        GameAppTest::SetUp();
        ASSERT_TRUE(startApplication());
    }
    // mountBundles() takes no arguments: the choice reaches it through the shared settings, so
    // both keys have to be set before the call.
    void mount(bool enhanced, bool orchestral) {
        KFSettings::sharedSettings()->setBoolForKey(enhanced, "16BitEnabled");
        KFSettings::sharedSettings()->setBoolForKey(orchestral, "orchestralMusicEnabled");
        mApplication->mountBundles();
    }
};

// Two switches give four rounds. Each round mounts its own bundles and uses a new ContentCheck, so
// a report holds the findings of that round alone, and the trace tells which combination they
// belong to.
TEST_F(ContentCheckTest, EveryNameOfTheDemoResolvesAndLoadsInEveryBundleCombination) {
    for (bool enhanced : {true, false}) {
        for (bool orchestral : {true, false}) {
            SCOPED_TRACE(std::string(enhanced ? "16-bit" : "8-bit") + (orchestral ? ", orchestral" : ", normal"));
            mount(enhanced, orchestral);
            // A wrong number of bundles ends the test at once, as the names would then be checked
            // against a different set of files than the round is meant to cover.
            ASSERT_EQ(mountedBundles().count(), 3u);
            ContentCheck check(resourceFolder());
            check.checkAll();
            EXPECT_EQ(check.report(), "");
        }
    }
}

TEST_F(ContentCheckTest, EveryNameTheGameHardCodesExists) {
    using K = ContentCheck;
    // The context is filled only where a name has meaning inside another file: an entrance is
    // looked up in the map given beside it. The other kinds leave it empty. A name that the game's
    // code starts to use needs a row here to be covered.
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
    // Both loops feed the same checker and the report is read once after them, so one run lists
    // all the names that fail instead of stopping at the first.
    for (const auto& name : names)
        check.checkName(name.kind, name.name, "the game's own names", name.context);
    for (const char* file : files)
        check.checkName(ContentCheck::DataFile, file, "the game's own names");
    EXPECT_EQ(check.report(), "");

    KFString path = KFEnvironment::sharedEnvironment()->pathForResource("DefaultSaves.plist");
    // The dictionary belongs to this test, which releases it after the last lookup.
    KFDictionary* saves = dictionaryWithPropertyListFile(path, false);
    ASSERT_TRUE(saves);
    for (const char* story : {"Harlo1", "Pelkins1"})
        EXPECT_TRUE(saves->objectForKey(story)) << "the story " << story;
    saves->release();
    TileMap village{KFString("DerwentVillage.ktilemap")};
    bool roof = false;
    // The layer is found by comparing names, so its position among the layers may change freely;
    // renaming it fails the test.
    for (u32 i = 0; i < village.layerCount(); i++)
        roof = roof || maptest::text(village.layerAtIndex(i)->name()) == "Roof";
    EXPECT_TRUE(roof) << "the village's \"Roof\" layer";
}

// A copy of one shipped file with one name broken, in front of the shipped ones: the checker
// names the file and the name.
TEST_F(ContentCheckTest, ABrokenCopyFailsNamingTheFileAndTheName) {
    // `from` has to occur in the shipped file as written, and `reported` lists pieces of text that
    // must all be in the report. Those with escaped quotes match the name as the report quotes it,
    // so a longer name that merely contains it does not count.
    struct Case {
        const char* file;
        const char* from;
        const char* to;
        std::vector<std::string> reported;
    };
    // The replaced texts carry their quotes or tags where a bare word could also match elsewhere:
    // "<key>8bit</key>" touches that key and not a longer name that begins with 8bit.
    // LanternCavern.lua has two rows because openMap takes both a map and an entrance, and each is
    // broken by itself.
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
        // Declared after the folder and so destroyed before it: the old search paths are back
        // before the temporary folder's own destructor runs. The copy has to be written before the
        // check starts.
        FolderInFront inFront(folder.path());
        ContentCheck check(resourceFolder());
        check.checkAll();
        // The report is searched and not compared whole, because one broken name may be used in
        // several places and give more than one finding.
        EXPECT_TRUE(mentions(check.report(), broken.reported)) << check.report();
    }
}

// Every content generator (scripts/make_*.py), run once into a fresh folder for the whole suite:
// a run of them all takes a while.
class ContentScripts : public ::testing::Test {
protected:
    // The scripts run from the source folder and write into one shared "made" folder. Python's
    // bytecode goes to a cache folder beside it, which keeps it out of both the source tree and
    // the files compared later. Only standard output is discarded, so a failing script's error
    // text still shows.
    static void SetUpTestSuite() {
        sOutput = new TemporaryFolder();
        std::string scripts = std::string(KVX_SOURCE_DIR) + "/scripts";
        std::string cache = sOutput->makeFolder("cache");
        for (const std::string& entry : folderEntries(scripts)) {
            // The prefix test comes first: a name that passes it has at least five characters, so
            // size() - 3 cannot wrap below zero. For "make_x.py", nine characters long, the ending
            // is compared from position 6.
            if (entry.compare(0, 5, "make_") != 0 || entry.size() < 4 ||
                entry.compare(entry.size() - 3, 3, ".py") != 0)
                continue;
            std::string command = "cd '" + std::string(KVX_SOURCE_DIR) + "' && PYTHONPYCACHEPREFIX='" + cache +
                                  "' " + pythonCommand() + " 'scripts/" + entry + "' '" + sOutput->makeFolder("made") +
                                  "' > /dev/null";
            // A failure is only noted, so the remaining scripts still run; the test that compares
            // the bytes reports each noted script by name.
            if (std::system(command.c_str()) != 0)
                sFailed.push_back(entry);
            sScripts.push_back(entry);
        }
        removeTree(cache);
    }
    static void TearDownTestSuite() {
        delete sOutput;
        sOutput = nullptr;
    }

    // The made files, relative to the folder they were made in.
    static std::vector<std::string> madeFiles() {
        std::vector<std::string> files;
        std::vector<std::string> folders = {""};
        while (!folders.empty()) {
            std::string relative = folders.back();
            folders.pop_back();
            for (const std::string& entry : folderEntries(made(relative))) {
                std::string name = relative.empty() ? entry : relative + "/" + entry;
                // An entry counts as a folder when it has entries of its own or cannot be read as
                // a file. The second test catches an empty folder, which would otherwise be listed
                // as a made file.
                if (!folderEntries(made(name)).empty() || readWholeFile(made(name)) == "<missing>")
                    folders.push_back(name);
                else
                    files.push_back(name);
            }
        }
        return files;
    }
    static std::string made(const std::string& relative) {
        return sOutput->file("made") + (relative.empty() ? "" : "/" + relative);
    }

    // Static because GoogleTest builds a new fixture object for each test, while the output of the
    // one run has to outlive them all.
    static TemporaryFolder* sOutput;
    static std::vector<std::string> sScripts;
    static std::vector<std::string> sFailed;
};

TemporaryFolder* ContentScripts::sOutput = nullptr;
std::vector<std::string> ContentScripts::sScripts;
std::vector<std::string> ContentScripts::sFailed;

// Run into a fresh folder, the content scripts make every file they made before, byte for byte.
// The files designers edit by hand (the data tables and the Lua scripts, below) are made by no
// script, so they are not among those compared.
TEST_F(ContentScripts, RunAgainIntoAnotherFolderTheyMakeTheSameBytes) {
    // With no scripts found the loops below would have nothing to check, so that is a failure in
    // itself.
    ASSERT_FALSE(sScripts.empty());
    for (const std::string& script : sFailed)
        ADD_FAILURE() << script << " failed";
    size_t compared = 0;
    for (const std::string& name : madeFiles()) {
        // Compared inside EXPECT_TRUE so that a mismatch prints the file's name and not the bytes
        // of both files. A made file that resources/ lacks differs as well, since reading it gives
        // "<missing>".
        EXPECT_TRUE(readWholeFile(made(name)) == readWholeFile(resourceFolder() + "/" + name))
            << name << " differs from resources/";
        compared++;
    }
    // A floor on the count: scripts that succeed but write next to nothing would otherwise pass.
    EXPECT_GT(compared, 300u);
}

// The game's data tables, scripts and maps are edited where the game loads them: a generator
// that wrote one of them would overwrite the designer's edits at its next run.
TEST_F(ContentScripts, TheFilesEditedByHandAreMadeByNoScript) {
    std::vector<std::string> handEdited = {
        "ItemLibrary.plist", "SpellLibrary.plist", "CraftingLibrary.plist", "Levels.plist", "DefaultSaves.plist",
        "AttractMode.plist", "Bestiary.plist", "EnemySlime.plist", "EnemyBat.plist", "EnemyWolf.plist",
        "EnemySkeleton.plist", "EnemyLanternWraith.plist", "ScorePlatform.plist", "credits.txt",
        "WorldMap.ktilemap", "DerwentVillage.ktilemap", "LanternCavern.ktilemap", "Overworld.plist",
        "OverworldWater.plist", "Town.plist", "Cave.plist"};
    // Adds the scripts and maps that the list above does not name, so a new one in the folder is
    // covered without an edit here.
    for (const std::string& entry : folderEntries(resourceFolder() + "/game")) {
        for (const std::string ending : {".lua", ".ktilemap"}) {
            bool listed = std::find(handEdited.begin(), handEdited.end(), entry) != handEdited.end();
            // The length test keeps the subtraction from wrapping. "LanternCavern.lua" has 17
            // characters and the ending 4, so the comparison starts at position 13.
            if (!listed && entry.size() > ending.size() &&
                entry.compare(entry.size() - ending.size(), ending.size(), ending) == 0)
                handEdited.push_back(entry);
        }
    }
    std::vector<std::string> made = madeFiles();
    ASSERT_FALSE(made.empty());
    for (const std::string& entry : handEdited) {
        // All of them are the game's.
        std::string name = "game/" + entry;
        // Without this a misspelt or removed entry would pass the next check, because no script
        // makes a file of that name.
        EXPECT_NE(readWholeFile(resourceFolder() + "/" + name), "<missing>") << name;
        EXPECT_TRUE(std::find(made.begin(), made.end(), name) == made.end()) << name << " is written by a script";
    }
}

// A map layer shown as rows of numbers (scripts/map_cells.py) and put back unchanged gives the
// committed map byte for byte; a number changed in the rows is the cell the game reads; rows of
// the wrong shape are refused and leave the map as it was.
TEST(MapCells, RowsPutBackAreTheCellsTheGameReads) {
    TemporaryFolder folder;
    std::string committed = readWholeFile(resourceFolder() + "/game/DerwentVillage.ktilemap");
    std::string map = folder.write("DerwentVillage.ktilemap", committed);
    std::string rows = folder.file("ground.csv");
    // The arguments are pasted into a shell command, which is why a caller can redirect the output
    // inside them and has to quote its paths. Gives the status of std::system, 0 for success.
    // Error text is dropped because one call below is meant to be refused, and -B stops Python
    // from leaving bytecode in the source tree.
    auto run = [](const std::string& arguments) {
        std::string command = "cd '" + std::string(KVX_SOURCE_DIR) + "' && " + pythonCommand() + " -B scripts/map_cells.py " +
                              arguments + " 2> /dev/null";
        return std::system(command.c_str());
    };
    ASSERT_EQ(run("show '" + map + "' Ground > '" + rows + "'"), 0);
    ASSERT_EQ(run("put '" + map + "' Ground '" + rows + "'"), 0);
    EXPECT_TRUE(readWholeFile(map) == committed) << "the map changed without an edit";

    // The third row's sixth cell becomes tile 17; the rest of the row stays.
    std::string text = readWholeFile(rows);
    // The inner search ends at the first line break, the outer one at the second, and one step
    // past that the third row begins.
    size_t row = text.find('\n', text.find('\n') + 1) + 1;
    size_t cell = row;
    // Passing five commas leaves `cell` at the start of the sixth number. The replacement then
    // runs up to the next comma, so this works only for a cell that is not the last of its row.
    for (int comma = 0; comma < 5; comma++)
        cell = text.find(',', cell) + 1;
    text.replace(cell, text.find(',', cell) - cell, "17");
    writeWholeFile(rows, text);
    ASSERT_EQ(run("put '" + map + "' Ground '" + rows + "'"), 0);
    {
        TileMap village{KFString(map.c_str())};
        u32 ground = village.layerIndexNamed("Ground");
        // tileAt counts from zero and takes the column first: the sixth cell of the third row is
        // (5, 2). The two cells after it, one of them the direct neighbour, show that the rest of
        // the row kept its numbers.
        EXPECT_EQ(village.tileAt(5, 2, ground), 17);
        EXPECT_EQ(village.tileAt(13, 2, ground), 1);
        EXPECT_EQ(village.tileAt(4, 2, ground), 0);
    }

    // Taken after the edit, so the refused rows are measured against the map with tile 17 in it
    // and not against the committed one.
    std::string edited = readWholeFile(map);
    writeWholeFile(rows, "1,2,3\n");
    EXPECT_NE(run("put '" + map + "' Ground '" + rows + "'"), 0);
    EXPECT_TRUE(readWholeFile(map) == edited) << "refused rows changed the map";
}
