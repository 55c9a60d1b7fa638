#include "ui/KUImageView.h"

#include <cmath>

#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEdgeInsets.h"
#include "foundation/KFSize.h"
#include "graphics/KGTexture.h"

namespace {
void setOwnedObject(KFDictionary& dictionary, KFObject* object, const char* key) {
    dictionary.setObjectForKey(KFRef<KFObject>::adopt(object), KFString(key));
}

bool hasInsets(const KFEdgeInsets& insets) {
    return insets.left != 0.0f || insets.top != 0.0f || insets.right != 0.0f || insets.bottom != 0.0f;
}

// The image frame of a texture of tw × th inside a view of W × H for a content mode.
KFRect placeImage(u32 mode, float W, float H, float tw, float th) {
    switch (mode) {
    case KUContentModeAspectFit:
    case KUContentModeAspectFill: {
        float f = mode == KUContentModeAspectFit ? std::fmin(W / tw, H / th) : std::fmax(W / tw, H / th);
        return KFMakeRect((W - tw * f) / 2, (H - th * f) / 2, tw * f, th * f);
    }
    case KUContentModeCenter: return KFMakeRect((W - tw) / 2, (H - th) / 2, tw, th);
    case KUContentModeTop: return KFMakeRect((W - tw) / 2, 0, tw, th);
    case KUContentModeBottom: return KFMakeRect((W - tw) / 2, H - th, tw, th);
    case KUContentModeLeft: return KFMakeRect(0, (H - th) / 2, tw, th);
    case KUContentModeRight: return KFMakeRect(W - tw, (H - th) / 2, tw, th);
    case KUContentModeTopLeft: return KFMakeRect(0, 0, tw, th);
    case KUContentModeTopRight: return KFMakeRect(W - tw, 0, tw, th);
    case KUContentModeBottomLeft: return KFMakeRect(0, H - th, tw, th);
    case KUContentModeBottomRight: return KFMakeRect(W - tw, H - th, tw, th);
    default: return KFMakeRect(0, 0, W, H);
    }
}
} // namespace

KUImageView::KUImageView() {
    initializeImageView();
}

KUImageView::KUImageView(float x, float y, float width, float height) : KUView(x, y, width, height) {
    initializeImageView();
}

KUImageView::KUImageView(KGTexture* texture) {
    initializeImageView();
    setImage(texture);
    if (texture) {
        KFSize size = texture->size();
        setSize(size.width, size.height);
    }
}

KUImageView::KUImageView(KFDictionary* dictionary) {
    initializeImageView();
    if (!dictionary) {
        return;
    }
    restoreState(dictionary);
    KGTexture* texture = image();
    KFSize own = size();
    if (texture && own.width == 0.0f && own.height == 0.0f) {
        KFSize natural = texture->size();
        setSize(natural.width, natural.height);
    }
}

void KUImageView::initializeImageView() {
    mImageRect = KFMakeRect(0.0f, 0.0f, -1.0f, -1.0f);
    KFSize own = size();
    mImageFrame = KFMakeRect(0.0f, 0.0f, own.width, own.height);
    mAnimationCellSize = KFMakeSize(0.0f, 0.0f);
    mAnimationFrames = KFMakeRange(0, 0);
    mAnimationDuration = 0.0f;
    mAnimationRepeatCount = 0;
    mCurrentFrame = 0.0f;
    mRemainingRepeats = 0;
    mAnimatesWhenHidden = false;
    mFilteringEnabled = true;
    mAnimationDelegate = nullptr;
    mAnimationFinished = false;
}

KFObject* KUImageView::copy() const {
    KFDictionary state = stateDictionary();
    return new KUImageView(&state);
}

KFString KUImageView::className() const {
    return "KUImageView";
}

// Archiving. "resizeMode" and "resizeRegion" change the shared cached texture, so every view
// showing it follows.

void KUImageView::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    KUView::restoreState(state);
    KFObject* name = state->objectForKey("imageName");
    KGTexture* texture = nullptr;
    if (name && name->objectType() == KFObjectTypeString) {
        texture = KGTexture::textureNamed(*static_cast<KFString*>(name));
    }
    setImage(texture);
    if (texture) {
        if (KFObject* mode = state->objectForKey("resizeMode")) {
            texture->setResizeMode(mode->unsignedIntValue());
        }
        if (KFDictionary* region = dictionaryValueForKey(state, "resizeRegion")) {
            KFEdgeInsets insets = edgeInsetsFromDictionary(region);
            texture->setResizeRegion(insets.left, insets.top, insets.right, insets.bottom);
        }
    }
    if (KFDictionary* cell = dictionaryValueForKey(state, "animationCellSize")) {
        KFSize size = sizeFromDictionary(cell);
        setAnimationCellSize(size.width, size.height);
    }
    if (KFDictionary* frames = dictionaryValueForKey(state, "animationFrames")) {
        setAnimationFrames(rangeFromDictionary(frames));
    }
    if (KFObject* duration = state->objectForKey("animationDuration")) {
        setAnimationDuration(duration->floatValue());
    }
    if (KFObject* repeats = state->objectForKey("animationRepeatCount")) {
        setAnimationRepeatCount(repeats->intValue());
    }
}

