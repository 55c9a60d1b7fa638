#include "ui/KUWindowBase.h"

#include <cmath>

#include "foundation/KFEnvironment.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderState.h"
#include "render/KCRenderTarget.h"
#include "render/KCShader.h"
#include "render/KCTexture.h"
#include "render/KCVertexBuffer.h"
#include "ui/KUImageView.h"

namespace {
const u32 kQuadVertices = 6;
const u32 kQuadFormat = 0x11;
// Without an alpha channel there is nothing to clear to transparent first.
const u32 kOpaqueFormat = 7;
// Targets larger than this on a side are not made.
const float kMaximumTargetSide = 8192.0f;

// The finished picture is copied as it is: the quad is drawn untinted, so its program needs no
// tint (see the shader's file).
KCShader* pictureShader() {
    static const KFString name("kvx_picture");
    return KCShader::shaderNamed(name, kQuadFormat);
}

float contentScale() {
    u32 scale = KFEnvironment::sharedEnvironment()->contentScale();
    return scale > 0 ? float(scale) : 1.0f;
}

// The scale along one side: at least 1 and a whole number, or a multiple of the step, then
// held between the limits.
float sideScale(float scale, bool whole, float step, float minimum, float maximum, float c) {
    if (whole) {
        scale = std::fmax(scale, 1.0f);
        scale -= std::fmod(scale, 1.0f / c);
    }
    if (step > 0.0f) {
        scale = std::fmax(scale, step);
        scale -= std::fmod(scale, step / c);
    }
    return std::fmin(std::fmax(scale, minimum / c), maximum / c);
}

bool makeableTarget(float width, float height) {
    return width >= 1.0f && height >= 1.0f && width <= kMaximumTargetSide && height <= kMaximumTargetSide;
}

} // namespace

KUWindowBase::KUWindowBase() : KUView(0.0f, 0.0f, float(renderWidth()), float(renderHeight())) {
    initializeWindowBase();
}

KUWindowBase::KUWindowBase(float x, float y, float width, float height) : KUView(x, y, width, height) {
    initializeWindowBase();
}

KUWindowBase::KUWindowBase(KFDictionary* dictionary) : KUView(dictionary) {
    initializeWindowBase();
}

void KUWindowBase::initializeWindowBase() {
    mApplying = false;
    mUpscaleTarget = nullptr;
    mUpscaleTexture = nullptr;
    mRenderTarget = nullptr;
    mQuad = nullptr;
    mRenderTexture = nullptr;
    mMaximumScale = 2147483648.0f;
    mMinimumScale = 1.0f;
    mLogicalSize = KFMakeSize(0.0f, 0.0f);
    mWindowSize = size();
    mContentSize = KFMakeSize(0.0f, 0.0f);
    mScale = 1.0f;
    mScaleStep = 0.0f;
    mWholeNumberScaling = true;
    mAlwaysUsesRenderTarget = false;
    mNeverUsesRenderTarget = false;
    mRenderTargetFormat = kOpaqueFormat;
    mBorder = KFMakeSize(0.0f, 0.0f);
    mNeedsUpdate = true;
    mQuadSize = KFMakeSize(-1.0f, -1.0f);
    mUpscaleFactor = 0;
    setAcceptsFirstResponder(true);
    setClipsToBounds(false);
    if (!firstResponder()) {
        makeFirstResponder(this);
    }
}

KFString KUWindowBase::className() const {
    return "KUWindowBase";
}

// The size.

void KUWindowBase::setSize(float width, float height) {
    if (width == mWindowSize.width && height == mWindowSize.height) {
        return;
    }
    KUView::setSize(width, height);
    if (mApplying) {
        return;
    }
    mWindowSize = KFMakeSize(width, height);
    mNeedsUpdate = true;
    setTransform(KFMatrixIdentity);
    updateScaleIfNeeded();
}

void KUWindowBase::updateScaleIfNeeded() {
    if (mNeedsUpdate) {
        mNeedsUpdate = false;
        updateScale();
    }
}

