#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "game/world/TileLayer.h"
#include "game/world/TileMap.h"
#include "game/world/TileSet.h"
#include "support/FileTestSupport.h"
#include "support/WorldTestSupport.h"

using namespace worldtest;

namespace {

// Every tile map the game or the tests read, from both folders, in a fixed order.
std::vector<std::string> everyMapFile() {
    std::vector<std::string> files;
    for (const std::string& root : {std::string(KVX_SOURCE_DIR) + "/resources", std::string(KVX_FIXTURE_DIR)}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".tmx" || extension == ".ktilemap"))
                files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A value as text that tells numbers by what they mean: a yes/no and the number 1 alike,
// since TMX stores every tile property as a number.
std::string valueText(const KFObject* value) {
    if (!value)
        return "<null>";
    if (const KFNumber* number = dynamic_cast<const KFNumber*>(value)) {
        char buffer[40];
        snprintf(buffer, sizeof(buffer), "%.17g", number->doubleValue());
        return buffer;
    }
    if (value->objectType() == KFObjectTypeDictionary) {
        const KFDictionary* dictionary = static_cast<const KFDictionary*>(value);
        std::vector<std::string> entries;
        KFArray keys = dictionary->allKeys();
        for (u32 i = 0; i < keys.count(); i++)
            entries.push_back(text(keys.objectAtIndex(i)->description()) + "=" +
                              valueText(dictionary->objectForKey(keys.objectAtIndex(i))));
        std::sort(entries.begin(), entries.end());
        std::string result = "{";
        for (const std::string& entry : entries)
            result += entry + ";";
        return result + "}";
    }
    return "'" + text(value->description()) + "'";
}

// What a round trip must keep, one line a layer and one a merged tile-property entry.
std::vector<std::string> keptContent(TileMap& map) {
    std::vector<std::string> lines;
    for (u32 l = 0; l < map.layerCount(); l++) {
        TileLayer* layer = map.layerAtIndex(l);
        std::string line = "layer " + text(layer->name()) + " " + std::to_string(layer->width()) + "x" +
                           std::to_string(layer->height()) + ":";
        for (int y = 0; y < layer->height(); y++) {
            for (int x = 0; x < layer->width(); x++)
                line += " " + std::to_string(layer->tileAt(x, y));
        }
        lines.push_back(line);
    }
    KFArray keys = map.tileProperties()->allKeys();
    std::vector<std::string> properties;
    for (u32 i = 0; i < keys.count(); i++)
        properties.push_back("property " + text(keys.objectAtIndex(i)->description()) + " " +
                             valueText(map.tileProperties()->objectForKey(keys.objectAtIndex(i))));
    std::sort(properties.begin(), properties.end());
    lines.insert(lines.end(), properties.begin(), properties.end());
    return lines;
}

// The first line where the two differ, or success.
::testing::AssertionResult sameContent(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    for (size_t i = 0; i < expected.size() || i < actual.size(); i++) {
        std::string want = i < expected.size() ? expected[i] : "<nothing>";
        std::string got = i < actual.size() ? actual[i] : "<nothing>";
        if (want != got)
            return ::testing::AssertionFailure() << "line " << i << ":\n  expected " << want << "\n  got      " << got;
    }
    return ::testing::AssertionSuccess();
}

// A map written out as TMX or ".ktilemap" into `folder`, read back. External tile-set files
// travel with a TMX map: they are copied beside it.
class RoundTrip {
public:
    explicit RoundTrip(const TemporaryFolder& folder) : mFolder(folder) {
        std::string fixtures = fixtureFolder();
        for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
            if (entry.path().extension() == ".tsx")
                writeWholeFile(mFolder.file(entry.path().filename().string()), readWholeFile(entry.path().string()));
        }
    }

    std::unique_ptr<TileMap> throughTMX(TileMap& map, const std::string& name) const {
        std::string path = mFolder.file(name + ".tmx");
        if (!map.writeTMX(KFString(path.c_str())))
            return nullptr;
        return std::make_unique<TileMap>(KFString(path.c_str()));
    }

    std::unique_ptr<TileMap> throughKtilemap(TileMap& map, const std::string& name) const {
        std::string path = mFolder.file(name + ".ktilemap");
        KFDictionary state = map.stateDictionary();
        if (!writePropertyList(&state, KFString(path.c_str()), KFPropertyListFormatXML, false, nullptr))
            return nullptr;
        return std::make_unique<TileMap>(KFString(path.c_str()));
    }

private:
    const TemporaryFolder& mFolder;
};

