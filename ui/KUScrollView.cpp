/*
 * Turns touches, wheel steps and program calls into changes of the content offset, and carries
 * motion on from frame to frame. Input ends in scrollBy, which applies edge resistance and limits
 * and derives the velocity; moveContentOffset then stores the offset and tells the delegate. The
 * per-frame update advances whichever motion is current: an animated scroll, coasting, or settling
 * onto an edge or page. A press is first held back until it proves to be a scroll or is replayed
 * to the content as a forwarded touch, and while that touch exists the motion stands still.
 */
#include "ui/KUScrollView.h"

#include <cmath>

#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPointer.h"
#include "foundation/KFSize.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KUTouch.h"

namespace {

const float kAnimatedScrollDuration = 0.5f;
const float kIndicatorLifetime = 1.0f;
// The last part of the indicator's lifetime, spent fading out. At a rate of 4 per second a full
// fade takes 0.25 s, so the bar reaches alpha 0 as its lifetime runs out.
const float kIndicatorFadeTime = 0.25f;
const float kIndicatorFadeRate = 4.0f;
// The share of the velocity left after one second of coasting.
const float kCoastingDecay = 0.05f;
// Settling speed per unit of remaining distance: 100 units away gives 400 units per second.
const float kSettlingRate = 4.0f;
const float kSettlingStop = 1.0f;
// A press held this still for this long is meant for the content, not for scrolling.
const double kScrollDecisionTime = 0.16666667;
const double kLongPressTime = 1.0;

double now() {
    return KFEnvironment::sharedEnvironment()->currentTime();
}

// Offering a drag to the content may come back up the responder chain to this scroll view.
bool gOfferingDrag = false;

// Takes over the caller's reference, so pass only objects the caller owns, such as fresh ones; the
// temporary reference is dropped when the call ends and the dictionary's own remains.
void setOwnedObject(KFDictionary& dictionary, KFObject* object, const char* key) {
    dictionary.setObjectForKey(KFRef<KFObject>::adopt(object), KFString(key));
}

// An indicator of the named bar, stretched between its end caps; null when the bar is missing.
KFRef<KUImageView> makeIndicator(const char* name, float left, float top, float right, float bottom) {
    KGTexture* texture = KGTexture::textureNamed(name);
    if (!texture) {
        return nullptr;
    }
    texture->setResizeRegion(left, top, right, bottom);
    auto indicator = KFRef<KUImageView>::adopt(new KUImageView(texture));
    // Starts invisible, so that fadeIndicator can bring it in.
    indicator->setAlpha(0.0f);
    indicator->setUserInputEnabled(false);
    return indicator;
}

// One axis of a bar: where it starts and how long it is, kept inside [start, start + extent].
void fitBar(float start, float extent, float content, float offset, float thickness, float* barStart, float* length) {
    // The content length must not be 0, which updateIndicators checks before laying out a bar.
    // With start 0, extent 100, content 400 and offset 100 the scale is 0.25, giving a bar 25 long
    // at 25.
    float scale = extent / content;
    *length = extent * scale;
    *barStart = start + std::round(offset) * scale;
    // Pulled past the start, the bar shrinks against the edge instead of leaving it: in the same
    // example an offset of -40 puts it at -10, which becomes 0 with length 15.
    if (*barStart < start) {
        *length -= start - *barStart;
        *barStart = start;
    }
    if (*barStart + *length > start + extent) {
        *length -= *barStart + *length - (start + extent);
    }
    *length = std::fmax(*length, thickness);
    // Raising the length to the thickness may have pushed the bar over the far end again, so it is
    // moved back rather than cut.
    if (*barStart + *length > start + extent) {
        *barStart = start + extent - *length;
    }
}

} // namespace

KUScrollView::KUScrollView() {
    initializeScrollView();
}

KUScrollView::KUScrollView(float x, float y, float width, float height) : KUView(x, y, width, height) {
    initializeScrollView();
}

KUScrollView::KUScrollView(KFDictionary* dictionary) {
    // The defaults come first because restoreState changes only what the dictionary contains.
    // Called from a constructor, restoreState is this class's version even when a subclass
    // overrides it.
    initializeScrollView();
    if (dictionary) {
        restoreState(dictionary);
    }
}

