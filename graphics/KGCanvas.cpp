/*
 * Collects points into polylines, turns each into a triangle strip and draws the strips into a
 * render target, whose colour buffer can then be drawn elsewhere as a texture. moveToPoint and
 * addLineToPoint only collect; strokePaths draws and empties the list, and addArc calls it itself.
 * beginDrawing and endDrawing bracket work on the target: the first saves the device's target and
 * matrices, the second puts them back. Clearing is put off through mClearPending until the target
 * is next bound.
 */
#include "graphics/KGCanvas.h"

#include <cmath>

#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderTarget.h"
#include "render/KCVertexBuffer.h"

namespace {

const u32 kRGBA8888 = 8;
const u32 kPositionFormat = 0x01;
const u32 kTexturedFormat = 0x11;
const s32 kPositionAttribute = 0;
const s32 kTexCoordAttribute = 4;
const u32 kTriangleStrip = 2;
const u32 kClearAll = 7;
const float kTwoPi = 6.28318530717958647692f;
// A full circle is drawn with 2048 segments.
const u32 kArcSteps = 2048;
const float kArcStep = kTwoPi / float(kArcSteps);

// Scratch storage for drawTexture, grown to the largest vertex count asked for.
std::vector<float>& scratchPositions() {
    // Shared by all canvases, so the contents hold only until the next drawTexture.
    static std::vector<float>* positions = new std::vector<float>();
    return *positions;
}

std::vector<float>& scratchCoordinates() {
    static std::vector<float>* coordinates = new std::vector<float>();
    return *coordinates;
}

} // namespace

KGCanvas::KGCanvas(KFSize size)
    : mPreviousRenderTarget(nullptr), mDrawing(false), mClearPending(true), mPolylineStart(KFMakePoint(2147483648.0f, 2147483648.0f)),
      mLineWidth(1.0f), mStrokeColor{0.0f, 0.0f, 0.0f, 1.0f} {
    // The identity matrix: indices 0, 5, 10 and 15, the multiples of 5, are its diagonal.
    for (int i = 0; i < 16; i++)
        mSavedProjection[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    setSize(size);
}

void KGCanvas::setSize(KFSize size) {
    // Testing the target as well lets the constructor's first call through, and a repeated call
    // try again when no target could be made.
    if (mRenderTarget && size.width == mSize.width && size.height == mSize.height)
        return;
    mSize = size;
    releaseSurface();
    mRenderTarget.resetAdopting(createRenderTarget(u32(size.width), u32(size.height), kRGBA8888));
    mTexture.resetAdopting(KGTexture::textureWithDeviceTexture(mRenderTarget ? mRenderTarget->colorTexture() : nullptr));
    mVertexBuffer.resetAdopting(createVertexBuffer(4, kTexturedFormat));
    mClearPending = true;
}

void KGCanvas::releaseSurface() {
    mRenderTarget.reset();
    mTexture.reset();
    mVertexBuffer.reset();
}

// The matrix is loaded only by beginDrawing, so a change made while drawing waits for the next
// one.
void KGCanvas::setTransform(const KFMatrix& matrix) {
    mTransform = matrix;
}

void KGCanvas::beginDrawing() {
    if (mDrawing)
        return;
    mDrawing = true;
    pushWorldMatrix();
    // Read before the switch below replaces it. It is kept as a bare pointer, so that target has
    // to live until endDrawing.
    mPreviousRenderTarget = currentRenderTarget();
    setRenderTarget(mRenderTarget);

    // This has to follow setRenderTarget, or the clear would wipe the previous target instead of
    // this one.
    if (mClearPending) {
        setClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        clearBuffers(kClearAll);
        mClearPending = false;
    }

    // Saved before the canvas's own projection overwrites it; endDrawing restores it from here.
    getProjectionMatrix(mSavedProjection);
    // Bottom 0 and top height put canvas row 0 in the texture's first row.
    KFMatrix projection = matrixWithOrtho(0.0f, mSize.width, 0.0f, mSize.height, -10.0f, 10.0f);
    setProjectionMatrix(projection.elements());
    setWorldMatrix(mTransform.elements());
}

void KGCanvas::endDrawing() {
    if (!mDrawing)
        return;
    popWorldMatrix();
    setRenderTarget(mPreviousRenderTarget);
    setProjectionMatrix(mSavedProjection);
    mDrawing = false;
}

void KGCanvas::moveToPoint(KFPoint point) {
    mPen = point;
}

void KGCanvas::addLineToPoint(KFPoint point) {
    // A line extends the last polyline only when the pen stands exactly where that one ended. From
    // (0, 0), lines to (10, 0) and (10, 10) make one polyline of three points; moving to (5, 5)
    // first would start a second. After a stroke the list is empty, so the next line starts afresh
    // from the pen.
    bool continues = mPen.x == mLastEnd.x && mPen.y == mLastEnd.y && !mPaths.empty();
    if (!continues) {
        mPolylineStart = mPen;
        mPaths.push_back(std::vector<KFPoint>(1, mPen));
    }
    mPaths.back().push_back(point);
    mPen = point;
    mLastEnd = point;
}

void KGCanvas::addArc(KFPoint centre, float radius, float startAngle, float sweep) {
    // Placing the pen on the arc's start joins the arc to a pending polyline that ends on that
    // very point; otherwise the arc becomes a polyline of its own.
    mPen = KFMakePoint(centre.x + radius * std::cos(startAngle), centre.y + radius * std::sin(startAngle));
    float end = startAngle + (sweep < kTwoPi ? sweep : kTwoPi);
    // Each angle is worked out from the start rather than added up, and a turn has at most
    // kArcSteps of them: far from zero a step added to the angle rounds back to it, and the
    // arc would never end.
    for (u32 i = 1; i <= kArcSteps; i++) {
        float a = startAngle + float(i) * kArcStep;
        // Written as a negated "less than" so that a NaN angle stops the loop too. A negative
        // sweep stops it at once, leaving one straight segment from start to end.
        if (!(a < end))
            break;
        addLineToPoint(KFMakePoint(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)));
    }
    // The end is added apart because the steps seldom land on it: a sweep of 1 radian spans about
    // 325.9 steps, so 325 stepped points come before it.
    addLineToPoint(KFMakePoint(centre.x + radius * std::cos(end), centre.y + radius * std::sin(end)));
    strokePaths();
}

