#pragma once
// KCRenderState: the render device's record of what the next clear or draw needs (blending,
// depth, stencil, scissor, colours, texture units, shader, matrices). Setters only change the
// record and raise dirty bits; the device pushes the raised blocks before each clear and draw.
#include "foundation/KFObject.h"

class KCShader;
class KCTexture;

// Blocks of the state, one dirty bit each.
enum KCRenderStateDirtyBits : u32 {
    KCRenderStateDirtyBlend = 0x0002,
    KCRenderStateDirtyDepthStencil = 0x0004,
    KCRenderStateDirtyScissor = 0x0008,
    KCRenderStateDirtyClearColor = 0x0010,
    KCRenderStateDirtyPrimaryColor = 0x0020,
    KCRenderStateDirtyLineWidth = 0x0040,
    KCRenderStateDirtyTextures = 0x0100,
    KCRenderStateDirtyShader = 0x0200,
    KCRenderStateDirtyWorldMatrix = 0x1000,
    KCRenderStateDirtyViewMatrix = 0x2000,
    KCRenderStateDirtyProjectionMatrix = 0x4000,
};

// Source blend factor indices (the two tables differ in order).
enum KCBlendSourceFactor : u32 {
    KCBlendSourceZero = 0,
    KCBlendSourceOne = 1,
    KCBlendSourceDestinationColor = 2,
    KCBlendSourceOneMinusDestinationColor = 3,
    KCBlendSourceAlphaSaturate = 4,
    KCBlendSourceAlpha = 5,
    KCBlendSourceOneMinusSourceAlpha = 6,
    KCBlendSourceDestinationAlpha = 7,
    KCBlendSourceOneMinusDestinationAlpha = 8,
};

enum KCBlendDestinationFactor : u32 {
    KCBlendDestinationZero = 0,
    KCBlendDestinationOne = 1,
    KCBlendDestinationSourceColor = 2,
    KCBlendDestinationOneMinusSourceColor = 3,
    KCBlendDestinationSourceAlpha = 4,
    KCBlendDestinationOneMinusSourceAlpha = 5,
    KCBlendDestinationDestinationAlpha = 6,
    KCBlendDestinationOneMinusDestinationAlpha = 7,
};

static const u32 KCRenderStateTextureUnits = 8;

class KCRenderState : public KFObject {
public:
    KCRenderState();

    void setBlendFunction(u32 sourceIndex, u32 destinationIndex);
    u32 blendSourceFactor() const { return mSourceBlend; }
    u32 blendDestinationFactor() const { return mDestinationBlend; }

    void setDepthTest(bool enabled, u32 functionIndex);
    bool isDepthTestEnabled() const { return mDepthTest; }
    u32 depthFunction() const { return mDepthFunction; }

    void setStencilTestEnabled(bool enabled);
    bool isStencilTestEnabled() const { return mStencilTest; }
    // Between these two, draws write 1 into the stencil buffer and nothing into colour.
    void beginStencilMask();
    void endStencilMask();
    bool isWritingStencilMask() const { return mStencilMaskWriting; }

    // The rectangle is in device pixels, y downward, and is stored clamped to the device.
    void setScissor(bool enabled, s32 x, s32 y, s32 width, s32 height);
    bool isScissorEnabled() const { return mScissorEnabled; }
    s32 scissorX() const { return mScissor[0]; }
    s32 scissorY() const { return mScissor[1]; }
    s32 scissorWidth() const { return mScissor[2]; }
    s32 scissorHeight() const { return mScissor[3]; }

    void setClearColor(float r, float g, float b, float a);
    const u8* clearColor() const { return mClearColor; }
    // Colours are premultiplied by alpha by the caller.
    void setPrimaryColor(float r, float g, float b, float a);
    void setPrimaryColorBytes(u8 r, u8 g, u8 b, u8 a);
    const u8* primaryColor() const { return mPrimaryColor; }

    float lineWidth() const { return mLineWidth; }

    // 16 floats m11..m44, rows of four for row vectors; null copies nothing.
    void setWorldMatrix(const float* matrix);
    void setViewMatrix(const float* matrix);
    void setProjectionMatrix(const float* matrix);
    void worldMatrix(float* out) const;
    void viewMatrix(float* out) const;
    void projectionMatrix(float* out) const;
    const float* worldMatrixElements() const { return mWorld; }
    const float* viewMatrixElements() const { return mView; }
    const float* projectionMatrixElements() const { return mProjection; }

    // Units are not retained: a texture clears itself out of them when it is destroyed.
    void setTexture(KCTexture* texture, u32 unit);
    KCTexture* texture(u32 unit) const;

    // Not retained; a draw uses it only when its vertex format matches the buffer's.
    void setShader(KCShader* shader);
    KCShader* shader() const { return mShader; }

    // Called before blending, depth, stencil, the scissor, the view or the projection change:
    // the device's held-back draws were gathered under the old values.
    typedef void (*ChangeHook)(void* context);
    void setChangeHook(ChangeHook hook, void* context);
    // Asked, with the same context, before the scissor changes to the box given (x, y, width,
    // height, clamped as the state keeps it): true when the held-back draws show the same under
    // the new box as under the old, so that they need not be made first.
    typedef bool (*ScissorHook)(void* context, bool enabled, const s32 box[4]);
    void setScissorHook(ScissorHook hook) { mScissorHook = hook; }

    void markDirty(u32 bits) { mDirty |= bits; }
    void clearDirty() { mDirty = 0; }
    u32 dirtyBits() const { return mDirty; }

    ~KCRenderState() override;

private:
    static bool setColorBytes(u8* stored, float r, float g, float b, float a);
    void willChange();
    ScissorHook mScissorHook = nullptr;

    u32 mDestinationBlend;
    u32 mSourceBlend;
    bool mDepthTest;
    u32 mDepthFunction;
    bool mStencilTest;
    bool mStencilMaskWriting;
    bool mScissorEnabled;
    s32 mScissor[4];
    u8 mClearColor[4];
    u8 mPrimaryColor[4];
    float mLineWidth;
    KCTexture* mTextures[KCRenderStateTextureUnits];
    float mProjection[16];
    float mView[16];
    float mWorld[16];
    KCShader* mShader;
    u32 mDirty;
    ChangeHook mChangeHook;
    void* mChangeContext;
};
