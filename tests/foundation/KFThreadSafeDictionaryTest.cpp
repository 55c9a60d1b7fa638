/*
 * Checks that the locked dictionary makes a second thread wait while its lock is held, loses no
 * entry when several threads write at once, and hands out lookups that survive a removal
 * elsewhere. Each operation in a table runs against a new dictionary while another thread is held
 * inside a description. The racing writers use keys and values made beforehand, and the test reads
 * the result after joining them. Retain counts are exact because the test knows each reference it
 * made and dropped.
 */
#include "foundation/KFThreadSafeDictionary.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFNumber.h"
#include "support/RuntimeTestSupport.h"

namespace {

class KFThreadSafeDictionaryTest : public RuntimeTest {};

// Pairs a label for failures with a call on the dictionary. The key object is shared by the rows
// that need one and is ignored by the others.
struct LockedOperation {
    const char* name;
    std::function<void(KFThreadSafeDictionary&, KFObject* key)> run;
};

// The null check matters here: the key "k" is not among the entries the lock test sets up, so a
// retained lookup with it finds nothing to release.
void releaseObject(KFObject* object) {
    if (object) {
        object->release();
    }
}

// Lookups by object, by text and by string each have a row, because one overload taking the lock
// says nothing about the others. Rows that get an owned result release it at once so that the
// table leaks nothing.
const LockedOperation kLockedOperations[] = {
    {"description", [](KFThreadSafeDictionary& d, KFObject*) { d.description(); }},
    {"copy", [](KFThreadSafeDictionary& d, KFObject*) { releaseObject(d.copy()); }},
    {"count", [](KFThreadSafeDictionary& d, KFObject*) { d.count(); }},
    {"allKeys", [](KFThreadSafeDictionary& d, KFObject*) { d.allKeys(); }},
    {"visitEntries",
     [](KFThreadSafeDictionary& d, KFObject*) { d.visitEntries([](KFObject*, KFObject*, void*) {}, nullptr); }},
    {"visitEntriesInMemoryOrder",
     [](KFThreadSafeDictionary& d, KFObject*) {
         // The visitor does nothing; the walk itself is what has to wait for the lock.
         d.visitEntriesInMemoryOrder([](KFObject*, KFObject*, void*) {}, nullptr);
     }},
    {"anyObject", [](KFThreadSafeDictionary& d, KFObject*) { d.anyObject(); }},
    {"randomObject", [](KFThreadSafeDictionary& d, KFObject*) { d.randomObject(); }},
    {"objectForKey object", [](KFThreadSafeDictionary& d, KFObject* k) { d.objectForKey(k); }},
    {"objectForKey text", [](KFThreadSafeDictionary& d, KFObject*) { d.objectForKey("n"); }},
    {"objectForKey string", [](KFThreadSafeDictionary& d, KFObject*) { d.objectForKey(KFString("n")); }},
    {"intForKey", [](KFThreadSafeDictionary& d, KFObject*) { d.intForKey("n"); }},
    {"deepCopy", [](KFThreadSafeDictionary& d, KFObject*) { releaseObject(d.deepCopy()); }},
    {"addEntriesFromDictionary",
     [](KFThreadSafeDictionary& d, KFObject*) {
         // An empty source is enough, since the row asks whether the call waits and not what it
         // merges.
         KFDictionary other;
         d.addEntriesFromDictionary(&other, true);
     }},
    {"setObjectForKey", [](KFThreadSafeDictionary& d, KFObject* k) { d.setObjectForKey(k, k); }},
    {"setIntForKey", [](KFThreadSafeDictionary& d, KFObject*) { d.setIntForKey(7, KFString("m")); }},
    {"removeAllObjects", [](KFThreadSafeDictionary& d, KFObject*) { d.removeAllObjects(); }},
    {"removeEmptyObjects", [](KFThreadSafeDictionary& d, KFObject*) { d.removeEmptyObjects(); }},
    {"removeObjectForKey", [](KFThreadSafeDictionary& d, KFObject* k) { d.removeObjectForKey(k); }},
    {"retainedObjectForKey object",
     [](KFThreadSafeDictionary& d, KFObject* k) { releaseObject(d.retainedObjectForKey(k)); }},
    {"retainedObjectForKey text",
     [](KFThreadSafeDictionary& d, KFObject*) { releaseObject(d.retainedObjectForKey("n")); }},
};

TEST_F(KFThreadSafeDictionaryTest, EveryOperationWaitsWhileAnotherThreadHoldsTheLock) {
    // Rows such as removeAllObjects destroy the contents, so each one gets its own gate,
    // dictionary and objects.
    for (const LockedOperation& operation : kLockedOperations) {
        Gate gate;
        GatedObject* gated = new GatedObject(&gate);
        KFString* key = new KFString("k");
        {
            KFThreadSafeDictionary dictionary;
            // Stored as a value so that describing the dictionary reaches the gated object and
            // stops there with the lock held.
            dictionary.setObjectForKey(gated, KFString("g"));
            dictionary.setIntForKey(1, KFString("n"));
            // The description is the holder and the row's operation the one that must wait; false
            // means that it ran during the hold.
            bool waited = operationWaitsForLock(
                gate, [&] { dictionary.description(); }, [&] { operation.run(dictionary, key); });
            EXPECT_TRUE(waited) << operation.name << " ran while the lock was held";
        }
        // Comes after the block that destroys the dictionary, and drops the test's own reference.
        gated->release();
        key->release();
    }
}

TEST_F(KFThreadSafeDictionaryTest, SettingFromSeveralThreadsKeepsEveryEntry) {
    const int kThreads = 4;
    const int kPerThread = 500;
    // Keys and values are made here; the workers only run the dictionary's operations, which
    // also grow the table several times while they race.
    std::vector<std::vector<KFString*>> keys(kThreads);
    std::vector<std::vector<KFNumber*>> values(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kPerThread; ++i) {
            // Texts such as "key-3-41" differ across threads, so no writer replaces another's
            // entry and the final count can be exact.
            keys[t].push_back(new KFString(KFString::stringWithFormat("key-%d-%d", t, i)));
            values[t].push_back(new KFNumber(t * kPerThread + i));
        }
    }
    {
        KFThreadSafeDictionary dictionary;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kPerThread; ++i) {
                    // Writing before reading ensures that the key read next is already present: at
                    // i = 9 the lookup uses index 4, and at i = 0 it uses the key just set.
                    dictionary.setObjectForKey(values[t][i], keys[t][i]);
                    // Reads between the writes walk chains that other threads are changing.
                    dictionary.objectForKey(keys[t][i / 2]);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        // Four threads with 500 distinct keys each give 2000; an entry lost while the table grew
        // would lower it.
        ASSERT_EQ(dictionary.count(), u32(kThreads * kPerThread));
        for (int t = 0; t < kThreads; ++t) {
            for (int i = 0; i < kPerThread; ++i) {
                // Compares pointers, so the very object that was stored must come back under its
                // key.
                ASSERT_EQ(dictionary.objectForKey(keys[t][i]), values[t][i]);
            }
        }
    }
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kPerThread; ++i) {
            keys[t][i]->release();
            // The dictionary has been destroyed, so the reference from the test is the one that
            // should remain.
            EXPECT_EQ(values[t][i]->retainCount(), 1);
            values[t][i]->release();
        }
    }
}

