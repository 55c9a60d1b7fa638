/*
 * Lays out and measures one row of a menu: an optional check mark at the left edge, the item's
 * view inside a content view, and an optional shortcut label at the right edge. The setters for
 * these parts create, swap or remove views and ask for a new layout; layoutSubviews then places
 * what exists and gives the remaining width to the content view. sizeForItem is static, so a row
 * can be measured without a cell. The cell keeps plain pointers whose lifetime rests on the view
 * tree, so its setters clear or replace a pointer when they take that part out.
 */
#include "ui/KUMenuCell.h"

#include <cmath>

#include "foundation/KFTypes.h"
#include "graphics/KGFont.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"

namespace {
const u32 kNone = 0x7fffffff;
const float kContentIndent = 8.0f;
// Serves both as the width sizeForItem reserves and as the cap layoutSubviews puts on the image,
// so a change here moves both.
const float kCheckMarkWidth = 16.0f;
const float kShortcutLabelWidth = 128.0f;
const float kSeparatorHeight = 2.0f;
// Measuring boxes without a practical limit.
const float kUnlimited = 2147483648.0f;
const float kUnlimitedShortcut = 4294967296.0f;
const u32 kFollowsContent = KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleHeight;
const char* const kCheckedImage = "KUMenuItemChecked.png";
const char* const kUncheckedImage = "KUMenuItemUnchecked.png";
} // namespace

// Builds just the content view; the check mark and the shortcut label are made on demand by their
// setters. The local reference ends with the constructor, so the addSubview call is what keeps the
// content view alive.
KUMenuCell::KUMenuCell(const KFString& reuseIdentifier, KUTableView* tableView)
    : KUTableCell(reuseIdentifier, tableView), mCheckMarkView(nullptr), mMenuContentView(nullptr),
      mItemView(nullptr), mShortcutLabel(nullptr), mShortcutKey(kNone), mShortcutModifiers(kNone), mChecked(false),
      mEnabled(true), mCheckMarkHidden(false) {
    setBackgroundColor(0, 0, 0, 0);
    KFSize size = KUView::size();
    // The parts are held by the cell as its subviews.
    auto content = KFRef<KUView>::adopt(new KUView(0, 0, size.width, size.height));
    mMenuContentView = content;
    // With a content size the item view follows the content view's size.
    mMenuContentView->setContentSize(size.width, size.height);
    mMenuContentView->setBackgroundColor(0, 0, 0, 0);
    addSubview(mMenuContentView);
    // No check mark view exists yet, so this records the flag and asks for a layout. The flag
    // starts as false above, and without this call isCheckMarkHidden would report a mark that is
    // not there.
    setCheckMarkHidden(true);
}

KFString KUMenuCell::className() const {
    return "KUMenuCell";
}

KUView* KUMenuCell::contentView() const {
    return mMenuContentView;
}

// The view's name alone decides. Null is no separator, which lets layoutSubviews ask while no item
// view is set.
bool KUMenuCell::isSeparator(const KUView* view) {
    return view && view->name().isEqualToCString("separator");
}

// Half a shortcut counts as none: a real key code with kNone as its flags gets no label and no
// extra width. Zero is an ordinary value here, so a key with flags 0 is a shortcut.
bool KUMenuCell::hasShortcut(u32 keyCode, u32 modifierFlags) {
    return keyCode != kNone && modifierFlags != kNone;
}

// MARK: Parts

void KUMenuCell::setCheckMarkHidden(bool hidden) {
    mCheckMarkHidden = hidden;
    if (!hidden && !mCheckMarkView) {
        auto checkMark = KFRef<KUImageView>::adopt(new KUImageView());
        mCheckMarkView = checkMark;
        mCheckMarkView->setBackgroundColor(0, 0, 0, 0);
        addSubview(mCheckMarkView);
        // Picks up the state that setChecked stored while there was no mark, so the two setters
        // may be called in either order.
        showCheckedImage();
    } else if (hidden && mCheckMarkView) {
        mCheckMarkView->removeFromSuperview();
        mCheckMarkView = nullptr;
    }
    setNeedsLayout();
}

