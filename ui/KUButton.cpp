/*
 * Builds a button from three subviews, a background image, a foreground image and a title label,
 * and gives them different looks for each control state. Looks are stored in the base control's
 * per-state values; setState reads them for the new state and pushes them into the parts, and
 * layoutSubviews then places image and title. Each constructor runs commonInit first, because
 * restoring and state changes write through to the parts. An action key or a primary touch ending
 * inside posts a message and then tells the control's targets. One table of properties drives both
 * reading and writing of the archived looks.
 */
#include "ui/KUButton.h"

#include <algorithm>

#include "foundation/KFDictionary.h"
#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFNumber.h"
#include "graphics/KGFont.h"
#include "graphics/KGTexture.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"
#include "ui/KUTouch.h"

const char* const KFMessageButtonPerformAction = "KFMessageButtonPerformAction";

namespace {
// These pointers serve both as keys of the per-state values and as propertyKey in kStateTables.
// writeStateTables compares one of them by address, so each key has to stay a single shared
// constant.
const char* const kBackgroundImage = "backgroundImage";
const char* const kForegroundImage = "foregroundImage";
const char* const kTitle = "title";
const char* const kTitleColor = "titleColor";
const char* const kTitleFont = "titleFont";
const char* const kTitlePadding = "titlePadding";
const char* const kShadowColor = "shadowColor";
const char* const kShadowOffset = "shadowOffset";
const char* const kLayoutOffset = "layoutOffset";

// Title centred both ways.
const u32 kCentredAlignment = 17;

// The order matters to description(): entry 0 is state 0, and entry i is the state with the single
// bit 1 << (i - 1), so entry 3 names state 4.
const char* const kStateDisplayNames[6] = {"KUControlStateNormal",      "KUControlStateDisabled",
                                           "KUControlStateHighlighted", "KUControlStateSelected",
                                           "KUControlStateHovered",     "KUControlStateFocused"};

// (fx, fy): where a content box sits in the free area, by content mode.
KFPoint contentModeFactors(u32 mode) {
    // The factors multiply the room left over: 0 keeps the box at the left or top, 0.5 centres it,
    // 1 pushes it to the right or bottom. Mode 6, for example, is centred across and at the top.
    static const float table[14][2] = {
        {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0.5f, 0}, {0.5f, 1},
        {0, 0.5f},    {1, 0.5f}, {0, 0}, {1, 0}, {0, 1}, {1, 1},
    };
    // Modes from 14 up are not in the table and put the box at the top left.
    return mode < 14 ? KFMakePoint(table[mode][0], table[mode][1]) : KFMakePoint(0, 0);
}

// Null comes back both for a null value and for one of another class, so callers test only the
// result.
template <typename T> T* objectOfClass(KFObject* value) {
    return dynamic_cast<T*>(value);
}
} // namespace

// "positive" is the input action whose keys trigger the button until setAction names another;
// keyDown and keyUp look it up on each key.
KUButton::KUButton() : mAction("positive") {
    commonInit();
}

KUButton::KUButton(float x, float y, float width, float height)
    : KURadioControl(x, y, width, height), mAction("positive") {
    commonInit();
    setSize(width, height);
}

KUButton::KUButton(KFDictionary* dictionary) : mAction("positive") {
    commonInit();
    if (dictionary) {
        // Called from a constructor, this runs KUButton's own restoreState even when a subclass
        // overrides it. The parts must exist by now, since the localization setting goes straight
        // to the label.
        restoreState(dictionary);
    }
}

