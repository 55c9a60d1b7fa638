/*
 * Keeps one copy of the draw settings and a mask of the blocks touched since clearDirty. A setter
 * of blending, depth, stencil, scissor, view or projection calls the change hook while the old
 * value is still stored, then writes the new one, then raises its bit. Colours, textures, the
 * shader and the world matrix skip the hook. The order matters: a hook that draws and clears the
 * mask would otherwise see the new value too early or wipe the new bit.
 */
#include "render/KCRenderState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/KCRenderDevice.h"

static const float KCIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Source one with destination zero makes a draw replace what is there. The mask starts empty, so
// these defaults count as pending only once markDirty or a setter raises their bits.
KCRenderState::KCRenderState()
    : mDestinationBlend(KCBlendDestinationZero), mSourceBlend(KCBlendSourceOne), mDepthTest(false),
      mDepthFunction(7), mStencilTest(false), mStencilMaskWriting(false),
      mScissorEnabled(false), mScissor{0, 0, 0, 0}, mClearColor{0, 0, 0, 255}, mPrimaryColor{0, 0, 0, 255},
      mLineWidth(1.0f), mTextures{}, mShader(nullptr), mDirty(0), mChangeHook(nullptr),
      mChangeContext(nullptr) {
    // The main loop sets all three before the first draw; the identity keeps an early draw sane.
    memcpy(mProjection, KCIdentityMatrix, sizeof(mProjection));
    memcpy(mView, KCIdentityMatrix, sizeof(mView));
    memcpy(mWorld, KCIdentityMatrix, sizeof(mWorld));
}

void KCRenderState::setBlendFunction(u32 sourceIndex, u32 destinationIndex) {
    if (sourceIndex == mSourceBlend && destinationIndex == mDestinationBlend)
        return;
    willChange();
    mSourceBlend = sourceIndex;
    mDestinationBlend = destinationIndex;
    mDirty |= KCRenderStateDirtyBlend;
}

void KCRenderState::setDepthTest(bool enabled, u32 functionIndex) {
    if (enabled == mDepthTest && functionIndex == mDepthFunction)
        return;
    willChange();
    mDepthTest = enabled;
    mDepthFunction = functionIndex;
    mDirty |= KCRenderStateDirtyDepthStencil;
}

void KCRenderState::setStencilTestEnabled(bool enabled) {
    if (enabled == mStencilTest)
        return;
    willChange();
    mStencilTest = enabled;
    mDirty |= KCRenderStateDirtyDepthStencil;
}

// A flag, not a counter: a single endStencilMask closes however many begins came before it.
// Neither call compares first, so even a repeated one runs the hook and raises the bit shared with
// the depth and stencil tests.
void KCRenderState::beginStencilMask() {
    willChange();
    mStencilMaskWriting = true;
    mDirty |= KCRenderStateDirtyDepthStencil;
}

void KCRenderState::endStencilMask() {
    willChange();
    mStencilMaskWriting = false;
    mDirty |= KCRenderStateDirtyDepthStencil;
}

void KCRenderState::setScissor(bool enabled, s32 x, s32 y, s32 width, s32 height) {
    if (enabled == mScissorEnabled && x == mScissor[0] && y == mScissor[1] && width == mScissor[2] &&
        height == mScissor[3])
        return;
    KCRenderDevice* device = KCRenderDevice::sharedDevice();
    float deviceWidth = (float)device->width();
    float deviceHeight = (float)device->height();
    // Wide integers: x + width must not overflow for rectangles reaching far outside.
    float x0 = std::max(std::min(deviceWidth, (float)x), 0.0f);
    float y0 = std::max(std::min(deviceHeight, (float)y), 0.0f);
    // The edges are clamped, not the size, so a part cut off on the left or top is taken out of
    // the width or height. On a device 640 wide, x -10 with width 100 gives x0 0 and x1 90, so 90
    // is stored; x 700 with that width gives 640 for both edges, width 0. The outer max turns a
    // negative width into 0 as well.
    float x1 = std::max(x0, std::min(deviceWidth, (float)((s64)x + width)));
    float y1 = std::max(y0, std::min(deviceHeight, (float)((s64)y + height)));
    const s32 box[4] = {(s32)x0, (s32)y0, (s32)(x1 - x0), (s32)(y1 - y0)};
    // Asked before mScissor is written, so the hook can still read the old box from the state. Its
    // true only spares the change hook; the box is stored and the bit raised regardless.
    if (!mScissorHook || !mScissorHook(mChangeContext, enabled, box))
        willChange();
    mScissorEnabled = enabled;
    mScissor[0] = (s32)x0;
    mScissor[1] = (s32)y0;
    mScissor[2] = (s32)(x1 - x0);
    mScissor[3] = (s32)(y1 - y0);
    mDirty |= KCRenderStateDirtyScissor;
}

