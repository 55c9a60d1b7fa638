/*
 * Exercises a retained-object dictionary built on a chained hash table, down to the exact order in
 * which it lists its keys. That order follows from the string hash, the number of buckets and the
 * insertion history, and the expected texts rely on it, so a change to the hash, the growth rule
 * or the place of new entries in a chain shows up in many tests. The others cover ownership of
 * keys and values, shared tables and copies, the built-in enumeration cursor, objects that call
 * back into the dictionary while they die, and reuse of entry memory.
 */
#include "foundation/KFDictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFNumber.h"
#include "foundation/KFSet.h"
#include "foundation/KFString.h"
#include "support/AllocationCounter.h"
#include "support/ContainerTestSupport.h"

namespace {

class KFDictionaryTest : public LeakCheckedTest {};

// Reads the table size, which the public interface does not report.
class ProbedDictionary : public KFDictionary {
public:
    ProbedDictionary() : KFDictionary() {}
    explicit ProbedDictionary(u32 capacity) : KFDictionary(capacity) {}
    u32 bucketCount() const { return table()->bucketCount; }
};

// The closing zero byte is handled like a comma, so the last item is stored before returning.
// Empty items are dropped, which lets "" stand for no keys at all.
std::vector<std::string> split(const char* list) {
    std::vector<std::string> items;
    std::string current;
    for (const char* c = list;; c++) {
        if (*c == ',' || *c == 0) {
            if (!current.empty()) {
                items.push_back(current);
            }
            current.clear();
            if (*c == 0) {
                return items;
            }
        } else {
            current.push_back(*c);
        }
    }
}

// The value stored under each key is the key's own text with "=" in front.
void insertKeys(KFDictionary& dictionary, const char* keys) {
    // Setters take the value first and the key second.
    for (const std::string& key : split(keys)) {
        dictionary.setStringForKey(KFString(("=" + key).c_str()), KFString(key.c_str()));
    }
}

// Each (key, value) pair, described, as the visit of the table's order or of memory order
// hands them over.
std::vector<std::pair<std::string, std::string>> visitedEntries(const KFDictionary& dictionary, bool memoryOrder) {
    std::vector<std::pair<std::string, std::string>> visited;
    // The lambda captures nothing; the vector reaches it through the context pointer.
    KFDictionaryEntryVisitor record = [](KFObject* key, KFObject* value, void* context) {
        static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(describe(*key),
                                                                                               describe(*value));
    };
    if (memoryOrder) {
        dictionary.visitEntriesInMemoryOrder(record, &visited);
    } else {
        dictionary.visitEntries(record, &visited);
    }
    return visited;
}

std::string keysInEnumerationOrder(KFDictionary& dictionary) {
    std::string text;
    // The cursor belongs to the dictionary, so this loop disturbs an enumeration already under way
    // on the same one. This is also why the parameter is not const.
    for (KFObject* key = dictionary.enumerationFirstKey(); key; key = dictionary.enumerationNextKey()) {
        if (!text.empty()) {
            text += ",";
        }
        text += describe(*key);
    }
    return text;
}

// Keys are listed by rising bucket, which is hash % bucket count, and from the head of each chain.
// In 11 buckets 'c' is in 0, 'b' in 2 and 'a' in 4, giving c,b,a. 'x' also falls in 2 and goes in
// front of 'b', giving c,x,b,a. Growth walks the old table in order and again puts each entry at
// the head, so keys that still share a bucket change places: ig,ab becomes ab,ig at 23.
TEST_F(KFDictionaryTest, TableOrderFollowsBucketsChainsAndGrowth) {
    // Expected orders worked out from the string hash (h * 31 + byte, zero byte included):
    // 'a' 3007, 'b' 3038, 'c' 3069, 'x' 3720; 'ab' and 'ig' share a bucket at 11 and 23.
    struct Case {
        const char* inserted;
        const char* removed;
        const char* order;
        u32 buckets;
    } cases[] = {
        {"a,b,c", "", "c,b,a", 11},
        {"a,b,c,x", "", "c,x,b,a", 11},
        {"a,b,c,d,e", "", "c,b,a,e,d", 11},
        {"a,b,c,d,e,f", "", "b,e,c,f,a,d", 23},
        {"a,b,c,x,y,z", "", "b,y,z,c,a,x", 23},
        {"ab,ig,c", "", "c,ig,ab", 11},
        {"ab,ig,a,b,c,d", "", "ab,ig,b,c,a,d", 23},
        {"a,b,c,d,e,f,g,h,i,j,k,l", "", "l,i,f,c,k,h,e,b,j,g,d,a", 47},
        {"a,b,c,x", "c", "x,b,a", 11},
        {"a,b,c,x", "x", "c,b,a", 11},
        {"a,b,c,d,e,f", "b", "e,c,f,a,d", 23},
        {"a,b,c,d,e,f,g,h,i,j,k,l", "a,d,g,j", "l,i,f,c,k,h,e,b", 47},
        {"a,b,c", "q", "c,b,a", 11},
        {"a,b,c,a,b", "", "c,b,a", 11},
    };
    // Removing 'q', which is not there, and setting 'a' and 'b' a second time both leave order and
    // size as they were.
    for (const Case& c : cases) {
        ProbedDictionary dictionary;
        insertKeys(dictionary, c.inserted);
        for (const std::string& key : split(c.removed)) {
            dictionary.removeObjectForKey(KFString(key.c_str()));
        }
        EXPECT_EQ(joined(dictionary.allKeys()), c.order) << c.inserted << " - " << c.removed;
        EXPECT_EQ(keysInEnumerationOrder(dictionary), c.order) << c.inserted << " - " << c.removed;
        // The expected order also supplies the expected count, so a key lost or listed twice is
        // caught.
        EXPECT_EQ(dictionary.count(), split(c.order).size());
        EXPECT_EQ(dictionary.bucketCount(), c.buckets) << c.inserted;
    }
}

TEST_F(KFDictionaryTest, DictionaryGrowsTo23BucketsAtTheSixthKeyAndCountsStayExact) {
    ProbedDictionary dictionary;
    const char* keys[] = {"k1", "k2", "k3", "k4", "k5", "k6", "k7"};
    // Five keys fit in 11 buckets; the sixth would fill more than half of them, so the table grows
    // to 2 * 11 + 1 = 23.
    const u32 bucketsAfter[] = {11, 11, 11, 11, 11, 23, 23};
    for (u32 i = 0; i < 7; i++) {
        dictionary.setIntForKey((int)i, KFString(keys[i]));
        EXPECT_EQ(dictionary.count(), i + 1);
        EXPECT_EQ(dictionary.bucketCount(), bucketsAfter[i]) << keys[i];
    }
    for (u32 i = 0; i < 7; i++) {
        EXPECT_EQ(dictionary.intForKey(keys[i]), (s32)i);
    }
    // Replacing a value at the threshold is no new key, so the table does not grow.
    ProbedDictionary atThreshold;
    // Five is the most that 11 buckets take before growing, so a replacement wrongly counted as a
    // new key would show at once.
    insertKeys(atThreshold, "a,b,c,d,e");
    insertKeys(atThreshold, "a");
    EXPECT_EQ(atThreshold.bucketCount(), 11u);
}

TEST_F(KFDictionaryTest, CapacityGivesTheFirstTableSize) {
    // The capacity is the bucket count, with 0 raised to 1. A table grows from n to 2n + 1 when
    // the new key makes more keys than half its buckets: 4 buckets hold two keys and grow to 9 at
    // the third, and 100 hold fifty and grow to 201 at the next. Starting from 1, the sizes are 3,
    // 7 and 15.
    struct Case {
        u32 capacity;
        u32 keys;
        u32 buckets;
    } cases[] = {{0, 0, 1}, {0, 1, 3}, {0, 2, 7},      {0, 4, 15},
                 {4, 2, 4}, {4, 3, 9}, {100, 50, 100}, {100, 51, 201}};
    for (const Case& c : cases) {
        ProbedDictionary dictionary(c.capacity);
        for (u32 i = 0; i < c.keys; i++) {
            dictionary.setIntForKey((int)i, KFString(std::to_string(i).c_str()));
        }
        EXPECT_EQ(dictionary.bucketCount(), c.buckets) << c.capacity << "/" << c.keys;
        EXPECT_EQ(dictionary.count(), c.keys);
    }
}

TEST_F(KFDictionaryTest, SettingAnExistingKeyKeepsTheKeyAndReplacesTheValue) {
    // Two separate objects with the same text, so the test can tell which of them the dictionary
    // holds.
    KFString* firstKey = new KFString("k");
    KFString* secondKey = new KFString("k");
    KFNumber* oldValue = new KFNumber(1);
    KFNumber* newValue = new KFNumber(2);
    KFDictionary dictionary;
    dictionary.setObjectForKey(oldValue, firstKey);
    EXPECT_EQ(oldValue->retainCount(), 2);
    EXPECT_EQ(firstKey->retainCount(), 2);
    dictionary.setObjectForKey(newValue, secondKey);
    EXPECT_EQ(dictionary.count(), 1u);
    // The first key object stays in the table, and the second is used only to find it, so its
    // count stays at 1.
    EXPECT_EQ(dictionary.allKeys().objectAtIndex(0), firstKey);
    EXPECT_EQ(dictionary.objectForKey(secondKey), newValue);
    EXPECT_EQ(oldValue->retainCount(), 1);
    EXPECT_EQ(newValue->retainCount(), 2);
    EXPECT_EQ(secondKey->retainCount(), 1);
    // Storing the value that is already there must leave its count balanced: the test's reference
    // plus the dictionary's.
    dictionary.setObjectForKey(newValue, firstKey);
    EXPECT_EQ(newValue->retainCount(), 2);
    for (KFObject* o :
         {(KFObject*)firstKey, (KFObject*)secondKey, (KFObject*)oldValue, (KFObject*)newValue}) {
        o->release();
    }
}

// A value that, while it dies, looks up the key it was stored under.
class ValueThatLooksBack : public KFObject {
public:
    // Both pointers are plain and not retained; the dictionary and the variable must outlive this
    // object.
    ValueThatLooksBack(KFDictionary* dictionary, KFObject** seen) : mDictionary(dictionary), mSeen(seen) {}
    ~ValueThatLooksBack() override { *mSeen = mDictionary->objectForKey("key"); }

private:
    KFDictionary* mDictionary;
    KFObject** mSeen;
};

TEST_F(KFDictionaryTest, AReplacedValueDiesAfterTheNewOneIsInPlace) {
    KFDictionary dictionary;
    KFObject* seen = nullptr;
    ValueThatLooksBack* old = new ValueThatLooksBack(&dictionary, &seen);
    dictionary.setObjectForKey(old, KFString("key"));
    // The dictionary now holds the only reference, so replacing the value destroys it in the
    // middle of the setter.
    old->release();
    KFString* replacement = new KFString("new");
    dictionary.setObjectForKey(replacement, KFString("key"));
    // The dying value already finds its successor. Releasing it before the new value was stored
    // would let the lookup meet an object that is being destroyed.
    EXPECT_EQ(seen, replacement);
    EXPECT_EQ(replacement->retainCount(), 2);
    replacement->release();
}

TEST_F(KFDictionaryTest, NullKeysAndObjectsAreIgnored) {
    KFDictionary dictionary;
    dictionary.setIntForKey(1, KFString("k"));
    KFObject* value = dictionary.objectForKey("k");
    // A null value neither removes the key nor changes what is stored under it.
    dictionary.setObjectForKey(nullptr, KFString("k"));
    dictionary.setObjectForKey(value, static_cast<KFObject*>(nullptr));
    EXPECT_EQ(dictionary.count(), 1u);
    EXPECT_EQ(dictionary.objectForKey("k"), value);
    // Lookup takes either an object or a C string, so the cast picks which of the two is tested
    // with null.
    EXPECT_EQ(dictionary.objectForKey(static_cast<const KFObject*>(nullptr)), nullptr);
    EXPECT_EQ(dictionary.objectForKey(static_cast<const char*>(nullptr)), nullptr);
    dictionary.removeObjectForKey(static_cast<const KFObject*>(nullptr));
    EXPECT_EQ(dictionary.count(), 1u);
}

TEST_F(KFDictionaryTest, CStringLookupMatchesStringKeysByBytes) {
    KFDictionary dictionary;
    const char* keys[] = {"a", "name", "h\xC3\xA9llo", "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87", ""};
    for (int i = 0; i < 5; i++) {
        // Values start at 10 because a missing key reads as 0, which would otherwise pass for the
        // first one.
        dictionary.setIntForKey(i + 10, KFString(keys[i]));
    }
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(dictionary.intForKey(keys[i]), i + 10) << keys[i];
        // Both hashes must agree for any text, or a C string lookup would search the wrong bucket.
        EXPECT_EQ(hashCString(keys[i]), KFString(keys[i]).hash());
    }
    // A key's prefix and a longer text that starts with the key both miss, so the whole length
    // takes part in the comparison.
    EXPECT_EQ(dictionary.objectForKey("nam"), nullptr);
    EXPECT_EQ(dictionary.objectForKey("names"), nullptr);
    // A number key describes itself as "7" but hashes as 7, so the C string misses it.
    KFNumber* seven = new KFNumber(7);
    dictionary.setIntForKey(1, seven);
    EXPECT_EQ(dictionary.objectForKey("7"), nullptr);
    EXPECT_EQ(dictionary.intForKey(seven), 1);
    seven->release();
}

