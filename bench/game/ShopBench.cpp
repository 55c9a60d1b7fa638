// What an idle shop frame costs at logical 240 × 160, scale 2: the buy list of 40 items
// with a weapon highlighted, so that the stats panel shows four party members' sprites
// walking, stepped by 1/60 s and drawn. CPU, draw calls and engine allocations per frame;
// an idle frame must allocate nothing.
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

// A shown shop selling 40 weapons every member can wield, the first highlighted.
class ShopFrame {
public:
    ShopFrame() : mHost(new GameBenchHost()), mShop(new ShopOverlayViewController()) {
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
        mShop->setItems(stock);
        mHost->view();
        mHost->setPresentationView(mHost->view());
        mHost->presentViewController(mShop, false);
        static_cast<KUButton*>(mShop->view()->viewWithObjectID("buyItemsButton"))
            ->sendActionsForControlEvents(KUControlEventPerformAction);
    }
    ~ShopFrame() {
        mHost->dismissViewController(mShop, false);
        mShop->release();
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
    ShopOverlayViewController* mShop;
};

} // namespace

static void ShopIdleFrame(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    GameBenchScope scope;
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    setGameBenchScreenProjection(480, 320);
    ShopFrame frame;
    // Warm: textures uploaded, the panel faded in, the sprites' frames read.
    for (int i = 0; i < 120; i++) {
        frame.step();
        frame.draw();
    }
    u64 before = benchEngineAllocationCount();
    u32 drawsBefore = kcglDrawCallCount();
    u64 frames = 0;
    for (auto _ : state) {
        frame.step();
        frame.draw();
        frames++;
    }
    glFinish();
    state.counters["allocations"] = frames ? double(benchEngineAllocationCount() - before) / double(frames) : 0;
    state.counters["drawCalls"] = frames ? double(kcglDrawCallCount() - drawsBefore) / double(frames) : 0;
}
BENCHMARK(ShopIdleFrame)->Unit(benchmark::kMicrosecond);
