#pragma once
// TextboxDefaultDelegate: hands the input focus back, once a text box opened by the game has
// gone, to whoever had it before. One delegate serves one text box, which keeps it alive
// exactly as long as itself (TextboxOverlayViewController::addRetainedListener).
#include "foundation/KFObject.h"
#include "game/menus/TextboxOverlayViewControllerListener.h"

class KUResponder;

class TextboxDefaultDelegate : public KFObject, public TextboxOverlayViewControllerListener {
public:
    TextboxDefaultDelegate();
    TextboxDefaultDelegate(const TextboxDefaultDelegate&) = delete;
    TextboxDefaultDelegate& operator=(const TextboxDefaultDelegate&) = delete;

    // Not retained (the text box's presenter may be that responder): the focus goes back
    // only when the responder is still on one of the screens.
    virtual void setPreviousFirstResponder(KUResponder* responder);

    void textboxDidFinish(TextboxOverlayViewController* textbox) override;
    void textboxDidDismiss(TextboxOverlayViewController* textbox) override;
    KFString className() const override;

    ~TextboxDefaultDelegate() override;

private:
    KUResponder* mPreviousFirstResponder;
};
