/*
 * Checks how a TileLayer stores, reads, remaps and saves its tile ids. Layers mostly come from
 * layerOfSize and are compared as one flat list from cells, so a misplaced id shows as well as a
 * wrong one. RecordingDelegate listens where it matters whether a change is reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "game/world/TileLayer.h"
#include "game/world/TileLayerDelegate.h"
#include "support/PropertyListTestSupport.h"
#include "support/WorldTestSupport.h"

using namespace worldtest;
using plisttest::dict;
using plisttest::integer;
using plisttest::str;

namespace {

// Reads row by row, so cell (x, y) is at index y * width + x; the expected lists below follow that
// order.
std::vector<int> cells(const TileLayer& layer) {
    std::vector<int> result;
    for (int y = 0; y < layer.height(); y++) {
        for (int x = 0; x < layer.width(); x++)
            result.push_back(layer.tileAt(x, y));
    }
    return result;
}

// The caller owns the returned layer. Sizes are long long so that values past 32 bits reach the
// dictionary uncut.
TileLayer* layerOfSize(long long width, long long height) {
    Owned<KFDictionary> state(static_cast<KFDictionary*>(dict({{"width", integer(width)}, {"height", integer(height)}})));
    return new TileLayer(*state.get());
}

class RecordingDelegate : public TileLayerDelegate {
public:
    void tileChanged(TileLayer*, int x, int y) override { changes.push_back({x, y}); }
    std::vector<std::pair<int, int>> changes;
};

} // namespace

TEST(TileLayer, CollisionLayerIsTheOneWhoseNameStartsWithCollisionInAnyCase) {
    const std::pair<const char*, bool> names[] = {
        {"CollisionMain", true}, {"COLLISION_main", true}, {"Collisions", true}, {"collision", true},
        {"MainCollision", false}, {"Ground", false}, {"Collide", false},
    };
    for (const auto& name : names) {
        TileLayer layer;
        layer.setName(name.first);
        EXPECT_EQ(layer.isCollisionLayer(), name.second) << name.first;
    }
}

TEST(TileLayer, TileDataTakesTheCellWidthItsLengthDividesExactly) {
    struct Case {
        std::vector<u8> bytes;
        std::vector<int> expected;
    };
    // Over four cells, 16, 8 and 4 bytes mean 4, 2 and 1 bytes a cell, low byte first. The last
    // cell of the first case is 0x00011170, or 70000, and keeps 0x1170, or 4464.
    const Case cases[] = {
        // 4 bytes a cell, cut to the low 16 bits.
        {{1, 0, 0, 0, 2, 0, 1, 0, 44, 1, 0, 0, 0x70, 0x11, 1, 0}, {1, 2, 300, 4464}},
        {{5, 0, 6, 0, 0, 1, 0xFF, 0xFF}, {5, 6, 256, 65535}},
        {{9, 10, 11, 255}, {9, 10, 11, 255}},
        // 6 bytes divide the four cells unevenly: the cells stay as they were.
        {{1, 2, 3, 4, 5, 6}, {7, 7, 7, 7}},
        {{}, {7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        Owned<TileLayer> layer(layerOfSize(2, 2));
        // A fill of 7 tells cells left alone from cells cleared to 0.
        for (int i = 0; i < 4; i++)
            layer->setTileAt(7, i % 2, i / 2);
        layer->setTileData(c.bytes.data(), u32(c.bytes.size()));
        EXPECT_EQ(cells(*layer.get()), c.expected) << c.bytes.size() << " bytes";
    }
}

TEST(TileLayer, WritesOneBytePerCellUpToGid255AndTwoFrom256) {
    // The largest gid and the bytes expected for four cells. 256 does not fit one byte, so every
    // cell takes two, the 3 included.
    const std::pair<int, u32> cases[] = {{255, 4}, {256, 8}, {65535, 8}};
    for (const auto& c : cases) {
        Owned<TileLayer> layer(layerOfSize(2, 2));
        layer->setName("Ground");
        layer->setTileAt(u16(c.first), 1, 1);
        layer->setTileAt(3, 0, 0);
        KFDictionary state = layer->stateDictionary();
        KFData* data = static_cast<KFData*>(state.objectForKey("data"));
        ASSERT_TRUE(data);
        EXPECT_EQ(data->length(), c.second) << "largest gid " << c.first;
        TileLayer read(state);
        EXPECT_EQ(cells(read), cells(*layer.get())) << "largest gid " << c.first;
        EXPECT_EQ(text(read.name()), "Ground");
    }
}

TEST(TileLayer, DataGivenAsBase64TextReadsLikeData) {
    // The text decodes to the bytes 5, 0, 6, 1: two a cell, giving 5 and 6 + 256 = 262.
    Owned<KFDictionary> state(static_cast<KFDictionary*>(
        dict({{"width", integer(2)}, {"height", integer(1)}, {"data", str("BQAGAQ==")}})));
    TileLayer layer(*state.get());
    EXPECT_EQ(cells(layer), std::vector<int>({5, 262}));
}

TEST(TileLayer, RemapMovesTheOldRangeIntoTheNewGridAndShiftsIdsAboveIt) {
    Owned<TileLayer> layer(layerOfSize(5, 1));
    const int before[] = {15, 130, 0, 100, 1};
    for (int x = 0; x < 5; x++)
        layer->setTileAt(u16(before[x]), x, 0);
    RecordingDelegate delegate;
    layer->setDelegate(&delegate);
    // The old range is 100 ids in rows of 10, the new one 120 in rows of 12. Id 130 lies above the
    // old range and moves by the 20 ids added, to 150; 0 stays 0.
    layer->remapTiles(1, 120, 12, 1, 100, 10);
    // 15 is row 1, column 4: 1 + 12 + 4; 100 is row 9, column 9: 1 + 108 + 9.
    EXPECT_EQ(cells(*layer.get()), std::vector<int>({17, 150, 0, 118, 1}));
    EXPECT_TRUE(delegate.changes.empty());
}

TEST(TileLayer, SetTileAtOutsideChangesNothingAndTellsNobody) {
    Owned<TileLayer> layer(layerOfSize(3, 2));
    RecordingDelegate delegate;
    layer->setDelegate(&delegate);
    // (3, 0) must be refused by its column: as a plain index, 0 * 3 + 3, it would hit the valid
    // cell (0, 1).
    const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}};
    for (const auto& cell : outside)
        layer->setTileAt(9, cell.first, cell.second);
    EXPECT_EQ(cells(*layer.get()), std::vector<int>(6, 0));
    EXPECT_TRUE(delegate.changes.empty());
    EXPECT_EQ(layer->tileAt(-1, 0), 0);
    layer->setTileAt(9, 2, 1);
    EXPECT_EQ(layer->tileAt(2, 1), 9);
    ASSERT_EQ(delegate.changes.size(), 1u);
    EXPECT_EQ(delegate.changes[0], std::make_pair(2, 1));
}

TEST(TileLayer, ASizeGivenOnOneSideKeepsTheOtherAndClearsTheCells) {
    Owned<TileLayer> layer(layerOfSize(3, 2));
    layer->setTileAt(5, 0, 0);
    // The width is text, not a number, so it counts as not given: 3 stays, and 3 x 4 makes 12
    // cells.
    Owned<KFDictionary> taller(static_cast<KFDictionary*>(dict({{"height", integer(4)}, {"width", str("9")}})));
    layer->restoreState(taller.get());
    EXPECT_EQ(layer->width(), 3);
    EXPECT_EQ(layer->height(), 4);
    EXPECT_EQ(cells(*layer.get()), std::vector<int>(12, 0));
}

TEST(TileLayer, SizeOutOfBoundsGivesAnEmptyLayer) {
    // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, and each of the last two sizes has a
    // side that would be cut to 0. 2048 x 1024 is refused without any wrap: it is twice the 1024 x
    // 1024 accepted below.
    const std::pair<long long, long long> sizes[] = {
        {-4, 3}, {4, -3}, {65536, 65536}, {2048, 1024}, {1LL << 40, 1}, {1, 1LL << 33},
    };
    for (const auto& size : sizes) {
        Owned<TileLayer> layer(layerOfSize(size.first, size.second));
        EXPECT_EQ(layer->width(), 0) << size.first << " x " << size.second;
        EXPECT_EQ(layer->height(), 0) << size.first << " x " << size.second;
        EXPECT_FALSE(layer->tiles());
    }
    Owned<TileLayer> largest(layerOfSize(1024, 1024));
    EXPECT_EQ(largest->width(), 1024);
    EXPECT_EQ(largest->tileAt(1023, 1023), 0);
}
