/*
 * Keeps a value within a range and shows it as a nub on a track. Each new value passes through
 * setValue(), which clamps it and asks for a layout; layoutSubviews() then turns the value into
 * the nub's place, and trackTouch() does the reverse for a finger. A touch that starts on the nub
 * sets mDragging, and its later moves shift the value. A key is only remembered in keyDown();
 * update() does the moving.
 */
#include "ui/KUSlider.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "graphics/KGTexture.h"
#include "ui/KUControlImages.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KUTouch.h"

namespace {
float objectFloat(KFDictionary* state, const char* key, float fallback) {
    KFObject* value = state->objectForKey(key);
    return value ? value->floatValue() : fallback;
}
} // namespace

KUSlider::KUSlider(KFDictionary* dictionary)
    : mDragging(false), mContinuous(true), mValue(0.5f), mMinimumValue(0.0f), mMaximumValue(1.0f),
      mTrackTexture(KGTexture::textureNamed("KUSliderBackground.png")),
      mNubTexture(KGTexture::textureNamed("KUSliderNub.png")), mNubHighlightedTexture(nullptr), mHeldKey(-1) {
    mNubHighlightedTexture =
        firstExistingTexture({"KUSliderNubHighlighted.png", "KUSliderNubSelected.png"}, mNubTexture);
    setBackgroundColor(0, 0, 0, 0);
    if (dictionary) {
        // Inside a constructor this runs KUSlider's own restoreState(), even if a derived class
        // overrides it. The defaults above stand for keys the archive lacks.
        restoreState(dictionary);
    }
}

KUSlider::~KUSlider() {}

KFString KUSlider::className() const {
    return "KUSlider";
}

// The control's "state" is not part of a slider's archive.
void KUSlider::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    KUView::restoreState(state);
    mMinimumValue = objectFloat(state, "minimumValue", mMinimumValue);
    mMaximumValue = objectFloat(state, "maximumValue", mMaximumValue);
    // Clamped even without a "value", so that a new range never leaves the value outside it.
    setValue(objectFloat(state, "value", mValue));
}

KFDictionary KUSlider::stateDictionary() const {
    KFDictionary state = KUView::stateDictionary();
    state.setFloatForKey(mValue, "value");
    state.setFloatForKey(mMinimumValue, "minimumValue");
    state.setFloatForKey(mMaximumValue, "maximumValue");
    return state;
}

// The value.

float KUSlider::clamped(float value) const {
    // The minimum is applied last, so it wins in a reversed range: from 10 to 5, a value of 7
    // becomes 10.
    float low = value < mMaximumValue ? value : mMaximumValue;
    return low > mMinimumValue ? low : mMinimumValue;
}

float KUSlider::fraction() const {
    float span = mMaximumValue - mMinimumValue;
    // Written as a negation so that a NaN span is caught too, along with an empty or reversed
    // range.
    if (!(span > 0.0f)) {
        return 0.0f;
    }
    return (mValue - mMinimumValue) / span;
}

void KUSlider::setValue(float value) {
    mValue = clamped(value);
    setNeedsLayout();
}

void KUSlider::changeValue(float value) {
    setValue(value);
    if (mContinuous) {
        sendActionsForControlEvents(KUControlEventValueChanged);
    }
}

// Layout.

void KUSlider::placeTrack(float width, float height) {
    KFSize image = mTrackTexture->size();
    KFEdgeInsets insets = mTrackTexture->resizeRegion();
    // The texture's resize insets tell which way it may stretch: an axis with an inset fills the
    // slider, while the other keeps the image's size and is centred.
    bool across = insets.left != 0.0f || insets.right != 0.0f;
    bool upDown = insets.top != 0.0f || insets.bottom != 0.0f;
    if (across && upDown) {
        mTrackView->setOrigin(0, 0);
        mTrackView->setSize(width, height);
    } else if (across) {
        mTrackView->setOrigin(0, (height - image.height) / 2);
        mTrackView->setSize(width, image.height);
    } else if (upDown) {
        mTrackView->setOrigin((width - image.width) / 2, 0);
        mTrackView->setSize(image.width, height);
    } else if (image.width > 0.0f && image.height > 0.0f) {
        // The smaller ratio scales both sides, so the image fits without distortion. A 200 by 20
        // image in a 100 by 40 slider gets s = 0.5 and lies at (0, 15) with a size of 100 by 10.
        float s = width / image.width < height / image.height ? width / image.width : height / image.height;
        mTrackView->setOrigin((width - image.width * s) / 2, (height - image.height * s) / 2);
        mTrackView->setSize(image.width * s, image.height * s);
    }
}

