// A frame of the game with the status menu open over the village: the menu on the second
// screen as the "menu" key opens it, its party panel (two members with their walking sprites),
// gold and play time. Measured: time, draw calls and the engine's heap allocations per frame;
// the play time label is written only when its seconds change, once in sixty frames.
#include <benchmark/benchmark.h>

#include <string>

#include "game/GameBenchScope.h"
#include "game/GameBenchSupport.h"
#include "game/VillageBenchGame.h"
#include "game/flow/PlayerMovement.h"
#include "game/flow/ScriptHandler.h"
#include "game/menus/StatusOverlayViewController.h"
#include "game/world/Map.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"
#include "game/rules/Party.h"

namespace {

// Chapter 1's starting party (from the resource of starting saves) as the shared one.
void startChapterOneParty() {
    Party* party = new Party();
    Party::setSharedParty(party);
    party->release();
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(KFString("DefaultSaves.plist"));
    KFDictionary* saves = dictionaryWithPropertyListFile(path, false);
    if (!saves)
        return;
    if (auto* chapter = dynamic_cast<KFDictionary*>(saves->objectForKey("Harlo1")))
        party->restoreState(dynamic_cast<KFDictionary*>(chapter->objectForKey("party")));
    saves->release();
}

// The village opened with chapter 1's party (after the game has started: a new game begins
// with a party of its own); false, with the case skipped, when it cannot be.
bool openVillageWithParty(benchmark::State& state, const GameBenchScope& scope, VillageGame& village) {
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return false;
    }
    setGameBenchScreenProjection(float(kWidth), float(kHeight));
    if (!village.open()) {
        state.SkipWithError("the village did not open");
        return false;
    }
    startChapterOneParty();
    return true;
}

void StatusMenuFrameInTheVillage(benchmark::State& state) {
    GameBenchScope scope;
    VillageGame village;
    if (!openVillageWithParty(state, scope, village))
        return;
    if (!village.game->movement()->canShowStatusMenu()) {
        state.SkipWithError(Party::sharedParty() && Party::sharedParty()->activeCombatants().count() > 0
                                ? "no player to open the menu for"
                                : "chapter 1 has no party");
        return;
    }
    village.game->movement()->showStatusMenu();
    if (!dynamic_cast<StatusOverlayViewController*>(village.secondary->topChildViewController())) {
        state.SkipWithError("the menu did not open");
        return;
    }
    measureVillageFrames(state, village, [&village] { village.frame(); });
    village.secondary->dismissAllViewControllers(false);
    Party::setSharedParty(nullptr);
}

// A frame of the village with 1 to 8 shops held open one over another by the map script
// (showShop called again and again), the village shop's stock in each: a stacked shop should
// cost what it costs alone, not more with each one under it.
void ShopsStackedByAScriptInTheVillage(benchmark::State& state) {
    GameBenchScope scope;
    VillageGame village;
    if (!openVillageWithParty(state, scope, village))
        return;
    std::string code = "for i = 1, " + std::to_string(state.range(0)) +
                       " do showShop('potion', 'sword', 'warpFeather', 'hiPotion', 'ether', 'shield', 'helmet') end";
    village.game->mapActors()->map()->scriptHandler()->runScript(KFString(code.c_str()), nullptr);
    if (village.secondary->childViewControllers()->count() != u32(state.range(0))) {
        state.SkipWithError("the shops did not open");
        return;
    }
    measureVillageFrames(state, village, [&village] { village.frame(); });
    village.secondary->dismissAllViewControllers(false);
    Party::setSharedParty(nullptr);
}

} // namespace

BENCHMARK(StatusMenuFrameInTheVillage)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShopsStackedByAScriptInTheVillage)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);
