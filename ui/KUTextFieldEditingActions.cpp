// KUTextField's answers to the responder chain's text actions: typing, deleting, caret moves,
// selection, the general clipboard, cancel and undo. Every change of the text goes through
// setText without commit, so an edit neither commits nor ends on the way.
#include "foundation/KFClipboard.h"
#include "foundation/KFUndoManager.h"
#include "ui/KUTextField.h"

namespace {
const char* const kTypingActionName = "Typing";
} // namespace

// Both bounds are positions, not a start and a length: the text before from stays, with goes in,
// and the old text from position to onwards follows. Replacing 1 to 3 of "hello" with "X" gives
// "hXlo"; equal bounds insert without removing anything.
KFString KUTextField::replacing(u32 from, u32 to, const KFString& with) const {
    KFString current = text();
    return current.substringToIndex(from).stringByAppendingString(with).stringByAppendingString(
        current.substringFromIndex(to));
}

void KUTextField::insertText(KFObject* origin, const KFString& typed) {
    if (!isEditing()) {
        KUControl::insertText(origin, typed);
        return;
    }
    // Recorded before anything changes: undoing restores the field as it was before the key.
    undoManager()->registerObjectState(KFString(kTypingActionName), undoTarget());
    KFRange selected = selectedRange();
    if (selected.location > text().length()) {
        return;
    }
    // The text is set before the caret because the new position may lie past the end of the old
    // text: typing "c" at the end of "ab" puts the caret at 3. A selection is overwritten, since
    // its range is what gets replaced.
    setText(replacing(selected.location, selected.location + selected.length, typed), false);
    setCaretLocation(selected.location + typed.length());
}

void KUTextField::deleteBackward(KFObject* origin) {
    if (!isEditing()) {
        KUControl::deleteBackward(origin);
        return;
    }
    KFRange selected = selectedRange();
    // Zero here means an empty selection at the very start, with nothing to its left. Past this
    // test the subtraction below cannot wrap, because an empty selection then has a location of at
    // least 1.
    if (selected.location + selected.length == 0) {
        return;
    }
    u32 from = selected.length > 0 ? selected.location : selected.location - 1;
    u32 to = selected.location + selected.length;
    KFString remaining = replacing(from, to, KFString(""));
    // The caret moves first here, the reverse of insertText: from is a valid position in both the
    // old text and the shorter new one. With the caret at 2 in "abcd", from is 1 and to is 2,
    // leaving "acd" and the caret at 1.
    setCaretLocation(from);
    setText(remaining, false);
}

void KUTextField::deleteForward(KFObject* origin) {
    if (!isEditing()) {
        KUControl::deleteForward(origin);
        return;
    }
    KFRange selected = selectedRange();
    if (selected.location >= text().length()) {
        return;
    }
    // An empty selection deletes the one character after the caret, so caret 1 in "abc" removes 1
    // to 2 and leaves "ac". The test above has ruled out a caret at the end, where there is
    // nothing to delete.
    u32 to = selected.location + (selected.length > 0 ? selected.length : 1);
    KFString remaining = replacing(selected.location, to, KFString(""));
    setCaretLocation(selected.location);
    setText(remaining, false);
}

void KUTextField::insertNewLine(KFObject* origin) {
    if (!isEditing()) {
        KUControl::insertNewLine(origin);
        return;
    }
    endEdit();
}

void KUTextField::moveLeft(KFObject* origin, bool extendSelection) {
    if (!isEditing()) {
        KUControl::moveLeft(origin, extendSelection);
        return;
    }
    KFRange selected = selectedRange();
    // Without extending, a selection first collapses to its left end and the caret goes no
    // further.
    if (!extendSelection && selected.length > 0) {
        setCaretLocation(selected.location);
    } else if (mAnchor + mExtent == 0) {
        return;
    } else if (extendSelection) {
        // mAnchor + mExtent is the end that moves, while mAnchor stays put. Extending left from
        // anchor 3 with extent 0 asks for extent -1, which travels as a wrapped value in the
        // range's unsigned length.
        setSelectedRange(KFMakeRange(u32(mAnchor), u32(mExtent - 1)));
    } else {
        setCaretLocation(selected.location - 1);
    }
}

void KUTextField::moveRight(KFObject* origin, bool extendSelection) {
    if (!isEditing()) {
        KUControl::moveRight(origin, extendSelection);
        return;
    }
    KFRange selected = selectedRange();
    if (!extendSelection && selected.length > 0) {
        setCaretLocation(selected.location + selected.length);
    } else if (mAnchor + mExtent >= s32(text().length())) {
        // The moving end already stands at the end of the text. The length is cast to signed for
        // the comparison because mExtent may be negative.
        return;
    } else if (extendSelection) {
        setSelectedRange(KFMakeRange(u32(mAnchor), u32(mExtent + 1)));
    } else {
        setCaretLocation(selected.location + 1);
    }
}

