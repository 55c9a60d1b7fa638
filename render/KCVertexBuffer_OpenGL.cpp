/*
 * Keeps a CPU copy of the vertices and mirrors it into an OpenGL array buffer, both made when
 * first needed. Every write goes to the copy first. Unlocked, it is passed on at once; under a
 * lock it waits for the outermost unlock, which sends the whole copy.
 */
#include "render/KCVertexBuffer_OpenGL.h"

#include <cstdlib>
#include <cstring>

#include "render/KCGL.h"

KCVertexBuffer_OpenGL::KCVertexBuffer_OpenGL(s32 vertexCount, u32 format)
    : KCVertexBuffer(vertexCount, format), mBufferName(0) {}

void KCVertexBuffer_OpenGL::makeCopy() {
    // With a capacity or stride of zero one byte is still asked for, since calloc may return null
    // for a zero size and null here means that no copy exists.
    if (!mData)
        mData = (u8*)calloc(byteSize() ? byteSize() : 1, 1);
}

// True means the buffer was just created and already holds the whole copy, so the caller sends
// nothing more. False means it was only bound and the change must still be sent.
bool KCVertexBuffer_OpenGL::makeOrBindBuffer() {
    makeCopy();
    if (mBufferName != 0) {
        kcglBindBuffer(GL_ARRAY_BUFFER, mBufferName);
        return false;
    }
    // Made from the copy, so that it never holds uninitialised bytes.
    kcglGenBuffers(1, &mBufferName);
    kcglBindBuffer(GL_ARRAY_BUFFER, mBufferName);
    kcglBufferData(GL_ARRAY_BUFFER, byteSize(), mData, GL_STREAM_DRAW);
    return true;
}

void KCVertexBuffer_OpenGL::lock() {
    makeCopy();
    mLockCount++;
}

void KCVertexBuffer_OpenGL::unlock() {
    if (mLockCount == 0)
        return;
    mLockCount--;
    if (mLockCount > 0 || makeOrBindBuffer())
        return;
    // Specifying the full storage again, rather than updating it in place, lets the driver hand
    // out fresh memory while earlier draws still read the old.
    kcglBufferData(GL_ARRAY_BUFFER, byteSize(), mData, GL_STREAM_DRAW);
}

void KCVertexBuffer_OpenGL::setData(s32 attribute, const void* data, s32 count) {
    // A write that cannot happen changes nothing, not even the used count.
    if (attribute != -1 && !hasAttribute(attribute))
        return;
    KCVertexBuffer::setData(attribute, data, count);
    s32 n = (count == -1 || count > mCapacity) ? mCapacity : count;
    if (!data || n <= 0)
        return;
    // While locked, writes only reach the copy: the outermost unlock sends it whole.
    makeCopy();
    if (!mData)
        return;
    if (attribute == -1) {
        memcpy(mData, data, (size_t)n * mStride);
        if (mLockCount == 0 && !makeOrBindBuffer())
            kcglBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)n * mStride, data);
        return;
    }
    // This lock makes the loop end in a single upload. Inside a caller's lock the count only drops
    // back to the caller's level and nothing is sent yet.
    lock();
    u32 size = attributeSize((u32)attribute);
    const u8* source = (const u8*)data;
    u8* destination = mData + mOffsets[attribute];
    // The source is packed tightly while the copy steps by the stride. For the first texture
    // coordinate in format 0x015, reads are 8 bytes apart and writes 24 apart, starting at byte
    // 16.
    for (s32 vertex = 0; vertex < n; vertex++)
        memcpy(destination + (size_t)vertex * mStride, source + (size_t)vertex * size, size);
    unlock();
}

// Float colour components become bytes by × 255 truncated toward zero.
static u8 colorByte(float component) {
    float scaled = component * 255.0f;
    // Written as a negation so that NaN also gives 0, as converting it to an integer is undefined.
    // A component of 0.5 scales to 127.5 and becomes 127.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : (u8)scaled;
}

void KCVertexBuffer_OpenGL::setVertexAttribute(s32 vertexIndex, s32 attribute, float a, float b, float c,
                                               float d) {
    // Checked before the base call, which would otherwise raise the used count for a vertex that
    // is not written.
    if (vertexIndex < 0 || vertexIndex >= mCapacity || !hasAttribute(attribute))
        return;
    KCVertexBuffer::setVertexAttribute(vertexIndex, attribute, a, b, c, d);
    u32 size;
    switch (attribute) {
    case 0:
    case 1:
        size = 12;
        break;
    case 2:
    case 3:
        size = attribute == 2 ? 4 : 16;
        break;
    case 4:
    case 5:
    case 6:
    case 7:
        size = 8;
        break;
    default:
        // The 20-byte attribute of bit 8 has no value that four floats could give.
        return;
    }
    makeCopy();
    if (!mData)
        return;
    // In format 0x015, the colour of vertex 2 lies at 12 + 2 × 24 = 60.
    u32 offset = (u32)mOffsets[attribute] + (u32)vertexIndex * mStride;
    u8* destination = mData + offset;
    if (attribute == 2) {
        destination[0] = colorByte(a);
        destination[1] = colorByte(b);
        destination[2] = colorByte(c);
        destination[3] = colorByte(d);
    } else {
        const float values[4] = {a, b, c, d};
        // The size decides how many floats are used: 12 bytes take a, b and c, 8 bytes only a and
        // b.
        memcpy(destination, values, size);
    }
    if (mLockCount == 0 && !makeOrBindBuffer())
        kcglBufferSubData(GL_ARRAY_BUFFER, offset, size, destination);
}

KCVertexBuffer_OpenGL::~KCVertexBuffer_OpenGL() {
    if (mBufferName != 0)
        kcglDeleteBuffers(1, &mBufferName);
}
