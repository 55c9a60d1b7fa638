/*
 * Takes the keeper of the save through its work: reading a save dictionary into the quest log, the
 * play time and a newly opened map, writing the live game back into the copy it holds, and passing
 * saves on to the shared save manager. A plain screen stands in for the game and notes the maps it
 * is asked to open, so results are read from its records, the quest log and the held dictionary.
 * Game variables, the autosave and the item, spell and recipe tables are shared by the whole
 * process, so they are cleared or put back before the next test can see them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/save/SaveManager.h"
#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFFileSystem.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameScriptBridge.h"
#include "game/flow/GameScreenPartsTestSupport.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/QuestLog.h"
#include "game/menus/MenuHost.h"
#include "game/rules/CraftingLibrary.h"
#include "game/rules/GameVariables.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/SpellLibrary.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"

using worldtest::text;

namespace {
// A save on the movement fixtures' town at the location, with one quest and a play time.
KFDictionary* newTownSave(float x, float y) {
    // The caller receives the one reference to the save and must release it, which the tests do
    // through worldtest::Owned. Each nested container is released here as soon as the save holds
    // it.
    KFDictionary* save = new KFDictionary();
    save->setStringForKey(KFString("MovementTown"), KFString("map"));
    KFDictionary* location = new KFDictionary();
    location->setDoubleForKey(double(x), KFString("x"));
    location->setDoubleForKey(double(y), KFString("y"));
    location->setDoubleForKey(0.0, KFString("z"));
    save->setObjectForKey(location, KFString("location"));
    location->release();
    // Going through a real quest log gives the list the same shape the log itself makes, so the
    // fixture cannot drift from it.
    QuestLog quests;
    quests.addQuestStep(KFString("Wolves"), KFString("Find the den"));
    // Copied, because the log is a local that ends with this function while the save goes on to
    // the caller.
    KFArray* list = new KFArray(*quests.quests());
    save->setObjectForKey(list, KFString("quests"));
    list->release();
    KFDictionary* variables = new KFDictionary();
    variables->setDoubleForKey(42.5, KFString("playTime"));
    save->setObjectForKey(variables, KFString("gameVariables"));
    variables->release();
    return save;
}

// A null dictionary or a missing key gives -1. A failed dynamic_cast at the caller therefore shows
// up as a failed comparison instead of a crash, and -1 cannot pass for an expected value, since
// those are positive.
double number(KFDictionary* dictionary, const char* key) {
    KFObject* value = dictionary ? dictionary->objectForKey(key) : nullptr;
    return value ? value->doubleValue() : -1.0;
}
} // namespace

// The keeper of the save with the parts it reads and writes, over a plain map view standing
// in for the game screen: no game view controller.
class GameSaveKeeperTest : public partstest::PartsTest {
protected:
    // The base comes first: it makes the screen and the actors that the transitions are built on.
    void SetUp() override {
        PartsTest::SetUp();
        mTransitions = new MapTransitions(mScreen, mScreen, mActors);
        mQuests = new QuestLog();
    }
    // The keeper goes before the quest log and the transitions it was built over, and the base
    // comes last because it releases the screen and the actors. A test that never called keep()
    // leaves the keeper null.
    void TearDown() override {
        if (mKeeper)
            mKeeper->release();
        mQuests->release();
        mTransitions->release();
        // One object serves the whole process, so variables set during this test would otherwise
        // still be there in the next.
        GameVariables::sharedGameVariables()->removeAllVariables();
        PartsTest::TearDown();
    }
    // A new keeper in place of the last one.
    GameSaveKeeper* keep(KFDictionary* save) {
        // The fixture's reference to the old keeper is given up here, so a pointer returned by an
        // earlier call must not be used after this one.
        if (mKeeper)
            mKeeper->release();
        // The screen is passed twice because it plays two separate roles for the keeper. A null
        // save is allowed and makes a keeper that holds none.
        mKeeper = new GameSaveKeeper(mScreen, mScreen, mActors, mTransitions, mQuests, save);
        return mKeeper;
    }

    MapTransitions* mTransitions = nullptr;
    QuestLog* mQuests = nullptr;
    GameSaveKeeper* mKeeper = nullptr;
};

TEST_F(GameSaveKeeperTest, LoadingTakesTheQuestsAndPlayTimeThenOpensTheMapAtTheLocationKeptOnIt) {
    // An x of 99 lies past the town's last column, so the load has to bring it back to width - 1,
    // while a y of 2 is within the map and must come through unchanged.
    worldtest::Owned<KFDictionary> save(newTownSave(99, 2));
    GameSaveKeeper* keeper = keep(nullptr);
    keeper->loadSaveData(save.get(), "door");
    EXPECT_EQ(mScreen->loadsPrepared, 1);
    EXPECT_EQ(keeper->playTime(), 42.5);
    ASSERT_EQ(mQuests->quests()->count(), 1u);
    ASSERT_EQ(mScreen->opened.size(), 1u);
    // A reference into the screen's vector, good only until another map is opened or the records
    // are cleared.
    const partstest::OpenedMap& opened = mScreen->opened[0];
    // The record is a bare pointer. The map is still alive because the screen's openMap also sets
    // it on the actors, which hold it.
    ASSERT_NE(opened.map, nullptr);
    EXPECT_EQ(text(opened.map->path().lastComponentSeparatedByString("/")), "MovementTown.ktilemap");
    EXPECT_EQ(opened.entrance, "door");
    EXPECT_EQ(opened.location.x, float(opened.map->width() - 1)) << "kept on the map";
    EXPECT_EQ(opened.location.y, 2.0f);
    EXPECT_EQ(keeper->saveData(), nullptr) << "the save is read, not kept";
}

TEST_F(GameSaveKeeperTest, ASaveWithoutAMapOpensNoneAndAMissingMapFileOpensAnEmptyMap) {
    worldtest::Owned<KFDictionary> save(newTownSave(1, 1));
    // Without the map's name there is nothing to open, but the load must not give up early: quests
    // are still expected below.
    save->removeObjectForKey(KFString("map"));
    keep(nullptr)->loadSaveData(save.get(), nullptr);
    EXPECT_EQ(mScreen->opened.size(), 0u);
    EXPECT_EQ(mQuests->quests()->count(), 1u) << "the rest is taken";

    save->setStringForKey(KFString("Nowhere"), KFString("map"));
    // The same keeper and screen go on, and no map has been opened so far, so the count of 1 below
    // belongs to this load alone.
    mKeeper->loadSaveData(save.get(), nullptr);
    ASSERT_EQ(mScreen->opened.size(), 1u);
    // A name with no file behind it still reaches the screen as a map object, so whoever opens one
    // has to ask isLoaded() and not just test for null.
    EXPECT_FALSE(mScreen->opened[0].map->isLoaded());
}

TEST_F(GameSaveKeeperTest, WritingPutsTheLiveGameIntoItsOwnCopyOfTheSave) {
    worldtest::Owned<KFDictionary> start(newTownSave(1, 1));
    GameSaveKeeper* keeper = keep(start.get());
    ASSERT_NE(keeper->saveData(), start.get()) << "a deep copy";
    openFixtureMap("MovementTown.ktilemap");
    Actor* player = partstest::addActorAt(mActors, "player", 3, 4);
    mActors->setPlayerActor(player, true);
    mQuests->addQuestStep(KFString("Herbs"), KFString("Pick three"));
    // The keeper was given the start save but has not loaded it, so its own time begins at 0 and
    // not at the 42.5 in the dictionary.
    keeper->addPlayTime(10.0);

    ASSERT_TRUE(keeper->updateSaveData(GameSaveData::kModeUpdate, "door", KFString("")));
    KFDictionary* save = keeper->saveData();
    KFDictionary* location = dynamic_cast<KFDictionary*>(save->objectForKey("location"));
    EXPECT_EQ(number(location, "x"), 3.0);
    EXPECT_EQ(number(location, "y"), 4.0);
    EXPECT_EQ(text(save->objectForKey("entrance")->description()), "door");
    // The live log holds Herbs and the start save held Wolves. The log's list replaces the saved
    // one; a merge of the two would count 2.
    EXPECT_EQ(static_cast<KFArray*>(save->objectForKey("quests"))->count(), 1u);
    // Likewise replaced and not added: 42.5 + 10 would give 52.5.
    EXPECT_EQ(number(dynamic_cast<KFDictionary*>(save->objectForKey("gameVariables")), "playTime"), 10.0);
    EXPECT_EQ(number(dynamic_cast<KFDictionary*>(start->objectForKey("location")), "x"), 1.0)
        << "the caller's dictionary is left alone";

    // What was written loads back to the same place, quests and time.
    worldtest::Owned<KFDictionary> written(save->deepCopy());
    // Drops the quest added above, so that the count of 1 further down has to come from the load.
    mQuests->setQuests(nullptr);
    keeper->loadSaveData(written.get(), nullptr);
    ASSERT_EQ(mScreen->opened.size(), 1u);
    EXPECT_EQ(mScreen->opened[0].location.x, 3.0f);
    EXPECT_EQ(mScreen->opened[0].location.y, 4.0f);
    // The load was given no entrance, so "door" is the one the write stored in the save. In the
    // first test the entrance came from the caller.
    EXPECT_EQ(mScreen->opened[0].entrance, "door");
    EXPECT_EQ(mQuests->quests()->count(), 1u);
    // The keeper already stood at 10 before this load, so the loaded time takes the place of its
    // own; adding them would give 20.
    EXPECT_EQ(keeper->playTime(), 10.0);
}

// Nothing is written without a save, nor (except a return to the respawn point) without a map
// and a player.
TEST_F(GameSaveKeeperTest, AWriteWithoutSaveOrPlaceChangesNothing) {
    // The last field is the expected answer of both ways to write: updateSaveData, which changes
    // the held save, and updatedSaveData, which hands back its bytes.
    struct Case {
        const char* name;
        bool save, place;
        s32 mode;
        bool written;
    };
    const Case cases[] = {
        {"no save", false, true, GameSaveData::kModeUpdate, false},
        {"no place, update", true, false, GameSaveData::kModeUpdate, false},
        {"no place, set respawn", true, false, GameSaveData::kModeSetRespawn, false},
        {"no place, return", true, false, GameSaveData::kModeReturnToRespawn, true},
        {"placed, update", true, true, GameSaveData::kModeUpdate, true},
    };
    // One map serves all the placed rows; the rows without a place set a null map on the actors
    // instead.
    worldtest::Owned<Map> town(new Map(KFString("MovementTown.ktilemap")));
    for (const Case& c : cases) {
        worldtest::Owned<KFDictionary> start(newTownSave(1, 1));
        GameSaveKeeper* keeper = keep(c.save ? start.get() : nullptr);
        // The player of the row before must go first, or a row meant to have no place would still
        // find one standing.
        mActors->removeAllActors();
        mActors->setMap(c.place ? town.get() : nullptr);
        if (c.place)
            mActors->setPlayerActor(partstest::addActorAt(mActors, "player", 2, 2), true);
        // Taken ahead of both write attempts. With no save held there may be nothing to serialise,
        // which is why the comparison at the end of the loop first checks that this is not null.
        worldtest::Owned<KFData> before(GameSaveData::serialised(keeper->saveData()));
        EXPECT_EQ(keeper->updateSaveData(c.mode, nullptr, KFString("")), c.written) << c.name;
        // The data belongs to the caller, hence the release below; null is the answer when nothing
        // could be written.
        KFData* data = keeper->updatedSaveData(c.mode, nullptr, KFString(""));
        EXPECT_EQ(data != nullptr, c.written) << c.name;
        if (data)
            data->release();
        worldtest::Owned<KFData> after(GameSaveData::serialised(keeper->saveData()));
        if (!c.written && before.get())
            EXPECT_TRUE(after->isEqual(before.get())) << c.name;
    }
}

// As the save manager's delegate for the scripts' commit, the keeper hands each end of the save
// screen to the map script: a cancel and a save each to its function, a load to none.
TEST_F(GameSaveKeeperTest, TheSaveScreensEndsReachTheMapScriptThroughTheKeeper) {
    openFixtureMap("MovementTown.ktilemap");
    // Defines the two functions by hand on top of the map's recording script, which supplies
    // record() and clearCalls().
    ASSERT_TRUE(mActors->map()->scriptHandler()->runScript(
        KFString("clearCalls()\n"
                 "function onSaveCancelled() record('cancelled') end\n"
                 "function onSaveCompleted() record('completed') end"),
        nullptr));
    // The calls go through the delegate interface, as the save manager's would. No save is needed,
    // since only the hand-over to the script is tested.
    SaveManagerDelegate* delegate = keep(nullptr);
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the rows can capture nothing and take the
        // delegate as their argument.
        void (*end)(SaveManagerDelegate*);
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"cancelled", [](SaveManagerDelegate* d) { d->saveCancelled(nullptr); }, {"cancelled"}},
        {"saved", [](SaveManagerDelegate* d) { d->saveFinished(nullptr, nullptr); }, {"completed"}},
        {"loaded", [](SaveManagerDelegate* d) { d->loadFinished(nullptr, nullptr); }, {}},
    };
    for (const Case& c : cases) {
        // Each row must hear only its own calls. Without this the last row, which expects none,
        // would still find "completed" from the row before.
        ASSERT_TRUE(mActors->map()->scriptHandler()->runScript(KFString("clearCalls()"), nullptr));
        c.end(delegate);
        EXPECT_EQ(partstest::recordedCalls(mActors->map()), c.heard) << c.name;
    }
}

// The player's save-and-quit: the game leaves only once the save it waits on has landed, and
// a save the store still writes keeps it going. The store's write is held until the first
// answer, then let through.
TEST_F(GameSaveKeeperTest, ASaveAndQuitEndsTheGameOnlyOnceItsSaveHasLanded) {
    SaveManager* manager = SaveManager::sharedManager();
    // Tickets are kept by path, so this has to be the resolved path of the very file the
    // save-and-quit writes; a ticket on another path would hold nothing back.
    KFString path = KFFileSystem::sharedFileSystem()->resolvedPath(
        SaveManager::pathForFileName(SaveManager::fileNameForSlot(-1)));
    worldtest::Owned<KFDictionary> start(newTownSave(1, 1));
    struct Case {
        const char* name;
        bool withSave; // a save to write, the party on the map
        bool started;  // startSaveAndQuit called
        // The answer expected at the first ask, with the write still held, and below it the one at
        // the second ask, after the write was let through.
        s32 whileHeld;
        s32 onceWritten;
    };
    // In the second row there is no save to wait for, so the first ask already lands. That landing
    // is reported once, and the second ask finds nothing started and answers failed.
    const Case cases[] = {
        {"nothing started", true, false, MenuHost::SaveAndQuitFailed, MenuHost::SaveAndQuitFailed},
        {"nothing to write", false, true, MenuHost::SaveAndQuitLanded, MenuHost::SaveAndQuitFailed},
        {"a save to write", true, true, MenuHost::SaveAndQuitInFlight, MenuHost::SaveAndQuitLanded},
    };
    openFixtureMap("MovementTown.ktilemap");
    mActors->setPlayerActor(partstest::addActorAt(mActors, "player", 3, 4), true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the row without an autosave, so that hasAutosave() at its end speaks of this
        // row's write.
        manager->setAutosave(nullptr);
        worldtest::Owned<GameScriptBridge> scripts(new GameScriptBridge());
        GameSaveKeeper* keeper = keep(c.withSave ? start.get() : nullptr);
        keeper->setScriptBridge(scripts.get());
        // Taken before the save starts, so the store's write has to queue behind this ticket.
        // Taken later, the write could finish first and the in-flight answer would not be seen.
        u64 hold = KFFileSystem::WriteOrder::takeTicket(path);
        if (c.started)
            keeper->startSaveAndQuit();
        // Asked once and kept, because asking has effects: a landing asks the scripts for the quit
        // and uses up the answer.
        s32 first = keeper->saveAndQuitOutcome();
        EXPECT_EQ(first, c.whileHeld);
        EXPECT_EQ(scripts->isQuitRequested(), first == MenuHost::SaveAndQuitLanded);
        // Given back before waiting on the pending saves, as the write cannot go through while the
        // ticket is out.
        KFFileSystem::WriteOrder::finishTicket(path, hold);
        manager->finishPendingSaves();
        EXPECT_EQ(keeper->saveAndQuitOutcome(), c.onceWritten) << "after a landing, nothing is started";
        // A quit follows if either ask landed. The rows give failed and failed (no quit), landed
        // and failed (quit), in flight and landed (quit), which matches whether a save-and-quit
        // was started.
        bool quits = first == MenuHost::SaveAndQuitLanded || c.onceWritten == MenuHost::SaveAndQuitLanded;
        EXPECT_EQ(quits, c.started);
        EXPECT_EQ(scripts->isQuitRequested(), quits);
        EXPECT_EQ(scripts->quitsWithAutosave(), quits);
        EXPECT_EQ(scripts->isQuitSaved(), quits) << "the quit need not save again";
        // True for the last row only: the second one quits as well, but had nothing to write.
        EXPECT_EQ(manager->hasAutosave(), c.withSave && c.started);
    }
    manager->setAutosave(nullptr);
}

// The script function "load" reads the held save again only at the start of the next step,
// once however often it was asked, and not again at a later step.
TEST_F(GameSaveKeeperTest, AReloadWaitsForTheNextStepAndHappensOnce) {
    worldtest::Owned<KFDictionary> start(newTownSave(1, 1));
    struct Case {
        const char* name;
        int asks, steps;
        size_t opened;
    };
    // The last row is the one that shows the request is used up: its second step must open nothing
    // more.
    const Case cases[] = {
        {"not asked", 0, 1, 0u},
        {"asked once", 1, 1, 1u},
        {"asked twice before a step", 2, 1, 1u},
        {"asked once, two steps", 1, 2, 1u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen outlives the rows, so its records are emptied to count the maps of this row
        // alone.
        mScreen->opened.clear();
        GameSaveKeeper* keeper = keep(start.get());
        for (int i = 0; i < c.asks; i++)
            keeper->reloadSaveData();
        EXPECT_EQ(mScreen->opened.size(), 0u) << "the asking script ends first";
        for (int i = 0; i < c.steps; i++)
            keeper->reloadDueSaveData();
        EXPECT_EQ(mScreen->opened.size(), c.opened);
    }
    // Pending saves finish before the autosave is cleared, so none can land afterwards and leave
    // one for the next test.
    SaveManager::sharedManager()->finishPendingSaves();
    SaveManager::sharedManager()->setAutosave(nullptr);
}

namespace {

// The shared item, spell and recipe tables put back as the test found them.
class SharedTablesBack {
public:
    // A library that does not exist yet is remembered as null. The others are retained, so they
    // survive being replaced as the shared ones during the test.
    SharedTablesBack()
        : mItems(ItemLibrary::existingSharedLibrary()), mSpells(SpellLibrary::existingSharedLibrary()),
          mRecipes(CraftingLibrary::existingSharedLibrary()) {
        for (KFObject* table : {(KFObject*)mItems, (KFObject*)mSpells, (KFObject*)mRecipes})
            if (table)
                table->retain();
    }
    // Each table is set back before the reference taken in the constructor is dropped, so it
    // cannot be freed in between. A null is set back too, which returns that library to not being
    // made.
    ~SharedTablesBack() {
        ItemLibrary::setSharedLibrary(mItems);
        SpellLibrary::setSharedLibrary(mSpells);
        CraftingLibrary::setSharedLibrary(mRecipes);
        for (KFObject* table : {(KFObject*)mItems, (KFObject*)mSpells, (KFObject*)mRecipes})
            if (table)
                table->release();
    }

private:
    ItemLibrary* mItems;
    SpellLibrary* mSpells;
    CraftingLibrary* mRecipes;
};

} // namespace

// A game whose item, spell or recipe table was refused (cut, emptied, the other table in its
// place) would write a save without what the player has, over theirs: no save is written from
// it, by any way (the automatic save, the save-and-quit, the slot save screen), and the save
// held stays as it was.
TEST_F(GameSaveKeeperTest, NoSaveIsWrittenWhileATableTheSaveNamesWasRefused) {
    // Made ahead of the first replacement, since it can only restore what it finds at this point.
    SharedTablesBack tablesBack;
    std::string resources = std::string(KVX_SOURCE_DIR) + "/resources/game/";
    TemporaryFolder folder;
    std::string items = readWholeFile(resources + "ItemLibrary.plist");
    std::string spells = readWholeFile(resources + "SpellLibrary.plist");
    std::string recipes = readWholeFile(resources + "CraftingLibrary.plist");
    // The shipped item table with an item of a kind the rule tables lack.
    std::string ring = items.substr(0, items.rfind("</dict>")) +
                       "<key>ring</key><dict><key>type</key><string>trinket</string></dict></dict></plist>\n";
    // The expected result covers the table check and each way of saving tried below.
    struct Case {
        const char* name;
        std::string itemBytes;
        std::string spellBytes;
        bool written;
        std::string recipeBytes;
    };
    // Half of a file's bytes lack the closing tags, so a cut table cannot be read whole. Note the
    // last row against the emptied one: no bytes at all is refused, while "{}" reads as a table
    // that simply has no entries.
    const Case cases[] = {
        {"every table whole", items, spells, true, recipes},
        {"item table cut", items.substr(0, items.size() / 2), spells, false, recipes},
        {"spell table emptied", items, "", false, recipes},
        // Tables that read, of the other kind: the save would drop every spell (or item) held.
        {"spell table replaced by the item table", items, items, false, recipes},
        {"item table replaced by the spell table", spells, spells, false, recipes},
        {"recipe table cut", items, spells, false, recipes.substr(0, recipes.size() / 2)},
        {"recipe table emptied", items, spells, false, ""},
        {"recipe table replaced by the item table", items, spells, false, items},
        // A designer's tables: an item of a kind the rule tables lack, a game without recipes.
        {"an item of a new kind", ring, spells, true, recipes},
        {"a recipe table without recipes", items, spells, true, "{}"},
    };
    SaveManager* manager = SaveManager::sharedManager();
    openFixtureMap("MovementTown.ktilemap");
    // With a map and a player in place, a refusal in the rows below can only come from the tables.
    mActors->setPlayerActor(partstest::addActorAt(mActors, "player", 3, 4), true);
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string itemPath = folder.write("ItemLibrary" + std::to_string(row) + ".plist", c.itemBytes);
        std::string spellPath = folder.write("SpellLibrary" + std::to_string(row) + ".plist", c.spellBytes);
        // The number goes up here, after the row's third name is built, so the first row writes
        // all three files with 0 and the next with 1. No row reads the files of another.
        std::string recipePath = folder.write("CraftingLibrary" + std::to_string(row++) + ".plist", c.recipeBytes);
        worldtest::Owned<ItemLibrary> itemTable(new ItemLibrary(KFString(itemPath.c_str())));
        worldtest::Owned<SpellLibrary> spellTable(new SpellLibrary(KFString(spellPath.c_str())));
        worldtest::Owned<CraftingLibrary> recipeTable(new CraftingLibrary(KFString(recipePath.c_str())));
        ItemLibrary::setSharedLibrary(itemTable.get());
        SpellLibrary::setSharedLibrary(spellTable.get());
        CraftingLibrary::setSharedLibrary(recipeTable.get());
        // Looks at the shared tables, so it has to follow the three calls that set them.
        EXPECT_EQ(GameSaveKeeper::tablesLoaded(), c.written);
        manager->setAutosave(nullptr);
        worldtest::Owned<KFDictionary> start(newTownSave(1, 1));
        GameSaveKeeper* keeper = keep(start.get());
        worldtest::Owned<KFData> before(GameSaveData::serialised(keeper->saveData()));
        EXPECT_EQ(keeper->updateSaveData(GameSaveData::kModeUpdate, nullptr, KFString("")), c.written);
        keeper->autosave(nullptr);
        manager->finishPendingSaves();
        EXPECT_EQ(manager->hasAutosave(), c.written) << "the automatic save";
        // Cleared between the two ways of saving; otherwise the autosave just written would make
        // the check after the save-and-quit pass without it.
        manager->setAutosave(nullptr);
        worldtest::Owned<GameScriptBridge> scripts(new GameScriptBridge());
        keeper->setScriptBridge(scripts.get());
        keeper->startSaveAndQuit();
        // Nothing holds the write here, so once pending saves are finished the outcome is either
        // landed or failed, not in flight.
        manager->finishPendingSaves();
        EXPECT_EQ(keeper->saveAndQuitOutcome(), c.written ? MenuHost::SaveAndQuitLanded : MenuHost::SaveAndQuitFailed);
        EXPECT_EQ(scripts->isQuitRequested(), c.written) << "a game that cannot save goes on";
        EXPECT_EQ(manager->hasAutosave(), c.written) << "the save-and-quit";
        if (!c.written) {
            // Compared after the update, the autosave and the save-and-quit have each been
            // refused, so none of the three may have touched the held save.
            worldtest::Owned<KFData> after(GameSaveData::serialised(keeper->saveData()));
            EXPECT_TRUE(after->isEqual(before.get())) << "the save held is left as it was";
        }
    }
    manager->setAutosave(nullptr);
}
