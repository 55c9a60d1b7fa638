// What text costs a frame now that labels draw from their fonts' glyph atlases: a status screen
// of 24 labels in two fonts, some with shadows (the textures a frame binds, its draws and
// uploads); a number that changes every frame (drawn from glyphs already on the page, it uploads
// nothing). Both sample nearest, as the game's screens do once its splashes are over: only text
// sampled nearest draws from the glyph pages (filtered text keeps a picture of its own, so that
// its edges blend as a picture's do). Each case leaves the process's sampling as it found it.
// Last, filling a fresh atlas with the printable ASCII glyphs of each font (the one-off
// cost of a font: its glyphs drawn, its page's bytes and uploads).
#include <benchmark/benchmark.h>

#include <set>

#include "UIBenchSupport.h"
#include "graphics/KGFont.h"
#include "graphics/KGGlyphAtlas.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "ui/KULabel.h"
#include "ui/KUView.h"

namespace label_atlas_bench {

const int kLabelScreenWidth = 480;
const int kLabelScreenHeight = 320;

KULabel* addLabel(KUView* parent, float x, float y, KGFont* font, const KFString& text, bool shadow) {
    KULabel* label = new KULabel(x, y, 150, 24);
    label->setFont(font);
    label->setText(text);
    if (shadow) {
        label->setShadowColor(0, 0, 0, 1);
        label->setShadowOffset(1, 1);
    }
    parent->addSubview(label);
    label->release();
    return label;
}

// Whole textures and the rectangles of a page that new glyphs changed.
u64 textureUploads() {
    return kcglCallCount(KCGLCallTexImage2D) + kcglCallCount(KCGLCallTexSubImage2D);
}

// The distinct device textures the labels' text binds.
double distinctTextTextures(KUView* root) {
    std::set<const void*> textures;
    const KFArray& labels = root->subviews();
    for (u32 i = 0; i < labels.count(); i++) {
        KGTexture* text = static_cast<KULabel*>(labels.objectAtIndex(i))->textTexture();
        if (text) {
            textures.insert(text->deviceTexture());
        }
    }
    return double(textures.size());
}

void StatusScreenOf24LabelsFrame(benchmark::State& state) {
    if (!prepareUIBenchScreen(state, kLabelScreenWidth, kLabelScreenHeight)) {
        return;
    }
    bool filtering = KGTexture::isFilteringEnabled();
    KGTexture::setFilteringEnabled(false);
    KUView* root = new KUView(0, 0, kLabelScreenWidth, kLabelScreenHeight);
    KGFont* fonts[] = {KGFont::fontNamed("Pixel", 8), KGFont::fontNamed("Noto Sans", 16)};
    for (int i = 0; i < 24; i++) {
        KFString text = KFString::stringWithFormat(i % 2 ? "HP %d/%d" : "Item no. %d", i * 7, 99);
        addLabel(root, float(i % 3) * 160, float(i / 3) * 30, fonts[(i / 3) % 2], text, i % 4 == 0);
    }
    kcglResetCallCounts();
    measureViewFrames(state, root, 3);
    double frames = double(state.iterations() ? state.iterations() : 1);
    state.counters["texture_binds"] =
        double(kcglCallCount(KCGLCallBindTexture) + kcglCallCount(KCGLCallActiveTexture)) / frames;
    state.counters["texture_uploads"] = double(textureUploads()) / frames;
    state.counters["text_textures"] = distinctTextTextures(root);
    root->release();
    KGTexture::setFilteringEnabled(filtering);
}
BENCHMARK(StatusScreenOf24LabelsFrame)->Unit(benchmark::kMicrosecond);

// A gold counter: the label's text changes every frame, as numbers do.
void NumberChangingEveryFrame(benchmark::State& state) {
    if (!prepareUIBenchScreen(state, kLabelScreenWidth, kLabelScreenHeight)) {
        return;
    }
    bool filtering = KGTexture::isFilteringEnabled();
    KGTexture::setFilteringEnabled(false);
    KUView* root = new KUView(0, 0, kLabelScreenWidth, kLabelScreenHeight);
    KULabel* label = addLabel(root, 10, 10, KGFont::fontNamed("Noto Sans", 16), "0", false);
    int value = 0;
    auto frame = [&]() {
        label->setText(KFString::stringWithFormat("%d G", value++ * 13 % 100000));
        root->update(1.0f / 60.0f);
        clearBuffers(1 | 2 | 4);
        root->draw();
    };
    // The digits reach the page in the first frames.
    for (int i = 0; i < 20; i++) {
        frame();
    }
    kcglResetCallCounts();
    u64 frames = 0;
    for (auto _ : state) {
        frame();
        frames++;
    }
    double n = frames ? double(frames) : 1.0;
    state.counters["texture_uploads"] = double(textureUploads()) / n;
    state.counters["draws"] = double(kcglDrawCallCount()) / n;
    root->release();
    KGTexture::setFilteringEnabled(filtering);
}
BENCHMARK(NumberChangingEveryFrame)->Unit(benchmark::kMicrosecond);

// A fresh atlas each iteration, so that every iteration draws all 95 glyphs and uploads.
void fillAtlas(benchmark::State& state, const char* name, float size) {
    if (!prepareUIBenchScreen(state, kLabelScreenWidth, kLabelScreenHeight)) {
        return;
    }
    KGFont* font = KGFont::fontNamed(name, size);
    KFString ascii(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                   "[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~");
    double bytes = 0, uploads = 0, glyphs = 0, pages = 0;
    for (auto _ : state) {
        KGGlyphAtlas* atlas = new KGGlyphAtlas(font, KGGlyphAtlas::pageSideForLineHeight(font->lineHeight()));
        for (u32 i = 0; i < ascii.length(); i++) {
            benchmark::DoNotOptimize(atlas->glyphForCharacter(ascii.characterAtIndex(i)));
        }
        atlas->pages()->uploadChanges();
        bytes = double(atlas->pages()->pixelBytes());
        uploads = double(atlas->pages()->uploadCount());
        glyphs = double(atlas->glyphCount());
        pages = double(atlas->pages()->pageCount());
        atlas->release();
    }
    state.counters["page_bytes"] = bytes;
    state.counters["pages"] = pages;
    state.counters["glyphs"] = glyphs;
    state.counters["uploads"] = uploads;
}

void FillGlyphAtlasPixelFont(benchmark::State& state) {
    fillAtlas(state, "Pixel", 8);
}
BENCHMARK(FillGlyphAtlasPixelFont)->Unit(benchmark::kMicrosecond);

void FillGlyphAtlasNotoSans16(benchmark::State& state) {
    fillAtlas(state, "Noto Sans", 16);
}
BENCHMARK(FillGlyphAtlasNotoSans16)->Unit(benchmark::kMicrosecond);

} // namespace label_atlas_bench
