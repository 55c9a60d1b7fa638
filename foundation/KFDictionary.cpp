/*
 * Keeps key and value objects in a chained hash table on the C heap. The table's header sits
 * behind a reference-counted holder, so copying or assigning a dictionary shares one table, and a
 * change through one shows in the others. The typed setters end in setObjectForKey, which looks
 * for the key, grows the table at half load and takes an entry from the table's pool. Removal
 * unlinks first and releases keys and values last, because a release can run code that comes back
 * to this table. Enumeration uses a single cursor kept in the dictionary, not in the table.
 */
#include "foundation/KFDictionary.h"

#include <cstdarg>
#include <cstdlib>
#include <string>

#include "foundation/KFArray.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPointer.h"
#include "foundation/KFSet.h"
#include "foundation/KFString.h"

namespace {

const u32 kDefaultBucketCount = 11;

// Rounds down: 11 buckets give 5, so the sixth new key grows the table; 1 bucket gives 0, so the
// first key does.
u32 thresholdFor(u32 bucketCount) {
    // Half load keeps the chains short.
    return bucketCount / 2;
}

// Reads object, then key, until a null in either place: (a, k, b, null) stores only a under k. The
// caller starts and ends `pairs`.
void fillFromList(KFDictionary* dictionary, KFObject* object, va_list pairs) {
    while (object) {
        KFObject* key = va_arg(pairs, KFObject*);
        if (!key) {
            break;
        }
        dictionary->setObjectForKey(object, key);
        object = va_arg(pairs, KFObject*);
    }
}

// Empty means a container or string without content, or a number equal to 0. A dictionary that
// holds only empty values still counts as filled.
bool isEmptyValue(KFObject* value) {
    if (KFDictionary* dictionary = dynamic_cast<KFDictionary*>(value)) {
        return dictionary->count() == 0;
    }
    if (KFArray* array = dynamic_cast<KFArray*>(value)) {
        return array->count() == 0;
    }
    if (KFString* string = dynamic_cast<KFString*>(value)) {
        return string->length() == 0;
    }
    if (dynamic_cast<KFNumber*>(value)) {
        return value->doubleValue() == 0.0;
    }
    return false;
}

// Stores a value made for the call, leaving the dictionary as its only owner.
template <typename Key> void storeNewObject(KFDictionary* dictionary, KFObject* value, const Key& key) {
    // The adopted reference goes at the end of this statement, after the table has taken its own,
    // so the table must be one that retains values.
    dictionary->setObjectForKey(KFRef<KFObject>::adopt(value), key);
}

// A table's entries come from blocks that it hands out in turn and takes back onto a free
// list, so that a large dictionary makes a few allocations instead of one an entry and keeps
// its entries together. Blocks double with the entries made, from two up to 1,024.
struct EntryBlock {
    EntryBlock* next;
    u32 capacity;
    u32 used;
};

// Lies behind the table header. All zeros is a valid empty pool, which is how makeTable's calloc
// leaves it.
struct EntryPool {
    // Each free entry's first word links the next.
    void* freeEntries;
    EntryBlock* blocks;
    // Counts slots cut fresh from blocks, not entries taken again from the free list; it sets the
    // size of the next block.
    u32 made;
};

const u32 kLargestEntryBlock = 1024;

// The pool of the table whose header of `headerSize` bytes starts at `table`.
EntryPool* poolAfter(void* table, size_t headerSize) {
    return reinterpret_cast<EntryPool*>(static_cast<u8*>(table) + headerSize);
}

// Entries follow the block header directly. Their size is an argument because Entry is a protected
// type of KFDictionary, which these functions cannot name.
void* entryAt(EntryBlock* block, u32 index, size_t entrySize) {
    return reinterpret_cast<u8*>(block + 1) + index * entrySize;
}

// Uses a given-back entry first, then the next slot of the newest block, then a new block; null
// when malloc fails. The entry holds old or unset memory, so the caller must fill in every field.
void* takeEntry(EntryPool* pool, size_t entrySize) {
    if (void* entry = pool->freeEntries) {
        pool->freeEntries = *static_cast<void**>(entry);
        return entry;
    }
    EntryBlock* block = pool->blocks;
    if (!block || block->used == block->capacity) {
        // Made counts of 0, 2, 4 and 8 give blocks of 2, 2, 4 and 8 slots; from 1,024 on, each
        // block has 1,024.
        u32 capacity = pool->made < 2 ? 2 : pool->made < kLargestEntryBlock ? pool->made : kLargestEntryBlock;
        EntryBlock* grown = static_cast<EntryBlock*>(malloc(sizeof(EntryBlock) + capacity * entrySize));
        if (!grown) {
            return nullptr;
        }
        grown->next = block;
        grown->capacity = capacity;
        grown->used = 0;
        pool->blocks = block = grown;
    }
    pool->made++;
    return entryAt(block, block->used++, entrySize);
}

// The link overwrites the entry's first word, where the hash lies, and leaves its key alone; the
// caller clears the key beforehand to mark the slot as free.
void giveBackEntry(EntryPool* pool, void* entry) {
    *static_cast<void**>(entry) = pool->freeEntries;
    pool->freeEntries = entry;
}

// Takes every block from the pool, which starts over empty; freeBlocks frees them later.
EntryBlock* detachBlocks(EntryPool* pool) {
    EntryBlock* blocks = pool->blocks;
    pool->blocks = nullptr;
    pool->freeEntries = nullptr;
    pool->made = 0;
    return blocks;
}

void freeBlocks(EntryBlock* blocks) {
    while (blocks) {
        EntryBlock* next = blocks->next;
        free(blocks);
        blocks = next;
    }
}

void appendBytesOf(std::string& text, const KFString& string) {
    if (string.cString()) {
        text.append(string.cString(), string.byteLength());
    }
}

} // namespace

