#pragma once
// KCQuadBatch: the triangles of consecutive flat draws that share a material (one texture in
// unit 0, drawn by the one textured-and-tinted program) gathered into one vertex buffer, so
// that a run of labels, pictures and fills costs one draw call. The render device owns one and
// draws it (see KCRenderDevice_OpenGL::flushPendingDraws) whenever anything else would see the
// difference: another material, another kind of draw, a state change, a target switch, a clear,
// a pixel read, the end of a frame.
#include "foundation/KFObject.h"
#include "foundation/KFRef.h"

class KCRenderState;
class KCTexture;
class KCVertexBuffer;

class KCQuadBatch : public KFObject {
public:
    // What an offered draw came to.
    enum Result : u32 {
        Added = 0,
        // Another material or no room: the pending triangles must be drawn first.
        NeedsFlush = 1,
        // Not a draw the batch can hold: drawn alone, after the pending triangles.
        Refused = 2,
    };
    // The batch's vertices: position, colour bytes, texture coordinates.
    static const u32 kFormat = 0x15;
    // Bounds a flush's bytes (24 a vertex) and the time of its one upload.
    static const s32 kCapacity = 6144;
    // The first texture coordinate of a solid vertex; the program samples nothing below
    // kSolidBelow, so a picture whose coordinates reach that far is drawn alone.
    static constexpr float kSolidMark = -8192.0f;
    static constexpr float kSolidBelow = -4096.0f;

    KCQuadBatch();

    // Offers a draw as the device received it, under the state in force. Solid vertices carry
    // the program's solid mark for texture coordinates, so they join whatever texture is
    // pending; the world matrix and the primary colour are folded into the vertices.
    Result add(KCVertexBuffer* buffer, u32 primitive, s32 first, s32 count, const KCRenderState* state);
    bool isEmpty() const { return mCount == 0; }
    s32 vertexCount() const { return mCount; }
    // The position (x, y, z, the world matrix applied) of a pending vertex.
    const float* positionOf(s32 vertex) const { return (const float*)(mVertices + (size_t)vertex * 24); }
    // Null while only solid vertices are pending.
    KCTexture* texture() const { return mTexture; }
    bool holdsTexture(const KCTexture* texture) const { return mCount > 0 && texture == mTexture; }
    // Sends the vertices to the batch's own buffer and hands it back, ready for one draw of
    // triangles; null when it could not be made.
    KCVertexBuffer* upload();
    // Forgets the vertices from `count` on (the last draws offered), keeping the texture while
    // any remain.
    void truncate(s32 count);
    // How a position at one depth lands on the window when it lands along the axes alone (a
    // view and projection that neither turn nor shear, dividing by what the depth alone sets):
    // window x = x × xScale + xOffset, and so for y.
    struct AxisPlacement {
        float depth;
        double xScale, xOffset, yScale, yOffset;
    };
    // Trims the quads of the vertices from `from` on (every two triangles a rectangle along
    // the window's axes at the placement's depth, one colour, each texture coordinate following
    // one axis) to a box of
    // whole window pixels (left, bottom, right, top), their texture coordinates with them, and
    // forgets those wholly outside it: the box then cuts nothing of them. Only where no pixel
    // can change: the box's edges fall between pixel centres as the scissor's do, and a
    // picture must be sampled nearest with no pixel centre inside it near a texel's edge,
    // where the last bit of an interpolated coordinate picks the texel. False, and the
    // vertices left as they were, when any quad is not such.
    bool trimQuadsToBox(s32 from, const AxisPlacement& placement, const float box[4]);
    // Forgets the pending triangles and lets go of their texture.
    void clear();

    ~KCQuadBatch() override;

private:
    static bool reachesSolidMark(const u8* source, u32 stride, s32 offset, s32 count);
    void appendVertex(const u8* source, const s32 offsets[3], const float* world, const u8* tint);
    bool trimQuad(u8* quad, const AxisPlacement& placement, const float box[4], bool* outside) const;
    bool samplesAwayFromTexelEdges(double low, double high, double scale, double offset, double position0,
                                   double position1, double coordinate0, double coordinate1, u32 texels) const;

    u8* mVertices;
    s32 mCount;
    KFRef<KCTexture> mTexture;
    KFRef<KCVertexBuffer> mBuffer;
};
