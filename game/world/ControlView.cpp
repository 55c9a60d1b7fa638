/*
 * Turns keys, pad touches and drags into one stored direction, and taps and buttons into delegate
 * calls. Keys and the pad also keep a mask of pressed directions, which a drag does not write. A
 * touch is tracked from touchBegan on, and touchEnded decides whether it was a tap before
 * endTracking resets direction, mask and touch points together. The two action buttons are
 * translated into key codes and sent down the key path, so bindings apply to them as well. The
 * frame update only adjusts pictures: the arrow's turn and length, and the pad image.
 */
#include "game/world/ControlView.h"

#include <cmath>

#include "app/audio/AudioEngine.h"
#include "foundation/KFSettings.h"
#include "game/world/ControlViewDelegate.h"
#include "graphics/KGTexture.h"
#include "ui/KUInputActions.h"
#include "ui/KUImageView.h"
#include "ui/KUTouch.h"

namespace {

// A drag of up to 4 pixels still counts as a tap.
const float kDragThreshold = 4.0f;
// The square of 20 pixels, so that padMaskForPoint can compare distances without a root.
const float kPadDeadZoneSquared = 400.0f;
// The drag length at which the arrow has its full size; a drag of 64 shows it at a quarter.
const float kArrowFullLength = 256.0f;
const float kControllerFade = 0.3f;
const float kStatusSlide = 0.5f;
const float kStatusHiddenY = -32.0f;
// Control events of the buttons: a press, a release, and the status button's activation.
const u32 kPressEvents = 0x1 | 0x10;
const u32 kReleaseEvents = 0x20 | 0x40 | 0x80;
const u32 kActivateEvent = 0x2000;
// The key codes the buttons stand for when their action has no key.
const u32 kPrimaryFallbackKey = 0x100001;
const u32 kSecondaryFallbackKey = 0x100002;
// Key codes whose release never ends the attract demo.
const u32 kDemoKeptKeys[] = {50, 56};

struct DirectionKey {
    const char* action;
    u32 bit;
};
const DirectionKey kDirectionKeys[] = {{"up", ControlView::PadUp},
                                       {"down", ControlView::PadDown},
                                       {"left", ControlView::PadLeft},
                                       {"right", ControlView::PadRight}};

KFVector3 cardinal(float x, float y) {
    return KFMakeVector3(x, y, 0.0f);
}

// Uses the first key bound to the action, so that keyDown recognises the button's code by the same
// binding.
u32 firstKeyOr(const char* action, u32 fallback) {
    KFArray keys = keysForAction(KFString(action));
    return keys.count() > 0 ? keys.objectAtIndex(0)->unsignedIntValue() : fallback;
}

} // namespace

ControlView::ControlView() : KUView(KFString("Control.kinterface")) {
    mArrowView = nullptr;
    mStatusContainer = viewWithObjectID("statusContainer");
    mStatusView = viewWithObjectID("statusView");
    mStatusButton = viewWithObjectID("statusButton");
    mVirtualControllerView = viewWithObjectID("virtualControllerView");
    mDpadImageView = viewWithObjectID("dpadImageView");
    mSecondaryButton = viewWithObjectID("secondaryButton");
    mPrimaryButton = viewWithObjectID("primaryButton");
    // Starts as true so that the call below counts as a change and really sets the alpha to 0;
    // with false it would do nothing.
    mVirtualControllerShown = true;
    mTracking = false;
    mMoved = false;
    mTouchStart = KFPoint();
    mTouchLocation = KFPoint();
    mPressedMask = 0;
    mShownMask = 0;
    mDirection = cardinal(0, 0);
    mDelegate = nullptr;
    setVirtualControllerVisible(false, false);
    // Takes effect only if the status view was loaded with an alpha of exactly 1.
    hideStatus(false);
}

ControlView::~ControlView() {
    if (mArrowView)
        mArrowView->removeFromSuperview();
}

KFString ControlView::className() const {
    return KFString("ControlView");
}

bool ControlView::acceptsFirstResponder() const {
    return true;
}

bool ControlView::acceptsInput() const {
    // True only with a delegate, so code behind this check may use mDelegate without testing it.
    return mDelegate && mDelegate->controlViewAcceptsInput();
}

// Keys.