bool KUMenuCell::isCheckMarkHidden() const {
    return mCheckMarkHidden;
}

void KUMenuCell::showCheckedImage() {
    if (!mCheckMarkView) {
        return;
    }
    KGTexture* image = KGTexture::textureNamed(mChecked ? kCheckedImage : kUncheckedImage);
    mCheckMarkView->setImage(image);
    // Without a texture the mark gets a box 16 wide and as high as the cell. layoutSubviews uses
    // the same fallback, and it also caps a larger image.
    KFSize size = image ? image->size() : KFMakeSize(kCheckMarkWidth, KUView::size().height);
    mCheckMarkView->setSize(size.width, size.height);
}

void KUMenuCell::setChecked(bool checked) {
    mChecked = checked;
    showCheckedImage();
}

bool KUMenuCell::isChecked() const {
    return mChecked;
}

void KUMenuCell::setEnabled(bool enabled) {
    mEnabled = enabled;
    // Nothing but the look changes here; code that must ignore a disabled item has to ask
    // isEnabled.
    setAlpha(enabled ? 1.0f : 0.5f);
}

bool KUMenuCell::isEnabled() const {
    return mEnabled;
}

void KUMenuCell::setItemView(KUView* view) {
    if (view == mItemView) {
        return;
    }
    // A view that has since been added to another parent is left where it is.
    if (mItemView && mItemView->superview() == mMenuContentView) {
        mItemView->removeFromSuperview();
    }
    mItemView = view;
    if (view) {
        KFSize size = mMenuContentView->size();
        view->setAnchor(0, 0);
        view->setOrigin(0, 0);
        // Fills the content view at once; the autoresizing mask then keeps it filled whenever
        // layoutSubviews resizes that view.
        view->setSize(size.width, size.height);
        view->setAutoresizingMask(kFollowsContent);
        mMenuContentView->addSubview(view);
    }
    setNeedsLayout();
}

KUView* KUMenuCell::itemView() const {
    return mItemView;
}

void KUMenuCell::setShortcut(u32 keyCode, u32 modifierFlags) {
    // A new cell holds kNone for both values, so clearing the shortcut of a fresh cell ends here.
    if (keyCode == mShortcutKey && modifierFlags == mShortcutModifiers) {
        return;
    }
    mShortcutKey = keyCode;
    mShortcutModifiers = modifierFlags;
    if (!hasShortcut(keyCode, modifierFlags)) {
        if (mShortcutLabel) {
            mShortcutLabel->removeFromSuperview();
            mShortcutLabel = nullptr;
        }
    } else {
        // The label is reused when one shortcut replaces another; then just its text changes.
        if (!mShortcutLabel) {
            KFSize size = KUView::size();
            auto shortcut = KFRef<KULabel>::adopt(new KULabel());
            mShortcutLabel = shortcut;
            // With the anchor at its right edge, the label's origin is the cell's right edge.
            // layoutSubviews later switches to a left anchor and the measured width.
            mShortcutLabel->setAnchor(1.0f, 0);
            mShortcutLabel->setOrigin(size.width, 0);
            mShortcutLabel->setSize(kShortcutLabelWidth, size.height);
            mShortcutLabel->setTextColor(0, 0, 0, 0.5f);
            mShortcutLabel->setTextAlignment(16);
            mShortcutLabel->setBackgroundColor(0, 0, 0, 0);
            addSubview(mShortcutLabel);
        }
        mShortcutLabel->setText(shortcutText(keyCode, modifierFlags));
    }
    setNeedsLayout();
}

KFString KUMenuCell::shortcutText(u32 keyCode, u32 modifierFlags) {
    return describeKeyBinding(keyCode, modifierFlags)
        .stringByReplacingOccurrencesOfString("command", "ctrl")
        .stringByReplacingOccurrencesOfString("control", "ctrl");
}

