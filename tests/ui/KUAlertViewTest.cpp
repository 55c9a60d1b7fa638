/*
 * Drives the alert box through its whole life in a window and checks the delegate calls, focus,
 * key handling, layout and pixels that result. The fixture puts the window on the main screen, and
 * a recording delegate turns the alert's callbacks into one ordered list of strings, which the
 * tests compare whole or at a known position. Fades advance by the time a test hands to the
 * window's update, so a test can stop halfway through one. Keys go through the shared first
 * responder, which the alert takes over and later gives back. The interface-file cases run in
 * child processes, because the look that is read stays for the life of a process.
 */
#include "ui/KUAlertView.h"

#include <cmath>

#include "foundation/KFEnvironment.h"
#include "support/TextFieldTestSupport.h"
#include "ui/KUAlertViewDelegate.h"
#include "ui/KUButton.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"
#include "ui/KUMatrixView.h"
#include "ui/KUScreen.h"
#include "ui/KUViewController.h"
#include "ui/KUWindow.h"

namespace {

// Turns the callbacks into text in the order they arrive, those with an index as "click 1" and the
// others as the bare name, so that one vector comparison checks order, count and index together.
// The animated flag is not recorded, so a show with a fade and one without leave the same entries.
class RecordingAlertDelegate : public KUAlertViewDelegate {
public:
    // A show leaves two entries, "willPresent" and "didPresent". Tests either clear the list after
    // them or look from position 2 on.
    std::vector<std::string> calls;
    void clickedButtonAtIndex(KUAlertView*, int index) override { note("click", index); }
    void willPresentAlertView(KUAlertView*, bool) override { calls.push_back("willPresent"); }
    void didPresentAlertView(KUAlertView*, bool) override { calls.push_back("didPresent"); }
    void willDismissAlertView(KUAlertView*, bool) override { calls.push_back("willDismiss"); }
    void didDismissAlertView(KUAlertView*, bool) override { calls.push_back("didDismiss"); }
    void willDismissWithButtonIndex(KUAlertView*, int index) override { note("willDismissWith", index); }
    void didDismissWithButtonIndex(KUAlertView*, int index) override { note("didDismissWith", index); }

private:
    void note(const char* name, int index) {
        calls.push_back(std::string(name) + " " + std::to_string(index));
    }
};

// The caller releases the array. Each title's own reference is dropped once it has been added,
// which leaves the array as its holder. No names give an empty array, not a null one.
KFArray* titles(std::initializer_list<const char*> names) {
    KFArray* array = new KFArray();
    for (const char* name : names) {
        KFString* title = new KFString(name);
        array->addObject(title);
        title->release();
    }
    return array;
}

// A 480 × 320 window on the main screen, the shipped key table ("positive" Return and Space,
// "negative" Escape, "home" Home).
class KUAlertViewTest : public TextFieldTest {
protected:
    // Borrowed: SetUp gives up its own reference, and the screen holds the window from then on. A
    // test that removes the screens has to clear this pointer as well.
    KUWindow* window = nullptr;
    // Alerts are given its address. As a member of the fixture it outlives the test body, so an
    // alert still in the window when a test ends has a live delegate.
    RecordingAlertDelegate delegate;

    // The base set-up has to come first, since the main screen must be there before the window can
    // be added to it.
    void SetUp() override {
        TextFieldTest::SetUp();
        loadActionKeyMappings();
        window = new KUWindow(0, 0, GLTestContext::width, GLTestContext::height);
        screenNamed("mainScreen")->addSubview(window);
        window->release();
    }

    // The caller owns the alert.
    KUAlertView* makeAlert(const char* cancel, std::initializer_list<const char*> others,
                           bool field = false) {
        // An empty cancel title stands for no cancel button, and the other buttons then start at
        // index 0 instead of 1. The array is released as soon as the alert is built, so the test
        // has nothing but the alert to look after.
        KFArray* other = titles(others);
        KUAlertView* alert = new KUAlertView("Title", "Message", &delegate, cancel, other, field);
        other->release();
        return alert;
    }