void KUScrollView::initializeScrollView() {
    mScrollFlags = KUScrollDragHorizontal | KUScrollDragVertical | KUScrollWheelHorizontal | KUScrollWheelVertical;
    mForwardedTouch = nullptr;
    mTouchDownLocation = KFPoint();
    mTouchDownTime = 0.0;
    mLastStep = 0.0;
    mVerticalIndicator = nullptr;
    mHorizontalIndicator = nullptr;
    mIndicatorTimer = 0.0f;
    mMotion = KUScrollMotionIdle;
    mBounces = true;
    mPageSize = KFSize();
    mScrollContentSize = KFSize();
    mAnimationStart = KFPoint();
    mAnimationTarget = KFPoint();
    mAnimationElapsed = 0.0f;
    mAnimationDuration = 0.0f;
    mVelocity = KFPoint();
    mMinimumZoom = 1.0f;
    mMaximumZoom = 1.0f;
    mZoom = 1.0f;
    mScrollsInAnyDirection = false;
    mScrollDelegate = nullptr;
    setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
    setClipsToBounds(true);
    // The setters create a bar only while its reference is null, so these calls must come after
    // the references are cleared above.
    setShowsHorizontalScrollIndicator(true);
    setShowsVerticalScrollIndicator(true);
}

KUScrollView::~KUScrollView() {
    releaseForwardedTouch();
    // The bars are subviews of the superview, not of this view, so they would stay on display if
    // they were not removed here.
    releaseIndicator(mHorizontalIndicator);
    releaseIndicator(mVerticalIndicator);
}

void KUScrollView::releaseIndicator(KFRef<KUImageView>& indicator) {
    if (indicator) {
        indicator->removeFromSuperview();
        indicator.reset();
    }
}

KFObject* KUScrollView::copy() const {
    // Copies by way of the archived state. Of the fields declared in this class only bouncing,
    // page size and content size carry over; the delegate, zoom, motion and any press in progress
    // do not. The caller owns the result.
    KFDictionary state = stateDictionary();
    return new KUScrollView(&state);
}

KFString KUScrollView::className() const {
    return "KUScrollView";
}

void KUScrollView::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    KUView::restoreState(state);
    // A missing key leaves the present value alone.
    if (KFObject* bounce = state->objectForKey("scrollBounce")) {
        mBounces = bounce->boolValue();
    }
    if (KFDictionary* page = dictionaryValueForKey(state, "pageSize")) {
        mPageSize = sizeFromDictionary(page);
    }
    if (KFDictionary* content = dictionaryValueForKey(state, "contentSize")) {
        mScrollContentSize = sizeFromDictionary(content);
    }
}

KFDictionary KUScrollView::stateDictionary() const {
    KFDictionary state = KUView::stateDictionary();
    setOwnedObject(state, new KFNumber(mBounces), "scrollBounce");
    setOwnedObject(state, dictionaryWithSize(mScrollContentSize), "contentSize");
    setOwnedObject(state, dictionaryWithSize(mPageSize), "pageSize");
    return state;
}

bool KUScrollView::isTouchScrollingEnabled() {
    return true;
}

bool KUScrollView::isWheelScrollingEnabled() {
    return true;
}

void KUScrollView::setShowsHorizontalScrollIndicator(bool shows) {
    if (!shows) {
        releaseIndicator(mHorizontalIndicator);
    } else if (!mHorizontalIndicator) {
        // The bar is only made here; moveContentOffset puts it into the superview once the offset
        // moves on its axis. If the image was not found the reference stays null and the next call
        // tries again.
        mHorizontalIndicator = makeIndicator("KUScrollViewHorizontalBar.png", 4.0f, 0.0f, 4.0f, 0.0f);
    }
}

void KUScrollView::setShowsVerticalScrollIndicator(bool shows) {
    if (!shows) {
        releaseIndicator(mVerticalIndicator);
    } else if (!mVerticalIndicator) {
        mVerticalIndicator = makeIndicator("KUScrollViewVerticalBar.png", 0.0f, 4.0f, 0.0f, 4.0f);
    }
}

// The content size is the scrollable extent only: unlike a plain view's, changing it must not
// stretch the content.
void KUScrollView::setContentSize(float width, float height) {
    mScrollContentSize = KFMakeSize(width, height);
}

KFSize KUScrollView::contentSize() const {
    return mScrollContentSize;
}

void KUScrollView::setPageSize(float width, float height) {
    mPageSize = KFMakeSize(width, height);
}

// Offsets.

void KUScrollView::setContentOffset(float x, float y) {
    moveContentOffset(KFMakePoint(x, y), false, 0.0f);
}

void KUScrollView::setContentOffsetAnimated(float x, float y, bool animated) {
    moveContentOffset(KFMakePoint(x, y), false, animated ? kAnimatedScrollDuration : 0.0f);
}

namespace {
// The offset along one axis that brings [start, start + length) into [offset, offset + visible).
float offsetShowing(float offset, float visible, float start, float length, float largest) {
    // Brings the far end into view first. With offset 0, 100 visible, start 150 and length 40, the
    // offset becomes 90.
    if (start + length > offset + visible) {
        offset = start + length - visible;
    }
    // Tested second so that the start wins when the item is longer than the visible part: with
    // length 130 the step above gives 180 and this one brings it back to 150.
    if (start < offset) {
        offset = start;
    }
    // Content smaller than the view has a negative largest offset, which counts as 0.
    return std::fmax(0.0f, std::fmin(offset, std::fmax(largest, 0.0f)));
}
} // namespace

