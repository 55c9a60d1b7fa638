/*
 * Checks a text field through its whole edit cycle: beginning by call, focus or touch, typing,
 * selecting, and ending by commit, cancel or replacement. The field keeps a current and a
 * committed text, and the tests follow both along with the events sent to an EventRecorder and the
 * questions put to a delegate. Further tests cover hit testing in a table cell, background images,
 * label layout and the archive. KUTextFieldDrawingTest then draws the field under a fixed clock
 * and reads pixels back to check the caret, the selection bar and the frame.
 */
#include "ui/KUTextField.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFLocale.h"
#include "graphics/KGFontLayout.h"
#include "support/TextFieldTestSupport.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"
#include "ui/KUTableCell.h"
#include "ui/KUTouch.h"
#include "ui/KUViewClassRegistry.h"

namespace {

class KUTextFieldTest : public TextFieldTest {};

// Begins an edit, types the letters and ends it with Return's action.
void typeAndEnd(KUTextField* field, const char* letters) {
    field->beginEditing();
    for (const char* c = letters; *c; c++) {
        // Each letter is an insertion of its own, so the event test can show that two insertions
        // still lead to a single 0x20000.
        field->insertText(nullptr, KFString(std::string(1, *c).c_str()));
    }
    field->insertNewLine(nullptr);
}

TEST_F(KUTextFieldTest, ANewFieldIsAnEditableEmptyFieldWithItsBackground) {
    KUTextField* field = new KUTextField();
    EXPECT_TRUE(field->isEditable());
    EXPECT_TRUE(field->showsBackground());
    EXPECT_EQ(textOf(field->text()), "");
    EXPECT_EQ(rangeOf(field).location, 0u);
    EXPECT_EQ(rangeOf(field).length, 0u);
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(field->size().width, 16);
    EXPECT_EQ(textOf(field->placeholder()), "");
    EXPECT_EQ(textOf(field->backgroundView()->image()->name()), "KUTextFieldNormal.png");
    EXPECT_FALSE(field->label()->isLocalizationEnabled());
    EXPECT_EQ(field->label()->overflowMode(), u32(KULabelOverflowTruncate));
    field->release();
}

TEST_F(KUTextFieldTest, AnEditSendsItsEventsOnceInOrder) {
    struct Row {
        const char* start;
        const char* typed;
        std::vector<u32> events;
    };
    // 0x10000 and 0x40000 enclose an accepted edit even if nothing was typed, while 0x20000 and
    // 0x1000 appear only when the text changed.
    const Row rows[] = {
        {"", "ab", {0x10000, 0x20000, 0x1000, 0x40000}},
        {"same", "", {0x10000, 0x40000}},
    };
    for (const Row& row : rows) {
        KUTextField* field = makeField(row.start);
        EventRecorder recorder;
        field->addTarget(&recorder);
        typeAndEnd(field, row.typed);
        EXPECT_EQ(editingEvents(recorder), row.events) << row.start;
        EXPECT_FALSE(field->isEditing());
        EXPECT_FALSE(field->isEditActive());
        // After every end the whole text is selected.
        EXPECT_EQ(rangeOf(field).length, field->text().length());
        field->removeTarget(&recorder);
        field->release();
    }
}

TEST_F(KUTextFieldTest, ARefusedBeginGivesACaretAndTypingButNoEvents) {
    KUTextField* field = makeField("");
    RecordingFieldDelegate delegate;
    delegate.beginAnswer = false;
    field->setDelegate(&delegate);
    EventRecorder recorder;
    field->addTarget(&recorder);
    typeAndEnd(field, "ab");
    EXPECT_EQ(textOf(field->text()), "ab");
    EXPECT_TRUE(editingEvents(recorder).empty());
    // The refused begin is the only question: no didBegin follows, and the end does not ask
    // shouldEnd.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"shouldBegin"}));
    // typeAndEnd has already ended its edit, so another begin is needed to see a caret. It comes
    // after the comparison of the calls because it may ask the delegate again.
    field->beginEditing();
    EXPECT_NE(field->caretView(), nullptr);
    field->removeTarget(&recorder);
    field->release();
}

TEST_F(KUTextFieldTest, ARefusedEndCommitsAndDropsTheCaretButKeepsTheEditActive) {
    KUTextField* field = makeField("");
    RecordingFieldDelegate delegate;
    delegate.endAnswer = false;
    field->setDelegate(&delegate);
    EventRecorder recorder;
    field->addTarget(&recorder);
    typeAndEnd(field, "ab");
    // The commit still sends 0x20000 and 0x1000; the refusal holds back only the closing 0x40000.
    EXPECT_EQ(editingEvents(recorder), (std::vector<u32>{0x10000, 0x20000, 0x1000}));
    // The two states part here. isEditing goes with the caret and is false, while isEditActive
    // lasts from an accepted begin to an accepted end and stays true.
    EXPECT_FALSE(field->isEditing());
    EXPECT_TRUE(field->isEditActive());
    EXPECT_EQ(textOf(field->committedText()), "ab");
    // Asked again by the end of the edit that removes the caret; never told that it ended.
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"shouldBegin", "didBegin", "shouldEnd", "shouldEnd"}));
    field->removeTarget(&recorder);
    field->release();
}

