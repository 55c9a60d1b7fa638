/*
 * Runs the edit cycle, selection, layout, archive and touch handling of an editable text control
 * built from a background image, a label and a caret view. The label holds the text itself, and
 * the caret view exists only between beginEditing and endEditing, so its pointer doubles as the
 * editing flag. A separate flag, mEditActive, records whether the delegate agreed to the edit, so
 * the two can differ. Touches and focus lead to beginEditing, and committing, cancelling or losing
 * focus leads to endEditing, which compares the text with mCommittedText before telling the
 * targets. Selection changes pass through setSelectedRange, which clamps them and then redraws the
 * caret.
 */
#include "ui/KUTextField.h"

#include <algorithm>
#include <cmath>

#include "foundation/KFClipboard.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFLocale.h"
#include "foundation/KFNumber.h"
#include "foundation/KFUndoManager.h"
#include "graphics/KGFont.h"
#include "graphics/KGFontLayout.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"
#include "ui/KUTableCell.h"
#include "ui/KUTextFieldDelegate.h"
#include "ui/KUTouch.h"

namespace {
// Far beyond any field: the label measures its text without a height limit.
const float kTextFieldUnlimitedHeight = 2147483648.0f;

// The signed 64-bit input lets a caller pass a sum that has gone below zero or past the text: with
// length 5, -2 gives 0 and 7 gives 5. The result may equal length, which is the caret position
// after the last character.
u32 clampIndex(s64 index, u32 length) {
    return u32(std::min<s64>(std::max<s64>(index, 0), s64(length)));
}

// Several flags can be set at once, but just the lowest picks the image. Highlighted and focused
// share one picture, and any flag without a case here falls back to the normal one.
const char* backgroundImageNameForState(u32 state) {
    switch (KUControl::lowestStateFlag(state)) {
    case KUControlStateHighlighted:
    case KUControlStateFocused:
        return "KUTextFieldHighlighted.png";
    case KUControlStateSelected:
        return "KUTextFieldSelected.png";
    default:
        return "KUTextFieldNormal.png";
    }
}

// The images are small framed boxes: only their 4-point corners keep their shape.
KGTexture* backgroundImageForState(u32 state) {
    KGTexture* texture = KGTexture::textureNamed(backgroundImageNameForState(state));
    // The lookup can yield null, which is passed on to the caller as it is.
    if (texture) {
        texture->setResizeRegion(4, 4, 4, 4);
    }
    return texture;
}
} // namespace

// Stands in for the field as the object whose state is saved and restored. It holds a plain
// pointer back, so it does not keep the field alive. Once the field is gone it answers with an
// empty dictionary and ignores restores, so it may outlive the field.
class KUTextField::UndoTarget : public KFObject {
public:
    explicit UndoTarget(KUTextField* field) : mField(field) {}
    KFDictionary stateDictionary() const override {
        return mField ? mField->stateDictionary() : KFDictionary();
    }
    void restoreState(KFDictionary* state) override {
        if (mField) {
            mField->restoreState(state);
        }
    }
    void forgetField() { mField = nullptr; }

private:
    KUTextField* mField;
};

KUTextField::KUTextField() {
    initializeTextField();
}

KUTextField::KUTextField(KFDictionary* dictionary) {
    initializeTextField();
    if (dictionary) {
        restoreState(dictionary);
    }
}

