#include "graphics/KGTextureHold.h"

#include "graphics/KGTexture.h"

KGTextureHold::KGTextureHold() {}

// A picture's name is its file; a text texture's name is its text, drawn again by its font.
bool KGTextureHold::hold(KGTexture* texture) {
    if (!texture || texture->font() || texture->name().isNull() || texture->name().length() == 0) {
        return false;
    }
    if (!mTextures.containsObject(texture)) {
        texture->holdLoaded();
        mTextures.addObject(texture);
    }
    return true;
}

KGTexture* KGTextureHold::textureAtIndex(u32 index) const {
    return index < mTextures.count() ? static_cast<KGTexture*>(mTextures.objectAtIndex(index)) : nullptr;
}

void KGTextureHold::releaseAll() {
    for (u32 i = 0; i < mTextures.count(); i++) {
        static_cast<KGTexture*>(mTextures.objectAtIndex(i))->releaseLoadedHold();
    }
    mTextures.removeAllObjects();
}

KFString KGTextureHold::className() const {
    return "KGTextureHold";
}

KGTextureHold::~KGTextureHold() {
    releaseAll();
}
