#pragma once
// KUSwitch: the on/off control of the option screens, a background image with a sliding nub.
// A tap, the "positive" action, or the "left" and "right" actions toggle it; the nub slides to
// its new end in two steps of 0.1 s, and at the end of the slide the switch posts
// "KFMessageSwitchValueChanged" and sends the value-changed control event. Code sets the value
// at once, without a slide or a notice. Interface files make it as "KUSwitch".
#include "ui/KUControl.h"

class KGTexture;
class KUImageView;

class KUSwitch : public KUControl {
public:
    // The message posted, with the switch as sender, at the end of every slide.
    static const KFString& valueChangedMessage();

    // Restored from the archive when the dictionary is not null.
    explicit KUSwitch(KFDictionary* dictionary = nullptr);

    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;
    void setHighlighted(bool highlighted) override;
    void layoutSubviews() override;
    void update(float elapsed) override;
    void touchBegan(KUTouch* touch) override;
    void touchMoved(KUTouch* touch) override;
    void touchEnded(KUTouch* touch) override;
    void touchCancelled(KUTouch* touch) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32 keyCode, u32 modifierFlags) override;
    void animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                KFObject* userInfo) override;
    bool isInternalSubview(const KUView* view) const override;

    // The flag changes at once; an animated change slides the nub and reports at the end.
    void setOn(bool on, bool animated = false);
    bool isOn() const { return mOn; }
    bool isSliding() const { return mSlideStep != 0; }
    s32 pendingToggles() const { return mPendingToggles; }
    KFRect onFrame() const { return mOnFrame; }
    KFRect offFrame() const { return mOffFrame; }
    KFRect middleFrame() const { return mMiddleFrame; }
    // Null until the first layout; the nub lies inside the background view.
    KUImageView* backgroundView() const { return mBackgroundView.get(); }
    KUImageView* nubView() const { return mNubView.get(); }

    ~KUSwitch() override;

private:
    KFRect restFrame() const { return mOn ? mOnFrame : mOffFrame; }
    void slideStep(const KFRect& frame);
    void stepFinished();
    void finishSlide();

    KFRect mOnFrame;
    KFRect mOffFrame;
    KFRect mMiddleFrame;
    bool mOn;
    s32 mPendingToggles;
    // 0 idle, 1 towards the middle, 2 towards the end.
    int mSlideStep;
    // Set by the nub's animator, acted on after the frame's update, so that the next step never
    // replaces the animator while it is still telling its listeners.
    bool mStepDone;
    KGTexture* mBackgroundOnTexture;
    KGTexture* mBackgroundOffTexture;
    KGTexture* mNubTexture;
    KGTexture* mNubHighlightedTexture;
    KFRef<KUImageView> mBackgroundView;
    KFRef<KUImageView> mNubView;
};
