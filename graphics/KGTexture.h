#pragma once
// KGTexture: the graphics layer's texture. An image known by name (or text drawn with a font,
// pixels handed over, or a device texture wrapped), the rectangle of it that is shown, its
// scale, nine-patch stretch insets, and the device texture that holds its pixels while it is
// loaded. Named textures are shared through one process-wide cache; a memory budget and a
// purge of textures not drawn for a second keep the loaded total small. Views, labels, the
// canvas, materials and particles all draw through it.
#include <atomic>
#include <mutex>

#include "foundation/KFColor.h"
#include "foundation/KFEdgeInsets.h"
#include "foundation/KFRect.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "graphics/KGGlyphAtlas.h"

class KCTexture;
class KGFont;

class KGTexture : public KFObject {
public:
    KGTexture();

    // Creation. Named textures belong to the cache (not retained for the caller; a holder
    // retains them); the others belong to the caller.
    static KGTexture* textureNamed(const KFString& name);
    static KGTexture* textureNamedWithRegion(const KFString& name, bool load, float x, float y, float width,
                                             float height);
    // The named texture with a device texture of its own, never a region of a shared page
    // (taken out of one it is on): for whoever addresses its pixels as the whole texture or
    // repeats it, as tile sets do. Belongs to the cache like textureNamed's.
    static KGTexture* textureNamedAlone(const KFString& name);
    static KGTexture* compressedTextureNamed(const KFString& name, u32 width, u32 height, u32 bitsPerPixel);
    static KGTexture* textureWithText(const KFString& text, KGFont* font, u32 alignment, bool truncates,
                                      float r, float g, float b, float a, float x, float y, float width,
                                      float height);
    // White text as textureWithText makes it, drawn from its font's glyph atlas when the font
    // allows (KGGlyphAtlas): its device texture is then the atlas page and its vertices one quad a
    // glyph (vertexCount), the same pixels as its own picture would show; else its own picture.
    static KGTexture* textureWithTextFromGlyphAtlas(const KFString& text, KGFont* font, u32 alignment,
                                                    bool truncates, float width, float height);
    static KGTexture* textureWithPixels(const void* pixels, float width, float height, float scale);
    // The same, resident: its bytes are counted apart from the budget (residentMemoryUsage), so
    // that loading them never purges, and no purge unloads it. For the shared atlas's pages,
    // which stay for the process whatever the budget.
    static KGTexture* residentTextureWithPixels(const void* pixels, float width, float height, float scale);
    static KGTexture* textureWithDeviceTexture(KCTexture* deviceTexture);
    // A region of an atlas page (KGTextureAtlas): drawn, measured, cut into nine patches and
    // given insets like a texture of that picture alone, while binding the page. The page's
    // bytes are the atlas's; its sampling follows the region's filter wish at each bind. Null
    // without a loaded page.
    static KGTexture* textureWithAtlasRegion(KGTexture* page, KFRect region);

    // The file a named texture of that name loads its picture from: a name that begins with "/"
    // is its own path, any other is looked for among the resources (a name found nowhere comes
    // back as it is); null for no name. Whoever reads or looks for a named picture ahead of its
    // texture finds it here, where the texture will.
    static KFString pathOfPicture(const KFString& name);
    // Whether that file is there, and no folder.
    static bool hasPicture(const KFString& name);

    // Loading and memory.
    void load();
    KCTexture* deviceTexture();
    bool isLoaded() const;
    // A load has given it its picture's size, which it keeps while the budget has it unloaded:
    // whoever only measures it, or asks whether it has a picture to show, need not load it.
    // False before its first load, when its picture could not be read, and after every texture
    // was unloaded for the resources mounted again.
    bool isMeasured() const { return mSizeKnown; }
    // Loaded from a picture every shown pixel of which is opaque: drawn at full colour it hides
    // whatever lies under it. False for text, pixels handed over and device textures.
    bool isOpaque() const;
    bool loadImageNamed(const KFString& name);
    bool loadImageAtPath(const KFString& path);
    // A region that is not all zeros replaces the shown region. A picture on a shared page
    // takes a device texture of its own first: the page's other pictures stay as they are.
    void setPixels(const void* pixels, u32 width, u32 height, u32 format, KFRect region);
    void unload();
    // A held texture is left loaded by the budget's purge of unused textures, however long it
    // has stood undrawn, until every hold is released: for what a coming screen draws first,
    // loaded ahead while frames are to spare. Holds count; each hold is released once, the
    // last one counting as a draw (the budget keeps the texture a second more). The unloading
    // of every texture (the application going) unloads held ones too.
    void holdLoaded();
    void releaseLoadedHold();
    bool isHeldLoaded() const { return mLoadHolds > 0; }
    void renderText();
    void removeFromCache();

