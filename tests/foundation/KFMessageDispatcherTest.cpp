/*
 * Checks who hears a posted message, in what order, and how long the dispatcher keeps observers
 * and senders alive. Test observers append one line per call to a log owned by the fixture, so a
 * test can compare whole delivery sequences as strings. A handler can also run a reaction that
 * posts, removes or releases in the middle of a delivery, which is how the re-entrant cases are
 * built. Where the order among observers of the same stage is not relied on, the log is sorted or
 * only its size is checked.
 */
#include "foundation/KFMessageDispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/RuntimeTestSupport.h"

namespace {

class KFMessageDispatcherTest : public RuntimeTest {};

typedef std::vector<std::string> Log;

// An engine object that hears messages: it logs "name:tag:message:sender" and then runs the
// test's reaction.
class Observer : public KFObject {
public:
    Observer(const char* name, Log* log) : mName(name), mLog(log) {}

    // The log line is pushed before the reaction runs, so lines from nested posts come after it.
    // The cast requires a non-null sender to be an Observer; any other class of sender needs its
    // own observer type.
    void handleMessage(s32 tag, KFObject* sender, const KFString& message) override {
        std::string from = sender ? static_cast<Observer*>(sender)->mName : "null";
        mLog->push_back(mName + ":" + std::to_string(tag) + ":" + textOf(message) + ":" + from);
        // Calling an empty std::function throws, and observers start without a reaction.
        if (mReaction) {
            mReaction(tag, message);
        }
    }

    std::string mName;
    // Not owned: the log must outlive every call to this observer.
    Log* mLog;
    std::function<void(s32, const KFString&)> mReaction;
};

// Objects are created with one reference that belongs to the fixture, so a retain count of 1 in a
// test means that the dispatcher holds nothing.
class KFMessageDispatcherFixture : public KFMessageDispatcherTest {
protected:
    void SetUp() override {
        KFMessageDispatcherTest::SetUp();
        for (const char* name : {"o1", "o2", "o3"}) {
            mObservers.push_back(new Observer(name, &mLog));
        }
        mSender = new Observer("s", &mLog);
        mOtherSender = new Observer("t", &mLog);
    }
    void TearDown() override {
        // The dispatcher lets go first, so the releases below give up the last references.
        mDispatcher.removeAllObservers();
        for (Observer* observer : mObservers) {
            observer->release();
        }
        mSender->release();
        mOtherSender->release();
        KFMessageDispatcherTest::TearDown();
    }

    // Numbered from 1 to match the names: o(1) is mObservers[0], named "o1". The index is not
    // checked and must be 1 to 3.
    Observer* o(int index) { return mObservers[index - 1]; }

