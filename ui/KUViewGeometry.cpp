// KUView: where a view lies. Autoresizing and image frames, the geometry of origin, anchor,
// size, transform and content, and the conversion of points and rectangles between views.
#include "ui/KUView.h"

#include <cmath>

#include "graphics/KGCanvas.h"
#include "graphics/KGTexture.h"
#include "ui/KUViewPrivate.h"

namespace {
// The rows of the autoresizing table for one axis: the new low edge and the new extent.
void resizeAxis(double lo, double hi, bool flexibleLow, bool flexibleSize, bool flexibleHigh, double oldExtent,
                double newExtent, double* newLo, double* newHi) {
    // newHi receives the high edge, not a length, so the caller subtracts to get the size. With
    // the extent going from 100 to 200 and a view at 10 to 40, all parts flexible gives 20 to 80,
    // while fixed margins give 10 to 140. oldExtent must not be zero here; setContentSize checks
    // that before it resizes subviews.
    if (flexibleSize) {
        double ratio = newExtent / oldExtent;
        *newLo = flexibleLow ? ratio * lo : lo;
        *newHi = flexibleHigh ? ratio * hi : newExtent - (oldExtent - hi);
        return;
    }
    double growth = newExtent - oldExtent;
    // A fixed size only moves. For the same numbers, two flexible margins share the growth and
    // give 60 to 90, a flexible low margin alone gives 110 to 140, and otherwise the view stays at
    // 10 to 40.
    if (flexibleLow && flexibleHigh) {
        *newLo = lo + growth * 0.5;
    } else if (flexibleLow) {
        *newLo = lo + growth;
    } else {
        *newLo = lo;
    }
    *newHi = *newLo + (hi - lo);
}
} // namespace

// 1. Resizing and image frames.

void KUView::autoresize(float oldWidth, float oldHeight, float newWidth, float newHeight) {
    u32 m = mAutoresizingMask;
    if (m == 0) {
        return;
    }
    KFRect f = frame();
    double x, right, y, bottom;
    resizeAxis(f.origin.x, double(f.origin.x) + f.size.width, m & KUAutoresizingFlexibleLeftMargin,
               m & KUAutoresizingFlexibleWidth, m & KUAutoresizingFlexibleRightMargin, oldWidth, newWidth, &x, &right);
    resizeAxis(f.origin.y, double(f.origin.y) + f.size.height, m & KUAutoresizingFlexibleTopMargin,
               m & KUAutoresizingFlexibleHeight, m & KUAutoresizingFlexibleBottomMargin, oldHeight, newHeight, &y,
               &bottom);
    // A side that isn't flexible keeps its exact old value instead of right - x, so rounding can't
    // make setSize see a change and send resize events.
    float width = (m & KUAutoresizingFlexibleWidth) ? float(right - x) : f.size.width;
    float height = (m & KUAutoresizingFlexibleHeight) ? float(bottom - y) : f.size.height;
    setSize(width, height);
    // The origin is where the anchor lies, so the low edge is shifted by the anchor's share of the
    // new size: x 20, width 60 and anchor 0.5 give 50.
    setOrigin(float(x + mAnchor.x * width), float(y + mAnchor.y * height));
}

// When this is false, setSize lets the content size follow the view even in the scaling modes.
bool KUView::scalesContentOnResize() const {
    return true;
}

bool KUView::usesImageFrames() const {
    return false;
}

KFRect KUView::frameForImageAtIndex(u32) const {
    return KFRect();
}

// The whole texture: a view that places its images by frame shows all of each one.
KFRect KUView::textureRectForImageAtIndex(u32 index) const {
    if (!mImages || index >= mImages->count()) {
        return KFRect();
    }
    KFSize size = static_cast<KGTexture*>(mImages->objectAtIndex(index))->size();
    return KFMakeRect(0.0f, 0.0f, size.width, size.height);
}

// 4. Geometry.

