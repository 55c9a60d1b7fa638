// The demo's respawn point: the village sets it as the party arrives, so a party beaten
// anywhere (the cavern here) comes to in the village with the village's message. And the
// village's entrance, which saves and rewrites flags it holds, runs whole with the scripts'
// share of the save full.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameViewControllerTestSupport.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "support/OverlayTestSupport.h"

using namespace overlaytest;

namespace {

const float kNone = MapTransitionsHost::kNoLocation;

std::string text(const KFString& string) {
    return string.cString() ? std::string(string.cString(), string.byteLength()) : std::string();
}

// The real game over the shipped resources, started from a story's default save.
class RespawnContentTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        mSavedPaths.addObjectsFromArray(environment->searchPaths(), false);
        environment->removeAllSearchPaths();
        environment->addSearchPath(KFString((std::string(KVX_SOURCE_DIR) + "/resources").c_str()));
        for (u32 i = 0; i < mSavedPaths.count(); i++)
            environment->addSearchPath(*static_cast<KFString*>(mSavedPaths.objectAtIndex(i)));
    }
    void TearDown() override {
        closeGame();
        GameVariables::sharedGameVariables()->removeAllVariables();
        GameVariables::sharedGameVariables()->setStory(KFString("Harlo1"));
        OverlayTest::TearDown();
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        for (u32 i = 0; i < mSavedPaths.count(); i++)
            environment->addSearchPath(*static_cast<KFString*>(mSavedPaths.objectAtIndex(i)));
    }

    // The story's default save without its opening lines, loaded into a game in the window.
    void startGame(const char* story) {
        GameVariables::sharedGameVariables()->removeAllVariables();
        GameVariables::sharedGameVariables()->setStory(KFString(story));
        KFDictionary* save = GameVariables::sharedGameVariables()->defaultSaveForStory();
        ASSERT_NE(save, nullptr);
        KFDictionary* copy = save->deepCopy();
        copy->removeObjectForKey("introText");
        mSecondScreen = new gametest::RecordingSecondScreen();
        mGame = new GameViewController(KFString("Game"), copy, true, false);
        mSecondScreen->controller->game = mGame;
        openWindow(mGame);
        mGame->release();
        mGame->setPresentationView(mGame->view());
        mGame->saveKeeper()->loadSaveData(copy, nullptr);
        copy->release();
        mGame->viewWillAppear(false);
        settle();
    }
    void closeGame() {
        if (!mGame)
            return;
        mGame->dismissAllViewControllers(false);
        mGame->transitions()->setTransition(nullptr);
        mGame->opening()->openMap(nullptr);
        closeWindow();
        GameViewController::setSharedController(nullptr);
        mGame = nullptr;
        delete mSecondScreen;
        mSecondScreen = nullptr;
    }
    void open(const char* file, const char* entrance) {
        Map* map = new Map(KFString(file));
        mGame->opening()->openMap(map, KFString(entrance), KFMakeVector3(kNone, kNone, kNone));
        map->release();
        settle();
    }
    // Frames until no transition covers the map; text boxes are noted and closed as they come.
    void settle() {
        for (int i = 0; i < 900; i++) {
            if (auto* box = dynamic_cast<TextboxOverlayViewController*>(mGame->topChildViewController()))
                mBoxes.push_back(text(box->currentText()));
            mGame->dismissAllViewControllers(false);
            mSecondScreen->controller->dismissAllViewControllers(false);
            if (!mGame->transitions()->transition())
                return;
            step();
        }
        ADD_FAILURE() << "the map never settled";
    }
    std::string mapName() const {
        return mGame->mapActors()->map()
                   ? text(mGame->mapActors()->map()->path().lastComponentSeparatedByString("/"))
                   : std::string();
    }
    // Whether an actor of the map stands on the tile.
    bool actorOnTile(int x, int y) const {
        const KFArray& actors = mGame->mapActors()->actors();
        for (u32 i = 0; i < actors.count(); i++) {
            Actor* actor = static_cast<Actor*>(actors.objectAtIndex(i));
            if (int(actor->location().x) == x && int(actor->location().y) == y)
                return true;
        }
        return false;
    }
    std::string playerTile() const {
        Actor* player = mGame->mapActors()->playerActor();
        if (!player)
            return "<no player>";
        return std::to_string(int(player->location().x)) + "," + std::to_string(int(player->location().y));
    }

    KFArray mSavedPaths;
    GameViewController* mGame = nullptr;
    gametest::RecordingSecondScreen* mSecondScreen = nullptr;
    std::vector<std::string> mBoxes;
};