    static void setMemoryLimit(u32 bytes);
    static u32 memoryLimit();
    // Pixel bytes of every loaded texture the budget counts, as uploaded; the resident ones'
    // are apart.
    static u64 memoryUsage();
    static u64 residentMemoryUsage();
    static void purgeUnusedTextures();
    static void unloadAllTextures();
    static void unloadTextTextures();
    static void removeUnusedTexturesFromCache();
    // Finds or makes (and so loads) the named texture and answers whether it is loaded, all
    // under the cache's lock, which keeps the cache's own reference on it meanwhile: a worker
    // that only warms the cache never holds a pointer that the main thread may free by
    // emptying the cache.
    static bool warmTextureNamed(const KFString& name);
    static u32 cachedTextureCount();
    // The lock of the cache and of every texture's loading, which the shared atlas's pages
    // are kept under too (KGTextureAtlas::sharedAtlas).
    static std::recursive_mutex& cacheLock();
    // Small pictures read from files go onto the shared atlas's pages as they load: one of at
    // most this many pixels a side, in 8-bit RGBA, whose shown part lies inside it.
    static const u32 kLargestSharedPicture = 128;
    // A longer thin one (a divider, a text box's frame) goes there too when it holds no more
    // pixels than the largest square and no side is above this; it takes shelves filled from
    // the page's bottom, so that the pictures placed from the top keep the places they had.
    static const u32 kLongestSharedSide = 512;
    // Whether its device texture is an atlas page that other textures draw from too.
    bool sharesPage() const { return mSharesPage; }

    // The clock that stamps each bind and that the purge compares against; the
    // environment's wall clock unless a test steps its own.
    typedef double (*Clock)();
    static void setClock(Clock clock);

    // Filtering: the texture's own wish, ANDed with the process-wide smoothing flag.
    static void setFilteringEnabled(bool enabled);
    static bool isFilteringEnabled();
    void setFilter(bool filter);
    bool filter() const;
    // Repeat wrapping, kept across reloads; a texture that repeats takes a device texture of its
    // own (keepsOwnTexture), since a page's neighbours would show at its edges.
    void setWrap(bool repeatHorizontally, bool repeatVertically);
    // From now on its device texture is its own: one on a page is taken off it, to be loaded
    // alone at its next use.
    void keepOwnTexture();
    bool keepsOwnTexture() const { return mKeepsOwnTexture; }

    // Geometry, in points unless said otherwise.
    KFSize size();
    // The shown part and the pixels of the picture itself, also for one on a shared page.
    KFRect region() const;
    KFSize pixelSize() const;
    float scale() const { return mScale; }
    double lastUse() const { return mLastUse; }
    bool isCompressed() const { return mCompressed; }
    KGFont* font() const { return mFont; }
    void setResizeRegion(float left, float top, float right, float bottom);
    KFEdgeInsets resizeRegion() const;
    void setResizeMode(u32 mode);
    u32 resizeMode() const;
    u32 vertexCount() const;
    u32 quadVertexCount() const;
    // Text drawn from a glyph atlas; its run of glyph quads is what the fill functions write
    // whenever their caller takes vertexCount() vertices (a nine-patch request, or a run of
    // one quad).
    bool drawsFromGlyphAtlas() const { return mGlyphRun != nullptr; }
    // Write 3 floats (x, y, 0) or 2 floats (u, v) per vertex, as one triangle strip, and
    // return how many vertices they wrote: 24 for a nine-patch, 4 for a quad, 0 when a
    // nine-patch is asked of a texture whose resize mode draws plain quads; for text drawn from
    // a glyph atlas, its run's strip (the text stretched over the rectangle, the coordinates
    // the glyphs' own).
    u32 fillVertexPositions(float* out, bool ninePatch, float x, float y, float width, float height) const;
    u32 fillTextureCoordinates(float* out, bool ninePatch, float x, float y, float width, float height) const;
    const float* textureCoordinates();
    void rebuildGeometry();
    KFPoint pointInSourceImage(KFPoint point) const;
    KFRect pointInSourceImage(KFRect rect) const;

