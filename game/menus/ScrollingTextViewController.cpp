/*
 * Scrolls lines of text and images up a black screen, as credits do. setText() splits the text
 * into lines, and update() moves the rows, drops the one that has left the top and adds the next
 * line once there is space at the bottom. Only the rows around the screen exist as views;
 * mNextLine marks how far the lines have been used. When no row is left and none can be added,
 * finish() dismisses the screen and fires the script's cue.
 */
#include "game/menus/ScrollingTextViewController.h"

#include <cmath>

#include "foundation/KFRef.h"
#include "game/world/ScriptCaller.h"
#include "graphics/KGFont.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"
#include "ui/KUView.h"

namespace {
// Only the room the row array starts with.
const u32 kRowCapacity = 16;
const char* const kFontName = "PetMe64";
const float kFontSize = 8.0f;
const u32 kCentredText = 1;
} // namespace

ScrollingTextViewController::ScrollingTextViewController() : mText(""), mNextLine(0), mFinished(false) {}

KFString ScrollingTextViewController::className() const {
    return KFString("ScrollingTextViewController");
}

void ScrollingTextViewController::setText(const KFString& text) {
    mText = text;
    // New text is read from its first line; rows already on screen are not touched.
    mNextLine = 0;
    mLines = KFRef<KFArray>::adopt(new KFArray(text.componentsSeparatedByString(KFString("\n"))));
}

KFString ScrollingTextViewController::text() const {
    return mText;
}

u32 ScrollingTextViewController::lineCount() const {
    return mLines ? mLines->count() : 0;
}

u32 ScrollingTextViewController::nextLineIndex() const {
    return mNextLine;
}

KFArray* ScrollingTextViewController::rowViews() const {
    return mRowViews;
}

void ScrollingTextViewController::loadView() {
    // The view is built in code, a plain opaque black one that the rows are added to.
    auto root = KFRef<KUView>::adopt(new KUView());
    root->setBackgroundColor(0.0f, 0.0f, 0.0f, 1.0f);
    setView(root);
}

// MARK: Rows

// "@img NAME" shows the texture; a command without a space, another word, or a texture that
// cannot be loaded shows nothing.
KUView* ScrollingTextViewController::imageRow(const KFString& command) const {
    KFRange space = command.rangeOfString(KFString(" "));
    // The word between "@" and the first space must be "img". For "@img logo" the space is at 4,
    // so the three characters from 1 are compared and "logo" names the texture.
    if (space.location == KFNotFound ||
        !command.substringWithRange(KFMakeRange(1, space.location - 1)).isEqualToString(KFString("img"))) {
        return nullptr;
    }
    KGTexture* texture = KGTexture::textureNamed(command.substringFromIndex(space.location + 1));
    return texture && texture->isMeasured() ? new KUImageView(texture) : nullptr;
}

// The returned view carries a reference that the caller must adopt; null means that the line shows
// nothing.
KUView* ScrollingTextViewController::rowForLine(const KFString& line) {
    if (line.length() > 0 && line.characterAtIndex(0) == '@') {
        return imageRow(line);
    }
    float width = view()->size().width - kRowMargin;
    KGFont* font = KGFont::fontNamed(KFString(kFontName), kFontSize);
    auto label = KFRef<KULabel>::adopt(new KULabel(0.0f, 0.0f, width, kRowHeight));
    label->setFont(font);
    label->setTextAlignment(kCentredText);
    label->setTextColor(1.0f, 1.0f, 1.0f, 1.0f);
    label->setText(line);
    const float unlimited = 4294967296.0f;
    // Measured without limits, the text does not wrap, so the width is that of the whole line.
    // Without a font the size is zero and the plain label is used.
    KFSize oneLine = font ? font->sizeOfString(line, KFMakeSize(unlimited, unlimited), false) : KFMakeSize(0, 0);
    if (oneLine.width <= width || oneLine.height <= 0.0f) {
        return label.take();
    }
    // A line wider than the screen is drawn smaller on one line of its own row: wrapped, it
    // would spill into the rows below.
    KUView* row = new KUView(0.0f, 0.0f, width, kRowHeight);
    label->setOverflowMode(KULabelOverflowShrink);
    label->setSize(width, oneLine.height);
    label->setOrigin(0.0f, std::floor((kRowHeight - oneLine.height) * 0.5f));
    label->setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
    row->addSubview(label);
    return row;
}

bool ScrollingTextViewController::addNextRow() {
    if (mNextLine >= lineCount()) {
        return false;
    }
    auto row = KFRef<KUView>::adopt(rowForLine(*static_cast<KFString*>(mLines->objectAtIndex(mNextLine))));
    // Advanced before the null check, so a line that shows nothing is used up and not tried again.
    mNextLine++;
    if (!row) {
        return false;
    }
    KFSize screen = view()->size();
    // A row joins the bottom of the last one, in the same sub-pixel phase and without a gap.
    float y = screen.height;
    // The first row starts just below the screen. Later ones start at the last row's bottom edge:
    // a row at 100 that is 16 high puts the next at 116.
    if (mRowViews && mRowViews->count() > 0) {
        KUView* last = static_cast<KUView*>(mRowViews->lastObject());
        y = last->origin().y + last->size().height;
    }
    row->setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
    row->setOrigin((screen.width - row->size().width) * 0.5f, y);
    view()->addSubview(row);
    if (!mRowViews) {
        mRowViews = KFRef<KFArray>::adopt(new KFArray(kRowCapacity));
    }
    mRowViews->addObject(row);
    return true;
}

// MARK: The frame

void ScrollingTextViewController::update(float elapsed) {
    ScriptableViewController::update(elapsed);
    if (mFinished) {
        return;
    }
    u32 count = mRowViews ? mRowViews->count() : 0;
    // All rows move by the same amount, scaled by the elapsed time, which keeps them touching and
    // the speed independent of the frame rate.
    for (u32 i = 0; i < count; i++) {
        KUView* row = static_cast<KUView*>(mRowViews->objectAtIndex(i));
        row->setOrigin(row->origin().x, row->origin().y - kScrollSpeed * elapsed);
    }
    if (count > 0) {
        KUView* first = static_cast<KUView*>(mRowViews->firstObject());
        // A row goes only once it is entirely above the top: one 16 high leaves below -16. At most
        // one is removed per frame.
        if (first->origin().y < -first->size().height) {
            first->removeFromSuperview();
            mRowViews->removeObjectAtIndex(0);
        }
    }
    if (mRowViews && mRowViews->count() > 0) {
        KUView* last = static_cast<KUView*>(mRowViews->lastObject());
        // The next row is due when the last one's bottom edge has risen above the screen's: on a
        // screen 160 high, a 16-high row at 143.5 ends at 159.5, and the new row joins there.
        if (last->origin().y + last->size().height < view()->size().height) {
            addNextRow();
        }
    } else if (!addNextRow()) {
        finish();
    }
}

// The presenter may hold the last reference: the credits keep themselves until the cue is done.
void ScrollingTextViewController::finish() {
    // Set first, so that later updates during the animated dismissal return early and the cue
    // fires only once.
    mFinished = true;
    KFRef<ScrollingTextViewController> self(this);
    dismiss(true);
    if (ScriptCaller* cues = scriptHandler())
        cues->callFunctionForCue(KFString("onDismiss"), false, nullptr, false);
}

// The lines go before the rows, in the members' order.
ScrollingTextViewController::~ScrollingTextViewController() = default;
