// What text costs a frame: breaking a paragraph into lines, and drawing a button-sized label
// in the pixel font and in the vector fallback family.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/KFEnvironment.h"
#include "graphics/KGFont.h"
#include "graphics/KGFontLayout.h"

namespace {

// The resources folder joins the search paths only on the first call, before any font is looked
// up, since every benchmark here comes through this function and the static flag outlives each
// run.
KGFont* benchFont(const char* name, float size) {
    static bool searchPathAdded = false;
    if (!searchPathAdded) {
        KFEnvironment::sharedEnvironment()->addSearchPath(
            KFString((std::string(KVX_SOURCE_DIR) + "/resources").c_str()));
        searchPathAdded = true;
    }
    return KGFont::fontNamed(KFString(name), size);
}

// Whole sentences of 125 bytes are appended until the text reaches 1024, then the excess is cut:
// nine copies make 1125, so the result is eight full sentences and the first 24 bytes of a ninth.
KFString paragraph() {
    const char* sentence = "The lantern swung over the ferry as the river widened, and the old map, folded "
                           "twice, showed a well-worn path to the shrine. ";
    std::string text;
    while (text.size() < 1024)
        text += sentence;
    text.resize(1024);
    return KFString(text.c_str());
}

// The box alternates by one pixel so that every iteration breaks the text again.
void LayOutParagraph1KB(benchmark::State& state) {
    KGFont* font = benchFont("Noto Sans", 16);
    KFString text = paragraph();
    KGFontLayout* layout = KGFontLayout::layoutForString(font, text);
    // Holds the layout for the whole loop; the release after the counter balances it.
    layout->retain();
    float width = 320;
    for (auto _ : state) {
        width = width == 320 ? 321 : 320;
        layout->setSize(KFMakeSize(width, 10000));
        benchmark::DoNotOptimize(layout->usedSize());
    }
    // Counts the lines at the last width set: 321 after an odd number of iterations, 320 after an
    // even one.
    state.counters["lines"] = float(layout->lineCount());
    layout->release();
}
BENCHMARK(LayOutParagraph1KB);

void renderLabel(benchmark::State& state, KGFont* font) {
    KFString label("Continue from the last save?  "); // 30 characters
    KFSize size = font->sizeOfString(label, KFMakeSize(1000, 1000), false);
    // The cast drops the fraction and the added one covers it: a measured width of 100.4 gives 101
    // pixels.
    s32 width = s32(size.width) + 1, height = s32(size.height) + 1;
    std::vector<u32> pixels(size_t(width * height));
    for (auto _ : state) {
        // Each pass draws onto a blank buffer, so the clearing is part of the measured time.
        memset(pixels.data(), 0, pixels.size() * sizeof(u32));
        font->drawString(label, pixels.data(), width, height, KFMakeRect(0, 0, float(width), float(height)),
                         0, KFMakeColor(1, 1, 1, 1), KFMakeRange(KFNotFound, KFNotFound), false);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void RenderLabel30ImageFont(benchmark::State& state) {
    renderLabel(state, benchFont("Pixel", 8));
}
BENCHMARK(RenderLabel30ImageFont);

void RenderLabel30NotoSans(benchmark::State& state) {
    renderLabel(state, benchFont("Noto Sans", 16));
}
BENCHMARK(RenderLabel30NotoSans);

} // namespace
