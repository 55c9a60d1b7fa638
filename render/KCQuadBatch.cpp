#include "render/KCQuadBatch.h"

#include <algorithm>
#include <cmath>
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

// A quad is two triangles, six vertices.
const s32 kQuadVertices = 6;
const u32 kQuadBytes = kQuadVertices * kStride;

// Which of two values a vertex has along an axis; false at a third value.
bool noteSide(float value, float sides[2], bool* both) {
    if (value == sides[0])
        return true;
    if (*both)
        return value == sides[1];
    sides[1] = value;
    *both = true;
    return true;
}

// The corner (bit 0: the second x, bit 1: the second y) a triangle of the quad lacks, or -1
// when it does not have three corners of the rectangle.
int missingCorner(const int corners[3]) {
    int present = (1 << corners[0]) | (1 << corners[1]) | (1 << corners[2]);
    for (int corner = 0; corner < 4; corner++) {
        if (present == (0xF & ~(1 << corner)))
            return corner;
    }
    return -1;
}

// Interpolation of a coordinate carries an error of a few units of its last bit: a pixel centre
// must sample farther than that from a texel's edge.
double texelEdgeMargin(double texel) {
    return 1.0 / 256.0 + std::fabs(texel) / 262144.0;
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

// Every quad is checked before any is changed, so a refusal leaves the draw as it was.
bool KCQuadBatch::trimQuadsToBox(s32 from, const AxisPlacement& placement, const float box[4]) {
    if (from < 0 || from >= mCount || (mCount - from) % kQuadVertices != 0)
        return false;
    u8 scratch[kQuadBytes];
    bool outside = false;
    for (s32 quad = from; quad < mCount; quad += kQuadVertices) {
        memcpy(scratch, mVertices + (size_t)quad * kStride, kQuadBytes);
        if (!trimQuad(scratch, placement, box, &outside))
            return false;
    }
    s32 kept = from;
    for (s32 quad = from; quad < mCount; quad += kQuadVertices) {
        u8* vertices = mVertices + (size_t)quad * kStride;
        trimQuad(vertices, placement, box, &outside);
        if (outside)
            continue;
        if (kept != quad)
            memmove(mVertices + (size_t)kept * kStride, vertices, kQuadBytes);
        kept += kQuadVertices;
    }
    truncate(kept);
    return true;
}

// The scissor keeps the pixels whose centres lie in its box; a quad along the axes trimmed to
// the box covers the same centres, the untrimmed sides keeping their exact positions and each
// triangle its corners (so its edges their fill rule). What changes is how the program
// interpolates the texture coordinates, by a few units of their last bit: the same texel only
// while no pixel centre samples near a texel's edge.
bool KCQuadBatch::trimQuad(u8* quad, const AxisPlacement& placement, const float box[4], bool* outside) const {
    float position[kQuadVertices][3], coordinate[kQuadVertices][2];
    for (s32 i = 0; i < kQuadVertices; i++) {
        memcpy(position[i], quad + (size_t)i * kStride, sizeof(position[i]));
        memcpy(coordinate[i], quad + (size_t)i * kStride + kTexCoordOffset, sizeof(coordinate[i]));
    }
    float xs[2] = {position[0][0], position[0][0]}, ys[2] = {position[0][1], position[0][1]};
    bool twoXs = false, twoYs = false;
    for (s32 i = 0; i < kQuadVertices; i++) {
        if (!noteSide(position[i][0], xs, &twoXs) || !noteSide(position[i][1], ys, &twoYs))
            return false;
    }
    if (!twoXs || !twoYs)
        return false;
    int corners[kQuadVertices];
    for (s32 i = 0; i < kQuadVertices; i++)
        corners[i] = (position[i][0] == xs[1] ? 1 : 0) | (position[i][1] == ys[1] ? 2 : 0);
    // The two triangles cover the rectangle once when each lacks the corner the other's
    // diagonal leaves out.
    int missing[2] = {missingCorner(corners), missingCorner(corners + 3)};
    if (missing[0] < 0 || missing[1] < 0 || (missing[0] ^ missing[1]) != 3)
        return false;
    // One colour and the placement's depth, each texture coordinate a function of one axis.
    float us[2] = {0, 0}, vs[2] = {0, 0};
    bool seenU[2] = {false, false}, seenV[2] = {false, false};
    for (s32 i = 0; i < kQuadVertices; i++) {
        if (memcmp(quad + (size_t)i * kStride + kColorOffset, quad + kColorOffset, 4) != 0 ||
            position[i][2] != placement.depth)
            return false;
        int ix = corners[i] & 1, iy = corners[i] >> 1;
        if ((seenU[ix] && us[ix] != coordinate[i][0]) || (seenV[iy] && vs[iy] != coordinate[i][1]))
            return false;
        us[ix] = coordinate[i][0];
        vs[iy] = coordinate[i][1];
        seenU[ix] = seenV[iy] = true;
    }
    bool solid = us[0] < kSolidBelow || us[1] < kSolidBelow;
    if (solid && (us[0] != kSolidMark || us[1] != kSolidMark))
        return false;
    if (!solid && (!mTexture || mTexture->filter() != KCTextureFilterNearest || mTexture->width() == 0 ||
                   mTexture->height() == 0))
        return false;

    // The sides in window pixels, and where the box leaves them.
    double wx[2] = {xs[0] * placement.xScale + placement.xOffset, xs[1] * placement.xScale + placement.xOffset};
    double wy[2] = {ys[0] * placement.yScale + placement.yOffset, ys[1] * placement.yScale + placement.yOffset};
    double left = std::min(wx[0], wx[1]), right = std::max(wx[0], wx[1]);
    double bottom = std::min(wy[0], wy[1]), top = std::max(wy[0], wy[1]);
    double keptLeft = std::max(left, (double)box[0]), keptRight = std::min(right, (double)box[2]);
    double keptBottom = std::max(bottom, (double)box[1]), keptTop = std::min(top, (double)box[3]);
    *outside = !(keptLeft < keptRight && keptBottom < keptTop);
    if (*outside || (keptLeft == left && keptRight == right && keptBottom == bottom && keptTop == top))
        return true;
    if (!solid && (!samplesAwayFromTexelEdges(keptLeft, keptRight, placement.xScale, placement.xOffset, xs[0],
                                              xs[1], us[0], us[1], mTexture->width()) ||
                   !samplesAwayFromTexelEdges(keptBottom, keptTop, placement.yScale, placement.yOffset, ys[0],
                                              ys[1], vs[0], vs[1], mTexture->height())))
        return false;

    float nx[2], ny[2], nu[2], nv[2];
    for (int k = 0; k < 2; k++) {
        double keptX = wx[k] == left ? keptLeft : keptRight;
        double keptY = wy[k] == bottom ? keptBottom : keptTop;
        nx[k] = keptX == wx[k] ? xs[k] : (float)((keptX - placement.xOffset) / placement.xScale);
        ny[k] = keptY == wy[k] ? ys[k] : (float)((keptY - placement.yOffset) / placement.yScale);
        nu[k] = solid || nx[k] == xs[k]
                    ? us[k]
                    : (float)(us[0] + ((double)us[1] - us[0]) * ((double)nx[k] - xs[0]) / ((double)xs[1] - xs[0]));
        nv[k] = solid || ny[k] == ys[k]
                    ? vs[k]
                    : (float)(vs[0] + ((double)vs[1] - vs[0]) * ((double)ny[k] - ys[0]) / ((double)ys[1] - ys[0]));
    }
    for (s32 i = 0; i < kQuadVertices; i++) {
        int ix = corners[i] & 1, iy = corners[i] >> 1;
        const float placed[2] = {nx[ix], ny[iy]};
        const float sampled[2] = {nu[ix], nv[iy]};
        memcpy(quad + (size_t)i * kStride, placed, sizeof(placed));
        memcpy(quad + (size_t)i * kStride + kTexCoordOffset, sampled, sizeof(sampled));
    }
    return true;
}

// Along one axis: the texel coordinate of every pixel centre the kept span may cover (a pixel
// more on each side, for centres on its edges), at least a margin from the nearest texel edge.
bool KCQuadBatch::samplesAwayFromTexelEdges(double low, double high, double scale, double offset,
                                            double position0, double position1, double coordinate0,
                                            double coordinate1, u32 texels) const {
    // Far more centres than any window has: refused rather than walked.
    const double kMostCentres = 16384.0;
    double first = std::floor(low) - 1.0, last = std::ceil(high) + 1.0;
    if (!(last - first <= kMostCentres) || scale == 0.0 || position1 == position0)
        return false;
    for (double pixel = first; pixel <= last; pixel += 1.0) {
        double position = (pixel + 0.5 - offset) / scale;
        double texel =
            (coordinate0 + (coordinate1 - coordinate0) * (position - position0) / (position1 - position0)) * texels;
        if (std::fabs(texel - std::nearbyint(texel)) < texelEdgeMargin(texel))
            return false;
    }
    return true;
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
