#include "ui/KUViewTextureHold.h"

#include "graphics/KGTexture.h"
#include "ui/KUView.h"

KUViewTextureHold::KUViewTextureHold(KUView* root) {
    if (root) {
        holdPicturesOf(root);
    }
}

void KUViewTextureHold::holdPicturesOf(KUView* view) {
    KFArray* images = view->images();
    for (u32 i = 0; images && i < images->count(); i++) {
        hold(static_cast<KGTexture*>(images->objectAtIndex(i)));
    }
    hold(view->maskImage());
    const KFArray& subviews = view->subviews();
    for (u32 i = 0; i < subviews.count(); i++) {
        holdPicturesOf(static_cast<KUView*>(subviews.objectAtIndex(i)));
    }
}

// A picture's name is its file; a text texture's name is its text, drawn again by its font.
void KUViewTextureHold::hold(KGTexture* texture) {
    if (!texture || texture->font() || texture->name().isNull() || texture->name().length() == 0 ||
        mTextures.containsObject(texture)) {
        return;
    }
    texture->holdLoaded();
    mTextures.addObject(texture);
}

KGTexture* KUViewTextureHold::textureAtIndex(u32 index) const {
    return index < mTextures.count() ? static_cast<KGTexture*>(mTextures.objectAtIndex(index)) : nullptr;
}

void KUViewTextureHold::releaseAll() {
    for (u32 i = 0; i < mTextures.count(); i++) {
        static_cast<KGTexture*>(mTextures.objectAtIndex(i))->releaseLoadedHold();
    }
    mTextures.removeAllObjects();
}

KFString KUViewTextureHold::className() const {
    return "KUViewTextureHold";
}

KUViewTextureHold::~KUViewTextureHold() {
    releaseAll();
}
