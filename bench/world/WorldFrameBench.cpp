// One whole frame of the world at the game's 240 × 160, shown twice the size in a 480 × 320
// picture as the game's window shows it: the world's map screen with its camera
// (WorldBenchScreen, the host the world's objects ask instead of the game screen) over a map
// of five tile layers (one per layer view) of 16 × 16 tiles, with an animated tile set (the
// town's flickering tile) and a scrolling one, twenty actors whose sprites animate, the camera
// panning a pixel a frame to and fro across them, and the rain effect over it all. A frame is
// the main loop's clearing, the screen's update (which moves the camera and scrolls the layer
// views), the view tree's update and its draw. Measured: time, draw calls and heap allocations
// per frame, standing and while the twenty actors walk looping paths; and, after the measured
// frames, how many of the actors the last picture shows ("actors_seen": the picture changes when
// that actor alone is hidden), so that a camera looking elsewhere or an overlay covering them
// cannot go unnoticed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/EffectViewController.h"
#include "game/world/Map.h"
#include "game/world/Sprite.h"
#include "game/world/TileMap.h"
#include "render/KCGL.h"
#include "render/KCTexture.h"
#include "ui/KUScreen.h"
#include "ui/KUView.h"
#include "ui/KUWindow.h"
#include "world/WorldBenchScreen.h"
#include "world/WorldBenchSupport.h"

namespace {

const u32 kMapSide = 64;
const float kViewWidth = 240;
const float kViewHeight = 160;
const u32 kPictureWidth = 480;
const u32 kPictureHeight = 320;
// Five columns of four actors on every other tile, so that a walk of one tile crosses nobody;
// with their sprites (16 × 24, 16 above the tile's centre) and their walks they keep within a
// block of map pixels smaller than the view.
const u32 kActorCount = 20;
const u32 kActorColumns = 5;
const float kFirstActorTileX = 10;
const float kFirstActorTileY = 8;
const float kActorSpacing = 2;
// The camera's centre pans between these and back, in map pixels: every actor stays in view
// (an actor may still stand under a roof tile, on screen but not seen).
const float kPanLeft = 200;
const float kPanRight = 280;
const float kPanY = 184;
const char* const kLayerNames[] = {"background", "underwater", "ground", "overlay", "roof"};
// The town set from 1 (its tile 15, gid 15, flickers); the scrolling strip after its 24 tiles.
const u16 kAnimatedGid = 15;
const u16 kStripFirstGid = 25;

bool worldReady() {
    static bool ready = [] {
        KCTexture::setFactoryHook(nullptr);
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->addSearchPath(KVX_SOURCE_DIR "/resources");
        environment->addSearchPath(KVX_SOURCE_DIR "/tests/fixtures/world");
        return makeWorldBenchContext(int(kPictureWidth), int(kPictureHeight));
    }();
    return ready;
}

KFDictionary* tileSetEntry(const char* name, int firstGid, const char* image, int width, int height) {
    KFDictionary* entry = new KFDictionary();
    entry->setStringForKey(name, "name");
    entry->setIntForKey(firstGid, "firstGID");
    entry->setIntForKey(16, "tileWidth");
    entry->setIntForKey(16, "tileHeight");
    KFDictionary* source = new KFDictionary();
    source->setStringForKey(image, "source");
    source->setIntForKey(width, "width");
    source->setIntForKey(height, "height");
    entry->setObjectForKey(source, "image");
    source->release();
    return entry;
}

// Layer i: the background of scrolling water, then town tiles with the flickering tile
// sprinkled in, the upper layers sparser.
std::string layerCells(u32 layer) {
    std::string bytes;
    for (u32 y = 0; y < kMapSide; y++) {
        for (u32 x = 0; x < kMapSide; x++) {
            u32 cell = x + y * kMapSide;
            u16 gid = 0;
            if (layer == 0)
                gid = u16(kStripFirstGid + cell % 4);
            else if (layer == 2)
                gid = cell % 7 == 0 ? kAnimatedGid : u16(1 + cell % 12);
            else if ((cell + layer) % (layer + 2) == 0)
                gid = u16(1 + (cell + layer) % 24);
            bytes.push_back(char(gid & 0xFF));
            bytes.push_back(char(gid >> 8));
        }
    }
    return bytes;
}

// The map written as a ".ktilemap" into a temporary folder and read back.
Map* makeMap() {
    KFArray* layers = new KFArray();
    for (u32 i = 0; i < 5; i++) {
        KFDictionary* layer = new KFDictionary();
        layer->setStringForKey(kLayerNames[i], "name");
        layer->setIntForKey(int(kMapSide), "width");
        layer->setIntForKey(int(kMapSide), "height");
        std::string bytes = layerCells(i);
        KFData* data = new KFData(bytes.data(), u32(bytes.size()));
        layer->setObjectForKey(data, "data");
        data->release();
        layers->addObject(layer);
        layer->release();
    }
    KFArray* sets = new KFArray();
    KFDictionary* town = tileSetEntry("Town", 1, "Town.png", 128, 48);
    KFDictionary* strip = tileSetEntry("Strip", kStripFirstGid, "scroll64x16.png", 64, 16);
    sets->addObject(town);
    sets->addObject(strip);
    town->release();
    strip->release();
    KFDictionary* tileMap = new KFDictionary();
    tileMap->setIntForKey(int(kMapSide), "mapWidth");
    tileMap->setIntForKey(int(kMapSide), "mapHeight");
    tileMap->setIntForKey(16, "tileWidth");
    tileMap->setIntForKey(16, "tileHeight");
    tileMap->setObjectForKey(sets, "tileSets");
    tileMap->setObjectForKey(layers, "tileLayers");
    sets->release();
    layers->release();
    KFDictionary* description = new KFDictionary();
    description->setObjectForKey(tileMap, "tileMap");
    tileMap->release();
    KFDictionary* properties = new KFDictionary();
    description->setObjectForKey(properties, "map");
    properties->release();

    char folder[] = "/tmp/kvx-bench-XXXXXX";
    Map* map = nullptr;
    if (mkdtemp(folder)) {
        std::string path = std::string(folder) + "/Frame.ktilemap";
        if (description->writeToFile(KFString(path.c_str()), 2))
            map = new Map(KFString(path.c_str()));
        unlink(path.c_str());
        rmdir(folder);
    }
    description->release();
    return map;
}

struct World {
    Map* map = nullptr;
    WorldBenchScreen* screen = nullptr;
    EffectViewController* rain = nullptr;
    std::vector<Actor*> actors;
    float x = kPanLeft;
    float pan = 1;

