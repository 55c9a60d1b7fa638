// KUView: the archive form. A view restores itself from the dictionary of an interface file
// (its subviews made through the view-class registry) and writes itself back the same way.
#include "ui/KUView.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "ui/KUViewClassRegistry.h"
#include "ui/KUViewPrivate.h"

namespace {
// Stores a new object the caller owned.
void setOwnedArchiveObject(KFDictionary& dictionary, KFObject* object, const char* key) {
    // Adopting takes over the reference the caller got from new or from a dictionaryWith helper,
    // so once the call returns the dictionary alone holds the object. An object that someone else
    // still owns must not be passed here.
    dictionary.setObjectForKey(KFRef<KFObject>::adopt(object), KFString(key));
}
} // namespace

// Archiving.

void KUView::restoreState(KFDictionary* state) {
    // Works as an overlay: a missing key leaves that property as it is, and a null state changes
    // nothing.
    if (!state) {
        return;
    }
    KFObject* objectID = state->objectForKey("objectID");
    // The name is taken only from a real string; the tag below is converted from whatever object
    // is stored.
    if (objectID && objectID->objectType() == KFObjectTypeString) {
        setName(*static_cast<KFString*>(objectID));
    }
    if (KFObject* tag = state->objectForKey("tag")) {
        setTag(tag->intValue());
    }
    // Geometry comes before the subviews, so restored children join a view that already has its
    // archived size, offset and content mode.
    restoreGeometry(state);
    restoreAppearance(state);
    if (KFObject* subviews = state->objectForKey("subviews")) {
        restoreSubviews(subviews);
    }
}

// "anchor" before "origin", so the file's origin is the one that stays.
void KUView::restoreGeometry(KFDictionary* state) {
    // With an anchor but no origin in the file, the origin that setAnchor shifted to hold the
    // frame still is the one that remains.
    if (KFDictionary* anchor = dictionaryValueForKey(state, "anchor")) {
        KFPoint point = pointFromDictionary(anchor);
        setAnchor(point.x, point.y);
    }
    if (KFDictionary* offset = dictionaryValueForKey(state, "contentOffset")) {
        KFPoint point = pointFromDictionary(offset);
        setContentOffset(point.x, point.y);
    }
    if (KFObject* mode = state->objectForKey("contentMode")) {
        setContentMode(mode->unsignedIntValue());
    }
    if (KFObject* blend = state->objectForKey("blendMode")) {
        setBlendMode(blend->unsignedIntValue());
    }
    if (KFDictionary* origin = dictionaryValueForKey(state, "origin")) {
        KFPoint point = pointFromDictionary(origin);
        setOrigin(point.x, point.y);
    }
    // Sizing works around the anchor point: with anchor x 0.5 and origin x 100, a width of 40
    // spans 80 to 120.
    if (KFDictionary* size = dictionaryValueForKey(state, "size")) {
        KFSize value = sizeFromDictionary(size);
        setSize(value.width, value.height);
    }
    if (KFDictionary* transform = dictionaryValueForKey(state, "transform")) {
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
    if (KFDictionary* background = dictionaryValueForKey(state, "backgroundColor")) {
        KFColor color = colorFromDictionary(background);
        setBackgroundColor(color.r, color.g, color.b, color.a);
    }
    if (KFDictionary* foreground = dictionaryValueForKey(state, "foregroundColor")) {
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
    // Clears before the type check, so a "subviews" value that is not an array still empties the
    // view, while a missing key never gets here and keeps the present subviews.
    removeAllSubviews();
    if (subviews->objectType() != KFObjectTypeArray) {
        return;
    }
    KFArray* elements = static_cast<KFArray*>(subviews);
    for (u32 i = 0; i < elements->count(); i++) {
        KFObject* element = elements->objectAtIndex(i);
        if (!KUViewPrivate::isDictionary(element)) {
            continue;
        }
        // The local reference ends with this block, so from then on the view lives through its
        // superview.
        if (auto view = KFRef<KUView>::adopt(createViewFromDictionary(static_cast<KFDictionary*>(element)))) {
            addSubview(view);
        }
    }
}

// Holds what restoreState reads, plus the class name. Subviews, images, clipping, tab stops and
// navigation neighbours are left out, so a property added here needs its counterpart in
// restoreGeometry or restoreAppearance.
KFDictionary KUView::stateDictionary() const {
    KFDictionary state(8);
    // className is virtual, so a subclass records its own name; restoreState does not read this
    // key.
    state.setStringForKey(className(), "class");
    state.setStringForKey(mObjectID, "objectID");
    state.setIntForKey(mTag, "tag");
    setOwnedArchiveObject(state, dictionaryWithPoint(mAnchor), "anchor");
    setOwnedArchiveObject(state, dictionaryWithPoint(mContentOffset), "contentOffset");
    state.setIntForKey(int(mContentMode), "contentMode");
    state.setIntForKey(int(mBlendMode), "blendMode");
    setOwnedArchiveObject(state, dictionaryWithPoint(mOrigin), "origin");
    setOwnedArchiveObject(state, dictionaryWithSize(mSize), "size");
    setOwnedArchiveObject(state, dictionaryWithMatrix(mTransform), "transform");
    // Boxed as unsigned to match the unsignedIntValue that reads it back.
    setOwnedArchiveObject(state, new KFNumber((unsigned int)mAutoresizingMask), "autoresizingMask");
    state.setBoolForKey(mHidden, "hidden");
    state.setFloatForKey(mAlpha, "alpha");
    setOwnedArchiveObject(state, dictionaryWithColor(mBackgroundColor), "backgroundColor");
    setOwnedArchiveObject(state, dictionaryWithColor(mForegroundColor), "foregroundColor");
    state.setBoolForKey(mUserInputEnabled, "isUserInputEnabled");
    return state;
}

// Recurses through the tree, each level starting from the virtual stateDictionary. Children are
// written in array order, back to front, and restoreSubviews adds them in that same order.
KFDictionary KUView::archiveDictionary() const {
    KFDictionary archive = stateDictionary();
    KFRef<KFArray> archived;
    for (u32 i = 0; i < mSubviews->count(); i++) {
        KUView* view = static_cast<KUView*>(mSubviews->objectAtIndex(i));
        // A view's own parts would otherwise come back as ordinary subviews beside those it makes
        // itself.
        if (isInternalSubview(view)) {
            continue;
        }
        // Created at the first archived child, so a view with none, or with only internal ones,
        // writes no "subviews" key.
        if (!archived) {
            archived = KFRef<KFArray>::adopt(new KFArray(mSubviews->count()));
        }
        archived->addObject(KFRef<KFDictionary>::adopt(new KFDictionary(view->archiveDictionary())));
    }
    if (archived) {
        archive.setObjectForKey(archived, KFString("subviews"));
    }
    return archive;
}