TEST_F(KFDictionaryTest, RemovalReleasesKeyAndValue) {
    KFString* key = new KFString("k");
    KFString* value = new KFString("v");
    KFDictionary dictionary;
    dictionary.setObjectForKey(value, key);
    // Removing a key that is not there changes nothing, while an equal but different key object
    // removes the entry below.
    dictionary.removeObjectForKey(KFString("other"));
    EXPECT_EQ(dictionary.count(), 1u);
    dictionary.removeObjectForKey(KFString("k"));
    EXPECT_EQ(dictionary.count(), 0u);
    EXPECT_EQ(key->retainCount(), 1);
    EXPECT_EQ(value->retainCount(), 1);
    key->release();
    value->release();
}

TEST_F(KFDictionaryTest, RemoveAllObjectsKeepsTheTableSize) {
    ProbedDictionary dictionary;
    insertKeys(dictionary, "a,b,c,d,e,f");
    KFObject* held = dictionary.objectForKey("a");
    // The extra reference keeps the value alive, so its count can be read after the dictionary has
    // let go.
    held->retain();
    dictionary.removeAllObjects();
    EXPECT_EQ(dictionary.count(), 0u);
    EXPECT_EQ(dictionary.bucketCount(), 23u);
    EXPECT_EQ(held->retainCount(), 1);
    EXPECT_EQ(dictionary.enumerationFirstKey(), nullptr);
    held->release();
    // In 23 buckets 'b', 'c' and 'a' sit in buckets 2, 10 and 17 (in 11 they list c, b, a).
    insertKeys(dictionary, "a,b,c");
    EXPECT_EQ(joined(dictionary.allKeys()), "b,c,a");
}

