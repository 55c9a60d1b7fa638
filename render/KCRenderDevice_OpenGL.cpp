#include "render/KCRenderDevice_OpenGL.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/KCGL.h"
#include "render/KCQuadBatch.h"
#include "render/KCRenderState.h"
#include "render/KCShader.h"
#include "render/KCVertexBuffer_OpenGL.h"

bool KCRenderDevice_OpenGL::sBlendingEnabled = false;
u32 KCRenderDevice_OpenGL::sCurrentProgram = 0xFFFFFFFF;
bool KCRenderDevice_OpenGL::sAttributeArrayEnabled[9] = {};
const KCTexture* KCRenderDevice_OpenGL::sUnitTextures[8] = {};
bool KCRenderDevice_OpenGL::sUnitZeroUnknown = true;

// How a draw describes each vertex attribute; bits 3 and 8 have no description.
struct KCVertexAttributeLayout {
    GLint components;
    GLenum type;
    GLboolean normalised;
};
static const KCVertexAttributeLayout KCVertexAttributeLayouts[9] = {
    {3, GL_FLOAT, GL_FALSE}, {3, GL_FLOAT, GL_TRUE},  {4, GL_UNSIGNED_BYTE, GL_TRUE},
    {0, 0, GL_FALSE},        {2, GL_FLOAT, GL_FALSE}, {2, GL_FLOAT, GL_FALSE},
    {2, GL_FLOAT, GL_FALSE}, {2, GL_FLOAT, GL_FALSE}, {0, 0, GL_FALSE},
};

static const GLenum KCPrimitiveModes[5] = {GL_TRIANGLES, GL_TRIANGLE_FAN, GL_TRIANGLE_STRIP, GL_LINES,
                                           GL_LINE_STRIP};

KCRenderDevice_OpenGL::KCRenderDevice_OpenGL()
    : mDefaultFramebuffer(0x7FFFFFFF), mBatch(KFRef<KCQuadBatch>::adopt(new KCQuadBatch())), mFlushing(false), mMerges(true), mMergedDraws(0),
      mPendingBox{0, 0, 0, 0}, mPendingCut(false), mViewport{0, 0, 0, 0},
      mViewportKnown(false) {}

void KCRenderDevice_OpenGL::clear(u32 flags) {
    flushPendingDraws();
    applyState(nullptr);
    GLbitfield mask = 0;
    if (flags & KCClearColor)
        mask |= GL_COLOR_BUFFER_BIT;
    if (flags & KCClearDepth)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (flags & KCClearStencil)
        mask |= GL_STENCIL_BUFFER_BIT;
    kcglClear(mask);
}

void KCRenderDevice_OpenGL::draw(KCVertexBuffer* buffer, u32 primitive, s32 first, s32 count) {
    if (!buffer || offerToBatch(buffer, primitive, first, count))
        return;
    flushPendingDraws();
    u32 format = buffer->format();
    KCShader* shader = mRenderState->shader();
    if (!shader || shader->vertexFormat() != format)
        shader = KCShader::shaderForFormat(format);
    drawAlone(buffer, shader, primitive, first, count);
}

// The batch is drawn by the shipped program of its own format; without it nothing is held back.
bool KCRenderDevice_OpenGL::offerToBatch(KCVertexBuffer* buffer, u32 primitive, s32 first, s32 count) {
    if (!mMerges || mFlushing || !KCShader::shaderForFormat(KCQuadBatch::kFormat))
        return false;
    s32 before = mBatch->vertexCount();
    KCQuadBatch::Result result = mBatch->add(buffer, primitive, first, count, mRenderState);
    if (result == KCQuadBatch::NeedsFlush) {
        flushPendingDraws();
        before = mBatch->vertexCount();
        result = mBatch->add(buffer, primitive, first, count, mRenderState);
    }
    if (result != KCQuadBatch::Added)
        return false;
    if (!notePendingVertices(before, mBatch->vertexCount())) {
        // Cut by its box, it must be drawn under it, which would cut what was held back before:
        // that goes first.
        mBatch->truncate(before);
        flushPendingDraws();
        if (mBatch->add(buffer, primitive, first, count, mRenderState) != KCQuadBatch::Added)
            return false;
        notePendingVertices(0, mBatch->vertexCount());
    }
    return true;
}

