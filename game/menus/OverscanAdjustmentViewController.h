#pragma once
// OverscanAdjustmentViewController: lets the player pull the picture in from a television's
// overscan area with the direction keys. Held keys move the main window's margin 8 points a
// step (480 points a second), between 0 and 160 across and 0 and 80 down; confirm stores it in
// the setting "overscanAdjustment" and leaves. The options screen and the main menu open it.
#include "foundation/KFSize.h"
#include "ui/KUViewController.h"

class OverscanAdjustmentViewControllerDelegate;

class OverscanAdjustmentViewController : public KUViewController {
public:
    // "OverscanAdjustment.kinterface"; the margin starts at 160 × 80.
    OverscanAdjustmentViewController();
    OverscanAdjustmentViewController(const OverscanAdjustmentViewController&) = delete;
    OverscanAdjustmentViewController& operator=(const OverscanAdjustmentViewController&) = delete;

    // Not retained.
    virtual void setDelegate(OverscanAdjustmentViewControllerDelegate* delegate);
    virtual OverscanAdjustmentViewControllerDelegate* delegate() const;

    KFString className() const override;
    // Opening always starts from the margin held here, whatever the window had.
    void viewWillAppear(bool animated) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32 keyCode, u32 modifierFlags) override;
    void update(float elapsed) override;

    KFSize overscan() const { return mOverscan; }

    ~OverscanAdjustmentViewController() override;

private:
    enum Direction { kUp, kDown, kLeft, kRight, kNoDirection };
    static Direction directionOfKey(u32 keyCode);
    void applyOverscan();
    void confirm();

    KFSize mOverscan;
    bool mHeldDirections[4];
    OverscanAdjustmentViewControllerDelegate* mDelegate;
};
