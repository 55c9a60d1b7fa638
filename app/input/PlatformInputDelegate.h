#pragma once
// PlatformInputDelegate: what the input bridge and the controllers hand on to the application
// and the main function: the debug time scale, the full-screen toggle, and finger touches in
// drawable pixels. The application installs one with setPlatformInputDelegate; until then
// these inputs go nowhere (keys and controller buttons still reach the responder system).
// Touches carry the modifier flags of KUTouch (the mouse button in the low two bits, 0 for a
// finger) and, when they begin, their tap count.
#include "foundation/KFSize.h"
#include "foundation/KFString.h"

class PlatformInputDelegate : public KFObject {
public:
    KFString className() const override { return "PlatformInputDelegate"; }

    virtual void setTimeScale(float) {}
    virtual void applyWindowMode(bool) {}
    // The GL drawable's size in pixels; finger positions are fractions of it.
    virtual KFSize drawableSize() { return KFMakeSize(0.0f, 0.0f); }
    virtual void touchBegan(s64, u32, u32, float, float) {}
    virtual void touchMoved(s64, u32, float, float) {}
    virtual void touchEnded(s64, u32, float, float) {}
};

// Not retained; null removes it.
void setPlatformInputDelegate(PlatformInputDelegate* delegate);
PlatformInputDelegate* platformInputDelegate();