// Empty strings, arrays and dictionaries go, and so do the numbers 0 and 0.0 and the value false.
// 0.5 stays, so a number must not be cut to an integer before the test for zero.
TEST_F(KFDictionaryTest, RemoveEmptyObjectsDropsEmptyValuesOnly) {
    KFDictionary dictionary;
    dictionary.setStringForKey(KFString(""), KFString("a"));
    dictionary.setIntForKey(0, KFString("b"));
    KFArray* emptyArray = new KFArray();
    dictionary.setObjectForKey(emptyArray, KFString("c"));
    emptyArray->release();
    KFDictionary* emptyDictionary = new KFDictionary();
    dictionary.setObjectForKey(emptyDictionary, KFString("d"));
    emptyDictionary->release();
    dictionary.setIntForKey(1, KFString("e"));
    dictionary.setStringForKey(KFString("x"), KFString("f"));
    dictionary.setDoubleForKey(0.0, KFString("g"));
    dictionary.setDoubleForKey(0.5, KFString("h"));
    dictionary.setBoolForKey(false, KFString("i"));
    dictionary.removeEmptyObjects();
    // Sorted by description, so the check does not depend on bucket order.
    KFArray keys = dictionary.allKeys().sortedArrayUsingFunction(compareObjectDescriptions);
    EXPECT_EQ(joined(keys), "e,f,h");
}