// MARK: Layout and reuse

void KUMenuCell::layoutSubviews() {
    KUTableCell::layoutSubviews();
    KFSize size = KUView::size();
    float w = size.width;
    float h = size.height;
    mMenuContentView->setAnchor(0, 0);
    // A separator takes the whole row, so the check mark and the shortcut label are not placed.
    if (isSeparator(mItemView)) {
        mMenuContentView->setOrigin(kContentIndent, 0);
        mMenuContentView->setSize(w, h);
        mItemView->setOrigin(0, 0);
        mItemView->setSize(w, h);
        return;
    }
    float x = kContentIndent;
    float contentWidth = w;
    if (mCheckMarkView) {
        KGTexture* image = mCheckMarkView->image();
        KFSize natural = image ? image->size() : KFMakeSize(kCheckMarkWidth, h);
        // The mark is capped by width and row height separately, then centred vertically. A 24 by
        // 10 image in a row 20 high becomes 16 by 10 at y 5.
        float markWidth = std::min(natural.width, kCheckMarkWidth);
        float markHeight = std::min(h, natural.height);
        mCheckMarkView->setAnchor(0, 0);
        mCheckMarkView->setSize(markWidth, markHeight);
        mCheckMarkView->setOrigin(0, (h - markHeight) * 0.5f);
        x = markWidth + kContentIndent;
        contentWidth = w - markWidth;
    }
    if (mShortcutLabel) {
        // Rounded up so that the label is never narrower than its text: a measured 40.2 gives 41.
        float sw = std::ceil(mShortcutLabel->sizeThatFits(KFMakeSize(kUnlimitedShortcut, kUnlimitedShortcut)).width);
        mShortcutLabel->setAnchor(0, 0);
        mShortcutLabel->setOrigin(w - sw, 0);
        mShortcutLabel->setSize(sw, h);
        contentWidth -= sw;
    }
    mMenuContentView->setOrigin(x, 0);
    mMenuContentView->setSize(contentWidth, h);
}

// Clears the pointer first, then whatever else was put into the content view. The shortcut, the
// check mark and the checked and enabled states survive, so whoever reuses the cell must set them
// again.
void KUMenuCell::prepareForReuse() {
    setItemView(nullptr);
    mMenuContentView->removeAllSubviews();
}

KFSize KUMenuCell::sizeForItem(bool checkMarkHidden, KUView* itemView, u32 keyCode, u32 modifierFlags) {
    if (!itemView) {
        return KFMakeSize(0, 0);
    }
    if (isSeparator(itemView)) {
        return KFMakeSize(itemView->size().width, kSeparatorHeight);
    }
    // The limit is a power of two, which a float holds exactly, so a view that echoes the box
    // compares equal to it below.
    KFSize box = KFMakeSize(kUnlimited, kUnlimited);
    KFSize fitted = itemView->sizeThatFits(box);
    // A view that does not size itself to its content answers the box it was given: its own
    // size is what it needs.
    if (fitted.width == box.width && fitted.height == box.height) {
        fitted = itemView->size();
    }
    // The indent is counted on both sides: a fitted width of 50 gives 66, or 82 with room for a
    // check mark when there is no shortcut.
    float width = fitted.width + 2 * kContentIndent;
    float height = std::max(fitted.height, 0.0f);
    if (hasShortcut(keyCode, modifierFlags)) {
        // There is no label to ask in a static method, so the text is measured with the default
        // font.
        KFSize text = KGFont::defaultFont()->sizeOfString(shortcutText(keyCode, modifierFlags),
                                                          KFMakeSize(kUnlimited, kUnlimited), false);
        width += std::max(width, text.width + 2 * kContentIndent);
        height = std::max(height, text.height);
    }
    if (!checkMarkHidden) {
        width += kCheckMarkWidth;
    }
    return KFMakeSize(std::ceil(width), std::ceil(height));
}
