#pragma once
// The control images that a game may leave out: the first of the names the resources hold.
#include <initializer_list>

#include "graphics/KGTexture.h"

// Looked up again for every control, so that resources added later are found; the fallback
// when none of the names exists.
inline KGTexture* firstExistingTexture(std::initializer_list<const char*> names, KGTexture* fallback) {
    for (const char* name : names) {
        if (KGTexture::hasPicture(name)) {
            return KGTexture::textureNamed(name);
        }
    }
    return fallback;
}