    // Covers the time in updates of 0.05 s, so 0.55 makes eleven of them. The slack of 1e-4
    // absorbs the rounding of the repeated additions, which could otherwise let in one update too
    // many. Tests step 0.55 to be just past the end of a fade of half a second.
    void step(float seconds) {
        for (float done = 0; done < seconds - 1e-4f; done += 0.05f) {
            window->update(0.05f);
        }
    }
};

// The cancel button, if there is one, takes index 0 and pushes the others up by one: "Cancel" with
// A and B gives 0, 1, 2, while an empty cancel title gives A index 0 and a cancel index of -1. The
// tag has to equal the index, and it must also hold for a button added later.
TEST_F(KUAlertViewTest, ButtonsAreNumberedFromTheCancelButtonAndTaggedWithTheirIndex) {
    struct Row {
        const char* cancel;
        std::vector<const char*> others;
        int cancelIndex;
        std::vector<std::string> titles;
    };
    const Row rows[] = {
        {"Cancel", {}, 0, {"Cancel"}},
        {"", {"A", "B"}, -1, {"A", "B"}},
        {"Cancel", {"A", "B"}, 0, {"Cancel", "A", "B"}},
    };
    for (const Row& row : rows) {
        KFArray* other = new KFArray();
        for (const char* name : row.others) {
            KFString* title = new KFString(name);
            other->addObject(title);
            title->release();
        }
        KUAlertView* alert = new KUAlertView("T", "M", nullptr, row.cancel, other, false);
        other->release();
        EXPECT_EQ(alert->cancelButtonIndex(), row.cancelIndex);
        EXPECT_EQ(alert->hasCancelButton(), row.cancelIndex == 0);
        ASSERT_EQ(alert->buttonCount(), int(row.titles.size()));
        for (int i = 0; i < alert->buttonCount(); i++) {
            KUButton* button = alert->buttonAtIndex(i);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->tag(), i);
            EXPECT_EQ(textOf(*button->title(KUControlStateNormal)), row.titles[size_t(i)]);
        }
        alert->release();
    }
    // The constructor that takes a single title instead of an array: with no cancel title the one
    // button is index 0, and the button added next gets index and tag 1.
    KUAlertView* single = new KUAlertView("T", "M", nullptr, "", KFString("OK"), false);
    EXPECT_EQ(single->buttonCount(), 1);
    single->addButtonWithTitle("More");
    EXPECT_EQ(single->buttonCount(), 2);
    EXPECT_EQ(single->buttonAtIndex(1)->tag(), 1);
    // Kept so that the button can still be asked about after it has left the row. The pointer
    // holds no reference, so the check below relies on the button staying alive when the titles
    // are cleared.
    KUView* second = single->buttonAtIndex(1);
    single->setOtherButtonTitles(nullptr);
    EXPECT_EQ(single->buttonCount(), 0);
    EXPECT_TRUE(second->isHidden()) << "a button no longer in the row does not show";
    single->release();
}

// Follows one press to its end. The click comes first, then the two "will" calls at once, and the
// two "did" calls when the fade is over. Until then the window still names the alert as its own.
TEST_F(KUAlertViewTest, APressIsReportedThenTheAlertFadesAndReportsItsDismissal) {
    KUAlertView* alert = makeAlert("Cancel", {"OK"});
    alert->setSelectedButtonIndex(1);
    // No window is given, and the alert is expected to land on the fixture's window all the same.
    alert->show(true, nullptr);
    EXPECT_EQ(window->alertView(), alert);
    EXPECT_EQ(firstResponder(), alert->buttonAtIndex(1));
    step(0.55f);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"willPresent", "didPresent"}));
    delegate.calls.clear();
    tap(KUKeyReturn);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"click 1", "willDismissWith 1", "willDismiss"}));
    step(0.2f);
    // Sent straight to the button 0.2 s into the fade. The press adds "click 0" to the list, but
    // the index of the dismissal stays 1, the one that started it, and that is the index reported
    // at the end.
    alert->buttonAtIndex(0)->sendActionsForControlEvents(KUControlEventPerformAction);
    EXPECT_EQ(delegate.calls.back(), "click 0") << "a press while fading is still reported";
    EXPECT_EQ(alert->dismissedButtonIndex(), 1);
    EXPECT_EQ(window->alertView(), alert);
    // With the 0.2 s above this makes 0.55 s since the press, enough for the fade to end and for
    // the window to let go of the alert.
    step(0.35f);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"click 1", "willDismissWith 1", "willDismiss",
                                                        "click 0", "didDismiss", "didDismissWith 1"}));
    EXPECT_EQ(window->alertView(), nullptr);
    alert->release();
}

// These keys skip the click and go straight to a dismissal with the cancel index, which is -1 when
// there is no cancel button. A delegate therefore has to expect -1 in the dismissal calls.
TEST_F(KUAlertViewTest, NegativeAndHomeDismissWithTheCancelIndexWithoutAClick) {
    struct Row {
        const char* cancel;
        u32 key;
        int index;
    };
    const Row rows[] = {{"Cancel", 0x35, 0}, {"", 0x35, -1}, {"Cancel", 0x73, 0}};
    for (const Row& row : rows) {
        delegate.calls.clear();
        KUAlertView* alert = makeAlert(row.cancel, {"A", "B"});
        alert->show(false, window);
        tap(row.key);
        // The second tap falls into the fade that the first one started. The list compared below
        // has room for one dismissal, so a repeated one would fail the test.
        tap(row.key);
        std::string index = std::to_string(row.index);
        EXPECT_EQ(delegate.calls, (std::vector<std::string>{"willPresent", "didPresent",
                                                            "willDismissWith " + index, "willDismiss"}));
        // The alert was shown without a fade but still fades out after a key, so the closing calls
        // need this time to arrive.
        step(0.55f);
        EXPECT_EQ(delegate.calls.back(), "didDismissWith " + index);
        alert->release();
    }
}

