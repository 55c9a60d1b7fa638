/*
 * Gives drawing code plain functions over the shared render device, so that callers need not fetch
 * it or its state themselves. A call goes to the device (size, clears, matrix stack, targets,
 * draws), to the device's render state (colours, blending, tests, bound textures) or to the
 * texture or buffer passed in. Functions that work on a texture or buffer alone ignore a null one,
 * while binding and drawing pass the pointer on as it is. The one value kept here is the texture
 * size limit.
 */
#include "render/KCDrawingFunctions.h"

#include "render/KCGL.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderState.h"
#include "render/KCRenderTarget.h"
#include "render/KCTexture.h"
#include "render/KCVertexBuffer.h"

// The result is used unchecked throughout, so these calls count on sharedDevice() giving a device;
// finishPendingDraws asks existingSharedDevice() instead, whose result can be null.
static KCRenderDevice* device() {
    return KCRenderDevice::sharedDevice();
}

static KCRenderState* state() {
    return KCRenderDevice::sharedDevice()->renderState();
}

// Has no work to do: the other functions fetch the shared device at each call and do not depend on
// this one having run.
void initializeRenderer() {}

void setRenderWidth(u32 width) {
    device()->setWidth(width);
}

void setRenderHeight(u32 height) {
    device()->setHeight(height);
}

u32 renderWidth() {
    return device()->width();
}

u32 renderHeight() {
    return device()->height();
}

void setClearColor(float r, float g, float b, float a) {
    state()->setClearColor(r, g, b, a);
}

void clearBuffers(u32 flags) {
    device()->clear(flags);
}

void beginStencilMask() {
    state()->beginStencilMask();
}

void endStencilMask() {
    state()->endStencilMask();
}

void setStencilTestEnabled(bool enabled) {
    state()->setStencilTestEnabled(enabled);
}

void setDepthTest(bool enabled, u32 functionIndex) {
    state()->setDepthTest(enabled, functionIndex);
}

void setBlendFunction(u32 sourceIndex, u32 destinationIndex) {
    state()->setBlendFunction(sourceIndex, destinationIndex);
}

u32 blendSourceFactor() {
    return state()->blendSourceFactor();
}

u32 blendDestinationFactor() {
    return state()->blendDestinationFactor();
}

void setPrimaryColor(float r, float g, float b, float a) {
    state()->setPrimaryColor(r, g, b, a);
}

void setPrimaryColorBytes(u8 r, u8 g, u8 b, u8 a) {
    state()->setPrimaryColorBytes(r, g, b, a);
}

void setScissorRect(bool enabled, s32 x, s32 y, s32 width, s32 height) {
    state()->setScissor(enabled, x, y, width, height);
}

void pushWorldMatrix() {
    device()->pushWorldMatrix();
}

void popWorldMatrix() {
    device()->popWorldMatrix();
}

void translateWorldMatrix(float x, float y, float z) {
    device()->translateWorldMatrix(x, y, z);
}

void multiplyWorldMatrix(const float* matrix) {
    device()->multiplyWorldMatrix(matrix);
}

// Replaces the matrix directly in the render state, whereas push, pop, translate and multiply go
// through the device.
void setWorldMatrix(const float* matrix) {
    state()->setWorldMatrix(matrix);
}

void setViewMatrix(const float* matrix) {
    state()->setViewMatrix(matrix);
}

void setProjectionMatrix(const float* matrix) {
    state()->setProjectionMatrix(matrix);
}

void getProjectionMatrix(float* matrix) {
    state()->projectionMatrix(matrix);
}

KCTexture* createTexture() {
    return KCTexture::create();
}

void setTextureImage(KCTexture* texture, u32 width, u32 height, u32 format, const void* pixels) {
    if (texture)
        texture->setImage(width, height, format, pixels);
}

void setTextureWrap(KCTexture* texture, bool repeatHorizontally, bool repeatVertically) {
    if (texture)
        texture->setWrap(repeatHorizontally, repeatVertically);
}

void setTextureFilter(KCTexture* texture, u32 filter) {
    if (texture)
        texture->setFilter(filter);
}

// A null texture is not filtered out here as it is in the setters above; it reaches the render
// state as the unit's new texture.
void bindTexture(KCTexture* texture, u32 unit) {
    state()->setTexture(texture, unit);
}

void readTexturePixels(KCTexture* texture, void* buffer, u32 width, u32 height, u32 format) {
    // Draws held back for merging may be meant for this very texture, so they are made before its
    // pixels are read. This happens for a null texture too, which then leaves the buffer
    // untouched.
    finishPendingDraws();
    if (texture)
        texture->readPixels(buffer, width, height, format);
}

KCRenderTarget* createRenderTarget(u32 width, u32 height, u32 format) {
    return KCRenderTarget::create(width, height, format);
}

void setRenderTarget(KCRenderTarget* target) {
    device()->setRenderTarget(target);
}

KCRenderTarget* currentRenderTarget() {
    return device()->currentRenderTarget();
}

KCVertexBuffer* createVertexBuffer(s32 vertexCount, u32 format) {
    return KCVertexBuffer::create(vertexCount, format);
}

void lockVertexBuffer(KCVertexBuffer* buffer) {
    if (buffer)
        buffer->lock();
}

void unlockVertexBuffer(KCVertexBuffer* buffer) {
    if (buffer)
        buffer->unlock();
}

void setVertexBufferData(KCVertexBuffer* buffer, s32 attribute, const void* data, s32 count) {
    if (buffer)
        buffer->setData(attribute, data, count);
}

void setVertexAttribute(KCVertexBuffer* buffer, s32 vertexIndex, s32 attribute, float a, float b, float c,
                        float d) {
    if (buffer)
        buffer->setVertexAttribute(vertexIndex, attribute, a, b, c, d);
}

// Unlike the buffer functions above, this hands a null buffer on to the device.
void drawVertexBuffer(KCVertexBuffer* buffer, u32 primitive, s32 first, s32 count) {
    device()->draw(buffer, primitive, first, count);
}

// Looks only for a device that exists already: without one no draw can be waiting, and the call
// does nothing.
void finishPendingDraws() {
    KCRenderDevice* existing = KCRenderDevice::existingSharedDevice();
    if (existing)
        existing->flushPendingDraws();
}

void suspendRenderer() {
    device()->suspend();
}

void resumeRenderer() {
    device()->resume();
}

u32 maximumTextureSize() {
    // 0 stands for not known yet. A call without a context returns 0 and the next one asks again;
    // once a query gives, say, 4096, that value is kept for the rest of the process and no further
    // query is made.
    static u32 side = 0;
    if (side == 0) {
        GLint queried = 0;
        kcglGetIntegerv(GL_MAX_TEXTURE_SIZE, &queried);
        // Without a current context the query leaves the value alone; it is asked again later.
        side = queried > 0 ? u32(queried) : 0;
    }
    return side;
}