void KUScrollView::scrollViewIntoView(KUView* view, bool animated) {
    if (!view || view == this || !view->isDescendantOfView(this)) {
        return;
    }
    KFSize own = view->size();
    // The view's rectangle in this view's content coordinates: the offset is in the conversion.
    KFRect rect = view->convertRectToView(KFMakeRect(0, 0, own.width, own.height), this);
    KFPoint offset = contentOffset();
    KFSize visible = size();
    KFPoint largest = largestOffset();
    // Offsets are in content units, so the visible part shrinks with the zoom: a view 200 wide at
    // zoom 2 shows 100 units.
    float x = offsetShowing(offset.x, visible.width / mZoom, rect.origin.x, rect.size.width, largest.x);
    float y = offsetShowing(offset.y, visible.height / mZoom, rect.origin.y, rect.size.height, largest.y);
    if (x != offset.x || y != offset.y) {
        setContentOffsetAnimated(x, y, animated);
    }
}

void KUScrollView::scrollToContentOffset(float x, float y, float duration) {
    moveContentOffset(KFMakePoint(x, y), false, duration);
}

void KUScrollView::moveContentOffset(KFPoint point, bool fromAnimation, float duration) {
    KFPoint old = contentOffset();
    // An unchanged offset ends the call here: no delegate call, no hook and no renewed indicator
    // lifetime.
    if (point.x == old.x && point.y == old.y) {
        return;
    }
    bool animated = false;
    // The animation's own steps must leave target and timing alone; otherwise the first step would
    // set the duration to 0 and the scroll would stop there.
    if (!fromAnimation) {
        mAnimationTarget = point;
        if (duration > 0.0f) {
            // Starts from where the content is now, so a new request during a running scroll goes
            // on without a jump. The offset itself first changes in a later update.
            mAnimationStart = old;
            mAnimationElapsed = 0.0f;
            mAnimationDuration = duration;
            mMotion = KUScrollMotionTracking;
            animated = true;
        } else {
            mAnimationElapsed = 0.0f;
            // A duration of 0 halts a running animation, because serveMotion advances one only
            // while the duration is positive.
            mAnimationDuration = 0.0f;
        }
    }
    if (!animated) {
        // Must name the base class: the plain call would reach this class's override, which leads
        // straight back here.
        KUView::setContentOffset(point.x, point.y);
        if (mScrollDelegate) {
            mScrollDelegate->scrollViewDidScroll(this);
        }
        contentOffsetDidChange();
    }
    mIndicatorTimer = kIndicatorLifetime;
    // Indicators live beside the scroll view so its clipping does not hide them; a view
    // without a superview shows none.
    KUView* parent = superview();
    if (!parent) {
        return;
    }
    // Only the bar of the axis that moves is shown. An animated request differs from the old
    // offset already, so its bars appear before the first step.
    if (point.x != old.x && mHorizontalIndicator && !mHorizontalIndicator->superview()) {
        parent->addSubview(mHorizontalIndicator);
    }
    if (point.y != old.y && mVerticalIndicator && !mVerticalIndicator->superview()) {
        parent->addSubview(mVerticalIndicator);
    }
}

void KUScrollView::contentOffsetDidChange() {}

void KUScrollView::scrollingDidEnd() {}

KFPoint KUScrollView::largestOffset() const {
    // Content 500 wide in a view 200 wide at zoom 2 can scroll to 500 - 100 = 400. The result is
    // negative when the content is smaller than the visible part, so callers have to allow for
    // that.
    KFSize view = size();
    return KFMakePoint(mScrollContentSize.width - view.width / mZoom, mScrollContentSize.height - view.height / mZoom);
}

bool KUScrollView::needsSettling() const {
    KFPoint offset = contentOffset();
    KFPoint largest = largestOffset();
    if (offset.x < 0.0f || offset.y < 0.0f) {
        return true;
    }
    // A content size of 0 means no known end on that axis, so only a negative offset counts as out
    // of range there.
    if (mScrollContentSize.width > 0.0f && offset.x > std::fmax(largest.x, 0.0f)) {
        return true;
    }
    if (mScrollContentSize.height > 0.0f && offset.y > std::fmax(largest.y, 0.0f)) {
        return true;
    }
    // With pages the answer is yes at any offset, even an aligned one; serveSettling then finds no
    // distance left and ends the motion at once.
    return mPageSize.width > 0.0f || mPageSize.height > 0.0f;
}

