// The per-frame cost of a view tree: the window's update walk and the layout pass over 1,000
// views, a resize that autoresizes all of them, and a point converted through ten nested
// views. Each case reports the heap allocations one frame makes; the walks must make none once
// warm, and a case that allocates in steady state fails.
#include <benchmark/benchmark.h>

#include "UIBenchSupport.h"
#include "ui/KUView.h"

namespace {

// A root holding 10 panels of 99 leaves: 1,000 views, all flexible in width and height.
KUView* makeTree() {
    KUView* root = new KUView(0, 0, 960, 540);
    root->setContentSize(960, 540);
    for (int p = 0; p < 10; p++) {
        KUView* panel = new KUView(float(p * 96), 0, 96, 540);
        panel->setContentSize(96, 540);
        panel->setAutoresizingMask(KUAutoresizingFlexibleLeftMargin | KUAutoresizingFlexibleWidth |
                                   KUAutoresizingFlexibleHeight);
        for (int i = 0; i < 99; i++) {
            KUView* leaf = new KUView(float(i % 3) * 32, float(i / 3) * 16, 30, 14);
            leaf->setAutoresizingMask(KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleTopMargin);
            panel->addSubview(leaf);
            leaf->release();
        }
        root->addSubview(panel);
        panel->release();
    }
    return root;
}

// Runs `frame` after a warm-up and reports the engine's allocations per frame.
template <typename Frame> void measure(benchmark::State& state, Frame frame) {
    for (int i = 0; i < 3; i++) {
        frame();
    }
    u64 before = engineAllocationCount();
    u64 frames = 0;
    for (auto _ : state) {
        frame();
        frames++;
    }
    u64 allocations = engineAllocationCount() - before;
    state.counters["allocations"] = frames ? double(allocations) / double(frames) : 0.0;
    if (allocations > 0) {
        state.SkipWithError("the frame allocates in steady state");
    }
}

void UpdateViewTree1000Views(benchmark::State& state) {
    KUView* root = makeTree();
    measure(state, [&] { root->update(1.0f / 60.0f); });
    root->release();
}
BENCHMARK(UpdateViewTree1000Views)->Unit(benchmark::kMicrosecond);

// Nothing marked: the walk alone.
void LayoutIfNeeded1000Views(benchmark::State& state) {
    KUView* root = makeTree();
    measure(state, [&] { root->layoutIfNeeded(); });
    root->release();
}
BENCHMARK(LayoutIfNeeded1000Views)->Unit(benchmark::kMicrosecond);

// The window changes size every frame: every view autoresizes and lays out again.
void ResizeAndLayout1000Views(benchmark::State& state) {
    KUView* root = makeTree();
    bool wide = false;
    measure(state, [&] {
        wide = !wide;
        root->setSize(wide ? 1280.0f : 960.0f, wide ? 720.0f : 540.0f);
        root->layoutIfNeeded();
    });
    root->release();
}
BENCHMARK(ResizeAndLayout1000Views)->Unit(benchmark::kMicrosecond);

// A point from the innermost of ten nested views, each offset, turned and scaled, to the top
// and back.
void ConvertPointThrough10DeepChain(benchmark::State& state) {
    KUView* root = new KUView(0, 0, 960, 540);
    KUView* inner = root;
    for (int depth = 0; depth < 10; depth++) {
        KUView* view = new KUView(12, 8, 200, 100);
        view->setAnchor(0.5f, 0.5f);
        view->setTransform(matrixMultiply(matrixWithRotation(0.1f, 0, 0, 1), matrixWithScale(1.05f, 0.95f, 1)));
        view->setContentOffset(3, -2);
        inner->addSubview(view);
        view->release();
        inner = view;
    }
    KFPoint point = KFMakePoint(5, 7);
    measure(state, [&] {
        KFPoint top = inner->convertPointToView(point, nullptr);
        KFPoint back = inner->convertPointFromView(top, nullptr);
        benchmark::DoNotOptimize(back);
    });
    root->release();
}
BENCHMARK(ConvertPointThrough10DeepChain)->Unit(benchmark::kMicrosecond);

} // namespace
