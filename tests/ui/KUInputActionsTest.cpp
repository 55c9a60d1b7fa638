/*
 * Drives the key input functions with simulated presses, releases and repeat ticks, and compares
 * what recording responders and observers heard with the expected lists. A press travels to the
 * first responder and comes out as a text, an action or a plain key event; observers are told
 * beside it. Later tests query the tables that bind actions to keys, which live in the shared
 * settings under "actionKeyMappings" and are loaded, seeded from defaults, judged and reset there.
 * Held keys, modifier flags, switches and settings sit behind free functions and not in the
 * fixture, so tests take their observers and sequences out again before the objects go.
 */
#include "ui/KUInputActions.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFSettings.h"
#include "ui/KUKeyHolding.h"
#include "support/AllocationCounter.h"
#include "support/UITestSupport.h"

namespace {

const u32 kA = 0x00;
const u32 kB = 0x0B;
const u32 kSpace = 0x31;
const u32 kSilent = 0x41; // typed text is the empty string in the fixture table
// A code packs more than the button. Bits 20 to 23 give the device kind, so 0x100000 is kind 1,
// and the bits from 24 up count gamepads from zero, so 0x01100000 is the same button on "Gamepad
// 2".
const u32 kControllerA = 0x100000;
const u32 kControllerB = 0x100001;

// Gives every test a responder that already has the focus, so a simulated press has somewhere to
// arrive. Tests that need another receiver move the focus themselves.
class KUInputActionsTest : public UITest {
protected:
    void warm() override {
        // Copying the tables grows storage that stays.
        useSearchPaths({fixturePath("keys")});
        loadActionKeyMappings();
        resetActionKeyMappings();
        settle();
    }
    void SetUp() override {
        UITest::SetUp();
        first.setAcceptsFirstResponder(true);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with its
        // events reaching the wrong responder.
        ASSERT_TRUE(makeFirstResponder(&first));
    }
    void TearDown() override {
        // Settles while `first` still exists: members of the fixture are destroyed only after
        // TearDown has returned.
        settle();
        UITest::TearDown();
    }
    // A view inside `outer` (which holds it) that takes the focus.
    static RecordingView* focusedViewIn(KUView& outer) {
        RecordingView* inner = new RecordingView();
        outer.addSubview(inner);
        // Drops the creating reference, which leaves the reference held by `outer` to keep the
        // view alive. The returned pointer is therefore good only as long as `outer` holds the
        // view.
        inner->release();
        inner->setAcceptsFirstResponder(true);
        // The result is not looked at here; callers assert that firstResponder() is the returned
        // view.
        makeFirstResponder(inner);
        return inner;
    }
    RecordingResponder first;
};

// One press each, from a fresh state: what the first responder hears.
TEST_F(KUInputActionsTest, KeyPressesBecomeTextActionsOrPlainKeyEvents) {
    // One press and its expected outcome. `conversion` switches the key table on, `handlesText`
    // decides whether the responder answers texts and actions, and `bits` are the modifier flags
    // of the press. At most one of the three expected lists is filled in a row: a press that
    // became a text or an action must not arrive as a key event as well.
    struct Row {
        const char* what;
        bool conversion;
        bool handlesText;
        u32 code;
        u32 bits;
        std::vector<KeyEvent> downs;
        std::vector<std::string> texts;
        std::vector<std::string> actions;
    };
    // The rows come in contrasting pairs. Return gives "insertNewLine" when answered, but
    // {KUKeyReturn, 0} in `downs` when the responder declines or conversion is off. Shift turns a
    // into "A", while b, which has no shift text, still types "b". An empty text differs from no
    // text: kSilent leaves all three lists empty, even with a responder that answers nothing,
    // whereas control a falls through to `downs` with its flag.
    const Row rows[] = {
        {"Return answered", true, true, KUKeyReturn, 0, {}, {}, {"insertNewLine"}},
        {"Return unanswered arrives as a key", true, false, KUKeyReturn, 0, {{KUKeyReturn, 0}}, {}, {}},
        {"Return without the table", false, true, KUKeyReturn, 0, {{KUKeyReturn, 0}}, {}, {}},
        {"keypad Enter", true, true, KUKeyKeypadEnter, 0, {}, {}, {"insertNewLine"}},
        {"a", true, true, kA, 0, {}, {"a"}, {}},
        {"shift a", true, true, kA, KUModifierShift, {}, {"A"}, {}},
        {"shift b without a shift text", true, true, kB, KUModifierShift, {}, {"b"}, {}},
        {"control a types nothing", true, true, kA, KUModifierControl, {{kA, KUModifierControl}}, {}, {}},
        {"space", true, true, kSpace, 0, {}, {" "}, {}},
        {"empty text swallows the key", true, true, kSilent, 0, {}, {}, {}},
        {"empty text swallows unanswered too", true, false, kSilent, 0, {}, {}, {}},
        {"a unanswered arrives as a key", true, false, kA, 0, {{kA, 0}}, {}, {}},
        {"up arrow with shift extends", true, true, KUKeyUpArrow, KUModifierShift, {}, {}, {"moveUp+extend"}},
        {"a controller button", true, true, kControllerA, 0, {{kControllerA, 0}}, {}, {}},
        {"delete", true, true, KUKeyDelete, 0, {}, {}, {"deleteBackward"}},
        {"fn delete", true, true, KUKeyDelete, KUModifierFunction, {}, {}, {"deleteForward"}},
        {"forward delete", true, true, KUKeyForwardDelete, 0, {}, {}, {"deleteForward"}},
        {"left", true, true, KUKeyLeftArrow, 0, {}, {}, {"moveLeft"}},
        {"alt left", true, true, KUKeyLeftArrow, KUModifierAlternate, {}, {}, {"moveWordLeft"}},
        {"control right", true, true, KUKeyRightArrow, KUModifierControl, {}, {}, {"moveToEndOfLine"}},
        {"alt control right", true, true, KUKeyRightArrow, KUModifierAlternate | KUModifierControl, {}, {},
         {"moveWordRight"}},
        {"alt down", true, true, KUKeyDownArrow, KUModifierAlternate, {}, {}, {"moveDown"}},
        {"control up", true, true, KUKeyUpArrow, KUModifierControl, {}, {}, {"moveToBeginningOfDocument"}},
        {"arrow unanswered arrives as a key", true, false, KUKeyDownArrow, 0, {{KUKeyDownArrow, 0}}, {}, {}},
        {"arrow with mapping off", false, true, KUKeyDownArrow, 0, {{KUKeyDownArrow, 0}}, {}, {}},
    };
    for (const Row& row : rows) {
        // The rows press without releasing, and the first three all press Return. A key still held
        // from the row before would not count as a new press, so each row has to start settled.
        settle();
        setKeyCodeConversionEnabled(row.conversion);
        // A new responder for each row starts with empty lists, so nothing recorded earlier can
        // satisfy or spoil the comparison.
        RecordingResponder responder;
        responder.setAcceptsFirstResponder(true);
        responder.handlesText = row.handlesText;
        ASSERT_TRUE(makeFirstResponder(&responder));
        handleKeyDown(row.code, row.bits, 0);
        EXPECT_EQ(responder.downs, row.downs) << row.what;
        EXPECT_EQ(responder.texts, row.texts) << row.what;
        EXPECT_EQ(responder.actions, row.actions) << row.what;
        // Settles again before this row's responder goes out of scope at the end of the iteration.
        settle();
    }
}

TEST_F(KUInputActionsTest, ModifierKeysSetAndClearTheirFlags) {
    press(KUKeyShift);
    EXPECT_EQ(currentModifierFlags(), u32(KUModifierShift));
    press(KUKeyCommand);
    // Command has no flag of its own here: it sets the control flag, so Shift followed by Command
    // leaves Shift and Control.
    EXPECT_EQ(currentModifierFlags(), u32(KUModifierShift | KUModifierControl));
    handleKeyUp(KUKeyShift, 0);
    EXPECT_EQ(currentModifierFlags(), u32(KUModifierControl));
    // Releasing any other key while Command is held clears control.
    handleKeyUp(kB, 0);
    // kB was never pressed in this test, so it is the release alone that clears the flag, not the
    // end of a matching press.
    EXPECT_EQ(currentModifierFlags(), 0u);
    // This code carries modifiers without a key. The flags become Alternate, but `first` hears
    // nothing: its two recorded presses are the earlier Shift and Command.
    handleKeyDown(0x80000000u, KUModifierAlternate, 0);
    EXPECT_EQ(currentModifierFlags(), u32(KUModifierAlternate));
    EXPECT_EQ(first.downs.size(), 2u) << "a modifier-only event reaches nobody";
}

TEST_F(KUInputActionsTest, ASecondPressOfAHeldKeyOnlyAddsItsModifiers) {
    press(kB);
    press(kB, KUModifierAlternate);
    // The single entry keeps the flags of the first press. The second press neither arrives as a
    // new event nor as a repeat; only the current modifier flags show that it happened.
    EXPECT_EQ(first.downs, (std::vector<KeyEvent>{{kB, 0}}));
    EXPECT_EQ(currentModifierFlags(), u32(KUModifierAlternate));
}

TEST_F(KUInputActionsTest, APressUnderAnInputDisabledViewOnlyUpdatesModifiers) {
    KUView outer;
    RecordingView* inner = focusedViewIn(outer);
    ASSERT_EQ(firstResponder(), inner);
    RecordingResponder observer;
    addKeyObserver(&observer);
    // The focus is taken first and the input switched off afterwards, on the containing view. The
    // press must be stopped by a disabled ancestor even though `inner` itself is still enabled and
    // still the first responder.
    outer.setUserInputEnabled(false);
    press(kB, KUModifierShift);
    EXPECT_TRUE(inner->downs.empty());
    EXPECT_TRUE(observer.downs.empty());
    EXPECT_EQ(currentModifierFlags(), u32(KUModifierShift));
    // pressedKeys() leaves out a press that nobody heard. The key is not forgotten, though: the
    // next test finds such a key through isKeyHeld() and heldKeys().
    EXPECT_EQ(pressedKeys().count(), 0u);
    removeKeyObserver(&observer);
}

// A press made while the focus sits in a view that takes no input stays held: it repeats into
// nothing and its release reaches nobody, until it is handed to the focus as a press.
TEST_F(KUInputActionsTest, AKeyPressedWhileTheFocusTakesNoInputIsHeldByNobodyUntilHandedOver) {
    KUView outer;
    RecordingView* inner = focusedViewIn(outer);
    ASSERT_EQ(firstResponder(), inner);
    outer.setUserInputEnabled(false);
    // Both keys go down unheard, but only kB is released before input returns. That leaves kA as
    // the one held key, to be handed over later, and kB as the case where the handover must be
    // refused.
    press(kA);
    press(kB);
    handleKeyUp(kB, 0);
    outer.setUserInputEnabled(true);
    // Ten steps of 0.1 s make 1 s, twice the 0.5 s repeat delay, so a repeat of the unheard press
    // would have shown up by now.
    for (int step = 0; step < 10; step++) {
        updateKeyRepeat(0.1f);
    }
    EXPECT_TRUE(inner->downs.empty()) << "a press nobody heard does not repeat";
    EXPECT_TRUE(inner->ups.empty());
    EXPECT_TRUE(isKeyHeld(kA));
    EXPECT_FALSE(isKeyHeld(kB));
    EXPECT_EQ(heldKeys()->count(), 1u);
    EXPECT_FALSE(handHeldKeyToFirstResponder(kB)) << "released already";
    // The handover delivers kA as an ordinary press with flags 0, not as a repeat. From here on
    // the key belongs to `inner`, which is why the release below reaches it although the release
    // of kB reached nobody.
    ASSERT_TRUE(handHeldKeyToFirstResponder(kA));
    EXPECT_EQ(inner->downs, (std::vector<KeyEvent>{{kA, 0}}));
    press(kA);
    EXPECT_EQ(inner->downs.size(), 1u) << "still held: a second press is no new press";
    handleKeyUp(kA, 0);
    EXPECT_EQ(inner->ups, (std::vector<KeyEvent>{{kA, 0}}));
    EXPECT_FALSE(isKeyHeld(kA));
}

// A key held back from what came to the front, handed to a responder other than the one that
// heard its press, belongs to it from then on: its release arrives there.
TEST_F(KUInputActionsTest, AHeldKeyHandedToANewFocusTakesItsReleaseThere) {
    press(kA);
    // `first` has already heard this press. Withholding sets the key aside while it is still down,
    // so that it can be given to whatever takes the focus next.
    withholdHeldKeys();
    RecordingResponder other;
    other.setAcceptsFirstResponder(true);
    ASSERT_TRUE(makeFirstResponder(&other));
    ASSERT_TRUE(handHeldKeyToFirstResponder(kA));
    // A single tick of 0.5 s just reaches the repeat delay, so `other` gets the handed-over press
    // and exactly one repeat, marked with KUModifierRepeat.
    updateKeyRepeat(0.5f);
    EXPECT_EQ(other.downs, (std::vector<KeyEvent>{{kA, 0}, {kA, u32(KUModifierRepeat)}}));
    handleKeyUp(kA, 0);
    EXPECT_EQ(other.ups, (std::vector<KeyEvent>{{kA, 0}}));
    // `other` lives on this test's stack, so the focus goes back to `first` before it is
    // destroyed.
    makeFirstResponder(&first);
}

TEST_F(KUInputActionsTest, KeyObserversHearPressesAndReleasesBesideTheFirstResponder) {
    RecordingResponder observer;
    addKeyObserver(&observer);
    addKeyObserver(&first); // the first responder hears each event once
    tap(kB);
    EXPECT_EQ(observer.downs, (std::vector<KeyEvent>{{kB, 0}}));
    EXPECT_EQ(observer.ups, (std::vector<KeyEvent>{{kB, 0}}));
    EXPECT_EQ(first.downs.size(), 1u);
    EXPECT_EQ(first.ups.size(), 1u);
    removeKeyObserver(&observer);
    removeKeyObserver(&first);
}

// Each of two observers destroys the other when it hears a key, so whichever is told first, the
// other must not be called afterwards.
TEST_F(KUInputActionsTest, AnObserverDestroyedByAnotherDuringAPressIsNotCalled) {
    RecordingResponder* pair[2] = {new RecordingResponder(), new RecordingResponder()};
    for (int i = 0; i < 2; i++) {
        // A reference to the array slot, not a copy of the pointer. Both the other lambda and the
        // checks after the press must see that the slot was set to null, and the slot outlives the
        // loop variable that names it.
        RecordingResponder*& victim = pair[1 - i];
        pair[i]->onKeyDown = [&victim](u32, u32) {
            if (victim) {
                // This gives up the reference from `new`, which destroys the other observer in the
                // middle of the walk that is telling observers about the key.
                victim->release();
                victim = nullptr;
            }
        };
        addKeyObserver(pair[i]);
    }
    tap(kB);
    EXPECT_EQ(first.downs.size(), 1u);
    // Which observer is told first is left open, so the survivor is looked up instead of assumed.
    RecordingResponder* survivor = pair[0] ? pair[0] : pair[1];
    // Exactly one must be left. If both were gone, `survivor` would be null, and the assertion
    // ends the test before the pointer is used.
    ASSERT_TRUE((pair[0] == nullptr) != (pair[1] == nullptr));
    EXPECT_EQ(survivor->downs.size(), 1u);
    // The survivor is taken off the observer list before its last reference is dropped, so the
    // list is not left with a pointer to a destroyed object.
    removeKeyObserver(survivor);
    survivor->release();
}

TEST_F(KUInputActionsTest, HeldKeysRepeatAfterTheDelayThenEveryInterval) {
    press(kA);
    press(kB);
    // Forgets the two original presses, so the counts below are repeats only.
    first.downs.clear();
    // Four steps add up to 0.4 s, still under the 0.5 s delay. The fifth step, further down,
    // reaches it and repeats both keys once.
    for (int step = 0; step < 4; step++) {
        updateKeyRepeat(0.1f);
    }
    EXPECT_TRUE(first.downs.empty()) << "repeated before 0.5 s";
    updateKeyRepeat(0.1f);
    ASSERT_EQ(first.downs.size(), 2u);
    updateKeyRepeat(0.05f);
    EXPECT_EQ(first.downs.size(), 2u) << "repeated before the interval";
    updateKeyRepeat(0.05f);
    updateKeyRepeat(0.1f);
    // After the first pair at 0.5 s, the two steps of 0.05 s together fill one 0.1 s interval and
    // the last step fills another. Two keys in three rounds make 6 events, so no round was lost to
    // the split step.
    ASSERT_EQ(first.downs.size(), 6u);
    for (const KeyEvent& event : first.downs) {
        EXPECT_EQ(event.flags, u32(KUModifierRepeat));
        EXPECT_TRUE(event.code == kA || event.code == kB);
    }
}

TEST_F(KUInputActionsTest, RepeatWithoutAPositiveIntervalNeverRuns) {
    // The first value is the delay and the second the interval. The 2 s of ticks below pass the
    // delay easily, so it is the interval of zero alone that keeps the key from repeating, and the
    // one recorded event is the press.
    setKeyRepeatInterval(0.5, 0.0);
    press(kA);
    for (int step = 0; step < 20; step++) {
        updateKeyRepeat(0.1f);
    }
    EXPECT_EQ(first.downs.size(), 1u);
}

TEST_F(KUInputActionsTest, ARepeatThatTurnsKeyInputOffEndsTheRepeatWalk) {
    press(kA);
    press(kB);
    // Switches key input off from inside a repeat, while updateKeyRepeat() still has the other
    // held key to deal with. The check for the repeat flag keeps the handler quiet on ordinary
    // presses.
    first.onKeyDown = [](u32, u32 flags) {
        if (flags & KUModifierRepeat) {
            setKeyInputEnabled(false);
        }
    };
    updateKeyRepeat(0.6f);
    // Two presses and one repeat. A count of 4 would mean the walk went on to the second key after
    // input was switched off, and the list of pressed keys must be empty by then too.
    EXPECT_EQ(first.downs.size(), 3u);
    EXPECT_EQ(pressedKeys().count(), 0u);
    // The switch is shared by all tests, so it is put back on.
    setKeyInputEnabled(true);
}

TEST_F(KUInputActionsTest, ASequenceCompletesAndAFailedAttemptStartsNothing) {
    KFArray* sequence = new KFArray();
    sequence->addObject(KFString("up"));
    sequence->addObject(KFString("up"));
    sequence->addObject(KFString("down"));
    addKeySequence(sequence);
    RecordingResponder observer;
    addKeyObserver(&observer);
    // 0x7E is the key the sequence calls "up" and 0x7D the one it calls "down". Each tap includes
    // the release, because a second press of a held key would not count.
    for (u32 code : {0x7Eu, 0x7Eu, 0x7Du}) {
        tap(code);
    }
    EXPECT_EQ(first.sequences, (std::vector<std::string>{"up,up,down"}));
    EXPECT_EQ(observer.sequences.size(), 1u);
    first.sequences.clear();
    // The third up ends the attempt without starting one, so up, down cannot complete it.
    for (u32 code : {0x7Eu, 0x7Eu, 0x7Eu, 0x7Eu, 0x7Du}) {
        tap(code);
    }
    // After up, up the attempt is at two. The third up fails it and leaves it at zero, the fourth
    // brings it to one, and down fails it again. Had the third up counted as a new beginning, the
    // fourth would have made two and down would have completed the sequence.
    EXPECT_TRUE(first.sequences.empty());
    removeKeyObserver(&observer);
    // The sequence is unregistered before the test drops its own reference.
    removeKeySequence(sequence);
    sequence->release();
}

// A press that one sequence takes and another does not ends the other's attempt, while the first
// goes on: up, up completes "up,up" and has dropped "up,down,down", which the down after must not
// complete.
TEST_F(KUInputActionsTest, APressDropsOnlyTheSequencesItDoesNotMatch) {
    // `adopt` takes over the reference from `new`, so these arrays need no release at the end,
    // unlike the sequences built by hand in the neighbouring tests.
    auto upDownDown = KFRef<KFArray>::adopt(new KFArray());
    for (const char* name : {"up", "down", "down"}) {
        upDownDown->addObject(KFString(name));
    }
    auto upUp = KFRef<KFArray>::adopt(new KFArray());
    for (const char* name : {"up", "up"}) {
        upUp->addObject(KFString(name));
    }
    addKeySequence(upDownDown);
    addKeySequence(upUp);
    // The first up advances both sequences. The second completes "up,up" and ends the attempt at
    // "up,down,down" without starting another, so the two downs find nothing under way.
    for (u32 code : {0x7Eu, 0x7Eu, 0x7Du, 0x7Du}) {
        tap(code);
    }
    EXPECT_EQ(first.sequences, (std::vector<std::string>{"up,up"}));
    first.sequences.clear();
    for (u32 code : {0x7Eu, 0x7Du, 0x7Du}) {
        tap(code);
    }
    EXPECT_EQ(first.sequences, (std::vector<std::string>{"up,down,down"})) << "a fresh attempt after the drop";
    removeKeySequence(upDownDown);
    removeKeySequence(upUp);
}

TEST_F(KUInputActionsTest, ASequenceReceiverMayRemoveTheSequence) {
    KFArray* sequence = new KFArray();
    // An element may be a key code as well as a name. With one element, a single tap completes the
    // sequence.
    sequence->addObject(int(kA));
    addKeySequence(sequence);
    first.onKeyDown = [&](u32, u32) {};
    RecordingResponder remover;
    addKeyObserver(&remover);
    // Unregisters the sequence from within its own notification, while the others who are to hear
    // of it may still be waiting their turn.
    struct Remover : public RecordingResponder {
        KFArray* sequence = nullptr;
        void keySequenceTyped(KFObject*, const KFArray&) override { removeKeySequence(sequence); }
    } removing;
    removing.sequence = sequence;
    addKeyObserver(&removing);
    tap(kA);
    tap(kA);
    // The first tap completes the sequence and leads to its removal, so the second tap completes
    // nothing. A count of 2 would mean the removal did not take, and 0 that it cut off `first`.
    EXPECT_EQ(first.sequences.size(), 1u);
    removeKeyObserver(&remover);
    removeKeyObserver(&removing);
    // Only the test's reference is left to drop here; the callback has already unregistered the
    // sequence.
    sequence->release();
}

TEST_F(KUInputActionsTest, ControllerButtonsAreNamedWithTheirGamepad) {
    // The descriptions come from the key table, which is there only while conversion is on; with
    // it off, they are empty.
    setKeyCodeConversionEnabled(true);
    struct Row {
        u32 code;
        u32 flags;
        const char* text;
    };
    // The first gamepad gets no number and the others count from 2, so the 1 in 0x01000000 reads
    // "Gamepad 2". Modifiers are put before a typed text, as in "control + shift + a", but are
    // left out for keys with a description of their own. A code without an entry, like 0x77, gives
    // an empty string.
    const Row rows[] = {
        {kControllerA, 0, "A Button"},
        {0x01000000 | kControllerA, 0, "A Button (Gamepad 2)"},
        {0x02000000 | kControllerA, 0, "A Button (Gamepad 3)"},
        {0x03000000 | kControllerA, 0, "A Button (Gamepad 4)"},
        {kControllerB, 0, ""},          // a description of the wrong type describes nothing
        {kA, KUModifierControl | KUModifierShift, "control + shift + a"},
        {kA, KUModifierAlternate | KUModifierFunction, "alt + fn + a"},
        {KUKeyReturn, KUModifierShift, "Return"}, // a described key takes no prefixes
        {0x77, 0, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(textOf(describeKeyBinding(row.code, row.flags)), row.text) << std::hex << row.code;
    }
}

TEST_F(KUInputActionsTest, ActionsMatchTheirBoundKeysOnly) {
    struct Row {
        u32 code;
        const char* action;
        bool bound;
    };
    // Matching compares whole codes. 0x100023 is bound to "up", yet the same button on the second
    // gamepad, 0x01100023, is not. A badly typed element is passed over without costing "tab" its
    // good key, while a badly typed value leaves "run" with no keys at all.
    const Row rows[] = {
        {KUKeyUpArrow, "up", true},
        {0x100023, "up", true},
        {0x01100023, "up", false}, // the controller number is part of the code
        {KUKeyDownArrow, "up", false},
        {0x30, "tab", true},       // beside an element of the wrong type
        {0x30, "run", false},      // the action's value is no array
        {0x30, "nothing", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(isKeyForAction(row.code, row.action), row.bound) << row.action << " " << std::hex << row.code;
    }
    EXPECT_TRUE(isPositiveAction(KUKeyReturn));
    EXPECT_TRUE(isNegativeAction(0x35, false));
    EXPECT_FALSE(isNegativeAction(0x73, false));
    // The second argument widens the answer: 0x73 counts as negative only when it is true, while
    // 0x35 does without it.
    EXPECT_TRUE(isNegativeAction(0x73, true));
    EXPECT_EQ(keysForAction("run").count(), 0u);
    // With the flags false and true, a lookup answers with controller codes: "up" gives 0x100023
    // and not the arrow key that is bound beside it. "home" has no such code, so the answer is
    // KFNotFound and not some keyboard key.
    EXPECT_EQ(keyForAction("home", false, true), KFNotFound);
    EXPECT_EQ(keyForAction("menu", false, true), 0x100009u);
    EXPECT_EQ(keyForAction("up", false, true), 0x100023u);
    EXPECT_EQ(keyForAction("tab", true, true), 0x30u);
    setActionMappingEnabled(false);
    EXPECT_FALSE(isKeyForAction(KUKeyUpArrow, "up"));
}

TEST_F(KUInputActionsTest, KeysForActionIsACopy) {
    KFArray keys = keysForAction("up");
    keys.removeAllObjects();
    // Both keys of "up", the arrow and 0x100023, are still there, so emptying the returned array
    // did not reach the live list.
    EXPECT_EQ(keysForAction("up").count(), 2u);
}

TEST_F(KUInputActionsTest, DefaultsFillOnlyTheMissingActions) {
    KFDictionary* mine = new KFDictionary();
    KFArray* upKeys = new KFArray();
    upKeys->addObject(0x0D);
    mine->setObjectForKey(upKeys, KFString("up"));
    // The dictionary holds its own reference to the list, so the creating one is dropped here.
    upKeys->release();
    saveActionKeyMappings(mine);
    mine->release();
    EXPECT_TRUE(isKeyForAction(0x0D, "up"));
    // The defaults are filled in by action, not by key. "up" is present with 0x0D, so its default
    // arrow key is not added to it, whereas "down" is missing and gets its whole default list.
    EXPECT_FALSE(isKeyForAction(KUKeyUpArrow, "up"));
    EXPECT_TRUE(isKeyForAction(KUKeyDownArrow, "down"));
}

TEST_F(KUInputActionsTest, StoredMappingsThatAreNoDictionaryCountAsMissing) {
    struct Row {
        const char* what;
        KFObject* stored;
    };
    KFString text("up=126");
    KFArray array;
    array.addObject(126);
    KFDictionary empty;
    const Row rows[] = {{"a string", &text}, {"an array", &array}, {"an empty dictionary", &empty}};
    for (const Row& row : rows) {
        KFSettings::sharedSettings()->setObjectForKey(row.stored, "actionKeyMappings");
        // The lookup comes before the settings are read back because it is the lookup that finds
        // the stored value useless and puts a dictionary in its place.
        EXPECT_TRUE(isKeyForAction(KUKeyUpArrow, "up")) << row.what;
        KFObject* now = KFSettings::sharedSettings()->objectForKey("actionKeyMappings");
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->objectType(), u32(KFObjectTypeDictionary)) << row.what;
    }
}

TEST_F(KUInputActionsTest, ResettingStoresACopyOfTheDefaults) {
    loadActionKeyMappings();
    resetActionKeyMappings();
    KFDictionary* stored = static_cast<KFDictionary*>(KFSettings::sharedSettings()->objectForKey("actionKeyMappings"));
    ASSERT_NE(stored, nullptr);
    // Empties the list inside the stored table. If the reset had stored the defaults themselves,
    // or shared their lists, this would empty the default for "up" as well.
    static_cast<KFArray*>(stored->objectForKey("up"))->removeAllObjects();
    // Without a stored table, the next lookup has to seed one from the defaults again, which
    // brings any damage to them into view.
    KFSettings::sharedSettings()->removeObjectForKey("actionKeyMappings");
    EXPECT_TRUE(isKeyForAction(KUKeyUpArrow, "up")) << "the defaults were changed through the copy";
}

// The key-configuration screen edits the live lists in place: the first table, seeded from the
// defaults, must not share their lists.
TEST_F(KUInputActionsTest, EditingTheSeededTableLeavesTheDefaultsWhole) {
    KFDictionary* live = loadActionKeyMappings();
    static_cast<KFArray*>(live->objectForKey("up"))->removeAllObjects();
    resetActionKeyMappings();
    EXPECT_TRUE(isKeyForAction(KUKeyUpArrow, "up")) << "reset went back to an edited default";
}

TEST_F(KUInputActionsTest, TurningConversionOffAndOnLoadsTheTableAgain) {
    setKeyCodeConversionEnabled(true);
    EXPECT_EQ(textOf(describeKeyBinding(KUKeyReturn, 0)), "Return");
    setKeyCodeConversionEnabled(false);
    EXPECT_EQ(textOf(describeKeyBinding(KUKeyReturn, 0)), "");
    // The alternate folder is searched first, so its table wins once the table is read anew. A
    // table kept from the first time would still answer "Return".
    useSearchPaths({fixturePath("keys-alternate"), fixturePath("keys")});
    setKeyCodeConversionEnabled(true);
    EXPECT_EQ(textOf(describeKeyBinding(KUKeyReturn, 0)), "Enter");
}

TEST_F(KUInputActionsTest, ControllerGlyphsUseTheControllerName) {
    EXPECT_EQ(textOf(controllerName()), "Controller");
    setControllerName("Pad");
    // The file name is built from the controller name and the button. The gamepad number does not
    // enter into it, so the third gamepad gets the same glyph as the first.
    EXPECT_EQ(textOf(glyphTextureNameForKey(0x02000000 | kControllerA)), "PadButtonA.png");
    EXPECT_EQ(textOf(glyphTextureNameForKey(0x100030)), "PadUnknown.png");
    // An empty name is not used as a prefix; it brings back the default "Controller".
    setControllerName("");
    EXPECT_EQ(textOf(controllerName()), "Controller");
    EXPECT_EQ(textOf(glyphTextureNameForKey(0x100023)), "ControllerDPadUp.png");
    EXPECT_TRUE(glyphTextureNameForKey(0x200001).isNull()) << "device kind 2 has no glyphs";
    EXPECT_EQ(glyphTextureForKey(0x200001), nullptr);
    // "home" has no controller key, so there is no code to find a glyph for and the answer is
    // null.
    EXPECT_EQ(glyphTextureForAction("home", false, true), nullptr);
}

TEST_F(KUInputActionsTest, KeyboardGlyphsAreNamedAfterTheKeysDescription) {
    setKeyCodeConversionEnabled(true);
    // The name is "Keyboard_" followed by the description with capitals and with underscores
    // between words: kA, described as "a", becomes "Keyboard_A.png". A key without a description
    // therefore has no glyph name either.
    EXPECT_EQ(textOf(glyphTextureNameForKey(KUKeyUpArrow)), "Keyboard_Up_Arrow.png");
    EXPECT_EQ(textOf(glyphTextureNameForKey(kA)), "Keyboard_A.png");
    EXPECT_TRUE(glyphTextureNameForKey(0x77).isNull());
    setKeyCodeConversionEnabled(false);
    EXPECT_TRUE(glyphTextureNameForKey(kA).isNull()) << "no table, no keyboard glyphs";
}

TEST_F(KUInputActionsTest, TheLastDeviceKindFollowsFreshPresses) {
    tap(kControllerA);
    EXPECT_EQ(lastInputDeviceKind(), 1u);
    tap(kB);
    EXPECT_EQ(lastInputDeviceKind(), 0u);
    // Shifted down by 20 bits, this code is 0x33. Only the low 3 is the device kind; the upper 3
    // is the gamepad number and must not leak into the answer.
    EXPECT_EQ(inputDeviceKindOfKey(0x03300000), 3u);
}

} // namespace

// A key table the player could not play with, whichever way it reached the settings (the file,
// a restored state, a caller), is refused and named, and the shipped keys are played in its
// place while the settings, and the file written from them, keep it as it was; a remapped table
// that can be played is kept, one key on two actions included.
TEST_F(KUInputActionsTest, AnUnplayableKeyTableIsRefusedAndTheShippedKeysTakeItsPlace) {
    loadActionKeyMappings();
    resetActionKeyMappings();
    KFDictionary* shipped = static_cast<KFDictionary*>(KFSettings::sharedSettings()->objectForKey("actionKeyMappings"));
    ASSERT_NE(shipped, nullptr);
    // An independent copy to compare with and to build tables from. The loop below keeps replacing
    // what the settings hold, so a pointer into them would not do.
    shipped = shipped->deepCopy();
    KFArray actions = shipped->allKeys();
    // Builds a table with every shipped action, taking each value from `keysFor`. The callback
    // must hand over a reference of its own, because it is released here once the table holds the
    // value; the caller in turn owns the returned table.
    auto tableWith = [&](const std::function<KFObject*(const KFString& action)>& keysFor) {
        KFDictionary* table = new KFDictionary();
        for (u32 i = 0; i < actions.count(); i++) {
            const KFString& action = *static_cast<KFString*>(actions.objectAtIndex(i));
            KFObject* keys = keysFor(action);
            table->setObjectForKey(keys, action);
            keys->release();
        }
        return table;
    };
    auto listOf = [](std::vector<int> codes) {
        KFArray* list = new KFArray();
        for (int code : codes) {
            list->addObject(code);
        }
        return list;
    };
    // Dictionaries compare by identity: the same actions, each with the same value.
    auto sameTable = [](const KFObject* value, const KFDictionary* table) {
        // With equal counts, finding every name of `table` in `value` also rules out extra
        // actions. The lists are compared through their descriptions, so a change in the order of
        // the keys counts as a difference.
        if (!value || value->objectType() != KFObjectTypeDictionary ||
            static_cast<const KFDictionary*>(value)->count() != table->count()) {
            return false;
        }
        KFArray names = table->allKeys();
        for (u32 i = 0; i < names.count(); i++) {
            KFObject* keys = static_cast<const KFDictionary*>(value)->objectForKey(names.objectAtIndex(i));
            if (!keys || textOf(keys->description()) != textOf(table->objectForKey(names.objectAtIndex(i))->description())) {
                return false;
            }
        }
        return true;
    };
    struct Row {
        const char* what;
        KFDictionary* table;
        bool playable;
    };
    // The refused rows each break one thing: the type of the values or of their elements, or a key
    // that two actions would need for themselves. The last row shows that sharing alone is no
    // reason to refuse: the down arrow is on "negative" and "down", but "down" also has 0x01,
    // which nothing else uses.
    const Row rows[] = {
        {"numbers in place of lists", tableWith([](const KFString&) { return new KFNumber(36); }), false},
        {"every action on Return", tableWith([&](const KFString&) { return listOf({KUKeyReturn}); }), false},
        {"Return on two actions", tableWith([&](const KFString& action) {
             // `copy()` gives tableWith a reference it may release, while `shipped` keeps its own
             // list.
             return action.isEqualToString("up") ? listOf({KUKeyReturn}) : shipped->objectForKey(action)->copy();
         }), false},
        {"lists of names", tableWith([](const KFString&) {
             KFArray* list = new KFArray();
             list->addObject(KFString("Return"));
             return list;
         }), false},
        {"Cancel only on Return", tableWith([&](const KFString& action) {
             return action.isEqualToString("negative") ? listOf({KUKeyReturn}) : shipped->objectForKey(action)->copy();
         }), false},
        {"up moved to W on the keyboard", tableWith([&](const KFString& action) {
             return action.isEqualToString("up") ? listOf({0x0D, 0x100023}) : shipped->objectForKey(action)->copy();
         }), true},
        {"up on W, Down also on Cancel, S on down", tableWith([&](const KFString& action) -> KFObject* {
             if (action.isEqualToString("negative")) {
                 return listOf({0x35, KUKeyDownArrow, int(kControllerA)});
             }
             if (action.isEqualToString("down")) {
                 return listOf({KUKeyDownArrow, 0x01, 0x100022});
             }
             return action.isEqualToString("up") ? listOf({0x0D, 0x100023}) : shipped->objectForKey(action)->copy();
         }), true},
    };
    const char* ways[] = {"from the file", "from a restored state", "from a caller"};
    for (const Row& row : rows) {
        for (int way = 0; way < 3; way++) {
            SCOPED_TRACE(std::string(row.what) + " " + ways[way]);
            KFSettings* settings = KFSettings::sharedSettings();
            // Capturing starts before the table is stored, so a message is caught whether it comes
            // from storing the table or from the first lookup.
            testing::internal::CaptureStderr();
            if (way == 0) {
                KFDictionary state;
                state.setObjectForKey(row.table, "actionKeyMappings");
                ASSERT_TRUE(writePropertyList(&state, KFSettings::settingsFilePath(), KFPropertyListFormatXML, false,
                                              nullptr));
                settings->load();
            } else if (way == 1) {
                KFDictionary state;
                state.setObjectForKey(row.table, "actionKeyMappings");
                settings->restoreState(&state);
            } else {
                settings->setObjectForKey(row.table, "actionKeyMappings");
            }
            bool returnIsPositive = isKeyForAction(KUKeyReturn, "positive");
            // Asked again: the table is judged and named once.
            isKeyForAction(KUKeyReturn, "negative");
            std::string said = testing::internal::GetCapturedStderr();
            KFObject* now = settings->objectForKey("actionKeyMappings");
            ASSERT_NE(now, nullptr);
            // Holds on both paths: the playable tables leave "positive" as shipped, and a refused
            // table is replaced by the shipped keys, which have Return on it.
            EXPECT_TRUE(returnIsPositive);
            if (row.playable) {
                EXPECT_TRUE(isKeyForAction(0x0D, "up"));
                EXPECT_EQ(said.find("\"actionKeyMappings\""), std::string::npos) << said;
            } else {
                EXPECT_FALSE(isKeyForAction(KUKeyReturn, "up"));
                EXPECT_FALSE(isKeyForAction(KUKeyReturn, "negative"));
                // What is played and what is stored part ways here. loadActionKeyMappings() must
                // give the shipped keys, action by action, while the settings entry read above is
                // still the refused table.
                KFDictionary* played = loadActionKeyMappings();
                EXPECT_EQ(played->count(), shipped->count());
                for (u32 i = 0; i < actions.count(); i++) {
                    KFObject* keys = played->objectForKey(actions.objectAtIndex(i));
                    ASSERT_NE(keys, nullptr);
                    EXPECT_EQ(textOf(keys->description()),
                              textOf(shipped->objectForKey(actions.objectAtIndex(i))->description()));
                }
                // The second search starts one character after the first hit, so the two checks
                // together demand that the setting is named exactly once.
                size_t named = said.find("\"actionKeyMappings\"");
                EXPECT_NE(named, std::string::npos) << said;
                EXPECT_EQ(said.find("\"actionKeyMappings\"", named + 1), std::string::npos) << "named twice: " << said;
                // The player's table stays, in the settings and in the file they are written to.
                EXPECT_TRUE(sameTable(now, row.table)) << textOf(now->description());
                // Saving is the step that could lose the player's table, by writing the keys in
                // play over it. The file is therefore read back and compared with the table of the
                // row.
                settings->save(false);
                KFDictionary* written = dictionaryWithPropertyListFile(KFSettings::settingsFilePath(), false);
                ASSERT_NE(written, nullptr);
                KFObject* kept = written->objectForKey("actionKeyMappings");
                EXPECT_TRUE(sameTable(kept, row.table)) << "the file was written over";
                written->release();
            }
        }
    }
    for (const Row& row : rows) {
        row.table->release();
    }
    shipped->release();
    // The last table stored is one of this test's own, so the entry is removed and the next lookup
    // starts from the defaults.
    KFSettings::sharedSettings()->removeObjectForKey("actionKeyMappings");
}

// Each device is judged alone, as a player with only a keyboard or only a pad plays: a stored
// table that leaves one of them without a key of its own for a needed action is refused there
// only. That device plays the shipped keys, the other keeps the player's, the player is told
// once which device, and the settings keep the table as it was.
TEST_F(KUInputActionsTest, AStoredTableIsJudgedOnEachDeviceAndRefusedOnlyWhereItStrands) {
    const int W = 0x0D, S = 0x01, M = 0x2E, Start = 0x10000F, PadX = 0x100003, PadR1 = 0x100009;
    // `changed` replaces whole lists in a copy of the shipped table. In `refused`, 1 stands for
    // the keyboard, 2 for the pad and 3 for both. `played` lists the expected keys in order.
    struct Row {
        const char* what;
        std::map<std::string, std::vector<int>> changed; // over the shipped table
        u32 refused;                                     // bit 0 keyboard, bit 1 pad
        std::map<std::string, std::vector<int>> played;  // some actions as played after
    };
    // A refused device loses all its changes, not only the one that stranded it. In the first row
    // the keyboard has no key for "menu", so it gets M back, and "up" loses W and returns to 0x7E;
    // the pad keeps PadX. The expected lists have the player's surviving keys first and the
    // shipped ones after them, hence {PadX, 0x7E}.
    const Row rows[] = {
        {"M removed from Menu", {{"menu", {PadR1}}, {"up", {W, PadX}}}, 1u,
         {{"menu", {PadR1, M}}, {"up", {PadX, 0x7E}}}},
        {"Menu's button removed", {{"menu", {M}}, {"up", {W, PadX}}}, 2u, {{"menu", {M, PadR1}}, {"up", {W, 0x100023}}}},
        {"Down on Cancel leaves down no key of its own", {{"negative", {0x35, 0x7D, int(kControllerA)}}}, 1u,
         {{"negative", {int(kControllerA), 0x35}}, {"down", {0x100022, 0x7D}}}},
        {"the pad's Up also on Down", {{"down", {0x7D, 0x100023}}}, 2u, {{"down", {0x7D, 0x100022}}}},
        {"Down on Cancel, S on down", {{"negative", {0x35, 0x7D, int(kControllerA)}}, {"down", {0x7D, S, 0x100022}}}, 0u,
         {{"negative", {0x35, 0x7D, int(kControllerA)}}, {"down", {0x7D, S, 0x100022}}}},
        {"no key on either", {{"menu", {}}, {"up", {int(KUKeyReturn)}}}, 3u, {{"up", {0x7E, 0x100023}}}},
    };
    // Flattens an action's keys in their stored order, so the comparison below checks the order as
    // well as the codes.
    auto keysOf = [](const KFString& action) {
        std::vector<int> keys;
        KFArray list = keysForAction(action);
        for (u32 i = 0; i < list.count(); i++) {
            keys.push_back(list.objectAtIndex(i)->intValue());
        }
        return keys;
    };
    KFSettings* settings = KFSettings::sharedSettings();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetActionKeyMappings();
        // Taking the report also clears it, so a refusal left over from earlier cannot be counted
        // for this row.
        takeRefusedActionKeyDevices();
        // A deep copy, because the lists are about to be replaced and the live table must stay as
        // shipped until the state is restored.
        KFDictionary* table = loadActionKeyMappings()->deepCopy();
        for (const auto& change : row.changed) {
            KFArray* list = new KFArray();
            for (int key : change.second) {
                list->addObject(key);
            }
            table->setObjectForKey(list, KFString(change.first.c_str()));
            list->release();
        }
        KFDictionary state;
        state.setObjectForKey(table, "actionKeyMappings");
        testing::internal::CaptureStderr();
        settings->restoreState(&state);
        for (const auto& played : row.played) {
            EXPECT_EQ(keysOf(KFString(played.first.c_str())), played.second) << played.first;
        }
        // The mixture of the player's keys on one device and shipped keys on the other must itself
        // pass the judgement that the stored table failed.
        EXPECT_TRUE(isPlayableActionKeyTable(loadActionKeyMappings()));
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(takeRefusedActionKeyDevices(), row.refused);
        EXPECT_EQ(takeRefusedActionKeyDevices(), 0u) << "told once";
        EXPECT_EQ(said.find("\"actionKeyMappings\"") != std::string::npos, row.refused != 0) << said;
        if (row.refused) {
            EXPECT_NE(said.find(textOf(describeInputDevices(row.refused))), std::string::npos) << said;
            // This compares pointers: the settings must still hold the very table that was
            // restored, not a repaired copy of it.
            EXPECT_EQ(settings->objectForKey("actionKeyMappings"), table) << "the settings keep the player's table";
        }
        table->release();
    }
    resetActionKeyMappings();
    // Going back to the shipped keys is no refusal, so nothing may be waiting to be told.
    EXPECT_EQ(takeRefusedActionKeyDevices(), 0u);
}

