/*
 * Lays out an action row from its right end towards the left: the gamepad key first, then the
 * keyboard key, and the title in what remains. setAction looks up both keys and passes each to
 * showKey, whose returned left edge positions the next piece. The views come from the interface
 * file by name and may be missing, so they are checked before being moved or hidden. The editing
 * markers are placed along with the keys but shown and hidden separately.
 */
#include "app/input/KeyConfigurationActionCell.h"

#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "app/input/KeyConfigurationCellText.h"

#include <algorithm>

namespace {
// Points: from the row's ends, between the two keys, the editing marker around a key, and the
// most a key's name may take (the title needs the rest).
const float EdgeMargin = 2.0f;
const float KeyGap = 4.0f;
const float EditingMargin = 2.0f;
const float MaximumNameWidth = 40.0f;
// Wide enough to measure a name on one line before MaximumNameWidth caps it.
const float UnboundedWidth = 1000.0f;
} // namespace

const char* const KeyConfigurationActionCell::ReuseIdentifier = "actionCell";

KeyConfigurationActionCell::KeyConfigurationActionCell(KUTableView* tableView)
    : KUTableCell(ReuseIdentifier, tableView, "KeyConfigurationActionCell") {
    // A missing view, or one of another type, leaves its pointer null, and that part of the row is
    // skipped in the layout.
    mLabel = dynamic_cast<KULabel*>(viewWithObjectID("label"));
    mSelectedLabel = dynamic_cast<KULabel*>(viewWithObjectID("selectedLabel"));
    mKeyboardEditingView = viewWithObjectID("keyboardBindingEditingView");
    mKeyboardImageView = dynamic_cast<KUImageView*>(viewWithObjectID("keyboardBindingImageView"));
    mGamepadEditingView = viewWithObjectID("gamepadBindingEditingView");
    mGamepadImageView = dynamic_cast<KUImageView*>(viewWithObjectID("gamepadBindingImageView"));
    mKeyboardNameLabel = dynamic_cast<KULabel*>(viewWithObjectID("keyboardBindingLabel"));
    mGamepadNameLabel = dynamic_cast<KULabel*>(viewWithObjectID("gamepadBindingLabel"));
    setKeyboardEditing(false);
    setGamepadEditing(false);
}

// Does not change whether the editing markers are visible, so a cell reused for another action
// keeps them as they were until the setters are called.
void KeyConfigurationActionCell::setAction(const KFString& name, const KFString& title) {
    mAction = name;
    setKeyConfigurationCellText(mLabel, mSelectedLabel, title);
    float right = size().width - EdgeMargin;
    float gamepadLeft = showKey(mGamepadImageView, mGamepadNameLabel, mGamepadEditingView,
                                keyForAction(name, false, true), right);
    // showKey returns the edge unchanged when it placed nothing, so a row without a gamepad key
    // gets no gap. In a row 200 wide, a gamepad glyph of 30 spans 168 to 198 and the keyboard key
    // ends at 164; without it the keyboard key ends at 198.
    float keyboardRight = gamepadLeft < right ? gamepadLeft - KeyGap : right;
    float keyboardLeft = showKey(mKeyboardImageView, mKeyboardNameLabel, mKeyboardEditingView,
                                 keyForAction(name, true, false), keyboardRight);
    // The title gives way to wide glyphs.
    for (KULabel* label : {mLabel, mSelectedLabel}) {
        if (label) {
            float left = label->frame().origin.x;
            label->setAnchor(0.0f, 0.0f);
            // With the keyboard key starting at 144 and the title at 10, the title gets 144 - 2 -
            // 10 = 132. The lower bound of 0 keeps wide keys from making the width negative.
            label->setSize(std::max(0.0f, keyboardLeft - EdgeMargin - left), label->size().height);
        }
    }
}

float KeyConfigurationActionCell::showKey(KUImageView* image, KULabel* name, KUView* editing, u32 keyCode,
                                          float right) {
    bool bound = keyCode != KFNotFound;
    KGTexture* glyph = bound ? keyConfigurationGlyph(keyCode) : nullptr;
    // Stays 0 unless a glyph or a name is placed; the marker and the returned edge both depend on
    // it.
    float width = 0.0f;
    if (image) {
        // Also run with a null glyph, so a reused cell drops the previous action's image.
        image->setImage(glyph);
        image->setHidden(glyph == nullptr);
        if (glyph) {
            // The height set in the interface file is kept and the width follows from it.
            width = keyConfigurationGlyphWidth(glyph, image->size().height);
            image->setAnchor(0.0f, 0.0f);
            image->setOrigin(right - width, image->frame().origin.y);
            image->setSize(width, image->size().height);
        }
    }
    if (name) {
        // A key the table cannot name at all shows nothing, rather than a code.
        KFString text = bound && !glyph ? describeKeyBinding(keyCode, 0) : KFString("");
        bool named = !text.isNull() && text.byteLength() > 0;
        name->setHidden(!named);
        if (named) {
            name->setText(text);
            // One line: a long name ends in dots rather than running onto the row below.
            name->setOverflowMode(KULabelOverflowTruncate);
            float natural = name->sizeThatFits(KFMakeSize(UnboundedWidth, name->size().height)).width;
            // A name measuring 65 is cut to 40, one measuring 25 keeps 25 and still ends at the
            // right edge.
            width = std::min(MaximumNameWidth, natural);
            name->setAnchor(0.0f, 0.0f);
            name->setOrigin(right - width, name->frame().origin.y);
            name->setSize(width, name->size().height);
        }
    }
    // The marker reaches 2 points past the key on both sides: a key from 168 to 198 gets one from
    // 166 to 200. With no key it keeps its last place and size.
    if (editing && width > 0.0f) {
        editing->setAnchor(0.0f, 0.0f);
        editing->setOrigin(right - width - EditingMargin, editing->frame().origin.y);
        editing->setSize(width + 2.0f * EditingMargin, editing->size().height);
    }
    return right - width;
}

KFString KeyConfigurationActionCell::action() const {
    return mAction;
}

void KeyConfigurationActionCell::setKeyboardEditing(bool editing) {
    if (mKeyboardEditingView) {
        mKeyboardEditingView->setHidden(!editing);
    }
}

void KeyConfigurationActionCell::setGamepadEditing(bool editing) {
    if (mGamepadEditingView) {
        mGamepadEditingView->setHidden(!editing);
    }
}

bool KeyConfigurationActionCell::isKeyboardEditing() const {
    // The marker's visibility is the only record of the editing state, so without a marker view
    // this stays false even after setKeyboardEditing(true).
    return mKeyboardEditingView && !mKeyboardEditingView->isHidden();
}

bool KeyConfigurationActionCell::isGamepadEditing() const {
    return mGamepadEditingView && !mGamepadEditingView->isHidden();
}

KFString KeyConfigurationActionCell::className() const {
    return "KeyConfigurationActionCell";
}

KeyConfigurationActionCell::~KeyConfigurationActionCell() {}