KFDictionary KUImageView::stateDictionary() const {
    KFDictionary state = KUView::stateDictionary();
    KGTexture* texture = image();
    state.setStringForKey(texture ? texture->name() : KFString(""), "imageName");
    if (texture) {
        state.setIntForKey(int(texture->resizeMode()), "resizeMode");
        setOwnedObject(state, dictionaryWithEdgeInsets(texture->resizeRegion()), "resizeRegion");
    }
    setOwnedObject(state, dictionaryWithSize(mAnimationCellSize), "animationCellSize");
    setOwnedObject(state, dictionaryFromRange(mAnimationFrames), "animationFrames");
    state.setFloatForKey(mAnimationDuration, "animationDuration");
    state.setIntForKey(mAnimationRepeatCount, "animationRepeatCount");
    return state;
}

// Placing the image.

bool KUImageView::scalesContentOnResize() const {
    return false;
}

// The plain quad over the view serves an unplaced image shown whole; anything else needs the
// image frame and the texture rectangle.
bool KUImageView::usesImageFrames() const {
    KGTexture* texture = image();
    if (!texture) {
        return false;
    }
    if (contentMode() > KUContentModeScaleToFill || hasInsets(texture->resizeRegion())) {
        return true;
    }
    KFSize whole = texture->size();
    KFRect shown = imageRect();
    if (shown.size.width < whole.width || shown.origin.x > 0.0f || shown.origin.y > 0.0f) {
        return true;
    }
    return shown.size.height < whole.height;
}

KFRect KUImageView::frameForImageAtIndex(u32) const {
    return mImageFrame;
}

KFRect KUImageView::textureRectForImageAtIndex(u32) const {
    return textureRect();
}

void KUImageView::layoutSubviews() {
    KUView::layoutSubviews();
    KFSize own = size();
    mImageFrame = KFMakeRect(0.0f, 0.0f, own.width, own.height);
    KGTexture* texture = image();
    if (!texture) {
        return;
    }
    KFSize whole = texture->size();
    if (whole.width > 0.0f && whole.height > 0.0f) {
        mImageFrame = placeImage(contentMode(), own.width, own.height, whole.width, whole.height);
    }
}

// The picture is drawn over its frame, or over the whole view when it fills it, in the
// foreground colour: hiding what lies under it takes every pixel of the picture opaque.
bool KUImageView::imagesHideRect(const KFRect& rect) const {
    KGTexture* texture = image();
    if (!texture || !texture->isOpaque() || shaderForImage(texture) || foregroundColor().a < 1.0f) {
        return false;
    }
    KFSize own = size();
    KFRect drawn = usesImageFrames() ? mImageFrame : KFMakeRect(0.0f, 0.0f, std::floor(own.width), std::floor(own.height));
    return rectContainsRect(drawn, rect);
}

void KUImageView::draw() {
    KFArray* shown = images();
    if (mFilteringEnabled || !shown) {
        KUView::draw();
        return;
    }
    // One bit per image, so that a frame allocates nothing.
    u64 filters = 0;
    u32 count = shown->count() < 64 ? shown->count() : 64;
    for (u32 i = 0; i < count; i++) {
        KGTexture* texture = static_cast<KGTexture*>(shown->objectAtIndex(i));
        filters |= u64(texture->filter()) << i;
        texture->setFilter(false);
    }
    KUView::draw();
    for (u32 i = 0; i < count && i < shown->count(); i++) {
        static_cast<KGTexture*>(shown->objectAtIndex(i))->setFilter((filters >> i) & 1);
    }
}

// The image and the part shown.

void KUImageView::setImage(KGTexture* texture) {
    if (texture == image()) {
        return;
    }
    removeAllImages();
    if (texture) {
        addImage(texture);
    }
    setNeedsLayout();
}

KGTexture* KUImageView::image() const {
    KFArray* shown = images();
    return shown && shown->count() > 0 ? static_cast<KGTexture*>(shown->lastObject()) : nullptr;
}

void KUImageView::setImageRect(float x, float y, float width, float height) {
    mImageRect = KFMakeRect(x, y, width, height);
    setNeedsGeometryUpdate();
}