void KUScrollView::scrollBy(float dx, float dy, bool animated, bool allowOverscroll) {
    KFPoint old = contentOffset();
    KFPoint largest = largestOffset();
    if (needsSettling()) {
        // Pulling further past an edge moves the content half as far as the finger.
        if ((dx > 0.0f && old.x < 0.0f) || (dx < 0.0f && old.x > largest.x)) {
            dx *= 0.5f;
        }
        if ((dy > 0.0f && old.y < 0.0f) || (dy < 0.0f && old.y > largest.y)) {
            dy *= 0.5f;
        }
    }
    KFPoint next = KFMakePoint(old.x - dx, old.y - dy);
    // The lower limit is applied last, so content with a negative largest offset ends up at 0.
    if (!allowOverscroll || !mBounces) {
        next.x = std::fmax(std::fmin(next.x, largest.x), 0.0f);
        next.y = std::fmax(std::fmin(next.y, largest.y), 0.0f);
    }
    KFSize view = size();
    // An axis whose content fits the view stays at 0, bouncing or not.
    if (mScrollContentSize.width <= view.width) {
        next.x = 0.0f;
    }
    if (mScrollContentSize.height <= view.height) {
        next.y = 0.0f;
    }
    if (animated) {
        moveContentOffset(next, false, kAnimatedScrollDuration);
        return;
    }
    // Measured from the distance really covered, so edge resistance and limits act on the velocity
    // too: coasting past an edge loses half its speed each frame, and running into a hard limit
    // stops it. Moving from 100 to 103 in 1/60 s gives 180 units per second. Before the first
    // update the step is 0 and so is the velocity.
    mVelocity = mLastStep > 0.0 ? KFMakePoint(float((next.x - old.x) / mLastStep), float((next.y - old.y) / mLastStep))
                                : KFPoint();
    moveContentOffset(next, false, 0.0f);
}

void KUScrollView::scrollToStart(bool animated) {
    KFPoint offset = contentOffset();
    // The offset falls by the displacement, so passing the offset itself lands on 0. Going through
    // scrollBy keeps a subclass's override in the path.
    scrollBy(offset.x, offset.y, animated, true);
}

void KUScrollView::scrollToEnd(bool animated) {
    KFPoint offset = contentOffset();
    KFSize view = size();
    float x = mScrollContentSize.width - view.width;
    float y = mScrollContentSize.height - view.height;
    scrollBy(offset.x - x, offset.y - y, animated, true);
}

void KUScrollView::setZoomScale(float zoom, float anchorX, float anchorY) {
    if (zoom == mZoom) {
        return;
    }
    zoom = std::fmax(std::fmin(zoom, mMaximumZoom), mMinimumZoom);
    KFSize view = size();
    KFPoint offset = contentOffset();
    // The content point under the anchor is the offset plus the anchor's distance divided by the
    // zoom, and it has to be the same before and after. In a view 200 wide at offset 0, going from
    // zoom 1 to 2 about the centre gives 0 + 100 - 50 = 50, and point 100 stays in the middle.
    float x = offset.x + anchorX * view.width / mZoom - anchorX * view.width / zoom;
    float y = offset.y + anchorY * view.height / mZoom - anchorY * view.height / zoom;
    setContentOffset(x, y);
    setTransform(matrixWithScale(zoom, zoom, 1.0f));
    mZoom = zoom;
}

// Input.

void KUScrollView::scrollWheel(KFPoint* delta) {
    if (!delta || !isWheelScrollingEnabled() || !(mScrollFlags & (KUScrollWheelHorizontal | KUScrollWheelVertical))) {
        KUView::scrollWheel(delta);
        return;
    }
    float dx = (mScrollFlags & KUScrollWheelHorizontal) ? delta->x : 0.0f;
    float dy = (mScrollFlags & KUScrollWheelVertical) ? delta->y : 0.0f;
    scrollBy(dx, dy, false, true);
    // scrollBy has just set the velocity from this step; coasting lets it run out and then settles
    // the content if it was pushed past an edge.
    mMotion = KUScrollMotionCoasting;
}

bool KUScrollView::isOwnTouch(const KUTouch* touch) const {
    // A touch handed on to a content view with setView no longer passes this test, so its later
    // events get the plain view's handling here.
    return touch && touch->view() == this && isTouchScrollingEnabled() &&
           (mScrollFlags & (KUScrollDragHorizontal | KUScrollDragVertical));
}

void KUScrollView::touchBegan(KUTouch* touch) {
    if (!isOwnTouch(touch)) {
        KUView::touchBegan(touch);
        return;
    }
    // A finger put down stops the content: coasting loses its velocity and an animated scroll its
    // duration.
    mVelocity = KFPoint();
    mAnimationDuration = 0.0f;
    // A press that finds an older forwarded touch only clears it. With the time at 0,
    // serveLongPress ignores the press and isScrollCandidate treats its moves as a possible
    // scroll.
    if (mForwardedTouch) {
        releaseForwardedTouch();
        mTouchDownTime = 0.0;
        return;
    }
    mTouchDownLocation = touch->locationInView(nullptr);
    mTouchDownTime = now();
    // The time was just taken, so only the content size matters at this point: if nothing can
    // scroll, the content gets the press at once, otherwise it is held back.
    forwardsTouch(touch, false);
}

