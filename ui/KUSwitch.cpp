/*
 * Keeps an on/off flag and shows it by the place of a nub image inside a background image. Setting
 * the flag takes effect at once; an animated change then moves the nub in two steps, first to the
 * middle and then to the end the flag asks for. The animator's finish call only raises mStepDone,
 * and the next update acts on it, starting the second step or ending the slide. The end of a slide
 * posts the message and sends the control event. The nub and its background exist from the first
 * layout on.
 */
#include "ui/KUSwitch.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFMessageDispatcher.h"
#include "graphics/KGTexture.h"
#include "ui/KUControlImages.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"

namespace {
const float kStepSeconds = 0.1f;

KFSize textureSize(KGTexture* texture) {
    return texture ? texture->size() : KFSize();
}
} // namespace

const KFString& KUSwitch::valueChangedMessage() {
    static const KFString name("KFMessageSwitchValueChanged");
    return name;
}

KUSwitch::KUSwitch(KFDictionary* dictionary)
    : mOn(true), mPendingToggles(0), mSlideStep(0), mStepDone(false),
      mBackgroundOnTexture(KGTexture::textureNamed("KUSwitchBackgroundOn.png")),
      mBackgroundOffTexture(KGTexture::textureNamed("KUSwitchBackgroundOff.png")),
      mNubTexture(KGTexture::textureNamed("KUSwitchNub.png")), mNubHighlightedTexture(nullptr),
      mBackgroundView(nullptr), mNubView(nullptr) {
    mNubHighlightedTexture =
        firstExistingTexture({"KUSwitchNubHighlighted.png", "KUSwitchNubSelected.png"}, mNubTexture);
    setParent(nullptr);
    setBackgroundColor(0, 0, 0, 0);
    setClipsToBounds(true);
    setAutoresizingMask(0);
    setNeedsLayout();
    // Comes last so that archived values replace the defaults. A virtual call made in a
    // constructor reaches this class's version, so a subclass's restoreState does not run here.
    if (dictionary) {
        restoreState(dictionary);
    }
}

// The nub's animator belongs to the nub, which goes with the background view, so a switch
// released during a slide leaves nothing behind that could call it.
KUSwitch::~KUSwitch() {}

KFString KUSwitch::className() const {
    return "KUSwitch";
}

void KUSwitch::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    if (KFObject* on = state->objectForKey("isOn")) {
        setOn(on->boolValue(), false);
    }
    KUControl::restoreState(state);
}

KFDictionary KUSwitch::stateDictionary() const {
    KFDictionary state = KUControl::stateDictionary();
    state.setBoolForKey(mOn, "isOn");
    return state;
}

// Layout.

void KUSwitch::layoutSubviews() {
    KUView::layoutSubviews();
    KFSize nub = textureSize(mNubTexture);
    KFSize background = textureSize(mBackgroundOffTexture);
    // The whole-point difference in width is the travel of the nub. With a nub image 151 wide on a
    // background 100 wide, d is 51: on rests at 0, off at -51 and the middle at -25, since 25.5 is
    // cut to 25.
    float d = float(s32(nub.width - background.width));
    mOnFrame = KFMakeRect(0.0f, 0.0f, nub.width, nub.height);
    mOffFrame = KFMakeRect(-d, 0.0f, nub.width, nub.height);
    mMiddleFrame = KFMakeRect(-float(s32(d / 2.0f)), 0.0f, nub.width, nub.height);
    if (!mBackgroundView) {
        mBackgroundView =
            KFRef<KUImageView>::adopt(new KUImageView(0, 0, background.width, background.height));
        mBackgroundView->setBackgroundColor(0, 0, 0, 0);
        addSubview(mBackgroundView);
    }
    mBackgroundView->setImage(mBackgroundOnTexture);
    mBackgroundView->setContentMode(KUContentModeLeft);
    if (!mNubView) {
        KFRect frame = restFrame();
        mNubView = KFRef<KUImageView>::adopt(
            new KUImageView(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height));
        mNubView->setBackgroundColor(0, 0, 0, 0);
        mBackgroundView->addSubview(mNubView);
    }
    mNubView->setImage(isHighlighted() ? mNubHighlightedTexture : mNubTexture);
    mNubView->setContentMode(KUContentModeLeft);
}

bool KUSwitch::isInternalSubview(const KUView* view) const {
    return (view && (view == mBackgroundView || view == mNubView)) || KUControl::isInternalSubview(view);
}