TEST_F(KUTextFieldTest, CancelRestoresTheCommittedTextWithoutEvents) {
    KUTextField* field = makeField("abc");
    EventRecorder recorder;
    field->addTarget(&recorder);
    field->beginEditing();
    field->insertText(nullptr, "xy");
    field->cancelOperation(nullptr);
    EXPECT_EQ(textOf(field->text()), "abc");
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(field->isEditActive());
    // Text was inserted, yet 0x20000 is missing: it belongs to the commit at the end of an edit,
    // not to the typing, so a cancelled edit has nothing more to report.
    EXPECT_EQ(editingEvents(recorder), (std::vector<u32>{0x10000}));
    field->removeTarget(&recorder);
    field->release();
}

TEST_F(KUTextFieldTest, SetTextCommitsOnlyADifferentTextAndEndsTheEditSilently) {
    KUTextField* field = makeField("abc");
    EventRecorder recorder;
    field->addTarget(&recorder);
    field->beginEditing();
    // Equal text changes nothing, so the running edit survives. The later call with a different
    // text replaces what was typed, commits it and closes the edit without the events a normal end
    // would send.
    field->setText("abc");
    EXPECT_TRUE(field->isEditing());
    field->insertText(nullptr, "z");
    field->setText("new");
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(field->isEditActive());
    EXPECT_EQ(textOf(field->committedText()), "new");
    EXPECT_EQ(editingEvents(recorder), (std::vector<u32>{0x10000}));
    field->removeTarget(&recorder);
    field->release();
}

TEST_F(KUTextFieldTest, TheSelectionReadsBackFromAnchorAndSignedExtentWithinTheText) {
    struct Row {
        const char* text;
        u32 location;
        s32 length;
        u32 readLocation, readLength, anchor;
    };
    // The location is the anchor, and the signed length reaches to either side of it. Anchor 5
    // with -3 reads back as location 2, length 3. Both ends are held inside the text: in "abc", 2
    // with 5 keeps length 1, 9 becomes 3, and 1 with -4 stops at 0 with length 1. The anchor
    // itself stays where it was set, apart from that limit.
    const Row rows[] = {
        {"abcdefgh", 5, -3, 2, 3, 5}, {"abcdefgh", 2, 3, 2, 3, 2}, {"abc", 2, 5, 2, 1, 2},
        {"abc", 9, 0, 3, 0, 3},       {"abc", 1, -4, 0, 1, 1},
    };
    for (const Row& row : rows) {
        KUTextField* field = makeField(row.text);
        // The cast carries a negative length through the unsigned field; -3 travels as 0xfffffffd
        // and the text field takes it as signed again.
        field->setSelectedRange(KFMakeRange(row.location, u32(row.length)));
        EXPECT_EQ(rangeOf(field).location, row.readLocation) << row.location << "," << row.length;
        EXPECT_EQ(rangeOf(field).length, row.readLength) << row.location << "," << row.length;
        EXPECT_EQ(field->anchorLocation(), row.anchor);
        // This location means not found and is ignored. It is not treated as a large number, which
        // would be cut to the end of the text as 9 is in the table above.
        field->setSelectedRange(KFMakeRange(0x7fffffff, 1));
        EXPECT_EQ(rangeOf(field).location, row.readLocation) << "not-found changed it";
        field->release();
    }
}

