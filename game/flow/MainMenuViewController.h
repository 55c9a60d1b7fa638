#pragma once
// MainMenuViewController: the title screen. It shows the logo in the look "16BitEnabled"
// chooses, a cloud layer drifting down, and one button with the new-game or continue images,
// and plays "Opening". For a second after it comes on screen no confirm is taken. Confirming
// plays "sfxMenuSelect" and opens the continue screen (on the second screen when there is one);
// left alone for 5 seconds it starts the attract demo, a game loaded from "AttractMode.plist"
// at the entrance "demo1" (only when that file exists). Key releases stop here, and the second screen cannot be toggled on it.
#include "foundation/KFRef.h"
#include "foundation/KFTimerDelegate.h"
#include "game/menus/OverscanAdjustmentViewControllerDelegate.h"
#include "ui/KUAnimatorListener.h"
#include "ui/KUViewController.h"

class GameStartPreparation;
class ContinueGameViewController;
class KUButton;
class KUImageView;
class TileDrawingWarmUpView;

class MainMenuViewController : public KUViewController,
                               public KFTimerDelegate,
                               public OverscanAdjustmentViewControllerDelegate {
public:
    MainMenuViewController();
    // The title's interface file.
    static KFString interfacePath();
    MainMenuViewController(const MainMenuViewController&) = delete;
    MainMenuViewController& operator=(const MainMenuViewController&) = delete;

    KFString className() const override;
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32 keyCode, u32 modifierFlags) override;
    bool canToggleSecondaryScreen() override;
    void animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                KFObject* userInfo) override;
    void viewWillLoad() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // Counts the input delay down and scrolls the clouds 96 points a second, wrapping within
    // [−512, 0).
    void update(float dt) override;
    void timerFired(KFTimer* timer) override;

    // 0 the continue screen, 1 the attract demo; nothing while the input delay runs.
    virtual void beginTransition(s32 kind);
    virtual void restartAttractTimer();
    // The overscan screen has closed: the menu comes in again with its music and timer.
    void overscanAdjustmentDidFinish(OverscanAdjustmentViewController* controller) override;
    virtual void restartMusicAndAttractTimer();

    KUButton* continueGameButton() const { return mContinueGameButton; }
    KUImageView* cloudImageView() const { return mCloudImageView; }
    float inputDelay() const { return mInputDelay; }
    bool hasAttractTimer() const { return mAttractTimer.get() != nullptr; }
    u32 confirmCount() const { return mConfirmCount; }
    ContinueGameViewController* continueGameViewController() const { return mContinueGameViewController; }
    // The demonstration's preparation while it runs (the title's last second before its timer).
    GameStartPreparation* attractDemoPreparation() const { return mDemoPreparation; }

    ~MainMenuViewController() override;

protected:
    virtual void performPendingTransition();
    virtual void showContinueScreen();
    virtual void startAttractDemo();
    // Whether the demonstration's map opens; one whose file or tile-set picture is there but does
    // not load is named (the damaged-file alert).
    virtual bool attractMapOpens();
    virtual bool confirmsWithButton();
    void stopAttractTimer();
    void scheduleAttractTimer();
    void chooseButtonImages();
    // Adds the view that draws the coming maps' tile sets once, when the read-ahead has
    // found them, and takes it away when it has drawn them all; once in the process's life.
    void warmUpTileDrawing();
    // In the last frames before the idle timer starts the demonstration, a piece of its
    // preparation a frame, once the read-ahead has handed over.
    void prepareAttractDemo();
    void dropAttractDemoPreparation();

    KUButton* mContinueGameButton;
    KUImageView* mCloudImageView;
    KUView* mBlinder;
    KFRef<KFTimer> mAttractTimer;
    KFRef<KFDictionary> mAttractModeData;
    // In the view while it draws (the view holds it).
    TileDrawingWarmUpView* mTileWarmUp;
    KFRef<GameStartPreparation> mDemoPreparation;
    s32 mPendingTransition;
    float mInputDelay;
    // Confirms taken (tests read this).
    u32 mConfirmCount;
    // Made once and shown at every confirm.
    KFRef<ContinueGameViewController> mContinueGameViewController;
};
