#include "ui/KUView.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "graphics/KGCanvas.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderState.h"
#include "render/KCRenderTarget.h"
#include "render/KCShader.h"
#include "render/KCVertexBuffer.h"
#include "ui/KUImageView.h"
#include "ui/KUInputActions.h"
#include "ui/KUAnimator.h"
#include "ui/KUObjectSnapshot.h"
#include "ui/KUScreen.h"
#include "ui/KUViewClassRegistry.h"
#include "ui/KUWindow.h"

namespace {
// Views are built on interface-loading workers too.
std::atomic<u64> gSubviewsSearched{0};
// Views are also built on a view controller's load thread, so the counter is atomic.
std::atomic<u32> gNextViewNumber{1};

// The vertex format of an image quad: positions and texture coordinates.
const u32 kImageVertexFormat = 0x11;
const s32 kQuadVertexCount = 4;

bool isDictionary(const KFObject* object) {
    return object && object->objectType() == KFObjectTypeDictionary;
}

KFDictionary* dictionaryValue(KFDictionary* state, const char* key) {
    KFObject* value = state->objectForKey(key);
    return isDictionary(value) ? static_cast<KFDictionary*>(value) : nullptr;
}

// Stores a new dictionary the caller owned.
void setOwnedObject(KFDictionary& dictionary, KFObject* object, const char* key) {
    dictionary.setObjectForKey(object, KFString(key));
    object->release();
}

// The rows of the autoresizing table for one axis: the new low edge and the new extent.
void resizeAxis(double lo, double hi, bool flexibleLow, bool flexibleSize, bool flexibleHigh, double oldExtent,
                double newExtent, double* newLo, double* newHi) {
    if (flexibleSize) {
        double ratio = newExtent / oldExtent;
        *newLo = flexibleLow ? ratio * lo : lo;
        *newHi = flexibleHigh ? ratio * hi : newExtent - (oldExtent - hi);
        return;
    }
    double growth = newExtent - oldExtent;
    if (flexibleLow && flexibleHigh) {
        *newLo = lo + growth * 0.5;
    } else if (flexibleLow) {
        *newLo = lo + growth;
    } else {
        *newLo = lo;
    }
    *newHi = *newLo + (hi - lo);
}

// A scissor width that means no scissor is in force.
const float kNoScissor = 2147483648.0f;
// Positions only: the background quad.
const u32 kBackgroundVertexFormat = 0x01;
// The largest side of a render target made for a view.
const float kMaximumTargetSide = 8192.0f;

// What the views being drawn share (main thread only): the product of the alphas of the
// views being drawn, the scissor rectangle in force in the coordinates of the enclosing
// window base, and scratch vertex arrays that only grow, so that a rebuild allocates nothing
// once they are large enough.
struct DrawingState {
    float alpha = 1.0f;
    KFRect scissor = KFMakeRect(0.0f, 0.0f, kNoScissor, kNoScissor);
    std::vector<float> positions;
    std::vector<float> coordinates;
};

DrawingState& drawingState() {
    static DrawingState* shared = new DrawingState();
    return *shared;
}

KFColor premultiplied(const KFColor& color, float alpha) {
    float a = alpha * color.a;
    return KFMakeColor(a * color.r, a * color.g, a * color.b, a);
}

// A rectangle taken through a window's scale and back (times 6, then times the inverse's
// 0.16666...) can come back a hair short of a whole pixel: 179.99998 rows of a 180-row picture.
// Truncating that would cut off the last row or column of everything the rectangle clips, so a
// value this close to a whole number counts as that number.
const float kScissorSlack = 1.0f / 256.0f;

// Truncated to an integer, kept inside the range an s32 holds.
s32 scissorValue(float value) {
    float whole = std::round(value);
    if (std::fabs(value - whole) < kScissorSlack) {
        value = whole;
    }
    return s32(std::fmax(-1073741824.0f, std::fmin(1073741824.0f, value)));
}

void applyScissor(const KFRect& rect) {
    if (rect.size.width == kNoScissor) {
        setScissorRect(false, 0, 0, 0, 0);
    } else {
        setScissorRect(true, scissorValue(rect.origin.x), scissorValue(rect.origin.y),
                       scissorValue(rect.size.width), scissorValue(rect.size.height));
    }
}

KFRect intersection(const KFRect& a, const KFRect& b) {
    float x = std::fmax(a.origin.x, b.origin.x);
    float y = std::fmax(a.origin.y, b.origin.y);
    float right = std::fmin(a.origin.x + a.size.width, b.origin.x + b.size.width);
    float bottom = std::fmin(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return KFMakeRect(x, y, right - x, bottom - y);
}

// The quad over W × H as a triangle strip: top left, bottom left, top right, bottom right.
void fillQuad(float* out, float width, float height) {
    const float quad[12] = {0, 0, 0, 0, height, 0, width, 0, 0, width, height, 0};
    std::memcpy(out, quad, sizeof(quad));
}

void writeVertices(KCVertexBuffer* buffer, const float* positions, const float* coordinates, s32 count) {
    buffer->lock();
    buffer->setData(0, positions, count);
    if (coordinates) {
        buffer->setData(4, coordinates, count);
    }
    buffer->unlock();
}

// The projection of a render pass of w × h: z = 0 lands one to one on the target's pixels,
// with the picture's top row in the target's first row.
KFMatrix renderTargetProjection(float width, float height) {
    KFMatrix frustum = matrixWithFrustum(-width / 2, width / 2, height / 2, -height / 2, 1, 10000);
    return matrixTranslate(matrixScale(frustum, 256, -256, 1), -width / 2, -height / 2, -256);
}
} // namespace

// The subviews as they were when a walk began, each retained until the walk ends, so that a
// callee may add, remove or release views without the walk losing its place. The pointer
// lists come from a per-thread pool and keep their storage, so a walk in steady state makes
// no allocation.
class KUView::SubviewSnapshot {
public:
    explicit SubviewSnapshot(const KFArray* subviews) : mViews(acquire()) {
        u32 n = subviews->count();
        for (u32 i = 0; i < n; i++) {
            KUView* view = static_cast<KUView*>(subviews->objectAtIndex(i));
            view->retain();
            mViews->push_back(view);
        }
    }
    SubviewSnapshot(const SubviewSnapshot&) = delete;
    SubviewSnapshot& operator=(const SubviewSnapshot&) = delete;

    u32 count() const { return u32(mViews->size()); }
    KUView* at(u32 index) const { return (*mViews)[index]; }

    ~SubviewSnapshot() {
        for (KUView* view : *mViews) {
            view->release();
        }
        mViews->clear();
        pool().push_back(mViews);
    }

private:
    typedef std::vector<KUView*> List;
    static std::vector<List*>& pool() {
        thread_local std::vector<std::unique_ptr<List>> owned;
        thread_local std::vector<List*> free;
        if (free.empty()) {
            owned.push_back(std::unique_ptr<List>(new List()));
            free.push_back(owned.back().get());
        }
        return free;
    }
    static List* acquire() {
        std::vector<List*>& free = pool();
        List* list = free.back();
        free.pop_back();
        return list;
    }
    List* mViews;
};

// Construction.

KUView::KUView() {
    initializeView();
}

KUView::KUView(float x, float y, float width, float height) {
    initializeView();
    mOrigin = KFMakePoint(x, y);
    mSize = KFMakeSize(width, height);
}

KUView::KUView(KFDictionary* dictionary) {
    initializeView();
    if (dictionary) {
        restoreState(dictionary);
    }
}

KUView::KUView(const KFString& interfaceFile) {
    initializeView();
    loadInterfaceFile(interfaceFile);
}

void KUView::initializeView() {
    mAnimators = nullptr;
    mFinishedAnimators = nullptr;
    mContentSize = KFSize();
    mContentTransform = KFMatrixIdentity;
    mDisplaying = false;
    mCanvas = nullptr;
    mCanvasLayer = 0;
    mBackgroundVertexBuffer = nullptr;
    mObjectID = KFString::stringWithFormat("view-%u", gNextViewNumber.fetch_add(1));
    mTag = 0;
    mAuxiliaryValue = 0;
    mAnchor = KFPoint();
    mContentOffset = KFPoint();
    mOrigin = KFPoint();
    mSize = KFSize();
    mTransform = KFMatrixIdentity;
    mAutoresizingMask = 0;
    mHidden = false;
    mAlpha = 1.0f;
    mBackgroundColor = KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f);
    mForegroundColor = KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f);
    mClipsToBounds = false;
    mClipsToShape = false;
    mUserInputEnabled = true;
    mSuperview = nullptr;
    mSubviews = new KFArray(1);
    mImages = nullptr;
    mImageVertexBuffers = nullptr;
    mImageShaders = nullptr;
    mMaskImage = nullptr;
    mMaskVertexBuffer = nullptr;
    mBlendMode = 0;
    mNeedsDisplay = true;
    mNeedsLayout = true;
    mNeedsGeometryUpdate = false;
    mFocusNavigationEnabled = false;
    mNavigationDirections = 15;
    mTabStop = false;
    for (KUView*& neighbor : mNavigationNeighbors) {
        neighbor = nullptr;
    }
    mContentMode = KUContentModeNone;
    mDrawOrder = 0;
}