// Shared by both constructors, and run before any archive is applied, so restored values overwrite
// these defaults.
void KUTextField::initializeTextField() {
    mEditable = true;
    mShowsBackground = true;
    mCaretView = nullptr;
    mAnchor = 0;
    mExtent = 0;
    mEditActive = false;
    mCommittedText = KFString("");
    mUndoManager = nullptr;
    mUndoTarget = KFRef<UndoTarget>::adopt(new UndoTarget(this));
    mTextInsets = KFMakeEdgeInsets(4, 4, 4, 4);
    mDelegate = nullptr;
    setBackgroundColor(0, 0, 0, 0);
    setSize(16, 16);
    setUserInputEnabled(true);
    // The tree owns the parts; the field keeps plain pointers.
    auto background = KFRef<KUImageView>::adopt(new KUImageView(0, 0, 16, 16));
    mBackgroundView = background;
    mBackgroundView->setAutoresizingMask(KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleHeight);
    // With input off here and on the label, touches land on the field itself, whose touch methods
    // decide between editing and ordinary control behaviour.
    mBackgroundView->setUserInputEnabled(false);
    addSubview(mBackgroundView);
    // The starting frame follows from the 16-point field and 4-point insets: 16 - 4 - 4 leaves 8
    // by 8 points. layoutLabel replaces it later.
    auto label = KFRef<KULabel>::adopt(new KULabel(mTextInsets.left, mTextInsets.top,
                                                   16 - mTextInsets.left - mTextInsets.right,
                                                   16 - mTextInsets.top - mTextInsets.bottom));
    mLabel = label;
    mLabel->setTextColor(0, 0, 0, 1);
    mLabel->setForegroundColor(0, 0, 0, 1);
    // The label must show typed text exactly as it is; the locale lookup is done once, in
    // restoreState.
    mLabel->setLocalizationEnabled(false);
    mLabel->setOverflowMode(KULabelOverflowTruncate);
    mLabel->setClipsToBounds(true);
    mLabel->setTextAlignment(0);
    mLabel->setUserInputEnabled(false);
    addSubview(mLabel);
    setTabStop(true);
    // Setting the unchanged state again is what loads the first background image and applies
    // mShowsBackground to the view.
    setState(state());
}

KFObject* KUTextField::undoTarget() const {
    return mUndoTarget;
}

// Goes through the archive, so the copy gets what stateDictionary writes. The delegate is not part
// of that, and a copy starts without one.
KFObject* KUTextField::copy() const {
    KFDictionary state = stateDictionary();
    return new KUTextField(&state);
}

KFString KUTextField::className() const {
    return "KUTextField";
}

// Archive.

void KUTextField::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    // Keys that are absent leave the field's current values alone, so a partial dictionary is
    // fine. The null default given to stringValueForKey tells a missing string from an empty one,
    // and an empty text does get applied.
    KUControl::restoreState(state);
    KFString fontName = stringValueForKey(state, "font", KFString());
    KFObject* fontSize = state->objectForKey("fontSize");
    // Name and size are needed together; with only one of them the present font stays.
    if (!fontName.isNull() && fontSize) {
        setFont(KGFont::fontNamed(fontName, fontSize->floatValue()));
    }
    KFString text = stringValueForKey(state, "text", KFString());
    if (!text.isNull()) {
        // Committing closes a running edit without sending editing events, also when the restore
        // arrives through UndoTarget.
        setText(localizedString(text), true);
    }
    KFString placeholder = stringValueForKey(state, "placeholder", KFString());
    if (!placeholder.isNull()) {
        setPlaceholder(placeholder);
    }
    KFObject* color = state->objectForKey("textColor");
    if (color && color->objectType() == KFObjectTypeDictionary) {
        setTextColor(colorFromDictionary(static_cast<KFDictionary*>(color)));
    }
    if (KFObject* alignment = state->objectForKey("textAlignment")) {
        setTextAlignment(alignment->unsignedIntValue());
    }
}

KFDictionary KUTextField::stateDictionary() const {
    KFDictionary state = KUControl::stateDictionary();
    if (mLabel) {
        KGFont* labelFont = mLabel->font();
        state.setStringForKey(labelFont ? labelFont->name() : KFString(""), "font");
        state.setFloatForKey(labelFont ? labelFont->pointSize() : 0.0f, "fontSize");
        state.setStringForKey(mLabel->text(), "text");
    }
    state.setStringForKey(placeholder(), "placeholder");
    if (mLabel) {
        // The color dictionary and the number below are adopted, so the reference they are created
        // with is released here and the state keeps its own.
        state.setObjectForKey(KFRef<KFDictionary>::adopt(dictionaryWithColor(mLabel->textColor())),
                              KFString("textColor"));
        state.setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber((unsigned int)mLabel->textAlignment())),
                              KFString("textAlignment"));
    }
    return state;
}

// First responder.

bool KUTextField::becomeFirstResponder() {
    KFNumber tab((unsigned int)KUKeyTab);
    // The key is looked up by value: the array is searched for a number equal to this local one.
    // Focus that arrives without Tab held does not open an edit here.
    if (pressedKeys().containsObject(&tab)) {
        beginEditing();
        selectAll(nullptr);
    }
    KUControl::becomeFirstResponder();
    return true;
}

