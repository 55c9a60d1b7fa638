#pragma once
// KGCanvas: an offscreen surface that strokes lines. It owns a render target of its size,
// a texture wrapping the target's colour buffer, and the polylines waiting to be stroked as
// quads of the line width. A view keeps one as an overlay of its content and draws it over
// itself each frame; table and outline views stroke their drop indicators into it.
// Canvas coordinates start at the top left: y = 0 is the texture's first row.
#include <vector>

#include "foundation/KFMatrix.h"
#include "foundation/KFObject.h"
#include "foundation/KFRef.h"

class KCRenderTarget;
class KCVertexBuffer;
class KGTexture;

class KGCanvas : public KFObject {
public:
    explicit KGCanvas(KFSize size);

    // A new size makes a new, cleared target: the picture is lost. The same size keeps it.
    void setSize(KFSize size);
    KFSize size() const { return mSize; }
    void setTransform(const KFMatrix& matrix);

    void beginDrawing();
    void endDrawing();
    bool isDrawing() const { return mDrawing; }

    void moveToPoint(KFPoint point);
    void addLineToPoint(KFPoint point);
    // Angles in radians; the sweep is at most a full turn. Strokes every pending polyline.
    void addArc(KFPoint centre, float radius, float startAngle, float sweep);
    void strokePaths();

    void drawTexture(KGTexture* texture, KFRect destination, KFRect source);
    void clear();
    void draw();

    // The polylines waiting for the next stroke.
    u32 polylineCount() const { return u32(mPaths.size()); }
    u32 pointCount(u32 polyline) const { return u32(mPaths[polyline].size()); }
    KFPoint pointAt(u32 polyline, u32 index) const { return mPaths[polyline][index]; }

    KCRenderTarget* renderTarget() const { return mRenderTarget; }
    KGTexture* texture() const { return mTexture; }
    float lineWidth() const { return mLineWidth; }

    // The triangle-strip positions (x, y, 0) of one polyline: four per segment, offset by
    // half the line width along the segment's normal. Returns the vertices written,
    // 4 × (count − 1), or 0 for fewer than two points.
    static u32 fillStrokeVertices(const KFPoint* points, u32 count, float lineWidth, float* out);

    ~KGCanvas() override;

private:
    void releaseSurface();

    KCRenderTarget* mPreviousRenderTarget;
    float mSavedProjection[16];
    bool mDrawing;
    KFSize mSize;
    KFRef<KCRenderTarget> mRenderTarget;
    KFRef<KGTexture> mTexture;
    KFRef<KCVertexBuffer> mVertexBuffer;
    bool mClearPending;
    KFMatrix mTransform;
    std::vector<std::vector<KFPoint>> mPaths;
    KFPoint mPen;
    KFPoint mLastEnd;
    KFPoint mPolylineStart;
    float mLineWidth;
    float mStrokeColor[4];
};