void KUButton::commonInit() {
    mLayoutMode = KUButtonLayoutImageLeft;
    // Null marks the button as still being built: setState, setForegroundColor and the
    // localization methods test for it and leave the missing parts alone.
    mTitleLabel = nullptr;
    mBackgroundImageView = nullptr;
    mForegroundImageView = nullptr;
    setBackgroundColor(0, 0, 0, 0);
    // The tree owns the parts; the button keeps plain pointers.
    auto background = KFRef<KUImageView>::adopt(new KUImageView());
    auto foreground = KFRef<KUImageView>::adopt(new KUImageView());
    auto label = KFRef<KULabel>::adopt(new KULabel());
    // A view made here would fill its bounds in opaque white; the parts show only their images.
    background->setBackgroundColor(0, 0, 0, 0);
    foreground->setBackgroundColor(0, 0, 0, 0);
    foreground->setAnchor(0, 0);
    label->setAnchor(0, 0);
    label->setLocalizationEnabled(true);
    label->setTextAlignment(kCentredAlignment);
    addSubview(background);
    addSubview(foreground);
    addSubview(label);
    mBackgroundImageView = background;
    mForegroundImageView = foreground;
    // The label is assigned last on purpose of order: setState tests only mTitleLabel and then
    // uses both image views without a check, so they have to be set before it.
    mTitleLabel = label;
}

KFString KUButton::description() const {
    KFString* shown = title(state());
    u32 s = state();
    // 6 means that no single state matched. State 4 gives index 3 and prints its name, while a
    // combination such as 6 (2 and 4 together) matches nothing and prints as a number.
    u32 index = 6;
    for (u32 i = 0; i < 6; i++) {
        if (s == (i == 0 ? 0u : 1u << (i - 1))) {
            index = i;
        }
    }
    KFString stateName = index < 6 ? KFString(kStateDisplayNames[index]) : KFString::stringWithFormat("%d", s);
    KFRect f = frame();
    return KFString::stringWithFormat("%s(%p) - title:%s state:%s frame:{%d,%d}-{%d,%d}", className().cString(),
                                      static_cast<const void*>(this), shown ? shown->cString() : "no title",
                                      stateName.cString(), int(f.origin.x), int(f.origin.y), int(f.size.width),
                                      int(f.size.height));
}

// The copy goes through the archive, so it carries over only what stateDictionary writes. The
// result is a plain KUButton even when called on a subclass that does not override this, and the
// caller owns it.
KFObject* KUButton::copy() const {
    KFDictionary archive = stateDictionary();
    return new KUButton(&archive);
}

void KUButton::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    // The looks are stored before the base class restores itself at the end, so anything the base
    // triggers there already finds the restored titles, images and colours. A key missing from the
    // archive leaves the current setting as it is.
    restoreStateTables(state);
    if (KFObject* mode = state->objectForKey("layoutMode")) {
        setLayoutMode(u32(mode->intValue()));
    }
    if (KFObject* localized = state->objectForKey("isLocalizationEnabled")) {
        setLocalizationEnabled(localized->boolValue());
    }
    KURadioControl::restoreState(state);
}

KFDictionary KUButton::stateDictionary() const {
    KFDictionary archive = KURadioControl::stateDictionary();
    writeStateTables(archive);
    archive.setIntForKey(s32(mLayoutMode), KFString("layoutMode"));
    archive.setBoolForKey(isLocalizationEnabled(), KFString("isLocalizationEnabled"));
    return archive;
}

KFString KUButton::className() const {
    return "KUButton";
}

// Performing the action. A target that closes its screen may free the button: it holds
// itself until the walk is over.

void KUButton::performButtonAction() {
    // An observer of this message may let go of the button before the targets are told. This
    // method takes no hold itself, so a caller has to keep the button alive across it, as keyDown
    // and touchEnded do.
    KFMessageDispatcher::sharedDispatcher()->postMessage(KFMessageButtonPerformAction, this);
    sendActionsForControlEvents(KUControlEventPerformAction);
}

void KUButton::keyDown(u32 keyCode, u32 modifierFlags) {
    // The action may close the screen that holds the button.
    KFRef<KUButton> hold(this);
    // The action key is used up here and does not reach the base class; other keys go on to it.
    if (isKeyForAction(keyCode, mAction)) {
        performButtonAction();
    } else {
        KURadioControl::keyDown(keyCode, modifierFlags);
    }
}

