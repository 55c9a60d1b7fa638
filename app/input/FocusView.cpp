#include "app/input/FocusView.h"

#include <initializer_list>

#include "app/input/FocusViewDelegate.h"
#include "foundation/KFMatrix.h"
#include "foundation/KFRef.h"
#include "ui/KUButton.h"
#include "ui/KUControl.h"
#include "ui/KULabel.h"
#include "ui/KUResponder.h"

namespace {

// How far each indicator stands out from the target's edge, and how fast it turns (rad/s).
const float IndicatorGap = 64.0f;
const float TurnRate = 2.0f;

// Made on first use, kept for the process's life.
FocusView* gSharedFocusView = nullptr;

// A button is framed only when it shows something in its normal state.
bool showsSomething(KUButton* button) {
    KFString* title = button->title(KUControlStateNormal);
    return (title && title->byteLength() > 0) || button->backgroundImage(KUControlStateNormal) ||
           button->foregroundImage(KUControlStateNormal);
}

} // namespace

FocusView::FocusView() : mElapsed(0.0f), mDelegate(nullptr) {
    setUserInputEnabled(false);
    setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
    mLeftIndicator = makeIndicator();
    mRightIndicator = makeIndicator();
    // Only the right one is used.
    mLeftIndicator->setHidden(true);
}

FocusView* FocusView::sharedFocusView() {
    if (!gSharedFocusView) {
        gSharedFocusView = new FocusView();
    }
    return gSharedFocusView;
}

FocusView* FocusView::existingSharedFocusView() {
    return gSharedFocusView;
}

void FocusView::forgetSharedFocusView() {
    // The shared view's reference is taken over here and let go once it has left its window.
    auto shared = KFRef<FocusView>::adopt(gSharedFocusView);
    if (!shared) {
        return;
    }
    gSharedFocusView = nullptr;
    shared->setDelegate(nullptr);
    shared->removeFromSuperview();
}

KUView* FocusView::makeIndicator() {
    auto indicator = KFRef<KUView>::adopt(new KUView(KFString("FocusView")));
    addSubview(indicator);
    // The focus view keeps the indicator.
    return indicator.get();
}

void FocusView::setDelegate(FocusViewDelegate* delegate) {
    mDelegate = delegate;
}

FocusViewDelegate* FocusView::delegate() const {
    return mDelegate;
}

KUView* FocusView::targetView() {
    if (mDelegate) {
        return mDelegate->focusTargetView(this);
    }
    KUControl* control = dynamic_cast<KUControl*>(firstResponder());
    if (!control) {
        return nullptr;
    }
    KUButton* button = dynamic_cast<KUButton*>(control);
    if (!button) {
        return control;
    }
    if (!showsSomething(button)) {
        return nullptr;
    }
    KULabel* title = button->titleLabel();
    if (title && title->text().byteLength() > 0 && title->superview()) {
        return title;
    }
    return button;
}

void FocusView::update(float elapsed) {
    KUView::update(elapsed);
    mElapsed += elapsed;
    bringToFront();
    KUView* target = targetView();
    setHidden(target == nullptr);
    if (!target) {
        return;
    }
    for (KUView* indicator : {mLeftIndicator, mRightIndicator}) {
        if (!indicator->isHidden()) {
            place(indicator, target, indicator == mLeftIndicator ? -1.0f : 1.0f);
        }
    }
}

// The target's centre and width; a label's are those of its text, in its superview.
void FocusView::place(KUView* indicator, KUView* target, float side) {
    KFPoint centre = target->center();
    float width = target->size().width;
    KUView* frameOf = target->superview();
    if (KULabel* label = dynamic_cast<KULabel*>(target)) {
        if (label->superview()) {
            KFRect text = label->convertRectToView(label->textFrame(), label->superview());
            centre = KFMakePoint(text.origin.x + text.size.width / 2.0f, text.origin.y + text.size.height / 2.0f);
            width = text.size.width;
        }
    }
    // The target's transform turns the offset (its translation is not part of it).
    KFMatrix transform = target->transform();
    KFPoint moved = transformPoint(KFMakePoint(side * (width / 2.0f + IndicatorGap), 0.0f), transform);
    KFPoint base = transformPoint(KFMakePoint(0.0f, 0.0f), transform);
    KFPoint offset = KFMakePoint(moved.x - base.x, moved.y - base.y);
    KFPoint point = KFMakePoint(centre.x + offset.x, centre.y + offset.y);
    if (frameOf) {
        point = convertPointFromView(point, frameOf);
    }
    indicator->setAnchor(0.5f, 0.5f);
    indicator->setOrigin(point.x, point.y);
    indicator->setHidden(false);
    KFMatrix turn = matrixWithRotation(side * TurnRate * mElapsed, 0.0f, 0.0f, 1.0f);
    for (const char* part : {"bodyView", "shadowView"}) {
        if (KUView* view = indicator->viewWithObjectID(part)) {
            view->setTransform(turn);
        }
    }
}

KFString FocusView::className() const {
    return "FocusView";
}

FocusView::~FocusView() {}
