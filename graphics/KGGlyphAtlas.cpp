#include "graphics/KGGlyphAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/KFDictionary.h"
#include "graphics/KGFont.h"

namespace {
// A glyph may reach this many line heights from its pen in any direction (tall accents, wide
// ligatures, a fallback family's larger letters) and still be drawn whole.
const s32 kReachInLines = 3;
// Clear pixels kept around each glyph: a neighbour never shows at a quad's edge.
const u32 kGlyphPadding = 1;
const u32 kOpaqueWhite = 0xFFFFFFFFu;
// A page holds about this many lines of glyphs: a few hundred glyphs, where the game's text uses
// about a hundred characters a font, in a quarter of the memory a page of the largest side takes.
const u32 kLinesAPage = 12;
const u32 kSmallestPageSide = 128;
const u32 kLargestPageSide = 1024;

struct SharedAtlases {
    std::unordered_map<const KGFont*, KFRef<KGGlyphAtlas>> atlases;
};

SharedAtlases& sharedAtlases() {
    static SharedAtlases* shared = new SharedAtlases();
    return *shared;
}

// The smallest rectangle holding every pixel that is not fully clear; false when none is.
bool inkBounds(const u32* pixels, s32 side, s32* left, s32* top, s32* right, s32* bottom) {
    *left = side;
    *top = side;
    *right = -1;
    *bottom = -1;
    for (s32 row = 0; row < side; row++) {
        for (s32 column = 0; column < side; column++) {
            if (pixels[size_t(row) * size_t(side) + size_t(column)] != 0) {
                *left = std::min(*left, column);
                *right = std::max(*right, column);
                *top = std::min(*top, row);
                *bottom = std::max(*bottom, row);
            }
        }
    }
    return *right >= 0;
}

// The page pixel a quad shows at a text pixel inside it.
u32 pixelUnder(const KGGlyphAtlas::Quad& quad, const u32* page, u32 side, s32 x, s32 y) {
    u32 column = u32(quad.u0 * float(side) + 0.5f) + u32(x - quad.x);
    u32 row = u32(quad.v0 * float(side) + 0.5f) + u32(y - quad.y);
    return page[size_t(row) * side + column];
}

// Whether some text pixel gets colour from both quads. Where only one of them has colour,
// blending the other's clear pixel over it changes nothing, as the buffer's stronger-pixel rule
// does; where both have, the two ways differ.
bool inkOverlaps(const KGGlyphAtlas::Quad& a, const KGGlyphAtlas::Quad& b, const u32* page, u32 side) {
    s32 left = std::max(a.x, b.x), right = std::min(a.x + a.width, b.x + b.width);
    s32 top = std::max(a.y, b.y), bottom = std::min(a.y + a.height, b.y + b.height);
    for (s32 y = top; y < bottom; y++) {
        for (s32 x = left; x < right; x++) {
            if (pixelUnder(a, page, side, x, y) != 0 && pixelUnder(b, page, side, x, y) != 0) {
                return true;
            }
        }
    }
    return false;
}
} // namespace

KGGlyphAtlas::Run::Run() : page(0) {}

u32 KGGlyphAtlas::Run::stripVertexCount() const {
    return quads.empty() ? 4 : u32(quads.size()) * 6 - 2;
}

namespace {
// Writes each quad's four corners of `Floats` floats (made by `corners`) in the order a quad strip
// takes them (top left, bottom left, top right, bottom right), each quad joined to the one before
// by that one's last corner and its own first, repeated; no quad writes one empty quad.
template <u32 Floats, typename Corners>
void writeStrip(float* out, const std::vector<KGGlyphAtlas::Quad>& quads, Corners corners) {
    if (quads.empty()) {
        std::memset(out, 0, sizeof(float) * Floats * 4);
        return;
    }
    for (size_t i = 0; i < quads.size(); i++) {
        float quad[Floats * 4];
        corners(quads[i], quad);
        if (i > 0) {
            std::memcpy(out, out - Floats, sizeof(float) * Floats);
            std::memcpy(out + Floats, quad, sizeof(float) * Floats);
            out += 2 * Floats;
        }
        std::memcpy(out, quad, sizeof(quad));
        out += 4 * Floats;
    }
}
} // namespace