void KUButton::keyUp(u32 keyCode, u32 modifierFlags) {
    // The release of an action key is swallowed as well, so the base class does not see a key go
    // up whose press it was not given.
    if (!isKeyForAction(keyCode, mAction)) {
        KURadioControl::keyUp(keyCode, modifierFlags);
    }
}

void KUButton::touchEnded(KUTouch* touch) {
    KFRef<KUButton> hold(this);
    // The action runs before the base class ends the touch. The hold above is therefore needed for
    // the base call too, not only for the action.
    if (isTouchInside(touch, false) && touch->isPrimaryButton()) {
        performButtonAction();
    }
    KURadioControl::touchEnded(touch);
}

// Looks.

void KUButton::setForegroundColor(float r, float g, float b, float a) {
    // Tints both images, but unevenly in time: the next setState resets the background's tint to
    // white, while the foreground keeps this colour.
    KURadioControl::setForegroundColor(r, g, b, a);
    if (mBackgroundImageView) {
        mBackgroundImageView->setForegroundColor(r, g, b, a);
    }
    if (mForegroundImageView) {
        mForegroundImageView->setForegroundColor(r, g, b, a);
    }
}

void KUButton::setState(u32 state) {
    KURadioControl::setState(state);
    if (!mTitleLabel) {
        return; // still being built
    }
    KFString* shown = title(state);
    // A state without a title clears the label, so the text of the previous state does not stay on
    // screen.
    mTitleLabel->setText(shown ? *shown : KFString(""));
    mBackgroundImageView->setImage(backgroundImage(state));
    mForegroundImageView->setImage(foregroundImage(state));
    // Clears the dimming of the previous state. applyDimming only sets a tint and returns early in
    // several cases, so without this a button once disabled would stay half transparent.
    mBackgroundImageView->setForegroundColor(1, 1, 1, 1);
    // Labels that others added directly to the button are styled along with its own title; labels
    // nested deeper are not reached.
    const KFArray& views = subviews();
    for (u32 i = 0; i < views.count(); i++) {
        if (KULabel* label = dynamic_cast<KULabel*>(views.objectAtIndex(i))) {
            applyLabelStyle(label, state);
        }
    }
    applyDimming(state);
    // Title, font, image, padding and offset can all differ between states, so sizes and positions
    // have to be worked out again.
    setNeedsLayout();
}

void KUButton::applyLabelStyle(KULabel* label, u32 state) {
    // The button's own title gets the layout offset in layoutSubviews, and applying it here too
    // would shift it twice. Added labels are not placed there, so they get it as a transform,
    // which replaces any transform set on them before.
    if (!isInternalSubview(label)) {
        KFSize offset = layoutOffset(state);
        label->setTransform(matrixWithTranslation(offset.width, offset.height, 0));
    }
    KFColor text = titleColor(state);
    label->setTextColor(text.r, text.g, text.b, text.a);
    label->setFont(titleFont(state));
    KFColor shadow = shadowColor(state);
    label->setShadowColor(shadow.r, shadow.g, shadow.b, shadow.a);
    KFSize shadowShift = shadowOffset(state);
    label->setShadowOffset(shadowShift.width, shadowShift.height);
}

// A state without a background image of its own shows the Normal one, dimmed.
void KUButton::applyDimming(u32 state) {
    // A combined state is reduced to one flag, so that at most one of the dimmings below applies.
    u32 flag = lowestStateFlag(state);
    // Textures are compared by pointer. A state with a different image of its own is shown as
    // drawn, without a tint. For the Normal state the images are equal, but no branch below
    // matches and the white set by setState remains.
    if (backgroundImage(flag) != backgroundImage(KUControlStateNormal)) {
        return;
    }
    if (flag == KUControlStateSelected) {
        mBackgroundImageView->setForegroundColor(0.5f, 0.5f, 0.5f, 1);
    } else if (flag == KUControlStateHighlighted && !highlightsFocusedControls()) {
        mBackgroundImageView->setForegroundColor(0.75f, 0.75f, 0.75f, 1);
    } else if (flag == KUControlStateDisabled) {
        mBackgroundImageView->setForegroundColor(1, 1, 1, 0.5f);
    }
}

