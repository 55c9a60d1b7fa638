#pragma once
// KUScrollView: a view whose content (its subviews) is larger than the view and moves by the
// content offset. Code scrolls it at once or animated; the wheel and drags move it too. After
// a flick it coasts with a decaying velocity, springs back when pulled past an edge and snaps
// to pages. Thin indicators, drawn beside it in its superview, show where the visible part
// lies while the content moves. Table views and the game's scrolling texts build on it.
#include "ui/KUView.h"

class KUTouch;

class KUImageView;
class KUScrollView;

class KUScrollViewDelegate {
public:
    // After every change of the content offset.
    virtual void scrollViewDidScroll(KUScrollView* scrollView) = 0;
    // When a motion the view drove itself has come to rest.
    virtual void scrollViewDidEndScrolling(KUScrollView* scrollView) = 0;
    virtual ~KUScrollViewDelegate() = default;
};

// Which input moves the content, per axis.
enum KUScrollFlags : u32 {
    KUScrollDragHorizontal = 0x01,
    KUScrollDragVertical = 0x02,
    KUScrollWheelHorizontal = 0x10,
    KUScrollWheelVertical = 0x20,
};

enum KUScrollMotion : u32 {
    KUScrollMotionIdle = 0,
    // Following a drag, or running an animated scroll (duration above 0).
    KUScrollMotionTracking = 1,
    KUScrollMotionCoasting = 2,
    KUScrollMotionSettling = 3,
};

class KUScrollView : public KUView {
public:
    KUScrollView();
    KUScrollView(float x, float y, float width, float height);
    explicit KUScrollView(KFDictionary* dictionary);

    KFObject* copy() const override;
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    // A press that turns out not to be a scroll goes on to the content under the finger as a
    // touch of its own: a tap at once, a press held still after 1/6 s (at the next move) or 1 s.
    void touchDidPassDragThreshold(KUTouch* touch) override;
    void performDrop(KUTouch* touch) override;
    void touchBegan(KUTouch* touch) override;
    void touchMoved(KUTouch* touch) override;
    void touchEnded(KUTouch* touch) override;
    void touchCancelled(KUTouch* touch) override;
    void scrollWheel(KFPoint* delta) override;
    // Sets the offset at once.
    void setContentOffset(float x, float y) override;
    // Answers itself for any point inside while it scrolls by drag; never looks into the content.
    KUView* hitTest(KFPoint point, bool includeInputDisabled, bool includeHidden) override;
    using KUView::hitTest;
    void update(float elapsed) override;

    virtual bool needsSettling() const;
    virtual void contentOffsetDidChange();
    virtual void scrollingDidEnd();
    // (dx, dy) is the finger's displacement: the content follows it, the offset falls by it.
    virtual void scrollBy(float dx, float dy, bool animated, bool allowOverscroll);
    virtual void scrollToStart(bool animated);
    virtual void scrollToEnd(bool animated);
    // Moves the content the least way that shows the whole of a view inside it (one larger
    // than the visible part shows its top left), never past the content's ends.
    virtual void scrollViewIntoView(KUView* view, bool animated);

    // Both touch and wheel scrolling are on for every scroll view.
    static bool isTouchScrollingEnabled();
    static bool isWheelScrollingEnabled();

    void setShowsHorizontalScrollIndicator(bool shows);
    void setShowsVerticalScrollIndicator(bool shows);
    KUImageView* horizontalIndicator() const { return mHorizontalIndicator; }
    KUImageView* verticalIndicator() const { return mVerticalIndicator; }
    void setContentSize(float width, float height) override;
    KFSize contentSize() const override;
    void setPageSize(float width, float height);
    KFSize pageSize() const { return mPageSize; }
    void setBounces(bool bounces) { mBounces = bounces; }
    bool bounces() const { return mBounces; }
    void setScrollsInAnyDirection(bool any) { mScrollsInAnyDirection = any; }
    // Not retained.
    void setDelegate(KUScrollViewDelegate* delegate) { mScrollDelegate = delegate; }
    bool isScrollAnimating() const { return mMotion != KUScrollMotionIdle; }
    void setContentOffsetAnimated(float x, float y, bool animated);
    // A duration of 0 or less sets the offset at once.
    void scrollToContentOffset(float x, float y, float duration);
    // The anchor is a fraction of the view's size; the point under it stays put.
    void setZoomScale(float zoom, float anchorX, float anchorY);
    float zoomScale() const { return mZoom; }

    u32 motionState() const { return mMotion; }
    KFPoint velocity() const { return mVelocity; }
    // The touch the press was handed on with; null while the scroll view keeps it.
    KUTouch* forwardedTouch() const { return mForwardedTouch.get(); }

    ~KUScrollView() override;

protected:
    // The one routine behind every offset setter.
    void moveContentOffset(KFPoint point, bool fromAnimation, float duration);
    // The largest offsets, content minus view size over the zoom, not clamped.
    KFPoint largestOffset() const;
    void announceEndOfScrolling();
    // The content view under a point in this view's coordinates, never this view itself.
    KUView* contentViewAt(KFPoint point);

private:
    void initializeScrollView();
    bool isOwnTouch(const KUTouch* touch) const;
    // Whether the press now belongs to the content (a forwarded touch exists), deciding it
    // when it is still open.
    bool forwardsTouch(KUTouch* touch, bool ending);
    bool isScrollCandidate(const KUTouch* touch, bool ending);
    bool scrollsInDirectionOf(const KUTouch* touch) const;
    void forwardPress(KFPoint screenPoint, u32 modifierFlags, u32 tapCount);
    void releaseForwardedTouch();
    void finishForwardedTouch(bool cancelled);
    void followFinger(KUTouch* touch);
    void pinch(const KUTouch* touch);
    void serveLongPress();
    void releaseIndicator(KFRef<KUImageView>& indicator);
    void updateIndicators(float elapsed);
    void layoutHorizontalIndicator();
    void layoutVerticalIndicator();
    void fadeIndicator(KUImageView* indicator, float elapsed);
    void serveMotion(float elapsed);
    void serveAnimation(float elapsed);
    void serveCoasting(float elapsed);
    void serveSettling();
    float settlingDistance(float offset, float largest, float content, float page) const;

    u32 mScrollFlags;
    KFRef<KUTouch> mForwardedTouch;
    KFPoint mTouchDownLocation;
    // 0 when no decision is pending.
    double mTouchDownTime;
    double mLastStep;
    KFRef<KUImageView> mVerticalIndicator;
    KFRef<KUImageView> mHorizontalIndicator;
    float mIndicatorTimer;
    u32 mMotion;
    bool mBounces;
    KFSize mPageSize;
    KFSize mScrollContentSize;
    KFPoint mAnimationStart;
    KFPoint mAnimationTarget;
    float mAnimationElapsed;
    float mAnimationDuration;
    KFPoint mVelocity;
    float mMinimumZoom;
    float mMaximumZoom;
    float mZoom;
    bool mScrollsInAnyDirection;
    KUScrollViewDelegate* mScrollDelegate;
};
