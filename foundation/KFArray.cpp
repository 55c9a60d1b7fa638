/*
 * Implements an ordered array of retained object pointers packed into a byte buffer, whose length
 * gives the count. Adding retains, removing releases, and null is turned away, so loops can call
 * elements without a check. Copy construction and assignment share the buffer, so a change made
 * through one array shows in the others holding it, and the last holder releases the elements.
 * Searches and removals by value go through indexOfObject and so through isEqual. Deep copies,
 * merges and indented text descend into nested containers through the free functions at the end.
 */
#include "foundation/KFArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/KFDictionary.h"
#include "foundation/KFMutableData.h"
#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"
#include "foundation/KFSet.h"
#include "foundation/KFString.h"

namespace {

// Buffer lengths and capacities are in bytes; this converts them to and from element counts.
const u32 kPointerSize = sizeof(KFObject*);

// Element buffers double instead of growing by one slot, so appending n objects costs
// O(n) copies in total rather than one reallocation per append.
KFRef<KFMutableData> newElementBuffer(u32 capacity) {
    auto buffer = KFRef<KFMutableData>::adopt(new KFMutableData(capacity * kPointerSize));
    buffer->setGrowth(KFDataGrowthDoubling, 0);
    return buffer;
}

void appendBytesOf(std::string& text, const KFString& string) {
    // A string without bytes adds nothing, as std::string must not be given a null pointer.
    if (string.cString()) {
        text.append(string.cString(), string.byteLength());
    }
}

// Partitions around a random pivot, recurses into the left part and loops on the right. Taking [3,
// 1, 2] with pivot 3: the pivot is parked at the end, giving [2, 1, 3], both others move store up
// to 2, and the range 0 to 1 is sorted next. Elements equal to the pivot land on its right, and
// equal elements may change order.
void quicksortRange(KFArray& array, KFCompareFunction compare, s32 low, s32 high) {
    while (low < high) {
        // The pivot never comes from position high: rand() is taken modulo the span.
        s32 pivotIndex = low + rand() % (high - low);
        KFObject* pivot = array.objectAtIndex((u32)pivotIndex);
        array.exchangeObjectAtIndex((u32)pivotIndex, (u32)high);
        s32 store = low;
        for (s32 i = low; i < high; i++) {
            if (compare(array.objectAtIndex((u32)i), pivot) < 0) {
                array.exchangeObjectAtIndex((u32)i, (u32)store);
                store++;
            }
        }
        // Everything before store is now less than the pivot, so this swap puts the pivot in its
        // final place and neither part needs to include it.
        array.exchangeObjectAtIndex((u32)store, (u32)high);
        quicksortRange(array, compare, low, store - 1);
        low = store + 1;
    }
}

// Adds to `result` the elements of `array`, in order, that `other` contains (or, with `found`
// false, lacks). The caller owns the result, so the derived array is built in place.
void addElementsFoundIn(KFArray& result, const KFArray& array, const KFArray& other, bool found) {
    u32 n = array.count();
    for (u32 i = 0; i < n; i++) {
        KFObject* element = array.objectAtIndex(i);
        // Here the elements of `other` decide equality. Duplicates are judged one by one: [1, 1,
        // 2] against [1] adds both ones when found is true, and only the 2 when it is false.
        if ((other.indexOfObject(element) != KFNotFound) == found) {
            result.addObject(element);
        }
    }
}

} // namespace

KFArray::KFArray() : KFObject(), mCursor(0), mBuffer(nullptr) {}

KFArray::KFArray(u32 capacity) : KFObject(), mCursor(0), mBuffer(newElementBuffer(capacity)) {}

// Takes a share of the buffer without retaining the elements again; their references belong to the
// buffer. Use copy() for an array that can be changed on its own.
KFArray::KFArray(const KFArray& other) : KFObject(), mCursor(0), mBuffer(other.mBuffer) {}

KFArray& KFArray::operator=(const KFArray& other) {
    if (this == &other || mBuffer == other.mBuffer) {
        return *this;
    }
    // Only this array's share goes: arrays still sharing the old buffer keep their elements.
    KFRef<KFMutableData> incoming = other.mBuffer;
    // The incoming buffer is already held at this point: releasing the old elements may destroy
    // the other array itself, if one of them owned it.
    dropBuffer();
    mBuffer = std::move(incoming);
    mCursor = 0;
    return *this;
}

KFString KFArray::description() const {
    u32 n = count();
    if (n == 0) {
        return KFString("[]");
    }
    std::string text("[");
    for (u32 i = 0; i < n; i++) {
        text.append(i == 0 ? "\n\t" : ",\n\t");
        // Each element indents its own inner lines, so every level of nesting adds one more tab.
        appendBytesOf(text, indentedDescription(elements()[i]));
    }
    text.append("\n]");
    return KFString(text.data(), (u32)text.size(), KFStringEncodingDetect);
}