TEST_F(KUTextFieldTest, ACommittedShorterTextKeepsTheSelectionInside) {
    KUTextField* field = makeField("abcdefgh");
    field->setSelectedRange(KFMakeRange(6, 2));
    field->setText("abc");
    // The old range 6 to 8 lies wholly behind the new text of three letters, so it shrinks to a
    // caret at the end.
    EXPECT_EQ(rangeOf(field).location, 3u);
    EXPECT_EQ(rangeOf(field).length, 0u);
    // No edit is running, so this insertion leaves nothing behind; the single x in the result
    // comes from the one made after beginEditing.
    field->insertText(nullptr, "x");
    field->beginEditing();
    field->insertText(nullptr, "x");
    EXPECT_EQ(textOf(field->text()), "abcx");
    field->release();
}

TEST_F(KUTextFieldTest, TabHeldWhileFocusArrivesBeginsAnEditWithAllSelected) {
    KUTextField* field = makeField("abc");
    KUResponder before;
    before.setAcceptsFirstResponder(true);
    ASSERT_TRUE(makeFirstResponder(&before));
    // The control case: focus that arrives without Tab held does not begin an edit.
    ASSERT_TRUE(makeFirstResponder(field));
    EXPECT_FALSE(field->isEditing());
    // Focus has to go elsewhere first, so that the field becomes first responder anew while Tab is
    // down.
    ASSERT_TRUE(makeFirstResponder(&before));
    handleKeyDown(KUKeyTab, 0, 0);
    ASSERT_TRUE(makeFirstResponder(field));
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(rangeOf(field).location, 0u);
    EXPECT_EQ(rangeOf(field).length, 3u);
    EXPECT_TRUE(field->isFocused());
    // Leaving the first responder ends the edit.
    ASSERT_TRUE(makeFirstResponder(&before));
    EXPECT_FALSE(field->isEditing());
    // The responder is a local object, so it must stop being first responder before the test
    // returns.
    makeFirstResponder(nullptr);
    field->release();
}

TEST_F(KUTextFieldTest, InAListTheFieldIsHitOnlyInTheSingleSelectedRow) {
    KUTableCell* cell = new KUTableCell("row", nullptr);
    cell->setSize(200, 40);
    KUTextField* field = makeField("abc", 100, 24);
    field->setOrigin(10, 8);
    cell->contentView()->addSubview(field);
    field->release();
    // The point lies within the field's frame, which spans 10 to 110 across and 8 to 32 down. What
    // changes the answer in the following checks is therefore the row's selection and the modifier
    // key, not the position.
    KUView* hit = cell->hitTest(KFMakePoint(20, 15));
    EXPECT_NE(hit, field);
    EXPECT_NE(hit, nullptr);
    cell->setSelected(true);
    EXPECT_EQ(cell->hitTest(KFMakePoint(20, 15)), field);
    handleKeyDown(KUKeyShift, KUModifierShift, 0);
    EXPECT_NE(cell->hitTest(KFMakePoint(20, 15)), field) << "a modifier held refuses";
    handleKeyUp(KUKeyShift, KUModifierShift);
    cell->release();
}

TEST_F(KUTextFieldTest, TheBackgroundShowsTheImageOfTheLowestStateFlag) {
    struct Row {
        u32 state;
        const char* image;
    };
    // The lowest set bit chooses the image. 0x6 holds 0x2 and 0x4, so 0x2 wins and gives
    // Highlighted; 0x14 holds 0x4 and 0x10 and gives Selected. 0x18 falls to 0x8, which has no
    // picture of its own here and shows Normal, although 0x10 alone shows Highlighted.
    const Row rows[] = {
        {0x0, "KUTextFieldNormal.png"},      {0x1, "KUTextFieldNormal.png"},
        {0x2, "KUTextFieldHighlighted.png"}, {0x10, "KUTextFieldHighlighted.png"},
        {0x4, "KUTextFieldSelected.png"},    {0x6, "KUTextFieldHighlighted.png"},
        {0x14, "KUTextFieldSelected.png"},   {0x18, "KUTextFieldNormal.png"},
    };
    KUTextField* field = makeField("abc");
    for (const Row& row : rows) {
        field->setState(row.state);
        EXPECT_EQ(textOf(field->backgroundView()->image()->name()), row.image) << row.state;
        EXPECT_FALSE(field->backgroundView()->isHidden());
    }
    field->setShowsBackground(false);
    EXPECT_TRUE(field->backgroundView()->isHidden());
    field->release();
}

