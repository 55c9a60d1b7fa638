/*
 * Follows one press from where it began through its moves, and carries a drag-and-drop when one is
 * begun. setLocation updates the position and tells the view once when the drag threshold is
 * passed; beginDragging puts an image in the window, and endDragging takes it away again. While an
 * image is up the touch keeps its view but is not registered with it, so setView, beginDragging
 * and endDragging must agree on that state.
 */
#include "ui/KUTouch.h"

#include <cmath>

#include "foundation/KFEasingFunction.h"
#include "foundation/KFEnvironment.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KUTouchAnimationHandler.h"
#include "ui/KUView.h"
#include "ui/KUWindow.h"

namespace {
// How far a dragging touch moves from where it started before a drag may begin; the two axes
// are tested alone.
const float kDragThresholdX = 8.0f;
const float kDragThresholdY = 4.0f;
const float kDragFadeSeconds = 0.5f;
} // namespace

KUTouch::KUTouch(KUView* view, u32 modifierFlags, float x, float y)
    : mDraggingEnabled(false), mLocation(KFMakePoint(x, y)), mPreviousLocation(mLocation),
      mStartLocation(mLocation), mTapCount(1), mMoveCount(0), mTag(0),
      mTimeStamp(KFEnvironment::sharedEnvironment()->currentTime()), mModifierFlags(modifierFlags),
      mPassedDragThreshold(false), mDraggingSource(nullptr), mDropTarget(nullptr), mDragImage(nullptr),
      mDragImageStart(KFMakePoint(0, 0)), mContextMenu(nullptr) {
    // Runs last because it reads mDragImage and hands the touch to the view, by then with its
    // other fields set.
    setView(view);
}

KFString KUTouch::className() const {
    return "KUTouch";
}

void KUTouch::setTag(s32 tag) {
    mTag = tag;
}

s32 KUTouch::tag() const {
    return mTag;
}

void KUTouch::setView(KUView* view) {
    // Held before the old view is let go, so that setting the same view again keeps it.
    KFRef<KUView> held(view);
    unregister();
    mView = std::move(held);
    if (mView && !mDragImage) {
        mView->addTouch(this);
    }
}

void KUTouch::unregister() {
    if (mView) {
        mView->removeTouch(this);
    }
}

void KUTouch::setLocation(bool keepPrevious, float x, float y) {
    if (keepPrevious) {
        mPreviousLocation = mLocation;
    }
    mMoveCount++;
    mLocation = KFMakePoint(x, y);
    // Either axis is enough: from a start at (100, 100), the point (105, 103) stays below both
    // limits while (100, 104) passes on y. The flag is set before the call, so the view is told
    // once per touch.
    if (mDraggingEnabled && !mPassedDragThreshold &&
        (std::fabs(x - mStartLocation.x) >= kDragThresholdX || std::fabs(y - mStartLocation.y) >= kDragThresholdY)) {
        mPassedDragThreshold = true;
        if (mView) {
            mView->touchDidPassDragThreshold(this);
        }
    }
    if (mDragImage) {
        KFPoint origin = mDragImage->origin();
        mDragImage->setOrigin(origin.x + mLocation.x - mPreviousLocation.x,
                              origin.y + mLocation.y - mPreviousLocation.y);
    }
}

KFPoint KUTouch::inView(KFPoint point, const KUView* view) const {
    return view ? view->convertPointFromView(point, nullptr) : point;
}

KFPoint KUTouch::locationInView(const KUView* view) const {
    return inView(mLocation, view);
}

KFPoint KUTouch::previousLocationInView(const KUView* view) const {
    return inView(mPreviousLocation, view);
}

KFPoint KUTouch::startLocationInView(const KUView* view) const {
    return inView(mStartLocation, view);
}

void KUTouch::beginDragging(KFObject* object, KUView* source, KGTexture* image) {
    if (!mDraggingEnabled) {
        return;
    }
    // A drag already under way is ended as not accepted, even when the checks below then stop the
    // new one.
    endDragging(false);
    KUWindow* window = mView ? mView->window() : nullptr;
    if (!window || !object) {
        return;
    }
    mDraggingSource = source ? source : mView.get();
    mDraggedObject = object;
    KFRef<KGTexture> picture(image);
    if (!picture) {
        picture.resetAdopting(mDraggingSource->renderToTexture(nullptr, nullptr, nullptr, true, nullptr));
        image = picture;
    }
    mDragImageStart = window->convertPointFromView(mLocation, nullptr);
    KFPoint anchor = KFMakePoint(0.5f, 0.5f);
    if (source) {
        KFPoint grabbed = locationInView(source);
        KFSize size = source->size();
        // The grabbed point as a fraction of the source, 50 across a width of 200 giving 0.25, so
        // the finger keeps its place on the picture; a zero size falls back to the middle rather
        // than dividing by zero.
        anchor = KFMakePoint(size.width > 0 ? grabbed.x / size.width : 0.5f,
                             size.height > 0 ? grabbed.y / size.height : 0.5f);
    }
    // Held by the window from here on.
    auto view = KFRef<KUImageView>::adopt(new KUImageView());
    view->setAlpha(0.0f);
    view->animateAlpha(0.5f, kDragFadeSeconds, 0.0f, easingEaseInOut, nullptr);
    view->setAnchor(anchor.x, anchor.y);
    view->setImage(image);
    view->setBackgroundColor(0, 0, 0, image ? 0.0f : 1.0f);
    view->setOrigin(mDragImageStart.x, mDragImageStart.y);
    KFSize size = image ? image->size() : KFMakeSize(32, 32);
    view->setSize(size.width, size.height);
    view->setUserInputEnabled(false);
    window->addSubview(view);
    mDragImage = view;
    unregister();
}

void KUTouch::endDragging(bool accepted) {
    if (mDragImage) {
        if (accepted) {
            mDragImage->removeFromSuperview();
        } else {
            mDragImage->animateOrigin(mDragImageStart.x, mDragImageStart.y, kDragFadeSeconds, 0.0f, easingEaseInOut,
                                      nullptr);
            // Both animations last the same time, but the fade alone has a listener: its handler
            // removes the image from the window at the end.
            mDragImage->animateAlpha(0.0f, kDragFadeSeconds, 0.0f, easingEaseOut,
                                     KUTouchAnimationHandler::sharedHandler());
        }
        mDragImage = nullptr;
        if (mView) {
            mView->addTouch(this);
        }
    }
    mDraggedObject.reset();
    mDraggingSource = nullptr;
}

void KUTouch::detachFromView() {
    endDragging(false);
    KUView* view = mView;
    unregister();
    // Only a view on its way out detaches its touches (one that was not counted, such as a
    // view on the stack): the touch's reference goes with it, and letting go of it here would
    // reach a view already being destroyed.
    mView.take();
    // The local pointer is used because mView has been emptied; during this call view() returns
    // null.
    if (view) {
        view->touchCancelled(this);
    }
}

KUTouch::~KUTouch() {
    // The drag ends first, because ending it registers the touch with its view again; setView then
    // takes it out and releases the view.
    endDragging(false);
    setView(nullptr);
}
