/*
 * Carries an alert's texts and state between a presenter, which displays it, and a delegate, which
 * hears the outcome. show and dismissWithButtonIndex go out to the one installed presenter;
 * presented, pressButton and dismissed come back from it and pass the news on to the delegate. The
 * chosen index is stored when dismissal starts and reaches the delegate once dismissed is called.
 */
#include "app/save/SaveManagerAlert.h"

namespace {

SaveManagerAlertPresenter* gPresenter = nullptr;

} // namespace

void SaveManagerAlertDelegate::clickedButtonAtIndex(SaveManagerAlert*, s32) {}
void SaveManagerAlertDelegate::didPresentAlertView(SaveManagerAlert*, bool) {}
void SaveManagerAlertDelegate::didDismissAlertView(SaveManagerAlert*, bool) {}
void SaveManagerAlertDelegate::didDismissWithButtonIndex(SaveManagerAlert*, s32) {}

SaveManagerAlert::SaveManagerAlert(const KFString& title, const KFString& message, SaveManagerAlertDelegate* delegate,
                                   const KFString& cancelButtonTitle, const KFString& otherButtonTitle)
    : mTitle(title), mMessage(message), mCancelButtonTitle(cancelButtonTitle), mOtherButtonTitle(otherButtonTitle),
      mDelegate(delegate), mSelectedButtonIndex(-1), mButtonIndex(-1), mTag(0), mDismissed(false) {}

void SaveManagerAlert::setPresenter(SaveManagerAlertPresenter* presenter) {
    gPresenter = presenter;
}

SaveManagerAlertPresenter* SaveManagerAlert::presenter() {
    return gPresenter;
}

s32 SaveManagerAlert::numberOfButtons() const {
    return (hasCancelButton() ? 1 : 0) + (mOtherButtonTitle.byteLength() > 0 ? 1 : 0);
}

KFString SaveManagerAlert::buttonTitleAtIndex(s32 index) const {
    if (hasCancelButton() && index == 0) {
        return mCancelButtonTitle;
    }
    // With a cancel button this tests index 0 + 1 = 1; without one, cancelButtonIndex() is -1 and
    // the other button answers to 0.
    if (mOtherButtonTitle.byteLength() > 0 && index == cancelButtonIndex() + 1) {
        return mOtherButtonTitle;
    }
    return KFString();
}

void SaveManagerAlert::show(bool animated) {
    if (gPresenter) {
        gPresenter->presentAlert(this, animated);
    }
}

void SaveManagerAlert::dismissWithButtonIndex(s32 index, bool animated, float duration, float delay) {
    if (mDismissed) {
        return;
    }
    // Set before the presenter is called, so a presenter that calls back at once cannot start a
    // second dismissal.
    mDismissed = true;
    mButtonIndex = index;
    if (gPresenter) {
        gPresenter->dismissAlert(this, index, animated, duration, delay);
    }
}

void SaveManagerAlert::presented(bool animated) {
    if (mDelegate) {
        mDelegate->didPresentAlertView(this, animated);
    }
}

// A press while the alert already leaves only reports the click, as the alert view does.
void SaveManagerAlert::pressButton(s32 index) {
    // The delegate may drop the last reference during its callback, and mDismissed is still read
    // afterwards.
    retain();
    if (mDelegate) {
        mDelegate->clickedButtonAtIndex(this, index);
    }
    // If the delegate dismissed the alert during the click, its index stands.
    if (!mDismissed) {
        dismissWithButtonIndex(index, true, 0.5f, 0.0f);
    }
    release();
}

void SaveManagerAlert::dismissed(bool animated) {
    retain();
    if (mDelegate) {
        mDelegate->didDismissAlertView(this, animated);
        mDelegate->didDismissWithButtonIndex(this, mButtonIndex);
    }
    release();
}

KFString SaveManagerAlert::className() const {
    return "SaveManagerAlert";
}

SaveManagerAlert::~SaveManagerAlert() {}