void KUScrollView::touchMoved(KUTouch* touch) {
    if (!isOwnTouch(touch)) {
        KUView::touchMoved(touch);
        return;
    }
    u32 count = touches().count();
    if (count == 2) {
        pinch(touch);
        return;
    }
    // Three or more fingers neither scroll nor zoom.
    if (count != 1) {
        return;
    }
    if (forwardsTouch(touch, false)) {
        KFPoint location = touch->locationInView(nullptr);
        // The forwarded touch is a separate object and has to be given each new position, in the
        // same screen coordinates it was created with.
        mForwardedTouch->setLocation(true, location.x, location.y);
        if (KUView* view = mForwardedTouch->view()) {
            view->touchMoved(mForwardedTouch);
        }
        return;
    }
    followFinger(touch);
}

void KUScrollView::followFinger(KUTouch* touch) {
    if (mScrollContentSize.width == 0.0f && mScrollContentSize.height == 0.0f) {
        return;
    }
    KFPoint location = touch->locationInView(this);
    KFPoint previous = touch->previousLocationInView(this);
    float dx = (mScrollFlags & KUScrollDragHorizontal) ? location.x - previous.x : 0.0f;
    float dy = (mScrollFlags & KUScrollDragVertical) ? location.y - previous.y : 0.0f;
    scrollBy(dx, dy, false, true);
    // Leaving idle is what makes touchEnded start coasting at the lift.
    if (mMotion == KUScrollMotionIdle) {
        mMotion = KUScrollMotionTracking;
    }
}

// Two fingers scale the content about the view's centre by how far they moved apart.
void KUScrollView::pinch(const KUTouch* touch) {
    KFSet held = touches();
    KFArray both = held.allObjects();
    const KUTouch* other = nullptr;
    for (u32 i = 0; i < both.count(); i++) {
        // The set holds pointer wrappers rather than the touches themselves, so each has to be
        // unwrapped before it is compared.
        const KUTouch* candidate =
            static_cast<const KUTouch*>(static_cast<KFPointer*>(both.objectAtIndex(i))->pointerValue());
        if (candidate != touch) {
            other = candidate;
        }
    }
    if (!other) {
        return;
    }
    KFPoint a = touch->locationInView(nullptr);
    KFPoint b = other->locationInView(nullptr);
    KFPoint pa = touch->previousLocationInView(nullptr);
    KFPoint pb = other->previousLocationInView(nullptr);
    float distance = std::hypot(a.x - b.x, a.y - b.y);
    float previous = std::hypot(pa.x - pb.x, pa.y - pb.y);
    // Fingers that were at the same point give no ratio to scale by. Otherwise fingers going from
    // 100 to 150 apart at zoom 1 ask for 1.5, which setZoomScale limits to the allowed range.
    if (previous > 0.0f) {
        setZoomScale(mZoom * distance / previous, 0.5f, 0.5f);
    }
}

void KUScrollView::touchEnded(KUTouch* touch) {
    if (!isOwnTouch(touch)) {
        KUView::touchEnded(touch);
        return;
    }
    if (mMotion == KUScrollMotionIdle) {
        // The content did not move during this press, so there is no flick to carry on, but it may
        // still rest off a page or past an edge. The first settling frame uses the velocity left
        // at this moment and then serveSettling sets a new one.
        if (needsSettling()) {
            mMotion = KUScrollMotionSettling;
        }
    } else {
        mMotion = KUScrollMotionCoasting;
    }
    // This is how a quick tap reaches the content. Lifted after 0.05 s and half a point of
    // movement, the press is no scroll, so the content gets touchBegan here and touchEnded right
    // after it. The motion is chosen before this, since the content's handler may do anything.
    if (forwardsTouch(touch, true)) {
        finishForwardedTouch(false);
    }
}

// The forwarded touch leaves before its view hears the end, so that whatever the view does
// then (even closing the screen) finds no press pending here.
void KUScrollView::finishForwardedTouch(bool cancelled) {
    // This reference keeps the touch alive once the member is cleared.
    KFRef<KUTouch> forwarded = mForwardedTouch;
    releaseForwardedTouch();
    if (KUView* view = forwarded->view()) {
        if (cancelled) {
            view->touchCancelled(forwarded);
        } else {
            view->touchEnded(forwarded);
        }
    }
}

// The content hears the end of its press; the forwarded touch goes with it, so the next press
// starts a decision of its own rather than only clearing the leftover.
void KUScrollView::touchCancelled(KUTouch* touch) {
    if (!isOwnTouch(touch)) {
        KUView::touchCancelled(touch);
        return;
    }
    // Closes the open decision, so serveLongPress cannot hand on a press that was cancelled.
    mTouchDownTime = 0.0;
    if (mForwardedTouch) {
        finishForwardedTouch(true);
    }
}

