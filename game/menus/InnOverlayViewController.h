#pragma once
// InnOverlayViewController: the inn a script opens. It shows the party's gold and the room
// price and offers a stay (paid; every active member back to full hit and magic points with
// no status) or leaving. The script hears "onSuccess" or "onCancel", then "onDismiss".
#include "game/world/ScriptableViewController.h"

class KUButton;
class KULabel;

class InnOverlayViewController : public ScriptableViewController {
public:
    InnOverlayViewController();
    InnOverlayViewController(const InnOverlayViewController&) = delete;
    InnOverlayViewController& operator=(const InnOverlayViewController&) = delete;

    virtual void setRoomPrice(s32 price);
    virtual s32 roomPrice() const;

    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32, u32) override {}
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    KFString className() const override;

    ~InnOverlayViewController() override;

private:
    void stay();
    void leave();
    // Fires the cue, then "onDismiss", then leaves with animation.
    void finish(const char* cue);

    s32 mRoomPrice;
    KULabel* mMoneyLabel;
    KULabel* mRateLabel;
    KUButton* mStayButton;
    KUButton* mLeaveButton;
};
