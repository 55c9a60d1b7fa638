/*
 * Works out a vertex's interleaved layout from the format mask and keeps the lock and used counts
 * that the OpenGL buffer builds on. Stride, offsets and capacity are fixed in the constructor.
 * Writes can only raise the used count, while setVertexCount can also lower it; neither takes it
 * past the capacity.
 */
#include "render/KCVertexBuffer.h"

#include <cstdlib>

#include "render/KCVertexBuffer_OpenGLES2.h"

static KCVertexBuffer::FactoryHook sVertexBufferFactoryHook = nullptr;

// Bytes per attribute, indexed by format bit.
static const u32 KCVertexAttributeSizes[KCVertexAttributeCount] = {12, 12, 4, 16, 8, 8, 8, 8, 20};

KCVertexBuffer::KCVertexBuffer(s32 vertexCount, u32 format)
    : mData(nullptr), mLockCount(0), mStride(0), mFormat(format),
      mCapacity(vertexCount < 0 ? 0 : vertexCount), mUsedCount(0) {
    // Offsets add up in bit order. Format 0x015 has bits 0, 2 and 4, which gives offsets 0, 12 and
    // 16 and a stride of 24.
    for (u32 bit = 0; bit < KCVertexAttributeCount; bit++) {
        if (format & (1u << bit)) {
            mOffsets[bit] = (s32)mStride;
            mStride += KCVertexAttributeSizes[bit];
        } else {
            mOffsets[bit] = -1;
        }
    }
    // The buffer's byte size must fit the graphics interface's signed sizes.
    if ((u64)mStride * (u64)mCapacity > 0x7fffffffu)
        mCapacity = 0;
}

void KCVertexBuffer::lock() {
    mLockCount++;
}

void KCVertexBuffer::unlock() {
    if (mLockCount > 0)
        mLockCount--;
}

void KCVertexBuffer::setData(s32, const void*, s32 count) {
    if (count != -1 && count >= 0 && count <= mCapacity && count > mUsedCount)
        mUsedCount = count;
}

void KCVertexBuffer::setVertexAttribute(s32 vertexIndex, s32, float, float, float, float) {
    if (vertexIndex < 0)
        return;
    // Writing vertex 9 when 4 are in use makes the count 10, or the capacity if that is smaller.
    s32 used = vertexIndex + 1 > mUsedCount ? vertexIndex + 1 : mUsedCount;
    mUsedCount = used < mCapacity ? used : mCapacity;
}

KCVertexBuffer* KCVertexBuffer::create(s32 vertexCount, u32 format) {
    if (sVertexBufferFactoryHook)
        return sVertexBufferFactoryHook(vertexCount, format);
    return new KCVertexBuffer_OpenGLES2(vertexCount, format);
}

void KCVertexBuffer::setFactoryHook(FactoryHook hook) {
    sVertexBufferFactoryHook = hook;
}

u32 KCVertexBuffer::attributeSize(u32 attribute) {
    return attribute < KCVertexAttributeCount ? KCVertexAttributeSizes[attribute] : 0;
}

s32 KCVertexBuffer::attributeOffset(s32 attribute) const {
    // Attribute −1 stands for the whole vertex, which begins at byte 0.
    if (attribute < 0 || attribute >= (s32)KCVertexAttributeCount)
        return attribute == -1 ? 0 : -1;
    return mOffsets[attribute];
}

bool KCVertexBuffer::hasAttribute(s32 attribute) const {
    return attribute >= 0 && attribute < (s32)KCVertexAttributeCount && (mFormat & (1u << attribute));
}

void KCVertexBuffer::setVertexCount(s32 count) {
    mUsedCount = count < 0 ? 0 : (count < mCapacity ? count : mCapacity);
}

KCVertexBuffer::~KCVertexBuffer() {
    // The OpenGL subclass allocates the copy with calloc, so it must be released with free; null
    // is harmless here.
    free(mData);
}