// Ending the line in the field answers the alert when there is exactly one button besides cancel:
// index 1 beside a cancel button, index 0 without one. With A and B the choice is open, so nothing
// is clicked and the alert stays.
TEST_F(KUAlertViewTest, TheFieldsValueChangeClicksTheOnlyOtherButton) {
    struct Row {
        const char* cancel;
        // The list does not own its strings' array. That array lives as long as `rows`, which it
        // initialises in place, so a Row must not be copied to somewhere that outlives `rows`.
        std::initializer_list<const char*> others;
        const char* click;
    };
    const Row rows[] = {
        {"Cancel", {"OK"}, "click 1"}, {"", {"OK"}, "click 0"}, {"Cancel", {"A", "B"}, nullptr}};
    for (const Row& row : rows) {
        delegate.calls.clear();
        KUAlertView* alert = makeAlert(row.cancel, row.others, true);
        alert->show(false, window);
        KUTextField* field = alert->textField();
        EXPECT_FALSE(field->isHidden());
        field->beginEditing();
        field->insertText(nullptr, "name");
        field->insertNewLine(nullptr);
        if (row.click) {
            // Positions 0 and 1 hold the two calls of the show, so the click is the third entry.
            EXPECT_EQ(delegate.calls.at(2), row.click);
            EXPECT_TRUE(alert->isDismissed());
        } else {
            EXPECT_EQ(delegate.calls.size(), 2u);
            EXPECT_FALSE(alert->isDismissed());
        }
        // In the row without a click this is what takes the alert down before the next row shows
        // its own.
        alert->dismissWithButtonIndex(0, false, 0, 0);
        alert->release();
    }
}

// A recorder is put above the screen to catch keys that travel past the window. The first tap
// proves that the path is open, as otherwise the unchanged counts after the alert's five keys
// would prove nothing.
TEST_F(KUAlertViewTest, KeysStopAtTheAlert) {
    RecordingResponder above;
    screenNamed("mainScreen")->setParent(&above);
    makeFirstResponder(window);
    ASSERT_EQ(firstResponder(), window);
    tap(0x00);
    EXPECT_EQ(above.downs.size(), 1u) << "without an alert the window passes keys on";
    KUAlertView* alert = makeAlert("Cancel", {"OK"});
    alert->show(false, window);
    for (u32 key : {0x00u, 0x7Eu, 0x7Cu, 0x30u, 0x24u}) {
        tap(key);
    }
    EXPECT_EQ(above.downs.size(), 1u);
    // Releases are counted as well as presses, so a key swallowed on its way down may not slip
    // through on its way up.
    EXPECT_EQ(above.ups.size(), 1u);
    // The recorder lives on this test's stack while the screen lives on into the tear-down, so the
    // link has to be cut here.
    screenNamed("mainScreen")->setParent(nullptr);
    alert->release();
}

// A confirm held since before the alert came up neither repeats into it nor answers it with
// its release; the next press does. A modifier held on still counts.
TEST_F(KUAlertViewTest, AKeyHeldBeforeTheAlertActsOnlyAfterANewPress) {
    // The keys go down while the window has the focus, so the presses belong to what was there
    // before the alert.
    makeFirstResponder(window);
    handleKeyDown(KUKeyShift, 0, 0);
    handleKeyDown(KUKeyReturn, 0, 0);
    KUAlertView* alert = makeAlert("Cancel", {"OK"});
    alert->setSelectedButtonIndex(1);
    alert->show(false, window);
    delegate.calls.clear();
    // Two seconds of repeat time in steps of 0.1, during which the held Return must not click.
    for (int i = 0; i < 20; i++) {
        updateKeyRepeat(0.1f);
    }
    handleKeyUp(KUKeyReturn, 0);
    EXPECT_TRUE(delegate.calls.empty()) << "neither the repeats nor the release answer";
    EXPECT_NE(currentModifierFlags() & KUModifierShift, 0u) << "Shift is still held";
    EXPECT_FALSE(alert->isDismissed());
    // Release and new press together make Return count again. The selected button is 1, so that is
    // the click expected.
    tap(KUKeyReturn);
    EXPECT_EQ(delegate.calls.front(), "click 1");
    handleKeyUp(KUKeyShift, 0);
    step(0.55f);
    alert->release();
}

// A box a script opens while the alert waits comes up behind it: the alert stays on top, with
// the keys, until it is answered.
TEST_F(KUAlertViewTest, WhatComesUpWhileTheAlertWaitsStaysBehindItUntilItIsAnswered) {
    KUAlertView* alert = makeAlert("Cancel", {"OK"});
    alert->show(false, window);
    RecordingView* box = new RecordingView();
    box->setAcceptsFirstResponder(true);
    // Added after the alert, the box would be the last subview and be drawn over it. The next line
    // also hands it the focus, so the single update that follows has both the order and the focus
    // to put right.
    window->addSubview(box);
    makeFirstResponder(box);
    step(0.05f);
    const KFArray& views = window->subviews();
    EXPECT_EQ(views.objectAtIndex(views.count() - 1), alert) << "the alert is drawn last";
    EXPECT_TRUE(alert->containsFirstResponder());
    tap(KUKeyEscape);
    EXPECT_TRUE(box->downs.empty()) << "the keys are the alert's";
    // The alert fades out first. The box must then still be in the window, since the alert may
    // move itself above it but not push it out.
    step(0.55f);
    EXPECT_EQ(window->alertView(), nullptr);
    EXPECT_EQ(box->superview(), window);
    box->removeFromSuperview();
    box->release();
    alert->release();
}

