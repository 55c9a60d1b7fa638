// The battles' pictures are drawn like the map's figures: every enemy a creature with a dark rim
// round its silhouette, in several shades of its own colours, and every place of battle a
// landscape rather than a wash of colour from top to bottom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "foundation/KFDictionary.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFString.h"
#include "graphics/KGImageDecoder.h"
#include "support/FileTestSupport.h"

namespace {

std::string gameFolder() {
    return std::string(KVX_SOURCE_DIR) + "/resources/game";
}

using Colour = u32; // 0xRRGGBB of an opaque pixel

struct Picture {
    u32 width = 0;
    u32 height = 0;
    std::vector<u32> rgba; // 0xRRGGBBAA a pixel, row by row

    bool read(const std::string& path) {
        KGImageDecoder::Image image;
        if (!KGImageDecoder::loadImageFile(KFString(path.c_str()), &image) || !image.pixels)
            return false;
        width = image.imageWidth;
        height = image.imageHeight;
        rgba.resize(width * height);
        for (u32 y = 0; y < height; y++) {
            for (u32 x = 0; x < width; x++) {
                const u8* p = image.pixels + (y * image.bufferWidth + x) * 4;
                rgba[y * width + x] = u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
            }
        }
        free(image.pixels);
        return true;
    }
    u32 alpha(u32 x, u32 y) const { return rgba[y * width + x] & 0xff; }
    Colour colour(u32 x, u32 y) const { return rgba[y * width + x] >> 8; }
    bool solid(int x, int y) const {
        return x >= 0 && y >= 0 && u32(x) < width && u32(y) < height && alpha(u32(x), u32(y)) == 255;
    }
};

int brightest(Colour c) {
    return std::max({int(c >> 16), int(c >> 8 & 0xff), int(c & 0xff)});
}

int brightness(Colour c) {
    return int(c >> 16) + int(c >> 8 & 0xff) + int(c & 0xff);
}

// What an enemy's picture shows: how much of its box the figure fills, its colours, and the
// colours round its rim (the opaque pixels beside a clear one or the box's edge).
struct Silhouette {
    u32 solid = 0;
    u32 partial = 0;
    std::map<Colour, u32> colours;
    std::map<Colour, u32> rim;
    u32 rimPixels = 0;

    explicit Silhouette(const Picture& picture) {
        for (u32 y = 0; y < picture.height; y++) {
            for (u32 x = 0; x < picture.width; x++) {
                u32 a = picture.alpha(x, y);
                if (a != 0 && a != 255)
                    partial++;
                if (a != 255)
                    continue;
                solid++;
                colours[picture.colour(x, y)]++;
                int ix = int(x), iy = int(y);
                if (!picture.solid(ix - 1, iy) || !picture.solid(ix + 1, iy) || !picture.solid(ix, iy - 1) ||
                    !picture.solid(ix, iy + 1)) {
                    rim[picture.colour(x, y)]++;
                    rimPixels++;
                }
            }
        }
    }
    std::pair<Colour, u32> commonest(const std::map<Colour, u32>& counts) const {
        std::pair<Colour, u32> best{0, 0};
        for (const auto& entry : counts)
            if (entry.second > best.second)
                best = entry;
        return best;
    }
};

// Each demo enemy's record and the picture named by its portrait.
struct Enemy {
    std::string record;
    std::string portrait;
    Picture picture;
};

std::vector<Enemy> demoEnemies() {
    std::vector<Enemy> enemies;
    for (const std::string& entry : folderEntries(gameFolder())) {
        if (entry.compare(0, 5, "Enemy") != 0 || entry.size() < 12 || entry.compare(entry.size() - 6, 6, ".plist") != 0)
            continue;
        Enemy enemy;
        enemy.record = entry;
        KFDictionary* record = dictionaryWithPropertyListFile(KFString((gameFolder() + "/" + entry).c_str()), false);
        if (KFObject* portrait = record ? record->objectForKey("portrait") : nullptr)
            enemy.portrait = portrait->description().cString();
        if (record)
            record->release();
        enemy.picture.read(gameFolder() + "/Enemy" + enemy.portrait + ".png");
        enemies.push_back(enemy);
    }
    return enemies;
}

// The colour round the party's figures: the commonest on the rim of the hero's sheet.
Colour partyOutline() {
    Picture hero;
    if (!hero.read(gameFolder() + "/Harlo.png"))
        return 0xffffffff;
    Silhouette figures(hero);
    return figures.commonest(figures.rim).first;
}

const char* const kBoss = "LanternWraith";

} // namespace