KFRect KUImageView::imageRect() const {
    if (mImageRect.size.width != -1.0f && mImageRect.size.height != -1.0f) {
        return mImageRect;
    }
    KGTexture* texture = image();
    if (!texture) {
        return KFMakeRect(mImageRect.origin.x, mImageRect.origin.y, 0.0f, 0.0f);
    }
    KFSize whole = texture->size();
    // Measured, not loaded: a picture the budget unloaded keeps its size until it is drawn.
    if (!texture->isMeasured()) {
        return mImageRect;
    }
    float cellWidth = mAnimationCellSize.width;
    float cellHeight = mAnimationCellSize.height;
    if (!(cellWidth > 0.0f) || !(cellHeight > 0.0f)) {
        return KFMakeRect(mImageRect.origin.x, mImageRect.origin.y, whole.width, whole.height);
    }
    // Cells run left to right, then top to bottom; a sheet narrower than a cell has one column.
    float across = std::floor(whole.width / cellWidth);
    u32 columns = across >= 1.0f && across < 4294967296.0f ? u32(across) : 1;
    u32 index = mCurrentFrame > 0.0f && mCurrentFrame < 4294967296.0f ? u32(mCurrentFrame) : 0;
    u32 row = index / columns;
    u32 column = index - row * columns;
    return texture->pointInSourceImage(
        KFMakeRect(float(column) * cellWidth, float(row) * cellHeight, cellWidth, cellHeight));
}

KFRect KUImageView::textureRect() const {
    return imageRect();
}

void KUImageView::setFilteringEnabled(bool enabled) {
    mFilteringEnabled = enabled;
}

// The frame animation.

void KUImageView::setAnimationCellSize(float width, float height) {
    mAnimationCellSize = KFMakeSize(width, height);
    rewindAnimation();
}

KFSize KUImageView::animationCellSize() const {
    return mAnimationCellSize;
}

void KUImageView::setAnimationFrames(KFRange frames) {
    mAnimationFrames = frames;
    rewindAnimation();
}

KFRange KUImageView::animationFrames() const {
    return mAnimationFrames;
}

void KUImageView::setAnimationDuration(float seconds) {
    mAnimationDuration = seconds;
}

float KUImageView::animationDuration() const {
    return mAnimationDuration;
}

void KUImageView::setAnimationRepeatCount(s32 count) {
    mAnimationRepeatCount = count;
    mRemainingRepeats = count;
    mAnimationFinished = false;
}

s32 KUImageView::animationRepeatCount() const {
    return mAnimationRepeatCount;
}

void KUImageView::setAnimatesWhenHidden(bool animates) {
    mAnimatesWhenHidden = animates;
}

bool KUImageView::animatesWhenHidden() const {
    return mAnimatesWhenHidden;
}

void KUImageView::setAnimationDelegate(KUImageViewAnimationDelegate* delegate) {
    mAnimationDelegate = delegate;
}

void KUImageView::rewindAnimation() {
    mCurrentFrame = float(mAnimationFrames.location);
    mRemainingRepeats = mAnimationRepeatCount;
    mAnimationFinished = false;
}

void KUImageView::update(float elapsed) {
    KUView::update(elapsed);
    if (!(mAnimationCellSize.width > 0.0f) || !(mAnimationCellSize.height > 0.0f)) {
        return;
    }
    // Without a duration or frames there is no rate to advance by.
    if (!(mAnimationDuration > 0.0f) || mAnimationFrames.length == 0 || mAnimationFinished) {
        return;
    }
    KFRef<KUImageView> hold(this); // the delegate may release the view
    if (mAnimatesWhenHidden || isShown()) {
        advance(elapsed);
        setNeedsGeometryUpdate();
    }
}

bool KUImageView::isShown() const {
    for (const KUView* view = this; view; view = view->superview()) {
        if (view->isHidden() || !(view->alpha() > 0.0f)) {
            return false;
        }
    }
    return true;
}

// Whole passes are taken at once, so that a long step costs no more than a short one and a
// frame count far above the float's precision cannot stall the loop.
void KUImageView::advance(float elapsed) {
    float length = float(mAnimationFrames.length);
    float start = float(mAnimationFrames.location);
    mCurrentFrame += length / mAnimationDuration * elapsed;
    float over = mCurrentFrame - start;
    if (!(over >= length)) {
        return;
    }
    if (mAnimationRepeatCount == -1) {
        mCurrentFrame = start + std::fmod(over, length);
        return;
    }
    double passes = std::floor(double(over) / length);
    if (passes > double(mRemainingRepeats)) {
        mCurrentFrame = start + length - 1.0f;
        mAnimationFinished = true;
        if (mAnimationDelegate) {
            mAnimationDelegate->imageViewAnimationDidFinish(this);
        }
        return;
    }
    mRemainingRepeats -= s32(passes);
    mCurrentFrame = start + std::fmod(over, length);
}

KUImageView::~KUImageView() {}