namespace {
// Half a pixel less a margin for rounding: a triangle reaching less than half a pixel past a
// box's edge covers no pixel centre outside it, so the box cuts none of its pixels.
const float kUncutReach = 0.49f;

bool boxHolds(const float outer[4], const float inner[4]) {
    return inner[0] >= outer[0] - kUncutReach && inner[1] >= outer[1] - kUncutReach &&
           inner[2] <= outer[2] + kUncutReach && inner[3] <= outer[3] + kUncutReach;
}
} // namespace

// Where the vertices lie on the window (left, bottom, right, top), within the viewport, placed
// through the view and the projection as the program places them; false when that cannot be
// told (a vertex behind the eye, a viewport not known).
bool KCRenderDevice_OpenGL::placeVertices(s32 from, s32 to, float drawn[4]) const {
    if (!mViewportKnown)
        return false;
    const float* viewport = mViewport;
    float m[16];
    viewProjection(m);
    drawn[0] = drawn[1] = INFINITY;
    drawn[2] = drawn[3] = -INFINITY;
    for (s32 v = from; v < to; v++) {
        const float* p = mBatch->positionOf(v);
        float clip[4];
        for (int c = 0; c < 4; c++)
            clip[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
        // A triangle wholly in front of the eye covers the hull of its corners' places.
        if (!(clip[3] > 1e-6f))
            return false;
        float x = viewport[0] + (clip[0] / clip[3] + 1.0f) * 0.5f * (viewport[2] - viewport[0]);
        float y = viewport[1] + (clip[1] / clip[3] + 1.0f) * 0.5f * (viewport[3] - viewport[1]);
        drawn[0] = std::min(drawn[0], x);
        drawn[1] = std::min(drawn[1], y);
        drawn[2] = std::max(drawn[2], x);
        drawn[3] = std::max(drawn[3], y);
    }
    // Nothing outside the viewport is drawn, whatever the scissor.
    for (int i = 0; i < 2; i++) {
        drawn[i] = std::max(drawn[i], viewport[i]);
        drawn[i + 2] = std::min(drawn[i + 2], viewport[i + 2]);
    }
    return true;
}

// Row vectors: p × V × P.
void KCRenderDevice_OpenGL::viewProjection(float m[16]) const {
    float view[16], projection[16];
    mRenderState->viewMatrix(view);
    mRenderState->projectionMatrix(projection);
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            m[r * 4 + c] = view[r * 4] * projection[c] + view[r * 4 + 1] * projection[4 + c] +
                           view[r * 4 + 2] * projection[8 + c] + view[r * 4 + 3] * projection[12 + c];
        }
    }
}

// A view and projection that place x by x alone and y by y alone at the draw's depth (the
// screen's projection divides by a w that only the depth sets) let the batch trim quads its box
// cuts to the box (KCQuadBatch::trimQuadsToBox), so that they need no box of their own: a
// picture a clipping view cuts (a figure wider than its frame, a row past a list's edge) joins
// the draws around it.
bool KCRenderDevice_OpenGL::trimToBox(s32 from, const float box[4]) {
    if (!mViewportKnown)
        return false;
    float m[16];
    viewProjection(m);
    if (m[1] != 0.0f || m[3] != 0.0f || m[4] != 0.0f || m[7] != 0.0f)
        return false;
    float depth = mBatch->positionOf(from)[2];
    double w = (double)depth * m[11] + m[15];
    if (!(w > 1e-6))
        return false;
    double halfWidth = 0.5 * ((double)mViewport[2] - mViewport[0]);
    double halfHeight = 0.5 * ((double)mViewport[3] - mViewport[1]);
    KCQuadBatch::AxisPlacement placement = {
        depth,
        m[0] / w * halfWidth,
        mViewport[0] + (((double)depth * m[8] + m[12]) / w + 1.0) * halfWidth,
        m[5] / w * halfHeight,
        mViewport[1] + (((double)depth * m[9] + m[13]) / w + 1.0) * halfHeight,
    };
    return mBatch->trimQuadsToBox(from, placement, box);
}

