/*
 * Holds a state's timing, the name of the state that follows and a dictionary from objectID to
 * KUAnimationProperties. Whether entries come from an archive, from a request for a missing one or
 * from another state, they are KUAnimationProperties under string keys, which the unchecked casts
 * rely on. copyFrom fills one state from another with copies, so that the two can then be changed
 * apart.
 */
#include "ui/KUAnimationState.h"

#include "ui/KUAnimationProperties.h"

// Defaults and the empty entries must be in place before restoreState runs, since it skips missing
// timing keys and writes straight into mEntries.
KUAnimationState::KUAnimationState(const KFString& name, KFDictionary* dictionary)
    : mName(name), mDuration(0.5f), mDelay(0.0f), mNextState(""),
      mEntries(KFRef<KFDictionary>::adopt(new KFDictionary(1))) {
    if (dictionary) {
        restoreState(dictionary);
    }
}

KUAnimationState::KUAnimationState(const KFString& name, float duration, float delay,
                                   const KFString& nextState)
    : mName(name), mDuration(duration), mDelay(delay), mNextState(nextState),
      mEntries(KFRef<KFDictionary>::adopt(new KFDictionary(1))) {}

KFString KUAnimationState::name() const {
    return mName;
}

void KUAnimationState::restoreState(KFDictionary* state) {
    if (!state) {
        return;
    }
    KFObject* duration = state->objectForKey("duration");
    if (duration && duration->objectType() == KFObjectTypeNumber) {
        mDuration = duration->floatValue();
    }
    KFObject* delay = state->objectForKey("delay");
    if (delay && delay->objectType() == KFObjectTypeNumber) {
        mDelay = delay->floatValue();
    }
    // The two times keep their value when their key is missing, but a missing or non-string next
    // state resets to empty, meaning that none follows.
    KFObject* next = state->objectForKey("nextState");
    mNextState =
        next && next->objectType() == KFObjectTypeString ? *static_cast<KFString*>(next) : KFString("");
    KFObject* entries = state->objectForKey("entries");
    if (entries && entries->objectType() == KFObjectTypeDictionary) {
        readEntries(static_cast<KFDictionary*>(entries));
    }
}

// Adds to the entries already there and does not clear them first. A bad entry is skipped without
// stopping the rest.
void KUAnimationState::readEntries(KFDictionary* entries) {
    KFArray keys = entries->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFObject* key = keys.objectAtIndex(i);
        KFObject* value = entries->objectForKey(key);
        if (key->objectType() != KFObjectTypeString || !value ||
            value->objectType() != KFObjectTypeDictionary) {
            continue;
        }
        mEntries->setObjectForKey(
            KFRef<KUAnimationProperties>::adopt(new KUAnimationProperties(static_cast<KFDictionary*>(value))),
            key);
    }
}

KFDictionary KUAnimationState::stateDictionary() const {
    KFDictionary state(4);
    state.setFloatForKey(mDuration, KFString("duration"));
    state.setFloatForKey(mDelay, KFString("delay"));
    state.setStringForKey(mNextState, KFString("nextState"));
    auto entries = KFRef<KFDictionary>::adopt(new KFDictionary(mEntries->count()));
    KFArray keys = mEntries->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFObject* key = keys.objectAtIndex(i);
        // The entry's state comes back by value, so it is moved into a heap object that can be
        // reference counted.
        entries->setObjectForKey(
            KFRef<KFDictionary>::adopt(new KFDictionary(mEntries->objectForKey(key)->stateDictionary())),
            key);
    }
    state.setObjectForKey(entries, KFString("entries"));
    return state;
}

KFString KUAnimationState::className() const {
    return "KUAnimationState";
}

void KUAnimationState::setDuration(float seconds) {
    mDuration = seconds;
}

void KUAnimationState::setDelay(float seconds) {
    mDelay = seconds;
}

void KUAnimationState::setNextState(const KFString& name) {
    mNextState = name.isNull() ? KFString("") : name;
}

float KUAnimationState::duration() const {
    return mDuration;
}

float KUAnimationState::delay() const {
    return mDelay;
}

KFString KUAnimationState::nextState() const {
    return mNextState;
}

bool KUAnimationState::hasNextState() const {
    return mNextState.length() > 0;
}

KFArray KUAnimationState::objectIDs() const {
    return mEntries->allKeys();
}

// The dictionary itself keeps the position of the walk, so two walks over the same state cannot be
// interleaved.
KFObject* KUAnimationState::firstObjectID() {
    return mEntries->enumerationFirstKey();
}

KFObject* KUAnimationState::nextObjectID() {
    return mEntries->enumerationNextKey();
}

// The pointer is borrowed from mEntries and lasts only while the entry stays there; copyFrom, for
// one, drops them all. A null objectID gives null even with create.
KUAnimationProperties* KUAnimationState::propertiesForObjectID(const KFString& objectID, bool create) {
    if (objectID.isNull()) {
        return nullptr;
    }
    KUAnimationProperties* properties = static_cast<KUAnimationProperties*>(mEntries->objectForKey(objectID));
    if (!properties && create) {
        auto made = KFRef<KUAnimationProperties>::adopt(new KUAnimationProperties());
        mEntries->setObjectForKey(made, objectID);
        // The entries hold it now.
        properties = made;
    }
    return properties;
}

void KUAnimationState::copyFrom(const KUAnimationState* other) {
    // Copying from itself would empty the entries before they are read.
    if (!other || other == this) {
        return;
    }
    mDuration = other->mDuration;
    mDelay = other->mDelay;
    mNextState = other->mNextState;
    mEntries->removeAllObjects();
    KFArray keys = other->mEntries->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFObject* key = keys.objectAtIndex(i);
        // copy returns a new object, whose reference adopt takes over. Sharing the entry instead
        // would let an edit in one state change the other.
        mEntries->setObjectForKey(KFRef<KFObject>::adopt(other->mEntries->objectForKey(key)->copy()), key);
    }
}

KUAnimationState::~KUAnimationState() {}
