#pragma once
// KUTextField: the single-line editable text control. A background image follows the control
// state, a label shows the text and, while an edit is in progress, a caret view marks the
// insertion point or the selected range. The field keeps the text as it stood when the edit
// began (its committed text), lets a delegate refuse to begin or end an edit, and reports each
// edit to its targets with the editing events below. While editing and first responder it
// answers the responder chain's text actions: typing, deleting, caret moves, selection, the
// general clipboard and undo through an undo manager of its own. The alert view's input field
// is one; interface files make it as "KUTextField".
#include "foundation/KFEdgeInsets.h"
#include "foundation/KFRange.h"
#include "foundation/KFRef.h"
#include "ui/KUControl.h"

class KFUndoManager;
class KGFont;
class KUImageView;
class KULabel;
class KUTextFieldDelegate;

// The editing events, beside those of every control.
enum : u32 {
    KUControlEventEditingDidBegin = 0x10000,
    // Sent just before KUControlEventValueChanged when an edit ends with a new text.
    KUControlEventEditingChanged = 0x20000,
    KUControlEventEditingDidEnd = 0x40000,
};

class KUTextField : public KUControl {
public:
    KUTextField();
    // Restored from the archive when it is not null (the class registry's form).
    explicit KUTextField(KFDictionary* dictionary);

    // A new field restored from this one's archive.
    KFObject* copy() const override;
    // "font" with "fontSize", "text" (looked up in the locale, then committed),
    // "placeholder", "textColor", "textAlignment", after the control's keys.
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    // Tab held while focus arrives begins an edit with all the text selected.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // Editable fields only.
    bool acceptsFirstResponder() const override;

    // The text actions. Outside an edit those that change the text or move the caret go up
    // the chain; select all, the clipboard and cancel act in either case.
    void cancelOperation(KFObject* origin) override;
    void copyToClipboard(KFObject* origin) override;
    void cutToClipboard(KFObject* origin) override;
    void deleteBackward(KFObject* origin) override;
    void deleteForward(KFObject* origin) override;
    void insertNewLine(KFObject* origin) override;
    void insertText(KFObject* origin, const KFString& text) override;
    void moveLeft(KFObject* origin, bool extendSelection) override;
    void moveRight(KFObject* origin, bool extendSelection) override;
    void moveUp(KFObject* origin, bool extendSelection) override;
    void moveDown(KFObject* origin, bool extendSelection) override;
    void moveToBeginningOfLine(KFObject* origin, bool extendSelection) override;
    void moveToEndOfLine(KFObject* origin, bool extendSelection) override;
    void moveToBeginningOfDocument(KFObject* origin, bool extendSelection) override;
    void moveToEndOfDocument(KFObject* origin, bool extendSelection) override;
    void moveWordLeft(KFObject* origin, bool extendSelection) override;
    void moveWordRight(KFObject* origin, bool extendSelection) override;
    void pasteFromClipboard(KFObject* origin) override;
    void selectAll(KFObject* origin) override;
    // The field's own, made on first use.
    KFUndoManager* undoManager() const override;
    // A drag across the text while editing selects instead of dragging the row.
    void touchDidPassDragThreshold(KUTouch* touch) override;

    void touchBegan(KUTouch* touch) override;
    void touchMoved(KUTouch* touch) override;
    void touchEnded(KUTouch* touch) override;
    void touchCancelled(KUTouch* touch) override;

    void layoutSubviews() override;
    // Found only where an edit may begin, so a touch on a field in an unselected list row
    // reaches the row.
    KUView* hitTestWithOptions(const KFPoint* point, bool includeInputDisabled, bool includeHidden,
                               bool searchOutside) override;
    // Blinks the caret, then steps the view as every view is stepped.
    void update(float elapsed) override;
    bool isInternalSubview(const KUView* view) const override;
    // Shows the background image of the state's lowest flag.
    void setState(u32 state) override;

    // 1-3. The course of an edit.
    virtual bool canBeginEditing();
    virtual void beginEditing();
    virtual void endEditing();
    // 4-7. The selection: the anchor and a signed extent from it to the caret. A range's
    // length is that extent as an unsigned value; KFNotFound as location is ignored. Both
    // ends are kept within the text.
    virtual void setCaretLocation(u32 index);
    virtual u32 anchorLocation() const;
    virtual void setSelectedRange(KFRange range);
    virtual KFRange selectedRange() const;
    // 8-10. The text. The one-argument form commits a different text; without commit the
    // edit and the committed text stay as they are (the text actions use that form).
    virtual void setText(const KFString& text);
    virtual void setText(const KFString& text, bool commit);
    virtual KFString text() const;
    // 11-12. Kept for the archive's sake: a field shows no placeholder.
    virtual void setPlaceholder(const KFString& placeholder);
    virtual KFString placeholder() const;
    // 13-22. Properties, the text's passed to the label.
    virtual void setEditable(bool editable);
    virtual bool isEditable() const;
    virtual void setFont(KGFont* font);
    virtual KGFont* font() const;
    virtual void setTextColor(KFColor color);
    virtual KFColor textColor() const;
    virtual void setTextAlignment(u32 alignment);
    virtual u32 textAlignment() const;
    virtual void setShowsBackground(bool shows);
    virtual bool showsBackground() const;
    // 23-25. Not retained.
    virtual void setDelegate(KUTextFieldDelegate* delegate);
    virtual KUTextFieldDelegate* delegate() const;
    virtual void selectAllAndBeginEditing();

    bool isEditing() const { return mCaretView != nullptr; }
    bool isEditActive() const { return mEditActive; }
    KFString committedText() const { return mCommittedText; }
    KULabel* label() const { return mLabel; }
    KUImageView* backgroundView() const { return mBackgroundView; }
    KUView* caretView() const { return mCaretView; }

    ~KUTextField() override;

private:
    class UndoTarget;

    void initializeTextField();
    KFObject* undoTarget() const;
    KFEdgeInsets activeInsets() const;
    void layoutLabel();
    void placeCaret();
    void beginEdit();
    void endEdit();
    void cancelEdit();
    // The character under a touch, or KFNotFound.
    u32 characterIndexAtTouch(KUTouch* touch);
    bool mayBeginEditingByTouch(KUTouch* touch) const;
    // The text with the characters [from, to) replaced.
    KFString replacing(u32 from, u32 to, const KFString& with) const;

    KUImageView* mBackgroundView;
    bool mShowsBackground;
    KUView* mCaretView;
    s32 mAnchor;
    s32 mExtent;
    bool mEditActive;
    KFString mCommittedText;
    mutable KFRef<KFUndoManager> mUndoManager;
    // What the undo manager records and restores in the field's place: the manager keeps its
    // entries' objects, and the field itself would then never be freed.
    KFRef<UndoTarget> mUndoTarget;
    KULabel* mLabel;
    KFEdgeInsets mTextInsets;
    KUTextFieldDelegate* mDelegate;
    bool mEditable;
};
