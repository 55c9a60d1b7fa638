// The per-frame cost of a view tree: the window's update walk and the layout pass over 1,000
// views, a resize that autoresizes all of them, and a point converted through ten nested
// views. Each case reports the heap allocations one frame makes; the walks must make none once
// warm, and a case that allocates in steady state fails. Also the release of a view with 10,000
// and 100,000 subviews, which must grow in proportion to their number.
#include <benchmark/benchmark.h>

#include "UIBenchSupport.h"
#include "ui/KUAnimator.h"
#include "ui/KUView.h"
#include "ui/KUViewController.h"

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

// Animation per frame: 100 views each moving their origin and fading their alpha on their
// private animators, stepped by one update of their superview; and a controller's animator
// stepping a state of 20 entries. The animations last far longer than the measurement, so
// every frame steps and none ends; playing may allocate, stepping must not.
const float kEndlessSeconds = 1.0e6f;

void UpdateAnimated100Views(benchmark::State& state) {
    KUView* root = new KUView(0, 0, 960, 540);
    for (int i = 0; i < 100; i++) {
        KUView* view = new KUView(float(i % 10) * 96, float(i / 10) * 54, 90, 50);
        view->animateOrigin(480, 270, kEndlessSeconds, 0, easingEaseInOut, nullptr);
        view->animateAlpha(0, kEndlessSeconds, 0, easingLinear, nullptr);
        root->addSubview(view);
        view->release();
    }
    measure(state, [&] { root->update(1.0f / 60.0f); });
    root->release();
}
BENCHMARK(UpdateAnimated100Views)->Unit(benchmark::kMicrosecond);

void StepControllerState20Entries(benchmark::State& state) {
    KUViewController* controller = new KUViewController();
    KUView* root = controller->view();
    KUAnimator* animator = controller->animator();
    animator->setDuration("appear", kEndlessSeconds);
    for (int i = 0; i < 20; i++) {
        KUView* view = new KUView(0, float(i) * 10, 100, 10);
        view->setName(KFString::stringWithFormat("entry%d", i));
        root->addSubview(view);
        view->release();
        animator->setOrigin("appear", view, 200, float(i) * 10);
        animator->setAlpha("appear", view, 0.5f);
    }
    animator->animateToState("appear");
    measure(state, [&] { controller->update(1.0f / 60.0f); });
    controller->release();
}
BENCHMARK(StepControllerState20Entries)->Unit(benchmark::kMicrosecond);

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

// A view let go with `count` plain subviews (an interface file of that many siblings closing):
// the release alone is timed, the tree is built untimed before each.
void ReleaseViewWithSubviews(benchmark::State& state) {
    u32 count = u32(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        KUView* root = new KUView(0, 0, 960, 540);
        for (u32 i = 0; i < count; i++) {
            KUView* view = new KUView(float(i % 96) * 10, float(i / 96 % 54) * 10, 8, 8);
            root->addSubview(view);
            view->release();
        }
        state.ResumeTiming();
        root->release();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ReleaseViewWithSubviews)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace
