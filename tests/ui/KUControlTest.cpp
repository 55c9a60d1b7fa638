/*
 * Drives KUControl through its setters, touches, the pointer, the first responder and its archive,
 * then checks which flags are left, which events the targets hear and in what order, and which
 * value the per-state table returns. EventRecorder targets keep the events they are told of, and
 * several tests clear that list after their setup so that the next check covers only later calls.
 * The order of setup matters for the same reason: a target added after a change does not hear of
 * it. The last tests cover a control released in the middle of sending and a state restored from a
 * dictionary.
 */
#include "ui/KUControl.h"

#include "foundation/KFDictionary.h"
#include "support/ControlTestSupport.h"
#include "support/UITestSupport.h"

namespace {

class KUControlTest : public UITest {};

// Counts how often the look would be applied.
class CountingControl : public KUControl {
public:
    using KUControl::KUControl;
    int applied = 0;
    // Counts calls, not changes, so setting a flag to the value it already has still shows here.
    // The base call has to stay, because it stores the flags on which the later checks rely.
    void setState(u32 state) override {
        applied++;
        KUControl::setState(state);
    }
};

TEST_F(KUControlTest, DisabledExcludesEveryOtherFlagAndSendsOnlyItsOwnChange) {
    KUControl control(0, 0, 10, 10);
    EventRecorder target;
    // Selected before the target is added, so the recorder holds nothing from this call.
    control.setSelected(true);
    control.addTarget(&target);
    control.setEnabled(false);
    EXPECT_EQ(control.state(), u32(KUControlStateDisabled)) << "the selection is dropped";
    target.events.clear();
    // While Disabled is set these two setters must neither add a flag nor send an event, so the
    // state stays 1.
    control.setHighlighted(true);
    control.setHovered(true);
    EXPECT_EQ(control.state(), 1u);
    EXPECT_TRUE(target.events.empty());
    control.setEnabled(true);
    // Enabling gives 0 and not 4: the selection dropped on disabling does not come back.
    EXPECT_EQ(control.state(), 0u);
    EXPECT_EQ(target.events, std::vector<u32>({KUControlEventEnabledChanged}));
    // The double negative passes when the enabled control accepts first responder.
    EXPECT_FALSE(control.acceptsFirstResponder() != true);
    control.setEnabled(false);
    EXPECT_FALSE(control.acceptsFirstResponder());
    EXPECT_FALSE(control.isFocusNavigationEnabled());
}

TEST_F(KUControlTest, AFlagSetTwiceSendsOneChangeButAppliesTheLookTwice) {
    CountingControl control;
    EventRecorder target;
    control.addTarget(&target);
    // The second registration must not count: the lists below hold each event once although the
    // same target was added twice.
    control.addTarget(&target);
    control.setSelected(true);
    control.setSelected(true);
    EXPECT_EQ(target.events, std::vector<u32>({KUControlEventSelectedChanged}));
    EXPECT_EQ(control.applied, 2);
    target.events.clear();
    control.setFocused(true);
    // The flags are now Highlighted 2, Selected 4 and Focused 16, together 22. primaryState()
    // picks the lowest one set, so it gives Highlighted although that flag was set last.
    control.setHighlighted(true);
    EXPECT_EQ(target.events, std::vector<u32>({KUControlEventFocusedChanged, KUControlEventHighlightedChanged}));
    EXPECT_EQ(control.primaryState(), u32(KUControlStateHighlighted));
}

// A lookup takes the lowest flag of the state. With the third argument true it goes on to the
// higher flags and then to Normal; with false it stops after the lowest. The default in the last
// argument is returned when nothing was found.
TEST_F(KUControlTest, LookupsFallBackFromTheLowestFlagToNormal) {
    // The values outlive the control, whose table retains them.
    KFString normal("normal"), highlighted("highlighted"), fallback("default"), both("both");
    KFString key("look");
    KUControl control;
    EXPECT_EQ(control.valueForState(key, 0, true, &fallback), &fallback) << "no table yet";
    control.setValueForState(&normal, key, KUControlStateNormal);
    control.setValueForState(&highlighted, key, KUControlStateHighlighted);
    struct Row {
        u32 state;
        // Inside Row this name is the flag passed to the lookup; in the table below, &fallback is
        // the KFString declared above.
        bool fallback;
        KFObject* expected;
    };
    // State 6 (Highlighted and Selected) finds the value of flag 2. State 3 (Disabled and
    // Highlighted) has nothing under flag 1, so it moves on to flag 2 when falling back and
    // otherwise ends at the default.
    const Row rows[] = {
        {KUControlStateHighlighted | KUControlStateSelected, true, &highlighted},
        {KUControlStateSelected, true, &normal},
        {KUControlStateSelected, false, &fallback},
        {KUControlStateNormal, true, &normal},
        {KUControlStateDisabled | KUControlStateHighlighted, true, &highlighted},
        {KUControlStateDisabled | KUControlStateHighlighted, false, &fallback},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(control.valueForState(key, row.state, row.fallback, &fallback), row.expected)
            << "state " << row.state << " fallback " << row.fallback;
    }
    // A combined state stores under its lowest flag; null removes.
    control.setValueForState(&both, key, KUControlStateSelected | KUControlStateFocused);
    EXPECT_EQ(control.valueForState(key, KUControlStateSelected, false, nullptr), &both);
    control.setValueForState(nullptr, key, KUControlStateSelected);
    EXPECT_EQ(control.valueForState(key, KUControlStateSelected, false, nullptr), nullptr);
    // Typed values go through their dictionary form.
    control.setColorForState(KFMakeColor(0.25f, 0.5f, 0.75f, 1), "tint", KUControlStateDisabled);
    EXPECT_EQ(control.colorForState("tint", KUControlStateDisabled, KFMakeColor(0, 0, 0, 0)).g, 0.5f);
    // Normal does not borrow from other states: the tint stored for Disabled is not found, and the
    // default with alpha 0.5 comes back.
    EXPECT_EQ(control.colorForState("tint", 0, KFMakeColor(0, 0, 0, 0.5f)).a, 0.5f);
    control.setSizeForState(KFMakeSize(3, 4), "shift", 0);
    // Here the fallback works the other way: Focused has no size of its own and gets the one
    // stored under Normal.
    EXPECT_EQ(control.sizeForState("shift", KUControlStateFocused, KFMakeSize(0, 0)).height, 4.0f);
}

// Normal and the single flags have names. A combination is written as "state-" and two hex digits,
// so 16 + 8 + 2 gives "state-1A". That form is one-way: parsing it, or a name that is not known,
// gives 0.
TEST_F(KUControlTest, StateKeysAndNames) {
    struct Row {
        u32 state;
        const char* key;
        u32 parsed;
    };
    const Row rows[] = {
        {0, "Normal", 0},         {1, "Disabled", 1},  {2, "Highlighted", 2}, {4, "Selected", 4},
        {8, "Hovered", 8},        {16, "Focused", 16}, {3, "state-03", 0},    {0x1A, "state-1A", 0},
    };
    for (const Row& row : rows) {
        EXPECT_STREQ(KUControl::stateKey(row.state).cString(), row.key);
        EXPECT_EQ(KUControl::stateFromName(row.key), row.parsed) << row.key;
    }
    EXPECT_EQ(KUControl::stateFromName("Pressed"), 0u);
}

TEST_F(KUControlTest, ADisabledControlStillSendsTouchEventsButNeverValueOrAction) {
    KUControl control;
    control.setEnabled(false);
    EventRecorder target;
    // Added after the control was disabled, so the list below starts with the events sent by hand.
    control.addTarget(&target);
    // Bits 2 and 16384 are left out of the mask, so their absence from the expected list proves
    // nothing about a disabled control. Bits 4096 and 8192 are in the mask and must be held back.
    const u32 everyEvent = 0xFFFF & ~2u & ~16384u;
    control.sendActionsForControlEvents(everyEvent);
    EXPECT_EQ(target.events, std::vector<u32>({1, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 32768}));
    control.setEnabled(true);
    // Drops what enabling itself sent, leaving only the two events sent next.
    target.events.clear();
    control.sendActionsForControlEvents(KUControlEventValueChanged | KUControlEventPerformAction);
    EXPECT_EQ(target.events, std::vector<u32>({4096, 8192}));
}

TEST_F(KUControlTest, ATargetThatIsAlsoTheParentHearsEachEventOnce) {
    KUControl control;
    EventRecorder parent, other;
    control.setParent(&parent);
    control.sendActionsForControlEvents(KUControlEventTouchDown);
    EXPECT_EQ(parent.events.size(), 1u) << "the parent hears it without being a target";
    control.addTarget(&parent);
    control.addTarget(&other);
    control.sendActionsForControlEvents(KUControlEventTouchDown | KUControlEventTouchUpInside);
    // The first 1 is from the send before the parent became a target. The second send adds 1 and
    // 64 once each, although the parent is now reachable in two ways.
    EXPECT_EQ(parent.events, std::vector<u32>({1, 1, 64}));
    EXPECT_EQ(other.events, std::vector<u32>({1, 64}));
    EXPECT_EQ(other.senders[0], &control);
    control.removeTarget(&other);
    control.removeAllTargets();
    control.sendActionsForControlEvents(KUControlEventTouchDown);
    EXPECT_EQ(other.events.size(), 2u);
    // The parent was declared after the control and is destroyed before it, so the link is cut
    // while both still exist.
    control.setParent(nullptr);
}

TEST_F(KUControlTest, ATouchLeavingAndReenteringSendsExitThenEnterAndEndsInside) {
    KUView screen(0, 0, 200, 200);
    KUControl* control = new KUControl(10, 10, 40, 40);
    screen.addSubview(control);
    // The superview keeps the control alive from here on.
    control->release();
    EventRecorder target;
    control->addTarget(&target);
    KUTouch* touch = beginTouch(control, 20, 20);
    EXPECT_TRUE(control->isHighlighted());
    moveTouch(touch, 80, 20);
    EXPECT_FALSE(control->isHighlighted());
    moveTouch(touch, 30, 20);
    moveTouch(touch, 35, 20);
    endTouch(touch);
    // The touch begins (1), leaves (32, then 8), comes back (16, then 4), moves inside (4) and
    // ends inside (64). touchEvents() leaves out the highlight changes that the same touch causes.
    EXPECT_EQ(target.touchEvents(), std::vector<u32>({1, 32, 8, 16, 4, 4, 64}));
    EXPECT_FALSE(control->isHighlighted());
    target.events.clear();
    touch = beginTouch(control, 20, 20);
    // Moves the touch without telling the control, so no exit is sent. The end is judged by where
    // the touch is at that moment, which gives 128 instead of 64.
    touch->setLocation(true, 100, 100);
    endTouch(touch);
    EXPECT_EQ(target.touchEvents(), std::vector<u32>({1, 128}));
    // The recorder is destroyed before the screen that holds the control, so it must be removed
    // first.
    control->removeTarget(&target);
}

TEST_F(KUControlTest, HoverFollowsThePointerAndACancelClearsIt) {
    KUControl control(0, 0, 20, 20);
    KUTouch* touch = new KUTouch(&control, 0, 5, 5);
    control.mouseMoved(touch);
    EXPECT_TRUE(control.isHovered());
    // The control is 20 wide, so x = 25 lies outside and the next move ends the hover.
    touch->setLocation(true, 25, 5);
    control.mouseMoved(touch);
    EXPECT_FALSE(control.isHovered());
    touch->setLocation(true, 5, 5);
    control.touchBegan(touch);
    control.mouseMoved(touch);
    // The touch is still inside when it is cancelled, yet both the highlight and the hover must
    // go.
    control.touchCancelled(touch);
    EXPECT_EQ(control.state(), 0u);
    touch->release();
}

TEST_F(KUControlTest, FocusFollowsTheFirstResponderAndHighlightsWhenAsked) {
    for (bool highlights : {false, true}) {
        KUControl::setHighlightsFocusedControls(highlights);
        KUControl control;
        ASSERT_TRUE(makeFirstResponder(&control));
        EXPECT_TRUE(control.isFocused());
        EXPECT_EQ(control.isHighlighted(), highlights);
        KUResponder other;
        other.setAcceptsFirstResponder(true);
        makeFirstResponder(&other);
        EXPECT_EQ(control.state(), 0u);
        // Both responders live on the stack of this round, so neither may stay first responder
        // when the round ends.
        makeFirstResponder(nullptr);
    }
    // The setting is shared by all controls and would otherwise carry over into later tests.
    KUControl::setHighlightsFocusedControls(false);
}

// A target may free the control or drop the other targets while it is told.
class ClosingTarget : public KUResponder {
public:
    KUControl* control = nullptr;
    ClosingTarget* other = nullptr;
    int told = 0;
    // Whichever target is told first finds control set, drops the other target and releases the
    // control. Later calls only count.
    void performAction(KFObject*, u32) override {
        told++;
        if (control) {
            control->removeTarget(other);
            KUControl* closing = control;
            // Both pointers are cleared before the release, so neither target touches the control
            // again when the second event arrives.
            control = nullptr;
            other->control = nullptr;
            closing->release();
        }
    }
};

TEST_F(KUControlTest, ATargetMayFreeTheControlAndDropOtherTargetsWhileItIsTold) {
    KUControl* control = new KUControl();
    ClosingTarget a, b;
    a.control = b.control = control;
    a.other = &b;
    b.other = &a;
    control->addTarget(&a);
    control->addTarget(&b);
    // If a is told first, it removes b and releases the control, and still hears the second event:
    // a has 2 and b has 0. The test accepts either order of targets. It does not release the
    // control, because the target has given up that reference.
    control->sendActionsForControlEvents(KUControlEventTouchDown | KUControlEventTouchUpInside);
    EXPECT_EQ(a.told + b.told, 2) << "the first told drops the other and frees the control";
    EXPECT_TRUE(a.told == 2 || b.told == 2);
}

TEST_F(KUControlTest, TheStateTravelsInTheArchiveWithoutEvents) {
    KUControl control;
    control.setSelected(true);
    KFObject* copy = control.copy();
    KUControl* restored = static_cast<KUControl*>(copy);
    EXPECT_EQ(restored->state(), u32(KUControlStateSelected));
    EXPECT_STREQ(restored->className().cString(), "KUControl");
    EventRecorder target;
    restored->addTarget(&target);
    KFDictionary archive;
    // The value is 1 + 4. Through setEnabled(false) the selection would be dropped; restoring
    // takes the flags as stored.
    archive.setIntForKey(KUControlStateDisabled | KUControlStateSelected, KFString("state"));
    restored->restoreState(&archive);
    EXPECT_EQ(restored->state(), 5u) << "no Disabled rule when restored";
    EXPECT_TRUE(target.events.empty());
    copy->release();
}

} // namespace