TEST(BattlePicturesTest, EveryEnemyIsAnOutlinedFigureInSeveralShades) {
    std::vector<Enemy> enemies = demoEnemies();
    ASSERT_GE(enemies.size(), 5u);
    Colour outline = partyOutline();
    for (const Enemy& enemy : enemies) {
        SCOPED_TRACE(enemy.record + " -> Enemy" + enemy.portrait + ".png");
        ASSERT_GT(enemy.picture.width, 0u);
        Silhouette figure(enemy.picture);
        u32 box = enemy.picture.width * enemy.picture.height;
        // Hard-edged pixels: a figure, neither a smudge nor an empty box nor a filled card.
        EXPECT_EQ(figure.partial, 0u);
        EXPECT_GT(figure.solid * 100, box * 35);
        EXPECT_LT(figure.solid * 100, box * 90);
        // Its own colours in shades and details, no single colour taking most of it.
        EXPECT_GE(figure.colours.size(), 5u);
        EXPECT_LT(figure.commonest(figure.colours).second * 100, figure.solid * 60);
        // The rim: nearly all in one dark colour, the party's own outline.
        std::pair<Colour, u32> rim = figure.commonest(figure.rim);
        EXPECT_EQ(rim.first, outline);
        EXPECT_LT(brightest(rim.first), 64);
        EXPECT_GT(rim.second * 100, figure.rimPixels * 90);
    }
}

TEST(BattlePicturesTest, TheBossIsTheLargestEnemy) {
    std::vector<Enemy> enemies = demoEnemies();
    auto boss = std::find_if(enemies.begin(), enemies.end(), [](const Enemy& e) { return e.portrait == kBoss; });
    ASSERT_NE(boss, enemies.end());
    u32 bossFigure = Silhouette(boss->picture).solid;
    for (const Enemy& enemy : enemies) {
        if (&enemy == &*boss)
            continue;
        SCOPED_TRACE(enemy.portrait);
        EXPECT_GT(bossFigure, Silhouette(enemy.picture).solid);
        EXPECT_GE(boss->picture.height, enemy.picture.height);
        EXPECT_GT(boss->picture.width * boss->picture.height, enemy.picture.width * enemy.picture.height);
    }
}

TEST(BattlePicturesTest, EveryBattleBackgroundIsALandscapeAcrossTheScreen) {
    u32 read = 0;
    for (const std::string& entry : folderEntries(gameFolder())) {
        if (entry.compare(0, 17, "BattleBackground_") != 0)
            continue;
        SCOPED_TRACE(entry);
        Picture picture;
        ASSERT_TRUE(picture.read(gameFolder() + "/" + entry));
        read++;
        EXPECT_EQ(picture.width, 240u);
        EXPECT_EQ(picture.height, 160u);
        // A gradient has one colour a row; a landscape has shapes across most of its rows.
        u32 varied = 0, seeThrough = 0;
        std::map<Colour, u32> colours;
        for (u32 y = 0; y < picture.height; y++) {
            bool differs = false;
            for (u32 x = 0; x < picture.width; x++) {
                seeThrough += picture.alpha(x, y) != 255 ? 1 : 0;
                colours[picture.colour(x, y)]++;
                differs = differs || picture.colour(x, y) != picture.colour(0, y);
            }
            varied += differs ? 1 : 0;
        }
        EXPECT_EQ(seeThrough, 0u);
        EXPECT_GT(varied * 4, picture.height * 3);
        EXPECT_GE(colours.size(), 12u);
    }
    EXPECT_GE(read, 2u);
}

// Where the battle happens shows: the cavern is dark rock where the road is sunlit grass, in
// the band behind the enemies and across most of the picture.
TEST(BattlePicturesTest, TheCavernsBattlesAreDarkerThanTheRoads) {
    Picture road, cave;
    ASSERT_TRUE(road.read(gameFolder() + "/BattleBackground_Grass.png"));
    ASSERT_TRUE(cave.read(gameFolder() + "/BattleBackground_Cave.png"));
    ASSERT_EQ(road.rgba.size(), cave.rgba.size());
    u64 roadLight = 0, caveLight = 0;
    u32 different = 0;
    for (u32 y = 0; y < 64; y++) {
        for (u32 x = 0; x < road.width; x++) {
            roadLight += brightness(road.colour(x, y));
            caveLight += brightness(cave.colour(x, y));
            different += road.colour(x, y) != cave.colour(x, y) ? 1 : 0;
        }
    }
    EXPECT_LT(caveLight * 2, roadLight);
    EXPECT_GT(different * 10, road.width * 64 * 9);
}