bool KUTextField::resignFirstResponder() {
    bool resigned = KUControl::resignFirstResponder();
    // The edit ends only once the control has really given up focus; a refusal leaves caret and
    // edit untouched.
    if (resigned) {
        endEditing();
    }
    return resigned;
}

bool KUTextField::acceptsFirstResponder() const {
    return mEditable && KUView::acceptsFirstResponder();
}

// The course of an edit.

bool KUTextField::canBeginEditing() {
    if (mEditActive) {
        return true;
    }
    for (KUView* view = superview(); view; view = view->superview()) {
        KUTableCell* cell = dynamic_cast<KUTableCell*>(view);
        if (!cell) {
            continue;
        }
        if (!cell->containsFirstResponder() && !cell->isSelected()) {
            return false;
        }
        if (cell->isSelected() && currentModifierFlags() != 0) {
            return false;
        }
    }
    return true;
}

// Does nothing if a caret already exists, so repeated calls are harmless. The caret is added
// before beginEdit asks the delegate, so isEditing() is already true during those callbacks.
void KUTextField::beginEditing() {
    if (mCaretView || !mLabel || !isEnabled()) {
        return;
    }
    // The delegate and the targets told of the edit may drop the field.
    KFRef<KUTextField> hold(this);
    mLabel->setBackgroundColor(1, 1, 1, 1);
    KGFont* labelFont = mLabel->font();
    float pointSize = labelFont ? labelFont->pointSize() : 0.0f;
    // A provisional width, an eighth of the point size rounded up: 12 points give 1.5, so 2.
    // placeCaret sets the real size.
    auto caret = KFRef<KUView>::adopt(new KUView(0, 0, std::ceil(pointSize * 0.125f), pointSize));
    mCaretView = caret;
    mCaretView->setBackgroundColor(0, 0, 0, 1);
    mCaretView->setUserInputEnabled(false);
    addSubview(mCaretView);
    beginEdit();
    layoutLabel();
    // Writing the selection back clamps it to the present text and places the new caret. It also
    // turns a backward selection forward: anchor 5 with extent -2 is read as location 3, length 2,
    // and stored as anchor 3, extent 2. If a callback has already ended the edit, no caret is left
    // to place.
    setSelectedRange(selectedRange());
}

// A refusing delegate leaves the caret in place: the field still edits, silently.
void KUTextField::beginEdit() {
    if (mEditActive) {
        return;
    }
    mEditActive = mDelegate ? mDelegate->textFieldShouldBeginEditing(this) : true;
    if (!mEditActive) {
        return;
    }
    // Taken before the targets hear of the edit, so text they set without committing counts as a
    // change when the edit ends.
    mCommittedText = text();
    layoutLabel();
    sendActionsForControlEvents(KUControlEventEditingDidBegin);
    if (mDelegate) {
        mDelegate->textFieldDidBeginEditing(this);
    }
}

void KUTextField::endEditing() {
    if (!mCaretView || !mLabel) {
        return;
    }
    KFRef<KUTextField> hold(this);
    mLabel->setBackgroundColor(0, 0, 0, 0);
    KUView* caret = mCaretView;
    // Cleared before anything else can run, because endEdit calls endEditing again and its
    // callbacks may too; those calls then stop at the check above.
    mCaretView = nullptr;
    caret->removeFromSuperview();
    endEdit();
    layoutLabel();
}

// A delegate that refuses to end keeps the edit active, but the text is committed and the
// caret goes all the same. Targets may do anything when told, so the field holds itself.
void KUTextField::endEdit() {
    KFRef<KUTextField> hold(this);
    if (mEditActive) {
        // The delegate is asked whether to end, so its answer is negated: true clears the flag and
        // false keeps it set.
        mEditActive = mDelegate ? !mDelegate->textFieldShouldEndEditing(this) : false;
        layoutLabel();
        KFString current = text();
        // With "ab" committed and "abc" in the label both change events go out; with equal texts
        // neither does. mCommittedText is updated after the events, so a target that reads
        // committedText() meanwhile still sees "ab".
        if (!current.isEqualToString(mCommittedText)) {
            sendActionsForControlEvents(KUControlEventEditingChanged);
            sendActionsForControlEvents(KUControlEventValueChanged);
            mCommittedText = current;
        }
        if (!mEditActive) {
            sendActionsForControlEvents(KUControlEventEditingDidEnd);
            if (mDelegate) {
                mDelegate->textFieldDidEndEditing(this);
            }
        }
    }
    // The selection left here is the one the next beginEditing starts from.
    selectAll(nullptr);
    // Coming from endEditing the caret pointer is already null and this returns at once. A direct
    // call of endEdit relies on it to take the caret down.
    endEditing();
}