bool KUView::loadInterfaceFile(const KFString& interfaceFile) {
    if (interfaceFile.isNull() || interfaceFile.length() == 0) {
        return false;
    }
    KFString name = interfaceFile;
    if (name.pathExtension().length() == 0) {
        name = name.stringByAppendingPathExtension("kinterface");
    }
    KFString path = name.hasPrefix("/") ? name : KFEnvironment::sharedEnvironment()->pathForResource(name);
    if (path.isNull()) {
        return false;
    }
    KFDictionary* root = dictionaryWithPropertyListFile(path, true);
    if (!root) {
        return false;
    }
    // The view being built takes the file's state whatever class the file names.
    KFDictionary* view = dictionaryValue(root, "view");
    if (view) {
        restoreState(view);
    }
    root->release();
    return view != nullptr;
}

// KFObject.

void KUView::setName(const KFString& name) {
    mObjectID = name;
}

KFString KUView::name() const {
    return mObjectID;
}

void KUView::setTag(s32 tag) {
    mTag = tag;
}

s32 KUView::tag() const {
    return mTag;
}

KFArray* KUView::children() const {
    return mSubviews;
}

KFString KUView::description() const {
    return KFString::stringWithFormat("%s(%p)", className().cString(), static_cast<const void*>(this));
}

void KUView::addChild(KFObject* child) {
    addSubview(dynamic_cast<KUView*>(child));
}

u32 KUView::indexOfChild(KFObject* child) const {
    return indexOfSubview(dynamic_cast<KUView*>(child));
}

void KUView::insertChildAbove(KFObject* child, KFObject* sibling) {
    insertSubviewAbove(dynamic_cast<KUView*>(child), dynamic_cast<KUView*>(sibling));
}

void KUView::insertChildAtIndex(KFObject* child, u32 index) {
    insertSubviewAtIndex(dynamic_cast<KUView*>(child), index);
}

void KUView::insertChildBelow(KFObject* child, KFObject* sibling) {
    insertSubviewBelow(dynamic_cast<KUView*>(child), dynamic_cast<KUView*>(sibling));
}

void KUView::removeFromParent() {
    removeFromSuperview();
}

void KUView::removeAllChildren() {
    removeAllSubviews();
}

void KUView::replaceChild(KFObject* oldChild, KFObject* newChild) {
    replaceSubview(dynamic_cast<KUView*>(oldChild), dynamic_cast<KUView*>(newChild));
}

KFObject* KUView::objectWithTag(s32 tag) const {
    return viewWithTag(tag);
}

KFObject* KUView::objectWithName(const KFString& name) const {
    return viewWithObjectID(name);
}

KFObject* KUView::copy() const {
    KFDictionary state = stateDictionary();
    return new KUView(&state);
}

KFString KUView::className() const {
    return "KUView";
}

// Archiving.

void KUView::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    KFObject* objectID = state->objectForKey("objectID");
    if (objectID && objectID->objectType() == KFObjectTypeString) {
        setName(*static_cast<KFString*>(objectID));
    }
    if (KFObject* tag = state->objectForKey("tag")) {
        setTag(tag->intValue());
    }
    restoreGeometry(state);
    restoreAppearance(state);
    if (KFObject* subviews = state->objectForKey("subviews")) {
        restoreSubviews(subviews);
    }
}

// "anchor" before "origin", so the file's origin is the one that stays.
void KUView::restoreGeometry(KFDictionary* state) {
    if (KFDictionary* anchor = dictionaryValue(state, "anchor")) {
        KFPoint point = pointFromDictionary(anchor);
        setAnchor(point.x, point.y);
    }
    if (KFDictionary* offset = dictionaryValue(state, "contentOffset")) {
        KFPoint point = pointFromDictionary(offset);
        setContentOffset(point.x, point.y);
    }
    if (KFObject* mode = state->objectForKey("contentMode")) {
        setContentMode(mode->unsignedIntValue());
    }
    if (KFObject* blend = state->objectForKey("blendMode")) {
        setBlendMode(blend->unsignedIntValue());
    }
    if (KFDictionary* origin = dictionaryValue(state, "origin")) {
        KFPoint point = pointFromDictionary(origin);
        setOrigin(point.x, point.y);
    }
    if (KFDictionary* size = dictionaryValue(state, "size")) {
        KFSize value = sizeFromDictionary(size);
        setSize(value.width, value.height);
    }
    if (KFDictionary* transform = dictionaryValue(state, "transform")) {
        setTransform(matrixFromDictionary(transform));
    }
    if (KFObject* mask = state->objectForKey("autoresizingMask")) {
        setAutoresizingMask(mask->unsignedIntValue());
    }
}

void KUView::restoreAppearance(KFDictionary* state) {
    if (KFObject* hidden = state->objectForKey("hidden")) {
        setHidden(hidden->boolValue());
    }
    if (KFObject* alpha = state->objectForKey("alpha")) {
        setAlpha(alpha->floatValue());
    }
    if (KFDictionary* background = dictionaryValue(state, "backgroundColor")) {
        KFColor color = colorFromDictionary(background);
        setBackgroundColor(color.r, color.g, color.b, color.a);
    }
    if (KFDictionary* foreground = dictionaryValue(state, "foregroundColor")) {
        KFColor color = colorFromDictionary(foreground);
        setForegroundColor(color.r, color.g, color.b, color.a);
    }
    if (KFObject* enabled = state->objectForKey("isUserInputEnabled")) {
        setUserInputEnabled(enabled->boolValue());
    }
}

// Each element makes its subview through the registry; one it cannot make is skipped and its
// siblings are still made.
void KUView::restoreSubviews(KFObject* subviews) {
    removeAllSubviews();
    if (subviews->objectType() != KFObjectTypeArray) {
        return;
    }
    KFArray* elements = static_cast<KFArray*>(subviews);
    for (u32 i = 0; i < elements->count(); i++) {
        KFObject* element = elements->objectAtIndex(i);
        if (!isDictionary(element)) {
            continue;
        }
        if (KUView* view = createViewFromDictionary(static_cast<KFDictionary*>(element))) {
            addSubview(view);
            view->release();
        }
    }
}

KFDictionary KUView::stateDictionary() const {
    KFDictionary state(8);
    state.setStringForKey(className(), "class");
    state.setStringForKey(mObjectID, "objectID");
    state.setIntForKey(mTag, "tag");
    setOwnedObject(state, dictionaryWithPoint(mAnchor), "anchor");
    setOwnedObject(state, dictionaryWithPoint(mContentOffset), "contentOffset");
    state.setIntForKey(int(mContentMode), "contentMode");
    state.setIntForKey(int(mBlendMode), "blendMode");
    setOwnedObject(state, dictionaryWithPoint(mOrigin), "origin");
    setOwnedObject(state, dictionaryWithSize(mSize), "size");
    setOwnedObject(state, dictionaryWithMatrix(mTransform), "transform");
    setOwnedObject(state, new KFNumber((unsigned int)mAutoresizingMask), "autoresizingMask");
    state.setBoolForKey(mHidden, "hidden");
    state.setFloatForKey(mAlpha, "alpha");
    setOwnedObject(state, dictionaryWithColor(mBackgroundColor), "backgroundColor");
    setOwnedObject(state, dictionaryWithColor(mForegroundColor), "foregroundColor");
    state.setBoolForKey(mUserInputEnabled, "isUserInputEnabled");
    return state;
}

KFDictionary KUView::archiveDictionary() const {
    KFDictionary archive = stateDictionary();
    KFArray* archived = nullptr;
    for (u32 i = 0; i < mSubviews->count(); i++) {
        KUView* view = static_cast<KUView*>(mSubviews->objectAtIndex(i));
        if (isInternalSubview(view)) {
            continue;
        }
        if (!archived) {
            archived = new KFArray(mSubviews->count());
        }
        KFDictionary* subview = new KFDictionary(view->archiveDictionary());
        archived->addObject(subview);
        subview->release();
    }
    if (archived) {
        setOwnedObject(archive, archived, "subviews");
    }
    return archive;
}

// Responder behaviour.

bool KUView::acceptsFirstResponder() const {
    if (!KUResponder::acceptsFirstResponder() || !mUserInputEnabled) {
        return false;
    }
    // The window's own flag, not its answer for itself.
    KUWindow* enclosing = window();
    return !enclosing || enclosing->KUResponder::acceptsFirstResponder();
}

// Focus movement by direction keys takes these over; until then keys go up the chain.
namespace {
// The direction bit of a key: the last of up, down, left, right that the key is bound to.
u32 directionOfKey(u32 keyCode) {
    static const char* const names[4] = {"up", "down", "left", "right"};
    u32 direction = 0;
    for (u32 i = 0; i < 4; i++) {
        if (isKeyForAction(keyCode, KFString(names[i]))) {
            direction = 1u << i;
        }
    }
    return direction;
}
} // namespace

