#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFSettings.h"
#include "game/flow/GameScreenPartsTestSupport.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapObjectSpawner.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "support/MapTestSupport.h"


namespace {
// A map object of the fixture sprite at the tile, with the ID unless null.
KFDictionary* newObject(const char* type, float x, float y, const char* actorID) {
    KFDictionary* object = new KFDictionary();
    object->setStringForKey(KFString(type), KFString("type"));
    object->setStringForKey(KFString("Harlo"), KFString("filename"));
    object->setDoubleForKey(double(x), KFString("x"));
    object->setDoubleForKey(double(y), KFString("y"));
    if (actorID)
        object->setStringForKey(KFString(actorID), KFString("actorID"));
    return object;
}
} // namespace

// The spawner with the actors of a fixture town it fills, no game view controller.
class MapObjectSpawnerTest : public partstest::PartsTest {
protected:
    void SetUp() override {
        PartsTest::SetUp();
        openFixtureMap("MovementTown.ktilemap");
        mSpawner = new MapObjectSpawner(mActors, false);
        for (KFDictionary* object : {newObject("ksprite", 1, 1, "gate"), newObject("ksprite", 2, 3, nullptr),
                                     newObject("tile", 3, 3, "notASprite")}) {
            mObjects.addObject(object);
            object->release();
        }
    }
    void TearDown() override {
        mSpawner->release();
        PartsTest::TearDown();
    }
    std::vector<std::string> actorIDs() {
        std::vector<std::string> ids;
        for (u32 i = 0; i < mActors->actors().count(); i++)
            ids.push_back(worldtest::text(static_cast<Actor*>(mActors->actors().objectAtIndex(i))->actorID()));
        return ids;
    }

    MapObjectSpawner* mSpawner = nullptr;
    KFArray mObjects;
};

// Sprites only become actors; an object without an ID is named after its tile; the list of
// IDs picks among them; an ID already on the map spawns again only when asked to.
TEST_F(MapObjectSpawnerTest, SpritesSpawnByTheirIDsAndAnIDOnTheMapOnlyWhenAsked) {
    struct Case {
        const char* name;
        bool spawnAll;
        std::vector<const char*> ids;
        bool skipExisting;
        std::vector<std::string> onMap;
    };
    const Case cases[] = {
        {"all", true, {}, false, {"gate", "actor_2_3"}},
        {"all again, skipping those there", true, {}, true, {"gate", "actor_2_3"}},
        {"the gate again", false, {"gate"}, false, {"gate", "actor_2_3", "gate"}},
        {"the tile's name", false, {"actor_2_3", "notASprite"}, true, {"gate", "actor_2_3", "gate"}},
    };
    for (const Case& c : cases) {
        KFArray ids;
        for (const char* id : c.ids)
            ids.addObject(KFString(id));
        mSpawner->spawnMapObjects(&mObjects, nullptr, c.spawnAll, c.spawnAll ? nullptr : &ids, nullptr,
                                  c.skipExisting);
        EXPECT_EQ(actorIDs(), c.onMap) << c.name;
    }
    Actor* gate = mActors->actorWithID(KFString("gate"));
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->location().x, 1.0f);
    EXPECT_EQ(gate->map(), mActors->map());
}

// The comparison is exact: a "Monster" stays.
TEST_F(MapObjectSpawnerTest, TurningVisibleMonstersOffSendsAwayOnlyMonstersAndEnemies) {
    const char* types[] = {"monster", "enemy", "Monster", "npc"};
    float x = 1;
    for (const char* type : types) {
        Actor* actor = partstest::addActorAt(mActors, type, x++, 5);
        actor->values()->setStringForKey(KFString(type), KFString("type"));
    }
    mSpawner->setVisibleMonstersEnabled(false);
    EXPECT_FALSE(mSpawner->visibleMonstersEnabled());
    mActors->removeDestroyedActors();
    EXPECT_EQ(actorIDs(), (std::vector<std::string>{"Monster", "npc"}));
    KFSettings::sharedSettings()->removeObjectForKey(KFString("visibleMonstersEnabled"));
}
