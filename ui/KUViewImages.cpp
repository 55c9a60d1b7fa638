// KUView: its images and its mask. Each image keeps a quad buffer of its own at the same
// index and may have a shader; the mask's quad clips what the view draws.
#include "ui/KUView.h"

#include <cmath>

#include "foundation/KFDictionary.h"
#include "graphics/KGTexture.h"
#include "render/KCShader.h"
#include "render/KCVertexBuffer.h"
#include "ui/KUViewPrivate.h"

// 7. Mask and images.

void KUView::setMaskImage(KGTexture* texture) {
    mMaskImage = texture;
    mMaskVertexBuffer.reset();
    if (texture) {
        mMaskVertexBuffer.resetAdopting(
            KCVertexBuffer::create(KUViewPrivate::kQuadVertexCount, KUViewPrivate::kImageVertexFormat));
    }
    // Filled now, without marking the view: a view drawn before would otherwise clip to an
    // empty quad, hiding all of itself, until something else marked it.
    if (mMaskVertexBuffer) {
        float quad[12];
        KUViewPrivate::fillQuad(quad, std::floor(mSize.width), std::floor(mSize.height));
        KUViewPrivate::writeVertices(mMaskVertexBuffer, quad, texture->textureCoordinates(),
                                     KUViewPrivate::kQuadVertexCount);
    }
}

KGTexture* KUView::maskImage() const {
    return mMaskImage;
}

KFArray* KUView::images() const {
    return mImages;
}

// 10. Images: each texture has its own quad buffer at the same index.

void KUView::addImage(KGTexture* texture) {
    insertImageAtIndex(texture, mImages ? mImages->count() : 0);
}

void KUView::insertImageAbove(KGTexture* texture, KGTexture* other) {
    u32 index = mImages ? mImages->indexOfObject(other) : KFNotFound;
    if (index != KFNotFound) {
        insertImageAtIndex(texture, index + 1);
    }
}

void KUView::insertImageAtIndex(KGTexture* texture, u32 index) {
    if (!texture) {
        return;
    }
    if (!mImages) {
        mImages = KFRef<KFArray>::adopt(new KFArray(1));
        mImageVertexBuffers = KFRef<KFArray>::adopt(new KFArray(1));
    }
    if (index > mImages->count()) {
        return;
    }
    auto quad = KFRef<KCVertexBuffer>::adopt(
        KCVertexBuffer::create(KUViewPrivate::kQuadVertexCount, KUViewPrivate::kImageVertexFormat));
    if (!quad) {
        return;
    }
    mImages->insertObjectAtIndex(texture, index);
    mImageVertexBuffers->insertObjectAtIndex(quad, index);
}

void KUView::insertImageBelow(KGTexture* texture, KGTexture* other) {
    u32 index = mImages ? mImages->indexOfObject(other) : KFNotFound;
    if (index != KFNotFound) {
        insertImageAtIndex(texture, index);
    }
}

void KUView::removeImage(KGTexture* texture) {
    u32 index = mImages && texture ? mImages->indexOfObject(texture) : KFNotFound;
    if (index != KFNotFound) {
        mImages->removeObjectAtIndex(index);
        mImageVertexBuffers->removeObjectAtIndex(index);
    }
}

void KUView::removeAllImages() {
    if (mImages) {
        mImages->removeAllObjects();
        mImageVertexBuffers->removeAllObjects();
    }
}

void KUView::replaceImage(KGTexture* oldTexture, KGTexture* newTexture) {
    u32 index = mImages && oldTexture ? mImages->indexOfObject(oldTexture) : KFNotFound;
    if (index == KFNotFound) {
        return;
    }
    mImages->removeObjectAtIndex(index);
    mImageVertexBuffers->removeObjectAtIndex(index);
    insertImageAtIndex(newTexture, index);
}

void KUView::setShaderForImage(KCShader* shader, KGTexture* texture) {
    if (!texture) {
        return;
    }
    if (shader) {
        if (!mImageShaders) {
            mImageShaders = KFRef<KFDictionary>::adopt(new KFDictionary());
        }
        mImageShaders->setObjectForKey(shader, texture);
    } else if (mImageShaders) {
        mImageShaders->removeObjectForKey(texture);
        if (mImageShaders->count() == 0) {
            mImageShaders.reset();
        }
    }
}

KCShader* KUView::shaderForImage(KGTexture* texture) const {
    if (!mImageShaders || !texture) {
        return nullptr;
    }
    return static_cast<KCShader*>(mImageShaders->objectForKey(texture));
}
