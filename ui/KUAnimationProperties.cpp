/*
 * Keeps a set of animated view values, each with a flag that tells whether it takes part, plus an
 * optional curve and an optional dictionary of view keys. An archive is read from restoreState
 * through readCurve and readValues, and stateDictionary writes the same keys back, leaving out
 * each value whose flag is down. The view keys are reference counted, while the curve is a plain
 * owned pointer that copy must duplicate and the destructor must delete.
 */
#include "ui/KUAnimationProperties.h"

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFNumber.h"

namespace {
// Takes over the reference that a newly made object comes with. Afterwards the dictionary keeps
// the object alive, so callers must not release or adopt it again.
void setOwnedObject(KFDictionary& dictionary, KFObject* object, const char* key) {
    dictionary.setObjectForKey(KFRef<KFObject>::adopt(object), KFString(key));
}
} // namespace

KUAnimationProperties::KUAnimationProperties() {
    initialize();
}

KUAnimationProperties::KUAnimationProperties(KFDictionary* dictionary) {
    initialize();
    if (dictionary) {
        restoreState(dictionary);
    }
}

void KUAnimationProperties::initialize() {
    mProperties = nullptr;
    mCurve = nullptr;
    // The flags decide whether the values below count. Nothing in this class lowers a flag again,
    // so a property once set stays in the set for the object's life.
    mHasAlpha = mHasAnchor = mHasBackgroundColor = mHasContentOffset = mHasForegroundColor = false;
    mHasOrigin = mHasSize = mHasTransform = mHasUserInputEnabled = false;
    mAlpha = 0.0f;
    mAnchor = KFPoint();
    mBackgroundColor = KFColor();
    mContentOffset = KFPoint();
    mForegroundColor = KFColor();
    mOrigin = KFPoint();
    mSize = KFSize();
    mTransform = KFMatrixIdentity;
    mUserInputEnabled = false;
}

KFObject* KUAnimationProperties::copy() const {
    KUAnimationProperties* other = new KUAnimationProperties();
    if (mProperties) {
        other->mProperties.resetAdopting(mProperties->deepCopy());
    }
    // Two objects with the same pointer would both delete it, so the copy gets a record of its
    // own.
    if (mCurve) {
        other->mCurve = new Curve(*mCurve);
    }
    other->mHasAlpha = mHasAlpha;
    other->mHasAnchor = mHasAnchor;
    other->mHasBackgroundColor = mHasBackgroundColor;
    other->mHasContentOffset = mHasContentOffset;
    other->mHasForegroundColor = mHasForegroundColor;
    other->mHasOrigin = mHasOrigin;
    other->mHasSize = mHasSize;
    other->mHasTransform = mHasTransform;
    other->mHasUserInputEnabled = mHasUserInputEnabled;
    other->mAlpha = mAlpha;
    other->mAnchor = mAnchor;
    other->mBackgroundColor = mBackgroundColor;
    other->mContentOffset = mContentOffset;
    other->mForegroundColor = mForegroundColor;
    other->mOrigin = mOrigin;
    other->mSize = mSize;
    other->mTransform = mTransform;
    other->mUserInputEnabled = mUserInputEnabled;
    return other;
}

void KUAnimationProperties::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    // The dictionary is shared with the archive here, so a later change to it shows in both. copy
    // and stateDictionary make deep copies instead.
    if (KFDictionary* properties = dictionaryValueForKey(state, "properties")) {
        mProperties = properties;
    }
    readCurve(state);
    readValues(state);
}

