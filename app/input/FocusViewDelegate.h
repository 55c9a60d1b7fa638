#pragma once
// FocusViewDelegate: tells the shared focus indicator which view to frame.
class FocusView;
class KUView;

class FocusViewDelegate {
public:
    // Null hides the indicator.
    virtual KUView* focusTargetView(FocusView* focusView) {
        (void)focusView;
        return nullptr;
    }
    virtual ~FocusViewDelegate() = default;
};
