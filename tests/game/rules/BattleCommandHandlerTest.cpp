#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/BattleTestSupport.h"

using battletest::BattleTest;
using battletest::Owned;
using rulestest::text;

namespace {

typedef std::vector<std::string> Lines;

class BattleCommandHandlerTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        mHandler = new BattleCommandHandler(nullptr, nullptr);
        mHandler->setTextListener(&mLog);
    }
    void TearDown() override {
        mHandler->release();
        BattleTest::TearDown();
    }
    // Queues a line that only the queue holds.
    void queueLine(const char* line, float duration) {
        BattleTextCommand* command = new BattleTextCommand(mHandler, line, duration);
        mHandler->addCommand(command);
        command->release();
    }

    BattleCommandHandler* mHandler = nullptr;
};

} // namespace

TEST_F(BattleCommandHandlerTest, LinesHeldOnlyByTheQueueFollowEachOtherByTheirTimers) {
    u32 timers = KFTimer::activeTimerCount();
    queueLine("first", 2.0f);
    queueLine("second", 3.5f);
    EXPECT_EQ(mLog.lines(), Lines{"first"});
    EXPECT_EQ(mHandler->queue().count(), 1u);
    KFTimer::updateTimers(2.0f);
    EXPECT_EQ(mLog.lines(), (Lines{"first", "second"}));
    KFTimer::updateTimers(3.0f);
    EXPECT_NE(mHandler->currentCommand(), nullptr);
    KFTimer::updateTimers(0.5f);
    // Without a battle the queue simply runs dry.
    EXPECT_EQ(mHandler->currentCommand(), nullptr);
    EXPECT_EQ(KFTimer::activeTimerCount(), timers);
}

TEST_F(BattleCommandHandlerTest, SkippingALineEndsItAtOnceAndCancelsItsTimer) {
    u32 timers = KFTimer::activeTimerCount();
    queueLine("first", 2.0f);
    queueLine("second", 0);
    EXPECT_EQ(KFTimer::activeTimerCount(), timers + 1);
    mHandler->currentCommand()->skip();
    EXPECT_EQ(KFTimer::activeTimerCount(), timers);
    EXPECT_EQ(mLog.lines(), (Lines{"first", "second"}));
    // A line of duration 0 waits for the player however long it takes.
    KFTimer::updateTimers(1000.0f);
    mHandler->update(1000.0f);
    ASSERT_NE(mHandler->currentCommand(), nullptr);
    EXPECT_EQ(text(static_cast<BattleTextCommand*>(mHandler->currentCommand())->text()), "second");
    mHandler->currentCommand()->skip();
    EXPECT_EQ(mHandler->currentCommand(), nullptr);
}

TEST_F(BattleCommandHandlerTest, CommandsAreInsertedInTheirOrderAndAnIndexPastTheEndAppends) {
    queueLine("running", 0);
    Owned<BattleTextCommand> a(new BattleTextCommand(mHandler, "a", 2.0f));
    Owned<BattleTextCommand> b(new BattleTextCommand(mHandler, "b", 2.0f));
    Owned<BattleTextCommand> c(new BattleTextCommand(mHandler, "c", 2.0f));
    KFArray first;
    first.addObject(a);
    mHandler->insertCommands(first, 5);
    KFArray two;
    two.addObject(b);
    two.addObject(c);
    mHandler->insertCommands(two, 0);
    ASSERT_EQ(mHandler->queue().count(), 3u);
    EXPECT_EQ(mHandler->queue().objectAtIndex(0), b.get());
    EXPECT_EQ(mHandler->queue().objectAtIndex(1), c.get());
    EXPECT_EQ(mHandler->queue().objectAtIndex(2), a.get());
    mHandler->removeAllCommands();
    EXPECT_EQ(mHandler->currentCommand(), nullptr);
    EXPECT_EQ(mHandler->queue().count(), 0u);
}

TEST_F(BattleCommandHandlerTest, AQueueEmptiedWhileItsCommandRunsKeepsThatCommandAliveToTheEnd) {
    // A line that empties the queue from inside its own timer callback, as the battle screen
    // does when it ends a battle.
    class EmptyingLine : public BattleTextCommand {
    public:
        using BattleTextCommand::BattleTextCommand;
        void complete() override {
            handler()->removeAllCommands();
            BattleTextCommand::complete();
        }
    };
    BattleTextCommand* line = new EmptyingLine(mHandler, "last", 2.0f);
    mHandler->addCommand(line);
    line->release();
    KFTimer::updateTimers(2.0f);
    EXPECT_EQ(mHandler->currentCommand(), nullptr);
}

// A finishing command gathers its follow-ups in a list the queue lends it: given back, the list
// is emptied and lent again without a new allocation; a list taken while another is out is a
// different one, and a list somebody else still holds is left to them, whole.
TEST_F(BattleCommandHandlerTest, ListsLentToFinishingCommandsComeBackEmptyAndNeverShared) {
    Owned<BattleTextCommand> line(new BattleTextCommand(mHandler, "a", 2.0f));
    KFRef<KFArray> first = mHandler->takeList();
    KFRef<KFArray> second = mHandler->takeList();
    EXPECT_NE(first.get(), second.get());
    first->addObject(line);
    KFArray* lent = first.get();
    mHandler->giveBackList(std::move(first));
    KFRef<KFArray> again = mHandler->takeList();
    EXPECT_EQ(again.get(), lent);
    EXPECT_EQ(again->count(), 0u);
    again->addObject(line);
    KFRef<KFArray> stillHeld = again;
    mHandler->giveBackList(std::move(again));
    EXPECT_EQ(stillHeld->count(), 1u) << "a list held elsewhere is not emptied";
    EXPECT_NE(mHandler->takeList().get(), stillHeld.get()) << "nor lent again";
    mHandler->giveBackList(std::move(second));
    if (AllocationCounter::isAvailable()) {
        KFRef<KFArray> firstTurn = mHandler->takeList();
        firstTurn->addObject(line);
        mHandler->giveBackList(std::move(firstTurn));
        AllocationCounter counter;
        for (int turn = 0; turn < 10; turn++) {
            KFRef<KFArray> list = mHandler->takeList();
            list->addObject(line);
            mHandler->giveBackList(std::move(list));
        }
        EXPECT_EQ(counter.count(), 0u);
    }
}
