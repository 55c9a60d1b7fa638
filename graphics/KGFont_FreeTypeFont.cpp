#include "graphics/KGFont_FreeTypeFont.h"

#include <cstdlib>

#include FT_MODULE_H
#include FT_SYSTEM_H

#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"

namespace {

const char* const KGDefaultFamily = "Noto Sans";

// What a font answers when its face cannot be loaded at all.
const float KGMissingAdvance = 8.0f;
const float KGMissingLineHeight = 8.0f;

KGFont_FreeTypeFont::SharedCache* gSharedCache = nullptr;

// FreeType takes its memory from calloc rather than malloc. The cache manager of the FreeType
// that Debian ships leaves its count of cached bytes uninitialised; with garbage there, every
// lookup empties the cache and each glyph is rendered again on every use.
void* zeroedAlloc(FT_Memory, long size) {
    return calloc(1, size_t(size));
}

void zeroedFree(FT_Memory, void* block) {
    free(block);
}

void* zeroedRealloc(FT_Memory, long, long newSize, void* block) {
    return realloc(block, size_t(newSize));
}

FT_MemoryRec_ gZeroedMemory = {nullptr, zeroedAlloc, zeroedFree, zeroedRealloc};

u32 coverageAt(const FTC_SBitRec* bitmap, s32 row, s32 column) {
    const u8* line = bitmap->buffer + row * bitmap->pitch;
    if (bitmap->format == FT_PIXEL_MODE_MONO)
        return (line[column >> 3] & (0x80 >> (column & 7))) ? 255u : 0u;
    return line[column];
}

} // namespace

KGFont_FreeTypeFont::KGFont_FreeTypeFont(const KFString& name, float pointSize)
    : KGFont(name, pointSize), mFaceFailed(false), mFace(nullptr), mResolution(72.0f), mHasKerning(false),
      mHasMetrics(false), mLineHeightValue(0.0f), mAscenderValue(0.0f), mDescenderValue(0.0f) {
    KGFont::Lock lock;
    SharedCache* cache = setupSharedFontCache();
    if (cache && FTC_Manager_LookupFace(cache->manager, this, &mFace) == 0) {
        mHasKerning = FT_HAS_KERNING(mFace);
    } else {
        mFace = nullptr;
    }
    // Loads the face's size and a first glyph into the caches.
    sizeOfCharacter('W');
}

KFString KGFont_FreeTypeFont::resolveFontFile(const KFString& name) {
    static const char* const extensions[3] = {"ttc", "ttf", "otf"};
    for (const char* extension : extensions) {
        KFString path = KFEnvironment::sharedEnvironment()->pathForResource(
            KFString::stringWithFormat("%s.%s", name.isNull() ? "" : name.cString(), extension));
        if (KFFileSystem::isThereToRead(path))
            return path;
    }
    return KFString("");
}

bool KGFont_FreeTypeFont::fileExists(const KFString& name, float) {
    return resolveFontFile(name).length() > 0;
}

KGFont_FreeTypeFont::SharedCache* KGFont_FreeTypeFont::setupSharedFontCache() {
    KGFont::Lock lock;
    if (gSharedCache)
        return gSharedCache;
    SharedCache* cache = new SharedCache();
    if (FT_New_Library(&gZeroedMemory, &cache->library) != 0) {
        delete cache;
        return nullptr;
    }
    FT_Add_Default_Modules(cache->library);
    FT_Set_Default_Properties(cache->library);
    // Room for 32 faces, 32 sizes and 64 MiB of glyphs: a screen rarely shows more than a few
    // fonts, and evicted faces are simply requested again.
    if (FTC_Manager_New(cache->library, 32, 32, 64 * 1024 * 1024, requestFace, nullptr, &cache->manager) !=
            0 ||
        FTC_CMapCache_New(cache->manager, &cache->characterMaps) != 0 ||
        FTC_SBitCache_New(cache->manager, &cache->bitmaps) != 0) {
        FT_Done_Library(cache->library);
        delete cache;
        return nullptr;
    }
    gSharedCache = cache;
    return gSharedCache;
}

namespace {

u32 fontTableWord32(const u8* bytes) {
    return u32(bytes[0]) << 24 | u32(bytes[1]) << 16 | u32(bytes[2]) << 8 | u32(bytes[3]);
}

// Whether every table a single font's directory lists lies within the file: FreeType opens a
// face cut short and only fails at its glyphs, drawing nothing. A collection is left to FreeType.
bool fontTablesLieWithin(const KFData* data) {
    const u8* bytes = static_cast<const u8*>(data->bytes());
    u64 length = data->length();
    if (length < 12)
        return false;
    if (bytes[0] == 't' && bytes[1] == 't' && bytes[2] == 'c' && bytes[3] == 'f')
        return true;
    u32 tables = u32(bytes[4]) << 8 | bytes[5];
    if (12 + u64(tables) * 16 > length)
        return false;
    for (u32 i = 0; i < tables; i++) {
        const u8* record = bytes + 12 + u64(i) * 16;
        if (u64(fontTableWord32(record + 8)) + fontTableWord32(record + 12) > length)
            return false;
    }
    return true;
}

} // namespace

