#include "ui/KUControl.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPointer.h"
#include "ui/KUTouch.h"

namespace {
bool gHighlightsFocusedControls = false;

const char* const kStateNames[6] = {"Normal", "Disabled", "Highlighted", "Selected", "Hovered", "Focused"};

// The order in which the changes of one flag update are sent.
const u32 kChangeOrder[5][2] = {
    {KUControlStateDisabled, KUControlEventEnabledChanged},
    {KUControlStateHighlighted, KUControlEventHighlightedChanged},
    {KUControlStateSelected, KUControlEventSelectedChanged},
    {KUControlStateHovered, KUControlEventHoveredChanged},
    {KUControlStateFocused, KUControlEventFocusedChanged},
};

KFDictionary* subdictionary(const KFDictionary* table, u32 flag) {
    KFObject* found = table->objectForKey(KUControl::stateKey(flag));
    return found && found->objectType() == KFObjectTypeDictionary ? static_cast<KFDictionary*>(found) : nullptr;
}

KFObject* lookUp(const KFDictionary* table, const KFString& key, u32 flag) {
    KFDictionary* values = subdictionary(table, flag);
    return values ? values->objectForKey(key) : nullptr;
}

KUResponder* targetOf(KFObject* member) {
    return static_cast<KUResponder*>(static_cast<KFPointer*>(member)->pointerValue());
}
} // namespace

KUControl::KUControl() {
    initializeControl();
}

KUControl::KUControl(float x, float y, float width, float height) : KUView(x, y, width, height) {
    initializeControl();
}

void KUControl::initializeControl() {
    mState = 0;
    mStateTable = nullptr;
    mTargets = nullptr;
    setAcceptsFirstResponder(true);
    setFocusNavigationEnabled(true, 15);
}

KFObject* KUControl::copy() const {
    KFDictionary archive = stateDictionary();
    KUControl* control = new KUControl();
    control->restoreState(&archive);
    return control;
}

void KUControl::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    KUView::restoreState(state);
    KFObject* flags = state->objectForKey("state");
    setState(flags ? flags->unsignedIntValue() : mState);
}

KFDictionary KUControl::stateDictionary() const {
    KFDictionary archive = KUView::stateDictionary();
    archive.setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber(mState)), KFString("state"));
    return archive;
}

KFString KUControl::className() const {
    return "KUControl";
}

// State.

void KUControl::setState(u32 state) {
    mState = state;
}

u32 KUControl::state() const {
    return mState;
}

void KUControl::setStateFlag(u32 flag, bool on) {
    u32 old = mState;
    u32 next = on ? (old | flag) : (old & ~flag);
    if (next & KUControlStateDisabled) {
        next = KUControlStateDisabled;
    }
    setState(next);
    u32 changed = next ^ old;
    for (const auto& pair : kChangeOrder) {
        if (changed & pair[0]) {
            sendActionsForControlEvents(pair[1]);
        }
    }
}

void KUControl::setEnabled(bool enabled) {
    setStateFlag(KUControlStateDisabled, !enabled);
}

bool KUControl::isEnabled() const {
    return (state() & KUControlStateDisabled) == 0;
}

void KUControl::setHighlighted(bool highlighted) {
    setStateFlag(KUControlStateHighlighted, highlighted);
}

bool KUControl::isHighlighted() const {
    return (state() & KUControlStateHighlighted) != 0;
}

void KUControl::setSelected(bool selected) {
    setStateFlag(KUControlStateSelected, selected);
}

bool KUControl::isSelected() const {
    return (state() & KUControlStateSelected) != 0;
}

void KUControl::setHovered(bool hovered) {
    setStateFlag(KUControlStateHovered, hovered);
}

bool KUControl::isHovered() const {
    return (state() & KUControlStateHovered) != 0;
}

void KUControl::setFocused(bool focused) {
    setStateFlag(KUControlStateFocused, focused);
}

bool KUControl::isFocused() const {
    return (state() & KUControlStateFocused) != 0;
}

void KUControl::setHighlightsFocusedControls(bool highlights) {
    gHighlightsFocusedControls = highlights;
}

bool KUControl::highlightsFocusedControls() {
    return gHighlightsFocusedControls;
}

// Per-state properties.

KFString KUControl::stateKey(u32 state) {
    for (u32 i = 0; i < 6; i++) {
        if (state == (i == 0 ? 0u : 1u << (i - 1))) {
            return kStateNames[i];
        }
    }
    return KFString::stringWithFormat("state-%02X", state);
}

u32 KUControl::stateFromName(const KFString& name) {
    for (u32 i = 1; i < 6; i++) {
        if (name.isEqualToString(KFString(kStateNames[i]))) {
            return 1u << (i - 1);
        }
    }
    return 0;
}

void KUControl::setValueForState(KFObject* value, const KFString& key, u32 state) {
    if (!mStateTable) {
        mStateTable = KFRef<KFDictionary>::adopt(new KFDictionary(1));
    }
    u32 flag = lowestStateFlag(state);
    KFDictionary* values = subdictionary(mStateTable, flag);
    if (!values) {
        auto made = KFRef<KFDictionary>::adopt(new KFDictionary(1));
        mStateTable->setObjectForKey(made, stateKey(flag));
        // The state table holds it now.
        values = made;
    }
    if (value) {
        values->setObjectForKey(value, key);
    } else {
        values->removeObjectForKey(key);
    }
    setState(mState);
}

KFObject* KUControl::valueForState(const KFString& key, u32 state, bool fallback, KFObject* defaultValue) const {
    if (!mStateTable) {
        return defaultValue;
    }
    KFObject* found = nullptr;
    if (!fallback) {
        found = lookUp(mStateTable, key, lowestStateFlag(state));
    } else {
        for (u32 rest = state; rest != 0 && !found; rest &= rest - 1) {
            found = lookUp(mStateTable, key, lowestStateFlag(rest));
        }
        if (!found) {
            found = lookUp(mStateTable, key, 0);
        }
    }
    return found ? found : defaultValue;
}

void KUControl::setOwnedValueForState(KFObject* value, const KFString& key, u32 state) {
    setValueForState(KFRef<KFObject>::adopt(value), key, state);
}

void KUControl::setColorForState(KFColor color, const KFString& key, u32 state) {
    setOwnedValueForState(dictionaryWithColor(color), key, state);
}

KFColor KUControl::colorForState(const KFString& key, u32 state, KFColor defaultColor) const {
    KFObject* value = valueForState(key, state, true, nullptr);
    return value && value->objectType() == KFObjectTypeDictionary
               ? colorFromDictionary(static_cast<KFDictionary*>(value))
               : defaultColor;
}

void KUControl::setSizeForState(KFSize size, const KFString& key, u32 state) {
    setOwnedValueForState(dictionaryWithSize(size), key, state);
}

KFSize KUControl::sizeForState(const KFString& key, u32 state, KFSize defaultSize) const {
    KFObject* value = valueForState(key, state, true, nullptr);
    return value && value->objectType() == KFObjectTypeDictionary
               ? sizeFromDictionary(static_cast<KFDictionary*>(value))
               : defaultSize;
}

void KUControl::setEdgeInsetsForState(KFEdgeInsets insets, const KFString& key, u32 state) {
    setOwnedValueForState(dictionaryWithEdgeInsets(insets), key, state);
}

KFEdgeInsets KUControl::edgeInsetsForState(const KFString& key, u32 state, KFEdgeInsets defaultInsets) const {
    KFObject* value = valueForState(key, state, true, nullptr);
    return value && value->objectType() == KFObjectTypeDictionary
               ? edgeInsetsFromDictionary(static_cast<KFDictionary*>(value))
               : defaultInsets;
}

// Targets and events.

void KUControl::addTarget(KUResponder* target) {
    if (!target) {
        return;
    }
    if (!mTargets) {
        mTargets = KFRef<KFSet>::adopt(new KFSet(1));
    }
    mTargets->addObject(KFRef<KFPointer>::adopt(new KFPointer(target, false)));
}

void KUControl::removeTarget(KUResponder* target) {
    if (mTargets) {
        KFPointer member(target, false);
        mTargets->removeObject(&member);
    }
}

void KUControl::removeAllTargets() {
    if (mTargets) {
        mTargets->removeAllObjects();
    }
}

// A target may free this control or change the targets while it is told: the control holds
// itself and walks a copy, and a target removed meanwhile is not told any more.
void KUControl::sendActionsForControlEvents(u32 events) {
    KFRef<KUControl> hold(this);
    KFArray targets = mTargets ? mTargets->allObjects() : KFArray();
    for (u32 rest = events; rest != 0; rest &= rest - 1) {
        u32 bit = lowestStateFlag(rest);
        if (!isEnabled() && (bit == KUControlEventValueChanged || bit == KUControlEventPerformAction)) {
            continue;
        }
        for (u32 i = 0; i < targets.count(); i++) {
            if (mTargets && mTargets->containsObject(targets.objectAtIndex(i))) {
                targetOf(targets.objectAtIndex(i))->performAction(this, bit);
            }
        }
        KUResponder* parentResponder = parent();
        KFPointer member(parentResponder, false);
        if (parentResponder && !(mTargets && mTargets->containsObject(&member))) {
            parentResponder->performAction(this, bit);
        }
    }
}

// Touches.

bool KUControl::isTouchInside(KUTouch* touch, bool previous) const {
    KFPoint p = previous ? touch->previousLocationInView(this) : touch->locationInView(this);
    return pointInside(p.x, p.y);
}

void KUControl::touchBegan(KUTouch*) {
    setHighlighted(true);
    sendActionsForControlEvents(KUControlEventTouchDown);
}

void KUControl::touchMoved(KUTouch* touch) {
    bool inside = isTouchInside(touch, false);
    bool wasInside = isTouchInside(touch, true);
    setHighlighted(inside);
    if (inside) {
        sendActionsForControlEvents(wasInside ? 0 : KUControlEventTouchDragEnter);
        sendActionsForControlEvents(KUControlEventTouchDragInside);
    } else {
        sendActionsForControlEvents(wasInside ? KUControlEventTouchDragExit : 0);
        sendActionsForControlEvents(KUControlEventTouchDragOutside);
    }
}

void KUControl::touchEnded(KUTouch* touch) {
    setHighlighted(false);
    sendActionsForControlEvents(isTouchInside(touch, false) ? KUControlEventTouchUpInside
                                                            : KUControlEventTouchUpOutside);
}

void KUControl::touchCancelled(KUTouch*) {
    setHighlighted(false);
    setHovered(false);
}

void KUControl::mouseMoved(KUTouch* touch) {
    setHovered(isTouchInside(touch, false));
}

// First responder and focus.

bool KUControl::becomeFirstResponder() {
    if (gHighlightsFocusedControls) {
        setHighlighted(true);
    }
    setFocused(true);
    return true;
}

bool KUControl::resignFirstResponder() {
    if (gHighlightsFocusedControls) {
        setHighlighted(false);
    }
    setFocused(false);
    return true;
}

bool KUControl::acceptsFirstResponder() const {
    return isEnabled() && KUView::acceptsFirstResponder();
}

bool KUControl::isFocusNavigationEnabled() const {
    return KUView::isFocusNavigationEnabled() && isEnabled();
}

KUControl::~KUControl() {}
