#include "render/KCRenderDevice_OpenGL.h"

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
    : mDefaultFramebuffer(0x7FFFFFFF), mBatch(KFRef<KCQuadBatch>::adopt(new KCQuadBatch())), mFlushing(false), mMerges(true), mMergedDraws(0) {}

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
    KCQuadBatch::Result result = mBatch->add(buffer, primitive, first, count, mRenderState);
    if (result == KCQuadBatch::NeedsFlush) {
        flushPendingDraws();
        result = mBatch->add(buffer, primitive, first, count, mRenderState);
    }
    return result == KCQuadBatch::Added;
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
    KCVertexBuffer* vertices = mBatch->upload();
    if (vertices) {
        drawAlone(vertices, KCShader::shaderForFormat(KCQuadBatch::kFormat), KCPrimitiveTriangles, 0, count);
        mMergedDraws++;
    }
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
