// A long list: a table of 10,000 rows of 20 points in a 480 × 320 window, coasting every frame
// (step, layout, draw), with the cells made after warm-up (none) and the engine's allocations
// per frame; and a jump from the top to row 5,000 (time and the live cells after it).
#include <benchmark/benchmark.h>

#include "UIBenchSupport.h"
#include "render/KCDrawingFunctions.h"
#include "ui/KUTableView.h"
#include "ui/KUWindowBase.h"

namespace {

const int kWidth = 480;
const int kHeight = 320;
const s32 kRows = 10000;

// Plain cells with a coloured content view, reused by identifier; counts the cells it made.
class ListSource : public KUTableViewDataSource {
public:
    const KFString identifier = "row";
    u64 made = 0;
    s32 numberOfRows(KUTableView*) override { return kRows; }
    s32 numberOfColumns(KUTableView*) override { return 1; }
    float heightOfRow(KUTableView*, s32) override { return 20; }
    float widthOfColumn(KUTableView*, s32) override { return float(kWidth); }
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate at) override {
        KUTableCell* cell = table->dequeueReusableCellWithIdentifier(identifier);
        if (!cell) {
            made++;
            cell = new KUTableCell(identifier, table);
        }
        cell->contentView()->setBackgroundColor(float(at.row % 7) / 6, 0.3f, 0.5f, 1);
        return cell;
    }
};

struct List {
    ListSource source;
    KUWindowBase* window = new KUWindowBase(0, 0, kWidth, kHeight);
    KUTableView* table = new KUTableView();
    float direction = -1.0f;
    List() {
        table->setAnchor(0, 0);
        table->setSize(kWidth, kHeight);
        table->setDataSource(&source);
        window->addSubview(table);
        table->release();
        window->updateIfNeeded(true);
    }
    ~List() { window->release(); }
    // Keeps the list coasting: a new flick whenever it came to rest, turning at the ends.
    void frame() {
        if (!table->isScrollAnimating()) {
            float y = table->contentOffset().y;
            if (y > float(kRows) * 20 - 2000) {
                direction = 1.0f;
            } else if (y < 2000) {
                direction = -1.0f;
            }
            KFPoint delta = KFMakePoint(0, direction * 40);
            table->scrollWheel(&delta);
        }
        window->update(1.0f / 60.0f);
        window->updateIfNeeded(true);
        clearBuffers(1 | 2 | 4);
        window->draw();
    }
};

bool prepare(benchmark::State& state) {
    if (!makeUIBenchContext(kWidth, kHeight)) {
        state.SkipWithError("no OpenGL ES context");
        return false;
    }
    setRenderWidth(kWidth);
    setRenderHeight(kHeight);
    setUIBenchScreenProjection(kWidth, kHeight);
    return true;
}

void Table10000RowsCoastingFrame(benchmark::State& state) {
    if (!prepare(state)) {
        return;
    }
    List list;
    for (int i = 0; i < 120; i++) {
        list.frame();
    }
    u64 made = list.source.made;
    u64 before = engineAllocationCount();
    u64 frames = 0;
    for (auto _ : state) {
        list.frame();
        frames++;
    }
    u64 allocations = engineAllocationCount() - before;
    double n = frames ? double(frames) : 1.0;
    state.counters["allocations"] = double(allocations) / n;
    state.counters["cellsMadeAfterWarmUp"] = double(list.source.made - made);
    state.counters["liveCells"] = double(list.table->visibleCells().count());
    // Each cell that changes rows leaves the table and joins it again; the responder link
    // lives in the cell itself, so that move allocates nothing.
}
BENCHMARK(Table10000RowsCoastingFrame)->Unit(benchmark::kMicrosecond);

void Table10000RowsJumpToRow5000(benchmark::State& state) {
    if (!prepare(state)) {
        return;
    }
    List list;
    u32 live = 0;
    for (auto _ : state) {
        list.table->setContentOffset(0, 5000 * 20);
        list.table->layoutIfNeeded();
        live = list.table->visibleCells().count();
        state.PauseTiming();
        list.table->setContentOffset(0, 0);
        list.table->layoutIfNeeded();
        state.ResumeTiming();
    }
    state.counters["liveCellsAfter"] = double(live);
    state.counters["cellsMade"] = double(list.source.made);
}
BENCHMARK(Table10000RowsJumpToRow5000)->Unit(benchmark::kMicrosecond);

} // namespace
