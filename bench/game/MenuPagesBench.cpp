// Frames of the menus whose lists scroll inside clipping boxes, over the village with chapter 1's
// party: the status menu's options page (a scrolling column of sliders and switches), the
// shop's sell list (the party's items in a table) and the warp spell's list of towns. Measured:
// time, draw calls, texture binds and program switches per frame; CTest holds the draws to the
// other screens' bound (bench/CMakeLists.txt).
#include <benchmark/benchmark.h>

#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "game/GameBenchScope.h"
#include "game/GameBenchSupport.h"
#include "game/VillageBenchGame.h"
#include "game/flow/PlayerMovement.h"
#include "game/flow/ScriptHandler.h"
#include "game/menus/OptionsViewController.h"
#include "game/menus/ShopOverlayViewController.h"
#include "game/menus/StatusOverlayViewController.h"
#include "game/menus/WarpOverlayViewController.h"
#include "game/rules/Inventory.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"
#include "game/world/Map.h"
#include "ui/KUButton.h"

namespace {

// Chapter 1's starting party, with a few items to sell, as the shared one.
void startMenuPagesParty() {
    Party* party = new Party();
    Party::setSharedParty(party);
    party->release();
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(KFString("DefaultSaves.plist"));
    if (KFDictionary* saves = dictionaryWithPropertyListFile(path, false)) {
        if (auto* chapter = dynamic_cast<KFDictionary*>(saves->objectForKey("Harlo1")))
            party->restoreState(dynamic_cast<KFDictionary*>(chapter->objectForKey("party")));
        saves->release();
    }
    for (const char* key : {"potion", "ether", "sword", "shield", "helmet", "hiPotion"}) {
        if (Item* item = ItemLibrary::sharedLibrary()->itemForKey(KFString(key)))
            party->inventory()->addItem(item);
    }
}

bool openVillageForMenuPages(benchmark::State& state, const GameBenchScope& scope, VillageGame& village) {
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return false;
    }
    setGameBenchScreenProjection(float(kWidth), float(kHeight));
    if (!village.open()) {
        state.SkipWithError("the village did not open");
        return false;
    }
    startMenuPagesParty();
    return true;
}

void endMenuPages(VillageGame& village) {
    village.secondary->dismissAllViewControllers(false);
    Party::setSharedParty(nullptr);
}

void OptionsPageFrameInTheVillage(benchmark::State& state) {
    GameBenchScope scope;
    VillageGame village;
    if (!openVillageForMenuPages(state, scope, village))
        return;
    village.game->movement()->showStatusMenu();
    auto* menu = dynamic_cast<StatusOverlayViewController*>(village.secondary->topChildViewController());
    if (!menu || !menu->openOptions()) {
        state.SkipWithError("the options page did not open");
        endMenuPages(village);
        return;
    }
    measureVillageFrames(state, village, [&village] { village.frame(); });
    endMenuPages(village);
}

void ShopSellListFrameInTheVillage(benchmark::State& state) {
    GameBenchScope scope;
    VillageGame village;
    if (!openVillageForMenuPages(state, scope, village))
        return;
    village.game->mapActors()->map()->scriptHandler()->runScript(
        KFString("showShop('potion', 'sword', 'warpFeather', 'hiPotion', 'ether', 'shield', 'helmet')"), nullptr);
    auto* shop = dynamic_cast<ShopOverlayViewController*>(village.secondary->topChildViewController());
    auto* sell = shop ? dynamic_cast<KUButton*>(shop->view()->viewWithObjectID("sellItemsButton")) : nullptr;
    if (sell)
        sell->sendActionsForControlEvents(KUControlEventPerformAction);
    if (!shop || !shop->isShowingSellList()) {
        state.SkipWithError("the shop's sell list did not open");
        endMenuPages(village);
        return;
    }
    measureVillageFrames(state, village, [&village] { village.frame(); });
    endMenuPages(village);
}

// Every town visited, so that the list holds each of them; the flags are put back as they were
// after, so that the benchmarks after this one find the game's variables as they would alone.
class AllTownsVisited {
public:
    AllTownsVisited() {
        GameVariables* variables = GameVariables::sharedGameVariables();
        for (u32 i = 0; i < WarpOverlayViewController::kTownCount; i++) {
            KFString key = KFString::stringWithFormat("visited%s", WarpOverlayViewController::townKey(i));
            mBefore[i] = variables->variableForKey(key);
            if (mBefore[i])
                mBefore[i]->retain();
            KFNumber* visited = new KFNumber(true);
            variables->setVariableForKey(visited, key);
            visited->release();
        }
    }
    ~AllTownsVisited() {
        GameVariables* variables = GameVariables::sharedGameVariables();
        for (u32 i = 0; i < WarpOverlayViewController::kTownCount; i++) {
            KFString key = KFString::stringWithFormat("visited%s", WarpOverlayViewController::townKey(i));
            if (mBefore[i]) {
                variables->setVariableForKey(mBefore[i], key);
                mBefore[i]->release();
            } else {
                variables->removeVariableForKey(key);
            }
        }
    }
    AllTownsVisited(const AllTownsVisited&) = delete;
    AllTownsVisited& operator=(const AllTownsVisited&) = delete;

private:
    KFObject* mBefore[WarpOverlayViewController::kTownCount] = {};
};

void WarpListFrameInTheVillage(benchmark::State& state) {
    GameBenchScope scope;
    VillageGame village;
    if (!openVillageForMenuPages(state, scope, village))
        return;
    AllTownsVisited visited;
    WarpOverlayViewController* warp = new WarpOverlayViewController();
    village.secondary->presentViewController(warp, false);
    bool shown = warp->parentViewController() == village.secondary;
    warp->release();
    if (!shown) {
        state.SkipWithError("the warp list did not open");
        endMenuPages(village);
        return;
    }
    measureVillageFrames(state, village, [&village] { village.frame(); });
    endMenuPages(village);
}

} // namespace

BENCHMARK(OptionsPageFrameInTheVillage)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShopSellListFrameInTheVillage)->Unit(benchmark::kMicrosecond);
BENCHMARK(WarpListFrameInTheVillage)->Unit(benchmark::kMicrosecond);