u32 KFArray::objectType() const {
    return KFObjectTypeArray;
}

KFObject* KFArray::copy() const {
    u32 n = count();
    // Keeps the capacity as well as the elements, in a buffer of its own; the elements themselves
    // are shared and retained once more.
    KFArray* result = new KFArray(mBuffer ? mBuffer->capacity() / kPointerSize : 0);
    for (u32 i = 0; i < n; i++) {
        result->addObject(elements()[i]);
    }
    return result;
}

KFString KFArray::className() const {
    return KFString("KFArray");
}

KFArray* KFArray::deepCopy() const {
    u32 n = count();
    KFArray* result = new KFArray(n);
    for (u32 i = 0; i < n; i++) {
        KFObject* element = elements()[i];
        // Null means the element is not a container, and then the new array shares it with this
        // one. A deep copy is owned here, so after addObject retains it the array is left as its
        // holder.
        auto deep = KFRef<KFObject>::adopt(deepCopyOfContainer(element));
        if (deep) {
            result->addObject(deep);
        } else {
            result->addObject(element);
        }
    }
    return result;
}

u32 KFArray::count() const {
    // With 8-byte pointers, a length of 24 bytes means 3 elements. An array that has no buffer yet
    // counts as empty.
    return mBuffer ? mBuffer->length() / kPointerSize : 0;
}

u32 KFArray::indexOfObject(const KFObject* object) const {
    u32 n = count();
    for (u32 i = 0; i < n; i++) {
        // The element decides equality, so a string element matches a number argument
        // whose description has the same text.
        if (elements()[i]->isEqual(object)) {
            return i;
        }
    }
    return KFNotFound;
}

u32 KFArray::indexOfObject(const KFObject& object) const {
    return indexOfObject(&object);
}

// Matches on the text of the description, so an element of any type can be found this way.
u32 KFArray::indexOfObject(const char* description) const {
    if (!description) {
        return KFNotFound;
    }
    u32 n = count();
    for (u32 i = 0; i < n; i++) {
        if (elements()[i]->description().isEqualToCString(description)) {
            return i;
        }
    }
    return KFNotFound;
}

KFObject* KFArray::randomObject() const {
    u32 n = count();
    if (n == 0) {
        return nullptr;
    }
    return elements()[(u32)rand() % n];
}

KFObject* KFArray::objectAtIndex(u32 index) const {
    // The range check also covers an array with no buffer, whose count is 0, so a null elements()
    // is not indexed.
    return index < count() ? elements()[index] : nullptr;
}

KFArray KFArray::sortedArrayUsingFunction(KFCompareFunction compare) const {
    u32 n = count();
    // A stable merge sort: equal elements keep their order, and a wide dictionary's keys (a
    // save's script values) sort in n log n comparisons, not n squared.
    std::vector<KFObject*> order(elements(), elements() + n);
    std::stable_sort(order.begin(), order.end(),
                     [compare](KFObject* a, KFObject* b) { return compare(a, b) < 0; });
    KFArray result(n);
    for (KFObject* element : order) {
        result.addObject(element);
    }
    return result;
}

// Sorts in place and does not keep equal elements in order; sortedArrayUsingFunction does. Arrays
// sharing this buffer see the new order too.
void KFArray::sortUsingFunction(KFCompareFunction compare) {
    s32 n = (s32)count();
    if (n > 1) {
        quicksortRange(*this, compare, 0, n - 1);
    }
}

KFArray KFArray::subarrayWithRange(KFRange range) const {
    u32 n = count();
    // Ranges come from data and scripts: one reaching past the end gives an empty array.
    if (range.location > n || range.length > n - range.location) {
        return KFArray();
    }
    KFArray result(range.length);
    for (u32 i = 0; i < range.length; i++) {
        result.addObject(elements()[range.location + i]);
    }
    return result;
}

KFString KFArray::componentsJoinedByString(const KFString& separator) const {
    u32 n = count();
    if (n == 0) {
        return KFString();
    }
    std::string text;
    for (u32 i = 0; i < n; i++) {
        if (i > 0) {
            appendBytesOf(text, separator);
        }
        appendBytesOf(text, elements()[i]->description());
    }
    return KFString(text.data(), (u32)text.size(), KFStringEncodingDetect);
}

KFArray KFArray::arrayByIntersectingWithArray(const KFArray& other) const {
    KFArray result;
    addElementsFoundIn(result, *this, other, true);
    return result;
}

// The other array's elements come first and duplicates stay: [1, 2] with [2, 3] gives [2, 3, 1,
// 2].
KFArray KFArray::unionWithArray(const KFArray& other) const {
    KFArray result(other.count() + count());
    result.addObjectsFromArray(other, false);
    result.addObjectsFromArray(*this, false);
    return result;
}

