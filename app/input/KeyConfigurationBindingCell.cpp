/*
 * Fills a row with a key's glyph and name, recomputing the layout for each key code. The glyph's
 * width decides where the name starts, and both labels get the same frame and text so that the
 * plain and selected looks line up.
 */
#include "app/input/KeyConfigurationBindingCell.h"

#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "app/input/KeyConfigurationCellText.h"

#include <algorithm>

namespace {
// Points between the glyph and the name, and before a name that has no glyph.
const float NameMargin = 4.0f;
} // namespace

const char* const KeyConfigurationBindingCell::ReuseIdentifier = "bindingCell";

KeyConfigurationBindingCell::KeyConfigurationBindingCell(KUTableView* tableView)
    : KUTableCell(ReuseIdentifier, tableView, "KeyConfigurationBindingCell"), mKeyCode(0) {
    mLabel = dynamic_cast<KULabel*>(viewWithObjectID("label"));
    mSelectedLabel = dynamic_cast<KULabel*>(viewWithObjectID("selectedLabel"));
    mImageView = dynamic_cast<KUImageView*>(viewWithObjectID("imageView"));
}

// The name follows the glyph at the glyph's own width, or starts the row where there is none.
void KeyConfigurationBindingCell::setKeyCode(s32 keyCode) {
    // The code is kept as given, even when no glyph is found for it.
    mKeyCode = keyCode;
    KGTexture* glyph = keyConfigurationGlyph((u32)keyCode);
    // Used as it stands when there is no glyph or no image view.
    float textLeft = NameMargin;
    if (mImageView) {
        mImageView->setImage(glyph);
        mImageView->setHidden(glyph == nullptr);
        if (glyph) {
            KFRect frame = mImageView->frame();
            float width = keyConfigurationGlyphWidth(glyph, frame.size.height);
            mImageView->setAnchor(0.0f, 0.0f);
            mImageView->setSize(width, frame.size.height);
            // An image at 4 with a glyph 20 wide puts the name at 4 + 20 + 4 = 28.
            textLeft = frame.origin.x + width + NameMargin;
        }
    }
    for (KULabel* label : {mLabel, mSelectedLabel}) {
        if (label) {
            label->setAnchor(0.0f, 0.0f);
            label->setOrigin(textLeft, label->frame().origin.y);
            // Leaves 2 points free at the row's right end: in a row 120 wide, a name starting at
            // 28 gets 90. A glyph wider than the row gives a width of 0, not a negative one.
            label->setSize(std::max(0.0f, size().width - textLeft - 2.0f), label->size().height);
        }
    }
    setKeyConfigurationCellText(mLabel, mSelectedLabel, keyConfigurationKeyName(keyCode));
}

s32 KeyConfigurationBindingCell::keyCode() const {
    return mKeyCode;
}

KFString KeyConfigurationBindingCell::className() const {
    return "KeyConfigurationBindingCell";
}

KeyConfigurationBindingCell::~KeyConfigurationBindingCell() {}
