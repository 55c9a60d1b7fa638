#pragma once
// TextboxOverlayViewControllerListener: told when a text box's last page has been read and
// when the box has gone. The default listener of the script functions hands the focus back;
// the battle screen follows its console with it.
class TextboxOverlayViewController;

class TextboxOverlayViewControllerListener {
public:
    // Before the box starts to leave.
    virtual void textboxDidFinish(TextboxOverlayViewController* textbox) = 0;
    // After the box has disappeared and fired its "onDismiss" cue.
    virtual void textboxDidDismiss(TextboxOverlayViewController* textbox) = 0;
    virtual ~TextboxOverlayViewControllerListener() = default;
};