TEST_F(KFDictionaryTest, MergingCombinesNestedDictionariesAndArrays) {
    // Makes a dictionary with a nested dictionary under 'k' and an array under 'l'. The inner
    // objects are released once stored, so the outer one is their only owner, and the caller owns
    // the outer one.
    auto build = [](int innerKey, const char* innerName, int arrayValue) {
        KFDictionary* outer = new KFDictionary();
        KFDictionary* inner = new KFDictionary();
        inner->setIntForKey(innerKey, KFString(innerName));
        KFArray* list = new KFArray();
        list->addObject(arrayValue);
        outer->setObjectForKey(inner, KFString("k"));
        outer->setObjectForKey(list, KFString("l"));
        inner->release();
        list->release();
        return outer;
    };
    KFDictionary* other = build(1, "x", 1);
    KFDictionary* merged = build(2, "y", 0);
    // With true, values of the same container kind are combined: the arrays join to 0, 1 and the
    // inner dictionaries keep both 'y' and 'x'.
    merged->addEntriesFromDictionary(other, true);
    // 'l' (bucket 4) lists before 'k' (bucket 6), and 'y' (bucket 0) before 'x' (bucket 2).
    EXPECT_EQ(describe(*merged), "{\n\tl = [\n\t\t0,\n\t\t1\n\t],\n\tk = {\n\t\ty = 2,\n\t\tx = 1\n\t}\n}");

    KFDictionary* replaced = build(2, "y", 0);
    // With false, the other's values take the place of the existing ones and are shared, not
    // copied, as the pointer comparison below shows.
    replaced->addEntriesFromDictionary(other, false);
    EXPECT_EQ(describe(*replaced), "{\n\tl = [\n\t\t1\n\t],\n\tk = {\n\t\tx = 1\n\t}\n}");
    EXPECT_EQ(replaced->objectForKey("k"), other->objectForKey("k"));

    KFDictionary scalar;
    scalar.setIntForKey(3, KFString("k"));
    // A number cannot be combined with a dictionary, so even with true the other's value replaces
    // it. 'l' is new here, which makes the count 2.
    scalar.addEntriesFromDictionary(other, true);
    EXPECT_EQ(scalar.objectForKey("k"), other->objectForKey("k"));
    scalar.addEntriesFromDictionary(nullptr, true);
    EXPECT_EQ(scalar.count(), 2u);

    other->release();
    merged->release();
    replaced->release();
}