// With no choice made the index is -1 and the first button gets the focus. Choosing a button while
// the focus is elsewhere changes the index, and the next update brings the focus to that button.
TEST_F(KUAlertViewTest, FocusRestsOnTheSelectedButtonAndUpdateTakesItBack) {
    KUAlertView* alert = makeAlert("Cancel", {"A", "B"});
    EXPECT_EQ(alert->selectedButtonIndex(), -1);
    alert->show(false, window);
    EXPECT_EQ(firstResponder(), alert->buttonAtIndex(0));
    makeFirstResponder(window);
    alert->setSelectedButtonIndex(2);
    EXPECT_EQ(alert->selectedButtonIndex(), 2);
    // An update of no time is enough, so taking the focus back does not depend on a fade or a
    // timer.
    window->update(0);
    EXPECT_EQ(firstResponder(), alert->buttonAtIndex(2));
    alert->dismissWithButtonIndex(2, false, 0, 0);
    alert->release();
}

// The window names the topmost alert. As the upper one goes, the lower becomes the window's alert
// again and has the focus on its first button; when that goes too, the focus ends on the root view
// controller and not on nothing.
TEST_F(KUAlertViewTest, AfterDismissalFocusGoesToTheNextAlertThenTheRootViewController) {
    KUAlertView* lower = makeAlert("Cancel", {});
    KUAlertView* upper = makeAlert("Cancel", {"OK"});
    lower->show(false, window);
    upper->show(false, window);
    EXPECT_EQ(window->alertView(), upper);
    EXPECT_EQ(focusWindow(), window);
    upper->dismissWithButtonIndex(1, false, 0, 0);
    EXPECT_EQ(window->alertView(), lower);
    EXPECT_EQ(firstResponder(), lower->buttonAtIndex(0));
    lower->dismissWithButtonIndex(0, false, 0, 0);
    EXPECT_EQ(window->alertView(), nullptr);
    ASSERT_NE(window->rootViewController(false), nullptr);
    EXPECT_EQ(firstResponder(), window->rootViewController(false));
    EXPECT_EQ(textOf(window->rootViewController(false)->view()->name()),
              textOf(window->name()) + "_rootViewController_view");
    upper->release();
    lower->release();
}

// Whatever holds the focus beneath, even a holder that keeps it until it is read (a script's
// text box), the alert takes it as it shows: its first button is framed and the first Return
// answers it, and nothing beneath hears a key. Once it has gone the focus is back where it was.
TEST_F(KUAlertViewTest, AnAlertTakesTheFocusFromWhateverHoldsItAndGivesItBack) {
    // One way of holding the focus before the alert shows. `keepsTheFocus` makes the holder refuse
    // to resign, and `kind` chooses which of the objects made for the row is put in place.
    struct Holder {
        const char* name;
        bool keepsTheFocus;
        enum { View, Controller, Button, None } kind;
    };
    const Holder holders[] = {
        {"a view", false, Holder::View},
        {"a view that keeps the focus until read", true, Holder::View},
        {"a presented controller", false, Holder::Controller},
        {"a presented controller that keeps the focus until read", true, Holder::Controller},
        {"a button", false, Holder::Button},
        {"nothing", false, Holder::None},
    };
    KUViewController* root = window->rootViewController(true);
    for (const Holder& row : holders) {
        SCOPED_TRACE(row.name);
        // Rows share the window, so each starts with the focus in the same place, whatever the row
        // before left.
        makeFirstResponder(window);
        RecordingView* view = new RecordingView(0, 0, 40, 40);
        view->setAcceptsFirstResponder(true);
        // An answer of false refuses the request to give up the focus, the case in which the alert
        // has to take it anyway.
        view->resignAnswer = !row.keepsTheFocus;
        Recording<KUViewController>* controller = new Recording<KUViewController>();
        controller->setAcceptsFirstResponder(true);
        controller->resignAnswer = !row.keepsTheFocus;
        KUButton* button = new KUButton();
        button->setSize(40, 20);
        KUResponder* holder = nullptr;
        if (row.kind == Holder::View) {
            window->addSubview(view);
            holder = view;
        } else if (row.kind == Holder::Controller) {
            root->presentViewController(controller, false);
            holder = controller;
        } else if (row.kind == Holder::Button) {
            root->view()->addSubview(button);
            holder = button;
        }
        makeFirstResponder(holder);
        if (holder) {
            ASSERT_EQ(firstResponder(), holder);
        }
        // For the "nothing" row the holder is null, so whatever the focus system settles on after
        // being given null is remembered as the place to return to.
        KUResponder* before = firstResponder();
        KUAlertView* alert = makeAlert("Cancel", {"OK"});
        alert->show(true, window);
        EXPECT_EQ(firstResponder(), alert->buttonAtIndex(0)) << "framed as it shows";
        step(0.55f);
        EXPECT_EQ(firstResponder(), alert->buttonAtIndex(0));
        delegate.calls.clear();
        tap(KUKeyReturn);
        ASSERT_FALSE(delegate.calls.empty()) << "the first Return answers the alert";
        // No button was chosen, so the focus is on index 0, the cancel button, and Return clicks
        // that one.
        EXPECT_EQ(delegate.calls.front(), "click 0");
        EXPECT_TRUE(view->downs.empty());
        EXPECT_TRUE(controller->downs.empty());
        step(0.55f);
        EXPECT_EQ(window->alertView(), nullptr);
        EXPECT_EQ(firstResponder(), holder ? holder : before) << "the focus is back where it was";
        tap(KUKeyReturn);
        if (holder == view || holder == controller) {
            // The view and the controller recorded no key while the alert was up, so a sum of 1
            // means that this Return, and no earlier one, reached the holder. The button row has
            // no such recorder and is left out.
            EXPECT_EQ(view->downs.size() + controller->downs.size(), 1u)
                << "the next Return is the holder's";
        }
        alert->release();
        makeFirstResponder(window);
        // Both agree to resign again, so that taking them out of the window below is not held up
        // by a refusal.
        view->resignAnswer = true;
        controller->resignAnswer = true;
        root->dismissAllViewControllers(false);
        view->removeFromSuperview();
        button->removeFromSuperview();
        view->release();
        controller->release();
        button->release();
    }
}