// The pixel font's line ("W") is 9 points high: one line and a half is 13.5.
TEST_F(KUTextFieldTest, TheLabelIsCentredUpToALineAndAHalfAndTopAlignedAbove) {
    // The heights and positions in the table below are worked out from a line of 9, so the test
    // stops here if the font measures differently.
    ASSERT_EQ(pixelFont()->measuredLineHeight(), 9.0f);
    struct Row {
        float height;
        const char* text;
        bool background, editing;
        float labelY, labelHeight, labelWidth;
    };
    // The background takes 4 points from each side, hence the width 200 - 8 = 192 and inner
    // heights 8 below the field's. Centring uses the whole field: (18 - 9) / 2 = 4.5, (15 - 7) / 2
    // = 4, and 18 / 2 = 9 for the empty text of height 0 while editing.
    const Row rows[] = {
        {24, "abc", true, false, 4, 9, 192},   // inner 16 > 13.5: at the top inset, the text's height
        {18, "abc", true, false, 4.5, 9, 192}, // inner 10: one line, centred in the whole field
        {15, "abc", true, false, 4, 7, 192},   // inner 7: cut to the inner height, centred
        {18, "abc", false, false, 0, 9, 200},  // no insets: inner 18 is tall, so at the top
        {18, "", true, false, 4.5, 9, 192},    // an empty text is still one line high
        {18, "", true, true, 9, 0, 192},       // editing: the text's own height
        {18, "abc", true, true, 4.5, 9, 192},
    };
    for (const Row& row : rows) {
        KUTextField* field = makeField(row.text, 200, row.height);
        field->setShowsBackground(row.background);
        if (row.editing) {
            field->beginEditing();
        }
        // The label gets its frame during layout, so this has to follow the background and editing
        // changes.
        field->layoutIfNeeded();
        KFRect frame = field->label()->frame();
        EXPECT_EQ(frame.origin.y, row.labelY) << row.height << " '" << row.text << "' " << row.background;
        EXPECT_EQ(frame.size.height, row.labelHeight) << row.height << " '" << row.text << "'";
        EXPECT_EQ(frame.size.width, row.labelWidth) << row.height;
        field->release();
    }
}

TEST_F(KUTextFieldTest, TheUpdateAlsoStepsTheFieldsOwnAnimations) {
    KUTextField* field = makeField("abc");
    field->animateAlpha(0.5f, 1.0f, 0, easingLinear, nullptr);
    // Five steps of 0.25 make 1.25 seconds, past the end of the one-second fade, so alpha must
    // have arrived at 0.5. The field's own update must not keep the view's animations from
    // running.
    for (int i = 0; i < 5; i++) {
        field->update(0.25f);
    }
    EXPECT_FLOAT_EQ(field->alpha(), 0.5f);
    field->release();
}

TEST_F(KUTextFieldTest, TheArchiveRoundTripsAndLooksTheTextUp) {
    KFDictionary state;
    state.setStringForKey("KUTextField", "class");
    state.setStringForKey("Pixel", "font");
    state.setStringForKey("Hello", "text");
    // The copy's archive below is expected to hold an empty placeholder, so this value must get
    // lost on the way in.
    state.setStringForKey("ignored", "placeholder");
    KFDictionary* size = dictionaryWithSize(KFMakeSize(120, 20));
    state.setObjectForKey(size, KFString("size"));
    size->release();
    KUTextField* field = static_cast<KUTextField*>(createViewFromDictionary(&state));
    ASSERT_NE(field, nullptr);
    EXPECT_NE(field->font(), KGFont::fontNamed("Pixel", 8)) << "font without fontSize changes nothing";
    // The archived text is a key. Comparing with localizedString itself keeps the test independent
    // of the language in use.
    EXPECT_EQ(textOf(field->text()), textOf(localizedString("Hello")));
    // Text from an archive counts as committed, so it is also what a cancel would return to.
    EXPECT_EQ(textOf(field->committedText()), textOf(field->text()));
    // Font, colour and alignment are set after loading, so the copy has to take them from the live
    // field and not from the dictionary it came from.
    field->setFont(pixelFont());
    field->setTextColor(KFMakeColor(1, 0, 0, 1));
    field->setTextAlignment(1);
    KUTextField* copy = static_cast<KUTextField*>(field->copy());
    EXPECT_EQ(copy->font(), pixelFont());
    EXPECT_EQ(textOf(copy->text()), textOf(field->text()));
    EXPECT_EQ(copy->textColor().r, 1.0f);
    EXPECT_EQ(copy->textColor().g, 0.0f);
    EXPECT_EQ(copy->textAlignment(), 1u);
    EXPECT_EQ(copy->size().width, 120);
    KFDictionary archive = copy->stateDictionary();
    EXPECT_EQ(textOf(*static_cast<KFString*>(archive.objectForKey("placeholder"))), "");
    EXPECT_EQ(textOf(*static_cast<KFString*>(archive.objectForKey("font"))), "Pixel");
    EXPECT_EQ(archive.objectForKey("fontSize")->floatValue(), 8.0f);
    copy->release();
    field->release();
}