// Clearing the flag first means endEdit neither asks the delegate nor reports a change, so the old
// text returns silently. The last call covers a field that has a caret but no active edit.
void KUTextField::cancelEdit() {
    if (mEditActive) {
        mEditActive = false;
        setText(mCommittedText, true);
    }
    endEditing();
}

void KUTextField::selectAllAndBeginEditing() {
    // Selecting first lets beginEditing draw its caret over the whole text straight away.
    selectAll(nullptr);
    beginEditing();
}

// The selection.

void KUTextField::setCaretLocation(u32 index) {
    setSelectedRange(KFMakeRange(index, 0));
}

u32 KUTextField::anchorLocation() const {
    return u32(mAnchor);
}

// The length is read as a signed extent from the anchor. In a text of 5 characters, location 4
// with length u32(-2) gives end 2 and extent -2, a backward selection; location 4 with length 3
// would end at 7, is cut to 5 and leaves extent 1.
void KUTextField::setSelectedRange(KFRange range) {
    if (range.location == KFNotFound) {
        return;
    }
    u32 length = text().length();
    u32 anchor = clampIndex(s64(range.location), length);
    u32 end = clampIndex(s64(anchor) + s64(s32(range.length)), length);
    mAnchor = s32(anchor);
    mExtent = s32(end) - s32(anchor);
    placeCaret();
}

// Normalizes the direction: anchor 4 with extent -2 becomes location 2, length 2. Use the anchor
// and extent themselves where the direction matters, since it is lost here.
KFRange KUTextField::selectedRange() const {
    return KFMakeRange(u32(mAnchor + std::min(mExtent, 0)), u32(std::abs(mExtent)));
}

// The caret covers the selected characters, or stands 2 points wide before the caret's
// character; past the last character it stands at that character's right edge.
void KUTextField::placeCaret() {
    if (!mCaretView || !mLabel) {
        return;
    }
    KFRange selected = selectedRange();
    KGFontLayout* layout = mLabel->fontLayout();
    KFRect rect = KFMakeRect(0, 0, 0, 0);
    if (layout) {
        // At least one character is measured, so a bare caret takes the position and height of the
        // character it stands before.
        rect = layout->rectForRange(KFMakeRange(selected.location, std::max(selected.length, 1u)));
        u32 length = text().length();
        bool empty =
            rect.origin.x == 0 && rect.origin.y == 0 && rect.size.width == 0 && rect.size.height == 0;
        // An all-zero rectangle means nothing was found at that place, as with a caret behind the
        // last character. If the last character starts at x 20 and is 10 wide, the caret goes to
        // 30.
        if (empty && length > 0) {
            rect = layout->rectForRange(KFMakeRange(length - 1, 1));
            rect.origin.x += rect.size.width;
        }
    }
    // An empty field has no character to measure: the caret takes the font's size.
    if (rect.size.height == 0 && mLabel->font()) {
        rect.size.height = mLabel->font()->pointSize();
    }
    // The layout measures inside the label, while the caret is a subview of the field, so the
    // label's origin has to be added.
    KFPoint labelOrigin = mLabel->frame().origin;
    mCaretView->setOrigin(rect.origin.x + labelOrigin.x, rect.origin.y + labelOrigin.y);
    mCaretView->setSize(mExtent == 0 ? 2.0f : rect.size.width, rect.size.height);
    // The caret view lies in front of the label, so a selection is drawn mostly transparent to
    // keep the text readable.
    mCaretView->setBackgroundColor(0, 0, 0, mExtent == 0 ? 1.0f : 0.3f);
    mCaretView->setHidden(false);
    mCaretView->bringToFront();
}

// The text.

void KUTextField::setText(const KFString& text) {
    // Setting the same text again is ignored, so it does not break off an edit in progress.
    if (!text.isEqualToString(this->text())) {
        setText(text, true);
    }
}

