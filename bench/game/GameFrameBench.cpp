// An idle frame of the game at 240 × 160: the game view controller of the real interface on
// the village, opened as a map opens, the player standing at its entrance with the camera
// following, nobody moving, and the second screen's transparent layer over it as the game
// application lays it over the main window. A frame is one step of the controller (roof,
// actors, camera, mini map, sprite order) and of the second screen, the view trees' update and
// their draw, in a 240 × 160 corner of the program's one context. Measured: time, draw calls
// and the engine's heap allocations per frame, which must be none once the frame is steady.
#include <benchmark/benchmark.h>

#include "game/GameBenchScope.h"
#include "game/GameBenchSupport.h"
#include "game/VillageBenchGame.h"
#include "game/flow/GameViewController.h"
#include "render/KCGL.h"
#include "support/AllocationCount.h"
#include "ui/KUView.h"

namespace {

// The whole frame, or only the controller's step (no view update or draw).
void idleVillage(benchmark::State& state, bool wholeFrame) {
    GameBenchScope scope;
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    setGameBenchScreenProjection(float(kWidth), float(kHeight));
    VillageGame village;
    if (!village.open()) {
        state.SkipWithError("the village did not open");
        return;
    }
    measureVillageFrames(state, village, [&village, wholeFrame] {
        if (wholeFrame)
            village.frame();
        else
            village.game->update(kStep);
    });
}

void IdleGameFrameInTheVillage(benchmark::State& state) {
    idleVillage(state, true);
}

void IdleGameStepInTheVillage(benchmark::State& state) {
    idleVillage(state, false);
}

} // namespace

BENCHMARK(IdleGameFrameInTheVillage)->Unit(benchmark::kMicrosecond);
BENCHMARK(IdleGameStepInTheVillage)->Unit(benchmark::kMicrosecond);
