// The keepers of the graphics layer's process-wide state, in the programs of graphics and above:
// the texture cache's limit, filtering, and the textures a test left cached by name.
#include "graphics/KGTexture.h"
#include "support/TestStateKeeper.h"

namespace graphics_state_keepers {

KeepState keepTextureLimit(new ValueKeeper<u32>(KGTexture::memoryLimit, KGTexture::setMemoryLimit));
KeepState keepTextureFiltering(new ValueKeeper<bool>(KGTexture::isFilteringEnabled, KGTexture::setFilteringEnabled));
// A texture cached by name from a test's own folder would stand for that name in the next test.
KeepState keepTextureCache(new ActionKeeper(nullptr, [] { KGTexture::removeUnusedTexturesFromCache(); }));

} // namespace graphics_state_keepers