FT_Error KGFont_FreeTypeFont::requestFace(FTC_FaceID faceID, FT_Library library, FT_Pointer, FT_Face* face) {
    KGFont_FreeTypeFont* font = static_cast<KGFont_FreeTypeFont*>(faceID);
    if (font->mFaceFailed)
        return 1;
    // The file is found and read once, as the font is made; a face the cache pushed out is made
    // again from the same bytes. Found again, it would follow the search paths as they stand by
    // then (another resource folder, the graphics mode's bundles) and could be lost for good.
    KFString path;
    const bool firstRequest = !font->mFontData;
    if (firstRequest) {
        path = resolveFontFile(font->mName);
        // Only the fallback family is made without a file test: with its file gone, every text
        // that falls back on it draws nothing, so the file it lacks is named.
        if (path.length() == 0)
            KFFileSystem::reportMissingResource(KFEnvironment::sharedEnvironment()->pathForResource(
                KFString::stringWithFormat("%s.ttf", font->mName.isNull() ? "" : font->mName.cString())));
        font->mFontData.resetAdopting(path.length() > 0 ? KFData::dataWithContentsOfFile(path, true) : nullptr);
    }
    // FreeType reads the face from this memory for as long as the face lives.
    KFData* data = font->mFontData;
    FT_Error error = data && fontTablesLieWithin(data)
                         ? FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data->bytes()),
                                              FT_Long(data->length()), 0, face)
                         : 1;
    font->mFaceFailed = error != 0;
    // Read, but no face (cut short, noise, a file of another kind): named like any file that
    // failed to read, once, as the face is never asked for again.
    if (firstRequest && data && error != 0)
        KFFileSystem::sharedFileSystem()->reportFailure(path, KFFileSystemErrorCorruptFile, false, 0, nullptr, false);
    return error;
}

FT_UInt KGFont_FreeTypeFont::glyphIndex(u16 character) {
    if (!gSharedCache)
        return 0;
    return FTC_CMapCache_Lookup(gSharedCache->characterMaps, this, -1, character);
}

FT_Size KGFont_FreeTypeFont::lookupSize() {
    if (!gSharedCache)
        return nullptr;
    // A size is only asked for once the face is there. When the cache reuses its oldest size
    // for a face that then fails to load, the FreeType that Debian ships frees that size twice.
    FT_Face face = nullptr;
    if (FTC_Manager_LookupFace(gSharedCache->manager, this, &face) != 0)
        return nullptr;
    FTC_ScalerRec scaler;
    scaler.face_id = this;
    scaler.width = FT_UInt(mPointSize * 64.0f);
    scaler.height = scaler.width;
    scaler.pixel = 0;
    scaler.x_res = FT_UInt(mResolution);
    scaler.y_res = FT_UInt(mResolution);
    FT_Size size = nullptr;
    if (FTC_Manager_LookupSize(gSharedCache->manager, &scaler, &size) != 0)
        return nullptr;
    return size;
}

bool KGFont_FreeTypeFont::isDefaultFamily() const {
    // Compared with the family's name rather than with the default font object, which may be
    // the very font being made.
    return mName.isEqualToCString(KGDefaultFamily);
}

KGFont* KGFont_FreeTypeFont::fallbackFont() {
    return KGFont::defaultFont()->fontWithSize(mPointSize);
}

float KGFont_FreeTypeFont::kerningForCharacters(u16 previous, u16 next) {
    if (!mHasKerning || previous == 0 || next == 0)
        return 0.0f;
    KGFont::Lock lock;
    FT_Face face = nullptr;
    if (!gSharedCache || FTC_Manager_LookupFace(gSharedCache->manager, this, &face) != 0)
        return 0.0f;
    if (!face || !face->driver || !face->size)
        return 0.0f;
    FT_UInt left = glyphIndex(previous);
    FT_UInt right = glyphIndex(next);
    FT_Vector vector;
    if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &vector) != 0)
        return 0.0f;
    return float(vector.x) / 64.0f;
}

float KGFont_FreeTypeFont::advanceForCharacter(u16 character) {
    KGFont::Lock lock;
    FT_UInt index = glyphIndex(character);
    if (index != 0) {
        FTC_ImageTypeRec type;
        type.face_id = this;
        type.width = FT_UInt(mPointSize);
        type.height = FT_UInt(mPointSize);
        type.flags = 0;
        FTC_SBit bitmap = nullptr;
        FTC_Node node = nullptr;
        if (FTC_SBitCache_Lookup(gSharedCache->bitmaps, &type, index, &bitmap, &node) != 0)
            return KGMissingAdvance;
        float advance = float(bitmap->xadvance);
        FTC_Node_Unref(node, gSharedCache->manager);
        return advance;
    }
    if (isDefaultFamily())
        return KGMissingAdvance;
    return fallbackFont()->advanceForCharacter(character);
}