TEST_F(KFThreadSafeDictionaryTest, ReportsTheDictionaryClassAndTheDictionaryDescription) {
    KFThreadSafeDictionary safe;
    safe.setIntForKey(1, KFString("k"));
    EXPECT_EQ(textOf(safe.className()), "KFDictionary");
    // Pins the layout as well as the contents: one tab-indented "key = value" line between braces.
    EXPECT_EQ(describe(safe), "{\n\tk = 1\n}");
}

TEST_F(KFThreadSafeDictionaryTest, MutexNameCarriesTheDictionaryAddress) {
    KFThreadSafeDictionary dictionary;
    std::string description = textOf(dictionary.mutexDescription());
    // The address differs on each run, so the expected name is formatted from this dictionary.
    std::string name = textOf(KFString::stringWithFormat("KFDictionaryMutex(%p)", (void*)&dictionary));
    // Stops the test on a mismatch, before the length of the name is used as an index into the
    // description.
    ASSERT_EQ(description.compare(0, name.size(), name), 0) << description;
    EXPECT_EQ(description[name.size()], '(');
    EXPECT_EQ(description.back(), ')');
}

TEST_F(KFThreadSafeDictionaryTest, RetainedLookupOutlivesARemovalByAnotherThread) {
    // Runs the same ownership check through both ways of looking up a key, since each has to
    // retain its result.
    struct Row {
        const char* how;
        std::function<KFObject*(KFThreadSafeDictionary&)> lookup;
    };
    const Row rows[] = {
        {"object key", [](KFThreadSafeDictionary& d) { return d.retainedObjectForKey(KFString("path")); }},
        {"text key", [](KFThreadSafeDictionary& d) { return d.retainedObjectForKey("path"); }},
    };
    for (const Row& row : rows) {
        KFThreadSafeDictionary dictionary;
        KFString* value = new KFString("data");
        dictionary.setObjectForKey(value, KFString("path"));
        // From here the dictionary holds the sole reference. The lookup raises the count to 2 and
        // the removal brings it back to 1.
        value->release();
        KFObject* held = row.lookup(dictionary);
        ASSERT_EQ(held, value) << row.how;
        EXPECT_EQ(held->retainCount(), 2) << row.how;
        // Waiting for the thread right away fixes the order: lookup, removal, checks. An
        // unretained result would point to a destroyed string here.
        std::thread remover([&] { dictionary.removeObjectForKey(KFString("path")); });
        remover.join();
        EXPECT_EQ(dictionary.count(), 0u);
        EXPECT_EQ(held->retainCount(), 1) << row.how;
        EXPECT_EQ(textOf(*static_cast<KFString*>(held)), "data");
        held->release();
        // With the entry gone, the retained lookup returns null, so there is nothing to release.
        EXPECT_EQ(row.lookup(dictionary), nullptr) << row.how;
    }
}

TEST_F(KFThreadSafeDictionaryTest, CopyAndDeepCopyHoldTheSameEntries) {
    KFThreadSafeDictionary dictionary;
    dictionary.setIntForKey(1, KFString("a"));
    KFArray* list = new KFArray();
    list->addObject(2);
    dictionary.setObjectForKey(list, KFString("b"));
    // The dictionary still holds the list, so the pointer stays valid for the comparisons below.
    list->release();
    // Both results are owned by the test. copy() returns the base type and needs the cast,
    // deepCopy() does not.
    KFDictionary* copy = static_cast<KFDictionary*>(dictionary.copy());
    KFDictionary* deep = dictionary.deepCopy();
    for (KFDictionary* made : {copy, deep}) {
        EXPECT_EQ(made->count(), 2u);
        EXPECT_EQ(made->intForKey("a"), 1);
    }
    // The plain copy shares the list itself, while the deep copy holds a different list with equal
    // contents. A change to the original list would therefore show in the first and not in the
    // second.
    EXPECT_EQ(copy->objectForKey("b"), list);
    EXPECT_NE(deep->objectForKey("b"), list);
    EXPECT_EQ(joined(*static_cast<KFArray*>(deep->objectForKey("b"))), "2");
    copy->release();
    deep->release();
}

} // namespace