void KUView::keyDown(u32 keyCode, u32 modifierFlags) {
    KUView* target = nullptr;
    u32 direction = 0;
    if (isFocusNavigationEnabled()) {
        target = findFocusTarget(keyCode);
        if (target == this) {
            target = nullptr;
        }
        if (target) {
            direction = directionOfKey(keyCode);
        }
    }
    if (isTabStop() && isKeyForAction(keyCode, KFString("tab"))) {
        target = nextTabStop();
    }
    if (!target) {
        KUResponder::keyDown(keyCode, modifierFlags);
        return;
    }
    // The target may refuse; the move is announced all the same.
    retain();
    makeFirstResponder(target);
    if (direction != 0) {
        target->didReceiveFocus(direction);
    }
    KFMessageDispatcher::sharedDispatcher()->postMessage(KFMessageViewNavigation, this);
    release();
}

void KUView::keyUp(u32 keyCode, u32 modifierFlags) {
    if (isFocusNavigationEnabled() && findFocusTarget(keyCode)) {
        return;
    }
    KUResponder::keyUp(keyCode, modifierFlags);
}

// 1. Resizing and image frames.

void KUView::autoresize(float oldWidth, float oldHeight, float newWidth, float newHeight) {
    u32 m = mAutoresizingMask;
    if (m == 0) {
        return;
    }
    KFRect f = frame();
    double x, right, y, bottom;
    resizeAxis(f.origin.x, double(f.origin.x) + f.size.width, m & KUAutoresizingFlexibleLeftMargin,
               m & KUAutoresizingFlexibleWidth, m & KUAutoresizingFlexibleRightMargin, oldWidth, newWidth, &x, &right);
    resizeAxis(f.origin.y, double(f.origin.y) + f.size.height, m & KUAutoresizingFlexibleTopMargin,
               m & KUAutoresizingFlexibleHeight, m & KUAutoresizingFlexibleBottomMargin, oldHeight, newHeight, &y,
               &bottom);
    float width = (m & KUAutoresizingFlexibleWidth) ? float(right - x) : f.size.width;
    float height = (m & KUAutoresizingFlexibleHeight) ? float(bottom - y) : f.size.height;
    setSize(width, height);
    setOrigin(float(x + mAnchor.x * width), float(y + mAnchor.y * height));
}

bool KUView::scalesContentOnResize() const {
    return true;
}

bool KUView::usesImageFrames() const {
    return false;
}

KFRect KUView::frameForImageAtIndex(u32) const {
    return KFRect();
}

// The whole texture: a view that places its images by frame shows all of each one.
KFRect KUView::textureRectForImageAtIndex(u32 index) const {
    if (!mImages || index >= mImages->count()) {
        return KFRect();
    }
    KFSize size = static_cast<KGTexture*>(mImages->objectAtIndex(index))->size();
    return KFMakeRect(0.0f, 0.0f, size.width, size.height);
}

// 2. Drawing.

void KUView::drawContents(u32 flags) {
    DrawingState& shared = drawingState();
    float alpha = shared.alpha * mAlpha;
    if (mHidden || !(alpha > 0.0f)) {
        return;
    }
    float inherited = shared.alpha;
    shared.alpha = alpha;
    bool stencil = !(flags & 1) && beginShapeClip();
    if (mBlendMode == 2) {
        setBlendFunction(KCBlendSourceDestinationColor, KCBlendDestinationZero);
    }
    if (mBackgroundColor.a != 0.0f && mBackgroundVertexBuffer) {
        KFColor color = premultiplied(mBackgroundColor, alpha);
        setPrimaryColor(color.r, color.g, color.b, color.a);
        drawVertexBuffer(mBackgroundVertexBuffer, KCPrimitiveTriangleStrip, 0, kQuadVertexCount);
    }
    KFRect outerScissor = shared.scissor;
    if (!mClipsToBounds || clipToBounds()) {
        drawLayers(flags, alpha);
    }
    if (mBlendMode != 0) {
        setBlendFunction(KCBlendSourceOne, KCBlendDestinationOneMinusSourceAlpha);
    }
    if (mClipsToBounds) {
        shared.scissor = outerScissor;
        applyScissor(outerScissor);
    }
    if (stencil) {
        setStencilTestEnabled(false);
    }
    shared.alpha = inherited;
}

// The stencil buffer receives the mask quad or the view's own layer; what follows draws only
// there. The own layer is drawn under a saved world matrix, since its content placement
// would otherwise stay on the matrix and move the real pass.
bool KUView::beginShapeClip() {
    if (!mMaskImage && !mClipsToShape) {
        return false;
    }
    clearBuffers(KCClearStencil);
    beginStencilMask();
    if (mMaskImage && mMaskVertexBuffer) {
        mMaskImage->bind();
        drawVertexBuffer(mMaskVertexBuffer, KCPrimitiveTriangleStrip, 0, kQuadVertexCount);
    }
    if (mClipsToShape) {
        pushWorldMatrix();
        drawContents(1);
        popWorldMatrix();
    }
    endStencilMask();
    setStencilTestEnabled(true);
    return true;
}

// The frame, as content coordinates, taken to the enclosing window base and cut by the
// scissor in force; false when nothing of it is left.
bool KUView::clipToBounds() {
    DrawingState& shared = drawingState();
    KFRect bounds = KFMakeRect(0.0f, 0.0f, std::floor(mSize.width), std::floor(mSize.height));
    KFRect content = transformRect(bounds, matrixInverse(mContentTransform));
    content.origin.x += mContentOffset.x;
    content.origin.y += mContentOffset.y;
    KFRect clip = intersection(shared.scissor, convertRectToView(content, enclosingWindowBase()));
    shared.scissor = clip;
    applyScissor(clip);
    return clip.size.width > 0.0f && clip.size.height > 0.0f;
}

// The canvas behind, the images, then the content placement, the subviews and the canvas in
// front. The placement stays on the world matrix; draw pops it.
void KUView::drawLayers(u32 flags, float alpha) {
    if (mCanvas && mCanvasLayer == 0) {
        mCanvas->draw();
    }
    drawImagesWithColor(premultiplied(mForegroundColor, alpha));
    if (!mContentTransform.isIdentity) {
        multiplyWorldMatrix(mContentTransform.elements());
    }
    if (mContentOffset.x != 0.0f || mContentOffset.y != 0.0f) {
        translateWorldMatrix(-std::round(mContentOffset.x), -std::round(mContentOffset.y), 0.0f);
    }
    if (!(flags & 1)) {
        drawSubviews();
    }
    if (mCanvas && mCanvasLayer == 1) {
        mCanvas->draw();
    }
}

void KUView::drawContentsDefault() {
    drawContents(0);
}

void KUView::drawImages() {
    u32 count = mImages ? mImages->count() : 0;
    for (u32 i = 0; i < count; i++) {
        drawImageAtIndex(i);
    }
}

// A buffer holds the vertices it was last filled with: a texture whose insets changed since
// draws no more than that until the next rebuild.
void KUView::drawImageAtIndex(u32 index) {
    if (!mImages || index >= mImages->count()) {
        return;
    }
    KGTexture* texture = static_cast<KGTexture*>(mImages->objectAtIndex(index));
    KCVertexBuffer* buffer = static_cast<KCVertexBuffer*>(mImageVertexBuffers->objectAtIndex(index));
    texture->bind();
    KCRenderState* state = KCRenderDevice::sharedDevice()->renderState();
    KCShader* shader = shaderForImage(texture);
    if (shader) {
        state->setShader(shader);
    }
    s32 count = usesImageFrames() ? s32(texture->vertexCount()) : kQuadVertexCount;
    drawVertexBuffer(buffer, KCPrimitiveTriangleStrip, 0, std::min(count, buffer->capacity()));
    state->setShader(nullptr);
}

void KUView::drawImagesWithColor(const KFColor& color) {
    setPrimaryColor(color.r, color.g, color.b, color.a);
    drawImages();
}

void KUView::drawSubviews() {
    SubviewSnapshot views(mSubviews);
    for (u32 i = 0; i < views.count(); i++) {
        views.at(i)->draw();
    }
}

// 3. Notices.

namespace {
// The keys of the private animators of the animated setters begin with it, as do the names of
// their states.
const char* const kPrivateKeyPrefix = "_KUView_";
} // namespace

void KUView::animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool, KFObject* userInfo) {
    const char* name = stateName.cString();
    if (userInfo != this || !name || std::strncmp(name, kPrivateKeyPrefix, std::strlen(kPrivateKeyPrefix)) != 0) {
        return;
    }
    if (!mFinishedAnimators) {
        mFinishedAnimators = new KFSet(1);
    }
    mFinishedAnimators->addObject(animator);
}

void KUView::didReceiveFocus(u32) {}

// 4. Geometry.

