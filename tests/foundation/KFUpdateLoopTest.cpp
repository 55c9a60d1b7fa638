/*
 * Checks that the update loop calls its objects in list order with the step time, and what happens
 * when the list changes during a pass. Each Named object writes its name and the time into a
 * shared log, then runs an optional action, through which a test alters the loop in mid-walk. The
 * objects are locals passed by address, so they are declared before the loop that points to them.
 * The last test uses the shared loop, which outlives it, and so must take its object out again.
 */
#include "foundation/KFUpdateLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/RuntimeTestSupport.h"

namespace {

class KFUpdateLoopTest : public RuntimeTest {};

typedef std::vector<std::string> Log;

class Named : public KFUpdatableObject {
public:
    Named(const char* name, Log* log) : mName(name), mLog(log) {}
    void update(float seconds) override {
        // Logs the time in rounded hundredths, so 0.25 gives "@25". Adding 0.5 before the cut to
        // int keeps a small float error in 0.1 from turning 10 into 9.
        mLog->push_back(mName + "@" + std::to_string(int(seconds * 100 + 0.5f)));
        // The entry is logged before the action runs, so an object that removes itself still
        // appears. An empty std::function must not be called: it would throw.
        if (mAction) {
            mAction();
        }
    }
    std::string mName;
    Log* mLog;
    std::function<void()> mAction;
};

TEST_F(KFUpdateLoopTest, UpdatesInRegistrationOrderWithTheStepTime) {
    Log log;
    Named a("a", &log), b("b", &log);
    KFUpdateLoop loop;
    loop.addUpdatableObject(&a);
    loop.addUpdatableObject(nullptr);
    loop.addUpdatableObject(&b);
    // The list keeps duplicates: a gets two updates in each pass. The null above adds no entry,
    // hence a count of 3.
    loop.addUpdatableObject(&a);
    loop.update(0.25f);
    EXPECT_EQ(log, (Log{"a@25", "b@25", "a@25"}));
    EXPECT_EQ(loop.updatableObjectCount(), 3u);
}

TEST_F(KFUpdateLoopTest, RemovalTakesEveryEntryOfThatObject) {
    Log log;
    Named a("a", &log), b("b", &log);
    KFUpdateLoop loop;
    for (Named* object : {&a, &b, &a, &a}) {
        loop.addUpdatableObject(object);
    }
    // The list is a, b, a, a; one call removes all three entries of a, including the two that
    // stand together.
    loop.removeUpdatableObject(&a);
    loop.removeUpdatableObject(nullptr);
    loop.update(0.5f);
    EXPECT_EQ(log, (Log{"b@50"}));
    EXPECT_EQ(loop.updatableObjectCount(), 1u);
}

TEST_F(KFUpdateLoopTest, ChangesDuringTheWalk) {
    // [a, b, c]; a's update changes the list as the row says.
    struct Row {
        const char* name;
        // Receives the loop and a, b, c, d in that order. Only d is not in the list when the pass
        // starts.
        std::function<void(KFUpdateLoop&, Named&, Named&, Named&, Named&)> change;
        Log expected;
    };
    // The outcomes are those of a walk by index that checks the list's present length. Removing a
    // at index 0 turns a, b, c into b, c; the walk goes on to index 1, which is now c, so b misses
    // this pass.
    const Row rows[] = {
        {"appended object is updated in the same pass",
         [](KFUpdateLoop& l, Named&, Named&, Named&, Named& d) { l.addUpdatableObject(&d); },
         {"a@10", "b@10", "c@10", "d@10"}},
        {"removing the current entry skips the one that moves into its place",
         [](KFUpdateLoop& l, Named& a, Named&, Named&, Named&) { l.removeUpdatableObject(&a); },
         {"a@10", "c@10"}},
        {"removing a later entry leaves it out",
         [](KFUpdateLoop& l, Named&, Named&, Named& c, Named&) { l.removeUpdatableObject(&c); },
         {"a@10", "b@10"}},
    };
    for (const Row& row : rows) {
        Log log;
        Named a("a", &log), b("b", &log), c("c", &log), d("d", &log);
        KFUpdateLoop loop;
        loop.addUpdatableObject(&a);
        loop.addUpdatableObject(&b);
        loop.addUpdatableObject(&c);
        bool changed = false;
        a.mAction = [&] {
            // Holds each row to a single change, however often a is updated.
            if (!changed) {
                changed = true;
                row.change(loop, a, b, c, d);
            }
        };
        loop.update(0.1f);
        EXPECT_EQ(log, row.expected) << row.name;
    }
}

TEST_F(KFUpdateLoopTest, SharedLoopIsOneObjectThatCanItselfBeUpdated) {
    Log log;
    Named a("a", &log);
    KFUpdateLoop* shared = KFUpdateLoop::sharedUpdateLoop();
    EXPECT_EQ(shared, KFUpdateLoop::sharedUpdateLoop());
    KFUpdateLoop outer;
    // A loop is itself an updatable object, so the outer one passes its step on and a sees the
    // same 0.5 seconds.
    outer.addUpdatableObject(shared);
    shared->addUpdatableObject(&a);
    outer.update(0.5f);
    // The shared loop lives on after this test while a does not, so leaving a in the list would
    // leave a dangling pointer behind.
    shared->removeUpdatableObject(&a);
    EXPECT_EQ(log, (Log{"a@50"}));
}

} // namespace