// A single line: up, down, the line ends and the document ends are the two ends of the text.
#define KU_MOVE_TO_START(name)                                                                               \
    void KUTextField::name(KFObject* origin, bool extendSelection) {                                         \
        if (!isEditing()) {                                                                                  \
            KUControl::name(origin, extendSelection);                                                        \
        } else if (extendSelection) {                                                                        \
            setSelectedRange(KFMakeRange(0, u32(mAnchor)));                                                  \
        } else {                                                                                             \
            setCaretLocation(0);                                                                             \
        }                                                                                                    \
    }
#define KU_MOVE_TO_END(name)                                                                                 \
    void KUTextField::name(KFObject* origin, bool extendSelection) {                                         \
        if (!isEditing()) {                                                                                  \
            KUControl::name(origin, extendSelection);                                                        \
        } else if (extendSelection) {                                                                        \
            setSelectedRange(KFMakeRange(u32(mAnchor), text().length() - u32(mAnchor)));                     \
        } else {                                                                                             \
            setCaretLocation(text().length());                                                               \
        }                                                                                                    \
    }
KU_MOVE_TO_START(moveUp)
KU_MOVE_TO_START(moveToBeginningOfLine)
KU_MOVE_TO_START(moveToBeginningOfDocument)
KU_MOVE_TO_END(moveDown)
KU_MOVE_TO_END(moveToEndOfLine)
KU_MOVE_TO_END(moveToEndOfDocument)
#undef KU_MOVE_TO_START
#undef KU_MOVE_TO_END

// The word moves put the caret on the space itself and ignore the extend flag.
void KUTextField::moveWordLeft(KFObject* origin, bool extendSelection) {
    if (!isEditing()) {
        KUControl::moveWordLeft(origin, extendSelection);
        return;
    }
    u32 location = selectedRange().location;
    // Searches the text before the caret, so a space the caret stands on is not found again. In
    // "one two three" the caret goes from 13 to 7, then 3, then 0 when no space is left.
    KFRange space =
        text().rangeOfStringWithOptions(KFString(" "), KFStringSearchBackwards, KFMakeRange(0, location));
    setCaretLocation(space.location == KFNotFound ? 0 : space.location);
}

void KUTextField::moveWordRight(KFObject* origin, bool extendSelection) {
    if (!isEditing()) {
        KUControl::moveWordRight(origin, extendSelection);
        return;
    }
    KFString current = text();
    u32 length = current.length();
    u32 location = selectedRange().location;
    // Starting one past the caret skips the space it may stand on: in "one two three" it goes from
    // 0 to 3, then 7, then 13. The test against length comes first because at the end of the text
    // the unsigned subtraction would wrap.
    KFRange space = location < length
                        ? current.rangeOfStringWithOptions(KFString(" "), 0,
                                                           KFMakeRange(location + 1, length - location - 1))
                        : KFNotFoundRange();
    setCaretLocation(space.location == KFNotFound ? length : space.location);
}

void KUTextField::selectAll(KFObject*) {
    setSelectedRange(KFMakeRange(0, text().length()));
}

// The clipboard acts whether or not the field is editing.

void KUTextField::copyToClipboard(KFObject*) {
    KFRange selected = selectedRange();
    if (selected.length == 0) {
        return;
    }
    KFClipboard* clipboard = KFClipboard::generalClipboard();
    clipboard->clear();
    clipboard->setStringForType(text().substringWithRange(selected), KFString(KFClipboardTypePlainText));
}

// Outside an edit the deletion travels up the responder chain.
void KUTextField::cutToClipboard(KFObject* origin) {
    if (selectedRange().length == 0) {
        return;
    }
    // Copied first, because the deletion takes away the selection that the copy reads. As the
    // selection is not empty, deleteBackward removes that range and nothing before it.
    copyToClipboard(origin);
    deleteBackward(origin);
}

void KUTextField::pasteFromClipboard(KFObject* origin) {
    KFObject* pasted = KFClipboard::generalClipboard()->objectForType(KFString(KFClipboardTypePlainText));
    if (pasted && pasted->objectType() == KFObjectTypeString) {
        // Held here: the clipboard's object lasts only until its next read.
        KFString typed(*static_cast<KFString*>(pasted));
        // Goes the way of typed text, so during an edit it replaces the selection and is recorded
        // for undo.
        insertText(origin, typed);
    }
}

void KUTextField::cancelOperation(KFObject*) {
    cancelEdit();
}

KFUndoManager* KUTextField::undoManager() const {
    // Made on first request and then kept; adopt takes over the reference from new instead of
    // adding a second.
    if (!mUndoManager) {
        mUndoManager = KFRef<KFUndoManager>::adopt(new KFUndoManager());
    }
    return mUndoManager;
}
