// A frame of the game with the status menu open over the village: the menu on the second
// screen as the "menu" key opens it, its party panel (two members with their walking sprites),
// gold and play time. Measured: time, draw calls and the engine's heap allocations per frame;
// the play time label is written only when its seconds change, once in sixty frames.
#include <benchmark/benchmark.h>

#include "game/GameBenchSupport.h"
#include "game/VillageBenchGame.h"
#include "game/menus/StatusOverlayViewController.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"

namespace {

// Chapter 1's starting party as the shared one.
void startChapterOneParty() {
    Party* party = new Party();
    Party::setSharedParty(party);
    party->release();
    GameVariables::sharedGameVariables()->setStory(KFString("Harlo1"));
    KFDictionary* save = GameVariables::sharedGameVariables()->defaultSaveForStory();
    if (save)
        party->restoreState(dynamic_cast<KFDictionary*>(save->objectForKey("party")));
}

void StatusMenuFrameInTheVillage(benchmark::State& state) {
    if (!makeGameBenchContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    setGameBenchScreenProjection(float(kWidth), float(kHeight));
    startChapterOneParty();
    VillageGame village;
    if (!village.open()) {
        state.SkipWithError("the village did not open");
        return;
    }
    village.game->showStatusMenu();
    if (!dynamic_cast<StatusOverlayViewController*>(village.secondary->topChildViewController())) {
        state.SkipWithError("the menu did not open");
        return;
    }
    measureVillageFrames(state, village, [&village] { village.frame(); });
    village.secondary->dismissAllViewControllers(false);
    Party::setSharedParty(nullptr);
}

} // namespace

BENCHMARK(StatusMenuFrameInTheVillage)->Unit(benchmark::kMicrosecond);