TEST_F(RespawnContentTest, APartyBeatenInTheCavernComesToWhereItLastEnteredTheVillage) {
    for (const char* story : {"Harlo1", "Pelkins1"}) {
        ASSERT_NO_FATAL_FAILURE(startGame(story)) << story;
        open("DerwentVillage.ktilemap", "south");
        ASSERT_EQ(mapName(), "DerwentVillage.ktilemap") << story;
        std::string arrival = playerTile();
        open("LanternCavern.ktilemap", "entry");
        ASSERT_EQ(mapName(), "LanternCavern.ktilemap") << story;

        Party::sharedParty()->setGold(2500);
        mBoxes.clear();
        mGame->saveKeeper()->playerDied();
        settle();
        EXPECT_EQ(mapName(), "DerwentVillage.ktilemap") << story;
        EXPECT_EQ(playerTile(), arrival) << story;
        EXPECT_EQ(Party::sharedParty()->gold(), 1250u);
        ASSERT_FALSE(mBoxes.empty()) << story;
        EXPECT_EQ(mBoxes.back(), "You come to in Derwent. The villagers carried you back and tended your wounds.");
        EXPECT_FALSE(mGame->saveKeeper()->isRespawning());
        closeGame();
    }
}

// The village's entrance saves the game, notes a quest step it holds and rewrites its visit's
// flag before it places its two chests: with the scripts' share of the variables full, after
// each way the variables come to hold that much (a save and its load, a record of the game's
// own, an older save past the share), the entrance still runs to its chests on the next visit.
TEST_F(RespawnContentTest, TheVillagesEntranceRunsWholeWithTheScriptsShareFull) {
    const struct {
        const char* name;
        u64 extra;
        void (*arrive)(GameViewController* game);
    } cases[] = {
        {"a save and its load", 0,
         [](GameViewController* game) {
             game->saveKeeper()->updateSaveData(0, nullptr, KFString(""));
             game->saveKeeper()->reloadSaveData();
         }},
        {"a record of the game's own", 0,
         [](GameViewController*) {
             KFNumber* count = new KFNumber(3);
             GameVariables::sharedGameVariables()->setOwnVariableForKey(count, KFString("craftedItemCount"));
             count->release();
         }},
        {"an older save past the share", 5000,
         [](GameViewController* game) {
             game->saveKeeper()->updateSaveData(0, nullptr, KFString(""));
             game->saveKeeper()->reloadSaveData();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startGame("Harlo1"));
        open("DerwentVillage.ktilemap", "south");
        ASSERT_EQ(mapName(), "DerwentVillage.ktilemap");
        ASSERT_TRUE(actorOnTile(12, 15));
        // The scripts' flags fill the share to its last value (or past it, as an older save was).
        GameVariables* variables = GameVariables::sharedGameVariables();
        KFNumber* one = new KFNumber(1);
        u64 flags = 0;
        while (variables->setVariableForKey(one, KFString::stringWithFormat("flag%llu", (unsigned long long)flags)))
            flags++;
        KFDictionary held = variables->stateDictionary();
        for (u64 i = 0; i < c.extra; i++)
            held.setObjectForKey(one, KFString::stringWithFormat("older%llu", (unsigned long long)i));
        variables->restoreState(&held);
        one->release();
        EXPECT_EQ(variables->heldValues(), GameVariables::kHeldValuesCap + c.extra);
        c.arrive(mGame);
        step();
        settle();
        EXPECT_EQ(variables->heldValues(), GameVariables::kHeldValuesCap + c.extra);

        open("LanternCavern.ktilemap", "entry");
        ASSERT_EQ(mapName(), "LanternCavern.ktilemap");
        open("DerwentVillage.ktilemap", "south");
        ASSERT_EQ(mapName(), "DerwentVillage.ktilemap");
        EXPECT_TRUE(actorOnTile(12, 15)) << "the potion's chest is not placed";
        EXPECT_TRUE(actorOnTile(9, 18)) << "the feather's chest is not placed";
        ASSERT_NE(variables->variableForKey(KFString("visitedDerwentVillage")), nullptr);
        EXPECT_NE(variables->variableForKey(KFString("flag0")), nullptr);
        closeGame();
    }
}

} // namespace
