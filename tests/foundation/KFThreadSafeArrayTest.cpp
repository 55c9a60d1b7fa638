/*
 * Checks that the locked array blocks a second thread while its lock is held, keeps its contents
 * exact under concurrent adds and removals, and otherwise looks like a plain array. A table of
 * named operations drives the lock test, with each entry run against a newly built array. The
 * concurrency tests make their objects first, let workers touch just the shared container, join
 * them, and then compare counts, order and retain counts. Each test object starts with one
 * reference owned by the test, so a retain count of 2 means that the array holds the other.
 */
#include "foundation/KFThreadSafeArray.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/KFNumber.h"
#include "support/RuntimeTestSupport.h"

namespace {

class KFThreadSafeArrayTest : public RuntimeTest {};

// One row of the lock test: a label for the failure message and a call to make on the array. The
// extra object is passed to each row, though many ignore it, so that rows needing an argument and
// rows needing none share one signature.
struct LockedOperation {
    const char* name;
    std::function<void(KFThreadSafeArray&, KFObject* extra)> run;
};

// Gives back a result the caller owns. The null check lets a row use it even when the operation
// returns nothing.
void releaseObject(KFObject* object) {
    if (object) {
        object->release();
    }
}

// Overloads get a row of their own, because each is a separate entry point that must take the lock
// itself. Results of copy, deepCopy and retainedObjectAtIndex pass through releaseObject, since
// they come with a reference the caller must drop. The fixed indexes 0 and 1 count on the three
// elements that the test puts in; a shorter array would put index 1 at risk of being out of range.
const LockedOperation kLockedOperations[] = {
    {"description", [](KFThreadSafeArray& a, KFObject*) { a.description(); }},
    {"copy", [](KFThreadSafeArray& a, KFObject*) { releaseObject(a.copy()); }},
    {"deepCopy", [](KFThreadSafeArray& a, KFObject*) { releaseObject(a.deepCopy()); }},
    {"count", [](KFThreadSafeArray& a, KFObject*) { a.count(); }},
    {"indexOfObject pointer", [](KFThreadSafeArray& a, KFObject* x) { a.indexOfObject(x); }},
    {"indexOfObject reference", [](KFThreadSafeArray& a, KFObject* x) { a.indexOfObject(*x); }},
    {"indexOfObject text", [](KFThreadSafeArray& a, KFObject*) { a.indexOfObject("b"); }},
    {"containsObject", [](KFThreadSafeArray& a, KFObject* x) { a.containsObject(x); }},
    {"randomObject", [](KFThreadSafeArray& a, KFObject*) { a.randomObject(); }},
    {"objectAtIndex", [](KFThreadSafeArray& a, KFObject*) { a.objectAtIndex(1); }},
    {"sortedArrayUsingFunction",
     [](KFThreadSafeArray& a, KFObject*) { a.sortedArrayUsingFunction(compareObjectDescriptions); }},
    {"sortUsingFunction",
     [](KFThreadSafeArray& a, KFObject*) { a.sortUsingFunction(compareObjectDescriptions); }},
    {"subarrayWithRange",
     [](KFThreadSafeArray& a, KFObject*) {
         // With elements at 0, 1 and 2, this range stays inside the array.
         a.subarrayWithRange(KFRange{1, 1});
     }},
    {"componentsJoinedByString", [](KFThreadSafeArray& a, KFObject*) { a.componentsJoinedByString(","); }},
    {"arrayByIntersectingWithArray",
     [](KFThreadSafeArray& a, KFObject*) { a.arrayByIntersectingWithArray(KFArray()); }},
    {"unionWithArray", [](KFThreadSafeArray& a, KFObject*) { a.unionWithArray(KFArray()); }},
    {"arrayByRemovingObjectsInArray",
     [](KFThreadSafeArray& a, KFObject*) { a.arrayByRemovingObjectsInArray(KFArray()); }},
    {"addObject", [](KFThreadSafeArray& a, KFObject* x) { a.addObject(x); }},
    {"addObjectsFromArray", [](KFThreadSafeArray& a, KFObject*) { a.addObjectsFromArray(KFArray(), false); }},
    {"exchangeObjectAtIndex", [](KFThreadSafeArray& a, KFObject*) { a.exchangeObjectAtIndex(0, 1); }},
    {"insertObjectAtIndex", [](KFThreadSafeArray& a, KFObject* x) { a.insertObjectAtIndex(x, 0); }},
    {"removeAllObjects", [](KFThreadSafeArray& a, KFObject*) { a.removeAllObjects(); }},
    {"removeObject", [](KFThreadSafeArray& a, KFObject* x) { a.removeObject(x); }},
    {"removeObjectAtIndex", [](KFThreadSafeArray& a, KFObject*) { a.removeObjectAtIndex(1); }},
    {"removeObjectsInArray", [](KFThreadSafeArray& a, KFObject*) { a.removeObjectsInArray(KFArray()); }},
    {"removeLastObject", [](KFThreadSafeArray& a, KFObject*) { a.removeLastObject(); }},
    {"replaceObjectAtIndex", [](KFThreadSafeArray& a, KFObject* x) { a.replaceObjectAtIndex(1, x); }},
    {"retainedObjectAtIndex",
     [](KFThreadSafeArray& a, KFObject*) { releaseObject(a.retainedObjectAtIndex(1)); }},
};

TEST_F(KFThreadSafeArrayTest, EveryOperationWaitsWhileAnotherThreadHoldsTheLock) {
    // Gate, array and objects are rebuilt for each row, because rows such as removeAllObjects
    // change the array and would leave the next row with different contents.
    for (const LockedOperation& operation : kLockedOperations) {
        Gate gate;
        GatedObject* gated = new GatedObject(&gate);
        KFString* extra = new KFString("x");
        {
            KFThreadSafeArray array;
            // The gated object must be an element: describing the array is what the holding thread
            // does, and the gate can stop it there only if the description reaches this object.
            array.addObject(gated);
            array.addObject(KFString("b"));
            array.addObject(3);
            // The first lambda is the call that holds the lock, the second is the one expected to
            // wait for it. The result is false when the operation got through while the lock was
            // held.
            bool waited = operationWaitsForLock(
                gate, [&] { array.description(); }, [&] { operation.run(array, extra); });
            EXPECT_TRUE(waited) << operation.name << " ran while the lock was held";
        }
        // The array has been destroyed at the end of the inner block, so this drops the reference
        // the test itself made.
        gated->release();
        extra->release();
    }
}

TEST_F(KFThreadSafeArrayTest, AddsFromSeveralThreadsGiveTheExactCountInEachThreadsOrder) {
    const int kThreads = 4;
    const int kPerThread = 1000;
    // Made here so that only the container's operations run on the workers.
    std::vector<std::vector<KFNumber*>> numbers(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kPerThread; ++i) {
            // The value encodes both maker and position: thread 2, index 5 gives 2 * 1000 + 5 =
            // 2005, which the check below takes apart again.
            numbers[t].push_back(new KFNumber(t * kPerThread + i));
        }
    }
    {
        KFThreadSafeArray array;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The thread index is captured by value because the loop changes t while the workers
            // run; the vectors and the array outlive the join, so references to them are fine.
            threads.emplace_back([&, t] {
                for (KFNumber* number : numbers[t]) {
                    array.addObject(number);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        // A lost or doubled add shows up here as something other than 4000. It is an assertion
        // because the order check below has no meaning with a wrong count.
        ASSERT_EQ(array.count(), u32(kThreads * kPerThread));
        // Holds the next index expected from each thread. Threads may interleave freely, but the
        // adds of one thread must keep their order: reading 2005 gives t = 2 and requires next[2]
        // to be 5, whatever came from other threads in between.
        std::vector<int> next(kThreads, 0);
        for (u32 i = 0; i < array.count(); ++i) {
            int value = array.objectAtIndex(i)->intValue();
            int t = value / kPerThread;
            ASSERT_EQ(value, t * kPerThread + next[t]) << "thread " << t << " out of order at " << i;
            ++next[t];
        }
        for (int t = 0; t < kThreads; ++t) {
            // One reference from the test and one from the array. A retain lost in a race would
            // leave less.
            EXPECT_EQ(numbers[t][0]->retainCount(), 2);
        }
    }
    for (auto& list : numbers) {
        for (KFNumber* number : list) {
            // The array is gone by now, so a count other than 1 means that its retains and
            // releases did not balance.
            EXPECT_EQ(number->retainCount(), 1);
            number->release();
        }
    }
}

TEST_F(KFThreadSafeArrayTest, RemovalsAndReadsFromSeveralThreadsLeaveItConsistent) {
    const int kThreads = 4;
    const int kPerThread = 500;
    std::vector<std::vector<KFString*>> strings(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kPerThread; ++i) {
            // Each text is unique, such as "2-7", so a removal can match just one element whether
            // the comparison is by text or by pointer.
            strings[t].push_back(new KFString(KFString::stringWithFormat("%d-%d", t, i)));
        }
    }
    {
        KFThreadSafeArray array;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (KFString* string : strings[t]) {
                    array.addObject(string);
                }
                // Each thread takes back every other one of its own strings.
                for (int i = 0; i < kPerThread; i += 2) {
                    // Takes out the even indexes 0 to 498, which is 250 of the 500 this thread
                    // added, while other threads are still adding and shifting positions.
                    array.removeObject(strings[t][i]);
                }
            });
        }
        std::atomic<bool> stop{false};
        // A plain integer is enough: the reader alone writes it, and the test looks at it after
        // joining the reader.
        u32 largest = 0;
        std::thread reader([&] {
            while (!stop.load()) {
                u32 count = array.count();
                largest = count > largest ? count : largest;
            }
        });
        for (std::thread& thread : threads) {
            thread.join();
        }
        // The reader is stopped after the workers are joined, so it keeps sampling for as long as
        // they change the array.
        stop = true;
        reader.join();
        // The array can never hold more than the 2000 strings that were added, so a larger sample
        // would be a torn or corrupt count.
        EXPECT_LE(largest, u32(kThreads * kPerThread));
        // Four threads with 250 strings left each make 1000.
        EXPECT_EQ(array.count(), u32(kThreads * kPerThread / 2));
        for (int t = 0; t < kThreads; ++t) {
            // Index 0 is even and was removed; index 1 is odd and must still be found.
            EXPECT_EQ(array.indexOfObject(strings[t][0]), KFNotFound);
            EXPECT_NE(array.indexOfObject(strings[t][1]), KFNotFound);
        }
    }
    for (auto& list : strings) {
        for (KFString* string : list) {
            string->release();
        }
    }
}