void KUScrollView::touchDidPassDragThreshold(KUTouch* touch) {
    // While a drag is being offered, a call that comes back up takes the plain view's path;
    // offering it again would go round without end.
    if (!isOwnTouch(touch) || gOfferingDrag) {
        KUView::touchDidPassDragThreshold(touch);
        return;
    }
    // A press that is still a scroll is not offered as a drag.
    if (!forwardsTouch(touch, false)) {
        return;
    }
    // From here the content deals with the real touch, not with the forwarded one.
    releaseForwardedTouch();
    KUView* content = contentViewAt(touch->locationInView(this));
    if (!content) {
        return;
    }
    gOfferingDrag = true;
    content->touchDidPassDragThreshold(touch);
    gOfferingDrag = false;
    // The content started a drag, so the touch becomes its own and isOwnTouch fails for it here
    // from now on.
    if (touch->isDragging()) {
        touch->setView(content);
    }
}

void KUScrollView::performDrop(KUTouch* touch) {
    if (!touch || touch->view() != this) {
        return;
    }
    // hitTest answers with the scroll view itself, so a drop arrives here and has to be passed to
    // the content below it. With no content there it is ignored.
    KUView* content = contentViewAt(touch->locationInView(this));
    if (content) {
        touch->setView(content);
        content->performDrop(touch);
    }
}

bool KUScrollView::forwardsTouch(KUTouch* touch, bool ending) {
    // Once the content has the press, it does not turn back into a scroll.
    if (mForwardedTouch) {
        return true;
    }
    if (isScrollCandidate(touch, ending) && scrollsInDirectionOf(touch)) {
        return false;
    }
    forwardPress(touch->locationInView(nullptr), touch->modifierFlags(), touch->tapCount());
    // With no content under the finger nothing was created, and the press stays with the scroll
    // view.
    return mForwardedTouch != nullptr;
}

// Early in a press every move may still become a scroll; after 1/6 s, or at the lift, only a
// move of at least a point does.
bool KUScrollView::isScrollCandidate(const KUTouch* touch, bool ending) {
    // A time of 0 means the question is closed, so a press once accepted as a scroll stays a
    // candidate for all its later moves.
    if (mTouchDownTime == 0.0 || (now() - mTouchDownTime < kScrollDecisionTime && !ending)) {
        return true;
    }
    mTouchDownTime = 0.0;
    KFPoint location = touch->locationInView(nullptr);
    float dx = location.x - mTouchDownLocation.x;
    float dy = location.y - mTouchDownLocation.y;
    // Compares squares, which needs no root: a move of 0.6 by 0.8 gives exactly 1 and counts.
    return dx * dx + dy * dy >= 1.0f;
}

// With content larger than the view on one axis only, a move mainly across that axis is not
// a scroll.
bool KUScrollView::scrollsInDirectionOf(const KUTouch* touch) const {
    KFSize view = size();
    bool wide = mScrollContentSize.width > view.width;
    bool tall = mScrollContentSize.height > view.height;
    if (mScrollsInAnyDirection) {
        return wide || tall;
    }
    // Both axes scroll, or neither does, so the direction of the move makes no difference.
    if (wide == tall) {
        return wide;
    }
    KFPoint location = touch->locationInView(nullptr);
    float dx = std::fabs(location.x - mTouchDownLocation.x);
    float dy = std::fabs(location.y - mTouchDownLocation.y);
    // With only the width scrollable, a move of 5 across and 11 down is refused because 11 is more
    // than twice 5, while 10 down still scrolls. A press that has not moved passes, which keeps it
    // here for the time being.
    return wide ? !(dy > 2.0f * dx) : !(dx > 2.0f * dy);
}

KUView* KUScrollView::contentViewAt(KFPoint point) {
    // Needs the base class's search, because this class's own hitTest would answer with the scroll
    // view.
    KUView* view = KUView::hitTest(transformPoint(point, transform()), false, false);
    return view && view != this && view->isUserInputEnabled() ? view : nullptr;
}

void KUScrollView::forwardPress(KFPoint screenPoint, u32 modifierFlags, u32 tapCount) {
    KUView* content = contentViewAt(convertPointFromView(screenPoint, nullptr));
    if (!content) {
        return;
    }
    // Stored before the content hears of it, so a handler that calls back into this view finds the
    // press already handed on.
    mForwardedTouch =
        KFRef<KUTouch>::adopt(new KUTouch(content, modifierFlags, screenPoint.x, screenPoint.y));
    mForwardedTouch->setTapCount(tapCount);
    content->touchBegan(mForwardedTouch);
}