KFArray KFArray::arrayByRemovingObjectsInArray(const KFArray& other) const {
    KFArray result;
    addElementsFoundIn(result, *this, other, false);
    return result;
}

void KFArray::addObject(KFObject* object) {
    if (!object) {
        return;
    }
    if (!mBuffer) {
        mBuffer = newElementBuffer(1);
    }
    u32 n = count();
    // Grow first, store after: if the buffer cannot grow, the array is unchanged and the object is
    // not retained. The slot's address is fetched afterwards, as growing may move the buffer.
    if (!mBuffer->setLength((n + 1) * kPointerSize)) {
        return;
    }
    elements()[n] = object;
    object->retain();
}

void KFArray::addObjectsFromArray(const KFArray& other, bool merge) {
    // The other array may share this buffer, which moves as it grows: read its elements
    // by index each time, over the count it had at the start.
    u32 otherCount = other.count();
    for (u32 i = 0; i < otherCount; i++) {
        KFObject* theirs = other.objectAtIndex(i);
        // Without merge everything is appended. With merge, elements pair up by index and those
        // past this array's end are appended: [a, b] merged with plain objects [c, d, e] becomes
        // [c, d, e], while a pair of containers of the same kind is combined in place.
        if (!merge || i >= count()) {
            addObject(theirs);
            continue;
        }
        if (!mergeContainerInto(objectAtIndex(i), theirs)) {
            replaceObjectAtIndex(i, theirs);
        }
    }
}

// Swaps the pointers only, so no reference count changes; an index out of range leaves the array
// as it was.
void KFArray::exchangeObjectAtIndex(u32 i, u32 j) {
    u32 n = count();
    if (i >= n || j >= n) {
        return;
    }
    KFObject* held = elements()[i];
    elements()[i] = elements()[j];
    elements()[j] = held;
}

void KFArray::insertObjectAtIndex(KFObject* object, u32 index) {
    u32 n = count();
    if (!object || index > n) {
        return;
    }
    // This also catches the array without a buffer, since 0 is the one index it accepts, so
    // mBuffer is set below this point.
    if (index == n) {
        addObject(object);
        return;
    }
    if (!mBuffer->setLength((n + 1) * kPointerSize)) {
        return;
    }
    KFObject** slots = elements();
    // The ranges overlap, hence memmove. Inserting at 1 among 3 elements shifts the last 2 up by
    // one slot.
    memmove(slots + index + 1, slots + index, (n - index) * kPointerSize);
    slots[index] = object;
    object->retain();
}

void KFArray::removeAllObjects() {
    u32 n = count();
    if (n == 0) {
        return;
    }
    // Detach the elements first: a released element's destructor must not find them here.
    std::vector<KFObject*> released(elements(), elements() + n);
    mBuffer->setLength(0);
    for (KFObject* element : released) {
        element->release();
    }
}

// Removes the first equal element only, which need not be the very object passed in.
void KFArray::removeObject(KFObject* object) {
    u32 index = indexOfObject(object);
    if (index != KFNotFound) {
        removeObjectAtIndex(index);
    }
}

void KFArray::removeObjectAtIndex(u32 index) {
    u32 n = count();
    if (index >= n) {
        return;
    }
    KFObject** slots = elements();
    KFObject* removed = slots[index];
    memmove(slots + index, slots + index + 1, (n - index - 1) * kPointerSize);
    mBuffer->setLength((n - 1) * kPointerSize);
    // Released last, once the gap is closed and the length cut, because a destructor run here may
    // look at this array.
    removed->release();
}

void KFArray::removeObjectsInArray(const KFArray& other) {
    // Hold the other's elements while removing: it may share this buffer, and an element
    // removed here may have been kept alive only by it.
    auto pending = KFRef<KFArray>::adopt(new KFArray(other.count()));
    pending->addObjectsFromArray(other, false);
    u32 n = pending->count();
    for (u32 i = 0; i < n; i++) {
        // One match goes per element of the other array: [1, 1, 2] less [1] leaves [1, 2], whereas
        // arrayByRemovingObjectsInArray would leave [2].
        removeObject(pending->elements()[i]);
    }
}

void KFArray::removeLastObject() {
    u32 n = count();
    if (n > 0) {
        removeObjectAtIndex(n - 1);
    }
}

void KFArray::replaceObjectAtIndex(u32 index, KFObject* object) {
    u32 n = count();
    if (!object || index > n) {
        return;
    }
    if (index == n) {
        addObject(object);
        return;
    }
    KFObject* old = elements()[index];
    // The new object is retained before the old one is released, so putting an element back in its
    // own slot cannot destroy it.
    object->retain();
    elements()[index] = object;
    old->release();
}

