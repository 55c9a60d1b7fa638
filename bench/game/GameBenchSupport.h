#pragma once
// What the game benchmarks share. The counting allocator and the offscreen context live in
// TileMapBench.cpp, the one file of this program that includes GLBenchSupport.h.
#include <benchmark/benchmark.h>

#include "foundation/KFMatrix.h"
#include "render/KCGL.h"
#include "support/AllocationCount.h"
#include "ui/KUView.h"
#include "ui/KUViewController.h"

// All heap allocations so far on the calling thread (the engine's own: benchEngineAllocationCount).
u64 benchAllocationCount();
// The hidden offscreen OpenGL ES 2.0 context of the game's 480 × 320 window, made once.
bool makeGameBenchContext();
void setGameBenchScreenProjection(float width, float height);

// The graphics calls of a stretch of frames, from its making: texture binds (binds and
// active-unit changes) and program switches per frame, reported beside a scene's draws, so that
// CTest's counter check holds them (bench/CMakeLists.txt).
class FrameBindCounts {
public:
    FrameBindCounts() : mBinds(textureBinds()), mPrograms(kcglProgramSwitchCount()) {}
    void report(benchmark::State& state, u64 frames) const {
        double count = frames ? double(frames) : 1.0;
        state.counters["texture_binds"] = double(textureBinds() - mBinds) / count;
        state.counters["program_switches"] = double(kcglProgramSwitchCount() - mPrograms) / count;
    }

private:
    static u32 textureBinds() {
        return kcglCallCount(KCGLCallBindTexture) + kcglCallCount(KCGLCallActiveTexture);
    }
    u32 mBinds;
    u32 mPrograms;
};

class GameViewController;
// A game on the village with a party of three and `count` game variables, the value of each made
// by `valueAt` (a new object the function releases), its save updated: the game the save
// benchmarks save and load. Defined in ScriptChargeBench.cpp.
GameViewController* benchVillageGameWithVariables(u32 count, KFObject* (*valueAt)(u32 index));

// The main window's 240 × 160 screen drawn at scale 2, on black: the host overlays are
// presented on.
class GameBenchHost : public KUViewController {
public:
    void loadView() override {
        KUView* root = new KUView(0, 0, 240, 160);
        root->setBackgroundColor(0, 0, 0, 1);
        root->setContentSize(240, 160);
        root->setTransform(matrixWithScale(2, 2, 1));
        setView(root);
        root->release();
    }
};