// An available size without area on either side leaves everything as it is: dividing by it,
// or a render target of its size, has no meaning.
void KUWindowBase::updateScale() {
    if (mApplying) {
        return;
    }
    float c = contentScale();
    KFSize available = KFMakeSize(mWindowSize.width - 2 * mBorder.width, mWindowSize.height - 2 * mBorder.height);
    if (!(available.width > 0.0f) || !(available.height > 0.0f)) {
        return;
    }
    mApplying = true;
    mScale = 1.0f;
    mContentSize = available;
    if (mLogicalSize.width > 0.0f && mLogicalSize.height > 0.0f) {
        float sx = sideScale(available.width / mLogicalSize.width, mWholeNumberScaling, mScaleStep, mMinimumScale,
                             mMaximumScale, c);
        float sy = sideScale(available.height / mLogicalSize.height, mWholeNumberScaling, mScaleStep,
                             mMinimumScale, mMaximumScale, c);
        mScale = std::fmin(sx, sy);
        mContentSize = KFMakeSize(std::ceil(available.width / mScale), std::ceil(available.height / mScale));
    }
    releaseRenderTarget();
    bool scaled = mAlwaysUsesRenderTarget || mScale != 1.0f / c;
    if (!mNeverUsesRenderTarget && scaled && makeableTarget(mContentSize.width, mContentSize.height)) {
        mRenderTarget.resetAdopting(
            KCRenderTarget::create(u32(mContentSize.width), u32(mContentSize.height), mRenderTargetFormat));
    }
    if (mRenderTarget) {
        mRenderTexture.resetAdopting(KGTexture::textureWithDeviceTexture(mRenderTarget->colorTexture()));
        if (!mQuad) {
            mQuad.resetAdopting(KCVertexBuffer::create(kQuadVertices, kQuadFormat));
            mQuadSize = KFMakeSize(-1.0f, -1.0f);
        }
    } else {
        mQuad.reset();
    }
    // A window made at its pixel size has no content size yet; views added since then were sized to
    // that pixel size and must shrink with the window to its logical size.
    KFSize current = size();
    if (contentSize().width * contentSize().height == 0.0f && current.width * current.height != 0.0f) {
        setContentSize(current.width, current.height);
    }
    KUView::setSize(mContentSize.width, mContentSize.height);
    setTransform(matrixWithScale(mScale, mScale, 1.0f));
    mApplying = false;
}

void KUWindowBase::releaseRenderTarget() {
    mRenderTexture.reset();
    mRenderTarget.reset();
}

bool KUWindowBase::isWindow() const {
    return mQuad != nullptr;
}

u32 KUWindowBase::updateIfNeeded(bool recursive) {
    updateScaleIfNeeded();
    return KUView::updateIfNeeded(recursive);
}

// Drawing: the tree at the logical size into the render target, then that texture over the
// window, by a whole factor with nearest filtering and, for a fraction left over, through an
// enlarged copy drawn with linear filtering.

void KUWindowBase::drawContentsDefault() {
    if (!mRenderTarget) {
        // Straight into the window nothing cuts what reaches past the content, as a target's
        // edges would: the window clips to its bounds for this draw, so that nothing lands beside
        // it, where the other screen or a border may stand.
        bool clips = clipsToBounds();
        setClipsToBounds(true);
        drawContents(0);
        setClipsToBounds(clips);
        return;
    }
    KFColor transparent = KFMakeColor(0.0f, 0.0f, 0.0f, 0.0f);
    renderToTexture(mRenderTarget, mRenderTexture, &mContentSize, mRenderTargetFormat != kOpaqueFormat,
                    &transparent);
    mRenderTexture->deviceTexture()->setFilter(KCTextureFilterNearest);
    float c = contentScale();
    u32 factor = u32(std::fmax(mScale * c, 1.0f));
    while (factor * mContentSize.width < c * mWindowSize.width && factor * mContentSize.height < c * mWindowSize.height) {
        factor++;
    }
    mUpscaleFactor = factor;
    KGTexture* picture = mRenderTexture;
    if (float(factor) != mScale) {
        picture = upscaled(factor);
        if (!picture) {
            return;
        }
        picture->deviceTexture()->setFilter(KCTextureFilterLinear);
    }
    drawPicture(picture);
}