void KUTextField::setText(const KFString& text, bool commit) {
    KFRef<KUTextField> hold(this);
    if (mLabel) {
        mLabel->setText(text);
    }
    if (commit) {
        mCommittedText = this->text();
        // Must be cleared before endEditing: a text set from code closes the edit without asking
        // the delegate or sending events.
        mEditActive = false;
        endEditing();
    }
    layoutLabel();
    // The old selection may reach past a shorter text.
    setSelectedRange(KFMakeRange(u32(mAnchor), u32(mExtent)));
}

KFString KUTextField::text() const {
    return mLabel ? mLabel->text() : KFString("");
}

void KUTextField::setPlaceholder(const KFString&) {}

KFString KUTextField::placeholder() const {
    return KFString("");
}

// Properties.

void KUTextField::setEditable(bool editable) {
    mEditable = editable;
}

bool KUTextField::isEditable() const {
    return mEditable;
}

void KUTextField::setFont(KGFont* font) {
    if (mLabel) {
        mLabel->setFont(font);
        // The label's height depends on the font's line height, so the layout has to follow.
        setNeedsLayout();
    }
}

KGFont* KUTextField::font() const {
    return mLabel ? mLabel->font() : nullptr;
}

void KUTextField::setTextColor(KFColor color) {
    if (mLabel) {
        mLabel->setTextColor(color.r, color.g, color.b, color.a);
    }
}

KFColor KUTextField::textColor() const {
    return mLabel ? mLabel->textColor() : KFMakeColor(0, 0, 0, 1);
}

void KUTextField::setTextAlignment(u32 alignment) {
    if (mLabel) {
        mLabel->setTextAlignment(alignment);
    }
}

u32 KUTextField::textAlignment() const {
    return mLabel ? mLabel->textAlignment() : 0;
}

void KUTextField::setShowsBackground(bool shows) {
    mShowsBackground = shows;
    // Applies the new flag to the background view's visibility. The layout request after it is
    // needed because activeInsets depends on the flag too.
    setState(state());
    setNeedsLayout();
}

bool KUTextField::showsBackground() const {
    return mShowsBackground;
}

void KUTextField::setDelegate(KUTextFieldDelegate* delegate) {
    // A plain pointer that beginEdit and endEdit call through, so the owner must set it to null
    // before the delegate goes away.
    mDelegate = delegate;
}

KUTextFieldDelegate* KUTextField::delegate() const {
    return mDelegate;
}

void KUTextField::setState(u32 state) {
    KUControl::setState(state);
    if (!mBackgroundView) {
        return;
    }
    mBackgroundView->setImage(backgroundImageForState(state));
    mBackgroundView->setHidden(!mShowsBackground);
}

// Layout.

KFEdgeInsets KUTextField::activeInsets() const {
    return mShowsBackground ? mTextInsets : KFEdgeInsets();
}

void KUTextField::layoutSubviews() {
    KUControl::layoutSubviews();
    layoutLabel();
}

// A one-line field centres its line in the whole field; a taller one (more than one and a
// half lines) starts at the top inset. While editing the label takes the text's full height.
void KUTextField::layoutLabel() {
    if (!mLabel) {
        return;
    }
    KFSize own = size();
    KFEdgeInsets insets = activeInsets();
    float w = own.width - insets.left - insets.right;
    float h = own.height - insets.top - insets.bottom;
    // The height the text needs when laid out at the label's width.
    float fit = mLabel->sizeThatFits(KFMakeSize(w, kTextFieldUnlimitedHeight)).height;
    KGFont* labelFont = mLabel->font();
    float line = labelFont ? labelFont->measuredLineHeight() : 0.0f;
    // With insets of 4 and a 16-point line the limit is 24. A field 30 high leaves 22, so the
    // label is 16 high at y (30 - 16) / 2 = 7. A field 60 high leaves 52 and its label starts at y
    // 4.
    bool tall = h > 1.5f * line;
    float height = isEditing() ? fit : (tall ? std::min(h, fit) : std::min(h, line));
    // Text that outgrows the field during an edit is also pinned to the top inset; centring it
    // would push its first line above the field.
    float y = (height > h || tall) ? insets.top : (own.height - height) / 2;
    mLabel->setSize(w, height);
    mLabel->setOrigin(insets.left, y);
}