void KUButton::layoutSubviews() {
    // Calls KUView's layout by name, so a version in a class between KUView and this one would be
    // passed over.
    KUView::layoutSubviews();
    KFSize size = this->size();
    float W = size.width;
    float H = size.height;
    mBackgroundImageView->setOrigin(0, 0);
    mBackgroundImageView->setSize(W, H);
    // The image keeps its aspect and is never enlarged.
    KFSize image = mForegroundImageView->imageRect().size;
    float iw = image.width;
    float ih = image.height;
    // Width is fitted first, then height, each time scaling the other side by the same factor. An
    // image of 200 by 200 in a button of 100 by 50 becomes 100 by 100 and then 50 by 50. The
    // second step only shrinks, so the width still fits. The tests against 0 keep the divisions
    // from dividing by zero.
    if (iw > W && iw > 0) {
        ih *= W / iw;
        iw = W;
    }
    if (ih > H && ih > 0) {
        iw *= H / ih;
        ih = H;
    }
    u32 s = state();
    KFEdgeInsets pad = titlePadding(s);
    // The padding narrows the area for image and title together; the background above ignores it.
    float aw = W - pad.left - pad.right;
    float ah = H - pad.top - pad.bottom;
    bool horizontal = mLayoutMode == KUButtonLayoutImageLeft || mLayoutMode == KUButtonLayoutImageRight;
    bool vertical = mLayoutMode == KUButtonLayoutImageTop || mLayoutMode == KUButtonLayoutImageBottom;
    // The title gets what the image leaves along the axis they share. In the centre and fill modes
    // the two overlap, so the text may use the whole padded area.
    KFSize text = mTitleLabel->sizeThatFits(KFMakeSize(horizontal ? aw - iw : aw, vertical ? ah - ih : ah));
    float tw = text.width;
    float th = text.height;
    // The content box around image and title adds their sizes along the shared axis and takes the
    // larger one across it.
    float cw = horizontal ? iw + tw : std::max(iw, tw);
    float ch = vertical ? ih + th : std::max(ih, th);
    KFPoint factors = contentModeFactors(contentMode());
    // With a 200 by 60 button, 10 of padding left and right, a 40 by 40 image on the left, an 80
    // by 20 title and centred content, aw is 180 and cw 120, so x0 = 10 + 0.5 * 60 = 40 and y0 =
    // 10. The image lands at (40, 10) and the title at (80, 20). Content larger than the area
    // gives a negative share and sticks out.
    float x0 = pad.left + factors.x * (aw - cw);
    float y0 = pad.top + factors.y * (ah - ch);
    KFPoint imageAt;
    KFPoint titleAt;
    switch (mLayoutMode) {
    case KUButtonLayoutImageRight:
        titleAt = KFMakePoint(x0, y0 + (ch - th) / 2);
        imageAt = KFMakePoint(x0 + tw, y0 + (ch - ih) / 2);
        break;
    case KUButtonLayoutImageTop:
        imageAt = KFMakePoint(x0 + (cw - iw) / 2, y0);
        titleAt = KFMakePoint(x0 + (cw - tw) / 2, y0 + ih);
        break;
    case KUButtonLayoutImageBottom:
        titleAt = KFMakePoint(x0 + (cw - tw) / 2, y0);
        imageAt = KFMakePoint(x0 + (cw - iw) / 2, y0 + th);
        break;
    case KUButtonLayoutImageCenter:
    case KUButtonLayoutImageFill:
        imageAt = KFMakePoint(x0 + (cw - iw) / 2, y0 + (ch - ih) / 2);
        titleAt = KFMakePoint(x0 + (cw - tw) / 2, y0 + (ch - th) / 2);
        break;
    default: // unknown modes lay out as the first
        imageAt = KFMakePoint(x0, y0 + (ch - ih) / 2);
        titleAt = KFMakePoint(x0 + iw, y0 + (ch - th) / 2);
        break;
    }
    // Stretches the image over the whole button, past padding and aspect. This comes after the
    // switch because the title was placed using the unstretched image size.
    if (mLayoutMode == KUButtonLayoutImageFill) {
        imageAt = KFMakePoint(0, 0);
        iw = W;
        ih = H;
    }
    // The state's offset moves image and title by the same amount and leaves the background where
    // it is, which can make the content sink when pressed.
    KFSize offset = layoutOffset(s);
    mForegroundImageView->setOrigin(imageAt.x + offset.width, imageAt.y + offset.height);
    mForegroundImageView->setSize(iw, ih);
    mTitleLabel->setOrigin(titleAt.x + offset.width, titleAt.y + offset.height);
    mTitleLabel->setSize(tw, th);
}