KFDictionary::KFDictionary() : KFObject(), mCursorBucket(-1), mHolder(nullptr), mCursorEntry(nullptr) {
    makeTable(kDefaultBucketCount, true, true);
}

// `capacity` is a count of buckets, not entries: 10 buckets take 5 entries before growing. 0
// becomes 1, because lookups take the hash modulo the bucket count.
KFDictionary::KFDictionary(u32 capacity)
    : KFObject(), mCursorBucket(-1), mHolder(nullptr), mCursorEntry(nullptr) {
    makeTable(capacity > 0 ? capacity : 1, true, true);
}

KFDictionary::KFDictionary(const KFDictionary& other)
    : KFObject(), mCursorBucket(-1), mHolder(other.mHolder), mCursorEntry(nullptr) {}

KFDictionary& KFDictionary::operator=(const KFDictionary& other) {
    if (this == &other || mHolder == other.mHolder) {
        return *this;
    }
    // Held before the old table is dropped, since that can destroy `other` when the old table's
    // values own it.
    KFRef<KFPointer> incoming = other.mHolder;
    dropTable();
    mHolder = std::move(incoming);
    mCursorBucket = -1;
    mCursorEntry = nullptr;
    return *this;
}

// The flags are set while the table is empty: an entry is released by the flags in force when it
// goes, so they must match those it was stored under.
KFDictionary* KFDictionary::dictionaryWithRetainPolicy(bool retainValues, bool retainKeys) {
    KFDictionary* dictionary = new KFDictionary();
    dictionary->table()->retainsValues = retainValues;
    dictionary->table()->retainsKeys = retainKeys;
    return dictionary;
}

void KFDictionary::setObjectsAndKeys(KFObject* object, ...) {
    // The new table is filled before the old one is let go, so objects that only the old
    // table kept alive can still be passed in.
    KFRef<KFPointer> oldHolder = std::move(mHolder);
    makeTable(kDefaultBucketCount, true, true);
    va_list pairs;
    va_start(pairs, object);
    fillFromList(this, object, pairs);
    va_end(pairs);

    // dropTable works on mHolder, so the old table moves back there for the call while the new one
    // waits aside.
    KFRef<KFPointer> newHolder = std::move(mHolder);
    mHolder = std::move(oldHolder);
    dropTable();
    mHolder = std::move(newHolder);
    mCursorBucket = -1;
    mCursorEntry = nullptr;
}

KFString KFDictionary::description() const {
    Table* t = table();
    std::string text("{");
    bool first = true;
    for (u32 b = 0; b < t->bucketCount; b++) {
        for (Entry* e = t->buckets[b]; e; e = e->next) {
            text.append(first ? "\n\t" : ",\n\t");
            first = false;
            appendBytesOf(text, e->key->description());
            text.append(" = ");
            appendBytesOf(text, indentedDescription(e->value));
        }
    }
    text.append("\n}");
    return KFString(text.data(), (u32)text.size(), KFStringEncodingDetect);
}

