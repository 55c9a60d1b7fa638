// KUView: drawing. A frame draws each view with its background, images, canvas and
// subviews under the clipping in force; display, layout and the rebuilt vertex data come first.
#include "ui/KUView.h"

#include <cmath>
#include <vector>

#include "graphics/KGCanvas.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderState.h"
#include "render/KCRenderTarget.h"
#include "render/KCShader.h"
#include "render/KCVertexBuffer.h"
#include "ui/KUImageView.h"
#include "ui/KUViewPrivate.h"

namespace {
// A scissor width that means no scissor is in force.
const float kNoScissor = 2147483648.0f;
// Positions only: the background quad.
const u32 kBackgroundVertexFormat = 0x01;
// The largest side of a render target made for a view.
const float kMaximumTargetSide = 8192.0f;

// What the views being drawn share (main thread only): the product of the alphas of the
// views being drawn, the scissor rectangle in force in the coordinates of the enclosing
// window base, and scratch vertex arrays that only grow, so that a rebuild allocates nothing
// once they are large enough.
struct DrawingState {
    float alpha = 1.0f;
    KFRect scissor = KFMakeRect(0.0f, 0.0f, kNoScissor, kNoScissor);
    std::vector<float> positions;
    std::vector<float> coordinates;
};

DrawingState& drawingState() {
    static DrawingState* shared = new DrawingState();
    return *shared;
}

KFColor premultiplied(const KFColor& color, float alpha) {
    float a = alpha * color.a;
    return KFMakeColor(a * color.r, a * color.g, a * color.b, a);
}

// A rectangle taken through a window's scale and back (times 6, then times the inverse's
// 0.16666...) can come back a hair short of a whole pixel: 179.99998 rows of a 180-row picture.
// Truncating that would cut off the last row or column of everything the rectangle clips, so a
// value this close to a whole number counts as that number.
const float kScissorSlack = 1.0f / 256.0f;

// Truncated to an integer, kept inside the range an s32 holds.
s32 scissorValue(float value) {
    float whole = std::round(value);
    if (std::fabs(value - whole) < kScissorSlack) {
        value = whole;
    }
    return s32(std::fmax(-1073741824.0f, std::fmin(1073741824.0f, value)));
}

void applyScissor(const KFRect& rect) {
    if (rect.size.width == kNoScissor) {
        setScissorRect(false, 0, 0, 0, 0);
    } else {
        setScissorRect(true, scissorValue(rect.origin.x), scissorValue(rect.origin.y),
                       scissorValue(rect.size.width), scissorValue(rect.size.height));
    }
}

KFRect intersection(const KFRect& a, const KFRect& b) {
    float x = std::fmax(a.origin.x, b.origin.x);
    float y = std::fmax(a.origin.y, b.origin.y);
    float right = std::fmin(a.origin.x + a.size.width, b.origin.x + b.size.width);
    float bottom = std::fmin(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return KFMakeRect(x, y, right - x, bottom - y);
}

// The projection of a render pass of w × h: z = 0 lands one to one on the target's pixels,
// with the picture's top row in the target's first row.
KFMatrix renderTargetProjection(float width, float height) {
    KFMatrix frustum = matrixWithFrustum(-width / 2, width / 2, height / 2, -height / 2, 1, 10000);
    return matrixTranslate(matrixScale(frustum, 256, -256, 1), -width / 2, -height / 2, -256);
}
} // namespace

// 2. Drawing.

void KUView::drawContents(u32 flags) {
    DrawingState& shared = drawingState();
    float alpha = shared.alpha * mAlpha;
    if (mHidden || !(alpha > 0.0f)) {
        return;
    }
    float inherited = shared.alpha;
    shared.alpha = alpha;
    bool stencil = !(flags & 1) && beginShapeClip();
    if (mBlendMode == 2) {
        setBlendFunction(KCBlendSourceDestinationColor, KCBlendDestinationZero);
    }
    if (mBackgroundColor.a != 0.0f && mBackgroundVertexBuffer) {
        KFColor color = premultiplied(mBackgroundColor, alpha);
        setPrimaryColor(color.r, color.g, color.b, color.a);
        drawVertexBuffer(mBackgroundVertexBuffer, KCPrimitiveTriangleStrip, 0,
                         KUViewPrivate::kQuadVertexCount);
    }
    KFRect outerScissor = shared.scissor;
    if (!mClipsToBounds || clipToBounds()) {
        drawLayers(flags, alpha);
    }
    if (mBlendMode != 0) {
        setBlendFunction(KCBlendSourceOne, KCBlendDestinationOneMinusSourceAlpha);
    }
    if (mClipsToBounds) {
        shared.scissor = outerScissor;
        applyScissor(outerScissor);
    }
    if (stencil) {
        setStencilTestEnabled(false);
    }
    shared.alpha = inherited;
}

// The stencil buffer receives the mask quad or the view's own layer; what follows draws only
// there. The own layer is drawn under a saved world matrix, since its content placement
// would otherwise stay on the matrix and move the real pass.
bool KUView::beginShapeClip() {
    if (!mMaskImage && !mClipsToShape) {
        return false;
    }
    clearBuffers(KCClearStencil);
    beginStencilMask();
    if (mMaskImage && mMaskVertexBuffer) {
        mMaskImage->bind();
        drawVertexBuffer(mMaskVertexBuffer, KCPrimitiveTriangleStrip, 0, KUViewPrivate::kQuadVertexCount);
    }
    if (mClipsToShape) {
        pushWorldMatrix();
        drawContents(1);
        popWorldMatrix();
    }
    endStencilMask();
    setStencilTestEnabled(true);
    return true;
}

// The frame, as content coordinates, taken to the enclosing window base and cut by the
// scissor in force; false when nothing of it is left.
bool KUView::clipToBounds() {
    DrawingState& shared = drawingState();
    KFRect bounds = KFMakeRect(0.0f, 0.0f, std::floor(mSize.width), std::floor(mSize.height));
    KFRect content = transformRect(bounds, matrixInverse(mContentTransform));
    content.origin.x += mContentOffset.x;
    content.origin.y += mContentOffset.y;
    KFRect clip = intersection(shared.scissor, convertRectToView(content, enclosingWindowBase()));
    shared.scissor = clip;
    applyScissor(clip);
    return clip.size.width > 0.0f && clip.size.height > 0.0f;
}

// The canvas behind, the images, then the content placement, the subviews and the canvas in
// front. The placement stays on the world matrix; draw pops it.
void KUView::drawLayers(u32 flags, float alpha) {
    if (mCanvas && mCanvasLayer == 0) {
        mCanvas->draw();
    }
    drawImagesWithColor(premultiplied(mForegroundColor, alpha));
    if (!mContentTransform.isIdentity) {
        multiplyWorldMatrix(mContentTransform.elements());
    }
    if (mContentOffset.x != 0.0f || mContentOffset.y != 0.0f) {
        translateWorldMatrix(-std::round(mContentOffset.x), -std::round(mContentOffset.y), 0.0f);
    }
    if (!(flags & 1)) {
        drawSubviews();
    }
    if (mCanvas && mCanvasLayer == 1) {
        mCanvas->draw();
    }
}

void KUView::drawContentsDefault() {
    drawContents(0);
}

void KUView::drawImages() {
    u32 count = mImages ? mImages->count() : 0;
    for (u32 i = 0; i < count; i++) {
        drawImageAtIndex(i);
    }
}

// A buffer holds the vertices it was last filled with: a texture whose insets changed since
// draws no more than that until the next rebuild.
void KUView::drawImageAtIndex(u32 index) {
    if (!mImages || index >= mImages->count()) {
        return;
    }
    KGTexture* texture = static_cast<KGTexture*>(mImages->objectAtIndex(index));
    KCVertexBuffer* buffer = static_cast<KCVertexBuffer*>(mImageVertexBuffers->objectAtIndex(index));
    texture->bind();
    KCRenderState* state = KCRenderDevice::sharedDevice()->renderState();
    KCShader* shader = shaderForImage(texture);
    if (shader) {
        state->setShader(shader);
    }
    s32 count = usesImageFrames() ? s32(texture->vertexCount()) : KUViewPrivate::kQuadVertexCount;
    drawVertexBuffer(buffer, KCPrimitiveTriangleStrip, 0, std::min(count, buffer->capacity()));
    state->setShader(nullptr);
}

void KUView::drawImagesWithColor(const KFColor& color) {
    setPrimaryColor(color.r, color.g, color.b, color.a);
    drawImages();
}

void KUView::drawSubviews() {
    SubviewSnapshot views(mSubviews);
    for (u32 i = firstSubviewSeen(views); i < views.count(); i++) {
        views.at(i)->draw();
    }
}

namespace {
// The view whose bounds cut all that `view` draws: a window base (its target's edges), else the
// nearest view that clips to its bounds; null when nothing cuts the drawing.
KUView* drawingBounds(const KUView* view) {
    for (const KUView* v = view; v; v = v->superview()) {
        if (v->isWindow() || v->clipsToBounds()) {
            return const_cast<KUView*>(v);
        }
    }
    return nullptr;
}
} // namespace

// What lies under a subview that hides the whole target is never seen: a screen over the map
// spares the map's whole frame. The target is the bounds that cut the drawing (a window base's
// content, a clipping view's bounds), and the rule holds only while nothing on the way down
// dims, blends or masks what the subviews draw.
u32 KUView::firstSubviewSeen(const SubviewSnapshot& views) const {
    KUView* base = views.count() > 1 ? drawingBounds(this) : nullptr;
    KUViewPrivate::Placement content;
    if (!base || drawingState().alpha < 1.0f || !contentPlacement(base, &content)) {
        return 0;
    }
    KFRect bounds = KFMakeRect(0.0f, 0.0f, std::floor(base->mSize.width), std::floor(base->mSize.height));
    KFRect target = transformRect(bounds, matrixInverse(base->mContentTransform));
    target.origin.x += base->mContentOffset.x;
    target.origin.y += base->mContentOffset.y;
    for (u32 i = views.count() - 1; i > 0; i--) {
        if (views.at(i)->hidesTarget(content, target)) {
            return i;
        }
    }
    return 0;
}

namespace {
// Scales along the axes only: a turned or mirrored view covers no rectangle that a rectangle
// test could name.
bool isAxisAligned(const KFMatrix& m) {
    return m.isIdentity || (m.m12 == 0.0f && m.m21 == 0.0f && m.m11 > 0.0f && m.m22 > 0.0f);
}
} // namespace

// Shown as it is: nothing of it dimmed, blended otherwise, masked, turned or drawn elsewhere.
bool KUView::drawnWhole() const {
    return !mHidden && mAlpha >= 1.0f && mBlendMode == 0 && !mMaskImage && !mClipsToShape && !isWindow() &&
           mTransform.isIdentity && isAxisAligned(mContentTransform);
}

// From this view's content coordinates to the window base's, as drawing places them (origins
// and content offsets rounded); false when a view on the way is not drawn whole.
bool KUView::contentPlacement(const KUView* base, KUViewPrivate::Placement* placement) const {
    KUViewPrivate::Placement bounds;
    if (this != base) {
        if (!mSuperview || !drawnWhole() || !mSuperview->contentPlacement(base, placement)) {
            return false;
        }
        bounds = placement->after(1.0f, 1.0f, std::round(mOrigin.x - mAnchor.x * mSize.width),
                                  std::round(mOrigin.y - mAnchor.y * mSize.height));
        if (mClipsToBounds) {
            bounds.clip = intersection(
                bounds.clip, bounds.map(KFMakeRect(0.0f, 0.0f, std::floor(mSize.width), std::floor(mSize.height))));
        }
    } else if (mHidden || mAlpha < 1.0f || mBlendMode != 0 || mMaskImage || mClipsToShape ||
               !isAxisAligned(mContentTransform)) {
        return false;
    } else {
        // The base's content coordinates are the ones wanted.
        *placement = bounds;
        return true;
    }
    const KFMatrix& m = mContentTransform;
    *placement = bounds.after(m.m11, m.m22, m.m41 - m.m11 * std::round(mContentOffset.x),
                              m.m42 - m.m22 * std::round(mContentOffset.y));
    return true;
}

// Whether this view, placed by its superview's content placement `outer`, draws over every
// pixel of `target`: with its own opaque background or images, or through a subview that does.
bool KUView::hidesTarget(const KUViewPrivate::Placement& outer, const KFRect& target) const {
    if (!drawnWhole()) {
        return false;
    }
    KUViewPrivate::Placement bounds = outer.after(1.0f, 1.0f, std::round(mOrigin.x - mAnchor.x * mSize.width),
                                                  std::round(mOrigin.y - mAnchor.y * mSize.height));
    KFRect own = bounds.map(KFMakeRect(0.0f, 0.0f, std::floor(mSize.width), std::floor(mSize.height)));
    if (!rectContainsRect(intersection(own, bounds.clip), target)) {
        return false;
    }
    if (mBackgroundColor.a >= 1.0f && mBackgroundVertexBuffer) {
        return true;
    }
    // Images are placed again at the view's next update; until then their frames are stale.
    if (!mNeedsLayout && !mNeedsGeometryUpdate && imagesHideRect(bounds.unmap(target))) {
        return true;
    }
    if (!drawsSubviewsAsPlaced()) {
        return false;
    }
    if (mClipsToBounds) {
        bounds.clip = intersection(bounds.clip, own);
    }
    const KFMatrix& m = mContentTransform;
    KUViewPrivate::Placement content = bounds.after(m.m11, m.m22, m.m41 - m.m11 * std::round(mContentOffset.x),
                                                    m.m42 - m.m22 * std::round(mContentOffset.y));
    for (u32 i = mSubviews->count(); i > 0; i--) {
        if (static_cast<KUView*>(mSubviews->objectAtIndex(i - 1))->hidesTarget(content, target)) {
            return true;
        }
    }
    return false;
}

bool KUView::imagesHideRect(const KFRect&) const {
    return false;
}

bool KUView::drawsSubviewsAsPlaced() const {
    return true;
}

// 13. Display and layout.

void KUView::displayRect(KFRect) {}

void KUView::setNeedsDisplay() {
    mNeedsDisplay = true;
    mNeedsGeometryUpdate = true;
}

void KUView::setNeedsDisplayIncludingSubviews(bool includingSubviews) {
    setNeedsDisplay();
    if (!includingSubviews) {
        return;
    }
    SubviewSnapshot views(mSubviews);
    for (u32 i = views.count(); i > 0; i--) {
        views.at(i - 1)->setNeedsDisplayIncludingSubviews(true);
    }
}

void KUView::displayIfNeeded() {
    if (!mNeedsDisplay) {
        return;
    }
    mDisplaying = true;
    // What a view renders for itself is not cut by the clipping of the views around it.
    const KFRect& scissor = drawingState().scissor;
    bool clipped = scissor.size.width != kNoScissor;
    if (clipped) {
        setScissorRect(false, 0, 0, 0, 0);
    }
    displayRect(KFMakeRect(mOrigin.x, mOrigin.y, mSize.width, mSize.height));
    if (clipped) {
        applyScissor(drawingState().scissor);
    }
    mDisplaying = false;
    mNeedsDisplay = false;
}

void KUView::layoutSubviews() {}

void KUView::setNeedsLayout() {
    mNeedsLayout = true;
    mNeedsGeometryUpdate = true;
}

void KUView::layoutIfNeeded() {
    if (mNeedsLayout) {
        layoutSubviews();
        mNeedsLayout = false;
    }
    SubviewSnapshot views(mSubviews);
    for (u32 i = 0; i < views.count(); i++) {
        KUView* view = views.at(i);
        if (!isInternalSubview(view)) {
            view->layoutIfNeeded();
        }
    }
}

KFSize KUView::sizeThatFits(KFSize size) const {
    return size;
}

KFSize KUView::subviewsSize() const {
    return subviewsFrame().size;
}

KFRect KUView::subviewsFrame() const {
    KFRect result;
    bool empty = true;
    for (u32 i = 0; i < mSubviews->count(); i++) {
        KFRect f = static_cast<KUView*>(mSubviews->objectAtIndex(i))->frame();
        if (empty) {
            result = f;
            empty = f.size.width * f.size.height == 0.0f;
            continue;
        }
        if (f.size.width * f.size.height == 0.0f) {
            continue;
        }
        float left = std::fmin(result.origin.x, f.origin.x);
        float top = std::fmin(result.origin.y, f.origin.y);
        float right = std::fmax(result.origin.x + result.size.width, f.origin.x + f.size.width);
        float bottom = std::fmax(result.origin.y + result.size.height, f.origin.y + f.size.height);
        result = KFMakeRect(left, top, right - left, bottom - top);
    }
    return result;
}

void KUView::sizeToFit() {}

// 16. The frame's work.

u32 KUView::updateIfNeeded(bool recursive) {
    u32 displayed = 0;
    bool marked = mNeedsDisplay || mNeedsLayout || mNeedsGeometryUpdate;
    if (mNeedsLayout) {
        layoutSubviews();
        mNeedsLayout = false;
    }
    if (mNeedsDisplay) {
        displayIfNeeded();
        displayed = 1;
    }
    if (marked) {
        rebuildVertexData();
    }
    if (recursive) {
        SubviewSnapshot views(mSubviews);
        for (u32 i = 0; i < views.count(); i++) {
            displayed += views.at(i)->updateIfNeeded(true);
        }
    }
    return displayed;
}

// The quads of the background, the mask and each image over the floored size; images placed
// by frame take their vertices from the texture (a nine-patch has 24).
void KUView::rebuildVertexData() {
    float quad[12];
    KUViewPrivate::fillQuad(quad, std::floor(mSize.width), std::floor(mSize.height));
    u32 count = mImages ? mImages->count() : 0;
    bool frames = count > 0 && usesImageFrames();
    for (u32 i = 0; i < count; i++) {
        KGTexture* texture = static_cast<KGTexture*>(mImages->objectAtIndex(i));
        if (frames) {
            rebuildImageFrameAtIndex(i);
        } else {
            KUViewPrivate::writeVertices(static_cast<KCVertexBuffer*>(mImageVertexBuffers->objectAtIndex(i)),
                                         quad, texture->textureCoordinates(),
                                         KUViewPrivate::kQuadVertexCount);
        }
    }
    if (!mBackgroundVertexBuffer) {
        mBackgroundVertexBuffer.resetAdopting(
            KCVertexBuffer::create(KUViewPrivate::kQuadVertexCount, kBackgroundVertexFormat));
    }
    if (mBackgroundVertexBuffer) {
        KUViewPrivate::writeVertices(mBackgroundVertexBuffer, quad, nullptr, KUViewPrivate::kQuadVertexCount);
    }
    if (mMaskVertexBuffer && mMaskImage) {
        KUViewPrivate::writeVertices(mMaskVertexBuffer, quad, mMaskImage->textureCoordinates(),
                                     KUViewPrivate::kQuadVertexCount);
    }
    mNeedsGeometryUpdate = false;
}

void KUView::rebuildImageFrameAtIndex(u32 index) {
    KGTexture* texture = static_cast<KGTexture*>(mImages->objectAtIndex(index));
    u32 count = texture->vertexCount();
    DrawingState& shared = drawingState();
    if (shared.positions.size() < count * 3) {
        shared.positions.resize(count * 3);
        shared.coordinates.resize(count * 2);
    }
    KFRect frame = frameForImageAtIndex(index);
    KFRect source = textureRectForImageAtIndex(index);
    bool ninePatch = count > KUViewPrivate::kQuadVertexCount;
    texture->fillVertexPositions(shared.positions.data(), ninePatch, frame.origin.x, frame.origin.y,
                                 frame.size.width, frame.size.height);
    texture->fillTextureCoordinates(shared.coordinates.data(), ninePatch, source.origin.x, source.origin.y,
                                    source.size.width, source.size.height);
    KCVertexBuffer* buffer = static_cast<KCVertexBuffer*>(mImageVertexBuffers->objectAtIndex(index));
    if (buffer->capacity() != s32(count)) {
        auto sized = KFRef<KCVertexBuffer>::adopt(
            KCVertexBuffer::create(s32(count), KUViewPrivate::kImageVertexFormat));
        if (!sized) {
            return;
        }
        mImageVertexBuffers->replaceObjectAtIndex(index, sized);
        buffer = sized;
    }
    KUViewPrivate::writeVertices(buffer, shared.positions.data(), shared.coordinates.data(), s32(count));
}

KGTexture* KUView::renderToTexture(KCRenderTarget* target, KGTexture* texture, const KFSize* size, bool clear,
                                   const KFColor* clearColor) {
    updateIfNeeded(false);
    KFSize pass = mSize;
    if (size && (size->width != 0.0f || size->height != 0.0f)) {
        pass = *size;
    }
    KFRef<KCRenderTarget> held(target);
    if (!held && pass.width >= 1.0f && pass.height >= 1.0f && pass.width <= kMaximumTargetSide &&
        pass.height <= kMaximumTargetSide) {
        held.resetAdopting(KCRenderTarget::create(u32(pass.width), u32(pass.height), 8));
    }
    if (!held) {
        return nullptr;
    }
    // The caller owns a texture made here.
    KGTexture* result = texture ? texture : KGTexture::textureWithDeviceTexture(held->colorTexture());
    renderPass(held, pass, clear, clearColor);
    return result;
}

// The view alone, its placement undone, drawn into the target with a projection of its own;
// target, projection and scissor are back afterwards.
void KUView::renderPass(KCRenderTarget* target, KFSize size, bool clear, const KFColor* clearColor) {
    pushWorldMatrix();
    KCRenderTarget* previous = currentRenderTarget();
    float projection[16];
    getProjectionMatrix(projection);
    DrawingState& shared = drawingState();
    KFRect outerScissor = shared.scissor;
    shared.scissor = KFMakeRect(0.0f, 0.0f, kNoScissor, kNoScissor);
    setScissorRect(false, 0, 0, 0, 0);
    setRenderTarget(target);
    if (clear) {
        KFColor color = clearColor ? *clearColor : KFMakeColor(0.0f, 0.0f, 0.0f, 0.0f);
        setClearColor(color.r, color.g, color.b, color.a);
        clearBuffers(KCClearColor | KCClearDepth | KCClearStencil);
    }
    setProjectionMatrix(renderTargetProjection(size.width, size.height).elements());
    setWorldMatrix(KFMatrixIdentity.elements());
    KFMatrix placed = mTransform;
    mTransform = mSuperview ? matrixInverse(transformToRoot()) : KFMatrixIdentity;
    drawContents(0);
    mTransform = placed;
    popWorldMatrix();
    setRenderTarget(previous);
    setProjectionMatrix(projection);
    shared.scissor = outerScissor;
    applyScissor(outerScissor);
}

// A texture given by the caller stays the caller's; only one made here is released.
KGTexture* KUView::renderToTextureScaled(KCRenderTarget* target, KGTexture* texture, const KFSize* size,
                                         bool clear, const KFColor* clearColor, float scale) {
    KGTexture* unscaled = renderToTexture(target, texture, size, clear, clearColor);
    if (!unscaled) {
        return nullptr;
    }
    KFRef<KGTexture> made = unscaled != texture ? KFRef<KGTexture>::adopt(unscaled) : KFRef<KGTexture>();
    unscaled->setFilter(true);
    auto view = KFRef<KUImageView>::adopt(new KUImageView(unscaled));
    KFSize natural = unscaled->size();
    view->setSize(natural.width * scale, natural.height * scale);
    KFSize whole = KFMakeSize(0.0f, 0.0f);
    KFColor transparent = KFMakeColor(0.0f, 0.0f, 0.0f, 0.0f);
    return view->renderToTexture(nullptr, nullptr, &whole, true, &transparent);
}

void KUView::draw() {
    updateIfNeeded(false);
    pushWorldMatrix();
    if (mTransform.isIdentity) {
        // The corner, not only the anchor, on a whole pixel: a box centred on an odd size would
        // otherwise lie half a pixel off, and each pixel of its text would be sampled from two
        // rows of the texture, running the lines of a long text into each other.
        translateWorldMatrix(std::round(mOrigin.x - mAnchor.x * mSize.width),
                             std::round(mOrigin.y - mAnchor.y * mSize.height), 0.0f);
    } else {
        translateWorldMatrix(std::round(mOrigin.x), std::round(mOrigin.y), 0.0f);
        multiplyWorldMatrix(mTransform.elements());
        translateWorldMatrix(-mAnchor.x * mSize.width, -mAnchor.y * mSize.height, 0.0f);
    }
    drawContentsDefault();
    popWorldMatrix();
}

void KUView::update(float elapsed) {
    KFRef<KUView> hold(this);
    updateAnimators(elapsed);
    SubviewSnapshot views(mSubviews);
    for (u32 i = views.count(); i > 0; i--) {
        views.at(i - 1)->update(elapsed);
    }
}