    // Drawing and reading.
    void bind();
    void readPixels(u32* destination, u32 destinationStart, u32 rowOffset, u32 width, u32 height, u32 sourceX,
                    u32 sourceY, u32 limitWidth, u32 limitHeight, u32 format);

    // Naming.
    KFString name() const override;
    virtual KFString imageFileName() const;
    KFString resolvedPath() const { return mResolvedPath; }
    // The file its picture is read from: where it was found when loaded by name, else where
    // its name leads (pathOfPicture).
    KFString pictureFile() const;
    KFString cacheKey() const { return mCacheKey; }
    KFString description() const override;

    ~KGTexture() override;

private:
    bool hasInsets() const;
    bool canReload() const;
    bool loadNamedTexture();
    void accountBytes(u64 bytes);
    void releaseDeviceTexture();
    static void purgeUnusedTexturesExcept(KGTexture* keep);
    void uploadTransparentPlaceholder();
    bool renderTextFromGlyphAtlas(u32 width, u32 height, float exactWidth, float exactHeight);
    bool loadPicture(const KFString& path, bool isResource);
    bool placeOnSharedPage(const KFString& path, const void* image);
    bool takePlaceOnSharedPage(const KFString& path);
    bool drawFromPage(const void* placed);
    void leavePage();
    void applyWrap();
    bool writesGlyphRun(bool ninePatch) const;

    float* mDefaultPositions;
    float* mDefaultTextureCoordinates;
    KFString mCacheKey;
    KFString mResolvedPath;
    KFString mName;
    u32 mCompressedWidth;
    u32 mCompressedHeight;
    u32 mCompressedBitsPerPixel;
    bool mCompressed;
    bool mFilter;
    KFRef<KCTexture> mDeviceTexture;
    KFRect mRegion;
    // A sub-rectangle asked for by name; kept so that a reload shows the same part.
    KFRect mRequestedRegion;
    KFSize mPixelSize;
    KGFont* mFont;
    u32 mTextAlignment;
    bool mTextTruncates;
    KFColor mTextColor;
    KFEdgeInsets mInsets;
    u32 mResizeMode;
    double mLastUse;
    float mScale;
    // What this texture adds to the process-wide total now; subtracting exactly this on
    // every replacement and unload keeps the total equal to the loaded bytes.
    u64 mAccountedBytes;
    // Counted apart from the budget and never purged (residentTextureWithPixels).
    bool mResident;
    // A load has given the region its size: a size query of the unloaded texture answers from
    // it, and never reads the picture again to measure it.
    bool mSizeKnown;
    u32 mLoadHolds;
    // Set for text that may draw from its font's glyph atlas; the run is there while it does.
    bool mUsesGlyphAtlas;
    // The device texture is an atlas page that other textures draw from too; the page samples
    // as this texture wishes (its filter with the smoothing flag when it was made or set)
    // whenever this texture binds it, as a texture of its own would.
    bool mSharesPage;
    u8 mSharedPageFilter;
    // Where a picture's own pixels begin on the page it shares (0 for a texture of its own).
    float mPageOriginX;
    float mPageOriginY;
    u32 mPagePictureWidth;
    u32 mPagePictureHeight;
    bool mKeepsOwnTexture;
    bool mRepeatsHorizontally;
    bool mRepeatsVertically;
    KFRef<KGGlyphAtlas::Run> mGlyphRun;
    // Set by the load that read the picture; a worker may load while the main thread draws.
    std::atomic<bool> mOpaque;
};