void KUView::setAnchor(float x, float y) {
    float left = mOrigin.x - mSize.width * mAnchor.x;
    float top = mOrigin.y - mSize.height * mAnchor.y;
    mOrigin = KFMakePoint(left + mSize.width * x, top + mSize.height * y);
    mAnchor = KFMakePoint(x, y);
}

KFPoint KUView::anchor() const {
    return mAnchor;
}

void KUView::setContentOffset(float x, float y) {
    mContentOffset = KFMakePoint(x, y);
}

KFPoint KUView::contentOffset() const {
    return mContentOffset;
}

void KUView::setOrigin(float x, float y) {
    mOrigin = KFMakePoint(x, y);
}

KFPoint KUView::origin() const {
    return mOrigin;
}

void KUView::setSize(float width, float height) {
    if (width == mSize.width && height == mSize.height) {
        return;
    }
    KUResponder* responderParent = parent();
    if (responderParent) {
        responderParent->performAction(this, KUViewWillResizeEvent);
    }
    mSize = KFMakeSize(width, height);
    bool scaled = mContentMode >= KUContentModeScaleToFill && mContentMode <= KUContentModeAspectFill;
    if (scaled && scalesContentOnResize() && mContentSize.width * mContentSize.height != 0.0f) {
        updateContentTransform();
    } else {
        setContentSize(width, height);
    }
    if (responderParent) {
        responderParent->performAction(this, KUViewDidResizeEvent);
    }
}

KFSize KUView::size() const {
    return mSize;
}

void KUView::setTransform(const KFMatrix& transform) {
    mTransform = transform;
}

KFMatrix KUView::transform() const {
    return mTransform;
}

KFMatrix KUView::localMatrix() const {
    KFMatrix m = matrixWithTranslation(mOrigin.x, mOrigin.y, 0.0f);
    m = matrixMultiply(m, mTransform);
    m = matrixTranslate(m, -mAnchor.x * mSize.width, -mAnchor.y * mSize.height, 0.0f);
    m = matrixMultiply(m, mContentTransform);
    return matrixTranslate(m, -mContentOffset.x, -mContentOffset.y, 0.0f);
}

KFMatrix KUView::chainToView(const KUView* stop) const {
    KFMatrix chain = localMatrix();
    for (const KUView* view = mSuperview; view && view != stop; view = view->mSuperview) {
        chain = matrixMultiply(view->localMatrix(), chain);
    }
    return chain;
}

KFMatrix KUView::transformToRoot() const {
    return chainToView(nullptr);
}

KFMatrix KUView::transformFromViewToView(const KUView* a, const KUView* b) const {
    KFMatrix fromA = a ? a->chainToView(nullptr) : KFMatrixIdentity;
    KFMatrix toB = b ? matrixInverse(b->chainToView(nullptr)) : KFMatrixIdentity;
    return matrixMultiply(toB, fromA);
}

KFPoint KUView::center() const {
    KFRect f = frame();
    return KFMakePoint(f.origin.x + 0.5f * f.size.width, f.origin.y + 0.5f * f.size.height);
}

KFPoint KUView::navigationPoint() const {
    return center();
}

KFRect KUView::frame() const {
    return KFMakeRect(mOrigin.x - mAnchor.x * mSize.width, mOrigin.y - mAnchor.y * mSize.height, mSize.width,
                      mSize.height);
}

void KUView::setAutoresizingMask(u32 mask) {
    mAutoresizingMask = mask;
}

u32 KUView::autoresizingMask() const {
    return mAutoresizingMask;
}

void KUView::setContentMode(u32 mode) {
    mContentMode = mode;
    setNeedsLayout();
}

u32 KUView::contentMode() const {
    return mContentMode;
}

KFMatrix KUView::contentTransform() const {
    return mContentTransform;
}

void KUView::setContentSize(float width, float height) {
    if (width == mContentSize.width && height == mContentSize.height) {
        return;
    }
    float oldWidth = mContentSize.width;
    float oldHeight = mContentSize.height;
    if (oldWidth * oldHeight != 0.0f) {
        SubviewSnapshot views(mSubviews);
        for (u32 i = 0; i < views.count(); i++) {
            views.at(i)->autoresize(oldWidth, oldHeight, width, height);
        }
    }
    if (mCanvas) {
        mCanvas->setSize(KFMakeSize(width, height));
    }
    setNeedsDisplay();
    setNeedsLayout();
    mContentSize = KFMakeSize(width, height);
    updateContentTransform();
}

KFSize KUView::contentSize() const {
    return mContentSize;
}

void KUView::updateContentTransform() {
    if (mContentMode < KUContentModeScaleToFill || mContentMode > KUContentModeAspectFill) {
        return;
    }
    float cw = mContentSize.width;
    float ch = mContentSize.height;
    // Content without area has nothing to fit; dividing by it would fill the matrix with
    // infinities.
    if (cw == 0.0f || ch == 0.0f) {
        mContentTransform = KFMatrixIdentity;
        return;
    }
    float sx = mSize.width / cw;
    float sy = mSize.height / ch;
    if (mContentMode == KUContentModeScaleToFill) {
        mContentTransform = matrixWithScale(sx, sy, 1.0f);
        return;
    }
    float s = mContentMode == KUContentModeAspectFit ? std::fmin(sx, sy) : std::fmax(sx, sy);
    KFMatrix centre = matrixWithTranslation((mSize.width - s * cw) / 2, (mSize.height - s * ch) / 2, 0.0f);
    mContentTransform = matrixMultiply(centre, matrixWithScale(s, s, 1.0f));
}

// 5. Appearance and flags.

void KUView::setHidden(bool hidden) {
    mHidden = hidden;
}

bool KUView::isHidden() const {
    return mHidden;
}

void KUView::setAlpha(float alpha) {
    mAlpha = alpha;
}

float KUView::alpha() const {
    return mAlpha;
}

void KUView::setBackgroundColor(float r, float g, float b, float a) {
    mBackgroundColor = KFMakeColor(r, g, b, a);
}

KFColor KUView::backgroundColor() const {
    return mBackgroundColor;
}

void KUView::setForegroundColor(float r, float g, float b, float a) {
    mForegroundColor = KFMakeColor(r, g, b, a);
}

KFColor KUView::foregroundColor() const {
    return mForegroundColor;
}

void KUView::setClipsToBounds(bool clips) {
    mClipsToBounds = clips;
}

bool KUView::clipsToBounds() const {
    return mClipsToBounds;
}

void KUView::setClipsToShape(bool clips) {
    mClipsToShape = clips;
}

bool KUView::clipsToShape() const {
    return mClipsToShape;
}

void KUView::setUserInputEnabled(bool enabled) {
    mUserInputEnabled = enabled;
}

bool KUView::isUserInputEnabled() const {
    return mUserInputEnabled;
}

void KUView::setAuxiliaryValue(u32 value) {
    mAuxiliaryValue = value;
}

u32 KUView::auxiliaryValue() const {
    return mAuxiliaryValue;
}

void KUView::setFocusNavigationEnabled(bool enabled, u32 directions) {
    mFocusNavigationEnabled = enabled;
    mNavigationDirections = directions;
}

bool KUView::isFocusNavigationEnabled() const {
    return mFocusNavigationEnabled;
}

void KUView::setNavigationNeighbor(KUView* view, u32 directions) {
    for (u32 i = 0; i < 4; i++) {
        if (directions & (1u << i)) {
            mNavigationNeighbors[i] = view;
        }
    }
}

KUView* KUView::navigationNeighbor(u32 direction) const {
    switch (direction) {
    case 1: return mNavigationNeighbors[0];
    case 2: return mNavigationNeighbors[1];
    case 4: return mNavigationNeighbors[2];
    case 8: return mNavigationNeighbors[3];
    default: return nullptr;
    }
}

void KUView::setTabStop(bool tabStop) {
    mTabStop = tabStop;
}

bool KUView::isTabStop() const {
    return mTabStop;
}

void KUView::setBlendMode(u32 mode) {
    mBlendMode = mode;
}

u32 KUView::blendMode() const {
    return mBlendMode;
}

// 6. The tree around the view.

bool KUView::isWindow() const {
    return false;
}

KGCanvas* KUView::canvas(s32 layer) {
    if (!mCanvas) {
        mCanvas = new KGCanvas(mSize);
    }
    mCanvasLayer = layer;
    return mCanvas;
}

KUScreen* KUView::screen() const {
    for (KUView* view = mSuperview; view; view = view->mSuperview) {
        if (KUScreen* found = dynamic_cast<KUScreen*>(view)) {
            return found;
        }
    }
    return nullptr;
}

KUWindow* KUView::window() const {
    for (KUView* view = mSuperview; view; view = view->mSuperview) {
        if (KUWindow* found = dynamic_cast<KUWindow*>(view)) {
            return found;
        }
    }
    return nullptr;
}

KUView* KUView::rootView() const {
    const KUView* view = this;
    while (view->mSuperview) {
        view = view->mSuperview;
    }
    return const_cast<KUView*>(view);
}

