// What one battle-screen frame costs at logical 240 × 160, scale 2: the background, six
// enemies drawn through the duplicate view with their damage blinks running, four members in
// the status strip and six selector buttons, stepped by 1/60 s and drawn. CPU, draw calls and
// engine allocations per frame; stepping and drawing must allocate nothing. One playDamage
// (a new animator copying its template) is measured apart.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFMatrix.h"
#include "foundation/KFPropertyList.h"
#include "game/GameBenchScope.h"
#include "game/GameBenchSupport.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/menus/BattleFieldController.h"
#include "game/menus/BattleStage.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/Combatant.h"
#include "game/menus/CombatantSelectorViewController.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "support/AllocationCount.h"
#include "ui/KUViewController.h"

namespace {

const float kStep = 1.0f / 60.0f;
const char* const kPortraits[] = {"Bat", "Slime", "Wolf", "Skeleton", "LanternWraith", "Bat"};

Combatant* combatantFromText(const std::string& json) {
    KFData data(json.data(), (u32)json.size());
    KFDictionary* state = dictionaryWithPropertyListData(&data);
    Combatant* combatant = new Combatant();
    combatant->restoreState(state);
    state->release();
    return combatant;
}

// A shown battle screen with its selector over the enemies.
class ScreenFrame {
public:
    ScreenFrame() : mHost(new GameBenchHost()), mScreen(new BattleViewController("Battle")), mBattle(new Battle()) {
        mHost->view();
        mScreen->view();
        mScreen->setBattle(mBattle);
        mScreen->setBackgroundImage(KGTexture::textureNamed("BattleBackground_Field.png"));
        for (int i = 0; i < 4; i++) {
            mCombatants.push_back(combatantFromText("{\"name\": \"Member" + std::to_string(i) +
                                                    "\", \"maximumHitPoints\": 50, \"maximumMagicPoints\": 9}"));
            mBattle->combatants()->addPartyMember(mCombatants.back(), nullptr);
        }
        for (const char* portrait : kPortraits) {
            mCombatants.push_back(combatantFromText(std::string("{\"name\": \"") + portrait + "\", \"portrait\": \"" +
                                                    portrait + "\", \"maximumHitPoints\": 50}"));
            mBattle->combatants()->addEnemy(mCombatants.back(), nullptr);
        }
        mHost->presentViewController(mScreen, false);
        mSelector = new CombatantSelectorViewController(mBattle->combatants()->enemies(), mScreen, false, true);
        mScreen->presentViewController(mSelector, false);
    }
    ~ScreenFrame() {
        mScreen->dismissViewController(mSelector, false);
        mSelector->release();
        mHost->dismissViewController(mScreen, false);
        mScreen->release();
        mBattle->end();
        mBattle->release();
        mHost->release();
        for (Combatant* c : mCombatants) {
            c->release();
        }
    }
    // Every enemy blinks again once its blink has ended.
    void keepBlinking() {
        if (mScreen->stage()->fieldController()->runningAnimationCount() == 0) {
            for (u32 i = 0; i < 6; i++) {
                playDamage(i);
            }
        }
    }
    void playDamage(u32 enemy) { mBattle->fieldController()->playDamage(mCombatants[4 + enemy]); }
    void step() {
        mHost->view()->update(kStep);
        mHost->update(kStep);
        mScreen->update(kStep);
        mBattle->fieldController()->update(kStep);
    }
    void draw() {
        clearBuffers(1 | 2 | 4);
        mHost->view()->draw();
    }

private:
    GameBenchHost* mHost;
    BattleViewController* mScreen;
    Battle* mBattle;
    CombatantSelectorViewController* mSelector;
    std::vector<Combatant*> mCombatants;
};

// The context and the screen projection; false (the case skipped) without a context.
bool prepared(benchmark::State& state, const GameBenchScope& scope) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!scope.hasContext()) {
        state.SkipWithError("no OpenGL ES context");
        return false;
    }
    setGameBenchScreenProjection(480, 320);
    return true;
}

} // namespace

// With `blinking` 0 nothing animates: the cost of the still screen.
static void BattleScreenFrame(benchmark::State& state) {
    bool blinking = state.range(0) != 0;
    GameBenchScope scope;
    if (!prepared(state, scope)) {
        return;
    }
    ScreenFrame frame;
    // Warm: every texture uploaded, the blinks' first copies made, the buttons grown in.
    for (int i = 0; i < 60; i++) {
        if (blinking) {
            frame.keepBlinking();
        }
        frame.step();
        frame.draw();
    }
    if (blinking) {
        frame.keepBlinking();
    }
    u64 before = benchEngineAllocationCount();
    u32 drawsBefore = kcglDrawCallCount();
    FrameBindCounts binds;
    u64 frames = 0;
    for (auto _ : state) {
        frame.step();
        frame.draw();
        frames++;
        // A new round of blinks is one playDamage per enemy: measured apart below.
        if (blinking && frames % 8 == 0) {
            state.PauseTiming();
            u64 paused = benchEngineAllocationCount();
            frame.keepBlinking();
            before += benchEngineAllocationCount() - paused;
            state.ResumeTiming();
        }
    }
    finishPendingDraws();
    glFinish();
    state.counters["allocations"] = frames ? double(benchEngineAllocationCount() - before) / double(frames) : 0;
    state.counters["drawCalls"] = frames ? double(kcglDrawCallCount() - drawsBefore) / double(frames) : 0;
    binds.report(state, frames);
}
BENCHMARK(BattleScreenFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

static void BattleScreenPlayDamage(benchmark::State& state) {
    GameBenchScope scope;
    if (!prepared(state, scope)) {
        return;
    }
    ScreenFrame frame;
    frame.step();
    u64 before = benchEngineAllocationCount();
    u64 plays = 0;
    for (auto _ : state) {
        frame.playDamage(plays % 6);
        plays++;
        if (plays % 64 == 0) {
            state.PauseTiming();
            u64 paused = benchEngineAllocationCount();
            for (int i = 0; i < 20; i++) {
                frame.step();
            }
            before += benchEngineAllocationCount() - paused;
            state.ResumeTiming();
        }
    }
    state.counters["allocations"] = plays ? double(benchEngineAllocationCount() - before) / double(plays) : 0;
}
BENCHMARK(BattleScreenPlayDamage)->Unit(benchmark::kMicrosecond);