// Each component × 255 truncated toward zero; the low byte is stored. The change test uses
// the value before it is cut to a byte, so a component outside 0..1 always counts as a change.
bool KCRenderState::setColorBytes(u8* stored, float r, float g, float b, float a) {
    const float components[4] = {r, g, b, a};
    bool changed = false;
    for (int i = 0; i < 4; i++) {
        // 0.5 gives 127.5 and stores 127. 1.5 gives 382, which no byte equals, so it reports a
        // change and stores 126. NaN and infinity become -1, stored as 255.
        float scaled = components[i] * 255.0f;
        // Out-of-range floats would make the integer conversion undefined.
        s64 value = std::isfinite(scaled) ? (s64)std::max(std::min(scaled, 1e12f), -1e12f) : -1;
        if ((s64)stored[i] != value)
            changed = true;
        stored[i] = (u8)(value & 0xff);
    }
    return changed;
}

void KCRenderState::setClearColor(float r, float g, float b, float a) {
    if (setColorBytes(mClearColor, r, g, b, a))
        mDirty |= KCRenderStateDirtyClearColor;
}

void KCRenderState::setPrimaryColor(float r, float g, float b, float a) {
    if (setColorBytes(mPrimaryColor, r, g, b, a))
        mDirty |= KCRenderStateDirtyPrimaryColor;
}

void KCRenderState::setPrimaryColorBytes(u8 r, u8 g, u8 b, u8 a) {
    if (mPrimaryColor[0] == r && mPrimaryColor[1] == g && mPrimaryColor[2] == b && mPrimaryColor[3] == a)
        return;
    mPrimaryColor[0] = r;
    mPrimaryColor[1] = g;
    mPrimaryColor[2] = b;
    mPrimaryColor[3] = a;
    mDirty |= KCRenderStateDirtyPrimaryColor;
}

// Matrix setters raise their bit even for a null or equal matrix: comparing 16 floats on
// every view would cost more than the occasional redundant upload.
void KCRenderState::setWorldMatrix(const float* matrix) {
    if (matrix)
        memcpy(mWorld, matrix, sizeof(mWorld));
    mDirty |= KCRenderStateDirtyWorldMatrix;
}

void KCRenderState::setViewMatrix(const float* matrix) {
    // Equal bytes leave the held-back draws alone, though the bit below is raised all the same.
    // The test is on bytes, so 0.0 and -0.0 count as different.
    if (matrix && memcmp(mView, matrix, sizeof(mView)) != 0) {
        willChange();
        memcpy(mView, matrix, sizeof(mView));
    }
    mDirty |= KCRenderStateDirtyViewMatrix;
}

void KCRenderState::setProjectionMatrix(const float* matrix) {
    if (matrix && memcmp(mProjection, matrix, sizeof(mProjection)) != 0) {
        willChange();
        memcpy(mProjection, matrix, sizeof(mProjection));
    }
    mDirty |= KCRenderStateDirtyProjectionMatrix;
}

void KCRenderState::worldMatrix(float* out) const {
    if (out)
        memcpy(out, mWorld, sizeof(mWorld));
}

void KCRenderState::viewMatrix(float* out) const {
    if (out)
        memcpy(out, mView, sizeof(mView));
}

void KCRenderState::projectionMatrix(float* out) const {
    if (out)
        memcpy(out, mProjection, sizeof(mProjection));
}

void KCRenderState::setTexture(KCTexture* texture, u32 unit) {
    // A unit past 7 is ignored; a null texture empties the unit.
    if (unit >= KCRenderStateTextureUnits || mTextures[unit] == texture)
        return;
    mTextures[unit] = texture;
    mDirty |= KCRenderStateDirtyTextures;
}

KCTexture* KCRenderState::texture(u32 unit) const {
    return unit < KCRenderStateTextureUnits ? mTextures[unit] : nullptr;
}

void KCRenderState::setShader(KCShader* shader) {
    if (shader == mShader)
        return;
    mShader = shader;
    mDirty |= KCRenderStateDirtyShader;
}

void KCRenderState::setChangeHook(ChangeHook hook, void* context) {
    // setScissorHook takes no context of its own, so the one given here serves both hooks.
    mChangeHook = hook;
    mChangeContext = context;
}

void KCRenderState::willChange() {
    if (mChangeHook)
        mChangeHook(mChangeContext);
}

KCRenderState::~KCRenderState() {}