// The scissor only drops fragments: a triangle that its box cuts nothing of shows the same
// under no box at all. Held-back triangles that no box cuts are drawn without one, so a
// clipping view's box set and put back around them ends no batch; triangles a box cuts are
// drawn under it, with only such others as it cuts nothing of. False when the new vertices are
// cut by the box in force and what was held back before them would not show the same under it.
bool KCRenderDevice_OpenGL::notePendingVertices(s32 from, s32 to) {
    if (from == 0) {
        // Nothing changes the viewport while draws are held (whatever sets it draws them first).
        mViewportKnown = viewportWindowBox(mViewport);
        mPendingCut = false;
        mPendingBox[0] = mPendingBox[1] = INFINITY;
        mPendingBox[2] = mPendingBox[3] = -INFINITY;
    }
    float drawn[4];
    bool placed = placeVertices(from, to, drawn);
    bool scissor = mRenderState->isScissorEnabled();
    float box[4];
    bool boxKnown = false;
    if (scissor) {
        const s32 rectangle[4] = {mRenderState->scissorX(), mRenderState->scissorY(), mRenderState->scissorWidth(),
                                  mRenderState->scissorHeight()};
        boxKnown = scissorWindowBox(rectangle, box);
    }
    bool cut = !placed || (scissor && (!boxKnown || !boxHolds(box, drawn)));
    if (cut && placed && boxKnown && trimToBox(from, box)) {
        to = mBatch->vertexCount();
        // Every quad wholly outside the box: nothing of the draw is left to place.
        if (to == from)
            return true;
        placed = placeVertices(from, to, drawn);
        cut = !placed || !boxHolds(box, drawn);
    }
    if (cut) {
        if (from > 0 && !mPendingCut && scissor && !(boxKnown && boxHolds(box, mPendingBox)))
            return false;
        mPendingCut = true;
    }
    if (placed) {
        for (int i = 0; i < 2; i++) {
            mPendingBox[i] = std::min(mPendingBox[i], drawn[i]);
            mPendingBox[i + 2] = std::max(mPendingBox[i + 2], drawn[i + 2]);
        }
    }
    return true;
}

// Triangles a box cuts were gathered under the box in force, and need it.
bool KCRenderDevice_OpenGL::pendingDrawsStandUnderScissor(bool, const s32*) {
    return mBatch->isEmpty() || !mPendingCut;
}

bool KCRenderDevice_OpenGL::scissorWindowBox(const s32*, float*) const {
    return false;
}

bool KCRenderDevice_OpenGL::viewportWindowBox(float*) const {
    return false;
}

// Blending, depth, stencil, scissor, view and projection are those the triangles were gathered
// under (a change of any of them flushed first). The world matrix and the primary colour are in
// the vertices already, and the texture is the batch's: those three are set for the one draw
// and put back.
void KCRenderDevice_OpenGL::flushPendingDraws() {
    if (mFlushing || mBatch->isEmpty())
        return;
    mFlushing = true;
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float world[16];
    mRenderState->worldMatrix(world);
    u8 primary[4];
    memcpy(primary, mRenderState->primaryColor(), sizeof(primary));
    KCTexture* unitZero = mRenderState->texture(0);
    mRenderState->setWorldMatrix(identity);
    mRenderState->setPrimaryColorBytes(255, 255, 255, 255);
    // Solid vertices alone sample nothing: unit 0 keeps what it holds.
    if (mBatch->texture())
        mRenderState->setTexture(mBatch->texture(), 0);
    s32 count = mBatch->vertexCount();
    // Triangles that no box cuts are drawn without one (see notePendingVertices).
    bool unclipped = !mPendingCut && mRenderState->isScissorEnabled();
    const s32 box[4] = {mRenderState->scissorX(), mRenderState->scissorY(), mRenderState->scissorWidth(),
                        mRenderState->scissorHeight()};
    if (unclipped)
        mRenderState->setScissor(false, box[0], box[1], box[2], box[3]);
    KCVertexBuffer* vertices = mBatch->upload();
    if (vertices) {
        drawAlone(vertices, KCShader::shaderForFormat(KCQuadBatch::kFormat), KCPrimitiveTriangles, 0, count);
        mMergedDraws++;
    }
    if (unclipped)
        mRenderState->setScissor(true, box[0], box[1], box[2], box[3]);
    mRenderState->setWorldMatrix(world);
    mRenderState->setPrimaryColorBytes(primary[0], primary[1], primary[2], primary[3]);
    mRenderState->setTexture(unitZero, 0);
    mBatch->clear();
    mFlushing = false;
}