TEST_F(KFThreadSafeArrayTest, ReportsTheArrayClassAndTheArrayDescription) {
    KFThreadSafeArray safe;
    KFArray plain;
    for (int value : {1, 2}) {
        safe.addObject(value);
        plain.addObject(value);
    }
    // The locked array answers with the name of the plain class, so code that tests the class name
    // sees no difference.
    EXPECT_EQ(textOf(safe.className()), "KFArray");
    EXPECT_EQ(describe(safe), describe(plain));
    EXPECT_EQ(describe(safe), "[\n\t1,\n\t2\n]");
}

TEST_F(KFThreadSafeArrayTest, MutexNameCarriesTheArrayAddress) {
    KFThreadSafeArray array;
    std::string description = textOf(array.mutexDescription());
    // Built with the same %p formatting instead of a fixed text, since the address changes from
    // run to run.
    std::string name = textOf(KFString::stringWithFormat("KFArrayMutex(%p)", (void*)&array));
    // Asserted first because the next line indexes the description at the length of the name; a
    // shorter text already fails here.
    ASSERT_EQ(description.compare(0, name.size(), name), 0) << description;
    EXPECT_EQ(description[name.size()], '(');
    EXPECT_EQ(description.back(), ')');
}

TEST_F(KFThreadSafeArrayTest, CopyUnderTheLockCallsOtherLockedOperations) {
    KFThreadSafeArray array;
    array.addObject(KFString("a"));
    array.addObject(KFString("b"));
    // If copying takes the lock and then calls operations that take it too, a mutex its owner
    // could not take again would hang here. The returned object belongs to the test.
    KFObject* copy = array.copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(joined(*static_cast<KFArray*>(copy)), "a,b");
    copy->release();
}

TEST_F(KFThreadSafeArrayTest, RetainedLookupOutlivesARemovalByAnotherThread) {
    KFThreadSafeArray array;
    KFString* string = new KFString("kept");
    array.addObject(string);
    // Leaves the array as sole owner, so the counts below are exact: 1 in the array, 2 after the
    // retained lookup, 1 after the removal.
    string->release();
    KFObject* held = array.retainedObjectAtIndex(0);
    ASSERT_EQ(held, string);
    EXPECT_EQ(held->retainCount(), 2);
    // Joined at once, so the removal is known to have happened before the checks. Without the
    // extra reference from the lookup, it would have destroyed the string.
    std::thread remover([&] { array.removeObjectAtIndex(0); });
    remover.join();
    EXPECT_EQ(array.count(), 0u);
    EXPECT_EQ(held->retainCount(), 1);
    EXPECT_EQ(textOf(*static_cast<KFString*>(held)), "kept");
    held->release();
    // The array is empty now, and an index past the end gives null instead of an object.
    EXPECT_EQ(array.retainedObjectAtIndex(0), nullptr);
}

} // namespace