void ControlView::keyDown(u32 keyCode, u32 modifierFlags) {
    (void)modifierFlags;
    if (!acceptsInput()) {
        return;
    }
    for (const DirectionKey& key : kDirectionKeys) {
        if (isKeyForAction(keyCode, KFString(key.action))) {
            mPressedMask |= key.bit;
            // The newest key decides, not the whole mask: pressing left while up is held turns
            // left at once.
            mDirection = directionForMask(key.bit);
            return;
        }
    }
    if (isKeyForAction(keyCode, KFString("run"))) {
        mDelegate->controlViewRunPressed();
    } else if (isKeyForAction(keyCode, KFString("positive"))) {
        // A key has no touch, so the delegate gets null here, while a tap passes its touch.
        mDelegate->controlViewPrimaryAction(nullptr);
    } else if (isKeyForAction(keyCode, KFString("menu"))) {
        mDelegate->controlViewMenuPressed();
    }
}

void ControlView::keyUp(u32 keyCode, u32 modifierFlags) {
    (void)modifierFlags;
    if (!mDelegate) {
        return;
    }
    // In the demo the release of a key outside the kept ones asks to exit, whatever it is bound
    // to, so this comes before the bindings.
    if (mDelegate->controlViewIsDemo()) {
        for (u32 kept : kDemoKeptKeys) {
            if (keyCode == kept) {
                return;
            }
        }
        mDelegate->controlViewRequestsExit(false);
        return;
    }
    // A direction let go while input is refused (a damage flash, a transition) is let go all
    // the same: kept, it would walk the player on once input returns.
    for (const DirectionKey& key : kDirectionKeys) {
        if (isKeyForAction(keyCode, KFString(key.action))) {
            mPressedMask &= ~key.bit;
            // Falls back to what is still held: with up and left down the mask is 5, and letting
            // go of left leaves 1, which is up.
            mDirection = directionForMask(mPressedMask);
            return;
        }
    }
    if (!mDelegate->controlViewAcceptsInput()) {
        return;
    }
    if (isKeyForAction(keyCode, KFString("run"))) {
        mDelegate->controlViewRunReleased();
    }
}

// Buttons.

void ControlView::performAction(KFObject* sender, u32 controlEvents) {
    // Compared as a whole, not as a bit: activation combined with other events goes on to the
    // tests below.
    if (controlEvents == kActivateEvent) {
        // Only the status button acts on activation; the other senders' are dropped here.
        if (sender && sender == mStatusButton) {
            // Played before the delegate is asked, so the button is heard even when the status may
            // not be shown.
            AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
            if (mDelegate && mDelegate->controlViewCanShowStatus()) {
                mDelegate->controlViewMenuPressed();
            }
        }
        return;
    }
    bool pressOrRelease = (controlEvents & (kPressEvents | kReleaseEvents)) != 0;
    // The test of sender matters when the interface has no such button: a null sender would
    // otherwise equal the null pointer and act as a press.
    if (sender && pressOrRelease && sender == mPrimaryButton) {
        pressButtonKey(firstKeyOr("positive", kPrimaryFallbackKey), controlEvents);
    } else if (sender && pressOrRelease && sender == mSecondaryButton) {
        pressButtonKey(firstKeyOr("run", kSecondaryFallbackKey), controlEvents);
    } else {
        KUView::performAction(sender, controlEvents);
    }
}

// The button goes through the same key path as a keyboard or a controller.
void ControlView::pressButtonKey(u32 keyCode, u32 controlEvents) {
    // Focus is taken before the key is sent, so that a key path ending at the first responder ends
    // at this view.
    makeFirstResponder(this);
    // If press and release bits arrive together, the press wins.
    if (controlEvents & kPressEvents) {
        handleKeyDown(keyCode, 0, 0);
    } else {
        handleKeyUp(keyCode, 0);
    }
}

// Touches.

u32 ControlView::padMaskForPoint(KFPoint point) const {
    KFSize size = mDpadImageView ? mDpadImageView->size() : KFSize();
    float dx = point.x - size.width / 2;
    float dy = point.y - size.height / 2;
    if (dx * dx + dy * dy <= kPadDeadZoneSquared) {
        return 0;
    }
    // On a pad of 128 by 128 the point (100, 70) lies at (36, 6) from the centre, beyond the dead
    // zone, and means right. Equal components count as vertical, and y grows downward.
    if (std::fabs(dx) > std::fabs(dy)) {
        return dx > 0 ? PadRight : PadLeft;
    }
    return dy > 0 ? PadDown : PadUp;
}

