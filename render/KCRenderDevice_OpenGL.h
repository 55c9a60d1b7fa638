#pragma once
// KCRenderDevice_OpenGL: the clear and the draw that desktop OpenGL and OpenGL ES share.
// Before each it applies the render state through applyState, which the ES 2.0 device
// supplies.
#include "foundation/KFRef.h"

#include "render/KCRenderDevice.h"

class KCQuadBatch;
class KCShader;
class KCTexture;

class KCRenderDevice_OpenGL : public KCRenderDevice {
public:
    KCRenderDevice_OpenGL();

    void clear(u32 flags) override;
    // Flat triangles drawn by a shipped program are held back and merged with the next ones of
    // the same material into one draw call; anything else is drawn at once, after them.
    void draw(KCVertexBuffer* buffer, u32 primitive, s32 first, s32 count) override;
    void flushPendingDraws() override;
    void textureWillChange(const KCTexture* texture) override;
    // True unless a held-back triangle is cut by the box in force: a clipping view whose content
    // its box cuts nothing of then adds no draw.
    bool pendingDrawsStandUnderScissor(bool enabled, const s32 box[4]) override;
    // The triangles held back now, and the merged draws made since the start, each with one
    // upload of its vertices (tests and benchmarks look; nothing else should need to).
    s32 pendingVertexCount() const;
    u64 mergedDrawCount() const { return mMergedDraws; }
    // On by default. Off, every draw is made at once with its own program, as a test of what a
    // single draw sends the context needs.
    void setMergesDraws(bool merges);
    bool mergesDraws() const { return mMerges; }
    // Pushes the raised blocks of the render state; with a shader, also its uniforms.
    virtual void applyState(KCShader* shader) = 0;
    // The mirrors below describe the context that was current; the new one's vertex arrays are
    // switched off so that they match again, and everything else is pushed at the next draw.
    void contextChanged() override;

    // The framebuffer the platform bound for the window; 0x7FFFFFFF until a target is bound.
    u32 defaultFramebuffer() const { return mDefaultFramebuffer; }

    // A texture was bound outside a draw's texture block, on the active unit, which is unit 0
    // there: that unit's binding is no longer the one the device last pushed.
    static void textureBoundOutsideDraw();
    // A texture name was deleted, which leaves every unit that held it empty.
    static void textureDeleted(const KCTexture* texture);

    ~KCRenderDevice_OpenGL() override;

protected:
    // Mirrors of the one graphics context, shared by every device object.
    static bool sBlendingEnabled;
    static u32 sCurrentProgram;
    static bool sAttributeArrayEnabled[9];
    // The texture each unit holds as the device last bound it; unit 0 may have been rebound
    // since, as the flag says.
    static const KCTexture* sUnitTextures[8];
    static bool sUnitZeroUnknown;

    // The framebuffer's pixels a scissor rectangle of the render state leaves drawn, and the
    // viewport, as left, bottom, right, top in window pixels; false when the back end cannot
    // say, and every scissor change then ends the batch.
    virtual bool scissorWindowBox(const s32 rectangle[4], float box[4]) const;
    virtual bool viewportWindowBox(float box[4]) const;

    u32 mDefaultFramebuffer;

private:
    void drawAlone(KCVertexBuffer* buffer, KCShader* shader, u32 primitive, s32 first, s32 count);
    bool offerToBatch(KCVertexBuffer* buffer, u32 primitive, s32 first, s32 count);
    bool notePendingVertices(s32 from, s32 to);
    bool placeVertices(s32 from, s32 to, float drawn[4]) const;
    void viewProjection(float m[16]) const;
    bool trimToBox(s32 from, const float box[4]);

    KFRef<KCQuadBatch> mBatch;
    bool mFlushing;
    bool mMerges;
    u64 mMergedDraws;
    // Where the held-back triangles lie in window pixels (left, bottom, right, top), within the
    // viewport; and whether one of them is cut by the scissor in force (all such under that one
    // box), or could not be placed.
    float mPendingBox[4];
    bool mPendingCut;
    // The viewport in window pixels as the batch started, when the back end could tell.
    float mViewport[4];
    bool mViewportKnown;
};