KUView* KUView::enclosingWindowBase() const {
    for (const KUView* view = this; view; view = view->mSuperview) {
        if (view->isWindow()) {
            return const_cast<KUView*>(view);
        }
    }
    return nullptr;
}

KUView* KUView::superview() const {
    return mSuperview;
}

const KFArray& KUView::subviews() const {
    return *mSubviews;
}

bool KUView::isDescendantOfView(const KUView* view) const {
    if (!view) {
        return false;
    }
    for (const KUView* above = mSuperview; above; above = above->mSuperview) {
        if (above == view) {
            return true;
        }
    }
    return false;
}

// 7. Mask and images.

void KUView::setMaskImage(KGTexture* texture) {
    if (texture) {
        texture->retain();
    }
    if (mMaskImage) {
        mMaskImage->release();
    }
    if (mMaskVertexBuffer) {
        mMaskVertexBuffer->release();
        mMaskVertexBuffer = nullptr;
    }
    mMaskImage = texture;
    if (texture) {
        mMaskVertexBuffer = KCVertexBuffer::create(kQuadVertexCount, kImageVertexFormat);
    }
    // Filled now, without marking the view: a view drawn before would otherwise clip to an
    // empty quad, hiding all of itself, until something else marked it.
    if (mMaskVertexBuffer) {
        float quad[12];
        fillQuad(quad, std::floor(mSize.width), std::floor(mSize.height));
        writeVertices(mMaskVertexBuffer, quad, texture->textureCoordinates(), kQuadVertexCount);
    }
}

KGTexture* KUView::maskImage() const {
    return mMaskImage;
}

KFArray* KUView::images() const {
    return mImages;
}

// 8. Animated setters. Each property has its own private animator, stored under a key that
// begins with "_KUView_", and its state of the same name addresses this view alone.

KUAnimator* KUView::animatorForKey(const KFString& key) {
    KUAnimator* animator = new KUAnimator(this);
    animator->addListener(this);
    if (!mAnimators) {
        mAnimators = new KFDictionary(4);
    }
    // The one replaced stops where it is, also when an update still holds it.
    if (KUAnimator* replaced = static_cast<KUAnimator*>(mAnimators->objectForKey(key))) {
        replaced->setView(nullptr);
    }
    mAnimators->setObjectForKey(animator, key);
    animator->release();
    return animator;
}

namespace {
// With neither duration nor delay the plain setter runs at once; otherwise the key's private
// animator gets a one-state animation to the target and plays it with the view as user info.
template <typename SetNow, typename SetTarget>
void animateProperty(KUView* view, const char* key, float duration, float delay, KFEasingFunction curve,
                     KUAnimatorListener* listener, SetNow setNow, SetTarget setTarget) {
    if (duration <= 0.0f && delay <= 0.0f) {
        setNow();
        return;
    }
    KFString state(key);
    KUAnimator* animator = view->animatorForKey(state);
    animator->addListener(listener);
    animator->setDelay(state, delay);
    animator->setDuration(state, duration);
    animator->setCurve(curve, state, view);
    setTarget(animator, state);
    animator->playStateWithUserInfo(state, true, view);
}
} // namespace

void KUView::animateAnchor(float x, float y, float duration, float delay, KFEasingFunction curve,
                           KUAnimatorListener* listener) {
    animateProperty(this, "_KUView_anchorPoint", duration, delay, curve, listener, [&] { setAnchor(x, y); },
                    [&](KUAnimator* a, const KFString& s) { a->setAnchor(s, this, x, y); });
}

void KUView::animateContentOffset(float x, float y, float duration, float delay, KFEasingFunction curve,
                                  KUAnimatorListener* listener) {
    animateProperty(this, "_KUView_contentOffset", duration, delay, curve, listener, [&] { setContentOffset(x, y); },
                    [&](KUAnimator* a, const KFString& s) { a->setContentOffset(s, this, x, y); });
}

void KUView::animateOrigin(float x, float y, float duration, float delay, KFEasingFunction curve,
                           KUAnimatorListener* listener) {
    animateProperty(this, "_KUView_origin", duration, delay, curve, listener, [&] { setOrigin(x, y); },
                    [&](KUAnimator* a, const KFString& s) { a->setOrigin(s, this, x, y); });
}

void KUView::animateSize(float width, float height, float duration, float delay, KFEasingFunction curve,
                         KUAnimatorListener* listener) {
    animateProperty(this, "_KUView_size", duration, delay, curve, listener, [&] { setSize(width, height); },
                    [&](KUAnimator* a, const KFString& s) { a->setSize(s, this, width, height); });
}

void KUView::animateTransform(const KFMatrix& transform, float duration, float delay, KFEasingFunction curve,
                              KUAnimatorListener* listener) {
    animateProperty(this, "_KUView_transform", duration, delay, curve, listener, [&] { setTransform(transform); },
                    [&](KUAnimator* a, const KFString& s) { a->setTransform(s, this, transform); });
}

void KUView::animateAlpha(float alpha, float duration, float delay, KFEasingFunction curve,
                          KUAnimatorListener* listener) {
    animateProperty(this, "_KUView_alpha", duration, delay, curve, listener, [&] { setAlpha(alpha); },
                    [&](KUAnimator* a, const KFString& s) { a->setAlpha(s, this, alpha); });
}

void KUView::animateBackgroundColor(const KFColor& color, float duration, float delay, KFEasingFunction curve,
                                    KUAnimatorListener* listener) {
    animateProperty(this, "_KUView_backgroundColor", duration, delay, curve, listener,
                    [&] { setBackgroundColor(color.r, color.g, color.b, color.a); },
                    [&](KUAnimator* a, const KFString& s) {
                        a->setBackgroundColor(s, this, color.r, color.g, color.b, color.a);
                    });
}

void KUView::animateForegroundColor(const KFColor& color, float duration, float delay, KFEasingFunction curve,
                                    KUAnimatorListener* listener) {
    animateProperty(this, "_KUView_foregroundColor", duration, delay, curve, listener,
                    [&] { setForegroundColor(color.r, color.g, color.b, color.a); },
                    [&](KUAnimator* a, const KFString& s) {
                        a->setForegroundColor(s, this, color.r, color.g, color.b, color.a);
                    });
}

// Steps a copy of the animators: a listener told inside a step may start a new animation of
// the same property, replacing the entry being walked (the replaced one has stopped).
void KUView::updateAnimators(float elapsed) {
    if (!mAnimators) {
        return;
    }
    {
        KUObjectSnapshot animators(mAnimators);
        for (u32 i = 0; i < animators.count(); i++) {
            static_cast<KUAnimator*>(animators.at(i))->update(elapsed);
        }
    }
    if (mFinishedAnimators) {
        KUObjectSnapshot finished(mFinishedAnimators);
        for (u32 i = 0; i < finished.count() && mAnimators; i++) {
            KUAnimator* animator = static_cast<KUAnimator*>(finished.at(i));
            KFString key = animator->currentStateName();
            if (mAnimators->objectForKey(key) == animator) {
                mAnimators->removeObjectForKey(key);
            }
        }
        mFinishedAnimators->release();
        mFinishedAnimators = nullptr;
    }
    if (mAnimators && mAnimators->count() == 0) {
        mAnimators->release();
        mAnimators = nullptr;
    }
}

// 9. Subviews.

void KUView::addSubview(KUView* view) {
    insertSubviewAtIndex(view, mSubviews->count());
}

u32 KUView::indexOfSubview(const KUView* view) const {
    if (!view) {
        return KFNotFound;
    }
    // From both ends at once (a view is a subview once at most): views mostly leave from the
    // back (the destructor and removeAllSubviews go from the last) or from the front, and
    // searching from one end only made letting go of n subviews cost n × n / 2 looks.
    u32 found = KFNotFound;
    u32 looks = 0;
    for (u32 front = 0, back = mSubviews->count(); front < back && found == KFNotFound; front++) {
        back--;
        looks++;
        if (mSubviews->objectAtIndex(back) == view) {
            found = back;
        } else if (front < back) {
            looks++;
            if (mSubviews->objectAtIndex(front) == view) {
                found = front;
            }
        }
    }
    gSubviewsSearched.fetch_add(looks, std::memory_order_relaxed);
    return found;
}

u64 KUView::subviewsSearched() {
    return gSubviewsSearched.load(std::memory_order_relaxed);
}

void KUView::insertSubviewAbove(KUView* view, KUView* sibling) {
    u32 index = indexOfSubview(sibling);
    insertSubviewAtIndex(view, index == KFNotFound ? 0 : index + 1);
}

void KUView::insertSubviewAtIndex(KUView* view, u32 index) {
    // A view inside itself would make the tree a loop that every walk follows for ever.
    if (!view || view == this || isDescendantOfView(view)) {
        return;
    }
    if (view->mSuperview == this && indexOfSubview(view) < index) {
        index--;
    }
    view->retain();
    view->removeFromSuperview();
    if (!view->parent()) {
        view->setParent(this);
    }
    view->mSuperview = this;
    u32 count = mSubviews->count();
    if (index >= count) {
        mSubviews->addObject(view);
    } else {
        mSubviews->insertObjectAtIndex(view, index);
    }
    setNeedsLayout();
    view->release();
}

