#include <gtest/gtest.h>

#include <tinyxml.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "game/world/Tile.h"
#include "game/world/TileMap.h"
#include "game/world/TileSet.h"
#include "graphics/KGTexture.h"
#include "render/KCTexture.h"
#include "support/FileTestSupport.h"
#include "support/HeardFailures.h"
#include "support/MapTestSupport.h"
#include "support/PropertyListTestSupport.h"
#include "support/WorldTestSupport.h"

using namespace worldtest;
using plisttest::dict;
using plisttest::integer;
using plisttest::str;

namespace {

// The ".ktilemap" entry of a set cut from the 64 × 32 fixture image.
KFDictionary* entry(long long firstGid, long long tileWidth = 16, long long tileHeight = 16,
                    KFObject* tiles = nullptr) {
    KFDictionary* state = static_cast<KFDictionary*>(
        dict({{"name", str("Plain")},
              {"firstGID", integer(firstGid)},
              {"tileWidth", integer(tileWidth)},
              {"tileHeight", integer(tileHeight)},
              {"image",
               dict({{"source", str("tiles64x32.png")}, {"width", integer(64)}, {"height", integer(32)}})}}));
    if (tiles) {
        state->setObjectForKey(tiles, KFString("tiles"));
        tiles->release();
    }
    return state;
}

TileSet* setFromEntry(KFDictionary* state) {
    TileSet* tileSet = new TileSet(*state, KFString(""));
    state->release();
    return tileSet;
}

// A set read from a TMX "tileset" element given as text.
TileSet* setFromTMX(const std::string& xml) {
    TiXmlDocument document;
    document.Parse(xml.c_str());
    return new TileSet(document.FirstChildElement("tileset"), KFString(""));
}

std::string dictionaryText(const KFDictionary& dictionary, const char* key) {
    KFObject* value = dictionary.objectForKey(key);
    return value ? text(value->description()) : "<none>";
}

} // namespace

class TileSetTest : public WorldTest {};

TEST_F(TileSetTest, SixtyFourByThirtyTwoImageOfSixteenPixelTilesEndsAtGidEight) {
    Owned<TileSet> fromEntry(setFromEntry(entry(1)));
    Owned<TileSet> fromImage(new TileSet());
    fromImage->setImage("tiles64x32.png");
    for (TileSet* tileSet : {fromEntry.get(), fromImage.get()}) {
        EXPECT_EQ(tileSet->firstGid(), 1);
        EXPECT_EQ(tileSet->lastGid(), 8);
        EXPECT_EQ(tileSet->columns(), 4);
        EXPECT_EQ(tileSet->rows(), 2);
        ASSERT_TRUE(tileSet->tiles());
        EXPECT_EQ(tileSet->tiles()->count(), 8u);
        Tile* sixth = tileSet->tileForGid(6);
        ASSERT_TRUE(sixth);
        EXPECT_EQ(sixth->index(), 5);
        EXPECT_EQ(std::vector<int>({sixth->x(), sixth->y(), sixth->width(), sixth->height()}),
                  std::vector<int>({16, 16, 16, 16}));
        EXPECT_EQ(text(sixth->imageName()), "tiles64x32.png");
        EXPECT_FALSE(tileSet->tileForGid(9));
        EXPECT_FALSE(tileSet->tileForGid(0));
    }
}

TEST_F(TileSetTest, PlistKeysAreRenumberedFromTheSetsFirstGid) {
    Owned<TileSet> tileSet(setFromEntry(entry(101)));
    KFRef<KFDictionary> plist = tileSet->plistTileProperties();
    EXPECT_EQ(plist->count(), 3u);
    ASSERT_TRUE(plist->objectForKey("tile-101"));
    EXPECT_TRUE(static_cast<KFDictionary*>(plist->objectForKey("tile-101"))->boolForKey("collision"));
    ASSERT_TRUE(plist->objectForKey("tile-108"));
    EXPECT_EQ(static_cast<KFDictionary*>(plist->objectForKey("tile-108"))->intForKey("collisionFlags"), 4);
    ASSERT_TRUE(plist->objectForKey("default"));
    EXPECT_FALSE(plist->objectForKey("tile-1"));
    // The merged properties carry the ".plist" entries too.
    EXPECT_TRUE(tileSet->tileProperties().objectForKey("tile-101"));
    // "horizontalScrollSpeed" alone makes the set scroll.
    EXPECT_TRUE(tileSet->scrolls());
    EXPECT_FLOAT_EQ(tileSet->horizontalScrollSpeed(), 8.0f);
    EXPECT_FLOAT_EQ(tileSet->verticalScrollSpeed(), 0.0f);
}

TEST_F(TileSetTest, EarlierPlistEntryWinsOverALaterOneOfTheSameTile) {
    Owned<TileSet> tileSet(setFromEntry(entry(1)));
    tileSet->loadTileSetPlist("other.png");
    KFDictionary* first = static_cast<KFDictionary*>(tileSet->plistTileProperties()->objectForKey("tile-1"));
    ASSERT_TRUE(first);
    EXPECT_EQ(text(first->objectForKey("name")->description()), "first");
    EXPECT_TRUE(first->boolForKey("collision"));
    EXPECT_EQ(first->intForKey("extra"), 1);
}

TEST_F(TileSetTest, SetFirstGidMovesEveryEntryTogether) {
    KFDictionary* tiles = new KFDictionary();
    for (int local = 0; local < 8; local++) {
        KFObject* values = dict({{"n", integer(local)}});
        tiles->setObjectForKey(values, KFString::stringWithFormat("tile-%d", local));
        values->release();
    }
    Owned<TileSet> tileSet(setFromEntry(entry(1, 16, 16, tiles)));
    ASSERT_TRUE(tileSet->setFirstGid(3));
    EXPECT_EQ(tileSet->firstGid(), 3);
    EXPECT_EQ(tileSet->lastGid(), 10);
    KFRef<KFDictionary> stored = tileSet->storedTileProperties();
    EXPECT_EQ(stored->count(), 8u);
    for (int local = 0; local < 8; local++) {
        KFObject* values = stored->objectForKey(KFString::stringWithFormat("tile-%d", local + 3));
        ASSERT_TRUE(values) << "gid " << local + 3;
        EXPECT_EQ(static_cast<KFDictionary*>(values)->intForKey("n"), local);
    }
    // The ".plist" entries move with the range; records follow the new numbering.
    EXPECT_TRUE(tileSet->plistTileProperties()->objectForKey("tile-3"));
    EXPECT_FALSE(tileSet->plistTileProperties()->objectForKey("tile-1"));
    ASSERT_TRUE(tileSet->tileForGid(10));
    EXPECT_EQ(tileSet->tileForGid(10)->index(), 7);
    EXPECT_FALSE(tileSet->setFirstGid(3));
}

TEST_F(TileSetTest, EntryWithTileWidthZeroReadsAsOne) {
    Owned<TileSet> tileSet(setFromEntry(entry(1, 0, 16)));
    EXPECT_EQ(tileSet->tileWidth(), 1);
    EXPECT_EQ(tileSet->columns(), 64);
    EXPECT_EQ(tileSet->lastGid(), 128);
}

TEST_F(TileSetTest, TMXTileSizeBelowOneGivesNoGrid) {
    const char* sizes[] = {"tilewidth=\"0\" tileheight=\"16\"", "tilewidth=\"16\" tileheight=\"0\"",
                           "tilewidth=\"-3\" tileheight=\"16\""};
    for (const char* size : sizes) {
        Owned<TileSet> tileSet(
            setFromTMX(std::string("<tileset firstgid=\"1\" name=\"T\" ") + size +
                       "><image source=\"tiles64x32.png\" width=\"64\" height=\"32\"/></tileset>"));
        EXPECT_EQ(tileSet->columns(), 0) << size;
        EXPECT_EQ(tileSet->rows(), 0) << size;
        EXPECT_EQ(tileSet->gidCount(), 0u) << size;
        EXPECT_FALSE(tileSet->tiles()) << size;
        // Moving the range must not divide by the tile size either.
        tileSet->setFirstGid(5);
        EXPECT_EQ(tileSet->gidCount(), 0u) << size;
        EXPECT_FALSE(tileSet->tiles()) << size;
    }
}