// The content is a whole number of logical pixels, so the enlarged picture may reach a little
// past the window: it is cut to the window's own rectangle (inside any clip already in force),
// so nothing is drawn beside it, where the other screen or a border may stand.
void KUWindowBase::drawPicture(KGTexture* texture) {
    KCRenderState* state = KCRenderDevice::sharedDevice()->renderState();
    bool clipped = state->isScissorEnabled();
    s32 outer[4] = {state->scissorX(), state->scissorY(), state->scissorWidth(), state->scissorHeight()};
    KFRect window = convertRectToView(KFMakeRect(0.0f, 0.0f, mContentSize.width, mContentSize.height), nullptr);
    float left = std::floor(window.origin.x);
    float top = std::floor(window.origin.y);
    float right = std::fmin(window.origin.x + window.size.width, left + mWindowSize.width);
    float bottom = std::fmin(window.origin.y + window.size.height, top + mWindowSize.height);
    if (clipped) {
        left = std::fmax(left, float(outer[0]));
        top = std::fmax(top, float(outer[1]));
        right = std::fmin(right, float(outer[0] + outer[2]));
        bottom = std::fmin(bottom, float(outer[1] + outer[3]));
    }
    setScissorRect(true, s32(left), s32(top), s32(std::fmax(0.0f, right - left)), s32(std::fmax(0.0f, bottom - top)));
    // A picture without an alpha channel covers what lies under it whatever the blend: it is
    // copied without reading the screen back.
    u32 source = state->blendSourceFactor();
    u32 destination = state->blendDestinationFactor();
    if (mRenderTargetFormat == kOpaqueFormat) {
        setBlendFunction(KCBlendSourceOne, KCBlendDestinationZero);
    }
    drawQuad(texture);
    setBlendFunction(source, destination);
    setScissorRect(clipped, outer[0], outer[1], outer[2], outer[3]);
}

// The target of the enlarged copy is kept while its size fits this window.
KGTexture* KUWindowBase::upscaled(u32 factor) {
    float width = std::floor(factor * mContentSize.width);
    float height = std::floor(factor * mContentSize.height);
    if (!mUpscaleTarget || mUpscaleTarget->width() != u32(width) || mUpscaleTarget->height() != u32(height)) {
        mUpscaleTexture.reset();
        mUpscaleTarget.reset();
        if (!makeableTarget(width, height)) {
            return nullptr;
        }
        mUpscaleTarget.resetAdopting(KCRenderTarget::create(u32(width), u32(height), mRenderTargetFormat));
        if (!mUpscaleTarget) {
            return nullptr;
        }
        mUpscaleTexture.resetAdopting(KGTexture::textureWithDeviceTexture(mUpscaleTarget->colorTexture()));
    }
    auto copy = KFRef<KUImageView>::adopt(new KUImageView(mRenderTexture));
    KFSize natural = mRenderTexture->size();
    copy->setSize(natural.width * factor, natural.height * factor);
    KFColor transparent = KFMakeColor(0.0f, 0.0f, 0.0f, 0.0f);
    copy->renderToTexture(mUpscaleTarget, mUpscaleTexture, nullptr, mRenderTargetFormat != kOpaqueFormat,
                          &transparent);
    return mUpscaleTexture;
}

// Two triangles over the content size; the view's scale maps them onto the window.
void KUWindowBase::drawQuad(KGTexture* texture) {
    setPrimaryColor(1.0f, 1.0f, 1.0f, 1.0f);
    texture->bind();
    if (mQuadSize.width != mContentSize.width || mQuadSize.height != mContentSize.height) {
        float w = mContentSize.width;
        float h = mContentSize.height;
        const float positions[18] = {0, 0, 0, 0, h, 0, w, 0, 0, 0, h, 0, w, 0, 0, w, h, 0};
        const float coordinates[12] = {0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1};
        mQuad->lock();
        mQuad->setData(0, positions, kQuadVertices);
        mQuad->setData(4, coordinates, kQuadVertices);
        mQuad->unlock();
        mQuadSize = mContentSize;
    }
    KCRenderState* state = KCRenderDevice::sharedDevice()->renderState();
    state->setShader(pictureShader());
    drawVertexBuffer(mQuad, KCPrimitiveTriangles, 0, kQuadVertices);
    state->setShader(nullptr);
}