void KUView::setAnchor(float x, float y) {
    // The corner is worked out with the old anchor and the origin rebuilt from it, so frame()
    // stays the same. The pivot of mTransform does move, so a rotated or scaled view can shift on
    // screen.
    float left = mOrigin.x - mSize.width * mAnchor.x;
    float top = mOrigin.y - mSize.height * mAnchor.y;
    mOrigin = KFMakePoint(left + mSize.width * x, top + mSize.height * y);
    mAnchor = KFMakePoint(x, y);
}

KFPoint KUView::anchor() const {
    return mAnchor;
}

void KUView::setContentOffset(float x, float y) {
    mContentOffset = KFMakePoint(x, y);
}

KFPoint KUView::contentOffset() const {
    return mContentOffset;
}

void KUView::setOrigin(float x, float y) {
    mOrigin = KFMakePoint(x, y);
}

KFPoint KUView::origin() const {
    return mOrigin;
}

void KUView::setSize(float width, float height) {
    if (width == mSize.width && height == mSize.height) {
        return;
    }
    // The parent hears of the resize while size() is still the old one, and again once the content
    // size or content transform has been updated.
    KUResponder* responderParent = parent();
    if (responderParent) {
        responderParent->performAction(this, KUViewWillResizeEvent);
    }
    mSize = KFMakeSize(width, height);
    bool scaled = mContentMode >= KUContentModeScaleToFill && mContentMode <= KUContentModeAspectFill;
    // Scaling needs content with an area. Without one the content takes the view's size, which
    // later resizes then scale from.
    if (scaled && scalesContentOnResize() && mContentSize.width * mContentSize.height != 0.0f) {
        updateContentTransform();
    } else {
        setContentSize(width, height);
    }
    if (responderParent) {
        responderParent->performAction(this, KUViewDidResizeEvent);
    }
}

KFSize KUView::size() const {
    return mSize;
}

void KUView::setTransform(const KFMatrix& transform) {
    mTransform = transform;
}

KFMatrix KUView::transform() const {
    return mTransform;
}

// The rightmost factor acts first: a content point loses the content offset, is scaled by the
// content transform, shifted so the anchor is at zero, transformed, then placed at the origin.
// This order makes the anchor the pivot of mTransform.
KFMatrix KUView::localMatrix() const {
    KFMatrix m = matrixWithTranslation(mOrigin.x, mOrigin.y, 0.0f);
    m = matrixMultiply(m, mTransform);
    m = matrixTranslate(m, -mAnchor.x * mSize.width, -mAnchor.y * mSize.height, 0.0f);
    m = matrixMultiply(m, mContentTransform);
    return matrixTranslate(m, -mContentOffset.x, -mContentOffset.y, 0.0f);
}

// Ancestors multiply on the left, as they act later. The matrix of stop is left out, so results
// are in its content coordinates; a null stop, or one that isn't an ancestor, runs through the
// root's own matrix.
KFMatrix KUView::chainToView(const KUView* stop) const {
    KFMatrix chain = localMatrix();
    for (const KUView* view = mSuperview; view && view != stop; view = view->mSuperview) {
        chain = matrixMultiply(view->localMatrix(), chain);
    }
    return chain;
}

KFMatrix KUView::transformToRoot() const {
    return chainToView(nullptr);
}

KFMatrix KUView::transformFromViewToView(const KUView* a, const KUView* b) const {
    KFMatrix fromA = a ? a->chainToView(nullptr) : KFMatrixIdentity;
    KFMatrix toB = b ? matrixInverse(b->chainToView(nullptr)) : KFMatrixIdentity;
    return matrixMultiply(toB, fromA);
}

KFPoint KUView::center() const {
    KFRect f = frame();
    return KFMakePoint(f.origin.x + 0.5f * f.size.width, f.origin.y + 0.5f * f.size.height);
}

// Must be in the superview's coordinates, because findFocusTarget converts it to the top of the
// tree from there.
KFPoint KUView::navigationPoint() const {
    return center();
}

// Leaves mTransform out, so autoresizing and center() work on the untransformed rectangle.
KFRect KUView::frame() const {
    return KFMakeRect(mOrigin.x - mAnchor.x * mSize.width, mOrigin.y - mAnchor.y * mSize.height, mSize.width,
                      mSize.height);
}