void KUSwitch::setHighlighted(bool highlighted) {
    KUControl::setHighlighted(highlighted);
    if (mNubView) {
        mNubView->setImage(highlighted ? mNubHighlightedTexture : mNubTexture);
    }
}

// The value and the slide.

void KUSwitch::setOn(bool on, bool animated) {
    mOn = on;
    // Before the first layout there is no nub to move, so only the flag changes; layoutSubviews
    // later builds the nub at restFrame, which reads the flag.
    if (needsLayout() || !mNubView) {
        return;
    }
    if (!animated) {
        KFRect frame = restFrame();
        mNubView->setOrigin(frame.origin.x, frame.origin.y);
        mBackgroundView->setImage(on ? mBackgroundOnTexture : mBackgroundOffTexture);
        return;
    }
    if (mSlideStep != 0) {
        // The flag has already changed. The running slide is left alone, and finishSlide uses the
        // count to see whether the nub needs another trip.
        mPendingToggles++;
        return;
    }
    mSlideStep = 1;
    slideStep(mMiddleFrame);
}

void KUSwitch::slideStep(const KFRect& frame) {
    mNubView->animateOrigin(frame.origin.x, frame.origin.y, kStepSeconds, 0.0f, easingLinear, this);
}

void KUSwitch::animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                      KFObject* userInfo) {
    KUControl::animatorDidFinishState(animator, stateName, finished, userInfo);
    // Finishes reported while no slide runs are ignored. The finished argument is not looked at,
    // so a step that was cut short also counts as done.
    if (mSlideStep != 0) {
        mStepDone = true;
    }
}

void KUSwitch::update(float elapsed) {
    KUView::update(elapsed);
    if (mStepDone) {
        // Cleared before the call, because stepFinished may start a new step that raises it again.
        mStepDone = false;
        stepFinished();
    }
}

void KUSwitch::stepFinished() {
    if (mSlideStep == 1) {
        // The end is chosen now, so that taps during the first step are already counted.
        mSlideStep = 2;
        slideStep(restFrame());
        return;
    }
    finishSlide();
}

// Taps during a slide flip the flag at once; when the slide ends away from where the flag
// says, one more slide takes the nub there. The count of waiting taps never goes below 0.
void KUSwitch::finishSlide() {
    // The targets told of the change may drop the switch.
    KFRef<KUSwitch> hold(this);
    mSlideStep = 0;
    // A tap in step 1 is already met by the end chosen for step 2, so nothing is misplaced. A tap
    // in step 2 leaves the nub at the opposite end and needs the extra slide.
    bool misplaced = mPendingToggles > 0 && mNubView && mNubView->origin().x != restFrame().origin.x;
    mPendingToggles = 0;
    // The extra slide starts before the notices go out, so a listener sees isSliding() as true,
    // and an animated setOn from that listener is counted as waiting.
    if (misplaced) {
        mSlideStep = 1;
        slideStep(mMiddleFrame);
    }
    KFMessageDispatcher::sharedDispatcher()->postMessage(valueChangedMessage(), this);
    sendActionsForControlEvents(KUControlEventValueChanged);
}

// Input: a switch toggles on release and never highlights on touch.

void KUSwitch::touchBegan(KUTouch*) {}

void KUSwitch::touchMoved(KUTouch*) {}

void KUSwitch::touchCancelled(KUTouch*) {}

void KUSwitch::touchEnded(KUTouch*) {
    setOn(!mOn, true);
}

void KUSwitch::keyDown(u32 keyCode, u32 modifierFlags) {
    if (isKeyForAction(keyCode, "positive") && mSlideStep == 0) {
        setOn(!mOn, true);
    } else if (isKeyForAction(keyCode, "right")) {
        // An animated setOn slides and reports even when the value stays the same, so the keys
        // test the flag first.
        if (!mOn) {
            setOn(true, true);
        }
    } else if (isKeyForAction(keyCode, "left")) {
        if (mOn) {
            setOn(false, true);
        }
    } else {
        KUView::keyDown(keyCode, modifierFlags);
    }
}

void KUSwitch::keyUp(u32 keyCode, u32 modifierFlags) {
    if (!isKeyForAction(keyCode, "positive")) {
        KUView::keyUp(keyCode, modifierFlags);
    }
}
