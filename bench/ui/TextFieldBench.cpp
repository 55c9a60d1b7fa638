// The text field while the player types: one keystroke into a field of 200 characters (the
// edit, its undo snapshot, the label's new text and layout, the caret placed again) followed by
// the frame that shows it; a frame of a field that is editing but idle, whose caret only
// blinks, which must not allocate; and selecting all of a long text, whose caret covers the
// whole text and so measures every character (it must grow in proportion to the length).
#include <benchmark/benchmark.h>

#include <string>

#include "UIBenchSupport.h"
#include "foundation/platform/KFPlatform.h"
#include "graphics/KGFont.h"
#include "render/KCDrawingFunctions.h"
#include "ui/KUTextField.h"
#include "ui/KUView.h"

namespace {

const int kWidth = 480;
const int kHeight = 320;

// A screen with one 440 × 24 field holding 200 characters, editing with the caret in the middle;
// the caller owns the screen.
KUView* makeFieldScreen(KUTextField** fieldOut) {
    KUView* screen = new KUView(0, 0, kWidth, kHeight);
    screen->setBackgroundColor(0.1f, 0.1f, 0.2f, 1);
    KUTextField* field = new KUTextField();
    field->setOrigin(20, 20);
    field->setSize(440, 24);
    field->setFont(KGFont::fontNamed("Pixel", 8));
    std::string text;
    for (int i = 0; i < 200; i++) {
        text += char('a' + i % 26);
    }
    field->setText(KFString(text.c_str()));
    field->beginEditing();
    field->setCaretLocation(100);
    screen->addSubview(field);
    field->release();
    *fieldOut = field;
    return screen;
}

void frame(KUView* screen) {
    screen->update(1.0f / 60.0f);
    clearBuffers(1 | 2 | 4);
    screen->draw();
}

// Each iteration types a letter and deletes it again: two keystrokes, each shown in a frame.
void KeystrokeIntoA200CharacterField(benchmark::State& state) {
    if (!prepareUIBenchScreen(state, kWidth, kHeight)) {
        return;
    }
    KUTextField* field = nullptr;
    KUView* screen = makeFieldScreen(&field);
    frame(screen);
    u64 before = engineAllocationCount();
    u64 keystrokes = 0;
    for (auto _ : state) {
        field->insertText(nullptr, "x");
        frame(screen);
        field->deleteBackward(nullptr);
        frame(screen);
        keystrokes += 2;
    }
    u64 allocations = engineAllocationCount() - before;
    state.counters["allocations"] = keystrokes ? double(allocations) / double(keystrokes) : 0.0;
    state.SetItemsProcessed(int64_t(keystrokes));
    screen->release();
}
BENCHMARK(KeystrokeIntoA200CharacterField)->Unit(benchmark::kMicrosecond);

// The caret blinks on the wall clock; here that clock is stepped by hand from a whole second, a
// frame at a time, so that the frames measured show the caret in the same phase however long
// the process ran before.
void IdleEditingFieldFrame(benchmark::State& state) {
    if (!prepareUIBenchScreen(state, kWidth, kHeight)) {
        return;
    }
    KUTextField* field = nullptr;
    KUView* screen = makeFieldScreen(&field);
    u64 frames = 0;
    measureUIFrames(
        state,
        [screen, &frames]() {
            KFPlatform::setTimeOverride(1000.0 + double(frames++) / 60.0);
            frame(screen);
        },
        60);
    KFPlatform::setTimeOverride(-1);
    screen->release();
}
BENCHMARK(IdleEditingFieldFrame)->Unit(benchmark::kMicrosecond);

// A field holding `letters` letters, editing with the caret at the start; each iteration selects
// all and puts the caret back (time per select-all, no drawing).
void SelectAllInALongField(benchmark::State& state) {
    if (!prepareUIBenchScreen(state, kWidth, kHeight)) {
        return;
    }
    std::string text(size_t(state.range(0)), 'a');
    KUTextField* field = new KUTextField();
    field->setSize(440, 24);
    field->setFont(KGFont::fontNamed("Pixel", 8));
    field->setText(KFString(text.c_str()));
    field->beginEditing();
    field->setCaretLocation(0);
    for (auto _ : state) {
        field->selectAll(nullptr);
        state.PauseTiming();
        field->setCaretLocation(0);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
    field->release();
}
BENCHMARK(SelectAllInALongField)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace
