// KolvexApplication: touch routing. Fingers, the pointer and the scroll wheel reach the view
// under them on the screens, drags find their drop targets, and a tap's end moves the focus.
#include "app/KolvexApplication.h"

#include <algorithm>
#include <cmath>

#include "foundation/KFEnvironment.h"
#include "ui/KUInputActions.h"
#include "ui/KUResponder.h"
#include "ui/KUScreen.h"
#include "ui/KUTouch.h"
#include "ui/KUView.h"
#include "ui/KUViewController.h"

// Touches.

namespace {
const u32 kTouchKey = 0x300000;
const float kScrollFadeTime = 0.3f;
const float kScrollSpeed = 50.0f;
const float kScrollLimit = 100.0f;
} // namespace

KUView* KolvexApplication::viewUnderPoint(KUScreen* screen, float x, float y) {
    const u32 count = screen ? 1 : screenCount();
    for (u32 i = 0; i < count; i++) {
        KUScreen* candidate = screen ? screen : screenAtIndex(i);
        KUView* view = candidate ? candidate->hitTest(candidate->convertPointFromView(KFMakePoint(x, y), nullptr))
                                 : nullptr;
        if (view && view->superview()) {
            return view;
        }
    }
    return nullptr;
}

KUTouch* KolvexApplication::touchBegan(s64 key, u32 modifierFlags, u32 tapCount, KUScreen* screen, float x,
                                       float y) {
    // The achievement popups never take touches, even while touch input is off.
    turnOffAchievementWindowInput();
    if (!isTouchInputEnabled()) {
        return nullptr;
    }
    KUTouch* touch = nullptr;
    KUView* view = viewUnderPoint(screen, x, y);
    if (view) {
        // A finger that begins again without its end replaces the touch it left.
        dropTouch(key);
        auto made = KFRef<KUTouch>::adopt(new KUTouch(view, 0, x, y));
        touch = made;
        touch->setTapCount(tapCount);
        touch->setModifierFlags(modifierFlags);
        mTouches[key] = std::move(made);
        view->touchBegan(touch);
    }
    handleKeyDown(kTouchKey, 0, 0);
    return touch;
}

KUTouch* KolvexApplication::touchMoved(s64 key, u32 modifierFlags, float x, float y) {
    auto found = mTouches.find(key);
    if (!isTouchInputEnabled() || found == mTouches.end()) {
        return nullptr;
    }
    KUTouch* touch = found->second;
    KUView* view = touch->view();
    touch->setModifierFlags(modifierFlags);
    touch->setLocation(true, x, y);
    if (view) {
        mCursorType = view->cursorForTouch(touch);
    }
    if (touch->isDragging()) {
        dragMoved(touch, x, y);
    } else if (view) {
        view->touchMoved(touch);
    }
    return touch;
}

// The view under the finger on any screen is the drop target; a second screen without a view
// there does not take the target away again.
void KolvexApplication::dragMoved(KUTouch* touch, float x, float y) {
    KUView* target = viewUnderPoint(nullptr, x, y);
    if (target != touch->dropTarget()) {
        if (touch->dropTarget()) {
            touch->dropTarget()->draggingExited(touch);
        }
        if (target) {
            target->draggingEntered(touch);
        }
        holdDropTarget(touch, target);
    }
    if (target) {
        target->draggingUpdated(touch);
    }
}

void KolvexApplication::dropAt(KUTouch* touch, float x, float y) {
    KUView* target = viewUnderPoint(nullptr, x, y);
    if (target && target != touch->draggingData()) {
        touch->setView(target);
        target->draggingExited(touch);
        target->performDrop(touch);
    }
    // A drop that took the drag has ended it already; anything else slides back.
    touch->endDragging(false);
}

bool KolvexApplication::pointerMoved(u32 modifierFlags, KUScreen* screen, float x, float y) {
    KUView* view = isTouchInputEnabled() ? viewUnderPoint(screen, x, y) : nullptr;
    if (!view) {
        return false;
    }
    auto touch = KFRef<KUTouch>::adopt(new KUTouch(view, modifierFlags, x, y));
    touch->setTapCount(0);
    view->mouseMoved(touch);
    return true;
}

bool KolvexApplication::touchEnded(s64 key, u32 modifierFlags, float x, float y) {
    // Every finger-up releases the touch key, so key repeat never keeps pressing it.
    handleKeyUp(kTouchKey, 0);
    auto found = mTouches.find(key);
    if (found == mTouches.end()) {
        return false;
    }
    if (!isTouchInputEnabled()) {
        // Input went off while the finger was down: the touch ends as cancelled.
        return cancelStoredTouch(key, modifierFlags);
    }
    KUTouch* touch = found->second;
    touch->setModifierFlags(modifierFlags);
    KUView* view = touch->view();
    if (touch->isDragging()) {
        dropAt(touch, x, y);
    } else if (view) {
        if (touch->isPrimaryButton()) {
            moveFocusAtTapEnd(view, touch, x, y);
        }
        view->touchEnded(touch);
    }
    dropTouch(key);
    return true;
}

bool KolvexApplication::touchCancelled(s64 key, u32 modifierFlags) {
    return isTouchInputEnabled() && cancelStoredTouch(key, modifierFlags);
}

bool KolvexApplication::cancelStoredTouch(s64 key, u32 modifierFlags) {
    auto found = mTouches.find(key);
    if (found == mTouches.end()) {
        return false;
    }
    KUTouch* touch = found->second;
    touch->setModifierFlags(modifierFlags);
    if (touch->view()) {
        touch->view()->touchCancelled(touch);
    }
    dropTouch(key);
    return true;
}

void KolvexApplication::moveFocusAtTapEnd(KUView* view, KUTouch* touch, float x, float y) {
    KFPoint location = touch->locationInView(view);
    KUResponder* responder = view->hitTestWithOptions(&location, false, false, false);
    while (responder && !dynamic_cast<KUViewController*>(responder)) {
        if (responder->acceptsFirstResponder()) {
            // A tap inside the view that already has the focus leaves it there.
            KUView* focused = dynamic_cast<KUView*>(firstResponder());
            KFPoint end = focused ? focused->convertPointFromView(KFMakePoint(x, y), nullptr) : KFMakePoint(0, 0);
            bool within = focused && (focused == view || focused->isDescendantOfView(view));
            if (!within || !focused->pointInside(end.x, end.y)) {
                makeFirstResponder(responder);
                return;
            }
        }
        responder = responder->parent();
    }
}

void KolvexApplication::dropTouch(s64 key) {
    auto found = mTouches.find(key);
    if (found == mTouches.end()) {
        return;
    }
    KFRef<KUTouch> touch = std::move(found->second);
    mTouches.erase(found);
    holdDropTarget(touch, nullptr);
}

// The touch does not keep its drop target; the application does, so that a view leaving the
// window in the middle of a drag is never told about it after it has gone.
void KolvexApplication::holdDropTarget(KUTouch* touch, KUView* target) {
    // The reference this application took for the old target, and one for the new.
    auto old = KFRef<KUResponder>::adopt(touch->dropTarget());
    KFRef<KUView> held(target);
    touch->setDropTarget(held.take());
}

void KolvexApplication::scrollWheel(KUScreen* screen, float x, float y, float dx, float dy) {
    mScrollScreen = screen;
    mScrollPoint = KFMakePoint(x, y);
    float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
    }
    float step = KFEnvironment::sharedEnvironment()->deltaTime() * kScrollSpeed;
    mScrollVelocity.x = std::min(std::max(mScrollVelocity.x + dx * step, -kScrollLimit), kScrollLimit);
    mScrollVelocity.y = std::min(std::max(mScrollVelocity.y + dy * step, -kScrollLimit), kScrollLimit);
    mScrollTimeLeft = kScrollFadeTime;
}

void KolvexApplication::updateScrollDecay(float dt) {
    if (!isTouchInputEnabled() || mScrollTimeLeft <= 0.0f) {
        mScrollVelocity = KFMakePoint(0, 0);
        return;
    }
    mScrollTimeLeft = std::max(mScrollTimeLeft - dt, 0.0f);
    float share = mScrollTimeLeft / kScrollFadeTime;
    KFPoint delta = KFMakePoint(mScrollVelocity.x * share, mScrollVelocity.y * share);
    // A screen removed since the turn takes the scroll with it.
    bool screenKept = !mScrollScreen;
    for (u32 i = 0; i < screenCount() && !screenKept; i++) {
        screenKept = screenAtIndex(i) == mScrollScreen;
    }
    KUView* view = screenKept ? viewUnderPoint(mScrollScreen, mScrollPoint.x, mScrollPoint.y) : nullptr;
    if (view) {
        view->scrollWheel(&delta);
    }
}
