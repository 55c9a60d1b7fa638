/*
 * Renders a string into textures and draws them as the label's images. A setter that goes through
 * discardAndRedisplay drops the rendering, and the next displayRect makes it again: the whole text
 * from the glyph atlas or, with a letter duration, only the pending letters, into a pixel buffer
 * kept between displays. update turns due letters into pending ones and a display turns pending
 * into rendered, so the two counts together tell how far the reveal has come. Text, shadow and
 * tint colours are applied in drawImagesWithColor, not in the textures.
 */
#include "ui/KULabel.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFLocale.h"
#include "foundation/KFNumber.h"
#include "foundation/KFSize.h"
#include "graphics/KGFont.h"
#include "graphics/KGFontLayout.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"

namespace {
// The largest layout box and reveal buffer side, in points and pixels.
const float kMaximumBox = 2048.0f;
const u32 kRGBA8888 = 8;

// The starting tint is opaque white, which multiplies by one and so changes nothing until a colour
// is set.
struct LabelTint {
    KFColor color = KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f);
    bool onlyWhite = false;
};

LabelTint& tint() {
    static LabelTint shared;
    return shared;
}

// Takes over the caller's reference: pass a newly made object and do not release it afterwards.
void setOwnedObject(KFDictionary& dictionary, KFObject* object, const char* key) {
    dictionary.setObjectForKey(KFRef<KFObject>::adopt(object), KFString(key));
}

bool sameColor(const KFColor& color, float r, float g, float b, float a) {
    return color.r == r && color.g == g && color.b == b && color.a == a;
}

// Alpha is not looked at, so a half transparent white counts as white too.
bool isWhite(const KFColor& color) {
    return color.r >= 0.99f && color.g >= 0.99f && color.b >= 0.99f;
}

// Component by component, the second colour premultiplied by its alpha first, as the device
// takes its colours.
KFColor tinted(const KFColor& color, const KFColor& by) {
    // With (1, 1, 1, 0.5) as the second colour, opaque white becomes (0.5, 0.5, 0.5, 0.5).
    return KFMakeColor(color.r * by.r * by.a, color.g * by.g * by.a, color.b * by.b * by.a, color.a * by.a);
}

// The smallest power of two not below the side (and not below 8).
u32 bufferSide(float side) {
    u32 result = 8;
    // A side of 100 goes through 8, 16, 32 and 64 and stops at 128; a side of exactly 128 stays
    // 128.
    while (float(result) < side) {
        result *= 2;
    }
    return result;
}

void discardTexture(KFRef<KGTexture>& texture) {
    if (texture) {
        // Must come before the reset, while the reference still leads to the texture.
        texture->removeFromCache();
        texture.reset();
    }
}
} // namespace

KULabel::KULabel() {
    initializeLabel();
}

KULabel::KULabel(float x, float y, float width, float height) : KUView(x, y, width, height) {
    initializeLabel();
}

KULabel::KULabel(KFDictionary* dictionary) {
    // Defaults come first: the setters that restoreState calls compare with the present values and
    // may free the pixel buffer, so the fields must hold something valid by then.
    initializeLabel();
    if (dictionary) {
        restoreState(dictionary);
    }
}

void KULabel::initializeLabel() {
    mShadowTexture = nullptr;
    mTextTexture = nullptr;
    mText = KFString("");
    mDisplayedText = KFString("");
    mFont = KGFont::defaultFont();
    mTextAlignment = KGFontLayoutAlignLeft | KGFontLayoutAlignMiddle;
    mFontLayout = nullptr;
    mTextColor = KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f);
    mShadowColor = KFMakeColor(0.0f, 0.0f, 0.0f, 0.0f);
    mShadowOffset = KFMakeSize(0.0f, 0.0f);
    mTextFrame = KFRect();
    mLetterDuration = 0.0f;
    mLetterTimer = 0.0f;
    mRenderedCount = 0;
    mPendingCount = 0;
    // A plain pointer: without the null the first freePixelBuffer would free an arbitrary address.
    mPixelBuffer = nullptr;
    mBufferWidth = 0;
    mBufferHeight = 0;
    mOverflowMode = KULabelOverflowNone;
    mLocalizationEnabled = true;
    setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
    setForegroundColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// Copies by way of the archived state, so the new label has nothing rendered yet and a reveal in
