#pragma once
// KUViewTextureHold: keeps the pictures a view tree shows loaded until released. A screen made
// ahead of its showing (the title makes the continue screen's views when it loads) loads its
// pictures as its views are made; the texture budget unloads what stands undrawn for a second,
// so without a hold the screen's first frame reads, decodes and uploads its large pictures
// again. Only pictures named by a file are held (text is drawn again cheaply, and pixels handed
// over are never unloaded); the views may change or go meanwhile, the held textures stay.
#include "foundation/KFArray.h"

class KGTexture;
class KUView;

class KUViewTextureHold : public KFObject {
public:
    // Holds the pictures of the view and every view below it (each once), loaded or not: one
    // the budget unloaded before is left to its next draw, and held from then on.
    explicit KUViewTextureHold(KUView* root);
    KUViewTextureHold(const KUViewTextureHold&) = delete;
    KUViewTextureHold& operator=(const KUViewTextureHold&) = delete;

    // Gives the held textures back to the budget, which unloads them as any other once they
    // stand a second undrawn; the destructor does it too.
    virtual void releaseAll();
    u32 textureCount() const { return mTextures.count(); }
    KGTexture* textureAtIndex(u32 index) const;

    KFString className() const override;

    ~KUViewTextureHold() override;

private:
    void holdPicturesOf(KUView* view);
    void hold(KGTexture* texture);

    // Retained: a texture the cache lets go of meanwhile stays valid until released here.
    KFArray mTextures;
};