// The cursor belongs to the array, so two enumerations of the same array cannot be nested.
// Removing an element already passed shifts the rest down and makes the next call skip one.
KFObject* KFArray::enumerationFirstObject() {
    mCursor = 0;
    return enumerationNextObject();
}

KFObject* KFArray::enumerationNextObject() {
    if (mCursor >= count()) {
        return nullptr;
    }
    return elements()[mCursor++];
}

bool KFArray::containsObject(const KFObject* object) const {
    return indexOfObject(object) != KFNotFound;
}

bool KFArray::containsObject(const KFObject& object) const {
    return indexOfObject(object) != KFNotFound;
}

bool KFArray::containsObject(int value) const {
    // A number on the stack will do as a probe, since the search only compares it and stores
    // nothing.
    KFNumber number(value);
    return indexOfObject(&number) != KFNotFound;
}

void KFArray::addObject(const KFString& string) {
    // The array needs a heap object it can retain. The temporary reference goes at the end of the
    // statement, leaving the array's own.
    addObject(KFRef<KFString>::adopt(new KFString(string)));
}

void KFArray::addObject(int value) {
    addObject(KFRef<KFNumber>::adopt(new KFNumber(value)));
}

void KFArray::insertObjectAtIndex(const KFString& string, u32 index) {
    insertObjectAtIndex(KFRef<KFString>::adopt(new KFString(string)), index);
}

void KFArray::removeObject(const KFString& string) {
    // Only compared, never stored, so the caller's string serves as the probe.
    removeObject(const_cast<KFString*>(&string));
}

void KFArray::removeObject(int value) {
    KFNumber number(value);
    removeObject(&number);
}

KFObject* KFArray::firstObject() const {
    return objectAtIndex(0);
}

KFObject* KFArray::lastObject() const {
    u32 n = count();
    return n > 0 ? objectAtIndex(n - 1) : nullptr;
}

s32 KFArray::intAtIndex(u32 index) const {
    KFObject* element = objectAtIndex(index);
    // A missing element reads as 0, the same as a stored zero; check count() where the difference
    // matters.
    return element ? element->intValue() : 0;
}

KFArray::~KFArray() {
    dropBuffer();
}

// The pointer holds only until the buffer's length next changes, so callers fetch it again after
// growing.
KFObject** KFArray::elements() const {
    return mBuffer ? static_cast<KFObject**>(mBuffer->bytes()) : nullptr;
}

void KFArray::dropBuffer() {
    if (!mBuffer) {
        return;
    }
    // The elements' references belong to the buffer, so only its last holder gives them up.
    if (mBuffer->retainCount() == 1) {
        removeAllObjects();
    }
    mBuffer.reset();
}

KFObject* randomObjectInArray(const KFArray& array) {
    return array.randomObject();
}

KFString indentedDescription(const KFObject* object) {
    KFString text = object->description();
    const char* bytes = text.cString();
    // Text of a single line is returned as it is; otherwise a tab follows each newline, and the
    // first line is left for the caller to indent.
    if (!bytes || !strchr(bytes, '\n')) {
        return text;
    }
    std::string indented;
    indented.reserve(text.byteLength() + 8);
    for (const char* c = bytes; *c; c++) {
        indented.push_back(*c);
        if (*c == '\n') {
            indented.push_back('\t');
        }
    }
    return KFString(indented.data(), (u32)indented.size(), text.encoding());
}

// The caller owns the result. Null means the object is not an array, dictionary or set, not that
// copying failed.
KFObject* deepCopyOfContainer(const KFObject* object) {
    if (const KFArray* array = dynamic_cast<const KFArray*>(object)) {
        return array->deepCopy();
    }
    if (const KFDictionary* dictionary = dynamic_cast<const KFDictionary*>(object)) {
        return dictionary->deepCopy();
    }
    if (const KFSet* set = dynamic_cast<const KFSet*>(object)) {
        return set->deepCopy();
    }
    return nullptr;
}

// True means `mine` has taken in the contents of `theirs`. On false nothing has changed, and
// addObjectsFromArray then replaces the element instead.
bool mergeContainerInto(KFObject* mine, KFObject* theirs) {
    KFDictionary* mineDictionary = dynamic_cast<KFDictionary*>(mine);
    KFDictionary* theirDictionary = dynamic_cast<KFDictionary*>(theirs);
    if (mineDictionary && theirDictionary) {
        mineDictionary->addEntriesFromDictionary(theirDictionary, true);
        return true;
    }
    KFArray* mineArray = dynamic_cast<KFArray*>(mine);
    KFArray* theirArray = dynamic_cast<KFArray*>(theirs);
    if (mineArray && theirArray) {
        // Nested arrays are appended, not paired by index: [1, 2] taking in [3] becomes [1, 2, 3].
        mineArray->addObjectsFromArray(*theirArray, false);
        return true;
    }
    return false;
}
