// A text box over the village at the game's 240 × 160: the layered map view of the world
// with the village's tile map (the game view controller's own frame is measured apart), and
// a box presented over it revealing a page of 200 letters, at the
// default 0.05 s a letter and at 0.001 s. A frame is the controller's update (which steps the
// box), the view tree's update (the label reveals what is due) and the draw. Measured: time,
// texture uploads and draw calls per frame, and the engine's heap allocations per frame while
// the letters appear. Each page shows again (outside the timing) once it is whole.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/KFEnvironment.h"
#include "game/GameBenchScope.h"
#include "game/GameBenchSupport.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapViewController.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "render/KCTexture.h"
#include "support/AllocationCount.h"
#include "ui/KULabel.h"
#include "ui/KUView.h"

namespace {

const float kStep = 1.0f / 60.0f;

// The village's tile sets are measured through textures: the scope's context comes first.
bool textboxReady(const GameBenchScope& scope) {
    if (!scope.hasContext())
        return false;
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    environment->addSearchPath(KVX_SOURCE_DIR "/resources");
    environment->addSearchPath(KVX_SOURCE_DIR "/tests/fixtures/world");
    TileMap* probe = new TileMap(KFString("DerwentVillage.ktilemap"));
    bool loaded = probe->layerCount() > 0;
    probe->release();
    return loaded;
}

std::string pageOf200Letters() {
    std::string page;
    const char* words = "The lantern flickers in the old cave while the wind sings. ";
    while (page.size() < 200)
        page += words;
    return page.substr(0, 200);
}

void textboxFrame(benchmark::State& state, float letterDuration) {
    GameBenchScope scope;
    if (!textboxReady(scope)) {
        state.SkipWithError("no drawing context or no village");
        return;
    }
    setRenderWidth(240);
    setRenderHeight(160);
    // The frame's own place in the window, not what the benchmark before left: a picture the
    // scroll view's box cuts merges or not by where it lands on the window's pixels.
    setGameBenchScreenProjection(240, 160);
    TileMapViewController* game = new TileMapViewController(KFString("MapScreen.kinterface"));
    game->view()->setSize(240, 160);
    game->setPresentationView(game->view());
    TileMap* village = new TileMap(KFString("DerwentVillage.ktilemap"));
    game->setTileMap(village);
    village->release();
    TextboxOverlayViewController* box = new TextboxOverlayViewController();
    box->setLetterDuration(letterDuration);
    game->presentViewController(box, false);
    box->release();
    KFString page(pageOf200Letters().c_str());
    box->addText(page);
    KULabel* label = box->textboxLabel();
    auto frame = [&] {
        game->update(kStep);
        game->view()->update(kStep);
        clearBuffers(1 | 2 | 4);
        game->view()->draw();
    };
    // Warm up: textures upload, the page shows once whole.
    for (int i = 0; i < 30; i++)
        frame();
    u64 restarted = 0;
    auto restart = [&] {
        u64 before = benchEngineAllocationCount();
        label->setLetterDuration(letterDuration);
        restarted += benchEngineAllocationCount() - before;
    };
    restart();
    u64 before = benchEngineAllocationCount();
    kcglResetCallCounts();
    u64 frames = 0;
    for (auto _ : state) {
        if (letterDuration > 0.0f && label->isRevealComplete()) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        frame();
        frames++;
    }
    u64 allocations = benchEngineAllocationCount() - before - restarted;
    double n = frames ? double(frames) : 1.0;
    state.counters["uploads"] = kcglUploadCallCount() / n;
    state.counters["draws"] = kcglDrawCallCount() / n;
    state.counters["allocations"] = double(allocations) / n;
    game->dismissAllViewControllers(false);
    game->release();
}

void TextboxRevealAtDefaultLetterDuration(benchmark::State& state) {
    textboxFrame(state, 0.05f);
}

void TextboxRevealAtOneMillisecondALetter(benchmark::State& state) {
    textboxFrame(state, 0.001f);
}

// The page whole at once: what the box costs without the reveal.
void TextboxWholePage(benchmark::State& state) {
    textboxFrame(state, 0.0f);
}

} // namespace

BENCHMARK(TextboxWholePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(TextboxRevealAtDefaultLetterDuration)->Unit(benchmark::kMicrosecond);
BENCHMARK(TextboxRevealAtOneMillisecondALetter)->Unit(benchmark::kMicrosecond);