// Hit testing: the button or nothing.

KUView* KUButton::hitTestWithOptions(const KFPoint* point, bool includeInputDisabled, bool includeHidden, bool) {
    // Subviews are not asked at all, so touches on the title, the images or added views go to the
    // button itself.
    if (!point || (!includeInputDisabled && !isUserInputEnabled())) {
        return nullptr;
    }
    // The same alpha test as every view: a float 0.1 is just above the double 0.1.
    if (!includeHidden && (!(double(alpha()) > 0.1) || isHidden())) {
        return nullptr;
    }
    return pointInside(point->x, point->y) ? this : nullptr;
}

KUView* KUButton::hitTest(KFPoint point, bool includeInputDisabled, bool includeHidden) {
    return hitTestWithOptions(&point, includeInputDisabled, includeHidden, false);
}

bool KUButton::isInternalSubview(const KUView* view) const {
    // The null test matters while the parts are still null: without it a null view would count as
    // one of them.
    return view && (view == mTitleLabel || view == mBackgroundImageView || view == mForegroundImageView);
}

// Selection and radio groups.

void KUButton::setSelected(bool selected) {
    // Changing the selection may run code that releases the button, and the radio call below still
    // needs it.
    KFRef<KUButton> hold(this);
    KURadioControl::setSelected(selected);
    setRadioSelected(selected);
}

void KUButton::radioDidSelect() {
    // Goes to the base setter rather than this class's own, which would call setRadioSelected
    // again from within the group's notification.
    KURadioControl::setSelected(true);
}

void KUButton::radioDidDeselect() {
    KURadioControl::setSelected(false);
}

// Parts and plain settings.

KULabel* KUButton::titleLabel() const {
    return mTitleLabel;
}

KUImageView* KUButton::backgroundImageView() const {
    return mBackgroundImageView;
}

KUImageView* KUButton::foregroundImageView() const {
    return mForegroundImageView;
}

void KUButton::setBackgroundImageColor(KFColor color) {
    // Lasts until the next setState, which puts the background's tint back to white or a dimmed
    // value.
    mBackgroundImageView->setForegroundColor(color.r, color.g, color.b, color.a);
}

KFColor KUButton::backgroundImageColor() const {
    return mBackgroundImageView->foregroundColor();
}

void KUButton::setForegroundImageColor(KFColor color) {
    // Unlike the background's tint, this one survives state changes; setForegroundColor on the
    // button replaces it.
    mForegroundImageView->setForegroundColor(color.r, color.g, color.b, color.a);
}

KFColor KUButton::foregroundImageColor() const {
    return mForegroundImageView->foregroundColor();
}

void KUButton::setLocalizationEnabled(bool enabled) {
    if (mTitleLabel) {
        mTitleLabel->setLocalizationEnabled(enabled);
    }
}

bool KUButton::isLocalizationEnabled() const {
    // Before the label exists the answer is true, the value commonInit gives it.
    return mTitleLabel ? mTitleLabel->isLocalizationEnabled() : true;
}

void KUButton::setAction(const KFString& action) {
    mAction = KFString(action);
}

KFString KUButton::action() const {
    return KFString(mAction);
}

void KUButton::setLayoutMode(u32 mode) {
    mLayoutMode = mode;
    setNeedsLayout();
}

