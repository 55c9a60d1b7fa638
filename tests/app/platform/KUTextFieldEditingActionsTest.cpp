/*
 * Drives a text field through its editing actions and checks the text, the selection, the undo
 * groups and whether the edit is still open. Most tests call the actions directly or through
 * perform(), which turns a short script into calls; one sends key codes to the first responder
 * instead. The outcome depends on beginEditing(): during an edit the field changes itself, while
 * outside one the changing and moving actions are passed to its parent view. Copy, cut and paste
 * go through the general pasteboard, so the tests read and set SDL's clipboard to see the other
 * end.
 */
#include <SDL2/SDL.h>

#include <sstream>

#include "app/platform/SystemClipboard.h"
#include "foundation/KFUndoManager.h"
#include "foundation/platform/KFPasteboard.h"
#include "support/TextFieldTestSupport.h"

namespace {

// The text field's editing actions, with the general pasteboard tied to SDL's clipboard as the
// application ties it (hence among the app's tests).
class KUTextFieldEditingActionsTest : public TextFieldTest {
protected:
    // The base fixture is set up first and the clipboard tied afterwards; TearDown undoes the two
    // in reverse, so the tie does not outlast the test.
    void SetUp() override {
        TextFieldTest::SetUp();
        SystemClipboard::install();
    }
    void TearDown() override {
        SystemClipboard::uninstall();
        TextFieldTest::TearDown();
    }
};

// Runs the steps of a space-separated script on the field: "insert:X", "back", "forward",
// "left", "right", "up", "down", "home", "end", "wordLeft", "wordRight", "all", each move
// with "+" for the extend flag.
void perform(KUTextField* field, const std::string& script) {
    // Steps are split at white space, so the text after "insert:" cannot contain a space.
    std::istringstream steps(script);
    std::string step;
    while (steps >> step) {
        // The extend flag is taken off before the name is looked at, so inserted text cannot end
        // in "+" either.
        bool extend = step.back() == '+';
        std::string name = extend ? step.substr(0, step.size() - 1) : step;
        // rfind from position 0 matches only at the very start, which makes it a prefix test; the
        // 7 below is the length of "insert:".
        if (name.rfind("insert:", 0) == 0) {
            field->insertText(nullptr, KFString(name.substr(7).c_str()));
        } else if (name == "back") {
            field->deleteBackward(nullptr);
        } else if (name == "forward") {
            field->deleteForward(nullptr);
        } else if (name == "left") {
            field->moveLeft(nullptr, extend);
        } else if (name == "right") {
            field->moveRight(nullptr, extend);
        } else if (name == "up") {
            field->moveUp(nullptr, extend);
        } else if (name == "down") {
            field->moveDown(nullptr, extend);
        } else if (name == "home") {
            field->moveToBeginningOfLine(nullptr, extend);
        } else if (name == "end") {
            // Unlike "home", which goes to the beginning of the line, "end" goes to the end of the
            // whole text.
            field->moveToEndOfDocument(nullptr, extend);
        } else if (name == "wordLeft") {
            field->moveWordLeft(nullptr, extend);
        } else if (name == "wordRight") {
            field->moveWordRight(nullptr, extend);
        } else if (name == "all") {
            field->selectAll(nullptr);
        } else {
            // A misspelt step fails the test, but the steps after it still run.
            ADD_FAILURE() << "unknown step " << step;
        }
    }
}

TEST_F(KUTextFieldEditingActionsTest, EachActionEditsTheTextAndMovesTheSelection) {
    // The selection is set as an anchor and a signed extent, where a negative extent puts the
    // moving end before the anchor. It is read back as a location and a length counted forwards.
    struct Row {
        const char* text;
        s32 anchor, extent;
        const char* script;
        const char* result;
        u32 location, length;
        u32 undoSteps;
    };
    // In "abcdefgh", anchor 5 with extent -3 selects "cde": inserting X gives "abXfgh" with the
    // caret at 3, and "left+" moves the end at 2 to 1, for location 1 and length 4. A plain move
    // over a selection only collapses it to that side. After "up+" from 4, "right+" grows the
    // selection at its right end to 5. Each insertion makes an undo group of its own; deletions
    // and moves make none.
    const Row rows[] = {
        {"ac", 1, 0, "insert:b", "abc", 2, 0, 1},
        {"abcdef", 1, 3, "insert:X", "aXef", 2, 0, 1},
        {"abcdefgh", 5, -3, "insert:X", "abXfgh", 3, 0, 1},
        {"", 0, 0, "insert:a insert:b", "ab", 2, 0, 2},
        {"abcd", 0, 0, "back", "abcd", 0, 0, 0},
        {"abcd", 3, 0, "back", "abd", 2, 0, 0},
        {"abcd", 1, 2, "back", "ad", 1, 0, 0},
        {"abcd", 4, 0, "forward", "abcd", 4, 0, 0},
        {"abcd", 1, 0, "forward", "acd", 1, 0, 0},
        {"abcd", 3, -2, "forward", "ad", 1, 0, 0},
        {"abc", 0, 0, "right+ right+", "abc", 0, 2, 0},
        {"abc", 0, 0, "right+ right+ left+", "abc", 0, 1, 0},
        {"abcdef", 1, 3, "left", "abcdef", 1, 0, 0},
        {"abcdef", 1, 3, "right", "abcdef", 4, 0, 0},
        {"abc", 0, 0, "left", "abc", 0, 0, 0},
        {"abc", 3, 0, "right", "abc", 3, 0, 0},
        {"abc", 3, 0, "right+", "abc", 3, 0, 0},
        {"abcdefgh", 5, -3, "left+", "abcdefgh", 1, 4, 0},
        {"abcdef", 4, 0, "up+", "abcdef", 0, 4, 0},
        {"abcdef", 4, 0, "up+ right+", "abcdef", 0, 5, 0},
        {"abcdef", 2, 0, "down+", "abcdef", 2, 4, 0},
        {"abcdef", 2, 1, "home", "abcdef", 0, 0, 0},
        {"abcdef", 2, 0, "end", "abcdef", 6, 0, 0},
        {"ab cd ef", 0, 0, "wordRight", "ab cd ef", 2, 0, 0},
        {"ab cd ef", 0, 0, "wordRight wordRight", "ab cd ef", 5, 0, 0},
        {"ab cd ef", 0, 0, "wordRight wordRight wordRight", "ab cd ef", 8, 0, 0},
        {"ab cd ef", 8, 0, "wordLeft", "ab cd ef", 5, 0, 0},
        {"ab cd ef", 8, 0, "wordLeft wordLeft", "ab cd ef", 2, 0, 0},
        {"ab cd ef", 8, 0, "wordLeft wordLeft wordLeft", "ab cd ef", 0, 0, 0},
        {"ab cd ef", 8, 0, "wordRight+", "ab cd ef", 8, 0, 0},
        {"abc", 1, 0, "all", "abc", 0, 3, 0},
    };
    for (const Row& row : rows) {
        KUTextField* field = makeField(row.text);
        // Without an open edit the deletions, insertions and moves would go up to a parent view
        // and leave the field as it was.
        field->beginEditing();
        // The cast wraps a negative extent to a large unsigned number, which the field takes as a
        // selection running backwards.
        field->setSelectedRange(KFMakeRange(u32(row.anchor), u32(row.extent)));
        perform(field, row.script);
        EXPECT_EQ(textOf(field->text()), row.result) << row.text << " / " << row.script;
        EXPECT_EQ(rangeOf(field).location, row.location) << row.text << " / " << row.script;
        EXPECT_EQ(rangeOf(field).length, row.length) << row.text << " / " << row.script;
        EXPECT_EQ(field->undoManager()->undoGroupCount(), row.undoSteps) << row.text << " / " << row.script;
        EXPECT_TRUE(field->isEditing()) << row.script;
        field->release();
    }
}

TEST_F(KUTextFieldEditingActionsTest, UndoRestoresTheTextBeforeTheKeystrokeAndEndsTheEdit) {
    KUTextField* field = makeField("");
    field->beginEditing();
    // Two insertions make two undo groups, so the undo below takes back only the "b".
    perform(field, "insert:a insert:b");
    EXPECT_EQ(textOf(field->undoManager()->undoActionName()), "Typing");
    field->undo(nullptr);
    EXPECT_EQ(textOf(field->text()), "a");
    EXPECT_FALSE(field->isEditing());
    // Undo does not drop the edit: the text it restored becomes the committed text.
    EXPECT_EQ(textOf(field->committedText()), "a");
    // Redo works although the undo has ended the edit.
    field->redo(nullptr);
    EXPECT_EQ(textOf(field->text()), "ab");
    field->release();
}

TEST_F(KUTextFieldEditingActionsTest, OutsideAnEditTheChangingActionsGoUpTheChain) {
    RecordingView* parent = new RecordingView(0, 0, 300, 100);
    parent->handlesText = true;
    KUTextField* field = makeField("abc");
    parent->addSubview(field);
    // The parent now holds the field, so the test gives up its own reference and the pointer stays
    // good until parent->release() at the end.
    field->release();
    field->setSelectedRange(KFMakeRange(1, 1));
    perform(field, "insert:X back forward left right+ up down+ home end wordLeft wordRight");
    // Inserted text is recorded apart from the named actions, which is why the list below starts
    // with the deletion.
    EXPECT_EQ(parent->texts, (std::vector<std::string>{"X"}));
    EXPECT_EQ(parent->actions,
              (std::vector<std::string>{"deleteBackward", "deleteForward", "moveLeft", "moveRight+extend",
                                        "moveUp", "moveDown+extend", "moveToBeginningOfLine",
                                        "moveToEndOfDocument", "moveWordLeft", "moveWordRight"}));
    // The script has no step for a new line, so it is called directly; it too goes to the parent.
    field->insertNewLine(nullptr);
    EXPECT_EQ(parent->actions.back(), "insertNewLine");
    EXPECT_EQ(textOf(field->text()), "abc");
    // The caret is where it was before the script, so the moves were passed on and not also
    // carried out in the field.
    EXPECT_EQ(rangeOf(field).location, 1u);
    EXPECT_EQ(field->undoManager()->undoGroupCount(), 0u);
    // Select all, the clipboard and cancel act all the same.
    field->selectAll(nullptr);
    EXPECT_EQ(rangeOf(field).length, 3u);
    field->copyToClipboard(nullptr);
    char* copied = SDL_GetClipboardText();
    EXPECT_STREQ(copied, "abc");
    SDL_free(copied);
    // Emptied so that the next comparison sees only what the cut sends.
    parent->actions.clear();
    field->cutToClipboard(nullptr);
    // Outside an edit a cut leaves the removal to the parent, as a single deleteBackward; the
    // field's own text is still "abc" at the end.
    EXPECT_EQ(parent->actions, (std::vector<std::string>{"deleteBackward"}));
    SDL_SetClipboardText("pasted");
    field->pasteFromClipboard(nullptr);
    // The pasted text reaches the parent as inserted text, in the same way as typing.
    EXPECT_EQ(parent->texts.back(), "pasted");
    field->cancelOperation(nullptr);
    EXPECT_EQ(textOf(field->text()), "abc");
    parent->release();
}

TEST_F(KUTextFieldEditingActionsTest, CopyAndPasteGoThroughTheSystemClipboard) {
    KUTextField* field = makeField("abcdef");
    field->beginEditing();
    field->setSelectedRange(KFMakeRange(2, 2));
    field->copyToClipboard(nullptr);
    // SDL hands out a copy of the clipboard's text, which must be released with SDL_free.
    char* copied = SDL_GetClipboardText();
    EXPECT_STREQ(copied, "cd");
    SDL_free(copied);
    // The copy left "cd" selected, so the cut removes it and the caret stays at 2, where the paste
    // below goes in.
    field->cutToClipboard(nullptr);
    EXPECT_EQ(textOf(field->text()), "abef");
    SDL_SetClipboardText("x\nÿz");
    field->pasteFromClipboard(nullptr);
    EXPECT_EQ(textOf(field->text()), "abx\nÿzef");
    // The caret counts characters, not bytes: 2 plus the four pasted characters is 6, although ÿ
    // takes two bytes in UTF-8. The line feed is kept and counts as one.
    EXPECT_EQ(rangeOf(field).location, 6u);
    field->release();
}

TEST_F(KUTextFieldEditingActionsTest, CopyWithoutSelectionAndPasteOfNothingChangeNothing) {
    KUTextField* field = makeField("abc");
    field->beginEditing();
    // A bare caret selects nothing, so neither the copy nor the cut may overwrite "kept" or change
    // the text.
    field->setCaretLocation(1);
    SDL_SetClipboardText("kept");
    field->copyToClipboard(nullptr);
    field->cutToClipboard(nullptr);
    char* held = SDL_GetClipboardText();
    EXPECT_STREQ(held, "kept");
    SDL_free(held);
    EXPECT_EQ(textOf(field->text()), "abc");
    SDL_SetClipboardText("");
    // A default-made value takes the place of the pasteboard's plain text. The paste then has to
    // leave the text alone and open no undo group.
    KFPasteboard::generalPasteboard()->setValueForPasteboardType(KFPlatformValue(),
                                                                 KFPasteboardTypePlainText);
    field->pasteFromClipboard(nullptr);
    EXPECT_EQ(textOf(field->text()), "abc");
    EXPECT_EQ(field->undoManager()->undoGroupCount(), 0u);
    field->release();
}

TEST_F(KUTextFieldEditingActionsTest, KeysTypeIntoTheFirstResponderAndReturnEndsTheEdit) {
    setKeyCodeConversionEnabled(true);
    KUTextField* field = makeField("");
    EventRecorder recorder;
    field->addTarget(&recorder);
    // Keys are sent to the first responder, not to a named view, so the field must hold that place
    // before the first key.
    ASSERT_TRUE(makeFirstResponder(field));
    field->beginEditing();
    // The codes stand for a, b, Backspace and b, so the text goes "a", "ab", "a" and "ab" again.
    // The result shows that the deletion took one character and typing went on after it.
    for (u32 key : {0x00u, 0x0Bu, 0x33u, 0x0Bu}) {
        handleKeyDown(key, 0, 0);
        handleKeyUp(key, 0);
    }
    EXPECT_EQ(textOf(field->text()), "ab");
    handleKeyDown(KUKeyReturn, 0, 0);
    handleKeyUp(KUKeyReturn, 0);
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(editingEvents(recorder), (std::vector<u32>{0x10000, 0x20000, 0x1000, 0x40000}));
    // The recorder lives on the stack, so the field must let go of it before the test returns. The
    // field is also taken out of the first responder's place before its last reference is
    // released.
    field->removeTarget(&recorder);
    makeFirstResponder(nullptr);
    field->release();
}

TEST_F(KUTextFieldEditingActionsTest, ADragWhileEditingSelectsInsteadOfDraggingTheRow) {
    int drags = 0;
    // Stands for the row around the field and counts the drags that reach it, through a pointer to
    // the test's own counter.
    class DragCounter : public KUView {
    public:
        int* count;
        explicit DragCounter(int* c) : count(c) {}
        void touchDidPassDragThreshold(KUTouch*) override { (*count)++; }
    };
    DragCounter* row = new DragCounter(&drags);
    KUTextField* field = makeField("abc");
    row->addSubview(field);
    KUTouch* touch = new KUTouch(field, 0, 5, 5);
    // Outside an edit the field passes the drag on to the row, which counts it. During the edit
    // below the same call stops at the field and the count stays at 1.
    field->touchDidPassDragThreshold(touch);
    EXPECT_EQ(drags, 1);
    field->beginEditing();
    field->touchDidPassDragThreshold(touch);
    EXPECT_EQ(drags, 1);
    touch->release();
    field->release();
    row->release();
}

} // namespace