// it starts at the first letter.
KFObject* KULabel::copy() const {
    KFDictionary state = stateDictionary();
    return new KULabel(&state);
}

KFString KULabel::className() const {
    return "KULabel";
}

// Archiving.

void KULabel::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    KUView::restoreState(state);
    KFObject* fontName = state->objectForKey("font");
    KFObject* fontSize = state->objectForKey("fontSize");
    // Name and size are needed together; with one of them missing the present font stays. The
    // other keys below likewise leave their property alone when absent, so a partial dictionary
    // changes only what it names.
    if (fontName && fontName->objectType() == KFObjectTypeString && fontSize) {
        setFont(KGFont::fontNamed(*static_cast<KFString*>(fontName), fontSize->floatValue()));
    }
    KFObject* text = state->objectForKey("text");
    if (text && text->objectType() == KFObjectTypeString) {
        setText(*static_cast<KFString*>(text));
    }
    if (KFDictionary* color = dictionaryValueForKey(state, "textColor")) {
        KFColor c = colorFromDictionary(color);
        setTextColor(c.r, c.g, c.b, c.a);
    }
    if (KFDictionary* color = dictionaryValueForKey(state, "shadowColor")) {
        KFColor c = colorFromDictionary(color);
        setShadowColor(c.r, c.g, c.b, c.a);
    }
    if (KFDictionary* offset = dictionaryValueForKey(state, "shadowOffset")) {
        KFSize o = sizeFromDictionary(offset);
        setShadowOffset(o.width, o.height);
    }
    if (KFObject* alignment = state->objectForKey("textAlignment")) {
        setTextAlignment(alignment->unsignedIntValue());
    }
    if (KFObject* duration = state->objectForKey("letterDuration")) {
        setLetterDuration(duration->floatValue());
    }
    if (KFObject* overflow = state->objectForKey("overflowMode")) {
        setOverflowMode(overflow->unsignedIntValue());
    }
    if (KFObject* localized = state->objectForKey("isLocalizationEnabled")) {
        setLocalizationEnabled(localized->boolValue());
    }
}

KFDictionary KULabel::stateDictionary() const {
    KFDictionary state = KUView::stateDictionary();
    if (mFont) {
        state.setStringForKey(mFont->name(), "font");
        state.setFloatForKey(mFont->pointSize(), "fontSize");
    }
    // The source text rather than the displayed one, so that a restored label looks up its
    // localization again.
    state.setStringForKey(mText, "text");
    setOwnedObject(state, dictionaryWithColor(mTextColor), "textColor");
    setOwnedObject(state, dictionaryWithColor(mShadowColor), "shadowColor");
    setOwnedObject(state, dictionaryWithSize(mShadowOffset), "shadowOffset");
    setOwnedObject(state, new KFNumber((unsigned int)mTextAlignment), "textAlignment");
    state.setFloatForKey(mLetterDuration, "letterDuration");
    state.setIntForKey(int(mOverflowMode), "overflowMode");
    state.setBoolForKey(mLocalizationEnabled, "isLocalizationEnabled");
    return state;
}

// Properties. Each change that alters the picture drops the rendering and asks for display.

// The kept font layout describes the old text: dropped at once, so that a caret placed before
// the next display measures the new one.
void KULabel::dropFontLayout() {
    if (mFontLayout) {
        mFontLayout.reset();
    }
}

// The displayed text must be up to date before this call, since resetTextRendering takes the count
// of pending letters from it.
void KULabel::discardAndRedisplay() {
    dropFontLayout();
    resetTextRendering();
    setNeedsDisplay();
}