u32 KUButton::layoutMode() const {
    return mLayoutMode;
}

// Per-state looks. The getters check the stored type: an interface file may put anything
// under a key.

void KUButton::setBackgroundImage(KGTexture* image, u32 state) {
    setValueForState(image, kBackgroundImage, state);
}

KGTexture* KUButton::backgroundImage(u32 state) const {
    return objectOfClass<KGTexture>(valueForState(kBackgroundImage, state, true, nullptr));
}

void KUButton::setForegroundImage(KGTexture* image, u32 state) {
    setValueForState(image, kForegroundImage, state);
}

KGTexture* KUButton::foregroundImage(u32 state) const {
    return objectOfClass<KGTexture>(valueForState(kForegroundImage, state, true, nullptr));
}

void KUButton::setTitle(const KFString& title, u32 state) {
    // A null string is passed on as no value, which is different from storing an empty title. The
    // reference made here is released when `stored` goes out of scope.
    auto stored = KFRef<KFString>::adopt(title.isNull() ? nullptr : new KFString(title));
    setValueForState(stored, kTitle, state);
}

void KUButton::setTitle(KFString* title, u32 state) {
    setValueForState(title, kTitle, state);
}

KFString* KUButton::title(u32 state) const {
    KFObject* value = valueForState(kTitle, state, true, nullptr);
    return value && value->objectType() == KFObjectTypeString ? static_cast<KFString*>(value) : nullptr;
}

void KUButton::setTitleColor(KFColor color, u32 state) {
    setColorForState(color, kTitleColor, state);
}

KFColor KUButton::titleColor(u32 state) const {
    return colorForState(kTitleColor, state, KFMakeColor(1, 1, 1, 1));
}

void KUButton::setTitleFont(KGFont* font, u32 state) {
    setValueForState(font, kTitleFont, state);
}

KGFont* KUButton::titleFont(u32 state) const {
    KGFont* font = objectOfClass<KGFont>(valueForState(kTitleFont, state, true, nullptr));
    // Falls back to the default font when nothing is stored or the stored value is not a font, so
    // the label styling needs no case for a missing one.
    return font ? font : KGFont::defaultFont();
}

void KUButton::setTitlePadding(KFEdgeInsets padding, u32 state) {
    setEdgeInsetsForState(padding, kTitlePadding, state);
}

KFEdgeInsets KUButton::titlePadding(u32 state) const {
    return edgeInsetsForState(kTitlePadding, state, KFMakeEdgeInsets(0, 0, 0, 0));
}

void KUButton::setShadowColor(KFColor color, u32 state) {
    setColorForState(color, kShadowColor, state);
}

KFColor KUButton::shadowColor(u32 state) const {
    // The default is fully transparent, so no shadow shows until a colour is set.
    return colorForState(kShadowColor, state, KFMakeColor(0, 0, 0, 0));
}

void KUButton::setShadowOffset(KFSize offset, u32 state) {
    setSizeForState(offset, kShadowOffset, state);
}

KFSize KUButton::shadowOffset(u32 state) const {
    return sizeForState(kShadowOffset, state, KFMakeSize(0, 0));
}

void KUButton::setLayoutOffset(KFSize offset, u32 state) {
    setSizeForState(offset, kLayoutOffset, state);
}

KFSize KUButton::layoutOffset(u32 state) const {
    return sizeForState(kLayoutOffset, state, KFMakeSize(0, 0));
}


// The archive tables: one dictionary per property from state name to value.

