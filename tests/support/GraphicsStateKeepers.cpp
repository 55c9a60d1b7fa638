// The keepers of the graphics layer's process-wide state, in the programs of graphics and above:
// the decoded pictures no texture took, the texture cache's limit, filtering, the textures a test
// left cached by name, the fonts, their glyph atlases, the default font, and the picture read-ahead a process starts once.
#include <utility>

#include "foundation/KFArray.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFString.h"
#include "graphics/KGDecodedImageCache.h"
#include "graphics/KGFont.h"
#include "graphics/KGGlyphAtlas.h"
#include "graphics/KGPictureReadAheadTask.h"
#include "graphics/KGTexture.h"
#include "support/TestStateKeeper.h"

namespace graphics_state_keepers {

// A font cached during a test was found through that test's search paths: a fixture's font, or
// the fallback for a name whose file only a later test's folder holds, would stand for that name
// in the next test.
class FontCacheKeeper : public TestStateKeeper {
public:
    void take() override { mTaken = KGFont::cachedFontKeys(); }
    void restore() override {
        KFRef<KFArray> taken = std::move(mTaken);
        KGFont::uncacheFontsExcept(taken ? *taken : KFArray());
    }

private:
    KFRef<KFArray> mTaken;
};

// Pictures a test's read-ahead decoded and no texture took would be handed, under their paths, to
// the next test's textures of the same names. Registered before the others, so put back after
// them: after a read-ahead's keeper has finished it, and nothing decodes into the cache any more.
KeepState keepDecodedImages(new ActionKeeper(nullptr, [] { KGDecodedImageCache::sharedCache()->forgetAll(); }));
// The picture read-ahead is started once in a process: a test's would stand for the next test's,
// which would start none of its own (and find the textures it holds, of pictures the next test
// may not have). Finished and let go; registered after the decoded pictures, so put back before
// them, and what it decoded goes too.
KeepState keepPictureReadAhead(new ActionKeeper(nullptr, [] { KGPictureReadAheadTask::forgetShared(); }));
KeepState keepTextureLimit(new ValueKeeper<u32>(KGTexture::memoryLimit, KGTexture::setMemoryLimit));
KeepState keepTextureFiltering(new ValueKeeper<bool>(KGTexture::isFilteringEnabled, KGTexture::setFilteringEnabled));
// A texture cached by name from a test's own folder would stand for that name in the next test.
KeepState keepTextureCache(new ActionKeeper(nullptr, [] { KGTexture::removeUnusedTexturesFromCache(); }));
KeepState keepFontCache(new FontCacheKeeper());
// The glyph atlases a test's text filled stay for the process: their pages would count in the
// next test's texture memory, and a fixture font's glyphs would be kept past its test.
KeepState keepGlyphAtlases(new ActionKeeper(nullptr, [] { KGGlyphAtlas::forgetSharedAtlases(); }));

// The default font is made once, on first use, and stays for the process: made from whichever
// test first asks for it, through that test's search paths (none, or a fixture folder), it would
// draw nothing, or that folder's letters, for every later test. It is made from the shipped
// resources before the first test, as the game makes it, with the test's paths put back after.
void makeTheDefaultFontFromTheResources() {
    static bool made = false;
    if (made)
        return;
    made = true;
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    KFArray paths = environment->searchPaths();
    environment->removeAllSearchPaths();
    environment->addSearchPath(KFString(KVX_SOURCE_DIR "/resources"));
    KGFont::defaultFont();
    environment->removeAllSearchPaths();
    for (u32 i = 0; i < paths.count(); i++)
        environment->addSearchPath(*static_cast<KFString*>(paths.objectAtIndex(i)));
}
KeepState keepDefaultFont(new ActionKeeper(makeTheDefaultFontFromTheResources, nullptr));

} // namespace graphics_state_keepers
