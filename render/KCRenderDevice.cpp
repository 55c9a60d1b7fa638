/*
 * Keeps the parts of drawing that do not depend on the graphics back end: the render size, the
 * render state, the world matrix stack and the single shared device. The state is given two hooks
 * that lead back to the device's virtual methods, so a back end that holds draws back can make
 * them or vouch for them; here those methods do nothing or answer false. World matrix calls read
 * the current matrix from the state and write the result back to it, the stack holding only saved
 * copies.
 */
#include "render/KCRenderDevice.h"

#include <cstdlib>
#include <cstring>

#include "render/KCRenderDevice_OpenGLES2.h"
#include "render/KCRenderState.h"

static KCRenderDevice::FactoryHook sDeviceFactoryHook = nullptr;
static KCRenderDevice* sSharedDevice = nullptr;

static const float KCIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

static void flushBeforeStateChange(void* device) {
    static_cast<KCRenderDevice*>(device)->flushPendingDraws();
}

static bool pendingDrawsStandUnderScissor(void* device, bool enabled, const s32 box[4]) {
    return static_cast<KCRenderDevice*>(device)->pendingDrawsStandUnderScissor(enabled, box);
}

KCRenderDevice::KCRenderDevice()
    : mWidth(480), mHeight(320), mRenderState(KFRef<KCRenderState>::adopt(new KCRenderState())), mCurrentRenderTarget(nullptr),
      mStack(nullptr), mStackCount(0), mStackCapacity(0) {
    mRenderState->setChangeHook(flushBeforeStateChange, this);
    mRenderState->setScissorHook(::pendingDrawsStandUnderScissor);
}

bool KCRenderDevice::pendingDrawsStandUnderScissor(bool, const s32*) {
    return false;
}

void KCRenderDevice::flushPendingDraws() {}

void KCRenderDevice::textureWillChange(const KCTexture*) {}

void KCRenderDevice::setWidth(u32 width) {
    // The flush must come before the assignment, so that held-back draws are made under the old
    // size; an unchanged size costs no flush.
    if (width != mWidth)
        flushPendingDraws();
    mWidth = width;
}

void KCRenderDevice::setHeight(u32 height) {
    if (height != mHeight)
        flushPendingDraws();
    mHeight = height;
}

KCRenderTarget* KCRenderDevice::currentRenderTarget() const {
    return mCurrentRenderTarget;
}

void KCRenderDevice::suspend() {
    flushPendingDraws();
}

void KCRenderDevice::resume() {}

void KCRenderDevice::contextChanged() {
    mRenderState->markDirty(KCRenderStateDirtyBlend | KCRenderStateDirtyDepthStencil | KCRenderStateDirtyScissor |
                            KCRenderStateDirtyClearColor | KCRenderStateDirtyPrimaryColor |
                            KCRenderStateDirtyLineWidth | KCRenderStateDirtyTextures | KCRenderStateDirtyShader |
                            KCRenderStateDirtyWorldMatrix | KCRenderStateDirtyViewMatrix |
                            KCRenderStateDirtyProjectionMatrix);
}

void KCRenderDevice::pushWorldMatrix() {
    if (mStackCount >= mStackCapacity) {
        // Capacity goes 0, 256, 512 and so on, doubling each time the stack is full.
        s32 capacity = mStackCapacity * 2 > 256 ? mStackCapacity * 2 : 256;
        float** slots = (float**)realloc(mStack, sizeof(float*) * capacity);
        // A failed realloc leaves the old block valid, so the stack stays as it was and this push
        // saves nothing.
        if (!slots)
            return;
        for (s32 i = mStackCapacity; i < capacity; i++)
            slots[i] = (float*)malloc(sizeof(float) * 16);
        mStack = slots;
        mStackCapacity = capacity;
    }
    mRenderState->worldMatrix(mStack[mStackCount]);
    mStackCount++;
}

void KCRenderDevice::popWorldMatrix() {
    if (mStackCount > 0) {
        // The count is the index of the next free slot, so it drops first to reach the last saved
        // matrix.
        mStackCount--;
        mRenderState->setWorldMatrix(mStack[mStackCount]);
    } else {
        mRenderState->setWorldMatrix(KCIdentityMatrix);
    }
}

void KCRenderDevice::translateWorldMatrix(float x, float y, float z) {
    if (x == 0.0f && y == 0.0f && z == 0.0f)
        return;
    float translation[16];
    memcpy(translation, KCIdentityMatrix, sizeof(translation));
    // With row vectors the offset sits in elements 12 to 14. It passes through the current matrix:
    // under a world scaled by 2, an x of 5 moves things by 10.
    translation[12] = x;
    translation[13] = y;
    translation[14] = z;
    multiplyWorldMatrix(translation);
}

void KCRenderDevice::multiplyWorldMatrix(const float* matrix) {
    if (!matrix)
        return;
    // Compared by value, so that -0.0 counts as 0.0.
    bool identity = true;
    for (int i = 0; i < 16 && identity; i++)
        identity = matrix[i] == KCIdentityMatrix[i];
    if (identity)
        return;
    const float* world = mRenderState->worldMatrixElements();
    // Summed into a local array, since `world` points at the state's matrix and is read until the
    // last element.
    float product[16];
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++)
                sum += matrix[i * 4 + k] * world[k * 4 + j];
            product[i * 4 + j] = sum;
        }
    }
    mRenderState->setWorldMatrix(product);
}

KCRenderDevice* KCRenderDevice::sharedDevice() {
    if (!sSharedDevice) {
        // The hook counts only until a device exists; if it returns null, the OpenGL ES 2.0 device
        // is built instead.
        if (sDeviceFactoryHook)
            sSharedDevice = sDeviceFactoryHook();
        if (!sSharedDevice)
            sSharedDevice = new KCRenderDevice_OpenGLES2();
    }
    return sSharedDevice;
}

KCRenderDevice* KCRenderDevice::existingSharedDevice() {
    return sSharedDevice;
}

void KCRenderDevice::setFactoryHook(FactoryHook hook) {
    sDeviceFactoryHook = hook;
}

KCRenderDevice::~KCRenderDevice() {
    // Runs to the capacity, not the count, because popped slots keep their allocation.
    for (s32 i = 0; i < mStackCapacity; i++)
        free(mStack[i]);
    free(mStack);
}