namespace {
// The kind selects how a value is converted in both directions; a new kind needs a case in
// restoreStateTables and in writeStateTables.
enum TableKind { kImageTable, kPlainTable, kColorTable, kFontTable, kOffsetTable };

struct StateTable {
    const char* archiveKey;
    const char* propertyKey;
    TableKind kind;
};

// Each row is both read and written, so a property of an existing kind needs only a row here. Keep
// the array size equal to the number of rows: a larger one would leave rows with null keys.
const StateTable kStateTables[9] = {
    {"stateBackgroundImages", kBackgroundImage, kImageTable},
    {"stateForegroundImages", kForegroundImage, kImageTable},
    {"stateTitles", kTitle, kPlainTable},
    {"stateTitleColors", kTitleColor, kColorTable},
    {"stateTitleFonts", kTitleFont, kFontTable},
    {"stateTitlePadding", kTitlePadding, kPlainTable},
    {"stateShadowColors", kShadowColor, kColorTable},
    {"stateShadowOffsets", kShadowOffset, kOffsetTable},
    {"stateLayoutOffsets", kLayoutOffset, kOffsetTable},
};

// The six single states the writer covers, in order.
const u32 kArchivedStates[6] = {0, 1, 2, 4, 8, 16};

KFDictionary* asDictionary(KFObject* value) {
    return value && value->objectType() == KFObjectTypeDictionary ? static_cast<KFDictionary*>(value) : nullptr;
}

// Needs both parts and a name that is a string; otherwise there is no font, and callers skip the
// entry.
KGFont* fontFromEntry(KFObject* name, KFObject* size) {
    if (!name || !size || name->objectType() != KFObjectTypeString) {
        return nullptr;
    }
    return KGFont::fontNamed(*static_cast<KFString*>(name), size->floatValue());
}

// The writer marks a missing colour with all four components at -1: that reads as no colour.
bool isNoColorMark(KFDictionary* dictionary) {
    // Comparing floats exactly works here because -1 has an exact float form. A colour with only
    // some components at -1 counts as a real colour.
    KFColor c = colorFromDictionary(dictionary);
    return c.r == -1.0f && c.g == -1.0f && c.b == -1.0f && c.a == -1.0f;
}

// Offsets are written as points ("x", "y"); older files may hold sizes ("width", "height").
// Either way the control stores the size form the getters read. A new object (caller owns).
KFDictionary* offsetFromEntry(KFDictionary* entry) {
    // One of the two size keys is enough to read the entry as a size. Both {"x": 2, "y": 3} and
    // {"width": 2, "height": 3} come out as a size of 2 by 3.
    bool isSize = entry->objectForKey("width") || entry->objectForKey("height");
    KFSize size = isSize ? sizeFromDictionary(entry) : KFMakeSize(pointFromDictionary(entry).x, pointFromDictionary(entry).y);
    return dictionaryWithSize(size);
}
} // namespace

void KUButton::restoreStateTables(KFDictionary* archive) {
    if (!archive) {
        return;
    }
    for (const StateTable& table : kStateTables) {
        // A table that is missing or not a dictionary is skipped, and the values already set for
        // that property stay.
        KFDictionary* entries = asDictionary(archive->objectForKey(table.archiveKey));
        if (!entries) {
            continue;
        }
        KFArray keys = entries->allKeys();
        for (u32 i = 0; i < keys.count(); i++) {
            KFObject* value = entries->objectForKey(keys.objectAtIndex(i));
            u32 flag = stateFromName(keys.objectAtIndex(i)->description());
            switch (table.kind) {
            case kImageTable:
                // An empty name, or one for which no texture is found, stores nothing, so an image
                // already set for that state is not cleared.
                if (value && value->objectType() == KFObjectTypeString && static_cast<KFString*>(value)->length() > 0) {
                    if (KGTexture* texture = KGTexture::textureNamed(*static_cast<KFString*>(value))) {
                        setValueForState(texture, table.propertyKey, flag);
                    }
                }
                break;
            case kFontTable:
                if (KFDictionary* font = asDictionary(value)) {
                    if (KGFont* made = fontFromEntry(font->objectForKey("font"), font->objectForKey("fontSize"))) {
                        setValueForState(made, table.propertyKey, flag);
                    }
                }
                break;
            case kColorTable:
                if (KFDictionary* color = asDictionary(value)) {
                    // Skipping the mark leaves the state without a colour of its own instead of
                    // storing a colour of negative components.
                    if (!isNoColorMark(color)) {
                        setValueForState(color, table.propertyKey, flag);
                    }
                }
                break;
            case kOffsetTable:
                if (KFDictionary* offset = asDictionary(value)) {
                    // offsetFromEntry returns a new object; adopting it releases that reference
                    // after the value has been handed over.
                    setValueForState(KFRef<KFDictionary>::adopt(offsetFromEntry(offset)), table.propertyKey,
                                     flag);
                }
                break;
            case kPlainTable:
                // Stored as found, whatever its type; title() checks the type when it reads the
                // value.
                setValueForState(value, table.propertyKey, flag);
                break;
            }
        }
    }
    // A font given at the top level of the archive is applied after the tables, so it wins over a
    // Normal entry in "stateTitleFonts".
    if (KGFont* font = fontFromEntry(archive->objectForKey("font"), archive->objectForKey("fontSize"))) {
        setTitleFont(font, KUControlStateNormal);
    }
}

