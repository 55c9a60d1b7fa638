#include "render/KCRenderDevice_OpenGL.h"

#include "render/KCGL.h"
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

KCRenderDevice_OpenGL::KCRenderDevice_OpenGL() : mDefaultFramebuffer(0x7FFFFFFF) {}

void KCRenderDevice_OpenGL::clear(u32 flags) {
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
    if (!buffer)
        return;
    u32 format = buffer->format();
    KCShader* shader = mRenderState->shader();
    if (!shader || shader->vertexFormat() != format)
        shader = KCShader::shaderForFormat(format);
    // Without its shader files a format draws nothing and the state stays as it was.
    if (!shader)
        return;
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

void KCRenderDevice_OpenGL::contextChanged() {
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
