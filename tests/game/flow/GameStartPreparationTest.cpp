// The demonstration's preparation: one piece a step (the rule tables, the map's tiles, then a
// texture for each tile set and picture), the tiles of the save's map only when they load, and
// the tiles handed to a game once.
#include <string>
#include <vector>

#include "foundation/KFPropertyList.h"
#include "game/flow/GameStartPreparation.h"
#include "game/world/Map.h"
#include "game/world/TileDrawingWarmUpView.h"
#include "game/world/TileMap.h"
#include "game/world/TileSet.h"
#include "support/GameAppTestSupport.h"

namespace {

// Each test starts with no texture loaded, so one that is found loaded afterwards comes from the
// preparation under test and not from an earlier test.
class GameStartPreparationTest : public GameAppTest {
protected:
    void SetUp() override {
        GameAppTest::SetUp();
        KFEnvironment::sharedEnvironment()->addSearchPath(KFEnvironment::sharedEnvironment()->resourcePath());
        KGTexture::unloadAllTextures();
    }

    // A save naming only its map (none: no map).
    static KFDictionary* saveOnMap(const char* map) {
        // The caller owns the dictionary and releases it once the preparation has been constructed
        // from it.
        KFDictionary* save = new KFDictionary();
        if (map) {
            KFString* name = new KFString(map);
            save->setObjectForKey(name, KFString("map"));
            name->release();
        }
        return save;
    }

    // The tile-set entries of a map file the game ships.
    static KFArray tileSetsOf(const char* map) {
        // The array stays empty when the file is missing, has no "tileMap" dictionary or has no
        // "tileSets" array. The caller must therefore check the count, or its cases with tile sets
        // would run without one.
        KFArray sets;
        KFString path = KFEnvironment::sharedEnvironment()->pathForResource(map);
        KFDictionary* tree = path.isNull() ? nullptr : dictionaryWithPropertyListFile(path, false);
        KFObject* tileMap = tree ? tree->objectForKey("tileMap") : nullptr;
        // Property list values arrive as plain KFObjects, so the type is checked before each cast.
        KFObject* list = tileMap && tileMap->objectType() == KFObjectTypeDictionary
                             ? static_cast<KFDictionary*>(tileMap)->objectForKey("tileSets")
                             : nullptr;
        if (list && list->objectType() == KFObjectTypeArray) {
            // The entries are reached through the tree, so they go into the result before the tree
            // is released.
            sets.addObjectsFromArray(*static_cast<KFArray*>(list), false);
        }
        if (tree) {
            tree->release();
        }
        return sets;
    }

    static KFArray names(const std::vector<const char*>& list) {
        KFArray array;
        for (const char* each : list) {
            KFString* name = new KFString(each);
            array.addObject(name);
            name->release();
        }
        return array;
    }

    static bool loaded(const char* picture) {
        // The check relies on a lookup with false leaving a picture unloaded. If it loaded the
        // file itself, the cases that expect the village's sheet to be missing would fail.
        KGTexture* texture = KGTexture::textureNamedWithRegion(picture, false, 0, 0, 0, 0);
        return texture && texture->isLoaded();
    }
};

} // namespace

