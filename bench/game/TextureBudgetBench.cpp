// What the pictures of the game cost under its texture budget (4 MiB, as the game sets it) along
// a stretch of play: the village with the party walking; then five seconds with the village
// covered (stepped, not drawn, as under a battle) while a picture is made every ninth pass, as a
// message revealed letter by letter makes its text; the village drawn again; the world map
// opened from it; the village and the world map again. Each map is shown for three seconds of
// frames at 1/60 s, the textures' clock stepped with the frames. Counted along the whole
// stretch (one iteration): the picture files read again (`repeated_decodes`: a picture whose
// pixels the process had read already), and the pictures sent to the device again with the pixels
// they had been sent with (`repeated_uploads`, KGPictureUploads). How many files are read and
// sent at all follows what earlier benchmarks left loaded (a picture still held is neither), so
// that is not reported.
#include <benchmark/benchmark.h>

#include <cstdio>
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
#include "graphics/KGPictureUploads.h"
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

// Which pictures went up again unchanged, for whoever reads a bound that failed.
void reportRepeatedUploads(KGPictureUploads* uploads) {
    for (const std::string& file : uploads->repeatedFiles())
        fprintf(stderr, "uploaded again with the pixels it had: %s\n", file.c_str());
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

    // Opens the map and shows it for its frames after its transition.
    bool open(const char* name, const char* entrance) {
        if (!openUntilShown(name, entrance))
            return false;
        for (int i = 1; i < kFramesShown; i++)
            frame();
        return true;
    }

    // Opens the map and runs the frames of its opening: until its transition has ended and the
    // map is drawn once.
    bool openUntilShown(const char* name, const char* entrance) {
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

// The game's frame and budget, the textures' clock stepped; false, with the benchmark skipped,
// without a context to draw in.
bool underTheGameBudget(benchmark::State& state, GameBenchScope& scope) {
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return false;
    }
    setGameBenchScreenProjection(float(kBudgetFrameWidth), float(kBudgetFrameHeight));
    KGTexture::setMemoryLimit(kGameTextureBudget);
    KGTexture::setClock(steppedClock);
    return true;
}

} // namespace

static void PicturesReadAlongTheVillageAndTheWorldMap(benchmark::State& state) {
    GameBenchScope scope;
    if (!underTheGameBudget(state, scope))
        return;
    gDecodes = 0;
    gPictures.clear();
    KGImageDecoder::setFileObserver(countDecode);
    KGPictureUploads* uploads = KGPictureUploads::sharedUploads();
    uploads->start();
    bool played = true;
    for (auto _ : state) {
        Stretch stretch;
        played = stretch.start() && stretch.cover(300) && stretch.open("WorldMap.ktilemap", "village") &&
                 stretch.open("DerwentVillage", nullptr) && stretch.open("WorldMap.ktilemap", "village");
    }
    KGImageDecoder::setFileObserver(nullptr);
    KGTexture::setClock(nullptr);
    uploads->stop();
    if (!played) {
        state.SkipWithError("a map did not open");
        return;
    }
    state.counters["repeated_decodes"] = double(gDecodes - gPictures.size());
    state.counters["repeated_uploads"] = double(uploads->repeatedUploadCount());
    reportRepeatedUploads(uploads);
}
BENCHMARK(PicturesReadAlongTheVillageAndTheWorldMap)->Iterations(1)->Unit(benchmark::kMillisecond);

// The world map opened from the village as the road first comes to it, and again after the village
// was shown and covered for five seconds (the world map's pictures not drawn meanwhile): the
// pictures sent to the device with the pixels they had last been sent with (`repeated_uploads`),
// counted from each opening to its first frame drawn, against every picture uploaded since the
// first opening began.
static void PicturesUploadedAsTheWorldMapOpens(benchmark::State& state) {
    GameBenchScope scope;
    if (!underTheGameBudget(state, scope))
        return;
    KGPictureUploads* uploads = KGPictureUploads::sharedUploads();
    u32 repeated = 0;
    bool played = true;
    for (auto _ : state) {
        Stretch stretch;
        played = stretch.start();
        uploads->start();
        for (int opening = 0; opening < 2 && played; opening++) {
            if (opening > 0)
                played = stretch.open("DerwentVillage", nullptr) && stretch.cover(300);
            u32 before = uploads->repeatedUploadCount();
            played = played && stretch.openUntilShown("WorldMap.ktilemap", "village");
            repeated += uploads->repeatedUploadCount() - before;
        }
        uploads->stop();
    }
    KGTexture::setClock(nullptr);
    if (!played) {
        state.SkipWithError("a map did not open");
        return;
    }
    state.counters["repeated_uploads"] = double(repeated);
    reportRepeatedUploads(uploads);
}
BENCHMARK(PicturesUploadedAsTheWorldMapOpens)->Iterations(1)->Unit(benchmark::kMillisecond);
