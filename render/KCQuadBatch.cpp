#include "render/KCQuadBatch.h"

#include <cstdlib>
#include <cstring>

#include "render/KCRenderDevice.h"
#include "render/KCRenderState.h"
#include "render/KCShader.h"
#include "render/KCTexture.h"
#include "render/KCVertexBuffer_OpenGL.h"

namespace {
// Position (3 floats), colour (4 bytes), texture coordinates (2 floats).
const u32 kStride = 24;
const u32 kColorOffset = 12;
const u32 kTexCoordOffset = 16;

bool isWhite(const u8* color) {
    return color[0] == 255 && color[1] == 255 && color[2] == 255 && color[3] == 255;
}
} // namespace

KCQuadBatch::KCQuadBatch()
    : mVertices((u8*)malloc((size_t)kCapacity * kStride)), mCount(0) {}

bool KCQuadBatch::reachesSolidMark(const u8* source, u32 stride, s32 offset, s32 count) {
    for (s32 i = 0; i < count; i++) {
        float u;
        memcpy(&u, source + (size_t)i * stride + offset, sizeof(u));
        if (u < kSolidBelow)
            return true;
    }
    return false;
}

// Only the shipped programs' sums are folded in: an affine world matrix, and a primary colour
// that leaves per-vertex colours as they are (white), so the pixels come out as the program
// would have made them.
KCQuadBatch::Result KCQuadBatch::add(KCVertexBuffer* buffer, u32 primitive, s32 first, s32 count,
                                     const KCRenderState* state) {
    KCVertexBuffer_OpenGL* glBuffer = dynamic_cast<KCVertexBuffer_OpenGL*>(buffer);
    if (!mVertices || !glBuffer || !glBuffer->vertexData() || glBuffer->bufferName() == 0)
        return Refused;
    u32 format = buffer->format();
    if (format != 0x01 && format != 0x05 && format != 0x11 && format != 0x15)
        return Refused;
    if (primitive != KCPrimitiveTriangles && primitive != KCPrimitiveTriangleStrip)
        return Refused;
    s32 capacity = buffer->capacity();
    if (first < 0 || first >= capacity || count <= 0)
        return Refused;
    if (count > capacity - first)
        count = capacity - first;
    s32 triangles = primitive == KCPrimitiveTriangles ? count / 3 : count - 2;
    if (triangles <= 0 || triangles * 3 > kCapacity)
        return Refused;
    KCShader* own = state->shader();
    if (own && own->vertexFormat() == format && own != KCShader::shaderForFormat(format))
        return Refused;
    const float* world = state->worldMatrixElements();
    if (world[3] != 0.0f || world[7] != 0.0f || world[11] != 0.0f || world[15] != 1.0f)
        return Refused;
    if ((format & 0x04) && !isWhite(state->primaryColor()))
        return Refused;
    u32 stride = buffer->stride();
    const u8* source = glBuffer->vertexData() + (size_t)first * stride;
    const s32 offsets[3] = {buffer->attributeOffset(0), buffer->attributeOffset(2), buffer->attributeOffset(4)};
    // A solid draw joins any texture; a textured one needs its own, or none pending yet.
    KCTexture* texture = (format & 0x10) ? state->texture(0) : nullptr;
    if ((format & 0x10) && (!texture || reachesSolidMark(source, stride, offsets[2], count)))
        return Refused;
    if (mCount + triangles * 3 > kCapacity || (texture && mTexture && texture != mTexture))
        return NeedsFlush;
    if (texture && !mTexture) {
        mTexture = texture;
    }
    const u8* tint = (format & 0x04) ? nullptr : state->primaryColor();
    for (s32 t = 0; t < triangles; t++) {
        s32 corners[3] = {t * 3, t * 3 + 1, t * 3 + 2};
        if (primitive == KCPrimitiveTriangleStrip) {
            // Every other triangle of a strip runs the other way round; nothing culls faces, so
            // only the corners matter.
            corners[0] = (t & 1) ? t + 1 : t;
            corners[1] = (t & 1) ? t : t + 1;
            corners[2] = t + 2;
        }
        for (s32 corner : corners)
            appendVertex(source + (size_t)corner * stride, offsets, world, tint);
    }
    return Added;
}

// Row vectors: p' = p × W.
void KCQuadBatch::appendVertex(const u8* source, const s32 offsets[3], const float* world, const u8* tint) {
    u8* out = mVertices + (size_t)mCount * kStride;
    float p[3];
    memcpy(p, source + offsets[0], sizeof(p));
    float placed[3];
    for (int i = 0; i < 3; i++)
        placed[i] = p[0] * world[i] + p[1] * world[4 + i] + p[2] * world[8 + i] + world[12 + i];
    memcpy(out, placed, sizeof(placed));
    memcpy(out + kColorOffset, tint ? tint : source + offsets[1], 4);
    if (offsets[2] >= 0) {
        memcpy(out + kTexCoordOffset, source + offsets[2], 8);
    } else {
        const float solid[2] = {kSolidMark, kSolidMark};
        memcpy(out + kTexCoordOffset, solid, sizeof(solid));
    }
    mCount++;
}

KCVertexBuffer* KCQuadBatch::upload() {
    if (!mBuffer)
        mBuffer.resetAdopting(KCVertexBuffer::create(kCapacity, kFormat));
    if (!mBuffer)
        return nullptr;
    mBuffer->setData(-1, mVertices, mCount);
    return mBuffer;
}

void KCQuadBatch::truncate(s32 count) {
    if (count <= 0) {
        clear();
    } else if (count < mCount) {
        mCount = count;
    }
}

void KCQuadBatch::clear() {
    mCount = 0;
    mTexture.reset();
}

KCQuadBatch::~KCQuadBatch() {
    clear();
    free(mVertices);
}
