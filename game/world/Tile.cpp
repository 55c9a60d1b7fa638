/*
 * Cuts one tile's picture out of an image file and compares tiles by those pixels. setLayout()
 * fixes the place and drops the cached buffer and hash; pixels() decodes on first demand, and
 * hash() and isEqual() both work from its result, which is kept in a mutable member.
 */
#include "game/world/Tile.h"

#include <cstdlib>
#include <cstring>

#include "graphics/KGImageDecoder.h"
#include "graphics/KGTexture.h"
#include "render/KCTexture.h"

Tile::Tile()
    : mHash(0), mHashValid(false), mPixels(nullptr), mIndex(-1), mX(-1), mY(-1), mWidth(-1), mHeight(-1),
      mTexture(nullptr), mCollisionFlags(0) {}

void Tile::setLayout(s32 index, const KFString& imageName, s32 x, s32 y, s32 width, s32 height,
                     KGTexture* texture) {
    mIndex = index;
    mImageName = imageName;
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    mTexture = texture;
    free(mPixels);
    mPixels = nullptr;
    mHashValid = false;
}

// The device cannot hand a texture's pixels back under OpenGL ES 2.0, so the picture is
// read from the image file the texture was loaded from: the same premultiplied RGBA the
// texture holds. Pixels outside the image read as 0.
const u32* Tile::pixels() const {
    if (mPixels || !mTexture || mWidth < 1 || mHeight < 1 || mX < 0 || mY < 0)
        return mPixels;
    // Widened first: in 32 bits 65536 × 65536 would wrap to 0 and pass the limit.
    u64 count = u64(mWidth) * u64(mHeight);
    if (count > kTileMaximumPixels)
        return nullptr;
    mPixels = static_cast<u32*>(calloc(size_t(count), sizeof(u32)));
    KFString path = mTexture->pictureFile();
    KGImageDecoder::Image image = {};
    // If loading fails, the zeroed buffer is kept and returned, so the file is not tried again.
    if (!mPixels || KGImageDecoder::loadImageFile(path, &image) != KCPixelFormatRGBA8888) {
        free(image.pixels);
        return mPixels;
    }
    for (u32 row = 0; row < u32(mHeight) && u64(mY) + row < image.imageHeight; row++) {
        // Columns are clipped to the image: x 48 and width 32 in an image 64 wide copy 16, and the
        // rest of the row stays 0.
        u64 columns = u64(mX) < image.imageWidth ? image.imageWidth - u64(mX) : 0;
        columns = columns < u64(mWidth) ? columns : u64(mWidth);
        const u8* source = image.pixels + ((u64(mY) + row) * image.bufferWidth + u64(mX)) * 4;
        memcpy(mPixels + u64(row) * u32(mWidth), source, size_t(columns) * 4);
    }
    free(image.pixels);
    return mPixels;
}

u32 Tile::hash() const {
    if (mHashValid)
        return mHash;
    u32 h = 0;
    const u32* buffer = pixels();
    if (buffer) {
        const s8* bytes = reinterpret_cast<const s8*>(buffer);
        size_t count = size_t(mWidth) * size_t(mHeight) * sizeof(u32);
        // Bytes are added as signed values with wrapping arithmetic: 1 then 2 gives 1 × 31 + 2 =
        // 33.
        for (size_t i = 0; i < count; i++)
            h = h * 31u + u32(s32(bytes[i]));
    }
    mHash = h;
    mHashValid = true;
    return h;
}

bool Tile::isEqual(const KFObject* other) const {
    const Tile* tile = dynamic_cast<const Tile*>(other);
    if (!tile || tile->mWidth != mWidth || tile->mHeight != mHeight)
        return false;
    const u32* mine = pixels();
    const u32* theirs = tile->pixels();
    // Two tiles of the same size without pixels are equal; one with and one without are not.
    if (!mine || !theirs)
        return mine == theirs;
    return memcmp(mine, theirs, size_t(mWidth) * size_t(mHeight) * sizeof(u32)) == 0;
}

KFString Tile::className() const {
    return "Tile";
}

Tile::~Tile() {
    free(mPixels);
}
