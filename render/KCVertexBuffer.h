#pragma once
// KCVertexBuffer: a fixed number of vertices in one interleaved buffer object. The format
// mask fixes which attributes a vertex carries (in bit order, unpadded) and so the stride,
// and picks the shader that draws it. Views, the canvas and particles rewrite small buffers
// through one lock and unlock and draw them with drawVertexBuffer.
#include "foundation/KFObject.h"

// Vertex-format bits: the attribute index is the bit number.
enum KCVertexFormat : u32 {
    KCVertexFormatPosition = 0x001,
    KCVertexFormatNormal = 0x002,
    KCVertexFormatColor = 0x004,
    KCVertexFormatUnnamed3 = 0x008,
    KCVertexFormatTexCoord0 = 0x010,
    KCVertexFormatTexCoord1 = 0x020,
    KCVertexFormatTexCoord2 = 0x040,
    KCVertexFormatTexCoord3 = 0x080,
    KCVertexFormatUnnamed8 = 0x100,
};

static const u32 KCVertexAttributeCount = 9;

class KCVertexBuffer : public KFObject {
public:
    // A platform may build its own buffers; unset, the OpenGL ES 2.0 buffer is built.
    typedef KCVertexBuffer* (*FactoryHook)(s32 vertexCount, u32 format);

    KCVertexBuffer(s32 vertexCount, u32 format);

    // In the base these only count locks and keep the used count.
    virtual void lock();
    virtual void unlock();
    // Attribute −1 writes whole interleaved vertices; a count of −1 means the capacity.
    virtual void setData(s32 attribute, const void* data, s32 count);
    virtual void setVertexAttribute(s32 vertexIndex, s32 attribute, float a, float b, float c, float d);

    // The caller owns the new buffer.
    static KCVertexBuffer* create(s32 vertexCount, u32 format);
    static void setFactoryHook(FactoryHook hook);
    // Bytes of one attribute inside a vertex.
    static u32 attributeSize(u32 attribute);

    // The byte offset inside a vertex, −1 when the format lacks it, 0 for attribute −1.
    s32 attributeOffset(s32 attribute) const;
    void setVertexCount(s32 count);
    u32 stride() const { return mStride; }
    u32 format() const { return mFormat; }
    s32 capacity() const { return mCapacity; }
    s32 vertexCount() const { return mUsedCount; }
    s32 lockCount() const { return mLockCount; }
    bool hasAttribute(s32 attribute) const;

    ~KCVertexBuffer() override;

protected:
    // The CPU copy of the vertices; see the OpenGL class for its life.
    u8* mData;
    s32 mLockCount;
    s32 mOffsets[KCVertexAttributeCount];
    u32 mStride;
    u32 mFormat;
    s32 mCapacity;
    s32 mUsedCount;
};