void KUScrollView::releaseForwardedTouch() {
    mForwardedTouch.reset();
}

KUView* KUScrollView::hitTest(KFPoint point, bool includeInputDisabled, bool includeHidden) {
    if (!includeInputDisabled && !isUserInputEnabled()) {
        return nullptr;
    }
    // With dragging off there is no press to hold back, so the normal search lets the content take
    // its touches directly.
    if (!isTouchScrollingEnabled() || !(mScrollFlags & (KUScrollDragHorizontal | KUScrollDragVertical))) {
        return KUView::hitTest(point, includeInputDisabled, includeHidden);
    }
    if (!includeHidden && !(alpha() > 0.1f)) {
        return nullptr;
    }
    // Claiming each point inside is what brings presses here first, before the content can react
    // to them.
    return pointInside(point.x, point.y) ? this : nullptr;
}

// The frame's work.

void KUScrollView::update(float elapsed) {
    KUView::update(elapsed);
    updateIndicators(elapsed);
    serveLongPress();
    // While the content has the press, the offset stays put under the finger.
    if (mForwardedTouch) {
        return;
    }
    // Set before the motion runs because scrollBy divides by it: moving by velocity times elapsed
    // and dividing by the same elapsed gives the velocity back.
    mLastStep = elapsed;
    serveMotion(elapsed);
}

// A press held for a second without a decision goes to the content while the finger is down.
void KUScrollView::serveLongPress() {
    // A finger held perfectly still sends no moves and so never reaches the 1/6 s test; this check
    // in each frame catches it. No held touches means the finger has already lifted.
    if (mForwardedTouch || mTouchDownTime == 0.0 || now() - mTouchDownTime < kLongPressTime || touches().count() == 0) {
        return;
    }
    mTouchDownTime = 0.0;
    forwardPress(mTouchDownLocation, 0, 1);
}

void KUScrollView::updateIndicators(float elapsed) {
    // The lifetime starts to run only when the content is at rest and no finger is down.
    if (mMotion != KUScrollMotionIdle || touches().count() > 0) {
        mIndicatorTimer = kIndicatorLifetime;
    } else {
        mIndicatorTimer -= elapsed;
        if (mIndicatorTimer <= 0.0f) {
            if (mHorizontalIndicator) {
                mHorizontalIndicator->removeFromSuperview();
            }
            if (mVerticalIndicator) {
                mVerticalIndicator->removeFromSuperview();
            }
        }
    }
    // Without content on an axis there is nothing to show the position of.
    if (mHorizontalIndicator && mHorizontalIndicator->superview() && mScrollContentSize.width > 0.0f) {
        layoutHorizontalIndicator();
    }
    if (mVerticalIndicator && mVerticalIndicator->superview() && mScrollContentSize.height > 0.0f) {
        layoutVerticalIndicator();
    }
    fadeIndicator(mHorizontalIndicator, elapsed);
    fadeIndicator(mVerticalIndicator, elapsed);
}

void KUScrollView::layoutHorizontalIndicator() {
    KUImageView* bar = mHorizontalIndicator;
    // The class name is needed because the new local variable already hides the member function of
    // that name. The bar is a sibling of this view, so it is placed in the superview's
    // coordinates, starting from this view's own origin.
    KFPoint origin = KUView::origin();
    KFSize view = size();
    float thickness = bar->image() ? bar->image()->size().height : 0.0f;
    float start = 0.0f;
    float length = 0.0f;
    fitBar(origin.x, view.width, mScrollContentSize.width, contentOffset().x, thickness, &start, &length);
    bar->setAnchor(0.0f, 0.0f);
    bar->setSize(length, thickness);
    // Along the bottom edge: a view at y 50 with height 200 and a bar 6 thick puts it at 244.
    bar->setOrigin(start, origin.y + view.height - thickness);
}

void KUScrollView::layoutVerticalIndicator() {
    KUImageView* bar = mVerticalIndicator;
    KFPoint origin = KUView::origin();
    KFSize view = size();
    float thickness = bar->image() ? bar->image()->size().width : 0.0f;
    float start = 0.0f;
    float length = 0.0f;
    fitBar(origin.y, view.height, mScrollContentSize.height, contentOffset().y, thickness, &start, &length);
    bar->setAnchor(0.0f, 0.0f);
    bar->setSize(thickness, length);
    // Along the right edge: a view at x 20 with width 300 and a bar 6 thick puts it at 314.
    bar->setOrigin(origin.x + view.width - thickness, start);
}

void KUScrollView::fadeIndicator(KUImageView* indicator, float elapsed) {
    if (!indicator) {
        return;
    }
    // A frame of 0.05 s changes the alpha by 0.2, in either direction.
    float change = kIndicatorFadeRate * elapsed;
    float alpha = mIndicatorTimer >= kIndicatorFadeTime ? std::fmin(indicator->alpha() + change, 1.0f)
                                                        : std::fmax(indicator->alpha() - change, 0.0f);
    indicator->setAlpha(alpha);
}