bool KGFont_FreeTypeFont::loadMetrics() {
    if (mHasMetrics)
        return true;
    FT_Size size = lookupSize();
    if (!size)
        return false;
    // A size's metrics depend only on the file and the point size, so they outlive the size
    // object in the cache; layout asks for the line height once per character.
    const FT_Size_Metrics& metrics = size->metrics;
    mLineHeightValue = float(metrics.height) / 64.0f;
    mAscenderValue = float(metrics.ascender < 0 ? -metrics.ascender : metrics.ascender) / 64.0f;
    mDescenderValue = float(metrics.descender < 0 ? -metrics.descender : metrics.descender) / 64.0f;
    mHasMetrics = true;
    return true;
}

float KGFont_FreeTypeFont::lineHeight() {
    KGFont::Lock lock;
    return loadMetrics() ? mLineHeightValue : KGMissingLineHeight;
}

float KGFont_FreeTypeFont::ascender() {
    KGFont::Lock lock;
    return loadMetrics() ? mAscenderValue : 0.0f;
}

float KGFont_FreeTypeFont::descender() {
    KGFont::Lock lock;
    return loadMetrics() ? mDescenderValue : 0.0f;
}

void KGFont_FreeTypeFont::drawCharacter(u32* pixels, s32 width, s32 height, u16 character, s32 x, s32 y,
                                        u32 packedColor, float lineHeight) {
    if (!pixels)
        return;
    KGFont::Lock lock;
    FT_UInt index = glyphIndex(character);
    if (index == 0) {
        if (isDefaultFamily()) {
            drawMissingBox(pixels, width, height, character, x, y, packedColor, lineHeight);
        } else {
            fallbackFont()->drawCharacter(pixels, width, height, character, x, y, packedColor, lineHeight);
        }
        return;
    }
    FTC_ImageTypeRec type;
    type.face_id = this;
    type.width = FT_UInt(mPointSize);
    type.height = FT_UInt(mPointSize);
    type.flags = FT_LOAD_RENDER;
    FTC_SBit bitmap = nullptr;
    FTC_Node node = nullptr;
    if (FTC_SBitCache_Lookup(gSharedCache->bitmaps, &type, index, &bitmap, &node) != 0)
        return;
    float baseline = float(y) + lineHeight - descender();
    u32 alpha = packedColor >> 24;
    u32 red = packedColor & 0xff, green = (packedColor >> 8) & 0xff, blue = (packedColor >> 16) & 0xff;
    for (s32 row = 0; row < bitmap->height; row++) {
        s32 targetY = s32(baseline + float(row) - float(bitmap->top));
        if (targetY < 0 || targetY >= height)
            continue;
        for (s32 column = 0; column < bitmap->width; column++) {
            s32 targetX = x + column + bitmap->left;
            if (targetX < 0 || targetX >= width)
                continue;
            u32& target = pixels[size_t(targetY) * size_t(width) + size_t(targetX)];
            u32 coverage = coverageAt(bitmap, row, column);
            // Where glyphs overlap, the stronger coverage wins.
            if (coverage <= (target >> 24))
                continue;
            u32 a = coverage * alpha / 256;
            target = (a * red / 256) | (a * green / 256) << 8 | (a * blue / 256) << 16 | a << 24;
        }
    }
    FTC_Node_Unref(node, gSharedCache->manager);
}

void KGFont_FreeTypeFont::drawMissingBox(u32* pixels, s32 width, s32 height, u16 character, s32 x, s32 y,
                                         u32 packedColor, float lineHeight) {
    s32 boxHeight = s32(lineHeight * 0.5f);
    s32 boxWidth = s32(advanceForCharacter(character) * 0.75f);
    s32 top = y + s32(lineHeight * 0.25f);
    for (s32 row = 0; row <= boxHeight; row++) {
        for (s32 column = 0; column <= boxWidth; column++) {
            bool outline = row == 0 || row == boxHeight || column == 0 || column == boxWidth;
            s32 targetX = x + column, targetY = top + row;
            if (!outline || targetX < 0 || targetX >= width || targetY < 0 || targetY >= height)
                continue;
            pixels[size_t(targetY) * size_t(width) + size_t(targetX)] = packedColor;
        }
    }
}

bool KGFont_FreeTypeFont::drawsGlyphsApart() const {
    return true;
}

bool KGFont_FreeTypeFont::isVectorFont() const {
    return true;
}

bool KGFont_FreeTypeFont::hasFace() {
    KGFont::Lock lock;
    FT_Face face = nullptr;
    return gSharedCache && FTC_Manager_LookupFace(gSharedCache->manager, this, &face) == 0 && face;
}

bool KGFont_FreeTypeFont::canDraw() {
    return !mFaceFailed && hasFace();
}

bool KGFont_FreeTypeFont::hasKerning() const {
    return mHasKerning;
}

KGFont_FreeTypeFont::~KGFont_FreeTypeFont() {
    KGFont::Lock lock;
    // The cache would otherwise keep a face over the data released below, under an
    // identifier that a later font may reuse.
    if (gSharedCache)
        FTC_Manager_RemoveFaceID(gSharedCache->manager, this);
    mFontData.reset();
}
