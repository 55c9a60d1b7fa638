#pragma once
// KCVertexBuffer_OpenGL: the vertices in a streamed buffer object, with a zeroed CPU copy that
// always holds what the buffer object holds, so that writing one attribute never sends
// uninitialised bytes for the others and a rewrite allocates nothing.
#include "render/KCVertexBuffer.h"

class KCVertexBuffer_OpenGL : public KCVertexBuffer {
public:
    KCVertexBuffer_OpenGL(s32 vertexCount, u32 format);

    void lock() override;
    // The outermost unlock sends the whole copy with one upload.
    void unlock() override;
    void setData(s32 attribute, const void* data, s32 count) override;
    void setVertexAttribute(s32 vertexIndex, s32 attribute, float a, float b, float c, float d) override;

    // 0 until the first write.
    u32 bufferName() const { return mBufferName; }
    // The CPU copy (null before the first write or lock), for reading back what was written.
    const u8* vertexData() const { return mData; }

    ~KCVertexBuffer_OpenGL() override;

protected:
    u32 byteSize() const { return mStride * (u32)mCapacity; }
    void makeCopy();
    // Makes the buffer object from the copy when there is none (true then: it already holds
    // the copy); leaves it bound either way.
    bool makeOrBindBuffer();

    u32 mBufferName;
};