void KUView::setAutoresizingMask(u32 mask) {
    mAutoresizingMask = mask;
}

u32 KUView::autoresizingMask() const {
    return mAutoresizingMask;
}

void KUView::setContentMode(u32 mode) {
    mContentMode = mode;
    setNeedsLayout();
}

u32 KUView::contentMode() const {
    return mContentMode;
}

KFMatrix KUView::contentTransform() const {
    return mContentTransform;
}

void KUView::setContentSize(float width, float height) {
    if (width == mContentSize.width && height == mContentSize.height) {
        return;
    }
    float oldWidth = mContentSize.width;
    float oldHeight = mContentSize.height;
    // An old size without area gives no ratio to resize by, so the subviews keep their frames.
    if (oldWidth * oldHeight != 0.0f) {
        // Autoresizing can reach setSize, which notifies the parent and may run code that changes
        // mSubviews, hence the loop over a snapshot.
        SubviewSnapshot views(mSubviews);
        for (u32 i = 0; i < views.count(); i++) {
            views.at(i)->autoresize(oldWidth, oldHeight, width, height);
        }
    }
    if (mCanvas) {
        mCanvas->setSize(KFMakeSize(width, height));
    }
    setNeedsDisplay();
    setNeedsLayout();
    // Until here contentSize() still answers the old size, also during the subviews' resizing. The
    // transform is updated afterwards because it reads the new value.
    mContentSize = KFMakeSize(width, height);
    updateContentTransform();
}

KFSize KUView::contentSize() const {
    return mContentSize;
}

void KUView::updateContentTransform() {
    if (mContentMode < KUContentModeScaleToFill || mContentMode > KUContentModeAspectFill) {
        return;
    }
    float cw = mContentSize.width;
    float ch = mContentSize.height;
    // Content without area has nothing to fit; dividing by it would fill the matrix with
    // infinities.
    if (cw == 0.0f || ch == 0.0f) {
        mContentTransform = KFMatrixIdentity;
        return;
    }
    float sx = mSize.width / cw;
    float sy = mSize.height / ch;
    if (mContentMode == KUContentModeScaleToFill) {
        mContentTransform = matrixWithScale(sx, sy, 1.0f);
        return;
    }
    // A 200 by 100 view with 100 by 100 content fits at scale 1, shifted right by 50, and fills at
    // scale 2, shifted up by 50 so the overflow is equal on both sides.
    float s = mContentMode == KUContentModeAspectFit ? std::fmin(sx, sy) : std::fmax(sx, sy);
    KFMatrix centre = matrixWithTranslation((mSize.width - s * cw) / 2, (mSize.height - s * ch) / 2, 0.0f);
    mContentTransform = matrixMultiply(centre, matrixWithScale(s, s, 1.0f));
}

// 12. Conversion.

KFPoint KUView::convertPointFromView(KFPoint point, const KUView* view) const {
    // Points are in content coordinates, with offset and scaling counted. A null view means the
    // point is already at the top of the tree.
    if (view) {
        point = transformPoint(point, view->chainToView(nullptr));
    }
    return transformPoint(point, matrixInverse(chainToView(nullptr)));
}

KFPoint KUView::convertPointToView(KFPoint point, const KUView* view) const {
    point = transformPoint(point, chainToView(nullptr));
    return view ? transformPoint(point, matrixInverse(view->chainToView(nullptr))) : point;
}

KFRect KUView::convertRectFromView(KFRect rect, const KUView* view) const {
    if (view) {
        rect = transformRect(rect, view->chainToView(nullptr));
    }
    return transformRect(rect, matrixInverse(chainToView(nullptr)));
}

KFRect KUView::convertRectToView(KFRect rect, const KUView* view) const {
    rect = transformRect(rect, chainToView(nullptr));
    return view ? transformRect(rect, matrixInverse(view->chainToView(nullptr))) : rect;
}