u32 KFDictionary::objectType() const {
    return KFObjectTypeDictionary;
}

// Shallow: the new table holds the same key and value objects and retains both, whatever this
// table's policy. Inserting at chain heads can give the copy another order.
KFObject* KFDictionary::copy() const {
    Table* t = table();
    KFDictionary* result = new KFDictionary(t->count);
    for (u32 b = 0; b < t->bucketCount; b++) {
        for (Entry* e = t->buckets[b]; e; e = e->next) {
            result->setObjectForKey(e->value, e->key);
        }
    }
    return result;
}

KFString KFDictionary::className() const {
    return KFString("KFDictionary");
}

u32 KFDictionary::count() const {
    return table()->count;
}

KFArray KFDictionary::allKeys() const {
    Table* t = table();
    KFArray keys(t->count);
    for (u32 b = 0; b < t->bucketCount; b++) {
        for (Entry* e = t->buckets[b]; e; e = e->next) {
            keys.addObject(e->key);
        }
    }
    return keys;
}

void KFDictionary::visitEntries(KFDictionaryEntryVisitor visit, void* context) const {
    Table* t = table();
    for (u32 b = 0; b < t->bucketCount; b++) {
        for (Entry* e = t->buckets[b]; e; e = e->next) {
            visit(e->key, e->value, context);
        }
    }
}

// Goes from the newest block to the oldest and through each block upwards; a reused slot shows its
// new entry at the old place.
void KFDictionary::visitEntriesInMemoryOrder(KFDictionaryEntryVisitor visit, void* context) const {
    Table* t = table();
    for (EntryBlock* block = poolAfter(t, sizeof(Table))->blocks; block; block = block->next) {
        for (u32 i = 0; i < block->used; i++) {
            Entry* e = static_cast<Entry*>(entryAt(block, i, sizeof(Entry)));
            // An entry given back has no key.
            if (e->key) {
                visit(e->key, e->value, context);
            }
        }
    }
}

KFObject* KFDictionary::anyObject() const {
    Table* t = table();
    for (u32 b = t->bucketCount; b > 0; b--) {
        if (t->buckets[b - 1]) {
            return t->buckets[b - 1]->value;
        }
    }
    return nullptr;
}

// Counts down to a random position in bucket order: of 5 entries, a rand of 7 picks position 2,
// the third.
KFObject* KFDictionary::randomObject() const {
    Table* t = table();
    if (t->count == 0) {
        return nullptr;
    }
    u32 position = (u32)rand() % t->count;
    for (u32 b = 0; b < t->bucketCount; b++) {
        for (Entry* e = t->buckets[b]; e; e = e->next) {
            if (position == 0) {
                return e->value;
            }
            position--;
        }
    }
    return nullptr;
}

KFObject* KFDictionary::objectForKey(const KFObject* key) const {
    if (!key) {
        return nullptr;
    }
    Entry* entry = findEntry(key, key->hash());
    return entry ? entry->value : nullptr;
}

KFObject* KFDictionary::objectForKey(const char* key) const {
    if (!key) {
        return nullptr;
    }
    // hashCString equals the string hash, so a C string finds a string key without a
    // key object being built.
    Table* t = table();
    u32 h = hashCString(key);
    for (Entry* e = t->buckets[h % t->bucketCount]; e; e = e->next) {
        if (e->hash == h && e->key->description().isEqualToCString(key)) {
            return e->value;
        }
    }
    return nullptr;
}

KFDictionary* KFDictionary::deepCopy() const {
    Table* t = table();
    KFDictionary* result = new KFDictionary(t->count);
    for (u32 b = 0; b < t->bucketCount; b++) {
        for (Entry* e = t->buckets[b]; e; e = e->next) {
            auto deep = KFRef<KFObject>::adopt(deepCopyOfContainer(e->value));
            if (deep) {
                result->setObjectForKey(deep, e->key);
            } else {
                result->setObjectForKey(e->value, e->key);
            }
        }
    }
    return result;
}

