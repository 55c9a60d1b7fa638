#include "foundation/KFObject.h"

#include <atomic>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"

// Nothing decides anything from these counters; they exist so tests and tools can spot
// leaks. Worker threads create objects too (a file read's data), so they are relaxed
// atomics: exactness across threads is not needed, but a plain integer would be a data race.
static std::atomic<u32> sLiveObjectCount{0};
static std::atomic<u32> sOverReleaseCount{0};

KFObject::KFObject() : mRetainCount(1) {
    sLiveObjectCount.fetch_add(1, std::memory_order_relaxed);
}

KFObject::KFObject(const KFObject&) : mRetainCount(1) {
    sLiveObjectCount.fetch_add(1, std::memory_order_relaxed);
}

KFObject& KFObject::operator=(const KFObject&) {
    return *this;
}

void KFObject::setName(const KFString&) {}

KFString KFObject::name() const {
    return description();
}

void KFObject::setTag(s32) {}

s32 KFObject::tag() const {
    return 0;
}

KFObject* KFObject::parent() const {
    return nullptr;
}

KFArray* KFObject::children() const {
    return nullptr;
}

KFString KFObject::description() const {
    KFString name = className();
    return KFString::stringWithFormat("%s(%p)", name.cString(), static_cast<const void*>(this));
}

u32 KFObject::hash() const {
    return static_cast<u32>(reinterpret_cast<uintptr_t>(this));
}

s32 KFObject::retainCount() const {
    return mRetainCount;
}

void KFObject::handleMessage(s32, KFObject*, const KFString&) {}

void KFObject::addChild(KFObject*) {}

u32 KFObject::indexOfChild(KFObject*) const {
    return 0;
}

void KFObject::insertChildAbove(KFObject*, KFObject*) {}

void KFObject::insertChildAtIndex(KFObject*, u32) {}

void KFObject::insertChildBelow(KFObject*, KFObject*) {}

void KFObject::removeFromParent() {}

void KFObject::removeAllChildren() {}

void KFObject::replaceChild(KFObject*, KFObject*) {}

// Asks each child in index order through the same search and returns the first answer, so
// a subclass's own override of the search is used at every level.
template <typename Key>
static KFObject* searchChildren(const KFObject* object, KFObject* (KFObject::*search)(Key) const, Key key) {
    KFArray* list = object->children();
    if (!list) {
        return nullptr;
    }
    u32 count = list->count();
    for (u32 i = 0; i < count; ++i) {
        KFObject* child = list->objectAtIndex(i);
        KFObject* found = child ? (child->*search)(key) : nullptr;
        if (found) {
            return found;
        }
    }
    return nullptr;
}

// Depth first, the object before its children and earlier children before later ones,
// so the first match in that order wins.
KFObject* KFObject::objectWithTag(s32 tag) const {
    if (this->tag() == tag) {
        return const_cast<KFObject*>(this);
    }
    return searchChildren<s32>(this, &KFObject::objectWithTag, tag);
}

KFObject* KFObject::objectWithName(const KFString& name) const {
    if (this->name().isEqualToString(name)) {
        return const_cast<KFObject*>(this);
    }
    return searchChildren<const KFString&>(this, &KFObject::objectWithName, name);
}

// The conversions all funnel into intValue, doubleValue and longLongValue, so a class
// that overrides only those stays consistent across every width.
bool KFObject::boolValue() const {
    return false;
}

s8 KFObject::charValue() const {
    return static_cast<s8>(static_cast<u8>(intValue()));
}

s16 KFObject::shortValue() const {
    return static_cast<s16>(static_cast<u16>(intValue()));
}

s32 KFObject::intValue() const {
    return 0;
}

s64 KFObject::longValue() const {
    return intValue();
}

s64 KFObject::longLongValue() const {
    return intValue();
}

u8 KFObject::unsignedCharValue() const {
    return static_cast<u8>(intValue() & 0xff);
}

u16 KFObject::unsignedShortValue() const {
    return static_cast<u16>(intValue() & 0xffff);
}

u32 KFObject::unsignedIntValue() const {
    return static_cast<u32>(intValue());
}

u64 KFObject::unsignedLongValue() const {
    return static_cast<u64>(static_cast<s64>(intValue()));
}

u64 KFObject::unsignedLongLongValue() const {
    return static_cast<u64>(longLongValue());
}

float KFObject::floatValue() const {
    return static_cast<float>(doubleValue());
}

double KFObject::doubleValue() const {
    return intValue();
}

u32 KFObject::objectType() const {
    return KFObjectTypeObject;
}

KFObject* KFObject::copy() const {
    return nullptr;
}

bool KFObject::isEqual(const KFObject* other) const {
    return other == this;
}

void KFObject::retain() {
    mRetainCount = static_cast<s32>(static_cast<u32>(mRetainCount) + 1);
}

// A release of an already-dead count is recorded rather than acted on: deleting twice
// would corrupt the heap, while a lowered count only makes the fault visible.
void KFObject::release() {
    s32 old = mRetainCount;
    mRetainCount = static_cast<s32>(static_cast<u32>(old) - 1);
    if (old <= 0) {
        sOverReleaseCount.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (old == 1) {
        delete this;
    }
}

void KFObject::restoreState(KFDictionary*) {}

KFDictionary KFObject::stateDictionary() const {
    return KFDictionary();
}

KFString KFObject::className() const {
    return "KFObject";
}

KFObject::~KFObject() {
    sLiveObjectCount.fetch_sub(1, std::memory_order_relaxed);
}

u32 KFObject::liveObjectCount() {
    return sLiveObjectCount.load(std::memory_order_relaxed);
}

u32 KFObject::overReleaseCount() {
    return sOverReleaseCount.load(std::memory_order_relaxed);
}