void KUView::insertSubviewBelow(KUView* view, KUView* sibling) {
    u32 index = indexOfSubview(sibling);
    insertSubviewAtIndex(view, index == KFNotFound ? mSubviews->count() : index);
}

void KUView::removeFromSuperview() {
    if (parent() == mSuperview) {
        setParent(nullptr);
    }
    KUView* superview = mSuperview;
    if (!superview) {
        return;
    }
    mSuperview = nullptr;
    u32 index = superview->indexOfSubview(this);
    if (index != KFNotFound) {
        superview->mSubviews->removeObjectAtIndex(index);
    }
    superview->setNeedsLayout();
}

void KUView::removeAllSubviews() {
    for (u32 i = mSubviews->count(); i > 0; i--) {
        if (i > mSubviews->count()) {
            continue; // a leaving view took others with it
        }
        KUView* view = static_cast<KUView*>(mSubviews->objectAtIndex(i - 1));
        if (!isInternalSubview(view)) {
            view->removeFromSuperview();
        }
    }
}

void KUView::replaceSubview(KUView* oldView, KUView* newView) {
    u32 index = indexOfSubview(oldView);
    if (index == KFNotFound) {
        return;
    }
    oldView->removeFromSuperview();
    insertSubviewAtIndex(newView, index);
}

void KUView::sortSubviewsUsingFunction(KFCompareFunction compare) {
    if (compare) {
        mSubviews->sortUsingFunction(compare);
    }
}

// 10. Images: each texture has its own quad buffer at the same index.

void KUView::addImage(KGTexture* texture) {
    insertImageAtIndex(texture, mImages ? mImages->count() : 0);
}

void KUView::insertImageAbove(KGTexture* texture, KGTexture* other) {
    u32 index = mImages ? mImages->indexOfObject(other) : KFNotFound;
    if (index != KFNotFound) {
        insertImageAtIndex(texture, index + 1);
    }
}

void KUView::insertImageAtIndex(KGTexture* texture, u32 index) {
    if (!texture) {
        return;
    }
    if (!mImages) {
        mImages = new KFArray(1);
        mImageVertexBuffers = new KFArray(1);
    }
    if (index > mImages->count()) {
        return;
    }
    KCVertexBuffer* quad = KCVertexBuffer::create(kQuadVertexCount, kImageVertexFormat);
    if (!quad) {
        return;
    }
    mImages->insertObjectAtIndex(texture, index);
    mImageVertexBuffers->insertObjectAtIndex(quad, index);
    quad->release();
}

void KUView::insertImageBelow(KGTexture* texture, KGTexture* other) {
    u32 index = mImages ? mImages->indexOfObject(other) : KFNotFound;
    if (index != KFNotFound) {
        insertImageAtIndex(texture, index);
    }
}

void KUView::removeImage(KGTexture* texture) {
    u32 index = mImages && texture ? mImages->indexOfObject(texture) : KFNotFound;
    if (index != KFNotFound) {
        mImages->removeObjectAtIndex(index);
        mImageVertexBuffers->removeObjectAtIndex(index);
    }
}

void KUView::removeAllImages() {
    if (mImages) {
        mImages->removeAllObjects();
        mImageVertexBuffers->removeAllObjects();
    }
}

void KUView::replaceImage(KGTexture* oldTexture, KGTexture* newTexture) {
    u32 index = mImages && oldTexture ? mImages->indexOfObject(oldTexture) : KFNotFound;
    if (index == KFNotFound) {
        return;
    }
    mImages->removeObjectAtIndex(index);
    mImageVertexBuffers->removeObjectAtIndex(index);
    insertImageAtIndex(newTexture, index);
}

void KUView::setShaderForImage(KCShader* shader, KGTexture* texture) {
    if (!texture) {
        return;
    }
    if (shader) {
        if (!mImageShaders) {
            mImageShaders = new KFDictionary();
        }
        mImageShaders->setObjectForKey(shader, texture);
    } else if (mImageShaders) {
        mImageShaders->removeObjectForKey(texture);
        if (mImageShaders->count() == 0) {
            mImageShaders->release();
            mImageShaders = nullptr;
        }
    }
}

KCShader* KUView::shaderForImage(KGTexture* texture) const {
    if (!mImageShaders || !texture) {
        return nullptr;
    }
    return static_cast<KCShader*>(mImageShaders->objectForKey(texture));
}

// 11. Order among siblings.

void KUView::bringToFront() {
    if (mSuperview && !isFrontmost()) {
        mSuperview->insertSubviewAtIndex(this, mSuperview->mSubviews->count());
    }
}

void KUView::sendToBack() {
    if (mSuperview && !isBackmost()) {
        mSuperview->insertSubviewAtIndex(this, 0);
    }
}

bool KUView::isFrontmost() const {
    return mSuperview && mSuperview->mSubviews->lastObject() == this;
}

bool KUView::isBackmost() const {
    return mSuperview && mSuperview->mSubviews->firstObject() == this;
}

// 12. Conversion.

KFPoint KUView::convertPointFromView(KFPoint point, const KUView* view) const {
    if (view) {
        point = transformPoint(point, view->chainToView(nullptr));
    }
    return transformPoint(point, matrixInverse(chainToView(nullptr)));
}

KFPoint KUView::convertPointToView(KFPoint point, const KUView* view) const {
    point = transformPoint(point, chainToView(nullptr));
    return view ? transformPoint(point, matrixInverse(view->chainToView(nullptr))) : point;
}

KFRect KUView::convertRectFromView(KFRect rect, const KUView* view) const {
    if (view) {
        rect = transformRect(rect, view->chainToView(nullptr));
    }
    return transformRect(rect, matrixInverse(chainToView(nullptr)));
}

KFRect KUView::convertRectToView(KFRect rect, const KUView* view) const {
    rect = transformRect(rect, chainToView(nullptr));
    return view ? transformRect(rect, matrixInverse(view->chainToView(nullptr))) : rect;
}

// 13. Display and layout.

void KUView::displayRect(KFRect) {}

void KUView::setNeedsDisplay() {
    mNeedsDisplay = true;
    mNeedsGeometryUpdate = true;
}

void KUView::setNeedsDisplayIncludingSubviews(bool includingSubviews) {
    setNeedsDisplay();
    if (!includingSubviews) {
        return;
    }
    SubviewSnapshot views(mSubviews);
    for (u32 i = views.count(); i > 0; i--) {
        views.at(i - 1)->setNeedsDisplayIncludingSubviews(true);
    }
}

void KUView::displayIfNeeded() {
    if (!mNeedsDisplay) {
        return;
    }
    mDisplaying = true;
    // What a view renders for itself is not cut by the clipping of the views around it.
    const KFRect& scissor = drawingState().scissor;
    bool clipped = scissor.size.width != kNoScissor;
    if (clipped) {
        setScissorRect(false, 0, 0, 0, 0);
    }
    displayRect(KFMakeRect(mOrigin.x, mOrigin.y, mSize.width, mSize.height));
    if (clipped) {
        applyScissor(drawingState().scissor);
    }
    mDisplaying = false;
    mNeedsDisplay = false;
}

void KUView::layoutSubviews() {}

void KUView::setNeedsLayout() {
    mNeedsLayout = true;
    mNeedsGeometryUpdate = true;
}

void KUView::layoutIfNeeded() {
    if (mNeedsLayout) {
        layoutSubviews();
        mNeedsLayout = false;
    }
    SubviewSnapshot views(mSubviews);
    for (u32 i = 0; i < views.count(); i++) {
        KUView* view = views.at(i);
        if (!isInternalSubview(view)) {
            view->layoutIfNeeded();
        }
    }
}

KFSize KUView::sizeThatFits(KFSize size) const {
    return size;
}

KFSize KUView::subviewsSize() const {
    return subviewsFrame().size;
}

KFRect KUView::subviewsFrame() const {
    KFRect result;
    bool empty = true;
    for (u32 i = 0; i < mSubviews->count(); i++) {
        KFRect f = static_cast<KUView*>(mSubviews->objectAtIndex(i))->frame();
        if (empty) {
            result = f;
            empty = f.size.width * f.size.height == 0.0f;
            continue;
        }
        if (f.size.width * f.size.height == 0.0f) {
            continue;
        }
        float left = std::fmin(result.origin.x, f.origin.x);
        float top = std::fmin(result.origin.y, f.origin.y);
        float right = std::fmax(result.origin.x + result.size.width, f.origin.x + f.size.width);
        float bottom = std::fmax(result.origin.y + result.size.height, f.origin.y + f.size.height);
        result = KFMakeRect(left, top, right - left, bottom - top);
    }
    return result;
}

void KUView::sizeToFit() {}