// An alert shown over another takes the focus from it and gives it back to it.
TEST_F(KUAlertViewTest, AnAlertOverAnotherGivesTheFocusBackToIt) {
    KUAlertView* lower = makeAlert("Cancel", {"A", "B"});
    lower->setSelectedButtonIndex(2);
    lower->show(false, window);
    KUAlertView* upper = makeAlert("Cancel", {"OK"});
    upper->show(false, window);
    EXPECT_EQ(firstResponder(), upper->buttonAtIndex(0));
    // The upper alert remembers the exact button, index 2, and not just the alert, so the choice
    // in the lower one survives. The memory is cleared once the upper alert has gone.
    EXPECT_EQ(upper->focusBeneath(), lower->buttonAtIndex(2));
    upper->dismissWithButtonIndex(1, false, 0, 0);
    EXPECT_EQ(firstResponder(), lower->buttonAtIndex(2));
    EXPECT_EQ(upper->focusBeneath(), nullptr) << "let go once gone";
    lower->dismissWithButtonIndex(0, false, 0, 0);
    upper->release();
    lower->release();
}

// The height is 16 plus, for each part with a height, that height and a gap of 8. Here the fixed
// part comes to 16 + 8 + 8 + 38 + 32 + 52 = 154, and the heights of the title and the message are
// added to that.
TEST_F(KUAlertViewTest, TheBoxGrowsByEachElementThatHasAHeight) {
    KUAlertView* alert = makeAlert("Cancel", {"A", "B"}, true);
    alert->setMessage("A message long enough to need more than one line in the box of the alert view here.");
    KUView* extra = new KUView(0, 0, 100, 30);
    alert->extraView()->addSubview(extra);
    alert->extraView()->setSize(100, 30);
    extra->release();
    // The width of 10 is replaced by the width of the box's inside, 480 - 16 = 464, while the
    // height of 24 is kept and enters the sum.
    alert->textField()->setSize(10, 24);
    alert->show(false, window);
    float w = GLTestContext::width - 16;
    float title = alert->titleLabel()->size().height;
    float message = alert->messageLabel()->size().height;
    EXPECT_GT(message, title) << "the message takes several lines";
    EXPECT_EQ(alert->textField()->size().width, w);
    KUMatrixView* matrix = alert->buttonMatrixView();
    EXPECT_EQ(matrix->size().height, 44);
    // Three buttons share the row: (464 - 16) / 3 is about 149.33 each.
    EXPECT_FLOAT_EQ(matrix->cellSize().width, (w - 16) / 3);
    EXPECT_EQ(alert->buttonAtIndex(2)->size().height, 44);
    float expected = 16 + (title + 8) + (message + 8) + (30 + 8) + (24 + 8) + (44 + 8);
    EXPECT_EQ(alert->contentView()->size().height, expected);
    EXPECT_EQ(alert->backgroundView()->size().height, expected);
    alert->extraView()->setSize(100, 0);
    // The layout is marked and run on the spot, with no window update between. The extra view then
    // loses its 30 and its gap of 8 as well, hence the 38.
    alert->setNeedsLayout();
    alert->layoutIfNeeded();
    EXPECT_EQ(alert->contentView()->size().height, expected - 38) << "an element of height 0 takes no room";
    alert->dismissWithButtonIndex(0, false, 0, 0);
    alert->release();
}