void KUSlider::layoutSubviews() {
    KUView::layoutSubviews();
    KFSize own = size();
    if (!mTrackView) {
        mTrackView = KFRef<KUImageView>::adopt(new KUImageView());
        mTrackView->setBackgroundColor(0, 0, 0, 0);
        addSubview(mTrackView);
    }
    mTrackView->setImage(mTrackTexture);
    if (mTrackTexture) {
        placeTrack(own.width, own.height);
    }
    if (!mNubView) {
        mNubView = KFRef<KUImageView>::adopt(new KUImageView());
        mNubView->setBackgroundColor(0, 0, 0, 0);
        mNubView->setUserInputEnabled(false);
        addSubview(mNubView);
    }
    KGTexture* nub = isHighlighted() ? mNubHighlightedTexture : mNubTexture;
    mNubView->setImage(nub);
    KFSize nubSize = nub ? nub->size() : KFSize();
    mNubView->setSize(nubSize.width, nubSize.height);
    mNubView->setAnchor(0.5f, 0.5f);
    float w = nubSize.width;
    // A nub as wide as the slider, or an empty range, rests at the start.
    float travel = own.width - w > 0.0f ? own.width - w : 0.0f;
    // The anchor is the nub's middle, so this places its centre, which keeps the whole nub inside
    // the slider. With width 200, a nub 20 wide and a fraction of 0.5, it is 10 + 180 * 0.5 = 100.
    mNubView->setOrigin(w / 2 + travel * fraction(), own.height / 2);
}

bool KUSlider::isInternalSubview(const KUView* view) const {
    return (view && (view == mTrackView || view == mNubView)) || KUControl::isInternalSubview(view);
}

// Touches.

void KUSlider::trackTouch(KUTouch* touch) {
    float w = mNubView ? mNubView->size().width : 0.0f;
    float travel = size().width - w;
    // Without room to travel the value cannot follow a finger.
    if (!(travel > 0.0f)) {
        return;
    }
    float x = touch->locationInView(this).x;
    float span = mMaximumValue - mMinimumValue;
    if (mDragging) {
        float previous = touch->previousLocationInView(this).x;
        // Only the finger's last step counts, so the nub does not jump to centre itself under the
        // finger. With a range of 0 to 1 and a travel of 180, a step of 18 adds 0.1.
        changeValue(clamped(mValue + span * (x - previous) / travel));
        return;
    }
    // The inverse of the sum in layoutSubviews(): x = 100 with w = 20 and travel = 180 gives t =
    // 0.5.
    float t = (x - w / 2) / travel;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    changeValue(mMinimumValue + span * t);
}

void KUSlider::touchBegan(KUTouch* touch) {
    if (mNubView) {
        KFPoint inNub = touch->locationInView(mNubView);
        if (mNubView->pointInside(inNub.x, inNub.y)) {
            mDragging = true;
        }
    }
    KUControl::touchBegan(touch);
}

void KUSlider::touchMoved(KUTouch* touch) {
    if (mDragging) {
        trackTouch(touch);
    }
    KUControl::touchMoved(touch);
}

void KUSlider::touchEnded(KUTouch* touch) {
    // Cleared before the actions go out, so a listener that asks isDragging() gets false.
    mDragging = false;
    sendActionsForControlEvents(KUControlEventValueChanged);
    KUControl::touchEnded(touch);
}

// A cancelled touch ends the drag too, so that a later touch beside the nub cannot move the
// value by a finger that is no longer on the nub.
void KUSlider::touchCancelled(KUTouch* touch) {
    mDragging = false;
    KUControl::touchCancelled(touch);
}

// Keys.

void KUSlider::keyDown(u32 keyCode, u32 modifierFlags) {
    if (isKeyForAction(keyCode, "left") || isKeyForAction(keyCode, "right")) {
        // The first key keeps control; a second one is swallowed while it is held.
        if (mHeldKey < 0) {
            mHeldKey = s32(keyCode);
        }
        return;
    }
    KUView::keyDown(keyCode, modifierFlags);
}

void KUSlider::keyUp(u32 keyCode, u32 modifierFlags) {
    if (mHeldKey >= 0 && u32(mHeldKey) == keyCode) {
        mHeldKey = -1;
        sendActionsForControlEvents(KUControlEventValueChanged);
        return;
    }
    KUView::keyUp(keyCode, modifierFlags);
}

void KUSlider::update(float elapsed) {
    KUView::update(elapsed);
    if (mHeldKey < 0) {
        return;
    }
    // Half the range for each 1.0 of elapsed, so the speed does not depend on how often updates
    // come: from 0 to 100, an elapsed of 0.1 gives a step of 5.
    float step = (mMaximumValue - mMinimumValue) * 0.5f * elapsed;
    if (isKeyForAction(u32(mHeldKey), "left")) {
        changeValue(mValue - step);
    } else if (isKeyForAction(u32(mHeldKey), "right")) {
        changeValue(mValue + step);
    }
}

void KUSlider::setHighlighted(bool highlighted) {
    KUControl::setHighlighted(highlighted);
    // Dropped on every call, whichever way the highlight goes, which ends the sweep. The key's
    // later release no longer matches in keyUp() and sends no value-changed event.
    mHeldKey = -1;
    if (mNubView) {
        mNubView->setImage(highlighted ? mNubHighlightedTexture : mNubTexture);
    }
}
