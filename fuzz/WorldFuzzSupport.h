#pragma once
// Shared set-up of the tile-map fuzz targets: no graphics context exists, so device textures
// are never made (images still decode, so tile sets still measure them), and the world test
// fixtures are the resources, so inputs that name their images and ".tsx" files reach them.
#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFString.h"
#include "graphics/KGTexture.h"
#include "render/KCTexture.h"

inline const char* worldFuzzFixtures() {
    return KVX_FIXTURE_DIR "/world";
}

inline void prepareWorldFuzzing() {
    static const bool prepared = [] {
        KCTexture::setFactoryHook([]() -> KCTexture* { return nullptr; });
        KFEnvironment::sharedEnvironment()->addSearchPath(KFString(worldFuzzFixtures()));
        return true;
    }();
    (void)prepared;
}

// Textures named by an input stay in the cache only as long as something holds them.
inline void forgetWorldFuzzTextures() {
    KGTexture::removeUnusedTexturesFromCache();
}