void KULabel::updateDisplayedText() {
    mDisplayedText = mLocalizationEnabled ? localizedString(mText) : KFString(mText);
    // Keeps mDisplayedText from ever staying null, as its length is read all through the
    // rendering.
    if (mDisplayedText.isNull()) {
        mDisplayedText = KFString("");
    }
}

void KULabel::setText(const KFString& text) {
    KFString value = text.isNull() ? KFString("") : text;
    // Compares source texts. Setting the same text again leaves a running reveal where it is.
    if (value.isEqualToString(mText)) {
        return;
    }
    mText = value;
    updateDisplayedText();
    discardAndRedisplay();
}

KFString KULabel::text() const {
    return KFString(mText);
}

void KULabel::setFont(KGFont* font) {
    if (font == mFont) {
        return;
    }
    // Only the pointer is kept, without a reference, so the font has to outlive its use by the
    // label.
    mFont = font;
    dropFontLayout();
    setNeedsDisplay();
}

KGFont* KULabel::font() const {
    return mFont;
}

void KULabel::setTextColor(float r, float g, float b, float a) {
    // An equal colour must not get through: discardAndRedisplay would send a running reveal back
    // to its first letter.
    if (!sameColor(mTextColor, r, g, b, a)) {
        mTextColor = KFMakeColor(r, g, b, a);
        discardAndRedisplay();
    }
}

KFColor KULabel::textColor() const {
    return mTextColor;
}

void KULabel::setShadowColor(float r, float g, float b, float a) {
    if (!sameColor(mShadowColor, r, g, b, a)) {
        mShadowColor = KFMakeColor(r, g, b, a);
        // The alpha also decides whether there is a shadow at all, so a new colour can add or
        // remove the second texture.
        discardAndRedisplay();
    }
}

KFColor KULabel::shadowColor() const {
    return mShadowColor;
}

void KULabel::setShadowOffset(float x, float y) {
    if (x != mShadowOffset.width || y != mShadowOffset.height) {
        mShadowOffset = KFMakeSize(x, y);
        discardAndRedisplay();
    }
}

KFSize KULabel::shadowOffset() const {
    return mShadowOffset;
}

void KULabel::setTextAlignment(u32 alignment) {
    mTextAlignment = alignment;
    discardAndRedisplay();
}

u32 KULabel::textAlignment() const {
    return mTextAlignment;
}

void KULabel::setOverflowMode(u32 mode) {
    if (mode != mOverflowMode) {
        mOverflowMode = mode;
        discardAndRedisplay();
    }
}

u32 KULabel::overflowMode() const {
    return mOverflowMode;
}

// There is no comparison with the old value: even the same duration starts the reveal again from
// the first letter. setTextAlignment behaves alike.
void KULabel::setLetterDuration(float seconds) {
    mLetterDuration = seconds;
    discardAndRedisplay();
}

float KULabel::letterDuration() const {
    return mLetterDuration;
}

void KULabel::setLocalizationEnabled(bool enabled) {
    mLocalizationEnabled = enabled;
    updateDisplayedText();
}

bool KULabel::isLocalizationEnabled() const {
    return mLocalizationEnabled;
}

// A shadow without an offset would lie exactly beneath the text, so no texture is made for it.
bool KULabel::hasShadow() const {
    return mShadowColor.a > 0.0f && (mShadowOffset.width != 0.0f || mShadowOffset.height != 0.0f);
}

bool KULabel::isRevealComplete() const {
    // Counts rendered letters, not pending ones, so the reveal is complete only after the display
    // that draws the last letter. A duration that is not above zero counts as complete at once.
    return !(mLetterDuration > 0.0f) || mRenderedCount >= mDisplayedText.length();
}

KFRange KULabel::revealedRange() const {
    // With 3 letters rendered and 2 pending the range is 0 to 5.
    return KFMakeRange(0, mRenderedCount + mPendingCount);
}

KFRect KULabel::textFrame() const {
    return mTextFrame;
}

KFSize KULabel::revealBufferSize() const {
    return mPixelBuffer ? KFMakeSize(float(mBufferWidth), float(mBufferHeight)) : KFMakeSize(0.0f, 0.0f);
}

