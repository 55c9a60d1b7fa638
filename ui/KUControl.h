#pragma once
// KUControl: the base of every interactive element (buttons, drop-downs, menus, radio
// controls). It adds to the view a set of state flags, a table of per-state properties that
// subclasses draw from, and targets that hear its control events. Touches on it become
// control events; focus and enabling follow the responder chain.
#include "foundation/KFEdgeInsets.h"
#include "foundation/KFSize.h"
#include "ui/KUView.h"

enum KUControlState : u32 {
    KUControlStateNormal = 0,
    KUControlStateDisabled = 1,
    KUControlStateHighlighted = 2,
    KUControlStateSelected = 4,
    KUControlStateHovered = 8,
    KUControlStateFocused = 16,
};

enum KUControlEvent : u32 {
    KUControlEventTouchDown = 1,
    KUControlEventTouchDragInside = 4,
    KUControlEventTouchDragOutside = 8,
    KUControlEventTouchDragEnter = 16,
    KUControlEventTouchDragExit = 32,
    KUControlEventTouchUpInside = 64,
    KUControlEventTouchUpOutside = 128,
    KUControlEventSelectedChanged = 256,
    KUControlEventHighlightedChanged = 512,
    KUControlEventEnabledChanged = 1024,
    KUControlEventHoveredChanged = 2048,
    KUControlEventValueChanged = 4096,
    KUControlEventPerformAction = 8192,
    KUControlEventFocusedChanged = 32768,
};

class KUControl : public KUView {
public:
    KUControl();
    KUControl(float x, float y, float width, float height);

    KFObject* copy() const override;
    // "state" sets the flags as they are (no events, no Disabled rule); without it the
    // current state is applied again, so that a subclass shows its look in any case.
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool acceptsFirstResponder() const override;
    void touchBegan(KUTouch* touch) override;
    void touchMoved(KUTouch* touch) override;
    void touchEnded(KUTouch* touch) override;
    void touchCancelled(KUTouch* touch) override;
    void mouseMoved(KUTouch* touch) override;
    bool isFocusNavigationEnabled() const override;

    // Stores the flags; subclasses re-apply their look here.
    virtual void setState(u32 state);
    virtual void setHovered(bool hovered);
    virtual bool isHovered() const;
    virtual void setFocused(bool focused);
    virtual bool isFocused() const;
    virtual u32 state() const;
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const;
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const;
    virtual void setSelected(bool selected);
    virtual bool isSelected() const;
    // Each set bit, lowest first, to every target and then to the parent when it is not one.
    virtual void sendActionsForControlEvents(u32 events);
    // Targets are not retained: a target removes itself before it goes.
    virtual void addTarget(KUResponder* target);
    virtual void removeTarget(KUResponder* target);
    virtual void removeAllTargets();

    u32 primaryState() const { return lowestStateFlag(state()); }

    // While on, a control is highlighted while it is first responder (process-wide).
    static void setHighlightsFocusedControls(bool highlights);
    static bool highlightsFocusedControls();

    // Per-state properties: stored under the state's lowest flag; a null value removes.
    void setValueForState(KFObject* value, const KFString& key, u32 state);
    // Not retained. With fallback the set flags are tried from the lowest, then Normal.
    KFObject* valueForState(const KFString& key, u32 state, bool fallback, KFObject* defaultValue) const;
    void setColorForState(KFColor color, const KFString& key, u32 state);
    KFColor colorForState(const KFString& key, u32 state, KFColor defaultColor) const;
    void setSizeForState(KFSize size, const KFString& key, u32 state);
    KFSize sizeForState(const KFString& key, u32 state, KFSize defaultSize) const;
    void setEdgeInsetsForState(KFEdgeInsets insets, const KFString& key, u32 state);
    KFEdgeInsets edgeInsetsForState(const KFString& key, u32 state, KFEdgeInsets defaultInsets) const;

    // "Normal", "Disabled", ... for the single flags; "state-%02X" for any other value.
    static KFString stateKey(u32 state);
    // The flag of a single-flag name; 0 for anything else ("Normal" included).
    static u32 stateFromName(const KFString& name);
    static u32 lowestStateFlag(u32 state) { return state & (0u - state); }

    ~KUControl() override;

protected:
    // Behind every flag setter: Disabled wipes the other flags, setState always runs, and the
    // changes are sent in a fixed order.
    void setStateFlag(u32 flag, bool on);
    bool isTouchInside(KUTouch* touch, bool previous) const;

private:
    void initializeControl();
    void setOwnedValueForState(KFObject* value, const KFString& key, u32 state);

    u32 mState;
    KFRef<KFDictionary> mStateTable;
    KFRef<KFSet> mTargets;
};
