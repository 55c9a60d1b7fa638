#pragma once
// KUWindow: the top view of a screen's view tree, a subview of its KUScreen, scaled to the
// screen by its window base. Views inside a window take first-responder status only while the
// window's own flag allows it. Title bar, root view controller and frame autosave are still
// to come.
#include "ui/KUWindowBase.h"

class KUAlertView;
class KUScreen;
class KUViewController;

class KUWindow : public KUWindowBase {
public:
    KUWindow();
    KUWindow(float x, float y, float width, float height);
    explicit KUWindow(KFDictionary* dictionary);

    KFString className() const override;
    // The window's own flag alone (asking window() would ask itself again).
    bool acceptsFirstResponder() const override;
    KUWindow* window() const override;

    // ---- Alerts and the root view controller ----
    // The front-most subview that is an alert view, or null.
    virtual KUAlertView* alertView();
    // The root view controller; with create, one is made when there is none. Its view fills
    // the window and the window is its responder parent. (Until the full window exists, the
    // one made is a plain view controller.)
    virtual KUViewController* rootViewController(bool create);
    // ---- end ----

    ~KUWindow() override;

private:
    KUViewController* mRootViewController;
};

// The top window of the screen; null means the screen named "mainScreen". Null when the screen
// has no window (or, for null, when no main screen exists yet).
KUWindow* windowForScreen(KUScreen* screen);
// ---- Focus window ----
// The window of the first responder (a view controller's through its view); without a first
// responder, or with one in no window, the top window of "mainScreen".
KUWindow* focusWindow();
// ---- end ----
// The window shown on the secondary screen; none until the window base manages it.
KUWindow* secondaryWindow();