// With merge, a value that mergeContainerInto accepts stays in place; otherwise this dictionary
// takes the other's value object itself, in place of any value it had.
void KFDictionary::addEntriesFromDictionary(const KFDictionary* other, bool merge) {
    if (!other) {
        return;
    }
    KFArray keys = other->allKeys();
    u32 n = keys.count();
    for (u32 i = 0; i < n; i++) {
        KFObject* key = keys.objectAtIndex(i);
        KFObject* theirs = other->objectForKey(key);
        if (merge && mergeContainerInto(objectForKey(key), theirs)) {
            continue;
        }
        setObjectForKey(theirs, key);
    }
}

void KFDictionary::setObjectForKey(KFObject* object, KFObject* key) {
    if (!object || !key) {
        return;
    }
    u32 h = key->hash();
    Table* t = table();
    if (Entry* entry = findEntry(key, h)) {
        // The first key object stays; only the value changes. The new value is in place
        // before the old one goes, so the old one's destructor never finds itself here.
        KFObject* old = entry->value;
        // Retaining before releasing keeps an object alive that is stored again under its own key.
        if (t->retainsValues) {
            object->retain();
        }
        entry->value = object;
        if (t->retainsValues) {
            old->release();
        }
        return;
    }
    // Only a new key can grow the table. rehash replaces the buckets but not the header, so `t`
    // stays valid, while the bucket index must be worked out afterwards.
    if (t->count >= t->threshold) {
        rehash();
    }
    Entry* entry = static_cast<Entry*>(takeEntry(poolAfter(t, sizeof(Table)), sizeof(Entry)));
    if (!entry) {
        return;
    }
    u32 bucket = h % t->bucketCount;
    entry->hash = h;
    entry->key = key;
    entry->value = object;
    entry->next = t->buckets[bucket];
    t->buckets[bucket] = entry;
    t->count++;
    if (t->retainsValues) {
        object->retain();
    }
    if (t->retainsKeys) {
        key->retain();
    }
}

// Clears the table itself, so dictionaries that share it turn empty too; the buckets keep their
// grown size.
void KFDictionary::removeAllObjects() {
    freeEntries();
    mCursorBucket = -1;
    mCursorEntry = nullptr;
}

void KFDictionary::removeEmptyObjects() {
    Table* t = table();
    // Keys are gathered first because removing an entry during the walk would hand back memory the
    // walk still reads.
    auto emptyKeys = KFRef<KFArray>::adopt(new KFArray());
    for (u32 b = 0; b < t->bucketCount; b++) {
        for (Entry* e = t->buckets[b]; e; e = e->next) {
            if (isEmptyValue(e->value)) {
                emptyKeys->addObject(e->key);
            }
        }
    }
    u32 n = emptyKeys->count();
    for (u32 i = 0; i < n; i++) {
        removeObjectForKey(emptyKeys->objectAtIndex(i));
    }
    mCursorBucket = -1;
    mCursorEntry = nullptr;
}

void KFDictionary::removeObjectForKey(const KFObject* key) {
    if (!key) {
        return;
    }
    Table* t = table();
    u32 h = key->hash();
    // `link` points at the pointer that leads to the entry, a bucket or a next field, so unlinking
    // needs no special case for the chain's head.
    Entry** link = &t->buckets[h % t->bucketCount];
    while (*link && !((*link)->hash == h && (*link)->key->isEqual(key))) {
        link = &(*link)->next;
    }
    Entry* entry = *link;
    if (!entry) {
        return;
    }
    *link = entry->next;
    t->count--;
    // A cursor standing on the removed entry moves on rather than reading freed memory.
    if (mCursorEntry == entry) {
        // At the end of a chain this is null, and enumerationNextKey then goes on with the
        // following bucket.
        mCursorEntry = entry->next;
    }
    // All that the releases need is copied out before the entry goes back, as a destructor run by
    // them may store into this table and reuse it.
    bool releaseValue = t->retainsValues;
    bool releaseKey = t->retainsKeys;
    KFObject* oldKey = entry->key;
    KFObject* oldValue = entry->value;
    entry->key = nullptr;
    giveBackEntry(poolAfter(t, sizeof(Table)), entry);
    if (releaseValue) {
        oldValue->release();
    }
    if (releaseKey) {
        oldKey->release();
    }
}

KFObject* KFDictionary::enumerationFirstKey() {
    mCursorBucket = -1;
    mCursorEntry = nullptr;
    return enumerationNextKey();
}

