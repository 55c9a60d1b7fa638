// One frame of a scaled window: a window base at scale 2 (240 × 160 in 480 × 320) holding
// about 500 views — 300 coloured views, 100 image views sharing one texture, 50 labels, two
// clipping containers and one masked view — updated, laid out where marked and drawn through
// its render target; the same window with 50 titled buttons on top; and hit testing through
// the same tree. Each case reports the GL calls
// and draws of one frame and the engine's heap allocations per frame, which must be none
// once warm.
#include <benchmark/benchmark.h>

#include "UIBenchSupport.h"
#include "graphics/KGFont.h"
#include "graphics/KGTexture.h"
#include "ui/KUButton.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"
#include "ui/KUWindowBase.h"

namespace {

const int kWidth = 480;
const int kHeight = 320;

KUView* addView(KUView* parent, KUView* view) {
    parent->addSubview(view);
    view->release();
    return view;
}

// 150 coloured views on an 8-point grid and 50 image views, inside a clipping container.
void fillContainer(KUView* container, KGTexture* texture, int first) {
    for (int i = 0; i < 150; i++) {
        KUView* view = addView(container, new KUView(float(i % 15) * 8, float(i / 15) * 8, 7, 7));
        view->setBackgroundColor(float((first + i) % 7) / 6, float(i % 5) / 4, 0.5f, 1);
    }
    for (int i = 0; i < 50; i++) {
        KUImageView* image = new KUImageView(float(i % 10) * 12, 84 + float(i / 10) * 12, 10, 10);
        image->setImage(texture);
        addView(container, image);
    }
}

// 50 buttons with a background image and a title, 10 across and 5 down.
void addButtons(KUView* window, KGTexture* texture, KGFont* font) {
    for (int i = 0; i < 50; i++) {
        KUButton* button = new KUButton(float(i % 10) * 24, float(i / 10) * 14, 22, 12);
        button->setBackgroundImage(texture, KUControlStateNormal);
        button->setTitleFont(font, KUControlStateNormal);
        button->setTitle(KFString::stringWithFormat("B%d", i), KUControlStateNormal);
        if (i % 7 == 0) {
            button->setSelected(true); // some dimmed
        }
        addView(window, button);
    }
}

KUWindowBase* makeWindow(bool withButtons = false) {
    KUWindowBase* window = new KUWindowBase(0, 0, kWidth, kHeight);
    window->setLogicalSize(KFMakeSize(240, 160));
    window->setBackgroundColor(0.1f, 0.1f, 0.2f, 1);
    KGTexture* texture = KGTexture::textureNamed("ControllerButtonA.png");
    for (int c = 0; c < 2; c++) {
        KUView* container = addView(window, new KUView(float(c) * 120, 0, 120, 150));
        container->setClipsToBounds(true);
        fillContainer(container, texture, c * 150);
    }
    KGFont* font = KGFont::fontNamed(KFString("Pixel"), 8);
    for (int i = 0; i < 50; i++) {
        KULabel* label = new KULabel(float(i % 5) * 48, 150 - float(i / 5) * 3, 46, 10);
        label->setFont(font);
        label->setText(KFString::stringWithFormat("Label %d", i));
        addView(window, label);
    }
    KUView* masked = addView(window, new KUView(200, 120, 30, 30));
    masked->setMaskImage(texture);
    masked->setBackgroundColor(0, 0, 0, 0);
    if (withButtons) {
        addButtons(window, texture, font);
    }
    return window;
}

void measureFrames(benchmark::State& state, bool withButtons) {
    if (!prepareUIBenchScreen(state, kWidth, kHeight)) {
        return;
    }
    KUWindowBase* window = makeWindow(withButtons);
    measureViewFrames(state, window, 3);
    window->release();
}
void WindowBase500ViewsFrame(benchmark::State& state) {
    measureFrames(state, false);
}
BENCHMARK(WindowBase500ViewsFrame)->Unit(benchmark::kMicrosecond);

void WindowBase500ViewsAnd50ButtonsFrame(benchmark::State& state) {
    measureFrames(state, true);
}
BENCHMARK(WindowBase500ViewsAnd50ButtonsFrame)->Unit(benchmark::kMicrosecond);

// 64 points spread over the window, each hit-tested from the window base down.
void HitTest500Views64Points(benchmark::State& state) {
    if (!makeUIBenchContext(kWidth, kHeight)) {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    KUWindowBase* window = makeWindow();
    window->updateIfNeeded(true);
    u64 before = engineAllocationCount();
    u64 rounds = 0;
    for (auto _ : state) {
        for (int i = 0; i < 64; i++) {
            KFPoint point = KFMakePoint(float(i % 8) * 30 + 3, float(i / 8) * 20 + 3);
            benchmark::DoNotOptimize(window->hitTest(point));
        }
        rounds++;
    }
    u64 allocations = engineAllocationCount() - before;
    state.counters["allocations"] = rounds ? double(allocations) / double(rounds) : 0.0;
    if (allocations > 0) {
        state.SkipWithError("hit testing allocates");
    }
    window->release();
}
BENCHMARK(HitTest500Views64Points)->Unit(benchmark::kMicrosecond);

} // namespace