std::vector<std::vector<int>> setRanges(const TileMap& map) {
    std::vector<std::vector<int>> ranges;
    KFRef<KFArray> sets = map.tileSets();
    for (u32 i = 0; i < sets->count(); i++) {
        TileSet* tileSet = static_cast<TileSet*>(sets->objectAtIndex(i));
        ranges.push_back({tileSet->firstGid(), tileSet->lastGid()});
    }
    return ranges;
}

} // namespace

class TileMapRoundTripTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        addSearchPathIfMissing(std::string(KVX_SOURCE_DIR) + "/resources");
    }
};

TEST_F(TileMapRoundTripTest, EveryMapKeepsItsCellsAndTilePropertiesInBothForms) {
    std::vector<std::string> files = everyMapFile();
    // The game's maps, the weather overlays and the fixtures of every kind.
    ASSERT_GE(files.size(), 40u);
    TemporaryFolder folder;
    RoundTrip roundTrip(folder);
    int index = 0;
    for (const std::string& file : files) {
        TileMap map{KFString(file.c_str())};
        std::vector<std::string> before = keptContent(map);
        std::string name = "map" + std::to_string(index++);
        std::unique_ptr<TileMap> tmx = roundTrip.throughTMX(map, name);
        std::unique_ptr<TileMap> ktilemap = roundTrip.throughKtilemap(map, name);
        ASSERT_TRUE(tmx && ktilemap) << file;
        EXPECT_TRUE(sameContent(before, keptContent(*tmx))) << file << " through TMX";
        EXPECT_TRUE(sameContent(before, keptContent(*ktilemap))) << file << " through .ktilemap";
        // Twice through each form, a map still keeps everything.
        std::unique_ptr<TileMap> tmxAgain = roundTrip.throughTMX(*tmx, name + "again");
        std::unique_ptr<TileMap> ktilemapAgain = roundTrip.throughKtilemap(*ktilemap, name + "again");
        ASSERT_TRUE(tmxAgain && ktilemapAgain) << file;
        EXPECT_TRUE(sameContent(before, keptContent(*tmxAgain))) << file << " twice through TMX";
        EXPECT_TRUE(sameContent(before, keptContent(*ktilemapAgain))) << file << " twice through .ktilemap";
    }
}

// The lost image's tiles keep their ids in both forms, and the next set keeps its own: none
// of the map's cells changes its tile.
TEST_F(TileMapRoundTripTest, SetWhoseImageIsMissingKeepsItsIdsInBothForms) {
    TileMap map(fixture("missing_image.ktilemap"));
    const std::vector<std::vector<int>> ranges = {{1, 8}, {9, 16}};
    EXPECT_EQ(setRanges(map), ranges);
    TemporaryFolder folder;
    RoundTrip roundTrip(folder);
    std::unique_ptr<TileMap> tmx = roundTrip.throughTMX(map, "lost");
    std::unique_ptr<TileMap> ktilemap = roundTrip.throughKtilemap(map, "lost");
    std::unique_ptr<TileMap> both = roundTrip.throughKtilemap(*tmx, "lostBoth");
    ASSERT_TRUE(tmx && ktilemap && both);
    for (TileMap* read : {&map, tmx.get(), ktilemap.get(), both.get()}) {
        EXPECT_EQ(setRanges(*read), ranges);
        EXPECT_EQ(read->gidCount(), 17u);
        std::vector<int> cells;
        for (int x = 0; x < 4; x++)
            cells.push_back(read->tileAt(x, 0, 0));
        EXPECT_EQ(cells, std::vector<int>({1, 3, 8, 9}));
        // The lost tile 3 stays a wall; the other set's tile 4 keeps its flags.
        EXPECT_EQ(read->collisionFlagsAt(1, 0), 15u);
        EXPECT_EQ(read->collisionFlagsForGid(12), 8u);
        EXPECT_EQ(read->tileAt(0, 1, 0), 12);
        // No image, no records: the lost tiles draw nothing.
        EXPECT_FALSE(read->tileForGid(1));
        EXPECT_TRUE(read->tileForGid(9));
    }
}
