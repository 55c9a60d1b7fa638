#pragma once
// The control images that a game may leave out: the first of the names the resources hold.
#include <initializer_list>

#include "foundation/KFEnvironment.h"
#include "graphics/KGTexture.h"

// Looked up again for every control, so that resources added later are found; the fallback
// when none of the names exists.
inline KGTexture* firstExistingTexture(std::initializer_list<const char*> names, KGTexture* fallback) {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    for (const char* name : names) {
        KFString path = environment->pathForResource(name);
        if (!path.isNull() && path.length() > 0 && environment->fileExists(path, nullptr)) {
            return KGTexture::textureNamed(name);
        }
    }
    return fallback;
}
