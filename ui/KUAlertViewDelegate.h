#pragma once
// KUAlertViewDelegate: hears what an alert view does: a button pressed, the alert shown and
// dismissed (with the index it was dismissed with). The application's alert queue, the save
// screens and the game's menus implement it, mostly the last operation. Not an engine object;
// every operation does nothing by default. The delegate must outlive its alert.
class KUAlertView;

class KUAlertViewDelegate {
public:
    virtual void clickedButtonAtIndex(KUAlertView*, int) {}
    virtual void willPresentAlertView(KUAlertView*, bool) {}
    virtual void didPresentAlertView(KUAlertView*, bool) {}
    virtual void willDismissAlertView(KUAlertView*, bool) {}
    virtual void didDismissAlertView(KUAlertView*, bool) {}
    virtual void willDismissWithButtonIndex(KUAlertView*, int) {}
    virtual void didDismissWithButtonIndex(KUAlertView*, int) {}
    virtual ~KUAlertViewDelegate() = default;
};