TEST_F(KUTextFieldTest, ATouchBeginsAnEditAndPlacesOrSelects) {
    KUTextField* field = makeField("abcdef");
    KUTouch* touch = beginTouch(field, 2, 12);
    EXPECT_TRUE(field->isEditing());
    // The touch that begins the edit selects all six letters; only a later touch, made while
    // editing, places the caret.
    EXPECT_EQ(rangeOf(field).length, 6u);
    endTouch(touch);
    EXPECT_TRUE(field->isEditing());
    // A tap right of the text's middle puts the caret there; a drag selects from the anchor.
    KGFontLayout* layout = field->label()->fontLayout();
    KFRect third = layout->rectForRange(KFMakeRange(2, 1));
    // Layout rectangles are relative to the label and touches to the field, so the label's origin
    // is added. One point inside the third character's left edge gives location 2.
    float x = field->label()->frame().origin.x + third.origin.x + 1;
    touch = beginTouch(field, x, 12);
    EXPECT_EQ(firstResponder(), field);
    EXPECT_EQ(rangeOf(field).location, 2u);
    EXPECT_EQ(rangeOf(field).length, 0u);
    KFRect fifth = layout->rectForRange(KFMakeRange(4, 1));
    // The drag ends just inside the fifth character, at location 4. The anchor stays at 2, so two
    // characters are selected.
    moveTouch(touch, field->label()->frame().origin.x + fifth.origin.x + 1, 12);
    EXPECT_EQ(rangeOf(field).location, 2u);
    EXPECT_EQ(rangeOf(field).length, 2u);
    endTouch(touch);
    touch = beginTouch(field, x, 12);
    touch->setTapCount(2);
    // beginTouch has already delivered the touch as a single tap, so the raised count takes effect
    // only by sending touchBegan once more.
    field->touchBegan(touch);
    EXPECT_EQ(rangeOf(field).length, 6u);
    endTouch(touch);
    // The field is first responder since the second touch and gives that up before it is released.
    makeFirstResponder(nullptr);
    field->release();
}

TEST_F(KUTextFieldTest, AFieldWithoutBackgroundBeginsWhenATapOnItsTextEnds) {
    KUTextField* field = makeField("abc");
    field->setShowsBackground(false);
    // The label needs its frame before a touch can be judged to lie on the text or beside it.
    field->layoutIfNeeded();
    KUTouch* touch = beginTouch(field, 150, 12);
    EXPECT_FALSE(field->isEditing());
    endTouch(touch);
    EXPECT_FALSE(field->isEditing()) << "the tap ended beside the text";
    // Without insets the one line of text stands at the top.
    touch = beginTouch(field, 2, 4);
    EXPECT_FALSE(field->isEditing());
    endTouch(touch);
    EXPECT_TRUE(field->isEditing());
    field->release();
}

// The caret pictures. The field stands at (20, 20), 200 × 24, over a black screen; while
// editing its label is white, so the caret reads black and the selection bar 70 % white.
class KUTextFieldDrawingTest : public TextFieldTest {
protected:
    KUView* screen = nullptr;
    KUTextField* field = nullptr;
    void SetUp() override {
        TextFieldTest::SetUp();
        screen = solidView(nullptr, 0, 0, GLTestContext::width, GLTestContext::height, Rgba{0, 0, 0, 255});
        field = makeField("abc");
        field->setOrigin(20, 20);
        screen->addSubview(field);
        // The screen now holds the only reference this class relies on, so releasing the screen in
        // TearDown lets the field go as well.
        field->release();
    }
    void TearDown() override {
        screen->release();
        TextFieldTest::TearDown();
    }
    void drawAt(double seconds) {
        // The blink follows the platform clock, so fixing the time decides whether the caret
        // shows. The update of 0 lets the views react to that time without moving any animation
        // on.
        KFPlatform::setTimeOverride(seconds);
        screen->update(0);
        clearFrame();
        screen->draw();
    }
    // The caret's frame in screen pixels.
    KFRect caretFrame() const {
        KFRect frame = field->caretView()->frame();
        frame.origin.x += 20;
        frame.origin.y += 20;
        return frame;
    }
};