void ControlView::pressPad(KUTouch* touch) {
    if (!acceptsInput()) {
        return;
    }
    // The mask is replaced, not added to, so a finger sliding across the pad changes direction,
    // and one sliding into the dead zone stops the movement.
    mPressedMask = padMaskForPoint(touch->locationInView(mDpadImageView));
    mDirection = directionForMask(mPressedMask);
    if (mPressedMask != 0) {
        mMoved = true;
    }
}

void ControlView::beginDrag(KUTouch* touch) {
    mTouchStart = mTouchLocation = touch->locationInView(this);
    // Tracking starts even while input is refused, so touchEnded can still hand a tap to the
    // delegate; only the arrow depends on accepted input.
    mTracking = true;
    mMoved = false;
    if (!acceptsInput()) {
        return;
    }
    if (!mArrowView) {
        mArrowView =
            KFRef<KUImageView>::adopt(new KUImageView(KGTexture::textureNamed(KFString("Arrow.png"))));
        mArrowView->setBackgroundColor(0, 0, 0, 0);
    }
    if (mArrowView->superview() != this) {
        addSubview(mArrowView);
    }
    // Anchored at the middle of its top edge, the arrow turns and stretches about the point where
    // the finger came down.
    mArrowView->setAnchor(0.5f, 0.0f);
    mArrowView->setOrigin(mTouchStart.x, mTouchStart.y);
    // Scaled to nothing until update gives it the length of the drag.
    mArrowView->setTransform(matrixWithScale(0.0f, 0.0f, 0.0f));
}

void ControlView::touchBegan(KUTouch* touch) {
    // The second test keeps a touch without a view from matching a missing pad image, as both
    // would be null.
    if (touch->view() == mDpadImageView && mDpadImageView) {
        mTracking = true;
        pressPad(touch);
    } else if (touch->view() == this) {
        beginDrag(touch);
    }
}

void ControlView::touchMoved(KUTouch* touch) {
    if (!mTracking || !acceptsInput()) {
        return;
    }
    if (touch->view() == mDpadImageView && mDpadImageView) {
        pressPad(touch);
        return;
    }
    if (touch->view() != this) {
        return;
    }
    mTouchLocation = touch->locationInView(this);
    // Cleared first, so a finger brought back to within 4 pixels of its start stops the movement.
    // mMoved stays set, and the release is then no tap.
    mDirection = cardinal(0, 0);
    if (dragLength() > kDragThreshold) {
        KFPoint drag = dragVector();
        // Only the larger component counts: a drag of (-30, 12) gives (-1, 0), and a tie goes to
        // the vertical.
        if (std::fabs(drag.x) > std::fabs(drag.y)) {
            mDirection = cardinal(drag.x < 0 ? -1.0f : 1.0f, 0);
        } else {
            mDirection = cardinal(0, drag.y < 0 ? -1.0f : 1.0f);
        }
        mMoved = true;
    }
}

void ControlView::touchEnded(KUTouch* touch) {
    if (!mTracking) {
        return;
    }
    if (touch->view() == this && !mMoved && mDelegate) {
        // The delegate has the first claim on a tap; the status is offered only when it returns
        // false. Both calls come before endTracking, so the touch locations can still be read
        // during them.
        if (!mDelegate->controlViewPrimaryAction(touch) && mDelegate->controlViewCanShowStatus()) {
            mDelegate->controlViewShowStatus();
        }
    }
    endTracking();
}

void ControlView::touchCancelled(KUTouch* touch) {
    (void)touch;
    mTracking = false;
}

// Drops the arrow, which the next drag creates anew, and clears the mask as well, so a direction
// held by key or pad ends with the touch.
void ControlView::endTracking() {
    if (mArrowView) {
        mArrowView->removeFromSuperview();
        mArrowView.reset();
    }
    mDirection = cardinal(0, 0);
    mTracking = false;
    mPressedMask = 0;
    mTouchStart = KFPoint();
    mTouchLocation = KFPoint();
}

// The frame.

void ControlView::update(float elapsed) {
    KUView::update(elapsed);
    if (mTracking && mArrowView) {
        KFPoint drag = dragVector();
        // A drag straight down gives angle 0, so the picture is taken to point down from its
        // anchor; a drag to the right gives -π/2. Only the y scale follows the drag, 128 pixels
        // giving 0.5, and the width stays the same.
        KFMatrix turn = matrixWithRotation(std::atan2(-drag.x, drag.y), 0, 0, 1);
        mArrowView->setTransform(matrixScale(turn, 1.0f, dragLength() / kArrowFullLength, 1.0f));
    }
    updatePadImage();
}