    bool make(bool walking) {
        map = makeMap();
        if (!map)
            return false;
        screen = new WorldBenchScreen(KFString(KVX_SOURCE_DIR "/tests/fixtures/world/MapScreen.kinterface"));
        screen->view();
        screen->viewWillAppear(false);
        screen->setTileMap(map->tileMap());
        screen->camera()->setMap(map);
        for (u32 i = 0; i < kActorCount; i++) {
            Actor* actor = new Actor(KFString("Harlo"));
            actor->setMap(map);
            actor->setLocation(kFirstActorTileX + float(i % kActorColumns) * kActorSpacing,
                               kFirstActorTileY + float(i / kActorColumns) * kActorSpacing, 0);
            if (walking) {
                // A square of one tile a side, walked for ever. Not solid: a step the town's
                // walls refused would be spent in place, and the actors would drift off their
                // squares (and out of view) over a long run.
                actor->addPathNode(1, 0, 0, 16, 0, 0, nullptr);
                actor->addPathNode(0, 1, 0, 16, 0, 0, nullptr);
                actor->addPathNode(-1, 0, 0, 16, 0, 0, nullptr);
                actor->addPathNode(0, -1, 0, 16, 0, 0, nullptr);
                actor->setPathLoopCount(-1);
                actor->setSolid(false);
            }
            screen->addSprite(actor->sprite());
            actors.push_back(actor);
        }
        addRain();
        // The screen's 240 × 160 over the whole picture, as the window scales it by two.
        setWorldBenchScreenProjection(kViewWidth, kViewHeight);
        return true;
    }

    // The effect takes the main window's size, as in the game; lightning is drawn from rand.
    void addRain() {
        std::srand(1);
        KUWindow* window = new KUWindow(0, 0, 240, 160);
        screenNamed(KFString("mainScreen"))->addSubview(window);
        window->release();
        rain = EffectViewController::effectNamed(KFString("Rain"));
        removeAllScreens();
        if (rain)
            screen->view()->addSubview(rain);
    }

    void frame() {
        const float dt = 1.0f / 60;
        for (Actor* actor : actors)
            actor->update(dt);
        screen->camera()->moveToPosition(x, kPanY, 0, -1, false);
        x += pan;
        if (x >= kPanRight || x <= kPanLeft)
            pan = -pan;
        beginWorldBenchFrame(kPictureWidth, kPictureHeight);
        screen->update(dt);
        screen->sortSprites();
        screen->view()->update(dt);
        screen->view()->draw();
    }

    std::vector<u8> redrawnPicture() {
        beginWorldBenchFrame(kPictureWidth, kPictureHeight);
        screen->view()->draw();
        return worldBenchPicture(kPictureWidth, kPictureHeight);
    }

    // The actors the picture shows: drawn again without one of them, it changes. Nothing is
    // updated in between, so the picture with all of them repeats itself; if it did not, no
    // change would tell anything and none is counted.
    u32 actorsSeen() {
        std::vector<u8> all = redrawnPicture();
        u32 seen = 0;
        for (Actor* actor : actors) {
            actor->sprite()->setHidden(true);
            if (redrawnPicture() != all)
                seen++;
            actor->sprite()->setHidden(false);
        }
        return redrawnPicture() == all ? seen : 0;
    }

    ~World() {
        if (rain) {
            rain->removeFromSuperview();
            rain->release();
        }
        if (screen) {
            screen->removeAllSprites();
            screen->viewDidDisappear(false);
            screen->release();
        }
        for (Actor* actor : actors) {
            actor->setMap(nullptr);
            actor->release();
        }
        if (map)
            map->release();
    }
};

void worldFrame(benchmark::State& state, bool walking) {
    if (!worldReady()) {
        state.SkipWithError("no drawing context");
        return;
    }
    World world;
    if (!world.make(walking)) {
        state.SkipWithError("no map");
        return;
    }
    // Warm up: textures upload, caches fill, every facing's animation is met once.
    for (int i = 0; i < 300; i++)
        world.frame();
    u64 allocations = benchThreadEngineAllocationCount();
    kcglResetCallCounts();
    for (auto _ : state)
        world.frame();
    reportPerFrame(state, benchThreadEngineAllocationCount() - allocations,
           kcglCallCount(KCGLCallDrawArrays));
    state.counters["actors_seen"] = double(world.actorsSeen());
}

void WorldFrameActorsStanding(benchmark::State& state) {
    worldFrame(state, false);
}

void WorldFrameActorsWalking(benchmark::State& state) {
    worldFrame(state, true);
}

} // namespace

BENCHMARK(WorldFrameActorsStanding)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorldFrameActorsWalking)->Unit(benchmark::kMicrosecond);
