// The battle's queue paced by the battle screen's console, as the game shows it.
#include <gtest/gtest.h>

#include <functional>

#include "game/menus/BattleConsole.h"
#include "game/menus/BattleViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "support/BattleScreenTestSupport.h"
#include "support/BattleTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KULabel.h"
#include "ui/KUViewController.h"

// Named for this file: a unity batch joins it with other tests that use the same short names.
namespace battle_command_pacing_test {

using battletest::Owned;

namespace {

typedef std::vector<std::string> Lines;

const float kFrame = 1.0f / 60;

// The queue of a battle on a real battle screen, its console's letters drawn frame by frame as
// the game draws them, so that a line's reveal takes its real time.
class BattleCommandPacingTest : public battlescreentest::BattleScreenTest {
protected:
    void SetUp() override {
        BattleScreenTest::SetUp();
        handler()->setTextListener(&mLog);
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
    mScreen->console()->continueOrSkip();
    EXPECT_EQ(mLog.lines(), Lines{"The slime wobbles and wobbles."}) << "the press skipped the line";
    EXPECT_TRUE(mScreen->textbox()->textboxLabel()->isRevealComplete());
    ASSERT_TRUE(stepUntil([this] { return consoleFinished(); }, 0.5f));
    mScreen->console()->continueOrSkip();
    EXPECT_EQ(mLog.lines(), (Lines{"The slime wobbles and wobbles.", "second"}));
}

TEST_F(BattleCommandPacingTest, APressWhileTheQueueWaitsShowsTheLineWholeAndTheNextPressEndsTheWait) {
    queueLine(new BattleTextCommand(handler(), "A bat swoops down from the dark!", 0.25f));
    queueLine(new BattleTextCommand(handler(), "second", 0));
    ASSERT_TRUE(stepUntil([this] { return handler()->isWaitingForTextbox(); }));
    mScreen->console()->continueOrSkip();
    ASSERT_TRUE(stepUntil([this] { return handler()->startDelay() > 0; }, 0.5f));
    EXPECT_GT(handler()->startDelay(), 1.9f);
    EXPECT_EQ(mLog.lines(), Lines{"A bat swoops down from the dark!"});
    mScreen->console()->continueOrSkip();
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

} // namespace battle_command_pacing_test