// The cursor is the entry to return next, not the last one returned, so a caller may remove the
// key it just got. Adding keys meanwhile can rehash and relink the chains under the cursor.
KFObject* KFDictionary::enumerationNextKey() {
    Table* t = table();
    while (!mCursorEntry) {
        // Bucket -1 means not started. After the last bucket the index stays at the bucket count,
        // so later calls keep returning null until enumerationFirstKey starts again.
        if (mCursorBucket + 1 >= (s32)t->bucketCount) {
            mCursorBucket = (s32)t->bucketCount;
            return nullptr;
        }
        mCursorBucket++;
        mCursorEntry = t->buckets[mCursorBucket];
    }
    Entry* entry = mCursorEntry;
    mCursorEntry = entry->next;
    return entry->key;
}

KFObject* KFDictionary::objectForKey(const KFString& key) const {
    return objectForKey(static_cast<const KFObject*>(&key));
}

void KFDictionary::removeObjectForKey(const KFString& key) {
    removeObjectForKey(static_cast<const KFObject*>(&key));
}

bool KFDictionary::boolForKey(const KFString& key) const {
    KFObject* value = objectForKey(key);
    return value ? value->boolValue() : false;
}

bool KFDictionary::boolForKey(const KFObject* key) const {
    KFObject* value = objectForKey(key);
    return value ? value->boolValue() : false;
}

bool KFDictionary::boolForKey(const char* key) const {
    KFObject* value = objectForKey(key);
    return value ? value->boolValue() : false;
}

s32 KFDictionary::intForKey(const KFString& key) const {
    KFObject* value = objectForKey(key);
    return value ? value->intValue() : 0;
}

s32 KFDictionary::intForKey(const KFObject* key) const {
    KFObject* value = objectForKey(key);
    return value ? value->intValue() : 0;
}

s32 KFDictionary::intForKey(const char* key) const {
    KFObject* value = objectForKey(key);
    return value ? value->intValue() : 0;
}

float KFDictionary::floatForKey(const KFString& key) const {
    KFObject* value = objectForKey(key);
    return value ? value->floatValue() : 0.0f;
}

float KFDictionary::floatForKey(const char* key) const {
    KFObject* value = objectForKey(key);
    return value ? value->floatValue() : 0.0f;
}

double KFDictionary::doubleForKey(const char* key) const {
    KFObject* value = objectForKey(key);
    return value ? value->doubleValue() : 0.0;
}

u64 KFDictionary::unsignedLongLongForKey(const char* key) const {
    KFObject* value = objectForKey(key);
    return value ? value->unsignedLongLongValue() : 0;
}

void KFDictionary::setObjectForKey(KFObject* object, const KFString& key) {
    // The key is copied to the heap because the table keeps a reference beyond the caller's
    // string. If an equal key is present, that one stays and the copy is dropped.
    setObjectForKey(object, KFRef<KFString>::adopt(new KFString(key)));
}

void KFDictionary::setStringForKey(const KFString& value, const KFString& key) {
    storeNewObject(this, new KFString(value), key);
}

// The key object itself is stored, not a copy, so its hash must not change while it is in the
// table.
void KFDictionary::setStringForKey(const KFString& value, KFObject* key) {
    storeNewObject(this, new KFString(value), key);
}

void KFDictionary::setBoolForKey(bool value, const KFString& key) {
    storeNewObject(this, new KFNumber(value), key);
}

void KFDictionary::setBoolForKey(bool value, KFObject* key) {
    storeNewObject(this, new KFNumber(value), key);
}

void KFDictionary::setIntForKey(int value, const KFString& key) {
    storeNewObject(this, new KFNumber(value), key);
}

void KFDictionary::setIntForKey(int value, KFObject* key) {
    storeNewObject(this, new KFNumber(value), key);
}

void KFDictionary::setFloatForKey(float value, const KFString& key) {
    storeNewObject(this, new KFNumber(value), key);
}

void KFDictionary::setDoubleForKey(double value, const KFString& key) {
    storeNewObject(this, new KFNumber(value), key);
}

void KFDictionary::setUnsignedLongLongForKey(u64 value, const KFString& key) {
    storeNewObject(this, new KFNumber((unsigned long long)value), key);
}

