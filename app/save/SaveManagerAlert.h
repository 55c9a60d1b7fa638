#pragma once
// SaveManagerAlert: the alerts of the save manager and its screen (the slot prompts, the saving
// notice, the cloud save's error notice), with the operations and delegate calls of the
// framework's modal alert view under the same names, so that the alert view replaces it word
// for word once it is part of the framework. A title, a message, a cancel button (index 0) and
// at most one other button (index 1; 0 without a cancel button), a tag and a name. Until then
// showing and dismissing go to the installed presenter, which puts the alert in front of the
// player and reports back through the alert (tests install one that presses buttons); without
// a presenter an alert is not shown.
#include "foundation/KFString.h"

class SaveManagerAlert;

// Empty defaults: implementers override what they need.
class SaveManagerAlertDelegate {
public:
    virtual void clickedButtonAtIndex(SaveManagerAlert* alert, s32 index);
    virtual void didPresentAlertView(SaveManagerAlert* alert, bool animated);
    virtual void didDismissAlertView(SaveManagerAlert* alert, bool animated);
    virtual void didDismissWithButtonIndex(SaveManagerAlert* alert, s32 index);
    virtual ~SaveManagerAlertDelegate() = default;
};

class SaveManagerAlertPresenter {
public:
    // The presenter keeps a reference while the alert is up.
    virtual void presentAlert(SaveManagerAlert* alert, bool animated) = 0;
    virtual void dismissAlert(SaveManagerAlert* alert, s32 buttonIndex, bool animated, float duration,
                              float delay) = 0;
    virtual ~SaveManagerAlertPresenter() = default;
};

class SaveManagerAlert : public KFObject {
public:
    // An empty title means no such button. The delegate is not retained.
    SaveManagerAlert(const KFString& title, const KFString& message, SaveManagerAlertDelegate* delegate,
                     const KFString& cancelButtonTitle, const KFString& otherButtonTitle);
    SaveManagerAlert(const SaveManagerAlert&) = delete;
    SaveManagerAlert& operator=(const SaveManagerAlert&) = delete;

    // Not retained; null shows nothing.
    static void setPresenter(SaveManagerAlertPresenter* presenter);
    static SaveManagerAlertPresenter* presenter();

    KFString title() const { return mTitle; }
    KFString message() const { return mMessage; }
    KFString cancelButtonTitle() const { return mCancelButtonTitle; }
    KFString otherButtonTitle() const { return mOtherButtonTitle; }
    SaveManagerAlertDelegate* delegate() const { return mDelegate; }
    bool hasCancelButton() const { return mCancelButtonTitle.byteLength() > 0; }
    s32 cancelButtonIndex() const { return hasCancelButton() ? 0 : -1; }
    s32 numberOfButtons() const;
    // The title of a button index; null past the buttons.
    KFString buttonTitleAtIndex(s32 index) const;
    void setSelectedButtonIndex(s32 index) { mSelectedButtonIndex = index; }
    // −1 when none.
    s32 selectedButtonIndex() const { return mSelectedButtonIndex; }
    bool isDismissed() const { return mDismissed; }

    void show(bool animated);
    // Once only; later calls do nothing.
    void dismissWithButtonIndex(s32 index, bool animated, float duration, float delay);

    // What the presenter reports, in the alert view's order: the fade-in ended; a button was
    // pressed (the click, then the dismissal); the fade-out ended.
    void presented(bool animated);
    void pressButton(s32 index);
    void dismissed(bool animated);

    // The name the alert queue tells alerts apart by.
    void setName(const KFString& name) override { mName = name; }
    KFString name() const override { return mName; }
    void setTag(s32 tag) override { mTag = tag; }
    s32 tag() const override { return mTag; }
    KFString className() const override;
    ~SaveManagerAlert() override;

private:
    KFString mTitle;
    KFString mMessage;
    KFString mCancelButtonTitle;
    KFString mOtherButtonTitle;
    KFString mName;
    SaveManagerAlertDelegate* mDelegate;
    s32 mSelectedButtonIndex;
    s32 mButtonIndex;
    s32 mTag;
    bool mDismissed;
};
