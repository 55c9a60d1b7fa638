#pragma once
// ControlView: the panel of the second screen, a status area with its button and a virtual
// controller (a pad image and two buttons). Keys bound to the game's actions, pad presses and
// drags anywhere else on the panel become one cardinal movement direction the game reads each
// frame; taps, the buttons and the action keys become calls to its delegate. A drag shows an
// arrow from the touch-down point toward the finger. The subviews come from
// "Control.kinterface" by their objectIDs; any of them may be missing.
#include "foundation/KFPoint.h"
#include "foundation/KFRef.h"
#include "foundation/KFVector3.h"
#include "ui/KUView.h"

class ControlViewDelegate;
class KUImageView;

class ControlView : public KUView {
public:
    // Pad direction bits of pressedMask.
    enum : u32 { PadUp = 1, PadDown = 2, PadLeft = 4, PadRight = 8 };

    ControlView();
    ControlView(const ControlView&) = delete;
    ControlView& operator=(const ControlView&) = delete;

    KFString className() const override;
    bool acceptsFirstResponder() const override;
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32 keyCode, u32 modifierFlags) override;
    void touchBegan(KUTouch* touch) override;
    void touchMoved(KUTouch* touch) override;
    void touchEnded(KUTouch* touch) override;
    void touchCancelled(KUTouch* touch) override;
    void update(float elapsed) override;

    // Cardinal only, by priority up, down, left, right; (0, 0, 0) for no bit.
    virtual KFVector3 directionForMask(u32 mask);
    virtual void updatePadImage();
    virtual bool isTracking() const;
    virtual KFPoint touchLocation() const;
    virtual KFPoint touchStartLocation() const;
    virtual KFPoint dragVector() const;
    virtual float dragLength() const;
    virtual KFVector3 direction() const;
    // Not retained.
    virtual void setDelegate(ControlViewDelegate* delegate);
    virtual ControlViewDelegate* delegate() const;
    virtual void setVirtualControllerVisible(bool visible, bool animated);
    virtual bool isVirtualControllerVisible() const;
    virtual void endTracking();
    virtual void showStatus(bool animated);
    virtual void hideStatus(bool animated);

    // The mask of a point in the pad image's coordinates: 0 within 20 pixels of its centre,
    // else the direction of the larger component.
    u32 padMaskForPoint(KFPoint point) const;
    u32 pressedMask() const { return mPressedMask; }
    KUImageView* arrowView() const { return mArrowView; }

    ~ControlView() override;

private:
    bool acceptsInput() const;
    void pressPad(KUTouch* touch);
    void beginDrag(KUTouch* touch);
    void pressButtonKey(u32 keyCode, u32 controlEvents);

    KFRef<KUImageView> mArrowView;
    KUView* mStatusContainer;
    KUView* mStatusView;
    KUView* mStatusButton;
    KUView* mVirtualControllerView;
    KUView* mDpadImageView;
    KUView* mSecondaryButton;
    KUView* mPrimaryButton;
    bool mVirtualControllerShown;
    bool mTracking;
    bool mMoved;
    KFPoint mTouchStart;
    KFPoint mTouchLocation;
    u32 mPressedMask;
    u32 mShownMask;
    KFVector3 mDirection;
    ControlViewDelegate* mDelegate;
};