KUView* KUTextField::hitTestWithOptions(const KFPoint* point, bool includeInputDisabled, bool includeHidden,
                                        bool searchOutside) {
    if (!canBeginEditing()) {
        return nullptr;
    }
    return KUControl::hitTestWithOptions(point, includeInputDisabled, includeHidden, searchOutside);
}

bool KUTextField::isInternalSubview(const KUView* view) const {
    // The null test matters: outside an edit mCaretView is null, and a null view would otherwise
    // match it.
    return view && (view == mBackgroundView || view == mLabel || view == mCaretView);
}

// A plain caret shows for the first half of every wall-clock second; a selection does not
// blink.
void KUTextField::update(float elapsed) {
    if (mCaretView) {
        double now = KFEnvironment::sharedEnvironment()->currentTime();
        // The phase comes from the clock and not from elapsed, so all carets blink together: at
        // 12.3 seconds a caret shows, at 12.7 it is hidden.
        double fraction = now - std::floor(now);
        mCaretView->setHidden(fraction > 0.5 && mExtent == 0);
    }
    KUControl::update(elapsed);
}

// Touches.

u32 KUTextField::characterIndexAtTouch(KUTouch* touch) {
    KGFontLayout* layout = mLabel ? mLabel->fontLayout() : nullptr;
    return layout ? layout->characterIndexAtPoint(touch->locationInView(mLabel)) : KFNotFound;
}

bool KUTextField::mayBeginEditingByTouch(KUTouch* touch) const {
    return touch->isPrimaryButton() && mLabel && mEditable &&
           const_cast<KUTextField*>(this)->canBeginEditing();
}

// The touch that opens an edit selects all the text and is not passed to the control. Later
// touches, with the caret present, place it on a single tap or select everything on a double tap.
void KUTextField::touchBegan(KUTouch* touch) {
    if (!isEditing()) {
        if (mayBeginEditingByTouch(touch) && mShowsBackground) {
            selectAllAndBeginEditing();
        } else {
            KUControl::touchBegan(touch);
        }
        return;
    }
    if (!touch->isPrimaryButton()) {
        return;
    }
    makeFirstResponder(this);
    if (touch->tapCount() == 1) {
        u32 index = characterIndexAtTouch(touch);
        if (index != KFNotFound) {
            setCaretLocation(index);
        }
    } else if (touch->tapCount() == 2) {
        selectAll(nullptr);
    }
}

void KUTextField::touchMoved(KUTouch* touch) {
    if (!isEditing()) {
        KUControl::touchMoved(touch);
        return;
    }
    if (touch->isPrimaryButton() && touch->tapCount() == 1) {
        u32 index = characterIndexAtTouch(touch);
        if (index != KFNotFound) {
            // The anchor set by touchBegan stays put and only the extent follows the finger:
            // anchor 4 and index 2 give -2, a selection running backward.
            setSelectedRange(KFMakeRange(u32(mAnchor), u32(s32(index) - mAnchor)));
        }
    }
}

// A field without a background (text shown as a plain label) begins editing when a tap on its
// text ends; otherwise the control's touch-down handling runs again before its touch-up.
void KUTextField::touchEnded(KUTouch* touch) {
    if (isEditing()) {
        return;
    }
    KGFontLayout* layout = mLabel ? mLabel->fontLayout() : nullptr;
    // An empty text has no characters to hit, so a tap anywhere on the field counts.
    bool onText = text().length() == 0 || (layout && layout->isPointInText(touch->locationInView(mLabel)));
    if (mayBeginEditingByTouch(touch) && !mShowsBackground && onText) {
        selectAllAndBeginEditing();
        KUControl::touchEnded(touch);
        return;
    }
    KUControl::touchBegan(touch);
    KUControl::touchEnded(touch);
}

// Resets the two looks the control's touch handling may have left on; during an edit the touches
// did not go to the control.
void KUTextField::touchCancelled(KUTouch*) {
    if (!isEditing()) {
        setHighlighted(false);
        setHovered(false);
    }
}

void KUTextField::touchDidPassDragThreshold(KUTouch* touch) {
    if (!isEditing()) {
        KUControl::touchDidPassDragThreshold(touch);
    }
}

KUTextField::~KUTextField() {
    // The undo manager's entries may still hold the target after this, so its pointer back must be
    // cut before the field's memory goes.
    mUndoTarget->forgetField();
}