// With up and left both set, mask 5, the result is (0, -1, 0): combined bits never give a
// diagonal.
KFVector3 ControlView::directionForMask(u32 mask) {
    if (mask & PadUp) {
        return cardinal(0, -1);
    }
    if (mask & PadDown) {
        return cardinal(0, 1);
    }
    if (mask & PadLeft) {
        return cardinal(-1, 0);
    }
    if (mask & PadRight) {
        return cardinal(1, 0);
    }
    return cardinal(0, 0);
}

void ControlView::updatePadImage() {
    // Asked every frame: the key is made once, so a standing pad costs no allocation.
    static const KFString* key = new KFString("virtualControllerEnabled");
    // The texture is looked up only when the mask differs from the one drawn. While the setting is
    // off mShownMask stands still, so the difference is drawn once the setting is on.
    if (!KFSettings::sharedSettings()->boolForKey(*key) ||
        mPressedMask == mShownMask || !mDpadImageView) {
        return;
    }
    mShownMask = mPressedMask;
    const char* name = "VirtualPadNeutral.png";
    if (mPressedMask & PadUp) {
        name = "VirtualPadUp.png";
    } else if (mPressedMask & PadLeft) {
        name = "VirtualPadLeft.png";
    } else if (mPressedMask & PadDown) {
        name = "VirtualPadDown.png";
    } else if (mPressedMask & PadRight) {
        name = "VirtualPadRight.png";
    }
    // The objectID names the pad image; a file may have given it another view class.
    if (KUImageView* pad = dynamic_cast<KUImageView*>(mDpadImageView)) {
        pad->setImage(KGTexture::textureNamed(KFString(name)));
    }
}

// State.

bool ControlView::isTracking() const {
    return mTracking;
}

KFPoint ControlView::touchLocation() const {
    return mTouchLocation;
}

KFPoint ControlView::touchStartLocation() const {
    return mTouchStart;
}

KFPoint ControlView::dragVector() const {
    return KFMakePoint(mTouchLocation.x - mTouchStart.x, mTouchLocation.y - mTouchStart.y);
}

float ControlView::dragLength() const {
    KFPoint drag = dragVector();
    return std::sqrt(drag.x * drag.x + drag.y * drag.y);
}

KFVector3 ControlView::direction() const {
    return mDirection;
}

void ControlView::setDelegate(ControlViewDelegate* delegate) {
    mDelegate = delegate;
}

ControlViewDelegate* ControlView::delegate() const {
    return mDelegate;
}

// The controller and the status area.

void ControlView::setVirtualControllerVisible(bool visible, bool animated) {
    if (!mVirtualControllerView) {
        return;
    }
    // The flag holds the state last asked for, so repeating a request does not start the fade
    // again.
    if (visible != mVirtualControllerShown) {
        mVirtualControllerView->animateAlpha(visible ? 1.0f : 0.0f, animated ? kControllerFade : 0.0f, 0.0f,
                                             easingEaseInOut, nullptr);
    }
    mVirtualControllerShown = visible;
}

bool ControlView::isVirtualControllerVisible() const {
    // Tells what is on screen, not what was requested: in the middle of a fade the answer is
    // false.
    return mVirtualControllerView && mVirtualControllerView->alpha() == 1.0f;
}

void ControlView::showStatus(bool animated) {
    // Acts only on a fully hidden view. During a slide the alpha lies between 0 and 1, so neither
    // showStatus nor hideStatus interrupts the other.
    if (!mStatusContainer || !mStatusView || mStatusView->alpha() != 0.0f) {
        return;
    }
    float duration = animated ? kStatusSlide : 0.0f;
    mStatusContainer->setUserInputEnabled(true);
    mStatusView->animateAlpha(1.0f, duration, 0.0f, easingEaseInOut, nullptr);
    mStatusView->animateOrigin(0.0f, 0.0f, duration, 0.0f, easingEaseInOut, nullptr);
}

void ControlView::hideStatus(bool animated) {
    if (!mStatusContainer || !mStatusView || mStatusView->alpha() != 1.0f) {
        return;
    }
    float duration = animated ? kStatusSlide : 0.0f;
    // Input is switched off as the slide starts, so the area takes no touches while it fades and
    // moves up 32 pixels.
    mStatusContainer->setUserInputEnabled(false);
    mStatusView->animateAlpha(0.0f, duration, 0.0f, easingEaseInOut, nullptr);
    mStatusView->animateOrigin(0.0f, kStatusHiddenY, duration, 0.0f, easingEaseInOut, nullptr);
}
