#pragma once
// KUAlertView: the modal message box. A full-window view that dims what lies behind it and
// shows, in a centred content box, a title, a message, an optional extra view, an optional
// text field and a row of buttons (the cancel button first, then the others). While it is up
// it holds the input focus on one of its buttons, swallows keys, takes the "negative" action
// as cancel, fades and slides in and out, and reports to its delegate. The look comes from
// "KUAlertView.kinterface" when the resources have one (read once per process), else it is
// built in code. The application's alert queue, the save screens and the menus make alerts;
// a window reports its front-most one through KUWindow::alertView.
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "ui/KUView.h"

class KFDictionary;
class KGFont;
class KUAlertViewDelegate;
class KUButton;
class KUImageView;
class KULabel;
class KUMatrixView;
class KUTextField;

class KUAlertView : public KUView {
public:
    // A non-empty other title becomes the only other button.
    KUAlertView(const KFString& title, const KFString& message, KUAlertViewDelegate* delegate,
                const KFString& cancelButtonTitle, const KFString& otherButtonTitle, bool showsTextField);
    // The other titles may be null.
    KUAlertView(const KFString& title, const KFString& message, KUAlertViewDelegate* delegate,
                const KFString& cancelButtonTitle, KFArray* otherButtonTitles, bool showsTextField);

    KFString className() const override;

    // Hands the focus to the selected button (button 0 when none is) and answers false; an
    // alert without buttons keeps the focus itself.
    bool becomeFirstResponder() override;
    bool acceptsFirstResponder() const override;
    // A button's perform-action event, or the text field's value change while there is one
    // other button, chooses a button; everything else stops here.
    void performAction(KFObject* sender, u32 controlEvents) override;
    // "negative" (or "home") dismisses with the cancel index; every key stops here.
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32 keyCode, u32 modifierFlags) override;
    void animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                KFObject* userInfo) override;
    void layoutSubviews() override;
    // While up and front-most in its window, takes the focus back when it lost it, whatever
    // holds it; the holder becomes the focus beneath.
    void update(float elapsed) override;

    // Gives every button its title, images, font, colours and tag (its index).
    virtual void rebuildButtons();

    virtual void setMessage(const KFString& message);
    virtual void setOtherButtonTitles(KFArray* titles);
    virtual void addButtonWithTitle(const KFString& title);
    // 0 with a cancel button, −1 without.
    virtual int cancelButtonIndex() const;
    virtual bool hasCancelButton() const;
    virtual void setSelectedButtonIndex(int index);
    // The first selected button's index, −1 when none.
    virtual int selectedButtonIndex();
    // Fades in over the window (null: the focus window); nothing without a window. The alert
    // takes the focus from whatever holds it, even a holder that refuses to resign, and gives
    // it back there when it goes (see focusBeneath).
    virtual void show(bool animated, KUWindow* window);
    // Once only; with a duration or delay the alert fades out, otherwise it goes at once.
    virtual void dismissWithButtonIndex(int index, bool animated, float duration, float delay);

    // The button with that index, or null.
    KUButton* buttonAtIndex(int index);
    int buttonCount() const;
    KUView* contentView() const { return mContentView; }
    KUView* backgroundView() const { return mBackgroundView; }
    KUImageView* backgroundImageView() const { return mBackgroundImageView; }
    KULabel* titleLabel() const { return mTitleLabel; }
    KULabel* messageLabel() const { return mMessageLabel; }
    KUView* extraView() const { return mExtraView; }
    KUTextField* textField() const { return mTextField; }
    KUMatrixView* buttonMatrixView() const { return mButtonMatrix; }
    KFSize loadedContentSize() const { return mContentSize; }
    KUAlertViewDelegate* delegate() const { return mDelegate; }
    bool isDismissed() const { return mDismissed; }
    // The index the alert was dismissed with; −1 before.
    int dismissedButtonIndex() const { return mButtonIndex; }
    // What held the focus when the alert took it (retained until the alert goes), or null. Once
    // dismissed, the focus goes to the next alert of the window, else back here while it is
    // still in the window and takes it, else to the window's root view controller.
    KUResponder* focusBeneath() const { return mFocusBeneath.get(); }

    ~KUAlertView() override;

private:
    void build(const KFString& title, const KFString& message, KUAlertViewDelegate* delegate,
               const KFString& cancelButtonTitle, bool showsTextField);
    void findOrMakeParts();
    void findOrMakeBackground();
    template <typename View> View* addPart(const KFRef<View>& part);
    KULabel* findOrMakeLabel(const char* objectID, const char* fontName, float fontSize);
    template <typename View> View* findPart(const char* objectID);
    void styleButton(KUButton* button, const KFString& title, int index, bool isCancel, KGFont* font);
    // Places an element at the running y, centred in the inner width; an element of height 0
    // takes no room.
    void placeBelow(KUView* view, float innerWidth, float& y);
    void layoutButtonMatrix(float innerWidth, float& y);
    // Lays the parts out in a box of that size, centred; the box's height.
    float layoutParts(KFSize box);
    // The title's and the message's fonts a point smaller; false when both are at the smallest.
    bool shrinkTexts();
    void adoptCurrentLook();
    void chooseButton(int index);
    void beginAnimatedDismissal(int index);
    void finishDismissal(bool animated);
    // Takes the focus from whatever holds it, remembering the holder when it lies outside.
    void takeFocus();
    void setFocusBeneath(KUResponder* responder);
    void giveFocusBack(KUWindow* own);

    KUView* mContentView;
    KUView* mBackgroundView;
    KUImageView* mBackgroundImageView;
    KULabel* mTitleLabel;
    KULabel* mMessageLabel;
    KUView* mExtraView;
    KUTextField* mTextField;
    KUMatrixView* mButtonMatrix;
    KFString mCancelButtonTitle;
    KFArray mOtherButtonTitles;
    bool mShowsTextField;
    KFSize mContentSize;
    KGFont* mButtonFont;
    KFColor mHighlightedTitleColor;
    KFColor mNormalTitleColor;
    KFColor mSelectedTitleColor;
    float mHorizontalMargin;
    float mTopMargin;
    float mButtonSpacing;
    float mVerticalSpacing;
    KUAlertViewDelegate* mDelegate;
    // The look's view state the alert was built from (owned by the shared look), or null when
    // it was built in code.
    KFDictionary* mLookState;
    bool mDismissed;
    int mButtonIndex;
    KFRef<KUResponder> mFocusBeneath;
};
