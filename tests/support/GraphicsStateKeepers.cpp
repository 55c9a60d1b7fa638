// The keepers of the graphics layer's process-wide state, in the programs of graphics and above:
// the texture cache's limit, filtering, the textures a test left cached by name, and the fonts.
#include "graphics/KGFont.h"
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
        KGFont::uncacheFontsExcept(mTaken);
        mTaken = KFArray();
    }

private:
    KFArray mTaken;
};

KeepState keepTextureLimit(new ValueKeeper<u32>(KGTexture::memoryLimit, KGTexture::setMemoryLimit));
KeepState keepTextureFiltering(new ValueKeeper<bool>(KGTexture::isFilteringEnabled, KGTexture::setFilteringEnabled));
// A texture cached by name from a test's own folder would stand for that name in the next test.
KeepState keepTextureCache(new ActionKeeper(nullptr, [] { KGTexture::removeUnusedTexturesFromCache(); }));
KeepState keepFontCache(new FontCacheKeeper());

} // namespace graphics_state_keepers
