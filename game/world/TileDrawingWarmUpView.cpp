#include "game/world/TileDrawingWarmUpView.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "game/world/TileSet.h"
#include "graphics/KGDecodedImageCache.h"
#include "graphics/KGTexture.h"

TileDrawingWarmUpView::TileDrawingWarmUpView(float x, float y, float width, float height,
                                             const KFArray& tileSetEntries)
    : TileMapView(x, y, width, height), mNext(0) {
    for (u32 i = 0; i < tileSetEntries.count(); i++) {
        KFObject* entry = tileSetEntries.objectAtIndex(i);
        if (entry && entry->objectType() == KFObjectTypeDictionary) {
            mEntries.addObject(entry);
        }
    }
    setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
    setUserInputEnabled(false);
}

bool TileDrawingWarmUpView::isFinished() const {
    return mNext >= mEntries.count() && mTextures.count() == 0;
}

void TileDrawingWarmUpView::addTexture(KGTexture* texture) {
    if (texture) {
        mTextures.addObject(texture);
    }
}

KFString TileDrawingWarmUpView::className() const {
    return "TileDrawingWarmUpView";
}

// One tile set a frame: each decodes its picture, twice (for the texture and for the map).
void TileDrawingWarmUpView::drawImagesWithColor(const KFColor& color) {
    KUView::drawImagesWithColor(color);
    if (isFinished()) {
        return;
    }
    if (mNext >= mEntries.count()) {
        KGTexture* texture = static_cast<KGTexture*>(mTextures.objectAtIndex(0));
        if (texture->isLoaded()) {
            drawUnseenQuad(texture);
        }
        mTextures.removeObjectAtIndex(0);
        return;
    }
    auto tileSet = KFRef<TileSet>::adopt(
        new TileSet(*static_cast<KFDictionary*>(mEntries.objectAtIndex(mNext)), KFString("")));
    mNext++;
    // A picture that is missing or does not decode has no drawing state to build.
    KGTexture* texture = tileSet->texture();
    if (texture && texture->isLoaded()) {
        drawUnseenQuad(texture);
        // The texture is unloaded when the title has stood a second more; the map then finds
        // its picture decoded already.
        KGDecodedImageCache::sharedCache()->decodeFileAtPath(texture->pictureFile());
    }
}

TileDrawingWarmUpView::~TileDrawingWarmUpView() {}