// An empty row adds neither its height nor a gap. With no button to focus, the alert holds the
// focus itself, and an update must not move it away.
TEST_F(KUAlertViewTest, AnAlertWithoutButtonsGivesThemNoRoomAndKeepsTheFocus) {
    KUAlertView* alert = makeAlert("", {});
    alert->show(false, window);
    EXPECT_EQ(alert->buttonMatrixView()->size().height, 0);
    float title = alert->titleLabel()->size().height;
    float message = alert->messageLabel()->size().height;
    EXPECT_EQ(alert->contentView()->size().height, 16 + (title + 8) + (message + 8));
    EXPECT_EQ(firstResponder(), alert);
    window->update(0);
    EXPECT_EQ(firstResponder(), alert);
    alert->release();
}

TEST_F(KUAlertViewTest, SelectedButtonsShowTheirBackgroundAndTheSelectedTitleColour) {
    KUAlertView* alert = makeAlert("Cancel", {"A", "B"});
    alert->show(false, window);
    struct Row {
        int selected;
        const char* image;
    };
    // Button 2, an ordinary one, is expected with the highlighted image and button 0, the cancel
    // button, with the selected one. Button 1 is chosen in neither row and serves as the plain one
    // to compare with, its green at 1.0 against 0.686.
    for (Row row : {Row{2, "KUAlertViewButtonHighlighted.png"}, Row{0, "KUAlertViewButtonSelected.png"}}) {
        alert->setSelectedButtonIndex(row.selected);
        KUButton* button = alert->buttonAtIndex(row.selected);
        button->layoutIfNeeded();
        EXPECT_EQ(textOf(button->backgroundImageView()->image()->name()), row.image);
        KFColor colour = button->titleLabel()->textColor();
        EXPECT_FLOAT_EQ(colour.r, 0.976f);
        EXPECT_FLOAT_EQ(colour.g, 0.686f);
        EXPECT_FLOAT_EQ(colour.b, 0.078f);
        KUButton* other = alert->buttonAtIndex(1);
        EXPECT_FALSE(other->isSelected());
        EXPECT_EQ(other->titleLabel()->textColor().g, 1.0f);
    }
    EXPECT_EQ(alert->buttonAtIndex(1)->backgroundImage(KUControlStateNormal)->resizeRegion().left, 8);
    alert->dismissWithButtonIndex(0, false, 0, 0);
    alert->release();
}

// The box starts 20 below its resting place and rises as it fades in. Here `origin()` gives its
// middle, 240 by 160 in a window of 480 by 320, unlike the corner that `frame()` gives in the
// drawing test.
TEST_F(KUAlertViewTest, TheFadeInRaisesTheBoxAndTurnsInputOnAtItsEnd) {
    KUAlertView* alert = makeAlert("Cancel", {"OK"});
    alert->show(true, window);
    EXPECT_EQ(alert->alpha(), 0);
    EXPECT_FALSE(alert->isUserInputEnabled());
    EXPECT_EQ(alert->contentView()->origin().y, 160 + 20);
    // About halfway through the fade. The bounds are wide, so the test holds for different easing
    // curves and checks only that alpha and position are both on their way.
    step(0.25f);
    EXPECT_GT(alert->alpha(), 0.2f);
    EXPECT_LT(alert->alpha(), 0.8f);
    EXPECT_GT(alert->contentView()->origin().y, 160);
    EXPECT_LT(alert->contentView()->origin().y, 180);
    tap(0x35);
    EXPECT_FALSE(alert->isDismissed()) << "no key reaches the alert while it fades in";
    step(0.3f);
    EXPECT_EQ(alert->alpha(), 1);
    EXPECT_EQ(alert->contentView()->origin().x, 240);
    EXPECT_EQ(alert->contentView()->origin().y, 160);
    EXPECT_TRUE(alert->isUserInputEnabled());
    alert->dismissWithButtonIndex(0, false, 0, 0);
    alert->release();
}

// No duration and no delay ends the alert inside the call, and so does a dismissal that is not
// animated, whatever times it is given. The animated row waits for delay and duration together,
// 1.0 + 0.5 = 1.5 s.
TEST_F(KUAlertViewTest, ADismissalWithoutDurationOrDelayFinishesAtOnce) {
    struct Row {
        bool animated;
        float duration, delay, wait;
    };
    for (Row row : {Row{true, 0, 0, 0}, Row{false, 0.5f, 1.0f, 0}, Row{true, 0.5f, 1.0f, 1.5f}}) {
        delegate.calls.clear();
        KUAlertView* alert = makeAlert("", {});
        alert->show(false, window);
        alert->dismissWithButtonIndex(-1, row.animated, row.duration, row.delay);
        if (row.wait > 0) {
            // At 1.4 s the window must still have the alert; the next 0.15 s lead to 1.55, just
            // past the end.
            step(row.wait - 0.1f);
            EXPECT_EQ(window->alertView(), alert);
            step(0.15f);
        }
        EXPECT_EQ(window->alertView(), nullptr) << row.duration;
        EXPECT_EQ(delegate.calls.back(), "didDismissWith -1");
        // Comes after the alert has gone, with another index, to show that the first index stays.
        alert->dismissWithButtonIndex(3, false, 0, 0);
        EXPECT_EQ(alert->dismissedButtonIndex(), -1) << "a second dismissal changes nothing";
        alert->release();
    }
}