// The curve is written as a dictionary under "curve"; older files keep "transition", "start"
// and "end" beside "curve" instead, so both forms are read.
void KUAnimationProperties::readCurve(KFDictionary* state) {
    // Without "curve" the older keys beside it are not looked at either, and a curve set earlier
    // stays as it is.
    KFObject* marker = state->objectForKey("curve");
    if (!marker) {
        return;
    }
    // With {"curve": {"start": 0.25}} the inner dictionary is read, giving start 0.25 and end 1.
    // With {"curve": 1, "start": 0.25} the 1 merely marks that there is a curve, and "start" comes
    // from the state itself.
    KFDictionary* source =
        marker->objectType() == KFObjectTypeDictionary ? static_cast<KFDictionary*>(marker) : state;
    Curve* record = curve(true);
    KFObject* transition = source->objectForKey("transition");
    bool named = transition && transition->objectType() == KFObjectTypeString;
    // A missing or non-string name is passed on as null, which leaves the choice to
    // easingFunctionNamed. All three fields are assigned on each read, so nothing of an earlier
    // curve is mixed in.
    record->function = easingFunctionNamed(named ? static_cast<KFString*>(transition)->cString() : nullptr);
    KFObject* start = numberValueForKey(source, "start");
    KFObject* end = numberValueForKey(source, "end");
    record->start = start ? start->floatValue() : 0.0f;
    record->end = end ? end->floatValue() : 1.0f;
}

// Goes through the setters so that a key that is found also raises its flag. A missing key leaves
// value and flag as they were, so restoring into a used set adds to it and does not clear it.
void KUAnimationProperties::readValues(KFDictionary* state) {
    if (KFObject* alpha = numberValueForKey(state, "alpha")) {
        setAlpha(alpha->floatValue());
    }
    if (KFDictionary* anchor = dictionaryValueForKey(state, "anchor")) {
        setAnchor(pointFromDictionary(anchor));
    }
    if (KFDictionary* color = dictionaryValueForKey(state, "backgroundColor")) {
        setBackgroundColor(colorFromDictionary(color));
    }
    if (KFDictionary* offset = dictionaryValueForKey(state, "contentOffset")) {
        setContentOffset(pointFromDictionary(offset));
    }
    if (KFDictionary* color = dictionaryValueForKey(state, "foregroundColor")) {
        setForegroundColor(colorFromDictionary(color));
    }
    if (KFDictionary* origin = dictionaryValueForKey(state, "origin")) {
        setOrigin(pointFromDictionary(origin));
    }
    if (KFDictionary* size = dictionaryValueForKey(state, "size")) {
        setSize(sizeFromDictionary(size));
    }
    if (KFDictionary* transform = dictionaryValueForKey(state, "transform")) {
        setTransform(matrixFromDictionary(transform));
    }
    // This property has no setter, so flag and value have to be set together by hand.
    if (KFObject* enabled = numberValueForKey(state, "userInputEnabled")) {
        mHasUserInputEnabled = true;
        mUserInputEnabled = enabled->boolValue();
    }
}

// A value whose flag is down writes no key, which readValues takes as not set. An alpha set to 0
// is therefore written, while an untouched alpha, also 0 in memory, is left out.
KFDictionary KUAnimationProperties::stateDictionary() const {
    KFDictionary state(8);
    if (mProperties) {
        setOwnedObject(state, mProperties->deepCopy(), "properties");
    }
    if (mCurve) {
        KFDictionary* curve = new KFDictionary(3);
        const char* name = easingFunctionName(mCurve->function);
        // A function without a name is written as "easeInOut", so the archive still has a
        // transition to read back.
        curve->setStringForKey(name ? name : "easeInOut", KFString("transition"));
        curve->setFloatForKey(mCurve->start, KFString("start"));
        curve->setFloatForKey(mCurve->end, KFString("end"));
        setOwnedObject(state, curve, "curve");
    }
    if (mHasAlpha)
        state.setFloatForKey(mAlpha, KFString("alpha"));
    if (mHasAnchor)
        setOwnedObject(state, dictionaryWithPoint(mAnchor), "anchor");
    if (mHasBackgroundColor)
        setOwnedObject(state, dictionaryWithColor(mBackgroundColor), "backgroundColor");
    if (mHasContentOffset)
        setOwnedObject(state, dictionaryWithPoint(mContentOffset), "contentOffset");
    if (mHasForegroundColor)
        setOwnedObject(state, dictionaryWithColor(mForegroundColor), "foregroundColor");
    if (mHasOrigin)
        setOwnedObject(state, dictionaryWithPoint(mOrigin), "origin");
    if (mHasSize)
        setOwnedObject(state, dictionaryWithSize(mSize), "size");
    if (mHasTransform)
        setOwnedObject(state, dictionaryWithMatrix(mTransform), "transform");
    if (mHasUserInputEnabled)
        state.setBoolForKey(mUserInputEnabled, KFString("userInputEnabled"));
    return state;
}

