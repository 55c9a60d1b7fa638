#pragma once
// MonologueViewController: the story text that opens a chapter, one line at a time on a
// screen of its own. Each line fades in through a short ladder of greys, holds for 4 seconds
// and fades out; a tap or "positive" fades it out early. When the lines run out, on a navigation
// controller it asks its delegate to start the chapter there, or, presented over a game, leaves
// and tells its delegate.
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "ui/KUViewController.h"

class KULabel;
class MonologueViewControllerDelegate;

class MonologueViewController : public KUViewController {
public:
    enum Phase : s32 { PhaseWaiting = 0, PhaseFadingIn = 1, PhaseHolding = 2, PhaseFadingOut = 3 };
    static constexpr s32 kTopLevel = 6;

    // "Monologue.kinterface" from the resources.
    MonologueViewController();
    MonologueViewController(const MonologueViewController&) = delete;
    MonologueViewController& operator=(const MonologueViewController&) = delete;

    // Retained; entries that are not strings are passed over when their turn comes.
    void setLines(KFArray* lines);
    // Not retained.
    void setDelegate(MonologueViewControllerDelegate* delegate) { mDelegate = delegate; }
    s32 phase() const { return mPhase; }
    s32 level() const { return mLevel; }
    // The label's grey for a level of the ladder, 0 to 1.
    static float greyOfLevel(s32 level);

    // A tap or "positive" while a line fades in or holds starts its fade-out.
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void touchEnded(KUTouch* touch) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void update(float elapsed) override;
    KFString className() const override;

    ~MonologueViewController() override;

private:
    void takeNextLine();
    void finishLines();
    void fadeIn(float elapsed);
    void hold(float elapsed);
    void fadeOut(float elapsed);
    void showLevel();
    void endLineEarly();

    KULabel* mLabel;
    KFRef<KFArray> mLines;
    // The line taken from the array and not yet on the label; null when none waits.
    KFRef<KFString> mCurrentLine;
    s32 mPhase;
    float mTimer;
    s32 mLevel;
    MonologueViewControllerDelegate* mDelegate;
};