// Entries are separated by a comma and a line break with none after the last, and each level of
// nesting adds one tab. An empty dictionary still takes two lines. 'b' comes before 'a' because of
// its lower bucket.
TEST_F(KFDictionaryTest, DescriptionsAreTabIndented) {
    KFDictionary empty;
    KFDictionary one;
    one.setIntForKey(1, KFString("k"));
    KFDictionary two;
    two.setIntForKey(1, KFString("a"));
    two.setIntForKey(2, KFString("b"));
    KFDictionary nested;
    KFDictionary* inner = new KFDictionary();
    nested.setObjectForKey(inner, KFString("k"));
    inner->release();
    KFDictionary withArray;
    KFArray* list = new KFArray();
    list->addObject(1);
    withArray.setObjectForKey(list, KFString("k"));
    list->release();

    struct Case {
        const KFDictionary* dictionary;
        const char* expected;
    } cases[] = {
        {&empty, "{\n}"},
        {&one, "{\n\tk = 1\n}"},
        {&two, "{\n\tb = 2,\n\ta = 1\n}"},
        {&nested, "{\n\tk = {\n\t}\n}"},
        {&withArray, "{\n\tk = [\n\t\t1\n\t]\n}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(*c.dictionary), c.expected);
    }
    EXPECT_EQ(empty.objectType(), 3u);
    EXPECT_EQ(textOf(empty.className()), "KFDictionary");
}

// The two flags work separately, one for values and one for keys. What is not retained must not be
// released either, so all counts are back at 1 once the dictionary is gone. Without retaining, the
// caller has to keep the objects alive, as the test's own references do here.
TEST_F(KFDictionaryTest, RetainPolicyDecidesWhatIsRetained) {
    struct Case {
        bool retainValues, retainKeys;
        s32 valueCount, keyCount;
    } cases[] = {{true, true, 2, 2}, {true, false, 2, 1}, {false, true, 1, 2}, {false, false, 1, 1}};
    for (const Case& c : cases) {
        KFString* key = new KFString("k");
        KFString* value = new KFString("v");
        KFDictionary* dictionary = KFDictionary::dictionaryWithRetainPolicy(c.retainValues, c.retainKeys);
        dictionary->setObjectForKey(value, key);
        EXPECT_EQ(value->retainCount(), c.valueCount);
        EXPECT_EQ(key->retainCount(), c.keyCount);
        dictionary->release();
        EXPECT_EQ(value->retainCount(), 1);
        EXPECT_EQ(key->retainCount(), 1);
        key->release();
        value->release();
    }
}

TEST_F(KFDictionaryTest, CopiesShareTheTableUntilTheLastHolderGoes) {
    KFString* value = new KFString("v");
    KFDictionary* first = new KFDictionary();
    first->setObjectForKey(value, KFString("k"));
    // Copy construction shares the table, so the key added through the first dictionary also
    // counts in the second. The copy method is different and gives a table of its own.
    KFDictionary second(*first);
    first->setIntForKey(1, KFString("n"));
    EXPECT_EQ(second.count(), 2u);
    first->release();
    // One reference is the test's and one the table's, which the second dictionary still keeps
    // alive.
    EXPECT_EQ(value->retainCount(), 2);
    EXPECT_EQ(second.objectForKey("k"), value);

    KFDictionary third;
    third = second;
    // Self-assignment must not let go of the table before taking it again.
    third = third;
    EXPECT_EQ(third.count(), 2u);
    // Assigning an empty dictionary only moves this holder to another table; the entries seen
    // through the second one stay.
    third = KFDictionary();
    EXPECT_EQ(third.count(), 0u);
    EXPECT_EQ(second.count(), 2u);
    second.removeAllObjects();
    EXPECT_EQ(value->retainCount(), 1);
    value->release();
}

// In 11 buckets 'a' sits in 4, after 'c' in 0 and 'b' and 'x' in 2, so it is the one returned.
// 'ab' and 'ig' share the last used bucket, and 'ig' is at its head because it was added later.
TEST_F(KFDictionaryTest, AnyObjectIsTheHeadOfTheLastNonEmptyBucket) {
    struct Case {
        const char* keys;
        const char* expected;
    } cases[] = {{"a,b,c", "=a"}, {"a,b,c,x", "=a"}, {"ab,ig,c", "=ig"}, {"c", "=c"}};
    for (const Case& c : cases) {
        KFDictionary dictionary;
        insertKeys(dictionary, c.keys);
        EXPECT_EQ(describe(*dictionary.anyObject()), c.expected) << c.keys;
    }
    KFDictionary empty;
    EXPECT_EQ(empty.anyObject(), nullptr);
}

TEST_F(KFDictionaryTest, RandomObjectCountsTableOrderFromRand) {
    KFDictionary dictionary;
    insertKeys(dictionary, "a,b,c,x");
    const char* order[] = {"=c", "=x", "=b", "=a"};
    for (unsigned seed : {3u, 4u, 5u, 6u}) {
        // Seeding twice with the same number lets the test see the value the dictionary will draw.
        // The draw, modulo the count of 4, is an index into table order, so randomObject must pick
        // by the first rand() it calls.
        srand(seed);
        int r = rand();
        srand(seed);
        EXPECT_EQ(describe(*dictionary.randomObject()), order[(u32)r % 4]);
    }
    KFDictionary empty;
    EXPECT_EQ(empty.randomObject(), nullptr);
}

TEST_F(KFDictionaryTest, EnumerationWalksTableOrderAndStopsAtTheEnd) {
    KFDictionary dictionary;
    insertKeys(dictionary, "ab,ig,c");
    EXPECT_EQ(describe(*dictionary.enumerationFirstKey()), "c");
    EXPECT_EQ(describe(*dictionary.enumerationNextKey()), "ig");
    EXPECT_EQ(describe(*dictionary.enumerationNextKey()), "ab");
    EXPECT_EQ(dictionary.enumerationNextKey(), nullptr);
    // Asking again after the end keeps giving null; only enumerationFirstKey starts over.
    EXPECT_EQ(dictionary.enumerationNextKey(), nullptr);
    EXPECT_EQ(describe(*dictionary.enumerationFirstKey()), "c");
}

// Writers walk the entries instead of looking each key up: every key comes with its own
// value, in the order allKeys gives.
TEST_F(KFDictionaryTest, VisitingEntriesGivesEachKeyWithItsValueInKeyOrder) {
    for (const char* keys : {"", "ab,ig,c", "a,b,c,d,e,f,g,h,i,j,k,l"}) {
        SCOPED_TRACE(keys);
        KFDictionary dictionary;
        insertKeys(dictionary, keys);
        std::vector<std::pair<std::string, std::string>> visited = visitedEntries(dictionary, false);
        KFArray order = dictionary.allKeys();
        // An assertion, because the loop below indexes the visited pairs by the count of the key
        // list.
        ASSERT_EQ(visited.size(), order.count());
        for (u32 i = 0; i < order.count(); i++) {
            EXPECT_EQ(visited[i].first, describe(*order.objectAtIndex(i)));
            EXPECT_EQ(visited[i].second, "=" + visited[i].first);
        }
    }
}

// In memory order, every key in the table comes once with its own value, and an entry
// removed (its place then taken by a later key) is never met, before or after its place is
// used again.
TEST_F(KFDictionaryTest, VisitingEntriesInMemoryOrderGivesEachKeyOnceWithItsValue) {
    struct Case {
        const char* inserted;
        const char* removed;
        const char* insertedAfter;
    };
    // The row that adds "m,b,n" frees four places and fills three again, so the visit meets reused
    // places and one that is still free. Its 'b' was removed and stored anew, and must appear
    // once.
    const Case cases[] = {
        {"", "", ""},
        {"ab,ig,c", "", ""},
        {"a,b,c,d,e,f,g,h,i,j,k,l", "", ""},
        {"a,b,c,d,e,f,g,h,i,j,k,l", "b,e,f,l", ""},
        {"a,b,c,d,e,f,g,h,i,j,k,l", "b,e,f,l", "m,b,n"},
        {"a,b", "a,b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inserted) + " / " + c.removed + " / " + c.insertedAfter);
        KFDictionary dictionary;
        insertKeys(dictionary, c.inserted);
        for (const std::string& key : split(c.removed)) {
            dictionary.removeObjectForKey(KFString(key.c_str()));
        }
        insertKeys(dictionary, c.insertedAfter);
        std::vector<std::pair<std::string, std::string>> visited = visitedEntries(dictionary, true);
        std::vector<std::string> visitedKeys;
        for (const auto& entry : visited) {
            EXPECT_EQ(entry.second, "=" + entry.first);
            visitedKeys.push_back(entry.first);
        }
        KFArray order = dictionary.allKeys();
        std::vector<std::string> keys;
        for (u32 i = 0; i < order.count(); i++) {
            keys.push_back(describe(*order.objectAtIndex(i)));
        }
        // Memory order need not match the order of allKeys, so both lists are sorted; a key
        // visited twice would still make them differ.
        std::sort(visitedKeys.begin(), visitedKeys.end());
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(visitedKeys, keys);
    }
}

// After the first key, 'c', has been returned, the cursor is on the entry to be given next.
// Removing that entry has to move the cursor on to 'ab', the next in the same chain, or the
// enumeration would continue from an entry no longer in the table.
TEST_F(KFDictionaryTest, RemovingTheCursorEntryLetsEnumerationGoOn) {
    KFDictionary dictionary;
    insertKeys(dictionary, "ab,ig,c");
    dictionary.enumerationFirstKey();
    // The cursor now stands on 'ig'.
    dictionary.removeObjectForKey(KFString("ig"));
    EXPECT_EQ(describe(*dictionary.enumerationNextKey()), "ab");
    EXPECT_EQ(dictionary.enumerationNextKey(), nullptr);
}

TEST_F(KFDictionaryTest, TypedSettersAndGettersRoundTrip) {
    KFDictionary d;
    d.setIntForKey(-4, KFString("int"));
    d.setBoolForKey(true, KFString("bool"));
    d.setFloatForKey(1.5f, KFString("float"));
    d.setDoubleForKey(2.25, KFString("double"));
    // This number needs more than 32 bits, so a value cut short on the way in or out would not
    // match.
    d.setUnsignedLongLongForKey(0x123456789ull, KFString("big"));
    d.setStringForKey(KFString("12"), KFString("text"));
    KFString* objectKey = new KFString("objectKey");
    // The same key is set three times through the setters that take a key object, and the last
    // value, "s", is the one that stays.
    d.setIntForKey(9, objectKey);
    d.setBoolForKey(true, objectKey);
    d.setStringForKey(KFString("s"), objectKey);
    objectKey->release();

    EXPECT_EQ(d.intForKey("int"), -4);
    EXPECT_EQ(d.intForKey(KFString("int")), -4);
    EXPECT_TRUE(d.boolForKey("bool"));
    EXPECT_TRUE(d.boolForKey(KFString("bool")));
    EXPECT_FLOAT_EQ(d.floatForKey("float"), 1.5f);
    EXPECT_FLOAT_EQ(d.floatForKey(KFString("float")), 1.5f);
    EXPECT_DOUBLE_EQ(d.doubleForKey("double"), 2.25);
    EXPECT_EQ(d.unsignedLongLongForKey("big"), 0x123456789ull);
    // A stored string is converted when read as a number.
    EXPECT_EQ(d.intForKey("text"), 12);
    EXPECT_EQ(describe(*d.objectForKey("objectKey")), "s");
    EXPECT_EQ(describe(*d.objectForKey("bool")), "true");

    // Getters give zero or false for a missing key, so a stored zero cannot be told from no entry
    // without asking for the object.
    KFString missing("missing");
    EXPECT_EQ(d.intForKey("missing"), 0);
    EXPECT_EQ(d.intForKey(&missing), 0);
    EXPECT_FALSE(d.boolForKey(&missing));
    EXPECT_FLOAT_EQ(d.floatForKey(missing), 0.0f);
    EXPECT_DOUBLE_EQ(d.doubleForKey("missing"), 0.0);
    EXPECT_EQ(d.unsignedLongLongForKey("missing"), 0u);
}

TEST_F(KFDictionaryTest, ObjectsAndKeysListsStopAtTheFirstNull) {
    KFNumber* one = new KFNumber(1);
    KFNumber* two = new KFNumber(2);
    KFString* a = new KFString("a");
    KFString* b = new KFString("b");
    // Arguments come as value, key, value, key, and a null ends the list, so it must not be left
    // out.
    KFDictionary* made = dictionaryWithObjectsAndKeys(one, a, two, b, nullptr);
    EXPECT_EQ(describe(*made), "{\n\tb = 2,\n\ta = 1\n}");

    // The old contents are dropped first, then pairs are stored up to the null standing in the key
    // position of the second pair. 'one' is therefore not stored, and the pair after the null is
    // never reached.
    made->setObjectsAndKeys(two, a, one, nullptr, two, b, nullptr);
    EXPECT_EQ(describe(*made), "{\n\ta = 2\n}");
    EXPECT_EQ(one->retainCount(), 1);
    EXPECT_EQ(b->retainCount(), 1);
    made->release();
    for (KFObject* o : {(KFObject*)one, (KFObject*)two, (KFObject*)a, (KFObject*)b}) {
        EXPECT_EQ(o->retainCount(), 1);
        o->release();
    }
}

TEST_F(KFDictionaryTest, CopyAndDeepCopy) {
    KFDictionary dictionary;
    KFArray* list = new KFArray();
    list->addObject(1);
    KFSet* set = new KFSet();
    set->addObject(KFString("m"));
    dictionary.setObjectForKey(list, KFString("list"));
    dictionary.setObjectForKey(set, KFString("set"));
    dictionary.setStringForKey(KFString("v"), KFString("plain"));

    // This copy holds the same value objects in its own table, so adding a key to it leaves the
    // original at three.
    KFDictionary* copy = static_cast<KFDictionary*>(dictionary.copy());
    EXPECT_EQ(copy->count(), 3u);
    EXPECT_EQ(copy->objectForKey("list"), list);
    copy->setIntForKey(1, KFString("extra"));
    EXPECT_EQ(dictionary.count(), 3u);

    // Containers inside are copied too, while other values, such as the string, are shared with
    // the original.
    KFDictionary* deep = dictionary.deepCopy();
    EXPECT_NE(deep->objectForKey("list"), list);
    EXPECT_NE(deep->objectForKey("set"), set);
    EXPECT_EQ(deep->objectForKey("plain"), dictionary.objectForKey("plain"));
    EXPECT_EQ(describe(*deep->objectForKey("list")), "[\n\t1\n]");
    EXPECT_EQ(describe(*deep->objectForKey("set")), "[{\n\tm\n}]");
    // The three references are the test's, the original's and the plain copy's; the deep copy
    // holds a list of its own.
    EXPECT_EQ(list->retainCount(), 3);

    copy->release();
    deep->release();
    list->release();
    set->release();
}

} // namespace

namespace {

// Premade keys and values, so that counting allocations sees only the table's own.
struct PremadeEntries {
    std::vector<KFString*> keys;
    std::vector<KFNumber*> values;

    // Keys are the prefix followed by the index, and values are the index. The vectors own one
    // reference to each object until the destructor releases them.
    explicit PremadeEntries(u32 count, const char* prefix = "key") {
        for (u32 i = 0; i < count; i++) {
            keys.push_back(new KFString(KFString::stringWithFormat("%s%u", prefix, i)));
            values.push_back(new KFNumber((int)i));
        }
    }
    ~PremadeEntries() {
        for (KFString* key : keys) {
            key->release();
        }
        for (KFNumber* value : values) {
            value->release();
        }
    }
};

// Its end stores one more entry in a dictionary, as a value may while its table empties.
class StoringOnRelease : public KFObject {
public:
    // The target is not retained, as it holds this object itself; it must still exist when this
    // object dies.
    explicit StoringOnRelease(KFDictionary* target) : mTarget(target) {}
    ~StoringOnRelease() override { mTarget->setIntForKey(99, KFString("stored on release")); }

private:
    KFDictionary* mTarget;
};

} // namespace

TEST_F(KFDictionaryTest, EntriesComeInBlocksAndRemovedOnesAreReused) {
    if (!AllocationCounter::isAvailable()) {
        GTEST_SKIP() << "allocations cannot be counted in this build";
    }
    const u32 count = 1000;
    // Made before any counter starts, so their own allocations are not counted.
    PremadeEntries entries(count);
    PremadeEntries later(100, "later");
    KFDictionary dictionary;
    {
        // The counter sits in its own scope so that it covers just the insertions.
        AllocationCounter counter;
        for (u32 i = 0; i < count; i++) {
            dictionary.setObjectForKey(entries.values[i], entries.keys[i]);
        }
        // Blocks double up to a thousand entries, and the buckets grow a few times.
        EXPECT_LT(counter.count(), 40u);
    }
    for (u32 i = 0; i < 100; i++) {
        dictionary.removeObjectForKey(entries.keys[i]);
    }
    {
        // A hundred entries were removed and a hundred come back, so their places suffice, and the
        // count returns to what the buckets already held. Neither a new block nor a larger table
        // is needed.
        AllocationCounter counter;
        for (u32 i = 0; i < 100; i++) {
            dictionary.setObjectForKey(later.values[i], later.keys[i]);
        }
        EXPECT_EQ(counter.count(), 0u);
    }
    ASSERT_EQ(dictionary.count(), count);
    for (u32 i = 0; i < count; i++) {
        // The first hundred keys were replaced by the later set. Checking all of them shows that
        // reuse did not overwrite any entry still in use.
        KFObject* expected = i < 100 ? later.values[i] : entries.values[i];
        KFObject* key = i < 100 ? later.keys[i] : entries.keys[i];
        EXPECT_EQ(dictionary.objectForKey(key), expected) << i;
    }
    dictionary.removeAllObjects();
    EXPECT_EQ(dictionary.count(), 0u);
    // After everything is removed, the dictionary must still accept and find entries.
    dictionary.setObjectForKey(entries.values[0], entries.keys[0]);
    EXPECT_EQ(dictionary.objectForKey(entries.keys[0]), entries.values[0]);
}

TEST_F(KFDictionaryTest, AnEntryStoredWhileTheTableEmptiesStays) {
    KFDictionary dictionary;
    PremadeEntries entries(40);
    for (u32 i = 0; i < 40; i++) {
        dictionary.setObjectForKey(entries.values[i], entries.keys[i]);
    }
    StoringOnRelease* storing = new StoringOnRelease(&dictionary);
    dictionary.setObjectForKey(storing, KFString("storing"));
    // The dictionary is now the only owner, so emptying it runs the destructor, which stores a new
    // entry in the same dictionary while the removal is still going on.
    storing->release();
    dictionary.removeAllObjects();
    // The 41 old entries are gone and the one stored during the removal remains. Resetting the
    // count or clearing the buckets after the values were released would lose it.
    EXPECT_EQ(dictionary.count(), 1u);
    EXPECT_EQ(dictionary.intForKey("stored on release"), 99);
    // A further store must not be given the place of the entry made during the removal, so both
    // values are read back.
    dictionary.setIntForKey(1, KFString("after"));
    EXPECT_EQ(dictionary.count(), 2u);
    EXPECT_EQ(dictionary.intForKey("stored on release"), 99);
    EXPECT_EQ(dictionary.intForKey("after"), 1);
}