// Built when first asked for and owned by the label. The next change of text or display drops it,
// so callers should ask again rather than keep the pointer.
KGFontLayout* KULabel::fontLayout() {
    if (!mFontLayout && mFont) {
        mFontLayout = KFRef<KGFontLayout>::adopt(new KGFontLayout(mFont, mDisplayedText));
        // The origin comes from the last placeTextFrame, which is why displayRect drops the layout
        // before it places the text anew.
        mFontLayout->setOrigin(mTextFrame.origin);
        mFontLayout->setSize(size());
        mFontLayout->setAlignment(mTextAlignment);
        mFontLayout->setRange(KFMakeRange(0, mDisplayedText.length()));
        mFontLayout->setTruncates(mOverflowMode == KULabelOverflowTruncate);
    }
    return mFontLayout;
}

void KULabel::setTintColor(float r, float g, float b, float a) {
    // No label has to render again for this, since the tint is read afresh at each drawing.
    tint().color = KFMakeColor(r, g, b, a);
}

void KULabel::setTintsOnlyWhiteLabels(bool onlyWhite) {
    tint().onlyWhite = onlyWhite;
}

// Sizing.

void KULabel::setSize(float width, float height) {
    // Read before the base class stores the new size; afterwards the comparison would find no
    // difference and the text would not be rendered again.
    KFSize old = size();
    KUView::setSize(width, height);
    if (old.width != width || old.height != height) {
        discardAndRedisplay();
    }
}

KFSize KULabel::sizeThatFits(KFSize maximum) const {
    if (mDisplayedText.length() == 0) {
        return KFMakeSize(0.0f, 0.0f);
    }
    if (!mFont) {
        return maximum;
    }
    KFSize fits = mFont->sizeOfString(mDisplayedText, maximum, false);
    // Capped side by side, so the result stays within the maximum whatever the font measures.
    return KFMakeSize(std::fmin(fits.width, maximum.width), std::fmin(fits.height, maximum.height));
}

void KULabel::sizeToFit() {
    // The present width is the limit, so the label can become narrower but not wider: at 100
    // points wide, a text measuring 60 by 20 makes it 60 by 20.
    KFSize fits = sizeThatFits(KFMakeSize(size().width, kMaximumBox));
    setSize(fits.width, fits.height);
}

// Rendering.

void KULabel::freePixelBuffer() {
    // Freeing null does nothing, so this may be called at any time. The sides go to zero along
    // with the pointer, as revealBufferSize and the size check in renderRevealedLetters read them
    // together.
    std::free(mPixelBuffer);
    mPixelBuffer = nullptr;
    mBufferWidth = 0;
    mBufferHeight = 0;
}

void KULabel::dropRevealTextures() {
    // Each image is removed before its texture is discarded, because discarding empties the
    // reference that names the image.
    removeImage(mShadowTexture);
    discardTexture(mShadowTexture);
    removeImage(mTextTexture);
    discardTexture(mTextTexture);
}

// A reveal starting again keeps its buffer, cleared, and its textures and images, which show
// the cleared buffer from the next display on: a restarted page allocates nothing. Whatever
// else was drawn goes.
void KULabel::resetTextRendering() {
    if (mLetterDuration > 0.0f && mPixelBuffer) {
        // Four bytes a pixel: a buffer of 256 by 64 clears 65536 bytes. The cast comes first so
        // that the product is worked out in size_t.
        std::memset(mPixelBuffer, 0, size_t(mBufferWidth) * mBufferHeight * 4);
        // The new settings may have taken the shadow away, and its kept image would go on being
        // drawn.
        if (!hasShadow()) {
            removeImage(mShadowTexture);
            discardTexture(mShadowTexture);
        }
    } else {
        freePixelBuffer();
        dropRevealTextures();
    }
    mRenderedCount = 0;
    // A reveal starts with nothing pending and its timer at a full duration, so the first letter
    // waits too. Without a reveal the whole text is pending at once.
    mPendingCount = mLetterDuration > 0.0f ? 0 : mDisplayedText.length();
    mLetterTimer = mLetterDuration;
}