KFDictionary::~KFDictionary() {
    dropTable();
}

// Valid while mHolder is set. The header keeps its address for the table's life, so a pointer
// taken here survives a rehash.
KFDictionary::Table* KFDictionary::table() const {
    return static_cast<Table*>(mHolder->pointerValue());
}

// Takes the hash so that setObjectForKey computes it once for search and insertion. Equal keys
// must have equal hashes, or the search looks in the wrong chain.
KFDictionary::Entry* KFDictionary::findEntry(const KFObject* key, u32 hash) const {
    Table* t = table();
    for (Entry* e = t->buckets[hash % t->bucketCount]; e; e = e->next) {
        if (e->hash == hash && e->key->isEqual(key)) {
            return e;
        }
    }
    return nullptr;
}

// Grows 11 buckets to 23 and the threshold from 5 to 11, relinking the entries by their stored
// hashes without asking the keys again.
void KFDictionary::rehash() {
    Table* t = table();
    u32 newCount = t->bucketCount * 2 + 1;
    Entry** newBuckets = static_cast<Entry**>(calloc(newCount, sizeof(Entry*)));
    // A failed growth leaves the table working as it was, with longer chains.
    if (!newBuckets) {
        return;
    }
    // Old buckets upwards, each chain from its head, each entry to the head of its new
    // chain: this walk fixes the order that callers see after growth.
    for (u32 b = 0; b < t->bucketCount; b++) {
        Entry* e = t->buckets[b];
        while (e) {
            Entry* next = e->next;
            u32 target = e->hash % newCount;
            e->next = newBuckets[target];
            newBuckets[target] = e;
            e = next;
        }
    }
    free(t->buckets);
    t->buckets = newBuckets;
    t->bucketCount = newCount;
    t->threshold = thresholdFor(newCount);
}

void KFDictionary::freeEntries() {
    Table* t = table();
    // Unlink everything before releasing: a value's destructor may look at this table.
    Entry* detached = nullptr;
    for (u32 b = 0; b < t->bucketCount; b++) {
        Entry* e = t->buckets[b];
        t->buckets[b] = nullptr;
        while (e) {
            Entry* next = e->next;
            e->next = detached;
            detached = e;
            e = next;
        }
    }
    t->count = 0;
    // The entries stay readable until the end; one that a release adds goes to new blocks.
    EntryBlock* blocks = detachBlocks(poolAfter(t, sizeof(Table)));
    bool releaseValues = t->retainsValues;
    bool releaseKeys = t->retainsKeys;
    while (detached) {
        Entry* next = detached->next;
        if (releaseValues) {
            detached->value->release();
        }
        if (releaseKeys) {
            detached->key->release();
        }
        detached = next;
    }
    // Only now, since the detached chain runs through these blocks.
    freeBlocks(blocks);
}

void KFDictionary::makeTable(u32 bucketCount, bool retainValues, bool retainKeys) {
    // The entry pool lies right after the header, freed with it.
    Table* t = static_cast<Table*>(calloc(1, sizeof(Table) + sizeof(EntryPool)));
    t->buckets = static_cast<Entry**>(calloc(bucketCount, sizeof(Entry*)));
    t->bucketCount = bucketCount;
    t->count = 0;
    t->threshold = thresholdFor(bucketCount);
    t->retainsValues = retainValues;
    t->retainsKeys = retainKeys;
    // The holder frees the header; the buckets and entries are freed here, by the last
    // dictionary that holds the table.
    mHolder.resetAdopting(new KFPointer(t, true));
}

// Only the last holder empties the table; with others left, this dictionary just lets go of its
// reference. The entries must go before the holder, which frees the header they are reached
// through.
void KFDictionary::dropTable() {
    if (!mHolder) {
        return;
    }
    if (mHolder->retainCount() == 1) {
        freeEntries();
        free(table()->buckets);
        table()->buckets = nullptr;
    }
    mHolder.reset();
}

// Retains both keys and values. The list must end in a null pointer, or the reading runs on past
// the arguments.
KFDictionary* dictionaryWithObjectsAndKeys(KFObject* object, ...) {
    KFDictionary* dictionary = new KFDictionary();
    va_list pairs;
    va_start(pairs, object);
    fillFromList(dictionary, object, pairs);
    va_end(pairs);
    return dictionary;
}
