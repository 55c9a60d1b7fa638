#pragma once
// OptionsViewController: the status menu's options page: a scrolling column of rows (volumes,
// text speed, graphics and music variants, visible monsters, window mode, key configuration,
// achievements, the touch pad, and five debug rows shown while "cheatMenuEnabled" is on).
// Every change is applied at once and stored in the settings, which are written to disk when
// the page has gone. Two hidden arrow-key sequences toggle the debug rows and the handheld look.
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "ui/KUViewController.h"

class KUButton;
class KULabel;
class KUScrollView;
class KUSlider;
class KUSwitch;

class OptionsViewController : public KUViewController {
public:
    // "Options.kinterface".
    OptionsViewController();
    OptionsViewController(const OptionsViewController&) = delete;
    OptionsViewController& operator=(const OptionsViewController&) = delete;

    // Every control from its source, the rows shown or hidden, the debug labels, the stacking.
    virtual void refresh();
    // The debug buttons' amounts: experience to the leader's next level, gold doubled up to
    // 100000.
    virtual void refreshDebugLabels();
    virtual void dismiss();
    // Scrolls the column so the focused control is whole in view.
    virtual void scrollFocusedControlIntoView();
    // Whether the window-mode and key-configuration rows show. They do on this platform
    // whatever its idiom: the key configuration is where keys are remapped.
    virtual bool showsDesktopRows() const;

    const KFArray& debugMenuSequence() const { return *mDebugMenuSequence; }
    const KFArray& handheldModeSequence() const { return *mHandheldModeSequence; }
    KUScrollView* optionsGroupScrollView() const { return mScrollView; }

    // The screens the page opens (the key configuration, the achievements) are shown over the
    // whole of the screen that holds the page: the page itself lies between that screen's
    // buttons and its footer, which would cover theirs.
    KUView* presentationView() const override;
    void handleMessage(s32 tag, KFObject* sender, const KFString& name) override;
    bool becomeFirstResponder() override;
    KUResponder* initialFirstResponder() override;
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32, u32) override {}
    void keySequenceTyped(KFObject* origin, const KFArray& sequence) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    KFString className() const override;

    ~OptionsViewController() override;

private:
    void refreshControls();
    void applyRowVisibility();
    void stackRows();
    void switchChanged(KUSwitch* control);
    void buttonPressed(KUView* button);
    void giveExperience();
    void giveGold();
    void giveCaptureNet();
    void openKeyConfiguration();
    void openAchievements();
    void copyMapToClipboard();
    KUView* row(const char* objectID);

    KFRef<KFArray> mDebugMenuSequence;
    KFRef<KFArray> mHandheldModeSequence;
    KUButton* mDismissButton;
    KUScrollView* mScrollView;
    KUSlider* mSoundEffectsVolumeSlider;
    KUSlider* mMusicVolumeSlider;
    KUSlider* mTextSpeedSlider;
    KUSwitch* mRetroGraphicsSwitch;
    KUSwitch* mRetroMusicSwitch;
    KUSwitch* mVisibleMonstersSwitch;
    KUSwitch* mFullScreenSwitch;
    KUButton* mKeyConfigurationButton;
    KUButton* mAchievementsButton;
    KUButton* mOverscanButton;
    KUSwitch* mVirtualControllerSwitch;
    KUButton* mDebugGiveExperienceButton;
    KUButton* mDebugGiveGoldButton;
    KUButton* mDebugGiveCaptureNetButton;
    KUSwitch* mDebugDisableBattlesSwitch;
    KUSwitch* mDebugPerformanceSwitch;
    KULabel* mDebugBuildTimeLabel;
};