u32 KGCanvas::fillStrokeVertices(const KFPoint* points, u32 count, float lineWidth, float* out) {
    if (count < 2)
        return 0;
    for (u32 i = 0; i + 1 < count; i++) {
        KFPoint p = points[i];
        KFPoint q = points[i + 1];
        float dx = q.x - p.x;
        float dy = q.y - p.y;
        float length = std::sqrt(dx * dx + dy * dy);
        // Two equal points leave the direction at zero instead of dividing by zero. Their four
        // vertices coincide and draw nothing, but are still written, so the vertex count depends
        // on the point count alone.
        if (length > 0.0f) {
            dx /= length;
            dy /= length;
        }
        float hx = dx * lineWidth * 0.5f;
        float hy = dy * lineWidth * 0.5f;
        // The offset is the half-width turned a quarter: (-h.y, h.x).
        float ox = -hy;
        float oy = hx;
        // From (0, 0) to (10, 0) with width 2 the offset is (0, 1), giving (0, 1), (10, 1), (0,
        // -1), (10, -1): the zigzag order a strip needs to fill the quad with two triangles.
        const float corners[4][2] = {
            {p.x + ox, p.y + oy}, {q.x + ox, q.y + oy}, {p.x - ox, p.y - oy}, {q.x - ox, q.y - oy}};
        for (const auto& corner : corners) {
            *out++ = corner[0];
            *out++ = corner[1];
            *out++ = 0.0f;
        }
    }
    return 4 * (count - 1);
}

// All segments of a polyline go in one strip, so the triangles between one segment's
// last two vertices and the next one's first two fill the corner at each joint.
void KGCanvas::strokePaths() {
    std::vector<float> positions;
    for (const std::vector<KFPoint>& polyline : mPaths) {
        u32 n = u32(polyline.size());
        if (n < 2)
            continue;
        u32 vertices = 4 * (n - 1);
        // Sized before the call because fillStrokeVertices writes without a bounds check: three
        // points make 8 vertices, which is 24 floats.
        positions.resize(size_t(vertices) * 3);
        fillStrokeVertices(polyline.data(), n, mLineWidth, positions.data());

        // Each polyline gets its own buffer, sized for it and released at the end of the pass; the
        // shared four-vertex one is kept for drawTexture.
        auto buffer = KFRef<KCVertexBuffer>::adopt(createVertexBuffer(s32(vertices), kPositionFormat));
        lockVertexBuffer(buffer);
        setVertexBufferData(buffer, kPositionAttribute, positions.data(), s32(vertices));
        unlockVertexBuffer(buffer);
        setPrimaryColor(mStrokeColor[0], mStrokeColor[1], mStrokeColor[2], mStrokeColor[3]);
        beginDrawing();
        drawVertexBuffer(buffer, kTriangleStrip, 0, buffer->vertexCount());
        endDrawing();
    }
    mPaths.clear();
}

// Draws into whichever target is current, under the current matrices. To draw into this canvas,
// call it between beginDrawing and endDrawing.
void KGCanvas::drawTexture(KGTexture* texture, KFRect destination, KFRect source) {
    if (!texture || !mVertexBuffer)
        return;
    texture->bind();
    u32 n = texture->vertexCount();
    std::vector<float>& positions = scratchPositions();
    std::vector<float>& coordinates = scratchCoordinates();
    if (positions.size() < size_t(n) * 3)
        positions.resize(size_t(n) * 3);
    if (coordinates.size() < size_t(n) * 2)
        coordinates.resize(size_t(n) * 2);
    texture->fillVertexPositions(positions.data(), false, destination.origin.x, destination.origin.y,
                                 destination.size.width, destination.size.height);
    texture->fillTextureCoordinates(coordinates.data(), false, source.origin.x, source.origin.y,
                                    source.size.width, source.size.height);

    lockVertexBuffer(mVertexBuffer);
    setVertexBufferData(mVertexBuffer, kPositionAttribute, positions.data(), 4);
    setVertexBufferData(mVertexBuffer, kTexCoordAttribute, coordinates.data(), 4);
    unlockVertexBuffer(mVertexBuffer);
    setPrimaryColor(1.0f, 1.0f, 1.0f, 1.0f);
    drawVertexBuffer(mVertexBuffer, kTriangleStrip, 0, 4);
}

void KGCanvas::clear() {
    mClearPending = true;
    // The pair draws nothing itself: beginDrawing carries out the pending clear, and endDrawing
    // hands the device back.
    beginDrawing();
    endDrawing();
}

void KGCanvas::draw() {
    if (!mTexture)
        return;
    // A new target has no defined picture yet, so it is cleared before its texture is shown.
    if (mClearPending)
        clear();
    KFRect whole = KFMakeRect(0.0f, 0.0f, mSize.width, mSize.height);
    drawTexture(mTexture, whole, whole);
}

KGCanvas::~KGCanvas() {
    // Ending first gives the device back its previous target and balances the pushed matrix before
    // the canvas's own target goes.
    if (mDrawing)
        endDrawing();
    releaseSurface();
}
