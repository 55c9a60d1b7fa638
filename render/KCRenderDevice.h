#pragma once
// KCRenderDevice: the one object through which the engine draws. It holds the render size,
// the render state, the current render target and the stack of saved world matrices, and
// declares what a graphics back end supplies (bind a target, clear, draw). The engine calls
// it through the free drawing functions (render/KCDrawingFunctions.h), never directly.
#include "foundation/KFObject.h"
#include "foundation/KFRef.h"

class KCRenderState;
class KCRenderTarget;
class KCTexture;
class KCVertexBuffer;

// Primitive codes of a draw; any other code draws nothing.
enum KCPrimitive : u32 {
    KCPrimitiveTriangles = 0,
    KCPrimitiveTriangleFan = 1,
    KCPrimitiveTriangleStrip = 2,
    KCPrimitiveLines = 3,
    KCPrimitiveLineStrip = 4,
};

// Flags of a clear.
enum KCClearFlags : u32 {
    KCClearColor = 1,
    KCClearDepth = 2,
    KCClearStencil = 4,
};

class KCRenderDevice : public KFObject {
public:
    // A platform may build its own device; unset, the OpenGL ES 2.0 device is built.
    typedef KCRenderDevice* (*FactoryHook)();

    KCRenderDevice();

    virtual void setRenderTarget(KCRenderTarget* target) = 0;
    virtual KCRenderTarget* currentRenderTarget() const;
    virtual void clear(u32 flags) = 0;
    virtual void draw(KCVertexBuffer* buffer, u32 primitive, s32 first, s32 count) = 0;
    virtual void suspend();
    virtual void resume();
    // Another graphics context was made current (a second window's): what the device believes
    // is bound and enabled there is forgotten, so the next clear and draw push the whole state.
    virtual void contextChanged();
    // Draws held back to be merged into one are made now. Whatever reads or shows the
    // framebuffer, or drives the graphics context past the device, calls this first; the
    // device itself does before a clear, a target switch and a change of the state they use.
    virtual void flushPendingDraws();
    // A texture's pixels or parameters are about to change: held-back draws that sample it are
    // made first.
    virtual void textureWillChange(const KCTexture* texture);
    // Whether the held-back draws show the same under the scissor box given (in the render
    // state's terms) as under the one in force, so that a clipping view's box set and put back
    // need not end the batch; false unless the back end can tell.
    virtual bool pendingDrawsStandUnderScissor(bool enabled, const s32 box[4]);

    KCRenderState* renderState() const { return mRenderState; }
    u32 width() const { return mWidth; }
    u32 height() const { return mHeight; }
    // The scissor box of held-back draws is turned over by the height in force.
    void setWidth(u32 width);
    void setHeight(u32 height);

    // The world matrix lives in the render state; the stack keeps saved copies.
    void pushWorldMatrix();
    void popWorldMatrix();
    void translateWorldMatrix(float x, float y, float z);
    // The new world matrix is M × W: with row vectors, M acts first.
    void multiplyWorldMatrix(const float* matrix);
    s32 worldMatrixStackCount() const { return mStackCount; }
    s32 worldMatrixStackCapacity() const { return mStackCapacity; }

    // Made on first use and never destroyed.
    static KCRenderDevice* sharedDevice();
    // The shared device when it exists already, without making it.
    static KCRenderDevice* existingSharedDevice();
    static void setFactoryHook(FactoryHook hook);

    ~KCRenderDevice() override;

protected:
    u32 mWidth;
    u32 mHeight;
    KFRef<KCRenderState> mRenderState;
    KCRenderTarget* mCurrentRenderTarget;
    // Each slot owns its matrix; slots stay allocated and are reused after a pop.
    float** mStack;
    s32 mStackCount;
    s32 mStackCapacity;
};
