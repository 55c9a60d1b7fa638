#pragma once
// KGTextureHold: the textures kept loaded for what is coming, each held once (KGTexture's
// holdLoaded) until the hold is released: the pictures a screen made ahead of its showing
// shows, and those a read-ahead made. Only pictures named by a file are held: a text texture
// is drawn again cheaply by its font, and pixels handed over are never unloaded. The textures
// are retained, so one the cache lets go of meanwhile stays valid until released here.
#include "foundation/KFArray.h"

class KGTexture;

class KGTextureHold : public KFObject {
public:
    KGTextureHold();
    KGTextureHold(const KGTextureHold&) = delete;
    KGTextureHold& operator=(const KGTextureHold&) = delete;

    // Holds the picture, loaded or not (one the budget unloaded before is left to its next
    // load, and held from then on); one held already, a text texture or none is passed over.
    // Whether it is held here now.
    virtual bool hold(KGTexture* texture);
    // Gives the held textures back to the budget, the last hold of each counting as a use;
    // the destructor does it too.
    virtual void releaseAll();
    u32 textureCount() const { return mTextures.count(); }
    KGTexture* textureAtIndex(u32 index) const;

    KFString className() const override;

    ~KGTextureHold() override;

private:
    KFArray mTextures;
};