void KGGlyphAtlas::Run::fillStripPositions(float* out, float w, float h, float x, float y, float width,
                                           float height) const {
    float kx = w > 0.0f ? width / w : 0.0f;
    float ky = h > 0.0f ? height / h : 0.0f;
    writeStrip<3>(out, quads, [&](const Quad& q, float* corners) {
        float left = x + float(q.x) * kx, right = x + float(q.x + q.width) * kx;
        float top = y + float(q.y) * ky, bottom = y + float(q.y + q.height) * ky;
        const float values[12] = {left, top, 0, left, bottom, 0, right, top, 0, right, bottom, 0};
        std::memcpy(corners, values, sizeof(values));
    });
}

void KGGlyphAtlas::Run::fillStripCoordinates(float* out) const {
    writeStrip<2>(out, quads, [](const Quad& q, float* corners) {
        const float values[8] = {q.u0, q.v0, q.u0, q.v1, q.u1, q.v0, q.u1, q.v1};
        std::memcpy(corners, values, sizeof(values));
    });
}

KGGlyphAtlas::KGGlyphAtlas(KGFont* font, u32 pageSide)
    : mFont(font), mPages(KFRef<KGTextureAtlas>::adopt(new KGTextureAtlas(pageSide, kGlyphPadding, false))),
      mRun(nullptr), mRunWidth(0), mRunHeight(0), mRunFailed(false) {}

KGGlyphAtlas::KGGlyphAtlas(KGFont* font, KGTextureAtlas* pages)
    : mFont(font), mPages(pages), mRun(nullptr), mRunWidth(0), mRunHeight(0), mRunFailed(false) {}

KGGlyphAtlas* KGGlyphAtlas::atlasForFont(KGFont* font) {
    if (!font || !font->drawsGlyphsApart()) {
        return nullptr;
    }
    KGFont::Lock lock;
    SharedAtlases& shared = sharedAtlases();
    auto found = shared.atlases.find(font);
    if (found != shared.atlases.end()) {
        return found->second;
    }
    KFRef<KGGlyphAtlas>& atlas = shared.atlases[font];
    atlas.resetAdopting(new KGGlyphAtlas(font, KGTextureAtlas::sharedAtlas()));
    return atlas;
}

void KGGlyphAtlas::forgetSharedAtlases() {
    KGFont::Lock lock;
    SharedAtlases& shared = sharedAtlases();
    shared.atlases.clear();
    KGTextureAtlas::forgetSharedAtlas();
}

u32 KGGlyphAtlas::pageSideForLineHeight(float lineHeight) {
    float wanted = std::ceil(lineHeight) * float(kLinesAPage);
    u32 side = kSmallestPageSide;
    while (side < kLargestPageSide && float(side) < wanted) {
        side *= 2;
    }
    return side;
}

const KGGlyphAtlas::Glyph* KGGlyphAtlas::glyphForCharacter(u16 character) {
    KGFont::Lock lock;
    auto found = mGlyphs.find(character);
    if (found != mGlyphs.end()) {
        return &found->second;
    }
    if (mRefused.count(character)) {
        return nullptr;
    }
    Glyph glyph;
    if (!drawGlyph(character, &glyph)) {
        mRefused[character] = true;
        return nullptr;
    }
    return &(mGlyphs[character] = glyph);
}