// Asked for every held key every frame: the lookup allocates nothing, whether the action is
// named by a kept string or by the literal its callers write, and whatever it answers.
TEST_F(KUInputActionsTest, LookingUpAnActionsKeysAllocatesNothing) {
    if (!AllocationCounter::isAvailable()) {
        GTEST_SKIP() << "allocations cannot be counted in this build";
    }
    const KFString up("up");
    loadActionKeyMappings();
    // One load and one lookup are done before the counter exists, so that whatever is set up on
    // first use does not count against the lookups.
    isKeyForAction(KUKeyUpArrow, "up");
    u32 answered = 0;
    AllocationCounter counter;
    // The four calls cover a kept string, a literal, a key that does not match and an action that
    // does not exist, since a miss must be as cheap as a hit.
    for (int i = 0; i < 250; i++) {
        answered += isKeyForAction(KUKeyUpArrow, up);
        answered += isKeyForAction(KUKeyDownArrow, "up");
        answered += isKeyForAction(KUKeyUpArrow, "nothing");
        answered += isPositiveAction(KUKeyReturn);
    }
    // The count is read before any expectation runs, as the test macros may allocate memory
    // themselves.
    u64 allocations = counter.count();
    EXPECT_EQ(allocations, 0u) << "allocations in 1,000 lookups";
    // Two of the four calls in each round are true, the up arrow on "up" and Return as positive,
    // so 250 rounds give 500. The sum also shows that the lookups really gave answers while they
    // were being counted.
    EXPECT_EQ(answered, 500u);
}
