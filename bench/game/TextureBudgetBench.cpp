// What the pictures of the game cost under its texture budget (4 MiB, as the game sets it) along
// a stretch of play: the village with the party walking; then five seconds with the village
// covered (stepped, not drawn, as under a battle) while a picture is made every ninth pass, as a
// message revealed letter by letter makes its text; the village drawn again; the world map
// opened from it; the village and the world map again. Each map is shown for three seconds of
// frames at 1/60 s, the textures' clock stepped with the frames. Counted along the whole
// stretch (one iteration): the picture files read again (`repeated_decodes`: a picture whose
// pixels the process had read already). How many files are read at all, and the uploads, follow
// what earlier benchmarks left loaded (a picture still held is not read), so they are not
// reported.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "foundation/KFDictionary.h"
#include "game/GameBenchScope.h"
#include "game/GameBenchSupport.h"
#include "game/WalkingPartyBench.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/SecondaryViewController.h"
#include "game/world/Map.h"
#include "graphics/KGImageDecoder.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"

namespace {

const int kBudgetFrameWidth = 240;
const int kBudgetFrameHeight = 160;
const u32 kGameTextureBudget = 4 * 1024 * 1024;
const int kFramesShown = 180;

double gClock = 1000.0;
double steppedClock() {
    return gClock;
}

// Told on whichever thread decodes: the read-ahead's worker decodes too.
std::mutex gDecodesLock;
u64 gDecodes = 0;
std::set<std::string> gPictures;
void countDecode(const KFString& path) {
    std::lock_guard<std::mutex> guard(gDecodesLock);
    gDecodes++;
    gPictures.insert(path.cString());
}

struct Stretch {
    GameViewController* game = nullptr;
    SecondaryViewController* secondary = nullptr;
    walkingbench::SquareWalk walk{2};

    bool start() {
        secondary = SecondaryViewController::sharedController(true);
        secondary->view()->setOrigin(0, 0);
        secondary->view()->setSize(kBudgetFrameWidth, kBudgetFrameHeight);
        secondary->view()->setBackgroundColor(0, 0, 0, 0);
        KFDictionary save;
        save.setStringForKey(KFString("DerwentVillage"), KFString("map"));
        game = new GameViewController(KFString("Game"), &save, true, true);
        game->view();
        game->viewWillAppear(false);
        walkingbench::addParty();
        return open("DerwentVillage", nullptr);
    }

    // Opens the map and shows it until its transition has ended and the frames have run.
    bool open(const char* name, const char* entrance) {
        Map* map = new Map(KFString(name));
        if (entrance) {
            game->opening()->openMap(map, KFString(entrance),
                                     KFMakeVector3(MapTransitionsHost::kNoLocation,
                                                   MapTransitionsHost::kNoLocation,
                                                   MapTransitionsHost::kNoLocation));
        } else {
            game->opening()->openMap(map);
        }
        map->release();
        if (!game->mapActors()->map() || game->mapActors()->map()->width() == 0)
            return false;
        for (int i = 0; i < 600 && game->transitions()->transition(); i++)
            frame();
        for (int i = 0; i < kFramesShown; i++)
            frame();
        return !game->transitions()->transition();
    }

    void frame() {
        walk.step(game);
        walkingbench::frame(game, secondary);
        gClock += double(walkingbench::kStep);
    }

    // The map stepped under something that covers it; each new picture goes to the budget.
    bool cover(int passes) {
        static u32 pixels[16 * 16];
        for (int i = 0; i < passes; i++) {
            game->update(walkingbench::kStep);
            secondary->update(walkingbench::kStep);
            game->view()->update(walkingbench::kStep);
            secondary->view()->update(walkingbench::kStep);
            if (i % 9 == 0) {
                pixels[i % 256] = u32(i);
                KGTexture* message = KGTexture::textureWithPixels(pixels, 16, 16, 1.0f);
                message->bind();
                message->release();
            }
            finishPendingDraws();
            gClock += double(walkingbench::kStep);
        }
        for (int i = 0; i < kFramesShown; i++)
            frame();
        return true;
    }

    ~Stretch() {
        if (!game)
            return;
        game->mapActors()->removeAllActors();
        game->viewDidDisappear(false);
        game->release();
    }
};

} // namespace

static void PicturesReadAlongTheVillageAndTheWorldMap(benchmark::State& state) {
    GameBenchScope scope;
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    setGameBenchScreenProjection(float(kBudgetFrameWidth), float(kBudgetFrameHeight));
    KGTexture::setMemoryLimit(kGameTextureBudget);
    KGTexture::setClock(steppedClock);
    gDecodes = 0;
    gPictures.clear();
    KGImageDecoder::setFileObserver(countDecode);
    bool played = true;
    for (auto _ : state) {
        Stretch stretch;
        played = stretch.start() && stretch.cover(300) && stretch.open("WorldMap.ktilemap", "village") &&
                 stretch.open("DerwentVillage", nullptr) && stretch.open("WorldMap.ktilemap", "village");
    }
    KGImageDecoder::setFileObserver(nullptr);
    KGTexture::setClock(nullptr);
    if (!played) {
        state.SkipWithError("a map did not open");
        return;
    }
    state.counters["repeated_decodes"] = double(gDecodes - gPictures.size());
}
BENCHMARK(PicturesReadAlongTheVillageAndTheWorldMap)->Iterations(1)->Unit(benchmark::kMillisecond);