// 14. Hit testing.

bool KUView::pointInside(float x, float y) const {
    float fx = x - mContentOffset.x;
    float fy = y - mContentOffset.y;
    return fx >= 0.0f && fx < mSize.width && fy >= 0.0f && fy < mSize.height;
}

KUView* KUView::hitTestWithOptions(const KFPoint* point, bool includeInputDisabled, bool includeHidden,
                                   bool searchOutside) {
    if (!point || (!includeInputDisabled && !mUserInputEnabled)) {
        return nullptr;
    }
    if (!includeHidden && (!(double(mAlpha) > 0.1) || mHidden)) {
        return nullptr;
    }
    bool inside = pointInside(point->x, point->y);
    if (!inside && !searchOutside) {
        return nullptr;
    }
    // Most views are neither turned nor fitted: their inverses are skipped.
    KFPoint content = mContentTransform.isIdentity ? *point : transformPoint(*point, matrixInverse(mContentTransform));
    for (u32 i = mSubviews->count(); i > 0; i--) {
        KUView* view = static_cast<KUView*>(mSubviews->objectAtIndex(i - 1));
        if (isInternalSubview(view)) {
            continue;
        }
        KFPoint q = KFMakePoint(content.x - view->mOrigin.x, content.y - view->mOrigin.y);
        if (!view->mTransform.isIdentity) {
            q = transformPoint(q, matrixInverse(view->mTransform));
        }
        q.x += view->mAnchor.x * view->mSize.width + view->mContentOffset.x;
        q.y += view->mAnchor.y * view->mSize.height + view->mContentOffset.y;
        KUView* hit = searchOutside ? view->hitTestWithOptions(&q, includeInputDisabled, includeHidden, true)
                                    : view->hitTest(q, includeInputDisabled, includeHidden);
        if (hit) {
            return hit;
        }
    }
    return inside ? this : nullptr;
}

KUView* KUView::hitTest(KFPoint point, bool includeInputDisabled, bool includeHidden) {
    return hitTestWithOptions(&point, includeInputDisabled, includeHidden, false);
}

KUView* KUView::hitTest(KFPoint point) {
    return hitTest(point, false, false);
}

// 15. Search.

