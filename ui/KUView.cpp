// KUView: the view itself and its place in the tree: construction, the KFObject operations,
// appearance and flags, the tree around it, its subviews and their order, and destruction.
#include "ui/KUView.h"

#include <atomic>

#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"
#include "graphics/KGCanvas.h"
#include "graphics/KGTexture.h"
#include "render/KCVertexBuffer.h"
#include "ui/KUScreen.h"
#include "ui/KUViewPrivate.h"
#include "ui/KUWindow.h"

namespace {
// Views are built on interface-loading workers too.
std::atomic<u64> gSubviewsSearched{0};
// Views are also built on a view controller's load thread, so the counter is atomic.
std::atomic<u32> gNextViewNumber{1};
} // namespace

// Construction.

KUView::KUView() {
    initializeView();
}

KUView::KUView(float x, float y, float width, float height) {
    initializeView();
    mOrigin = KFMakePoint(x, y);
    mSize = KFMakeSize(width, height);
    // As setSize gives it: a view made in code holds what is presented on it at its own size.
    mContentSize = mSize;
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

// Each constructor calls this first, before sizes are set or state is restored, since it would
// overwrite them with the defaults.
void KUView::initializeView() {
    mAnimators = nullptr;
    mFinishedAnimators = nullptr;
    mContentSize = KFSize();
    mContentTransform = KFMatrixIdentity;
    mDisplaying = false;
    mCanvas = nullptr;
    mCanvasLayer = 0;
    mBackgroundVertexBuffer = nullptr;
    // Gives the view a name from the start; fetch_add returns the value before the step, so the
    // first view built is "view-1". setName replaces it.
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
    mSubviews = KFRef<KFArray>::adopt(new KFArray(1));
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
    // Four direction bits, 1 + 2 + 4 + 8, so all four are set until setFocusNavigationEnabled
    // gives another mask.
    mNavigationDirections = 15;
    mTabStop = false;
    for (KUView*& neighbor : mNavigationNeighbors) {
        neighbor = nullptr;
    }
    mContentMode = KUContentModeNone;
    mDrawOrder = 0;
}

// Returns true if the file held a "view" dictionary to restore from; an empty name, a resource
// that is not found or a file that gives no dictionary returns false and leaves the view as it
// was.
bool KUView::loadInterfaceFile(const KFString& interfaceFile) {
    if (interfaceFile.isNull() || interfaceFile.length() == 0) {
        return false;
    }
    KFString name = interfaceFile;
    // A name without an extension gets one, so "menu" becomes "menu.kinterface"; below, a name
    // starting with a slash is used as a path and others are looked up among the resources.
    if (name.pathExtension().length() == 0) {
        name = name.stringByAppendingPathExtension("kinterface");
    }
    KFString path = name.hasPrefix("/") ? name : KFEnvironment::sharedEnvironment()->pathForResource(name);
    if (path.isNull()) {
        return false;
    }
    auto root = KFRef<KFDictionary>::adopt(dictionaryWithPropertyListFile(path, true));
    if (!root) {
        return false;
    }
    // The view being built takes the file's state whatever class the file names.
    KFDictionary* view = dictionaryValueForKey(root, "view");
    if (view) {
        restoreState(view);
    }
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

// A child that is not a view becomes null in the cast, and insertSubviewAtIndex ignores null; the
// other child operations below rely on the subview methods handling null in the same way.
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

// Rebuilds a plain KUView from the saved state, so the copy has what stateDictionary records and
// no more; the caller owns the reference that new returns.
KFObject* KUView::copy() const {
    KFDictionary state = stateDictionary();
    return new KUView(&state);
}

KFString KUView::className() const {
    return "KUView";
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

// Each set bit picks one slot, bit i for slot i: directions 5 sets slots 0 and 2 and leaves 1 and
// 3 as they were. The neighbours are plain pointers and are not retained.
void KUView::setNavigationNeighbor(KUView* view, u32 directions) {
    for (u32 i = 0; i < 4; i++) {
        if (directions & (1u << i)) {
            mNavigationNeighbors[i] = view;
        }
    }
}

KUView* KUView::navigationNeighbor(u32 direction) const {
    // Takes a single direction bit, unlike the setter's mask; a combination such as 3 gives null.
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
    // Made on first use with the size the view has then; while a canvas exists, a call changes the
    // layer and returns the same one.
    if (!mCanvas) {
        mCanvas = KFRef<KGCanvas>::adopt(new KGCanvas(mSize));
    }
    mCanvasLayer = layer;
    return mCanvas;
}

KUScreen* KUView::screen() const {
    // The search starts at the superview, so a screen does not find itself; window() below does
    // the same, whereas enclosingWindowBase starts at the view itself.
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

// A view with no superview is its own root, so the result is not null.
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

// A view is not its own descendant, so insertSubviewAtIndex tests for that case separately.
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
    // Each round looks at one view from the back and one from the front, so five subviews are
    // looked at in the order 4, 0, 3, 1, 2. The second test of front against back keeps the middle
    // one from being looked at twice.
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
    // Added once per search rather than per look; relaxed order is enough because no other data
    // depends on the counter.
    gSubviewsSearched.fetch_add(looks, std::memory_order_relaxed);
    return found;
}

u64 KUView::subviewsSearched() {
    return gSubviewsSearched.load(std::memory_order_relaxed);
}

void KUView::insertSubviewAbove(KUView* view, KUView* sibling) {
    u32 index = indexOfSubview(sibling);
    // A sibling not found here puts the view at the back, index 0, while insertSubviewBelow puts
    // it at the front in that case. The index still counts the view itself if it is already a
    // subview; insertSubviewAtIndex corrects for that.
    insertSubviewAtIndex(view, index == KFNotFound ? 0 : index + 1);
}

void KUView::insertSubviewAtIndex(KUView* view, u32 index) {
    // A view inside itself would make the tree a loop that every walk follows for ever.
    if (!view || view == this || isDescendantOfView(view)) {
        return;
    }
    // Taking the view out shifts its later siblings down by one, so a target beyond it shifts too.
    // To put A above C in [A, B, C] the index is 3, becomes 2, and the result is [B, C, A].
    if (view->mSuperview == this && indexOfSubview(view) < index) {
        index--;
    }
    // Taken from its old superview, the view may have no other holder until it is added here.
    KFRef<KUView> hold(view);
    view->removeFromSuperview();
    // removeFromSuperview clears the parent when it is the superview; a parent that still stands
    // here is some other object and is kept.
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
}

void KUView::insertSubviewBelow(KUView* view, KUView* sibling) {
    u32 index = indexOfSubview(sibling);
    insertSubviewAtIndex(view, index == KFNotFound ? mSubviews->count() : index);
}

void KUView::removeFromSuperview() {
    if (parent() == mSuperview) {
        setParent(nullptr);
    }
    // Kept in a local because taking the view out of the array may release its last reference;
    // after that, no member of this view is touched.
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
    // Counting down keeps the indexes still to come valid as views leave; internal subviews stay
    // where they are.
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
    // Looked up before the old view leaves, so that the new one can take its place in the order; a
    // null newView makes this a plain removal.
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

// 11. Order among siblings.

void KUView::bringToFront() {
    // The test spares a view already in front from being taken out and put back, which would also
    // ask the superview for layout again.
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

// 18.

bool KUView::isInternalSubview(const KUView*) const {
    // A subclass that returns true for a view keeps it through removeAllSubviews; the destructor
    // does not ask and lets go of every subview.
    return false;
}

// Destruction.

const char* const KFMessageViewNavigation = "KFMessageViewNavigation";

KUView::~KUView() {
    detachTouches();
    while (mSubviews->count() > 0) {
        KUView* view = static_cast<KUView*>(mSubviews->lastObject());
        // removeFromSuperview clears the subview's pointer to this view, which matters when
        // something else still holds the subview. One whose mSuperview is no longer this view
        // would not leave this array that way, so it is taken out directly; otherwise the loop
        // would not end.
        if (view->mSuperview == this) {
            view->removeFromSuperview();
        } else {
            mSubviews->removeLastObject();
        }
    }
}