void KUScrollView::serveMotion(float elapsed) {
    switch (mMotion) {
    case KUScrollMotionTracking:
        // Tracking with no duration is a drag, where touchMoved moves the content and the frame
        // has nothing to add.
        if (mAnimationDuration > 0.0f) {
            serveAnimation(elapsed);
        }
        break;
    case KUScrollMotionCoasting:
        serveCoasting(elapsed);
        break;
    case KUScrollMotionSettling:
        // The velocity is that of the offset while scrollBy expects the finger's displacement,
        // hence the minus signs.
        scrollBy(-mVelocity.x * elapsed, -mVelocity.y * elapsed, false, true);
        serveSettling();
        break;
    default:
        break;
    }
}

void KUScrollView::serveAnimation(float elapsed) {
    if (mAnimationElapsed < mAnimationDuration) {
        // Uses the time before this frame is added, so the first step is at progress 0. A duration
        // of 0.5 with frames of 0.125 gives 0, 0.25, 0.5 and 0.75, and the fifth call goes to the
        // target.
        KFPoint point = interpolatePoint(easingEaseInOut, mAnimationStart, mAnimationTarget,
                                         mAnimationElapsed / mAnimationDuration);
        moveContentOffset(point, true, 0.0f);
        mAnimationElapsed += elapsed;
        return;
    }
    // Finishes on the exact target whatever the frame lengths were.
    moveContentOffset(mAnimationTarget, true, 0.0f);
    mAnimationElapsed = 0.0f;
    // Idle is set before the announcement, so that a delegate that starts another scroll in reply
    // does not have it cancelled.
    mMotion = KUScrollMotionIdle;
    announceEndOfScrolling();
}

void KUScrollView::serveCoasting(float elapsed) {
    scrollBy(-mVelocity.x * elapsed, -mVelocity.y * elapsed, false, true);
    // A power of the elapsed time makes the slowdown independent of the frame rate: 1000 falls to
    // 50 after one second, whether in one step or in many.
    float decay = std::pow(kCoastingDecay, elapsed);
    mVelocity = KFMakePoint(mVelocity.x * decay, mVelocity.y * decay);
    KFSize root = rootView()->size();
    // Coasting ends below a speed tied to the root view's diagonal: 600 by 800 has a diagonal of
    // 1000, so the limit is 20 units per second. Both axes have to be below it.
    float threshold = std::sqrt(root.width * root.width + root.height * root.height) / 50.0f;
    if (std::fabs(mVelocity.x) >= threshold || std::fabs(mVelocity.y) >= threshold) {
        return;
    }
    if (needsSettling()) {
        mMotion = KUScrollMotionSettling;
        serveSettling();
        return;
    }
    mMotion = KUScrollMotionIdle;
    announceEndOfScrolling();
}

float KUScrollView::settlingDistance(float offset, float largest, float content, float page) const {
    // The edges come before the pages: at offset -30 the way back is +30, whatever the page size.
    if (offset < 0.0f) {
        return -offset;
    }
    if (offset > std::fmax(largest, 0.0f) && content > 0.0f) {
        return largest - offset;
    }
    if (page > 0.0f) {
        // With pages of 320, offset 500 has a rest of 180 and goes on by 140 to 640, while 400 has
        // a rest of 80 and goes back to 320. Exactly half a page goes forward.
        float rest = std::fmod(offset, page);
        return rest >= page / 2.0f ? page - rest : -rest;
    }
    return 0.0f;
}

void KUScrollView::serveSettling() {
    KFPoint offset = contentOffset();
    KFPoint largest = largestOffset();
    float dx = settlingDistance(offset.x, largest.x, mScrollContentSize.width, mPageSize.width);
    float dy = settlingDistance(offset.y, largest.y, mScrollContentSize.height, mPageSize.height);
    // The speed is worked out anew from the remaining distance each frame, so the content slows as
    // it arrives: 100 units away at 400 per second, a frame of 0.1 s covers 40 and leaves 60.
    mVelocity = KFMakePoint(kSettlingRate * dx, kSettlingRate * dy);
    // A speed below 1 means that less than a quarter of a unit remains on that axis.
    if (std::fabs(mVelocity.x) < kSettlingStop && std::fabs(mVelocity.y) < kSettlingStop) {
        mMotion = KUScrollMotionIdle;
        announceEndOfScrolling();
    }
}

void KUScrollView::announceEndOfScrolling() {
    // The delegate is a plain pointer, so its owner has to reset it here before destroying it. It
    // hears of the end before the subclass hook does.
    if (mScrollDelegate) {
        mScrollDelegate->scrollViewDidEndScrolling(this);
    }
    scrollingDidEnd();
}
