// What an idle shop frame costs at logical 240 × 160, scale 2: the buy list of 40 items
// with a weapon highlighted, so that the stats panel shows four party members' sprites
// walking, stepped by 1/60 s and drawn. CPU, draw calls and engine allocations per frame;
// an idle frame must allocate nothing. The same with 1 to 8 such shops held open one over
// another on one host (a script's showShop called again and again): a stacked shop should
// cost what it costs alone, not more with each one under it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFMatrix.h"
#include "foundation/KFPropertyList.h"
#include "game/GameBenchScope.h"
#include "game/GameBenchSupport.h"
#include "game/menus/ShopOverlayViewController.h"
#include "game/rules/Combatant.h"
#include "game/rules/Item.h"
#include "game/rules/Party.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "support/AllocationCount.h"
#include "ui/KUButton.h"
#include "ui/KUTableView.h"
#include "ui/KUViewController.h"

namespace {

const float kStep = 1.0f / 60.0f;
const int kItems = 40;
const char* const kMembers[] = {"Harlo", "Pelkins", "Tove", "Gull"};

KFDictionary* dictionaryFromJSON(const std::string& json) {
    KFData data(json.data(), (u32)json.size());
    return dictionaryWithPropertyListData(&data);
}

// Shown shops (one unless asked) selling 40 weapons every member can wield, the first
// highlighted in each.
class ShopFrame {
public:
    explicit ShopFrame(int shops = 1) : mHost(new GameBenchHost()) {
        KFEnvironment::sharedEnvironment()->addSearchPath(KVX_SOURCE_DIR "/resources");
        Party* party = new Party();
        for (const char* name : kMembers) {
            KFDictionary* state = dictionaryFromJSON(std::string("{\"name\": \"") + name +
                                                     "\", \"actor\": \"Harlo\", \"maximumHitPoints\": 40}");
            Combatant* member = new Combatant();
            member->restoreState(state);
            state->release();
            party->addCombatant(member, true);
            member->release();
        }
        party->setGold(1000);
        Party::setSharedParty(party);
        party->release();
        KFArray stock;
        for (int i = 0; i < kItems; i++) {
            KFDictionary* entry = dictionaryFromJSON(
                "{\"name\": \"Blade " + std::to_string(i) + "\", \"type\": \"weapon\", \"attackPower\": " +
                std::to_string(i) + ", \"buyPrice\": " + std::to_string(10 * i) +
                ", \"equippableBy\": [\"Harlo\", \"Pelkins\", \"Tove\", \"Gull\"]}");
            Item* item = new Item(KFString::stringWithFormat("blade%d", i), entry);
            entry->release();
            stock.addObject(item);
            item->release();
        }
        mHost->view();
        mHost->setPresentationView(mHost->view());
        for (int i = 0; i < shops; i++) {
            ShopOverlayViewController* shop = new ShopOverlayViewController();
            shop->setItems(stock);
            mHost->presentViewController(shop, false);
            static_cast<KUButton*>(shop->view()->viewWithObjectID("buyItemsButton"))
                ->sendActionsForControlEvents(KUControlEventPerformAction);
            mShops.addObject(shop);
            shop->release();
        }
    }
    ~ShopFrame() {
        for (u32 i = mShops.count(); i > 0; i--)
            mHost->dismissViewController(static_cast<KUViewController*>(mShops.objectAtIndex(i - 1)), false);
        mShops.removeAllObjects();
        mHost->release();
        Party::setSharedParty(nullptr);
    }
    void step() {
        mHost->view()->update(kStep);
        mHost->update(kStep);
    }
    void draw() {
        clearBuffers(1 | 2 | 4);
        mHost->view()->draw();
    }

private:
    GameBenchHost* mHost;
    KFArray mShops;
};

} // namespace

namespace {

// The frames of the shops held open, warmed first: CPU, draw calls and allocations per frame.
void measureShopFrames(benchmark::State& state, int shops) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    GameBenchScope scope;
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    setGameBenchScreenProjection(480, 320);
    ShopFrame frame(shops);
    // Warm: textures uploaded, the panel faded in, the sprites' frames read.
    for (int i = 0; i < 120; i++) {
        frame.step();
        frame.draw();
    }
    u64 before = benchEngineAllocationCount();
    u32 drawsBefore = kcglDrawCallCount();
    FrameBindCounts binds;
    u64 frames = 0;
    for (auto _ : state) {
        frame.step();
        frame.draw();
        frames++;
    }
    finishPendingDraws();
    glFinish();
    state.counters["allocations"] = frames ? double(benchEngineAllocationCount() - before) / double(frames) : 0;
    state.counters["drawCalls"] = frames ? double(kcglDrawCallCount() - drawsBefore) / double(frames) : 0;
    binds.report(state, frames);
}

} // namespace

static void ShopIdleFrame(benchmark::State& state) {
    measureShopFrames(state, 1);
}
BENCHMARK(ShopIdleFrame)->Unit(benchmark::kMicrosecond);

static void ShopStackedFrame(benchmark::State& state) {
    measureShopFrames(state, int(state.range(0)));
}
BENCHMARK(ShopStackedFrame)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);