TEST_F(TileSetTest, RangesStayWithinSixteenBitsAndTheGrid) {
    struct Case {
        const char* attributes;
        const char* image;
        int firstGid;
        int lastGid;
        unsigned records;
    };
    const Case cases[] = {
        // No "firstgid" and no image: an empty range at 1, not one reaching 65535.
        {"tilewidth=\"16\" tileheight=\"16\"", "", 1, 0, 0},
        {"firstgid=\"0\" tilewidth=\"16\" tileheight=\"16\"", "", 1, 0, 0},
        // A range that would run past 65535 ends there, with no more records than ids.
        {"firstgid=\"65530\" tilewidth=\"16\" tileheight=\"16\"",
         "<image source=\"tiles64x32.png\" width=\"64\" height=\"32\"/>", 65530, 65535, 6},
        // 2048 one-pixel tiles from 65000 would wrap a 16-bit sum.
        {"firstgid=\"65000\" tilewidth=\"1\" tileheight=\"1\"",
         "<image source=\"tiles64x32.png\" width=\"64\" height=\"32\"/>", 65000, 65535, 536},
        // A grid claimed far larger than the image: ids up to 65535, records only for the
        // tiles the image holds.
        {"firstgid=\"1\" tilewidth=\"1\" tileheight=\"1\"",
         "<image source=\"tiles64x32.png\" width=\"2000000000\" height=\"2000000000\"/>", 1, 65535, 2048},
        {"firstgid=\"1\" tilewidth=\"16\" tileheight=\"16\"",
         "<image source=\"missing.png\" width=\"64\" height=\"32\"/>", 1, 8, 0},
        {"firstgid=\"70000\" tilewidth=\"16\" tileheight=\"16\"", "", 65535, 65534, 0},
    };
    for (const Case& c : cases) {
        Owned<TileSet> tileSet(
            setFromTMX(std::string("<tileset name=\"T\" ") + c.attributes + ">" + c.image + "</tileset>"));
        EXPECT_EQ(tileSet->firstGid(), c.firstGid) << c.attributes;
        EXPECT_EQ(tileSet->lastGid(), c.lastGid) << c.attributes;
        EXPECT_EQ(tileSet->tiles() ? tileSet->tiles()->count() : 0u, c.records) << c.attributes;
    }
}

TEST_F(TileSetTest, TilesWithEqualPixelsAreEqualAndHashAlike) {
    Owned<TileSet> tileSet(setFromEntry(entry(1)));
    Owned<TileSet> small(setFromEntry(entry(1, 8, 8)));
    Tile* first = tileSet->tileForGid(1);
    Tile* third = tileSet->tileForGid(3);
    Tile* second = tileSet->tileForGid(2);
    ASSERT_TRUE(first && second && third);
    ASSERT_TRUE(first->pixels());
    EXPECT_EQ(first->pixels()[0], third->pixels()[0]);
    EXPECT_TRUE(first->isEqual(third));
    EXPECT_EQ(first->hash(), third->hash());
    EXPECT_FALSE(first->isEqual(second));
    EXPECT_NE(first->hash(), second->hash());
    // Same colour, other size.
    EXPECT_FALSE(first->isEqual(small->tileForGid(1)));
    EXPECT_FALSE(first->isEqual(nullptr));
    EXPECT_FALSE(first->isEqual(tileSet.get()));
}

TEST_F(TileSetTest, SetReadFromTMXWritesItsTilesKeyedByLocalId) {
    Owned<TileSet> tileSet(
        setFromTMX("<tileset firstgid=\"10\" name=\"Plain\" tilewidth=\"16\" tileheight=\"16\">"
                   "<tile id=\"5\"><properties><property name=\"cost\" value=\"3\"/>"
                   "<property name=\"solid\" value=\"true\"/></properties></tile>"
                   "<tile id=\"6\"/>"
                   "<image source=\"tiles64x32.png\" width=\"64\" height=\"32\"/></tileset>"));
    KFDictionary state = tileSet->stateDictionary();
    KFDictionary* tiles = static_cast<KFDictionary*>(state.objectForKey("tiles"));
    ASSERT_TRUE(tiles);
    EXPECT_EQ(tiles->count(), 1u);
    KFDictionary* fifth = static_cast<KFDictionary*>(tiles->objectForKey("tile-5"));
    ASSERT_TRUE(fifth);
    // Property values are numbers: "3" is 3, "true" 1.
    EXPECT_EQ(fifth->objectForKey("cost")->objectType(), u32(KFObjectTypeNumber));
    EXPECT_EQ(fifth->floatForKey("cost"), 3.0f);
    EXPECT_EQ(fifth->objectForKey("solid")->objectType(), u32(KFObjectTypeNumber));
    EXPECT_EQ(fifth->floatForKey("solid"), 1.0f);
    EXPECT_EQ(state.intForKey("firstGID"), 10);
    KFDictionary* image = static_cast<KFDictionary*>(state.objectForKey("image"));
    ASSERT_TRUE(image);
    EXPECT_EQ(dictionaryText(*image, "source"), "tiles64x32.png");
    EXPECT_EQ(image->intForKey("width"), 64);
    EXPECT_EQ(image->intForKey("height"), 32);
}