void KCRenderDevice_OpenGL::textureWillChange(const KCTexture* texture) {
    if (mBatch->holdsTexture(texture))
        flushPendingDraws();
}

void KCRenderDevice_OpenGL::setMergesDraws(bool merges) {
    if (!merges)
        flushPendingDraws();
    mMerges = merges;
}

s32 KCRenderDevice_OpenGL::pendingVertexCount() const {
    return mBatch->vertexCount();
}

void KCRenderDevice_OpenGL::drawAlone(KCVertexBuffer* buffer, KCShader* shader, u32 primitive, s32 first,
                                      s32 count) {
    // Without its shader files a format draws nothing and the state stays as it was.
    if (!shader)
        return;
    u32 format = buffer->format();
    applyState(shader);

    // Only the OpenGL buffers carry a buffer object; one never written is skipped.
    KCVertexBuffer_OpenGL* glBuffer = dynamic_cast<KCVertexBuffer_OpenGL*>(buffer);
    if (!glBuffer || glBuffer->bufferName() == 0)
        return;
    kcglBindBuffer(GL_ARRAY_BUFFER, glBuffer->bufferName());
    kcglBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    for (u32 bit = 0; bit < 9; bit++) {
        const KCVertexAttributeLayout& layout = KCVertexAttributeLayouts[bit];
        if ((format & (1u << bit)) && layout.components) {
            if (!sAttributeArrayEnabled[bit]) {
                kcglEnableVertexAttribArray(bit);
                sAttributeArrayEnabled[bit] = true;
            }
            const void* offset = (const void*)(uintptr_t)buffer->attributeOffset((s32)bit);
            kcglVertexAttribPointer(bit, layout.components, layout.type, layout.normalised, buffer->stride(),
                                    offset);
        } else if (sAttributeArrayEnabled[bit]) {
            kcglDisableVertexAttribArray(bit);
            sAttributeArrayEnabled[bit] = false;
        }
    }

    // Vertices past the buffer's end would be read from outside its storage.
    s32 capacity = buffer->capacity();
    if (first < 0 || first >= capacity || count <= 0)
        return;
    if (count > capacity - first)
        count = capacity - first;
    if (primitive < 5)
        kcglDrawArrays(KCPrimitiveModes[primitive], first, count);
}

// Callers make their draws before another context is made current; what is still held back is
// made here rather than lost.
void KCRenderDevice_OpenGL::contextChanged() {
    flushPendingDraws();
    KCRenderDevice::contextChanged();
    for (u32 bit = 0; bit < 9; bit++) {
        kcglDisableVertexAttribArray(bit);
        sAttributeArrayEnabled[bit] = false;
    }
    sBlendingEnabled = false;
    sCurrentProgram = 0xFFFFFFFF;
    KCShader::forgetPushedUniforms();
    for (const KCTexture*& unitTexture : sUnitTextures) {
        unitTexture = nullptr;
    }
    sUnitZeroUnknown = true;
}

void KCRenderDevice_OpenGL::textureBoundOutsideDraw() {
    sUnitZeroUnknown = true;
}

void KCRenderDevice_OpenGL::textureDeleted(const KCTexture* texture) {
    for (const KCTexture*& unitTexture : sUnitTextures) {
        if (unitTexture == texture)
            unitTexture = nullptr;
    }
}

KCRenderDevice_OpenGL::~KCRenderDevice_OpenGL() {}