TEST_F(GameStartPreparationTest, MakesOnePieceAStepTheTilesOnlyOfAMapThatLoads) {
    KFArray village = tileSetsOf("DerwentVillage.ktilemap");
    ASSERT_GT(village.count(), 0u);
    // This tile set exists just to name the sheet; the name is copied into a string before the
    // temporary dies. Any texture it brings in is dropped by the unloading at the start of each
    // case.
    std::string villageSheet =
        textOf(TileSet(*static_cast<KFDictionary*>(village.objectAtIndex(0)), "").image());
    struct Case {
        const char* name;
        const char* map;
        // This flag passes the village's own tile sets even when the save names no map, which
        // separates sheets loaded through the sets from those loaded through the map.
        bool withTileSets;
        std::vector<const char*> pictures;
        bool tilesRead;
    } cases[] = {
        {"the village, its sets and two figures",
         "DerwentVillage.ktilemap",
         true,
         {"Harlo.png", "Elder.png"},
         true},
        {"a map the game lacks", "NoSuchMap.ktilemap", false, {"Harlo.png"}, false},
        {"a save without a map", nullptr, false, {}, false},
        {"a picture the game lacks is a step that makes nothing",
         "NoSuchMap.ktilemap",
         false,
         {"NoSuchPicture.png", "Elder.png"},
         false},
        {"the sets alone", nullptr, true, {}, false},
    };
    for (const Case& c : cases) {
        KGTexture::unloadAllTextures();
        KFDictionary* save = saveOnMap(c.map);
        KFArray sets = c.withTileSets ? village : KFArray();
        GameStartPreparation* preparation = new GameStartPreparation(save, sets, names(c.pictures));
        save->release();
        // The rule tables and the map's tiles take a step each even when there is no map to read.
        // A save without a map thus makes 2 pieces, and a missing map with two pictures makes 2 +
        // 0 + 2 = 4.
        u32 pieces = 2 + sets.count() + u32(c.pictures.size());
        for (u32 i = 0; i < pieces; i++) {
            EXPECT_FALSE(preparation->isFinished()) << c.name << ", piece " << i;
            EXPECT_TRUE(preparation->step()) << c.name << ", piece " << i;
            EXPECT_EQ(preparation->stepCount(), i + 1) << c.name;
            if (i == 0) {
                EXPECT_EQ(preparation->tiles(), nullptr) << c.name << ": the tiles come second";
            }
        }
        EXPECT_TRUE(preparation->isFinished()) << c.name;
        // A step past the last piece reports false, which is what ends the `while
        // (preparation->step())` loops in the tests below.
        EXPECT_FALSE(preparation->step()) << c.name;
        EXPECT_EQ(preparation->tiles() != nullptr, c.tilesRead) << c.name;
        if (preparation->tiles()) {
            EXPECT_GT(preparation->tiles()->layerCount(), 0u) << c.name;
        }
        for (const char* picture : c.pictures) {
            // The missing picture's step returned true like the others, so the lack shows here
            // alone.
            EXPECT_EQ(loaded(picture), std::string(picture) != "NoSuchPicture.png")
                << c.name << ": " << picture;
        }
        // Reading the map's tiles loads its sheet as well.
        EXPECT_EQ(loaded(villageSheet.c_str()), c.withTileSets || c.tilesRead)
            << c.name << ": the village's sheet";
        // Each texture made waits for its unseen draw.
        EXPECT_EQ(preparation->warmUpView()->isFinished(), sets.count() == 0 && c.pictures.empty()) << c.name;
        preparation->release();
    }
}

TEST_F(GameStartPreparationTest, HandsItsTilesOnceAndKeepsNoneAfter) {
    KFDictionary* save = saveOnMap("DerwentVillage.ktilemap");
    GameStartPreparation* preparation = new GameStartPreparation(save, KFArray(), KFArray());
    save->release();
    while (preparation->step()) {
    }
    TileMap* tiles = preparation->tiles();
    ASSERT_NE(tiles, nullptr);
    // The test's own reference keeps the tiles alive after the preparation lets go; without it the
    // count below would be read from a freed object.
    tiles->retain();
    s32 held = tiles->retainCount();
    // Without a game the tiles go.
    preparation->handTo(nullptr);
    EXPECT_EQ(preparation->tiles(), nullptr);
    EXPECT_EQ(tiles->retainCount(), held - 1);
    // The second call finds no tiles left, so the count must stay at held - 1 and not drop again.
    preparation->handTo(nullptr);
    EXPECT_EQ(tiles->retainCount(), held - 1);
    preparation->release();
    tiles->release();
}

// The screen that starts the game takes the tiles only for the map it opens, and only once.
TEST_F(GameStartPreparationTest, GivesItsTilesUpOnlyForTheirMapAndOnce) {
    KFDictionary* save = saveOnMap("DerwentVillage.ktilemap");
    GameStartPreparation* preparation = new GameStartPreparation(save, KFArray(), KFArray());
    save->release();
    EXPECT_EQ(preparation->takeTiles("DerwentVillage.ktilemap"), nullptr) << "not read yet";
    while (preparation->step()) {
    }
    TileMap* read = preparation->tiles();
    ASSERT_NE(read, nullptr);
    // Another map, an empty name and the right name in lower case are all refused, so the
    // comparison is exact. A refusal also leaves the tiles where they were.
    for (const char* other : {"Cave.ktilemap", "", "derwentvillage.ktilemap"}) {
        EXPECT_EQ(preparation->takeTiles(other), nullptr) << other;
        EXPECT_EQ(preparation->tiles(), read) << other;
    }
    TileMap* taken = preparation->takeTiles("DerwentVillage.ktilemap");
    EXPECT_EQ(taken, read);
    EXPECT_EQ(preparation->tiles(), nullptr);
    EXPECT_EQ(preparation->takeTiles("DerwentVillage.ktilemap"), nullptr);
    preparation->release();
    // Taking the tiles passes the preparation's reference to the caller, who releases it. The
    // tiles outlive the preparation released just before.
    taken->release();
}