// Tiled writes yes/no properties as "true" and "false"; every other text is read as a
// decimal number, 0 when it is none.
TEST_F(TileSetTest, TMXPropertyTextsReadAsNumbers) {
    struct Case {
        const char* value;
        double number;
    };
    const Case cases[] = {{"true", 1.0}, {"false", 0.0},  {"3", 3.0}, {"0.5", 0.5},
                          {"-2", -2.0},  {"forest", 0.0}, {"", 0.0},  {"True", 0.0}};
    for (const Case& c : cases) {
        Owned<TileSet> tileSet(
            setFromTMX(std::string("<tileset firstgid=\"1\" name=\"T\" tilewidth=\"16\" "
                                   "tileheight=\"16\"><tile id=\"0\"><properties><property "
                                   "name=\"p\" value=\"") +
                       c.value + "\"/></properties></tile></tileset>"));
        KFDictionary* first =
            static_cast<KFDictionary*>(tileSet->storedTileProperties()->objectForKey("tile-1"));
        ASSERT_TRUE(first) << c.value;
        ASSERT_EQ(first->objectForKey("p")->objectType(), u32(KFObjectTypeNumber)) << c.value;
        EXPECT_EQ(first->objectForKey("p")->doubleValue(), c.number) << c.value;
    }
}

// A tile-set file that is missing or unreadable gives the set no ids, whether the map that
// names it is TMX or ".ktilemap".
TEST_F(TileSetTest, ExternalSetThatCannotBeReadOwnsNoIdsInEitherForm) {
    for (const char* source : {"Nowhere.tsx", "broken_truncated.tmx"}) {
        for (int firstGid : {1, 5}) {
            Owned<TileSet> fromTMX(setFromTMX("<tileset firstgid=\"" + std::to_string(firstGid) +
                                              "\" source=\"" + source + "\"/>"));
            Owned<TileSet> fromEntry(setFromEntry(static_cast<KFDictionary*>(
                dict({{"firstGID", integer(firstGid)}, {"source", str(source)}}))));
            for (TileSet* tileSet : {fromTMX.get(), fromEntry.get()}) {
                EXPECT_EQ(tileSet->firstGid(), firstGid) << source;
                EXPECT_EQ(tileSet->lastGid(), firstGid - 1) << source << " from " << firstGid;
                EXPECT_EQ(tileSet->gidCount(), 0u) << source << " from " << firstGid;
                EXPECT_FALSE(tileSet->containsGid(u32(firstGid))) << source;
                EXPECT_FALSE(tileSet->tiles()) << source;
            }
        }
    }
}

namespace tilesettables {

const char* const kPlistHead = "<?xml version=\"1.0\"?><plist version=\"1.0\">";

std::string plistText(const std::string& body) {
    return std::string(kPlistHead) + body + "</plist>";
}

std::string shippedFile(const std::string& name) {
    return readWholeFile(std::string(KVX_SOURCE_DIR) + "/resources/game/" + name);
}

} // namespace tilesettables