    KFMessageDispatcher mDispatcher;
    Log mLog;
    std::vector<Observer*> mObservers;
    Observer* mSender = nullptr;
    Observer* mOtherSender = nullptr;
};

// o1 registers first but is called last, so the sender stage outranks registration order. o3
// listens to the same sender under another name and stays silent.
TEST_F(KFMessageDispatcherFixture, SenderObserversHearAMessageBeforeAnySenderObservers) {
    mDispatcher.addObserver(o(1), 1, nullptr, "KFMessageX");
    mDispatcher.addObserver(o(2), 2, mSender, "KFMessageX");
    mDispatcher.addObserver(o(3), 3, mSender, "KFMessageY");
    mDispatcher.postMessage("KFMessageX", mSender);
    EXPECT_EQ(mLog, (Log{"o2:2:KFMessageX:s", "o1:1:KFMessageX:s"}));
}

TEST_F(KFMessageDispatcherFixture, WhoHearsAPost) {
    // o1 hears any sender, o2 only s; each row posts once.
    struct Row {
        const char* name;
        bool withSender;
        Log expected;
    };
    const Row rows[] = {
        {"a post from s reaches both, with the actual sender",
         true,
         {"o2:0:KFMessageX:s", "o1:0:KFMessageX:s"}},
        {"a post without sender reaches only the any-sender observer", false, {"o1:0:KFMessageX:null"}},
    };
    mDispatcher.addObserver(o(1), 0, nullptr, "KFMessageX");
    mDispatcher.addObserver(o(2), 0, mSender, "KFMessageX");
    for (const Row& row : rows) {
        mLog.clear();
        mDispatcher.postMessage("KFMessageX", row.withSender ? mSender : nullptr);
        EXPECT_EQ(mLog, row.expected) << row.name;
    }
    mLog.clear();
    // o2 is registered for s alone, so a post from t passes it by.
    mDispatcher.postMessage("KFMessageX", mOtherSender);
    EXPECT_EQ(mLog, (Log{"o1:0:KFMessageX:t"}));
}

// Senders that announce shared-state changes name the dispatcher itself as the sender.
TEST_F(KFMessageDispatcherFixture, APostFromTheDispatcherItselfReachesAnySenderObserversOnce) {
    // Observer cannot serve here, because its handler casts the sender to Observer and the
    // dispatcher is not one.
    class Counter : public KFObject {
    public:
        void handleMessage(s32, KFObject* sender, const KFString&) override { senders.push_back(sender); }
        std::vector<KFObject*> senders;
    } counter;
    mDispatcher.addObserver(&counter, 0, nullptr, "KFMessageX");
    mDispatcher.postMessage("KFMessageX", &mDispatcher);
    EXPECT_EQ(counter.senders, (std::vector<KFObject*>{&mDispatcher}));
    // The counter lives on the stack, so its registration has to go before the scope ends;
    // TearDown would otherwise make the dispatcher release a destroyed object.
    mDispatcher.removeObserver(&counter);
}

// Three calls add only two distinct tags, 1 and 2, so one post makes two calls and the count is 2.
TEST_F(KFMessageDispatcherFixture, TagsOfOneRegistrationEachMakeACallAndRepeatsAreKeptOnce) {
    mDispatcher.addObserver(o(1), 1, nullptr, "KFMessageX");
    mDispatcher.addObserver(o(1), 2, nullptr, "KFMessageX");
    mDispatcher.addObserver(o(1), 2, nullptr, "KFMessageX");
    mDispatcher.postMessage("KFMessageX", nullptr);
    // Sorted because the order of the tags within one registration is not part of the check.
    std::sort(mLog.begin(), mLog.end());
    EXPECT_EQ(mLog, (Log{"o1:1:KFMessageX:null", "o1:2:KFMessageX:null"}));
    EXPECT_EQ(mDispatcher.registrationCount(o(1)), 2u);
}

// The two registrations belong to different stages, so neither replaces the other: tag 7 is called
// in the sender stage, then tag 8 in the any-sender stage.
TEST_F(KFMessageDispatcherFixture, ObserverRegisteredBothWaysHearsTwice) {
    mDispatcher.addObserver(o(1), 7, mSender, "KFMessageX");
    mDispatcher.addObserver(o(1), 8, nullptr, "KFMessageX");
    mDispatcher.postMessage("KFMessageX", mSender);
    EXPECT_EQ(mLog, (Log{"o1:7:KFMessageX:s", "o1:8:KFMessageX:s"}));
}

// While a name is being delivered, a further post of that name is ignored. Without that rule o2
// would recurse without end, since its reaction posts each time it is called.
TEST_F(KFMessageDispatcherFixture, SameNamePostedDuringItsDeliveryIsDropped) {
    // o2 posts the message again from inside its handler.
    struct Row {
        const char* name;
        KFObject* o2Sender;
        Log expected;
    };
    const Row rows[] = {
        {"from an any-sender observer", nullptr, {"o2:0:KFMessageX:s", "o1:0:KFMessageX:s"}},
        // Dropped during the sender stage; the any-sender stage of the outer post still runs.
        {"during the sender-specific stage", mSender, {"o2:0:KFMessageX:s", "o1:0:KFMessageX:s"}},
    };
    for (const Row& row : rows) {
        // Without this, the second row would find o2 still registered for any sender from the
        // first row as well as for s, and o2 would be logged twice.
        mDispatcher.removeAllObservers();
        mLog.clear();
        mDispatcher.addObserver(o(1), 0, nullptr, "KFMessageX");
        mDispatcher.addObserver(o(2), 0, row.o2Sender, "KFMessageX");
        // Shows that the handler really posted, so the absence of extra log lines is due to the
        // drop.
        bool reposted = false;
        o(2)->mReaction = [&](s32, const KFString&) {
            reposted = true;
            mDispatcher.postMessage("KFMessageX", mSender);
        };
        mDispatcher.postMessage("KFMessageX", mSender);
        std::sort(mLog.begin(), mLog.end());
        Log expected = row.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_TRUE(reposted) << row.name;
        EXPECT_EQ(mLog, expected) << row.name;
        // The lambda refers to this iteration's reposted, so it is cleared before that variable
        // goes away.
        o(2)->mReaction = nullptr;
    }
}

// The second outer post shows that the block on a name ends with its delivery: two posts of
// KFMessageX give four lines, not three or two.
TEST_F(KFMessageDispatcherFixture, OtherNamePostedDuringADeliveryIsDeliveredAtOnce) {
    mDispatcher.addObserver(o(1), 0, nullptr, "KFMessageX");
    mDispatcher.addObserver(o(2), 0, nullptr, "KFMessageY");
    o(1)->mReaction = [&](s32, const KFString&) { mDispatcher.postMessage("KFMessageY", nullptr); };
    mDispatcher.postMessage("KFMessageX", nullptr);
    mDispatcher.postMessage("KFMessageX", nullptr);
    EXPECT_EQ(mLog, (Log{"o1:0:KFMessageX:null", "o2:0:KFMessageY:null", "o1:0:KFMessageX:null",
                         "o2:0:KFMessageY:null"}));
}

TEST_F(KFMessageDispatcherFixture, ObserverRemovedDuringADeliveryIsNotCalledAfterwards) {
    for (int i = 1; i <= 3; ++i) {
        mDispatcher.addObserver(o(i), 0, nullptr, "KFMessageX");
    }
    // Whoever hears first removes the other two, then adds a newcomer.
    Observer* newcomer = new Observer("new", &mLog);
    bool reacted = false;
    for (int i = 1; i <= 3; ++i) {
        // i is captured by value because it changes with the loop, while the other variables are
        // shared by all three reactions.
        o(i)->mReaction = [&, i](s32, const KFString&) {
            // The survivor hears the second post too, and must not change the registrations again.
            if (reacted) {
                return;
            }
            reacted = true;
            for (int j = 1; j <= 3; ++j) {
                if (j != i) {
                    mDispatcher.removeObserver(o(j));
                }
            }
            mDispatcher.addObserver(newcomer, 0, nullptr, "KFMessageX");
        };
    }
    mDispatcher.postMessage("KFMessageX", nullptr);
    // One line means two things: the removed observers were skipped although they were registered
    // when the post began, and the newcomer added during the delivery has to wait for the next
    // post.
    ASSERT_EQ(mLog.size(), 1u) << "only the first observer is called";
    mLog.clear();
    mDispatcher.postMessage("KFMessageX", nullptr);
    EXPECT_EQ(mLog.size(), 2u) << "the survivor and the newcomer";
    // Gives up the test's own reference; the registration's reference goes in TearDown.
    newcomer->release();
}

TEST_F(KFMessageDispatcherFixture, ObserverRemovedByItsOwnHandlerSurvivesTheCall) {
    // The dispatcher holds the only references; the observer removes itself while handling.
    Observer* lone = new Observer("lone", &mLog);
    mDispatcher.addObserver(lone, 0, nullptr, "KFMessageX");
    // From here lone is valid only through its registration, so it must not be touched once the
    // first post has returned.
    lone->release();
    // This function is stored inside lone, so destroying lone during the call would also destroy
    // the code's own captures while it runs.
    lone->mReaction = [&](s32, const KFString&) {
        mDispatcher.removeObserver(lone);
        // Still alive here: the delivery holds it until the end.
        mLog.push_back("after removal " + std::to_string(lone->retainCount()));
    };
    mDispatcher.postMessage("KFMessageX", nullptr);
    EXPECT_EQ(mLog, (Log{"lone:0:KFMessageX:null", "after removal 1"}));
    // Nobody is registered any more, so the log stays at two lines.
    mDispatcher.postMessage("KFMessageX", nullptr);
    EXPECT_EQ(mLog.size(), 2u);
}

// Once both registrations and the owner's reference are gone, only the running post keeps the
// sender alive. The registration of o3 names no sender and so does not hold it.
TEST_F(KFMessageDispatcherFixture, SenderReleasedByAHandlerStaysValidForTheRestOfThePost) {
    // A closing window: the first observer to hear it drops every registration for it and
    // its owner lets go of it, while another observer and an any-sender observer are still due.
    Observer* closing = new Observer("w", &mLog);
    mDispatcher.addObserver(o(1), 0, closing, "KFMessageClosed");
    mDispatcher.addObserver(o(2), 0, closing, "KFMessageClosed");
    mDispatcher.addObserver(o(3), 0, nullptr, "KFMessageClosed");
    bool released = false;
    auto closeOnce = [&](s32, const KFString&) {
        // The reaction is shared by o1 and o2, and the owner's single reference may be released
        // only once.
        if (released) {
            return;
        }
        released = true;
        mDispatcher.removeObserver(o(1));
        mDispatcher.removeObserver(o(2));
        closing->release();
    };
    o(1)->mReaction = closeOnce;
    o(2)->mReaction = closeOnce;
    mDispatcher.postMessage("KFMessageClosed", closing);
    // Two lines: whichever of o1 and o2 came first, then o3. The other one was removed before its
    // turn.
    ASSERT_EQ(mLog.size(), 2u);
    // The final "w" is read from the sender's own mName, so this line also needs the sender to be
    // still alive in the second stage.
    EXPECT_EQ(mLog[1], "o3:0:KFMessageClosed:w");
}

TEST_F(KFMessageDispatcherFixture, ObserversAndNamedSendersAreRetainedUntilRemoved) {
    mDispatcher.addObserver(o(1), 1, mSender, "KFMessageX");
    mDispatcher.addObserver(o(1), 2, nullptr, "KFMessageX");
    // Only "more than 1" is asked, so the test does not fix how many references a registration
    // takes.
    EXPECT_GT(o(1)->retainCount(), 1);
    EXPECT_GT(mSender->retainCount(), 1);
    mDispatcher.removeObserver(o(1), 1, mSender, "KFMessageX");
    // Tag 1 was the only registration naming s, so s is back to the fixture's reference, while o1
    // is still held through tag 2.
    EXPECT_EQ(mSender->retainCount(), 1);
    EXPECT_GT(o(1)->retainCount(), 1);
    mDispatcher.removeObserver(o(1), 2, nullptr, "KFMessageX");
    EXPECT_EQ(o(1)->retainCount(), 1);
    EXPECT_EQ(mDispatcher.registrationCount(o(1)), 0u);
}

TEST_F(KFMessageDispatcherFixture, RemovingTheLastRegistrationForOneSenderKeepsTheOthers) {
    mDispatcher.addObserver(o(1), 1, mSender, "KFMessageX");
    mDispatcher.addObserver(o(1), 2, mOtherSender, "KFMessageX");
    mDispatcher.addObserver(o(1), 3, nullptr, "KFMessageY");
    // This leaves tag 2 for t and tag 3 for any sender, so the later post of KFMessageX from s
    // reaches nobody.
    mDispatcher.removeObserver(o(1), 1, mSender, "KFMessageX");
    // Registrations that do not exist are ignored.
    mDispatcher.removeObserver(o(1), 9, mOtherSender, "KFMessageX");
    // Together with the line above and the one below, this covers an unknown tag, an unknown name
    // and a null observer; the count of 2 at the end shows that nothing was taken.
    mDispatcher.removeObserver(o(1), 2, mOtherSender, "KFMessageZ");
    mDispatcher.removeObserver(nullptr, 2, mOtherSender, "KFMessageX");
    mDispatcher.postMessage("KFMessageX", mSender);
    mDispatcher.postMessage("KFMessageX", mOtherSender);
    mDispatcher.postMessage("KFMessageY", mSender);
    EXPECT_EQ(mLog, (Log{"o1:2:KFMessageX:t", "o1:3:KFMessageY:s"}));
    EXPECT_EQ(mDispatcher.registrationCount(o(1)), 2u);
}

TEST_F(KFMessageDispatcherFixture, RemovingAnObserverTakesAllItsRegistrations) {
    mDispatcher.addObserver(o(1), 1, mSender, "KFMessageX");
    mDispatcher.addObserver(o(1), 2, nullptr, "KFMessageY");
    mDispatcher.addObserver(o(2), 3, mSender, "KFMessageX");
    // A null observer is accepted without a call being made for it: the post below logs o2 alone.
    mDispatcher.addObserver(nullptr, 4, mSender, "KFMessageX");
    mDispatcher.removeObserver(o(1));
    EXPECT_EQ(o(1)->retainCount(), 1);
    EXPECT_EQ(mDispatcher.registrationCount(o(1)), 0u);
    mDispatcher.postMessage("KFMessageX", mSender);
    mDispatcher.postMessage("KFMessageY", mSender);
    EXPECT_EQ(mLog, (Log{"o2:3:KFMessageX:s"}));
    mDispatcher.removeAllObservers();
    EXPECT_EQ(o(2)->retainCount(), 1);
    EXPECT_EQ(mSender->retainCount(), 1);
}

// Uses the plain suite because the shared instance is tested, not the fixture's own dispatcher.
TEST_F(KFMessageDispatcherTest, DescribesItselfWithItsAddressAndIsShared) {
    KFMessageDispatcher* shared = KFMessageDispatcher::sharedDispatcher();
    EXPECT_EQ(shared, KFMessageDispatcher::sharedDispatcher());
    EXPECT_EQ(describe(*shared),
              textOf(KFString::stringWithFormat("KFMessageDispatcher(%p)", (void*)shared)));
}

} // namespace