KUView* KUView::viewWithTag(s32 tag) const {
    if (mTag == tag) {
        return const_cast<KUView*>(this);
    }
    for (u32 i = 0; i < mSubviews->count(); i++) {
        if (KUView* found = static_cast<KUView*>(mSubviews->objectAtIndex(i))->viewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

KUView* KUView::viewWithObjectID(const char* objectID) const {
    if (!objectID) {
        return nullptr;
    }
    const char* own = mObjectID.cString();
    if (own && std::strcmp(own, objectID) == 0) {
        return const_cast<KUView*>(this);
    }
    for (u32 i = 0; i < mSubviews->count(); i++) {
        if (KUView* found = static_cast<KUView*>(mSubviews->objectAtIndex(i))->viewWithObjectID(objectID)) {
            return found;
        }
    }
    return nullptr;
}

KUView* KUView::viewWithObjectID(const KFString& objectID) const {
    return viewWithObjectID(objectID.cString());
}

KFArray KUView::viewsWithClassName(const KFString& name, bool includeInternal) const {
    KFArray found;
    if (className().isEqualToString(name)) {
        found.addObject(const_cast<KUView*>(this));
    }
    for (u32 i = 0; i < mSubviews->count(); i++) {
        KUView* view = static_cast<KUView*>(mSubviews->objectAtIndex(i));
        if (includeInternal || !isInternalSubview(view)) {
            found.addObjectsFromArray(view->viewsWithClassName(name, includeInternal), false);
        }
    }
    return found;
}

// 16. The frame's work.

u32 KUView::updateIfNeeded(bool recursive) {
    u32 displayed = 0;
    bool marked = mNeedsDisplay || mNeedsLayout || mNeedsGeometryUpdate;
    if (mNeedsLayout) {
        layoutSubviews();
        mNeedsLayout = false;
    }
    if (mNeedsDisplay) {
        displayIfNeeded();
        displayed = 1;
    }
    if (marked) {
        rebuildVertexData();
    }
    if (recursive) {
        SubviewSnapshot views(mSubviews);
        for (u32 i = 0; i < views.count(); i++) {
            displayed += views.at(i)->updateIfNeeded(true);
        }
    }
    return displayed;
}

// The quads of the background, the mask and each image over the floored size; images placed
// by frame take their vertices from the texture (a nine-patch has 24).
void KUView::rebuildVertexData() {
    float quad[12];
    fillQuad(quad, std::floor(mSize.width), std::floor(mSize.height));
    u32 count = mImages ? mImages->count() : 0;
    bool frames = count > 0 && usesImageFrames();
    for (u32 i = 0; i < count; i++) {
        KGTexture* texture = static_cast<KGTexture*>(mImages->objectAtIndex(i));
        if (frames) {
            rebuildImageFrameAtIndex(i);
        } else {
            writeVertices(static_cast<KCVertexBuffer*>(mImageVertexBuffers->objectAtIndex(i)), quad,
                          texture->textureCoordinates(), kQuadVertexCount);
        }
    }
    if (!mBackgroundVertexBuffer) {
        mBackgroundVertexBuffer = KCVertexBuffer::create(kQuadVertexCount, kBackgroundVertexFormat);
    }
    if (mBackgroundVertexBuffer) {
        writeVertices(mBackgroundVertexBuffer, quad, nullptr, kQuadVertexCount);
    }
    if (mMaskVertexBuffer && mMaskImage) {
        writeVertices(mMaskVertexBuffer, quad, mMaskImage->textureCoordinates(), kQuadVertexCount);
    }
    mNeedsGeometryUpdate = false;
}

void KUView::rebuildImageFrameAtIndex(u32 index) {
    KGTexture* texture = static_cast<KGTexture*>(mImages->objectAtIndex(index));
    u32 count = texture->vertexCount();
    DrawingState& shared = drawingState();
    if (shared.positions.size() < count * 3) {
        shared.positions.resize(count * 3);
        shared.coordinates.resize(count * 2);
    }
    KFRect frame = frameForImageAtIndex(index);
    KFRect source = textureRectForImageAtIndex(index);
    bool ninePatch = count > kQuadVertexCount;
    texture->fillVertexPositions(shared.positions.data(), ninePatch, frame.origin.x, frame.origin.y,
                                 frame.size.width, frame.size.height);
    texture->fillTextureCoordinates(shared.coordinates.data(), ninePatch, source.origin.x, source.origin.y,
                                    source.size.width, source.size.height);
    KCVertexBuffer* buffer = static_cast<KCVertexBuffer*>(mImageVertexBuffers->objectAtIndex(index));
    if (buffer->capacity() != s32(count)) {
        KCVertexBuffer* sized = KCVertexBuffer::create(s32(count), kImageVertexFormat);
        if (!sized) {
            return;
        }
        mImageVertexBuffers->replaceObjectAtIndex(index, sized);
        sized->release();
        buffer = sized;
    }
    writeVertices(buffer, shared.positions.data(), shared.coordinates.data(), s32(count));
}

KGTexture* KUView::renderToTexture(KCRenderTarget* target, KGTexture* texture, const KFSize* size, bool clear,
                                   const KFColor* clearColor) {
    updateIfNeeded(false);
    KFSize pass = mSize;
    if (size && (size->width != 0.0f || size->height != 0.0f)) {
        pass = *size;
    }
    if (target) {
        target->retain();
    } else if (pass.width >= 1.0f && pass.height >= 1.0f && pass.width <= kMaximumTargetSide &&
               pass.height <= kMaximumTargetSide) {
        target = KCRenderTarget::create(u32(pass.width), u32(pass.height), 8);
    }
    if (!target) {
        return nullptr;
    }
    KGTexture* result = texture ? texture : KGTexture::textureWithDeviceTexture(target->colorTexture());
    renderPass(target, pass, clear, clearColor);
    target->release();
    return result;
}

// The view alone, its placement undone, drawn into the target with a projection of its own;
// target, projection and scissor are back afterwards.
void KUView::renderPass(KCRenderTarget* target, KFSize size, bool clear, const KFColor* clearColor) {
    pushWorldMatrix();
    KCRenderTarget* previous = currentRenderTarget();
    float projection[16];
    getProjectionMatrix(projection);
    DrawingState& shared = drawingState();
    KFRect outerScissor = shared.scissor;
    shared.scissor = KFMakeRect(0.0f, 0.0f, kNoScissor, kNoScissor);
    setScissorRect(false, 0, 0, 0, 0);
    setRenderTarget(target);
    if (clear) {
        KFColor color = clearColor ? *clearColor : KFMakeColor(0.0f, 0.0f, 0.0f, 0.0f);
        setClearColor(color.r, color.g, color.b, color.a);
        clearBuffers(KCClearColor | KCClearDepth | KCClearStencil);
    }
    setProjectionMatrix(renderTargetProjection(size.width, size.height).elements());
    setWorldMatrix(KFMatrixIdentity.elements());
    KFMatrix placed = mTransform;
    mTransform = mSuperview ? matrixInverse(transformToRoot()) : KFMatrixIdentity;
    drawContents(0);
    mTransform = placed;
    popWorldMatrix();
    setRenderTarget(previous);
    setProjectionMatrix(projection);
    shared.scissor = outerScissor;
    applyScissor(outerScissor);
}

// A texture given by the caller stays the caller's; only one made here is released.
KGTexture* KUView::renderToTextureScaled(KCRenderTarget* target, KGTexture* texture, const KFSize* size,
                                         bool clear, const KFColor* clearColor, float scale) {
    KGTexture* unscaled = renderToTexture(target, texture, size, clear, clearColor);
    if (!unscaled) {
        return nullptr;
    }
    unscaled->setFilter(true);
    KUImageView* view = new KUImageView(unscaled);
    KFSize natural = unscaled->size();
    view->setSize(natural.width * scale, natural.height * scale);
    KFSize whole = KFMakeSize(0.0f, 0.0f);
    KFColor transparent = KFMakeColor(0.0f, 0.0f, 0.0f, 0.0f);
    KGTexture* result = view->renderToTexture(nullptr, nullptr, &whole, true, &transparent);
    view->release();
    if (unscaled != texture) {
        unscaled->release();
    }
    return result;
}

void KUView::draw() {
    updateIfNeeded(false);
    pushWorldMatrix();
    translateWorldMatrix(std::round(mOrigin.x), std::round(mOrigin.y), 0.0f);
    if (!mTransform.isIdentity) {
        multiplyWorldMatrix(mTransform.elements());
    }
    translateWorldMatrix(-mAnchor.x * mSize.width, -mAnchor.y * mSize.height, 0.0f);
    drawContentsDefault();
    popWorldMatrix();
}

void KUView::update(float elapsed) {
    retain();
    updateAnimators(elapsed);
    SubviewSnapshot views(mSubviews);
    for (u32 i = views.count(); i > 0; i--) {
        views.at(i - 1)->update(elapsed);
    }
    release();
}

// 17. Focus.

KUView* KUView::firstFocusableView() {
    bool visible = !mHidden;
    for (const KUView* view = this; view && visible; view = view->mSuperview) {
        visible = view->mAlpha >= 0.5f && (view == this || !view->mHidden);
    }
    if (visible && acceptsFirstResponder()) {
        return this;
    }
    for (u32 i = 0; i < mSubviews->count(); i++) {
        if (KUView* found = static_cast<KUView*>(mSubviews->objectAtIndex(i))->firstFocusableView()) {
            return found;
        }
    }
    return nullptr;
}

namespace {
const u32 kFocusUp = 1;
const u32 kFocusDown = 2;
const u32 kFocusLeft = 4;
const u32 kFocusRight = 8;
// The off-axis distance counts this many times the on-axis one.
const float kOffAxisWeight = 2.0f;

bool isVisibleForFocus(const KUView* view) {
    for (; view; view = view->superview()) {
        if (!view->isUserInputEnabled() || view->isHidden() || view->alpha() == 0.0f) {
            return false;
        }
    }
    return true;
}

// Focus only goes where it can stay: a view that would refuse it, or that nobody sees, is
// passed over rather than leaving the focus stuck in front of it.
bool canTakeFocus(const KUView* view) {
    return view->acceptsFirstResponder() && isVisibleForFocus(view);
}

// A view that navigates (and can take the focus) stands for its whole subtree.
void collectFocusCandidates(KUView* view, std::vector<KUView*>& out) {
    if (view->isHidden() || view->alpha() == 0.0f) {
        return;
    }
    if (view->isFocusNavigationEnabled() && canTakeFocus(view)) {
        out.push_back(view);
        return;
    }
    const KFArray& subviews = view->subviews();
    for (u32 i = 0; i < subviews.count(); i++) {
        collectFocusCandidates(static_cast<KUView*>(subviews.objectAtIndex(i)), out);
    }
}

// Where a point of `view`'s superview lies at the top of the tree.
KFPoint pointAtTop(const KUView* view, KFPoint point) {
    const KUView* above = view->superview();
    return above ? above->convertPointToView(point, nullptr) : point;
}

// The requested directions of a key, limited to the view's allowed ones.
u32 requestedDirections(u32 keyCode, u32 allowed) {
    static const char* const names[4] = {"up", "down", "left", "right"};
    u32 requested = 0;
    for (u32 i = 0; i < 4; i++) {
        if ((allowed & (1u << i)) && isKeyForAction(keyCode, KFString(names[i]))) {
            requested |= 1u << i;
        }
    }
    return requested;
}

// The weighted distance to a candidate at (dx, dy) from the mover (dy > 0: above), or a
// negative value when it lies in none of the requested directions.
float focusDistance(u32 requested, float dx, float dy) {
    if (((requested & kFocusUp) && dy > 0.0f) || ((requested & kFocusDown) && dy < 0.0f)) {
        float off = kOffAxisWeight * dx;
        return dy * dy + off * off;
    }
    if (((requested & kFocusLeft) && dx > 0.0f) || ((requested & kFocusRight) && dx < 0.0f)) {
        float off = kOffAxisWeight * dy;
        return dx * dx + off * off;
    }
    return -1.0f;
}
} // namespace

KUView* KUView::findFocusTarget(u32 keyCode) {
    KUView* scope = focusGroup();
    if (!scope) {
        scope = mSuperview;
    }
    if (!scope) {
        return nullptr;
    }
    u32 requested = requestedDirections(keyCode, mNavigationDirections);
    if (requested == 0) {
        return nullptr;
    }
    for (u32 i = 0; i < 4; i++) {
        // A neighbour named by hand is taken out of sight too, but never one that refuses.
        if ((requested & (1u << i)) && mNavigationNeighbors[i] && mNavigationNeighbors[i]->acceptsFirstResponder()) {
            return mNavigationNeighbors[i];
        }
    }
    KFPoint p = pointAtTop(this, navigationPoint());
    std::vector<KUView*> candidates;
    collectFocusCandidates(scope, candidates);
    KUView* best = nullptr;
    float bestDistance = 2147483648.0f;
    for (KUView* candidate : candidates) {
        if (candidate == this) {
            continue;
        }
        KFPoint q = pointAtTop(candidate, candidate->center());
        float d = focusDistance(requested, p.x - q.x, p.y - q.y);
        if (d >= 0.0f && d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

KUView* KUView::focusGroup() const {
    for (KUView* view = mSuperview; view; view = view->mSuperview) {
        if (view->mObjectID.lowercaseString().containsString("group")) {
            return view;
        }
    }
    return nullptr;
}

namespace {
// The first tab stop in `view`'s subviews after `after` (from the first when it is not one of
// them), each subview's own subtree searched in turn.
KUView* nextTabStopInside(const KUView* view, const KUView* after) {
    const KFArray& subviews = view->subviews();
    u32 start = after ? view->indexOfSubview(after) : KFNotFound;
    start = start == KFNotFound ? 0 : start + 1;
    for (u32 i = start; i < subviews.count(); i++) {
        KUView* candidate = static_cast<KUView*>(subviews.objectAtIndex(i));
        if (candidate->isHidden() || candidate->alpha() == 0.0f) {
            continue;
        }
        if (candidate->isTabStop() && canTakeFocus(candidate)) {
            return candidate;
        }
        if (KUView* found = nextTabStopInside(candidate, nullptr)) {
            return found;
        }
    }
    return nullptr;
}
} // namespace

KUView* KUView::nextTabStop() {
    const KUView* current = this;
    for (KUView* above = mSuperview; above; current = above, above = above->mSuperview) {
        if (KUView* found = nextTabStopInside(above, current)) {
            return found;
        }
    }
    KUWindow* enclosing = window();
    return enclosing ? nextTabStopInside(enclosing, nullptr) : nullptr;
}

// 18.

bool KUView::isInternalSubview(const KUView*) const {
    return false;
}

// Destruction.

const char* const KFMessageViewNavigation = "KFMessageViewNavigation";

KUView::~KUView() {
    detachTouches();
    if (mAnimators) mAnimators->release();
    if (mFinishedAnimators) mFinishedAnimators->release();
    if (mImages) mImages->release();
    if (mImageVertexBuffers) mImageVertexBuffers->release();
    if (mImageShaders) mImageShaders->release();
    if (mCanvas) mCanvas->release();
    if (mBackgroundVertexBuffer) mBackgroundVertexBuffer->release();
    if (mMaskImage) mMaskImage->release();
    if (mMaskVertexBuffer) mMaskVertexBuffer->release();
    while (mSubviews->count() > 0) {
        KUView* view = static_cast<KUView*>(mSubviews->lastObject());
        if (view->mSuperview == this) {
            view->removeFromSuperview();
        } else {
            mSubviews->removeLastObject();
        }
    }
    mSubviews->release();
}