void KULabel::displayRect(KFRect) {
    dropFontLayout();
    KFSize own = size();
    // Written as "not above zero" so that a size that is not a number also ends here, with the old
    // images removed.
    if (!mFont || mDisplayedText.length() == 0 || !(own.width > 0.0f) || !(own.height > 0.0f)) {
        removeAllImages();
        return;
    }
    if (mLetterDuration > 0.0f) {
        if (!renderRevealedLetters()) {
            removeAllImages();
            return;
        }
    } else {
        // The whole text is added as new images, so the old ones have to go first. The reveal
        // above keeps its images from letter to letter instead.
        removeAllImages();
        renderWholeText(layoutBox());
    }
    // Comes last because the frame is worked out from the size of the texture just made.
    placeTextFrame();
}

// The label's box, at most 2048 on a side; in the shrinking mode grown by half at a time
// until the text fits, and then the size the text takes.
KFSize KULabel::layoutBox() {
    KFSize own = size();
    KFSize box = KFMakeSize(std::fmin(own.width, kMaximumBox), std::fmin(own.height, kMaximumBox));
    if (mOverflowMode != KULabelOverflowShrink) {
        return box;
    }
    const float unlimited = 4294967296.0f;
    // The widest single word sets the least width, so that each word has room on a line.
    KFArray words = mDisplayedText.componentsSeparatedByString(" ");
    for (u32 i = 0; i < words.count(); i++) {
        const KFString& word = *static_cast<KFString*>(words.objectAtIndex(i));
        box.width = std::fmax(box.width, mFont->sizeOfString(word, KFMakeSize(unlimited, unlimited), false).width);
    }
    KFSize measured = mFont->sizeOfString(mDisplayedText, KFMakeSize(box.width, unlimited), false);
    // A box of 100 by 20 whose text measures 50 high grows to 150 by 30; if the text then measures
    // 40 high it grows to 225 by 45, where the text fits. Past the largest side the loop gives up
    // and the last measure taken is returned.
    while (measured.height > box.height) {
        box.width *= 1.5f;
        if (box.width > kMaximumBox) {
            break;
        }
        box.height *= 1.5f;
        if (box.height > kMaximumBox) {
            break;
        }
        measured = mFont->sizeOfString(mDisplayedText, KFMakeSize(box.width, unlimited), false);
    }
    return measured;
}

// The pending letters are drawn into the kept buffer, which then becomes the pixels of the
// text texture (and of the shadow's, the same white pixels). The buffer's sides are powers of
// two, at most 2048; false when it cannot be had.
bool KULabel::renderRevealedLetters() {
    float s = float(KFEnvironment::sharedEnvironment()->contentScale());
    KFSize own = size();
    // From points to pixels: a label of 100 by 30 at scale 2 takes 200 by 60 pixels, in a buffer
    // of 256 by 64.
    float pw = std::fmin(own.width * s, kMaximumBox);
    float ph = std::fmin(own.height * s, kMaximumBox);
    u32 width = bufferSide(pw);
    u32 height = bufferSide(ph);
    // A changed scale need not change the buffer: 70 by 20 points need 128 by 32 at scale 1 and at
    // scale 1.5 alike. The texture's own scale is therefore compared as well.
    bool rescaled = mTextTexture && mTextTexture->scale() != s;
    if (mPixelBuffer && (width != mBufferWidth || height != mBufferHeight || rescaled)) {
        freePixelBuffer();
        dropRevealTextures();
    }
    if (!mPixelBuffer) {
        // Zeroed memory matters, since letters are drawn over what the buffer holds and the rest
        // of it goes into the texture as it is.
        mPixelBuffer = static_cast<u32*>(std::calloc(size_t(width) * height, 4));
        if (!mPixelBuffer) {
            return false;
        }
        mBufferWidth = width;
        mBufferHeight = height;
    }
    // Only the pending range is drawn, over the letters already in the buffer. The whole string is
    // passed along with it, so each batch is placed by the same text.
    mFont->drawString(mDisplayedText, mPixelBuffer, s32(width), s32(height), KFMakeRect(0.0f, 0.0f, pw, ph),
                      mTextAlignment, KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f), KFMakeRange(mRenderedCount, mPendingCount),
                      mOverflowMode == KULabelOverflowTruncate);
    if (hasShadow()) {
        revealTexture(mShadowTexture, s, pw, ph);
    }
    revealTexture(mTextTexture, s, pw, ph);
    showRevealTextures();
    // Moved over only after the upload: 3 rendered and 2 pending become 5 and 0, and the next
    // display starts at letter 5.
    mRenderedCount += mPendingCount;
    mPendingCount = 0;
    return true;
}