KFString KUAnimationProperties::className() const {
    return "KUAnimationProperties";
}

// Like the setters below, raises the flag even when the value equals the default, so an alpha of 0
// counts as set.
void KUAnimationProperties::setAlpha(float alpha) {
    mAlpha = alpha;
    mHasAlpha = true;
}

void KUAnimationProperties::setAnchor(KFPoint anchor) {
    mAnchor = anchor;
    mHasAnchor = true;
}

void KUAnimationProperties::setBackgroundColor(KFColor color) {
    mBackgroundColor = color;
    mHasBackgroundColor = true;
}

void KUAnimationProperties::setContentOffset(KFPoint offset) {
    mContentOffset = offset;
    mHasContentOffset = true;
}

void KUAnimationProperties::setForegroundColor(KFColor color) {
    mForegroundColor = color;
    mHasForegroundColor = true;
}

void KUAnimationProperties::setOrigin(KFPoint origin) {
    mOrigin = origin;
    mHasOrigin = true;
}

void KUAnimationProperties::setSize(KFSize size) {
    mSize = size;
    mHasSize = true;
}

void KUAnimationProperties::setTransform(const KFMatrix& transform) {
    mTransform = transform;
    mHasTransform = true;
}

// The getters return the default from initialize when nothing was set; the matching has method
// tells that apart from a real value.
float KUAnimationProperties::alpha() const {
    return mAlpha;
}

KFPoint KUAnimationProperties::anchor() const {
    return mAnchor;
}

KFColor KUAnimationProperties::backgroundColor() const {
    return mBackgroundColor;
}

KFPoint KUAnimationProperties::contentOffset() const {
    return mContentOffset;
}

KFColor KUAnimationProperties::foregroundColor() const {
    return mForegroundColor;
}

KFPoint KUAnimationProperties::origin() const {
    return mOrigin;
}

KFSize KUAnimationProperties::size() const {
    return mSize;
}

KFMatrix KUAnimationProperties::transform() const {
    return mTransform;
}

bool KUAnimationProperties::userInputEnabled() const {
    return mUserInputEnabled;
}

bool KUAnimationProperties::hasAlpha() const {
    return mHasAlpha;
}

bool KUAnimationProperties::hasAnchor() const {
    return mHasAnchor;
}

bool KUAnimationProperties::hasBackgroundColor() const {
    return mHasBackgroundColor;
}

bool KUAnimationProperties::hasContentOffset() const {
    return mHasContentOffset;
}

bool KUAnimationProperties::hasForegroundColor() const {
    return mHasForegroundColor;
}

bool KUAnimationProperties::hasOrigin() const {
    return mHasOrigin;
}

bool KUAnimationProperties::hasSize() const {
    return mHasSize;
}

bool KUAnimationProperties::hasTransform() const {
    return mHasTransform;
}

bool KUAnimationProperties::hasUserInputEnabled() const {
    return mHasUserInputEnabled;
}

// The record stays owned by this object and is not replaced once made, so callers may write
// through the pointer while the object lives.
KUAnimationProperties::Curve* KUAnimationProperties::curve(bool create) {
    if (!mCurve && create) {
        mCurve = new Curve{easingEaseInOut, 0.0f, 1.0f};
    }
    return mCurve;
}

const KUAnimationProperties::Curve* KUAnimationProperties::curve() const {
    return mCurve;
}

KFDictionary* KUAnimationProperties::properties() const {
    return mProperties;
}

KUAnimationProperties::~KUAnimationProperties() {
    delete mCurve;
}
