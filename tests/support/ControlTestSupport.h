#pragma once
// Helpers for the control tests: a responder that records the control events it is sent, and
// touches made by hand (the application's input handler is not part of these tests).
#include <vector>

#include "ui/KUControl.h"
#include "ui/KUTouch.h"

class EventRecorder : public KUResponder {
public:
    std::vector<u32> events;
    std::vector<KFObject*> senders;
    void performAction(KFObject* sender, u32 event) override {
        events.push_back(event);
        senders.push_back(sender);
    }
    // Only the touch events (below KUControlEventSelectedChanged).
    std::vector<u32> touchEvents() const {
        std::vector<u32> out;
        for (u32 event : events) {
            if (event < KUControlEventSelectedChanged) {
                out.push_back(event);
            }
        }
        return out;
    }
};

// Begins a touch on the control at a screen point, as the input handler would.
inline KUTouch* beginTouch(KUControl* control, float x, float y, u32 modifiers = 0) {
    KUTouch* touch = new KUTouch(control, modifiers, x, y);
    control->touchBegan(touch);
    return touch;
}

inline void moveTouch(KUTouch* touch, float x, float y) {
    touch->setLocation(true, x, y);
    touch->view()->touchMoved(touch);
}

// Ends the touch at its current place and lets it go.
inline void endTouch(KUTouch* touch) {
    touch->view()->touchEnded(touch);
    touch->release();
}