// The shadow's texture under the text's. Each letter's upload goes into the same textures, so
// the images shown already are kept: making them again would make their quads again.
void KULabel::showRevealTextures() {
    bool shadow = hasShadow() && mShadowTexture;
    KFArray* shown = images();
    u32 count = shown ? shown->count() : 0;
    // One image is expected without a shadow and two with one, the text last. Any other
    // arrangement is built again below.
    if (count == (shadow ? 2u : 1u) && shown->objectAtIndex(count - 1) == mTextTexture &&
        (!shadow || shown->objectAtIndex(0) == mShadowTexture)) {
        return;
    }
    removeAllImages();
    if (shadow) {
        addImage(mShadowTexture);
    }
    addImage(mTextTexture);
}

// A new texture shows the label's region of the buffer from its first letter on, as later
// uploads do, so that the text does not move when the second letter arrives.
void KULabel::revealTexture(KFRef<KGTexture>& texture, float scale, float width, float height) {
    if (!texture) {
        texture.resetAdopting(
            KGTexture::textureWithPixels(mPixelBuffer, float(mBufferWidth), float(mBufferHeight), scale));
    }
    // Uploads the label's own region, such as 200 by 60 pixels out of a buffer of 256 by 64.
    texture->setPixels(mPixelBuffer, mBufferWidth, mBufferHeight, kRGBA8888,
                       KFMakeRect(0.0f, 0.0f, width, height));
}

// The reveal's buffer goes with the textures it filled.
void KULabel::renderWholeText(KFSize box) {
    freePixelBuffer();
    bool truncates = mOverflowMode == KULabelOverflowTruncate;
    if (hasShadow()) {
        discardTexture(mShadowTexture);
        // Made from the same text, font and box as the text's texture, so that the two differ only
        // in the offset and colour given when they are drawn.
        mShadowTexture.resetAdopting(KGTexture::textureWithTextFromGlyphAtlas(
            mDisplayedText, mFont, mTextAlignment, truncates, box.width, box.height));
        addImage(mShadowTexture);
    }
    discardTexture(mTextTexture);
    mTextTexture.resetAdopting(KGTexture::textureWithTextFromGlyphAtlas(mDisplayedText, mFont, mTextAlignment,
                                                                        truncates, box.width, box.height));
    addImage(mTextTexture);
    // Whole text stays counted as pending, the same state resetTextRendering leaves, so
    // revealedRange still covers all of it.
    mRenderedCount = 0;
    mPendingCount = mDisplayedText.length();
}

