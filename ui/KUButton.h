#pragma once
// KUButton: the push button. It shows a background image, a foreground image (an icon) and a
// title, each chosen per control state, lays image and title out in one of six arrangements,
// and performs its action when tapped or when the input action bound to it ("positive" by
// default) is pressed while it is first responder: it posts "KFMessageButtonPerformAction"
// and sends KUControlEventPerformAction to its targets. A state without a background image of
// its own is shown by dimming the Normal one. Interface files create it as "KUButton"; its
// per-state looks travel in nine archive tables keyed by state name.
#include "ui/KURadioControl.h"

class KGFont;
class KGTexture;
class KUImageView;
class KULabel;

enum KUButtonLayout : u32 {
    KUButtonLayoutImageLeft = 0,
    KUButtonLayoutImageRight = 1,
    KUButtonLayoutImageTop = 2,
    KUButtonLayoutImageBottom = 3,
    KUButtonLayoutImageCenter = 4,
    KUButtonLayoutImageFill = 5,
};

extern const char* const KFMessageButtonPerformAction;

class KUButton : public KURadioControl {
public:
    KUButton();
    KUButton(float x, float y, float width, float height);
    // Restored from the dictionary when it is not null (the class registry's form).
    explicit KUButton(KFDictionary* dictionary);

    KFString description() const override;
    KFObject* copy() const override;
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32 keyCode, u32 modifierFlags) override;
    void touchEnded(KUTouch* touch) override;
    void setForegroundColor(float r, float g, float b, float a) override;
    void layoutSubviews() override;
    // Never one of the button's parts: taps on the title or the images reach the button.
    using KUView::hitTest;
    KUView* hitTestWithOptions(const KFPoint* point, bool includeInputDisabled, bool includeHidden,
                               bool searchOutside) override;
    KUView* hitTest(KFPoint point, bool includeInputDisabled, bool includeHidden) override;
    bool isInternalSubview(const KUView* view) const override;
    void setState(u32 state) override;
    void setSelected(bool selected) override;
    void radioDidSelect() override;
    void radioDidDeselect() override;

    virtual KULabel* titleLabel() const;
    virtual KUImageView* backgroundImageView() const;
    virtual KUImageView* foregroundImageView() const;
    virtual void setBackgroundImageColor(KFColor color);
    virtual KFColor backgroundImageColor() const;
    virtual void setForegroundImageColor(KFColor color);
    virtual KFColor foregroundImageColor() const;
    virtual void setLocalizationEnabled(bool enabled);
    virtual bool isLocalizationEnabled() const;
    // The input action that performs the button's action.
    virtual void setAction(const KFString& action);
    virtual KFString action() const;

    // Per-state looks; each getter falls back from the state's lowest flag to Normal.
    virtual void setBackgroundImage(KGTexture* image, u32 state);
    virtual KGTexture* backgroundImage(u32 state) const;
    virtual void setForegroundImage(KGTexture* image, u32 state);
    virtual KGTexture* foregroundImage(u32 state) const;
    virtual void setTitle(const KFString& title, u32 state);
    virtual void setTitle(KFString* title, u32 state);
    virtual KFString* title(u32 state) const;
    virtual void setTitleColor(KFColor color, u32 state);
    virtual KFColor titleColor(u32 state) const;
    virtual void setTitleFont(KGFont* font, u32 state);
    virtual KGFont* titleFont(u32 state) const;
    virtual void setTitlePadding(KFEdgeInsets padding, u32 state);
    virtual KFEdgeInsets titlePadding(u32 state) const;
    virtual void setShadowColor(KFColor color, u32 state);
    virtual KFColor shadowColor(u32 state) const;
    virtual void setShadowOffset(KFSize offset, u32 state);
    virtual KFSize shadowOffset(u32 state) const;
    virtual void setLayoutOffset(KFSize offset, u32 state);
    virtual KFSize layoutOffset(u32 state) const;
    virtual void setLayoutMode(u32 mode);
    virtual u32 layoutMode() const;

    // The per-state looks from and to the nine archive tables ("stateTitles", ...).
    void restoreStateTables(KFDictionary* archive);
    void writeStateTables(KFDictionary& archive) const;

    ~KUButton() override;

private:
    void commonInit();
    void performAction();
    void applyLabelStyle(KULabel* label, u32 state);
    void applyDimming(u32 state);

    KULabel* mTitleLabel;
    KUImageView* mBackgroundImageView;
    KUImageView* mForegroundImageView;
    u32 mLayoutMode;
    KFString mAction;
};