// A tile set's ".plist" that is no tile-set table (another data table in its place, bytes that are
// no dictionary) would open its map with no walls, doors or battle ground: the set keeps the file
// as damaged, takes none of it, and the file is named once however often it is read. A designer's
// table with an entry the engine cannot use is a tile-set table: that entry is left out and
// named (DesignerTablesTest), the rest read.
TEST_F(TileSetTest, APropertyListThatIsNoTileSetTableIsNamedOnceAndTakenForNone) {
    using namespace tilesettables;
    struct Case {
        const char* name;
        std::string bytes;
        bool damaged;
    } cases[] = {
        {"the item table", shippedFile("ItemLibrary.plist"), true},
        {"the level table", shippedFile("Levels.plist"), true},
        {"the spell table", shippedFile("SpellLibrary.plist"), true},
        {"an empty dictionary", plistText("<dict/>"), false},
        {"a list", plistText("<array><string>tile-1</string></array>"), true},
        {"the tiles as a list", plistText("<dict><key>tileProperties</key><array/></dict>"), false},
        {"a tile that is a number",
         plistText(
             "<dict><key>tileProperties</key><dict><key>tile-1</key><integer>1</integer></dict></dict>"),
         false},
        {"a key that is no tile",
         plistText("<dict><key>tileProperties</key><dict><key>Potion</key><dict/></dict></dict>"), false},
        {"tile 0", plistText("<dict><key>tileProperties</key><dict><key>tile-0</key><dict/></dict></dict>"),
         false},
        {"a speed in words", plistText("<dict><key>horizontalScrollSpeed</key><string>fast</string></dict>"),
         false},
        {"cut short", shippedFile("Town.plist").substr(0, 300), true},
        {"another tile set's table", shippedFile("Cave.plist"), false},
        {"a speed alone", plistText("<dict><key>verticalScrollSpeed</key><real>2.5</real></dict>"), false},
        {"the default alone",
         plistText("<dict><key>tileProperties</key><dict><key>default</key><dict/></dict></dict>"), false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        std::string stem = "Table" + std::to_string(index++);
        std::string path = folder.write(stem + ".plist", c.bytes);
        maptest::ScopedSearchPath search(folder.path(), true);
        HeardFailures heard;
        for (int read = 0; read < 3; read++) {
            Owned<TileSet> tileSet(new TileSet());
            tileSet->loadTileSetPlist(KFString((stem + ".png").c_str()));
            EXPECT_EQ(text(tileSet->damagedTable()), c.damaged ? path : "");
            if (c.damaged) {
                EXPECT_EQ(tileSet->plistTileProperties()->count(), 0u);
                EXPECT_FALSE(tileSet->scrolls());
            }
        }
        EXPECT_EQ(heard.timesHeard(path), c.damaged ? 1 : 0);
    }
}

// Every tile-set table the game ships (the ".plist" beside the picture of a tile set that a
// shipped map names) reads as one: the content script's tables all pass the rule the reader
// judges by.
TEST_F(TileSetTest, EveryShippedTileSetTableReadsAsOne) {
    std::vector<std::string> files = filesUnder(std::string(KVX_SOURCE_DIR) + "/resources");
    std::set<std::string> tables;
    for (const std::string& file : files) {
        if (file.size() < 9 || file.compare(file.size() - 9, 9, ".ktilemap") != 0)
            continue;
        Owned<TileMap> map(new TileMap(KFString(file.c_str())));
        KFRef<KFArray> sets = map->tileSets();
        for (u32 i = 0; i < sets->count(); i++) {
            KFString image = static_cast<TileSet*>(sets->objectAtIndex(i))->image();
            KFString table = image.stringByDeletingPathExtension().stringByAppendingPathExtension("plist");
            KFString path = KFEnvironment::sharedEnvironment()->pathForResource(table);
            if (!path.isNull() && pathExists(path.cString()))
                tables.insert(path.cString());
        }
    }
    for (const std::string& table : tables) {
        KFDictionary* plist = dictionaryWithPropertyListFile(KFString(table.c_str()), false);
        EXPECT_TRUE(TileSet::isTileSetTable(plist)) << table;
        if (plist)
            plist->release();
    }
    EXPECT_GE(tables.size(), 4u);
}

// Tile maps address a set's picture as a whole texture and repeat it: however small, and even
// when it was loaded onto a shared atlas page by name first, the set's picture is a texture of
// its own, and it still repeats once the budget's purge has unloaded it and it loads again.
TEST_F(TileSetTest, TheSetsPictureIsATextureOfItsOwnThatKeepsRepeating) {
    KGTexture* byName = KGTexture::textureNamed("tiles64x32.png");
    ASSERT_TRUE(byName && byName->isLoaded());
    EXPECT_TRUE(byName->sharesPage());
    // Read from its map's entry, with its table beside its picture, as the game reads its sets.
    Owned<TileSet> tileSet(setFromEntry(entry(1)));
    KGTexture* texture = tileSet->texture();
    ASSERT_EQ(texture, byName);
    for (int load = 0; load < 2; load++) {
        SCOPED_TRACE(load == 0 ? "first load" : "loaded again");
        ASSERT_TRUE(texture->deviceTexture());
        EXPECT_FALSE(texture->sharesPage());
        EXPECT_FALSE(texture->deviceTexture()->isSharedPage());
        EXPECT_TRUE(texture->deviceTexture()->repeatsHorizontally() &&
                    texture->deviceTexture()->repeatsVertically());
        EXPECT_EQ(texture->pixelSize().width, 64.0f);
        texture->unload();
    }
}
