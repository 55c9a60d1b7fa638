// KUView: finding views. The view under a point, searched front to back through the tree,
// and the views that answer to a tag, an object identifier or a class name.
#include "ui/KUView.h"

#include <cstring>

// 14. Hit testing.

bool KUView::pointInside(float x, float y) const {
    // The point comes in content coordinates, so the offset is taken off first: with an offset of
    // 30 and a width of 100, x from 30 up to but not including 130 is inside.
    float fx = x - mContentOffset.x;
    float fy = y - mContentOffset.y;
    return fx >= 0.0f && fx < mSize.width && fy >= 0.0f && fy < mSize.height;
}

KUView* KUView::hitTestWithOptions(const KFPoint* point, bool includeInputDisabled, bool includeHidden,
                                   bool searchOutside) {
    // A refusal here or below drops the whole branch, since the subviews are reached only through
    // this view.
    if (!point || (!includeInputDisabled && !mUserInputEnabled)) {
        return nullptr;
    }
    // Written as a negation so that a NaN alpha counts as hidden too.
    if (!includeHidden && (!(double(mAlpha) > 0.1) || mHidden)) {
        return nullptr;
    }
    bool inside = pointInside(point->x, point->y);
    if (!inside && !searchOutside) {
        return nullptr;
    }
    // Most views are neither turned nor fitted: their inverses are skipped. A transform with
    // no inverse squeezes what it holds to a line or a point that nothing can touch.
    KFPoint content = *point;
    KFMatrix inverse;
    bool contentShown = true;
    if (!mContentTransform.isIdentity) {
        contentShown = matrixInvert(mContentTransform, &inverse);
        content = transformPoint(*point, inverse);
    }
    // Last subview first, as later ones lie in front. Without an inverse the loop is skipped, but
    // the view itself can still answer below.
    for (u32 i = contentShown ? mSubviews->count() : 0; i > 0; i--) {
        KUView* view = static_cast<KUView*>(mSubviews->objectAtIndex(i - 1));
        if (isInternalSubview(view)) {
            continue;
        }
        // The child's origin is where its anchor lies, so its transform is undone around that
        // point before the anchor's distance is added. With origin 100, width 40, anchor 0.5 and
        // no transform or offset, 110 becomes 10, then 30.
        KFPoint q = KFMakePoint(content.x - view->mOrigin.x, content.y - view->mOrigin.y);
        if (!view->mTransform.isIdentity) {
            if (!matrixInvert(view->mTransform, &inverse)) {
                continue;
            }
            q = transformPoint(q, inverse);
        }
        q.x += view->mAnchor.x * view->mSize.width + view->mContentOffset.x;
        q.y += view->mAnchor.y * view->mSize.height + view->mContentOffset.y;
        KUView* hit = searchOutside ? view->hitTestWithOptions(&q, includeInputDisabled, includeHidden, true)
                                    : view->hitTest(q, includeInputDisabled, includeHidden);
        if (hit) {
            return hit;
        }
    }
    // Reached when no subview took the point. With searchOutside the point may lie outside this
    // view, which then must not answer for it.
    return inside ? this : nullptr;
}

KUView* KUView::hitTest(KFPoint point, bool includeInputDisabled, bool includeHidden) {
    return hitTestWithOptions(&point, includeInputDisabled, includeHidden, false);
}

KUView* KUView::hitTest(KFPoint point) {
    return hitTest(point, false, false);
}

// 15. Search.

KUView* KUView::viewWithTag(s32 tag) const {
    // Depth first, the view before its subviews: of several views with the same tag, the first met
    // wins. Internal subviews are searched too.
    if (mTag == tag) {
        return const_cast<KUView*>(this);
    }
    for (u32 i = 0; i < mSubviews->count(); i++) {
        if (KUView* found = static_cast<KUView*>(mSubviews->objectAtIndex(i))->viewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

KUView* KUView::viewWithObjectID(const char* objectID) const {
    if (!objectID) {
        return nullptr;
    }
    // A view without an identifier may give null here, which strcmp must not get.
    const char* own = mObjectID.cString();
    if (own && std::strcmp(own, objectID) == 0) {
        return const_cast<KUView*>(this);
    }
    for (u32 i = 0; i < mSubviews->count(); i++) {
        if (KUView* found = static_cast<KUView*>(mSubviews->objectAtIndex(i))->viewWithObjectID(objectID)) {
            return found;
        }
    }
    return nullptr;
}

KUView* KUView::viewWithObjectID(const KFString& objectID) const {
    return viewWithObjectID(objectID.cString());
}

KFArray KUView::viewsWithClassName(const KFString& name, bool includeInternal) const {
    KFArray found;
    if (className().isEqualToString(name)) {
        found.addObject(const_cast<KUView*>(this));
    }
    for (u32 i = 0; i < mSubviews->count(); i++) {
        KUView* view = static_cast<KUView*>(mSubviews->objectAtIndex(i));
        // Leaving out an internal subview leaves out everything below it as well.
        if (includeInternal || !isInternalSubview(view)) {
            found.addObjectsFromArray(view->viewsWithClassName(name, includeInternal), false);
        }
    }
    return found;
}
