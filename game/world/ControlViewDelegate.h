#pragma once
// ControlViewDelegate: what the on-screen control pad asks and tells the game (the game view
// controller answers). Every operation is called on the main thread from the pad's input
// handling.
class KUTouch;

class ControlViewDelegate {
public:
    // Asked before every direction key, pad press, drag and tap.
    virtual bool controlViewAcceptsInput() = 0;
    // Asked on every key release: a game without save data is the attract demo.
    virtual bool controlViewIsDemo() = 0;
    // A key was released in the demo: leave it (afterSave: save first).
    virtual void controlViewRequestsExit(bool afterSave) = 0;
    virtual void controlViewRunPressed() = 0;
    virtual void controlViewRunReleased() = 0;
    // A "positive" key (null touch) or a tap on the panel (the touch); whether it was handled.
    virtual bool controlViewPrimaryAction(KUTouch* touch) = 0;
    virtual void controlViewMenuPressed() = 0;
    virtual void controlViewShowStatus() = 0;
    virtual bool controlViewCanShowStatus() = 0;

protected:
    virtual ~ControlViewDelegate() = default;
};