// Settings.

void KUWindowBase::markForUpdate() {
    mNeedsUpdate = true;
}

// Limits not above 0 would divide the scale by nothing; they are never taken.
void KUWindowBase::setMaximumScale(float scale) {
    if (!(scale > 0.0f) || (mRenderTarget && scale == mMaximumScale)) {
        return;
    }
    mMaximumScale = scale;
    markForUpdate();
}

float KUWindowBase::maximumScale() const {
    return mMaximumScale;
}

void KUWindowBase::setMinimumScale(float scale) {
    if (!(scale > 0.0f) || (mRenderTarget && scale == mMinimumScale)) {
        return;
    }
    mMinimumScale = scale;
    markForUpdate();
}

float KUWindowBase::minimumScale() const {
    return mMinimumScale;
}

void KUWindowBase::setLogicalSize(KFSize size) {
    bool none = size.width == 0.0f && size.height == 0.0f;
    bool valid = none || (size.width > 0.0f && size.height > 0.0f);
    if (!valid || (mRenderTarget && size.width == mLogicalSize.width && size.height == mLogicalSize.height)) {
        return;
    }
    mLogicalSize = size;
    markForUpdate();
}

KFSize KUWindowBase::logicalSize() const {
    return mLogicalSize;
}

void KUWindowBase::setRenderTargetFormat(u32 format) {
    mRenderTargetFormat = format;
    markForUpdate();
    updateScaleIfNeeded();
}

u32 KUWindowBase::renderTargetFormat() const {
    return mRenderTargetFormat;
}

void KUWindowBase::setBorder(KFSize border) {
    mApplying = true;
    setOrigin(border.width, border.height);
    KFSize inside = KFMakeSize(mWindowSize.width - 2 * border.width, mWindowSize.height - 2 * border.height);
    KFSize mapped = transformSize(inside, matrixInverse(transform()));
    KUView::setSize(mapped.width, mapped.height);
    setClipsToBounds(border.width != 0.0f || border.height != 0.0f);
    mBorder = border;
    markForUpdate();
    mApplying = false;
}

KFSize KUWindowBase::border() const {
    return mBorder;
}

void KUWindowBase::setScaleStep(float step) {
    if (step == mScaleStep) {
        return;
    }
    mWholeNumberScaling = false;
    mScaleStep = step;
    markForUpdate();
    updateScaleIfNeeded();
}

float KUWindowBase::scaleStep() const {
    return mScaleStep;
}

void KUWindowBase::setWholeNumberScaling(bool whole) {
    mWholeNumberScaling = whole;
    markForUpdate();
    updateScaleIfNeeded();
}

bool KUWindowBase::wholeNumberScaling() const {
    return mWholeNumberScaling;
}

void KUWindowBase::setAlwaysUsesRenderTarget(bool always) {
    mAlwaysUsesRenderTarget = always;
    mNeverUsesRenderTarget = false;
    markForUpdate();
    updateScaleIfNeeded();
}

bool KUWindowBase::alwaysUsesRenderTarget() const {
    return mAlwaysUsesRenderTarget;
}

void KUWindowBase::setNeverUsesRenderTarget(bool never) {
    if (never == mNeverUsesRenderTarget) {
        return;
    }
    mNeverUsesRenderTarget = never;
    mAlwaysUsesRenderTarget = false;
    markForUpdate();
    updateScaleIfNeeded();
}

bool KUWindowBase::neverUsesRenderTarget() const {
    return mNeverUsesRenderTarget;
}

KFSize KUWindowBase::windowSize() const {
    return mWindowSize;
}

KFSize KUWindowBase::logicalContentSize() const {
    return mContentSize;
}

float KUWindowBase::scale() const {
    return mScale;
}

KUWindowBase::~KUWindowBase() {
    mUpscaleTexture.reset();
    mUpscaleTarget.reset();
    releaseRenderTarget();
    mQuad.reset();
}
