#pragma once
// KUSlider: the horizontal value control of the option screens (volumes and the like). A nub
// whose centre runs across the slider's width in proportion to a value within a range; it can
// be dragged by touch, and the "left" and "right" actions sweep the value while their key is
// held. Changes go out as the value-changed control event: on every step while the value moves
// when continuous, and always once when the touch or the key is released. Interface files make
// it as "KUSlider".
#include "ui/KUControl.h"

class KGTexture;
class KUImageView;

class KUSlider : public KUControl {
public:
    // Restored from the archive when the dictionary is not null.
    explicit KUSlider(KFDictionary* dictionary = nullptr);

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
    bool isInternalSubview(const KUView* view) const override;

    // Moves the value by the touch: relatively while dragging the nub, else to the touch.
    virtual void trackTouch(KUTouch* touch);

    // Clamped to the range; requests layout and sends nothing.
    void setValue(float value);
    float value() const { return mValue; }
    void setContinuous(bool continuous) { mContinuous = continuous; }
    bool isContinuous() const { return mContinuous; }
    float minimumValue() const { return mMinimumValue; }
    float maximumValue() const { return mMaximumValue; }
    bool isDragging() const { return mDragging; }
    s32 heldKey() const { return mHeldKey; }
    // Null until the first layout.
    KUImageView* trackView() const { return mTrackView; }
    KUImageView* nubView() const { return mNubView; }

    ~KUSlider() override;

private:
    float clamped(float value) const;
    // The value's place within the range, 0 for an empty range.
    float fraction() const;
    void changeValue(float value);
    void placeTrack(float width, float height);

    bool mDragging;
    bool mContinuous;
    float mValue;
    float mMinimumValue;
    float mMaximumValue;
    KGTexture* mTrackTexture;
    KGTexture* mNubTexture;
    KGTexture* mNubHighlightedTexture;
    KFRef<KUImageView> mTrackView;
    KFRef<KUImageView> mNubView;
    s32 mHeldKey;
};
