#pragma once
// KUWindow: the top view of a screen's view tree, a subview of its KUScreen, scaled to the
// screen by its window base. Views inside a window take first-responder status only while the
// window's own flag allows it. Title bar, root view controller and frame autosave are still
// to come.
#include "ui/KUWindowBase.h"

class KUScreen;

class KUWindow : public KUWindowBase {
public:
    KUWindow();
    KUWindow(float x, float y, float width, float height);
    explicit KUWindow(KFDictionary* dictionary);

    KFString className() const override;
    // The window's own flag alone (asking window() would ask itself again).
    bool acceptsFirstResponder() const override;
    KUWindow* window() const override;

    ~KUWindow() override;
};

// The top window of the screen; null means the screen named "mainScreen". Null when the screen
// has no window (or, for null, when no main screen exists yet).
KUWindow* windowForScreen(KUScreen* screen);
// The window shown on the secondary screen; none until the window base manages it.
KUWindow* secondaryWindow();
