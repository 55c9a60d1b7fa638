#include <gtest/gtest.h>

#include <string>

#include "game/flow/MapActors.h"
#include "game/flow/ScriptWorldTestSupport.h"
#include "game/menus/ScrollingTextViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"

using scriptworldtest::ScriptWorldTest;

namespace {

// The demo's chests, doors and chapter scenes on the test map, with the game's own modules.
class ScriptChapterContentTest : public ScriptWorldTest {
protected:
    void SetUp() override {
        ScriptWorldTest::SetUp();
        ASSERT_TRUE(run("import('Treasure.lua') import('ChapterScenes.lua')")) << mSink.joined();
    }
    void touch(const char* global) {
        Actor* actor = actorNamed(global);
        ASSERT_TRUE(actor);
        actor->scriptHandler()->callFunctionForCue("onTouch", false, nullptr, false);
    }
    s32 held(const char* key) {
        return Party::sharedParty()->inventory()->countOfItem(ItemLibrary::sharedLibrary()->itemForKey(key));
    }
    std::string boxText() {
        auto* box = dynamic_cast<TextboxOverlayViewController*>(mGame->topChildViewController());
        std::string shown = box ? maptest::text(box->currentText()) : "<no box>";
        mGame->dismissAllViewControllers(false);
        return shown;
    }
};

} // namespace

TEST_F(ScriptChapterContentTest, AChestGivesItsItemOnceAndStaysOpen) {
    ASSERT_TRUE(run("c = spawnTreasure(3, 3, 'jailKey')"));
    EXPECT_EQ(maptest::text(actorNamed("c")->animation()), "closed");
    touch("c");
    EXPECT_EQ(held("jailKey"), 1);
    EXPECT_EQ(boxText(), "Found Jail Key!");
    EXPECT_EQ(maptest::text(actorNamed("c")->animation()), "open");
    touch("c");
    EXPECT_EQ(held("jailKey"), 1) << "given once";
    // Spawned again (the map entered again), the chest is open and empty.
    ASSERT_TRUE(run("c = spawnTreasure(3, 3, 'jailKey')"));
    EXPECT_EQ(maptest::text(actorNamed("c")->animation()), "open");
    touch("c");
    EXPECT_EQ(held("jailKey"), 1);
    // Gold, and nothing.
    u32 gold = Party::sharedParty()->gold();
    ASSERT_TRUE(run("g = spawnTreasure(5, 5, nil, 30) e = spawnTreasure(6, 5)"));
    touch("g");
    EXPECT_EQ(Party::sharedParty()->gold(), gold + 30);
    EXPECT_EQ(boxText(), "Found 30 gold!");
    touch("e");
    EXPECT_EQ(boxText(), "The chest is empty.");
}

TEST_F(ScriptChapterContentTest, ALockedDoorOpensWithItsKeyAndTakesIt) {
    ASSERT_TRUE(run("d = spawnDoor(4, 4, 'jailKey')"));
    Actor* door = actorNamed("d");
    EXPECT_EQ(maptest::text(door->spriteName()), "JailDoor");
    EXPECT_TRUE(door->isSolid());
    touch("d");
    EXPECT_EQ(boxText(), "It's locked.");
    EXPECT_TRUE(door->isSolid());
    ASSERT_TRUE(run("giveItem('jailKey')"));
    touch("d");
    EXPECT_EQ(held("jailKey"), 0) << "the key stays in the lock";
    EXPECT_FALSE(door->isSolid());
    EXPECT_EQ(maptest::text(door->animation()), "open");
    // The door is remembered as open.
    ASSERT_TRUE(run("d2 = spawnDoor(4, 4, 'jailKey')"));
    EXPECT_FALSE(actorNamed("d2")->isSolid());
}

// The village's stroll: the camera follows the villager, and the script goes on where the path
// ends, handing the camera back to the player.
TEST_F(ScriptChapterContentTest, EnteringTheVillageMarksItAndWalksTheVillagerWithTheCamera) {
    ASSERT_TRUE(run("p = spawnActor('Harlo', 1, 1) setPlayerActor(p)\n"
                    "function startLocationForPath(name) return 1, 2, 0 end\n"
                    "local add = addActorPath function addActorPath(a, name, ...) return add(a, 'row', ...) end\n"
                    "enterDerwentVillage()"));
    EXPECT_EQ(GameVariables::sharedGameVariables()->variableForKey(KFString("visitedDerwentVillage"))->boolValue(),
              true);
    Actor* villager = mGame->mapActors()->actorWithID(KFString("strollingVillager"));
    ASSERT_TRUE(villager);
    EXPECT_EQ(mGame->camera()->followingActor(), villager);
    ASSERT_TRUE(mGame->mapActors()->actorWithID(KFString("treasure_Cabin01_12_15")));
    for (int i = 0; i < 1200 && villager->pathNodes(); i++)
        step();
    EXPECT_EQ(villager->location().x, 7.0f);
    EXPECT_EQ(mGame->camera()->followingActor(), actorNamed("p"));
    EXPECT_EQ(boxText(), "Villager: Lights again, out in the cavern to the east...");
    // Once in a whole game.
    ASSERT_TRUE(run("enterDerwentVillage()"));
    EXPECT_EQ(mGame->camera()->followingActor(), actorNamed("p"));
}

// The cavern's one lock, the barred door, and its key stand on the map; what entering adds is a
// chest by the entry, and no lock that a key could be spent on.
TEST_F(ScriptChapterContentTest, EnteringTheCavernPlacesAChestAndNoLockOfItsOwn) {
    ASSERT_TRUE(run("enterLanternCavern()"));
    Actor* chest = nullptr;
    for (u32 i = 0; i < mGame->mapActors()->actors().count(); i++) {
        Actor* actor = static_cast<Actor*>(mGame->mapActors()->actors().objectAtIndex(i));
        std::string sprite = maptest::text(actor->spriteName());
        EXPECT_EQ(sprite.find("Door"), std::string::npos) << sprite;
        if (sprite == "Treasure")
            chest = actor;
    }
    ASSERT_TRUE(chest);
    chest->scriptHandler()->callFunctionForCue("onTouch", false, nullptr, false);
    EXPECT_EQ(held("hiPotion"), 1);
    EXPECT_EQ(boxText(), "Found Hi-Potion!");
}

TEST_F(ScriptChapterContentTest, AfterTheCavernsBossTheCreditsRoll) {
    ASSERT_TRUE(run("lanternBossDefeated()")) << mSink.joined();
    EXPECT_TRUE(dynamic_cast<ScrollingTextViewController*>(mGame->topChildViewController()));
}
