#pragma once
// KUPopoverController: shows another controller's view in a floating panel over a window: a
// stretched border, a soft shadow, an arrow pointing at an anchor and, behind the content, the
// screen underneath reduced sixteen times, which stretched back reads as a blur. It opens on
// the first permitted side with room, stays inside the window, fades in and out, and closes
// when a touch reaches it outside the content. Menus pop up in one; any controller shown in
// one leaves it through KUViewController::dismiss.
#include "foundation/KFRect.h"
#include "ui/KUViewController.h"

class KGTexture;
class KUImageView;
class KUPopoverController;

class KUPopoverControllerDelegate {
public:
    virtual void popoverControllerWillAppear(KUPopoverController* popover, bool animated) = 0;
    virtual void popoverControllerDidAppear(KUPopoverController* popover, bool animated) = 0;
    virtual void popoverControllerWillDismiss(KUPopoverController* popover, bool animated) = 0;
    virtual void popoverControllerDidDismiss(KUPopoverController* popover, bool animated) = 0;
    virtual ~KUPopoverControllerDelegate() = default;
};

// The permitted sides, named by where the arrow points.
enum KUPopoverArrowDirection : u32 {
    KUPopoverArrowDirectionNone = 0,
    KUPopoverArrowDirectionUp = 1,    // the panel below the anchor
    KUPopoverArrowDirectionDown = 2,  // above
    KUPopoverArrowDirectionLeft = 4,  // to the right
    KUPopoverArrowDirectionRight = 8, // to the left
    KUPopoverArrowDirectionAny = 15,
};

class KUPopoverController : public KUViewController {
public:
    // Remembers the first responder of the moment, to give it back when the popover goes.
    explicit KUPopoverController(KUViewController* contentViewController);

    KFString className() const override;

    // KUResponder: a touch that reaches the popover closes it.
    void touchBegan(KUTouch* touch) override;
    void touchEnded(KUTouch* touch) override;

    // KUViewController.
    // A view covering the window, clear.
    void loadView() override;
    // The fades' ends.
    void animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                KFObject* userInfo) override;
    void update(float elapsed) override;

    // Not retained.
    virtual void setDelegate(KUPopoverControllerDelegate* delegate);
    virtual void setContentViewController(KUViewController* controller);
    virtual KUViewController* contentViewController() const;
    // Points at the view's centre, but the panel and its arrow stand past the view's edge on
    // the chosen side, so that the panel never covers the view it belongs to.
    virtual void presentFromView(KUView* view, u32 permittedDirections, bool animated);
    // The point is in the view's coordinates; a view in no window presents nothing. The popover
    // holds itself until it has been dismissed.
    virtual void presentFromPoint(KFPoint point, KUView* view, u32 permittedDirections, bool animated);
    // Once per presentation: a call while a dismissal runs does nothing.
    virtual void dismiss(bool animated) override;
    // Inside the panel.
    virtual KFRect contentFrame();
    // The panel's frame and arrow for the anchor within the bounds (window coordinates).
    virtual KFRect popoverFrameInBounds(KFRect bounds, KFPoint anchor, u32 permittedDirections,
                                        u32* arrowDirection);
    virtual void layoutPopover();

    bool isPresented() const { return mPresented; }
    u32 arrowDirection() const { return mArrowDirection; }
    KFPoint anchorPoint() const { return mAnchorPoint; }
    KFSize borderInsets() const { return mBorderInsets; }
    KUView* backgroundView() const { return mBackgroundView; }
    KUImageView* arrowView() const { return mArrowView; }
    KUImageView* snapshotView() const { return mSnapshotView; }

    // Gives first-responder status back when the popover or its content holds it.
    ~KUPopoverController() override;

private:
    KGTexture* arrowImage(u32 direction) const;
    KFRect bounds() const;
    void completeDismissal();
    void addSnapshot(KGTexture* snapshot);
    void present(KFPoint point, KUView* anchorView, KFSize reach, u32 permittedDirections, bool animated);
    // Where the arrow's tip goes for a direction: the anchor moved out to the anchor view's edge.
    KFPoint anchorEdge(KFPoint anchor, u32 direction) const;

    KUView* mBackgroundView;
    KUImageView* mShadowView;
    KUImageView* mBorderView;
    KUImageView* mArrowView;
    KUImageView* mSnapshotView;
    KFRef<KUViewController> mContentViewController;
    KFSize mContentSize;
    KFRef<KGTexture> mBorderImage;
    KFRef<KGTexture> mArrowDownImage;
    KFRef<KGTexture> mArrowLeftImage;
    KFRef<KGTexture> mArrowRightImage;
    KFRef<KGTexture> mArrowUpImage;
    KFSize mBorderInsets;
    u32 mArrowDirection;
    u32 mPermittedArrowDirections;
    KFPoint mAnchorPoint;
    // Half the anchor view's size in the window (nothing for a point).
    KFSize mAnchorReach;
    KFRef<KUResponder> mPreviousFirstResponder;

    KUPopoverControllerDelegate* mDelegate;
    bool mPresented;
    bool mDismissing;
};