TEST_F(KUTextFieldDrawingTest, ThePlainCaretIsATwoPointBlackBarThatBlinks) {
    field->beginEditing();
    field->setCaretLocation(3);
    KGFontLayout* layout = field->label()->fontLayout();
    KFRect last = layout->rectForRange(KFMakeRange(2, 1));
    KFRect caret = caretFrame();
    // 20 is the field's place on the screen and 4 the background's inset. No character follows
    // location 3, so the caret takes the end of the last one instead of the start of the next.
    EXPECT_EQ(caret.origin.x, 20 + 4 + last.origin.x + last.size.width)
        << "at the last character's right edge";
    EXPECT_EQ(caret.size.width, 2);
    EXPECT_EQ(caret.size.height, last.size.height);
    drawAt(1000.25);
    writeFrame("KUTextFieldCaret");
    int x = int(caret.origin.x), y = int(caret.origin.y);
    EXPECT_TRUE(rectIs(x, y, 2, int(caret.size.height), Rgba{0, 0, 0, 255}));
    EXPECT_EQ(readPixel(x + 2, y + 1), (Rgba{255, 255, 255, 255})) << "the label is white while editing";
    drawAt(1000.75);
    EXPECT_TRUE(rectIs(x, y, 2, int(caret.size.height), Rgba{255, 255, 255, 255}))
        << "hidden after half a second";
    // The gaps between the three pictures are 0.5 and 0.75 seconds, so the caret changes once in
    // each: shown, hidden, shown.
    drawAt(1001.5);
    EXPECT_TRUE(rectIs(x, y, 2, int(caret.size.height), Rgba{0, 0, 0, 255}));
}

TEST_F(KUTextFieldDrawingTest, ASelectionIsOneSteadyBarOverTheSelectedCharacters) {
    field->beginEditing();
    field->setSelectedRange(KFMakeRange(1, 2));
    KGFontLayout* layout = field->label()->fontLayout();
    KFRect selected = layout->rectForRange(KFMakeRange(1, 2));
    KFRect caret = caretFrame();
    EXPECT_EQ(caret.origin.x, 20 + 4 + selected.origin.x);
    EXPECT_EQ(caret.size.width, selected.size.width);
    // A plain caret is shown at the first of these times and hidden at the second, so equal pixels
    // at both prove that the bar does not blink.
    for (double seconds : {1000.25, 1000.75}) {
        drawAt(seconds);
        writeFrame("KUTextFieldSelection");
        // A background pixel under the bar: white behind 30 % black.
        int x = int(caret.origin.x + caret.size.width) - 1;
        int y = int(caret.origin.y + caret.size.height) - 1;
        // 70 % of 255 is 178.5; the tolerance of 2 takes up the rounding.
        EXPECT_TRUE(pixelNear(x, y, Rgba{178, 178, 178, 255}, 2)) << seconds;
    }
}

TEST_F(KUTextFieldDrawingTest, AnEmptyFieldsCaretStandsAtTheLabelAsTallAsTheFont) {
    field->setText("");
    field->beginEditing();
    KFRect caret = caretFrame();
    KFRect label = field->label()->frame();
    EXPECT_EQ(caret.origin.x, 20 + label.origin.x);
    EXPECT_EQ(caret.origin.y, 20 + label.origin.y);
    // An empty label has no height while editing, so the caret takes the font's size of 8, not the
    // measured line of 9.
    EXPECT_EQ(caret.size.height, 8);
    drawAt(1000.25);
    EXPECT_TRUE(rectIs(int(caret.origin.x), int(caret.origin.y), 2, 8, Rgba{0, 0, 0, 255}));
}

TEST_F(KUTextFieldDrawingTest, TheFieldShowsItsFramedBackgroundAndText) {
    field->setText("field");
    field->beginEditing();
    field->setSelectedRange(KFMakeRange(1, 3));
    drawAt(1000.25);
    writeFrame("KUTextFieldEditing");
    // The frame's grey and the white inside.
    EXPECT_TRUE(pixelNear(20 + 100, 20, Rgba{120, 120, 128, 255}, 2));
    // Two points below the top edge is still above the label, which starts 4 down, so neither the
    // text nor the selection bar can colour this pixel.
    EXPECT_TRUE(pixelNear(20 + 150, 20 + 2, Rgba{237, 237, 241, 255}, 3));
}

} // namespace
