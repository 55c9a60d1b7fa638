#pragma once
// KUScreen: the root view of one output area, the device's picture ("mainScreen") or the
// second picture ("secondaryScreen"). Windows are its subviews. A process-wide registry keeps
// the screens by name in creation order; the main loop lays them out, updates and draws them.
// When a screen joins or leaves, the root view controllers that exist on every window of every
// screen hear willEnterDualScreen and didEnterDualScreen, or willEnterSingleScreen and
// didEnterSingleScreen, around the change.
#include "ui/KUView.h"

class KUWindow;

class KUScreen : public KUView {
public:
    // Named, transparent; screenNamed sizes it to the render size. It archives and names its
    // class as a plain view does.
    explicit KUScreen(const KFString& name);

    ~KUScreen() override;
};

// The registered screen of that name, made (at the render size) and registered when missing.
KUScreen* screenNamed(const KFString& name);
u32 screenCount();
// The screens in creation order, as they are at the call.
KFArray allScreens();
// The screen at that place in creation order, or null; for walks that must not allocate.
KUScreen* screenAtIndex(u32 index);
void removeScreen(KUScreen* screen);
void removeAllScreens();
// The screen's direct subviews that are windows, bottom to top, and the last of them.
KFArray windowsOfScreen(const KUScreen* screen);
KUWindow* topWindowOfScreen(const KUScreen* screen);