namespace {
// Takes over the caller's reference and releases it once the dictionary has the value. Pass only
// newly made objects: a borrowed one would be released once too often.
void putOwned(KFDictionary* into, KFObject* value, const KFString& key) {
    into->setObjectForKey(KFRef<KFObject>::adopt(value), key);
}

// The caller owns the new entry, which is why it is handed to putOwned.
KFDictionary* fontEntry(KGFont* font) {
    KFDictionary* entry = new KFDictionary(2);
    entry->setStringForKey(font->name(), KFString("font"));
    entry->setFloatForKey(font->pointSize(), KFString("fontSize"));
    return entry;
}
} // namespace

void KUButton::writeStateTables(KFDictionary& archive) const {
    for (const StateTable& table : kStateTables) {
        auto entries = KFRef<KFDictionary>::adopt(new KFDictionary(6));
        for (u32 flag : kArchivedStates) {
            KFString name = stateKey(flag);
            // Asks for the state's own value, with false where the getters pass true, so that a
            // look borrowed from another state is not written as if it belonged to this one.
            KFObject* value = valueForState(table.propertyKey, flag, false, nullptr);
            switch (table.kind) {
            case kImageTable: {
                KGTexture* texture = objectOfClass<KGTexture>(value);
                entries->setStringForKey(texture ? texture->name() : KFString(""), name);
                break;
            }
            case kFontTable: {
                KGFont* font = objectOfClass<KGFont>(value);
                putOwned(entries, fontEntry(font ? font : KGFont::defaultFont()), name);
                break;
            }
            case kColorTable:
                if (KFDictionary* color = asDictionary(value)) {
                    entries->setObjectForKey(color, name);
                } else {
                    // Writes the mark that isNoColorMark recognises on reading, so a missing
                    // colour comes back as missing.
                    putOwned(entries, dictionaryWithColor(KFMakeColor(-1, -1, -1, -1)), name);
                }
                break;
            case kOffsetTable:
                // Offsets are held as sizes but written as points, and offsetFromEntry turns them
                // back. This is the one kind that writes nothing for a state without a value; the
                // others write an entry for each of the six states.
                if (KFDictionary* offset = asDictionary(value)) {
                    KFSize size = sizeFromDictionary(offset);
                    putOwned(entries, dictionaryWithPoint(KFMakePoint(size.width, size.height)), name);
                }
                break;
            case kPlainTable:
                if (value) {
                    entries->setObjectForKey(value, name);
                } else if (table.propertyKey == kTitlePadding) {
                    // The test above compares pointers, not text, and works because the table row
                    // holds this very constant. Missing padding is written as zero insets, keeping
                    // the entry a dictionary of the same form as a set one.
                    putOwned(entries, dictionaryWithEdgeInsets(KFMakeEdgeInsets(0, 0, 0, 0)), name);
                } else {
                    entries->setStringForKey(KFString(""), name);
                }
                break;
            }
        }
        // The table is written even when it has no entries, as can happen with the offsets.
        archive.setObjectForKey(entries, KFString(table.archiveKey));
    }
}

KUButton::~KUButton() {}
