#include <gtest/gtest.h>

#include <functional>

#include "game/menus/TextboxOverlayViewController.h"
#include "support/BattleTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KULabel.h"
#include "ui/KUViewController.h"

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

namespace {

const float kFrame = 1.0f / 60;

// The queue of a battle on a real battle screen, its console's letters drawn frame by frame as
// the game draws them, so that a line's reveal takes its real time.
class BattleCommandPacingTest : public UIDrawingTest {
protected:
    void SetUp() override {
        UIDrawingTest::SetUp();
        mHost = new KUViewController();
        KUView* window = new KUView(0, 0, 240, 160);
        mHost->setView(window);
        window->release();
        mScreen = new BattleViewController("Battle");
        mHost->presentViewController(mScreen, false);
        // Attached once the screen has appeared, so that no introduction runs: the battle
        // stays idle and its queue holds only the test's lines.
        mBattle = new Battle();
        mScreen->setBattle(mBattle);
        handler()->setTextListener(&mLog);
    }
    void TearDown() override {
        handler()->removeAllCommands();
        mHost->dismissViewController(mScreen, false);
        mScreen->setBattle(nullptr);
        mScreen->release();
        mBattle->end();
        mBattle->release();
        mHost->release();
        UIDrawingTest::TearDown();
    }
    BattleCommandHandler* handler() const { return mBattle->commandHandler(); }
    void queueLine(BattleTextCommand* line) {
        handler()->addCommand(line);
        line->release();
    }
    // One frame of the game: the timers, the screen and its console, the drawing that renders
    // the revealed letters, then the battle and its queue.
    void frame() {
        KFTimer::updateTimers(kFrame);
        mHost->view()->update(kFrame);
        mHost->update(kFrame);
        mHost->view()->updateIfNeeded(true);
        mBattle->update(kFrame);
        mTime += kFrame;
    }
    // Frames until the condition holds or the time runs out; true when it held.
    bool stepUntil(const std::function<bool()>& condition, float limit = 10.0f) {
        for (float end = mTime + limit; !condition(); frame()) {
            if (mTime > end) {
                return false;
            }
        }
        return true;
    }
    bool consoleFinished() const { return mScreen->isConsoleFinished(); }
    bool showing(const char* line) const { return !mLog.lines().empty() && mLog.lines().back() == line; }

    battletest::ScopedLetterDuration mLetters{0.05f};
    battletest::BattleLog mLog;
    KUViewController* mHost = nullptr;
    BattleViewController* mScreen = nullptr;
    Battle* mBattle = nullptr;
    float mTime = 0;
};

} // namespace

TEST_F(BattleCommandPacingTest, TheNextLineWaitsForTheConsoleAndTwoSecondsOnlyWhenTheLineOutlivedItsCommand) {
    struct {
        const char* name;
        const char* first;
        float duration;
        bool outlived;
    } rows[] = {
        {"the line is still revealing when its command ends", "A bat swoops down from the dark!", 0.25f, true},
        {"the line is whole before its command ends", "Ooze.", 1.0f, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        mLog.entries.clear();
        Owned<BattleTextCommand> first(new BattleTextCommand(handler(), row.first, row.duration));
        handler()->addCommand(first);
        queueLine(new BattleTextCommand(handler(), "second", 0));
        ASSERT_FALSE(consoleFinished());
        float start = mTime;
        // When the console has shown the first line whole.
        float revealed = -1;
        auto watch = [&] {
            if (revealed < 0 && showing(row.first) && consoleFinished()) {
                revealed = mTime;
            }
        };
        ASSERT_TRUE(stepUntil([&] { return watch(), first->isFinished(); }));
        float ended = mTime;
        EXPECT_NEAR(ended - start, row.duration, 1.5f * kFrame);
        EXPECT_EQ(handler()->isWaitingForTextbox(), row.outlived);
        ASSERT_TRUE(stepUntil([&] { return watch(), showing("second"); }));
        ASSERT_GE(revealed, 0);
        EXPECT_EQ(revealed > ended, row.outlived);
        EXPECT_NEAR(mTime, row.outlived ? revealed + 2.0f : ended, 1.5f * kFrame);
        // The next row starts on a quiet console.
        handler()->removeAllCommands();
        ASSERT_TRUE(stepUntil([this] { return consoleFinished(); }));
    }
}

TEST_F(BattleCommandPacingTest, APressFirstShowsTheLineWholeAndTheNextPressSkipsIt) {
    queueLine(new BattleTextCommand(handler(), "The slime wobbles and wobbles.", 0));
    queueLine(new BattleTextCommand(handler(), "second", 0));
    // Past the page's own pause, with most of the line still to come.
    stepUntil([this] { return mTime >= 0.2f; });
    ASSERT_FALSE(consoleFinished());
    mScreen->continueOrSkip();
    EXPECT_EQ(mLog.lines(), Lines{"The slime wobbles and wobbles."}) << "the press skipped the line";
    EXPECT_TRUE(mScreen->textbox()->textboxLabel()->isRevealComplete());
    ASSERT_TRUE(stepUntil([this] { return consoleFinished(); }, 0.5f));
    mScreen->continueOrSkip();
    EXPECT_EQ(mLog.lines(), (Lines{"The slime wobbles and wobbles.", "second"}));
}

TEST_F(BattleCommandPacingTest, APressWhileTheQueueWaitsShowsTheLineWholeAndTheNextPressEndsTheWait) {
    queueLine(new BattleTextCommand(handler(), "A bat swoops down from the dark!", 0.25f));
    queueLine(new BattleTextCommand(handler(), "second", 0));
    ASSERT_TRUE(stepUntil([this] { return handler()->isWaitingForTextbox(); }));
    mScreen->continueOrSkip();
    ASSERT_TRUE(stepUntil([this] { return handler()->startDelay() > 0; }, 0.5f));
    EXPECT_GT(handler()->startDelay(), 1.9f);
    EXPECT_EQ(mLog.lines(), Lines{"A bat swoops down from the dark!"});
    mScreen->continueOrSkip();
    EXPECT_EQ(mLog.lines(), (Lines{"A bat swoops down from the dark!", "second"}));
}

TEST_F(BattleCommandPacingTest, AScreenWithoutAConsoleHoldsNothingBack) {
    // No interface, so no "consoleView" to show the lines on.
    BattleViewController* bare = new BattleViewController();
    bare->view();
    handler()->setViewController(bare);
    queueLine(new BattleTextCommand(handler(), "A bat swoops down from the dark!", 0.25f));
    queueLine(new BattleTextCommand(handler(), "second", 0));
    KFTimer::updateTimers(0.25f);
    EXPECT_EQ(mLog.lines(), (Lines{"A bat swoops down from the dark!", "second"}));
    handler()->setViewController(mScreen);
    bare->release();
}