TEST_F(KUAlertViewTest, AShowWithoutAnyWindowDoesNothing) {
    removeAllScreens();
    // The pointer was borrowed from a screen that has now been removed.
    window = nullptr;
    KUAlertView* alert = makeAlert("Cancel", {});
    alert->show(true, nullptr);
    EXPECT_EQ(alert->superview(), nullptr);
    EXPECT_TRUE(delegate.calls.empty());
    alert->release();
}

// The alert over a white backdrop: the dimming layer darkens the window by a quarter, the box
// stands in the middle.
TEST_F(KUAlertViewTest, TheAlertDimsTheWindowAndShowsItsBoxInTheMiddle) {
    solidView(window, 0, 0, GLTestContext::width, GLTestContext::height, Rgba{255, 255, 255, 255});
    KUAlertView* alert = makeAlert("Cancel", {"OK"}, true);
    alert->titleLabel()->setFont(pixelFont());
    alert->messageLabel()->setFont(pixelFont());
    alert->setMessage("Save the game?");
    alert->setSelectedButtonIndex(1);
    alert->rebuildButtons();
    alert->show(false, window);
    KUTextField* field = alert->textField();
    field->setFont(pixelFont());
    field->setText("Harlo");
    field->beginEditing();
    field->setSelectedRange(KFMakeRange(1, 3));
    window->update(0);
    clearFrame();
    window->draw();
    writeFrame("KUAlertView");
    // White under a black layer of a quarter: 255 × 0.75 = 191.25, so 191, with a tolerance of 2
    // for rounding.
    EXPECT_TRUE(pixelNear(5, 5, Rgba{191, 191, 191, 255}, 2)) << "a quarter darker";
    KFRect box = alert->contentView()->frame();
    Rgba inside = readPixel(int(box.origin.x + 20), int(box.origin.y + 4));
    EXPECT_LT(inside.r, 100) << "the box is dark slate blue: " << inside;
    EXPECT_GT(inside.b, inside.r + 20) << inside;
    // Three pixels above the box and, below, three under it must have the plain dimmed colour, so
    // a background image drawn larger than the box would be caught at both edges.
    EXPECT_TRUE(pixelNear(int(box.origin.x + box.size.width / 2), int(box.origin.y - 3),
                          Rgba{191, 191, 191, 255}, 2));
    EXPECT_TRUE(pixelNear(int(box.origin.x + box.size.width / 2), int(box.origin.y + box.size.height + 3),
                          Rgba{191, 191, 191, 255}, 2))
        << "the background image ends with the box";
    alert->release();
}

// The interface file is read once per process for each place it is found in, so each case runs
// in a fresh process of its own.
class KUAlertViewInterfaceFileTest : public KUAlertViewTest {
protected:
    static void addFixtureFolder(const char* folder) {
        KFEnvironment::sharedEnvironment()->addSearchPath(KFString(fixturePath(folder).c_str()));
    }
    // Removing the paths takes the shipped resources with them, so that folder is put back at
    // once; alerts made afterwards still need its images.
    static void removeFixtureFolders() {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        environment->addSearchPath(KFString(KVX_SOURCE_DIR "/resources"));
    }
};