// The glyph is drawn with its pen well inside a clear room; what it filled is its picture, and
// the picture's corner less the pen is where it goes from any pen. Ink on the room's edge may
// have been cut there, so such a glyph is refused.
bool KGGlyphAtlas::drawGlyph(u16 character, Glyph* glyph) {
    float lineHeight = mFont->lineHeight();
    if (!(lineHeight > 0.0f) || lineHeight > float(mPages->pageSide())) {
        return false;
    }
    s32 reach = s32(std::ceil(lineHeight)) * kReachInLines + 2;
    s32 side = reach * 2;
    mScratch.assign(size_t(side) * size_t(side), 0);
    mFont->drawCharacter(mScratch.data(), side, side, character, reach, reach, kOpaqueWhite, lineHeight);
    s32 left, top, right, bottom;
    if (!inkBounds(mScratch.data(), side, &left, &top, &right, &bottom)) {
        *glyph = Glyph{false, KGTextureAtlas::Region{0, 0, 0, 0, 0}, 0, 0};
        return true;
    }
    if (left == 0 || top == 0 || right == side - 1 || bottom == side - 1) {
        return false;
    }
    u32 width = u32(right - left + 1), height = u32(bottom - top + 1);
    // The picture's rows, moved to the room's first row so that the atlas copies them whole.
    for (u32 row = 0; row < height; row++) {
        std::memmove(mScratch.data() + size_t(row) * width,
                     mScratch.data() + size_t(top + s32(row)) * side + left, width * sizeof(u32));
    }
    KGTextureAtlas::Region region;
    if (!mPages->addPixels(mScratch.data(), width, height, &region)) {
        return false;
    }
    *glyph = Glyph{true, region, left - reach, top - reach};
    return true;
}

bool KGGlyphAtlas::runForString(const KFString& string, s32 width, s32 height, KFRect box, u32 alignment,
                                KFRange range, bool truncates, Run* run) {
    if (!run || width <= 0 || height <= 0) {
        return false;
    }
    KGFont::Lock lock;
    run->quads.clear();
    run->page = 0;
    mRun = run;
    mRunWidth = width;
    mRunHeight = height;
    mRunFailed = false;
    mFont->placeCharacters(string, box, alignment, range, truncates, this,
                           [](void* context, u16 character, s32 x, s32 y) {
                               KGGlyphAtlas* atlas = static_cast<KGGlyphAtlas*>(context);
                               if (atlas->mRunFailed) {
                                   return;
                               }
                               const Glyph* glyph = atlas->glyphForCharacter(character);
                               if (!glyph) {
                                   atlas->mRunFailed = true;
                               } else if (glyph->hasPicture) {
                                   atlas->addQuad(*glyph, x, y);
                               }
                           });
    mRun = nullptr;
    if (mRunFailed) {
        run->quads.clear();
        return false;
    }
    const u32* page = mPages->pagePixels(run->page);
    for (size_t i = 0; i < run->quads.size(); i++) {
        for (size_t j = 0; j < i; j++) {
            if (inkOverlaps(run->quads[i], run->quads[j], page, mPages->pageSide())) {
                run->quads.clear();
                return false;
            }
        }
    }
    mPages->uploadChanges();
    return true;
}

// The quad is cut at the buffer's edges, as the buffer cut the glyph's pixels; a glyph on
// another page than the run's first fails the run.
void KGGlyphAtlas::addQuad(const Glyph& glyph, s32 penX, s32 penY) {
    const KGTextureAtlas::Region& r = glyph.region;
    if (!mRun->quads.empty() && r.page != mRun->page) {
        mRunFailed = true;
        return;
    }
    s64 x0 = s64(penX) + glyph.left, y0 = s64(penY) + glyph.top;
    s64 x1 = x0 + r.width, y1 = y0 + r.height;
    s64 cx0 = std::max<s64>(x0, 0), cy0 = std::max<s64>(y0, 0);
    s64 cx1 = std::min<s64>(x1, mRunWidth), cy1 = std::min<s64>(y1, mRunHeight);
    if (cx0 >= cx1 || cy0 >= cy1) {
        return;
    }
    float side = float(mPages->pageSide());
    Quad quad;
    quad.x = s32(cx0);
    quad.y = s32(cy0);
    quad.width = s32(cx1 - cx0);
    quad.height = s32(cy1 - cy0);
    quad.u0 = float(s64(r.x) + (cx0 - x0)) / side;
    quad.v0 = float(s64(r.y) + (cy0 - y0)) / side;
    quad.u1 = float(s64(r.x) + (cx1 - x0)) / side;
    quad.v1 = float(s64(r.y) + (cy1 - y0)) / side;
    mRun->page = r.page;
    mRun->quads.push_back(quad);
}

KGGlyphAtlas::~KGGlyphAtlas() {}