// Aligned inside the label by whole points; in the shrinking mode scaled down to fit.
void KULabel::placeTextFrame() {
    if (!mTextTexture) {
        return;
    }
    KFSize own = size();
    KFSize drawn = mTextTexture->size();
    if (mOverflowMode == KULabelOverflowShrink && drawn.width > 0.0f && drawn.height > 0.0f) {
        // The smaller ratio keeps the proportions, and the cap of 1 keeps small text from being
        // enlarged. A text of 200 by 50 in a label of 100 by 40 gives 0.5 and 0.8, so it is drawn
        // at 100 by 25.
        float k = std::fmin(std::fmin(own.width / drawn.width, own.height / drawn.height), 1.0f);
        drawn = KFMakeSize(drawn.width * k, drawn.height * k);
    }
    float horizontal = float(mTextAlignment & 0xF);
    float vertical = float((mTextAlignment >> 4) & 0xF);
    // The alignment counts halves of the free space: with a label 100 wide and text 61 wide, 0
    // gives 0, 1 gives 19 (19.5 rounded down) and 2 gives 39.
    mTextFrame = KFMakeRect(std::floor(horizontal * (own.width - drawn.width) / 2),
                            std::floor(vertical * (own.height - drawn.height) / 2), drawn.width, drawn.height);
}

// Drawing.

bool KULabel::scalesContentOnResize() const {
    return false;
}

bool KULabel::usesImageFrames() const {
    return true;
}

KFRect KULabel::frameForImageAtIndex(u32 index) const {
    KFArray* shown = images();
    KFRect frame = mTextFrame;
    // The shadow is known by its texture, not by its index, because the text itself has index 0
    // when there is no shadow.
    if (shown && index < shown->count() && shown->objectAtIndex(index) == mShadowTexture) {
        frame.origin.x += mShadowOffset.width;
        frame.origin.y += mShadowOffset.height;
    }
    return frame;
}

void KULabel::drawImagesWithColor(const KFColor& color) {
    const LabelTint& shared = tint();
    KFColor base = color;
    // When only white labels take the tint, both the text colour and the foreground colour must be
    // white.
    if (!shared.onlyWhite || (isWhite(mTextColor) && isWhite(foregroundColor()))) {
        base = tinted(color, shared.color);
    }
    KFArray* shown = images();
    u32 count = shown ? shown->count() : 0;
    for (u32 i = 0; i < count; i++) {
        bool shadow = shown->objectAtIndex(i) == mShadowTexture;
        // Drawn in opaque white under a tint of (0.5, 0.5, 0.5, 1), red text comes out as (0.5, 0,
        // 0, 1).
        KFColor c = tinted(base, shadow ? mShadowColor : mTextColor);
        setPrimaryColor(c.r, c.g, c.b, c.a);
        drawImageAtIndex(i);
    }
}

// Stepping.

void KULabel::update(float elapsed) {
    bool lost = (mTextTexture && !mTextTexture->isLoaded()) || (mShadowTexture && !mShadowTexture->isLoaded());
    if (lost) {
        // Every letter drawn so far becomes pending again. The buffer goes first, so that the next
        // display draws them into a cleared one and not over themselves.
        freePixelBuffer();
        mPendingCount += mRenderedCount;
        mRenderedCount = 0;
        setNeedsDisplay();
    }
    KFSize own = size();
    // A label without area does not reveal: its timer stands still until it has a size.
    if (mLetterDuration > 0.0f && own.width * own.height != 0.0f) {
        revealDueLetters(elapsed);
    }
    KUView::update(elapsed);
}

// One letter per letter duration that has passed. The loop ends once every remaining letter is
// pending, however small the duration.
void KULabel::revealDueLetters(float elapsed) {
    u32 length = mDisplayedText.length();
    mLetterTimer -= elapsed;
    // With a duration of 0.5, a timer at 0.25 and 1.0 elapsed, the timer falls to -0.75; two
    // letters bring it back to 0.25, so the time left over counts towards the next letter.
    while (mLetterTimer < 0.0f) {
        if (mRenderedCount + mPendingCount >= length) {
            // Set to zero so that the timer does not sink further with each update after the last
            // letter.
            mLetterTimer = 0.0f;
            return;
        }
        mPendingCount++;
        mLetterTimer += mLetterDuration;
        setNeedsDisplay();
    }
}

KULabel::~KULabel() {
    // The buffer is plain allocated memory that no reference frees, and the textures must also
    // leave the cache, which dropping the references does not ask for.
    freePixelBuffer();
    discardTexture(mShadowTexture);
    discardTexture(mTextTexture);
}
