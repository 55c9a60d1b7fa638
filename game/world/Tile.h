#pragma once
// Tile: where one tile id's picture lies in its tile set's image, with the collision flags
// the tile map caches for it. Tile map views draw with these records; equality and hash
// compare the pictures pixel by pixel, so tools can find tiles drawn twice.
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class KGTexture;

class Tile : public KFObject {
public:
    Tile();
    Tile(const Tile&) = delete;
    Tile& operator=(const Tile&) = delete;

    // Lays the record out at a place of the grid; the texture is retained.
    void setLayout(s32 index, const KFString& imageName, s32 x, s32 y, s32 width, s32 height,
                   KGTexture* texture);

    s32 index() const { return mIndex; }
    KFString imageName() const { return mImageName; }
    s32 x() const { return mX; }
    s32 y() const { return mY; }
    s32 width() const { return mWidth; }
    s32 height() const { return mHeight; }
    KGTexture* texture() const { return mTexture; }
    u32 collisionFlags() const { return mCollisionFlags; }
    void setCollisionFlags(u32 flags) { mCollisionFlags = flags; }

    // width × height RGBA pixels read from the texture on first use, then kept. Null for a
    // record without a picture, or one larger than kTileMaximumPixels (a tile size taken from
    // a file must not size a huge buffer).
    const u32* pixels() const;
    static const u32 kTileMaximumPixels = 1024 * 1024;

    u32 hash() const override;
    bool isEqual(const KFObject* other) const override;
    KFString className() const override;

    ~Tile() override;

private:
    mutable u32 mHash;
    mutable bool mHashValid;
    mutable u32* mPixels;
    s32 mIndex;
    KFString mImageName;
    s32 mX;
    s32 mY;
    s32 mWidth;
    s32 mHeight;
    KFRef<KGTexture> mTexture;
    u32 mCollisionFlags;
};