TEST_F(KUAlertViewInterfaceFileTest, TheFileIsReadOnceAndItsLookServesEveryLaterAlert) {
    // In this style googletest starts the test program again for the child, so nothing read by an
    // earlier test is in its memory.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An expectation that fails in the child would not reach the parent, so the result is gathered
    // in a bool and carried by the exit code.
    EXPECT_EXIT(
        {
            addFixtureFolder("alert");
            KUAlertView* first = makeAlert("Cancel", {"OK"});
            removeFixtureFolders();
            KUAlertView* second = makeAlert("Cancel", {});
            bool fromFile = true;
            for (KUAlertView* alert : {first, second}) {
                // The second alert was made after the folder had gone, so a width of 300 and a
                // background alpha of 0.5 can come only from what the first one read. Each round
                // keeps the earlier result, so one wrong alert is enough to fail.
                fromFile = fromFile && alert->loadedContentSize().width == 300 &&
                           alert->contentView()->size().width == 300 &&
                           alert->titleLabel()->font() == pixelFont() &&
                           alert->backgroundView() == static_cast<KUView*>(alert->backgroundImageView()) &&
                           alert->backgroundColor().a == 0.5f && alert->buttonCount() > 0;
            }
            first->release();
            second->release();
            exit(fromFile ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Without the file the built-in look serves; once the resources hold it (a bundle mounted after
// the first alert was made) every later alert is read from it, and an alert made before takes
// it when it is shown.
TEST_F(KUAlertViewInterfaceFileTest, WithoutTheFileTheBuiltInLookServesUntilTheFileIsThere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code names the part that failed: 1 for the built-in look, 2 for the look from the
    // file, 3 for texts, buttons or the choice lost when the earlier alert changed over.
    EXPECT_EXIT(
        {
            KUAlertView* first = makeAlert("Cancel", {"OK"});
            bool builtIn = first->loadedContentSize().width == 0 && first->backgroundColor().a == 0.25f &&
                           first->autoresizingMask() == 18 &&
                           textOf(first->backgroundImageView()->image()->name()) == "KUAlertViewBackground.png" &&
                           first->titleLabel()->font() == KGFont::fontNamed("Helvetica-Bold", 16);
            addFixtureFolder("alert");
            KUAlertView* second = makeAlert("Cancel", {});
            first->setSelectedButtonIndex(1);
            first->show(false, window);
            bool fromFile = true;
            for (KUAlertView* alert : {first, second}) {
                // The first alert was built without the file and had to take the new look in
                // `show`, while the second was never shown and has it from its construction.
                fromFile = fromFile && alert->loadedContentSize().width == 300 &&
                           alert->contentView()->size().width == 300 &&
                           alert->titleLabel()->font() == pixelFont() &&
                           alert->backgroundColor().a == 0.5f && alert->buttonCount() > 0;
            }
            // The earlier alert keeps its texts, its buttons and the one chosen.
            bool kept = first->buttonCount() == 2 && first->selectedButtonIndex() == 1 &&
                        textOf(first->buttonAtIndex(1)->titleLabel()->text()) == "OK" &&
                        textOf(first->buttonAtIndex(0)->titleLabel()->text()) == "Cancel" &&
                        textOf(first->titleLabel()->text()) == textOf(second->titleLabel()->text()) &&
                        firstResponder() == first->buttonAtIndex(1);
            first->dismissWithButtonIndex(0, false, 0, 0);
            first->release();
            second->release();
            exit(!builtIn ? 1 : !fromFile ? 2 : !kept ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A part in the file whose class does not fit must not be used as if it did. The class names of
// the label and the field are checked, and the focus on the first button shows that the alert
// still works with them.
TEST_F(KUAlertViewInterfaceFileTest, PartsOfTheWrongClassAreBuiltInCodeBesideThem) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            addFixtureFolder("alert-mismatched");
            KUAlertView* alert = makeAlert("Cancel", {"OK"}, true);
            alert->show(false, window);
            bool sound = alert->buttonCount() == 2 && alert->buttonAtIndex(1) != nullptr &&
                         textOf(alert->messageLabel()->className()) == "KULabel" &&
                         textOf(alert->textField()->className()) == "KUTextField" &&
                         firstResponder() == alert->buttonAtIndex(0);
            alert->dismissWithButtonIndex(0, false, 0, 0);
            alert->release();
            exit(sound ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

// The look built in code (no interface file: the game's bundle damaged) with the game's own
// title and damaged-file message: on the game's 240 × 160 screen its box, title first, stands
// whole inside the window, its texts a few points smaller; where it fits, its texts keep their
// size.
TEST_F(KUAlertViewTest, ABoxTooTallForItsWindowShrinksItsTextsUntilItStandsWhole) {
    struct Row {
        float width;
        float height;
        bool shrinks;
    } rows[] = {{240, 160, true}, {float(GLTestContext::width), float(GLTestContext::height), false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(int(row.width)) + " x " + std::to_string(int(row.height)));
        // A window of the row's own size beside the fixture's. The screen holds it, so the row has
        // to take it out again at its end.
        KUWindow* shown = new KUWindow(0, 0, row.width, row.height);
        screenNamed("mainScreen")->addSubview(shown);
        shown->release();
        KUAlertView* alert =
            new KUAlertView("Vaelmoor - Marrowen Chronicle",
                            "The game file \"bundleMain.kbundle\" is damaged and could not be loaded.", &delegate,
                            "OK", KFString(), false);
        // Both sizes are read before the show, which is where the texts are made to fit.
        float titleSize = alert->titleLabel()->font()->pointSize();
        float messageSize = alert->messageLabel()->font()->pointSize();
        alert->show(false, shown);
        KFRect box = alert->contentView()->frame();
        EXPECT_GE(box.origin.y, 0) << "the top of the box, the title with it, is above the window";
        EXPECT_LE(box.origin.y + box.size.height, row.height) << "the box reaches below the window";
        KFRect title = alert->titleLabel()->frame();
        EXPECT_GT(title.size.height, 0);
        EXPECT_GE(title.origin.y, 0);
        // Compared with the flag in both directions: the small window must have smaller texts, and
        // the large one must leave them alone.
        EXPECT_EQ(alert->titleLabel()->font()->pointSize() < titleSize, row.shrinks);
        EXPECT_EQ(alert->messageLabel()->font()->pointSize() < messageSize, row.shrinks);
        if (row.shrinks) {
            clearFrame();
            shown->draw();
            writeFrame("KUAlertViewOnTheGamesScreen");
        }
        alert->dismissWithButtonIndex(0, false, 0, 0);
        alert->release();
        shown->removeFromSuperview();
    }
}
