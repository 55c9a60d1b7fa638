#pragma once
// FocusView: the shared indicator that frames the focused control of screens driven by keys:
// two indicators from the interface file "FocusView" placed 64 points beside the target's
// edges, turning slowly. Its delegate names the target; without one it follows the first
// responder when that is a control with something to show. It takes no touches.
#include "ui/KUView.h"

class FocusViewDelegate;

class FocusView : public KUView {
public:
    FocusView();

    // Made on first use; where it is shown is up to the screen that uses it.
    static FocusView* sharedFocusView();
    // The shared one, or null before its first use.
    static FocusView* existingSharedFocusView();
    // Takes the shared one off its screen and lets it go; the next use makes it again from the
    // interface file then found.
    static void forgetSharedFocusView();

    // Not retained.
    virtual void setDelegate(FocusViewDelegate* delegate);
    virtual FocusViewDelegate* delegate() const;
    // The target by the rules above; null when there is none.
    virtual KUView* targetView();
    // Steps the turning, comes to the front and frames the target (hidden without one).
    void update(float elapsed) override;

    float elapsed() const { return mElapsed; }
    KUView* leftIndicator() const { return mLeftIndicator; }
    KUView* rightIndicator() const { return mRightIndicator; }
    KFString className() const override;
    ~FocusView() override;

private:
    KUView* makeIndicator();
    void place(KUView* indicator, KUView* target, float side);

    float mElapsed;
    KUView* mLeftIndicator;
    KUView* mRightIndicator;
    FocusViewDelegate* mDelegate;
};
