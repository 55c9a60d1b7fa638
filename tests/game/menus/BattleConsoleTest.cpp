// The battle screen's console: its text box placed in "consoleView", the readouts shown whole,
// and the skip press that first completes the line and then skips the running command, once
// per pause.
#include "game/menus/BattleConsole.h"

#include <gtest/gtest.h>

#include "game/menus/TextboxOverlayViewController.h"
#include "game/rules/BattleCommand.h"
#include "support/BattleScreenTestSupport.h"
#include "support/BattleTestSupport.h"
#include "ui/KULabel.h"

// Named for this file: a unity batch joins it with other tests that use the same short names.
namespace battle_console_test {

using rulestest::text;

namespace {

// A command that stays current until the test ends and counts the skips that reach it.
class SkipCountingCommand : public BattleCommand {
public:
    SkipCountingCommand(BattleCommandHandler* handler, bool skippable) : BattleCommand(handler), mSkippable(skippable) {}
    void execute() override {}
    bool canSkip() const override { return mSkippable; }
    void complete() override { completions++; }
    int completions = 0;

private:
    bool mSkippable;
};

class BattleConsoleTest : public battlescreentest::BattleScreenTest {
protected:
    BattleConsole* console() const { return mScreen->console(); }
    TextboxOverlayViewController* textbox() const { return console()->textbox(); }
    bool revealed() const { return textbox()->textboxLabel()->isRevealComplete(); }

    battletest::ScopedLetterDuration mLetters{0.05f};
};

} // namespace

TEST_F(BattleConsoleTest, TheTextBoxStandsInTheConsoleAtItsSizeWithoutItsOwnBackground) {
    KUView* consoleView = lookUp("consoleView");
    ASSERT_TRUE(consoleView);
    EXPECT_EQ(console()->consoleView(), consoleView);
    // Moved out of the text box's own view into the console.
    EXPECT_EQ(textbox()->view()->viewWithObjectID("container"), nullptr);
    KUView* container = consoleView->viewWithObjectID("container");
    ASSERT_TRUE(container);
    EXPECT_EQ(container->superview(), consoleView);
    EXPECT_EQ(container->size().width, consoleView->size().width);
    EXPECT_EQ(container->size().height, consoleView->size().height);
    KUView* background = container->viewWithObjectID("textboxBackgroundImageView");
    ASSERT_TRUE(background);
    EXPECT_EQ(background->alpha(), 0.0f);
}

TEST_F(BattleConsoleTest, AnUnplacedConsoleHasNothingLeftToShow) {
    struct {
        const char* name;
        bool placed;
        bool finished;
    } rows[] = {{"in the console", true, false}, {"without a console", false, true}};
    for (const auto& row : rows) {
        BattleConsole* fresh = new BattleConsole(mScreen);
        if (row.placed) {
            fresh->placeIn(lookUp("consoleView"));
        }
        fresh->showText(KFString("A bat swoops down from the dark!"), 0.05f, 0);
        EXPECT_EQ(fresh->isFinished(), row.finished) << row.name;
        fresh->release();
    }
    // The screen's own console moved back in, after the fresh one took its place.
    console()->placeIn(lookUp("consoleView"));
}

TEST_F(BattleConsoleTest, AReadoutShowsWholeAndTheMessagesKeepTheirPace) {
    console()->clear();
    console()->showReadout(KFString("Mira\n20/50 HP   20/30 MP"));
    EXPECT_TRUE(revealed());
    EXPECT_EQ(text(textbox()->currentText()), "Mira\n20/50 HP   20/30 MP");
    EXPECT_FLOAT_EQ(textbox()->letterDuration(), 0.05f);
    EXPECT_TRUE(console()->consoleView()->viewWithObjectID("container")->isUserInputEnabled()) << "a tap confirms";
    console()->clear();
    EXPECT_FALSE(console()->consoleView()->viewWithObjectID("container")->isUserInputEnabled());
}

TEST_F(BattleConsoleTest, APressCompletesTheLineThenSkipsTheCommandOncePerPause) {
    struct {
        const char* name;
        bool skippable;
        int completions;
    } rows[] = {{"a skippable command", true, 1}, {"a command that may not be skipped", false, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        mBattle->commandHandler()->removeAllCommands();
        battletest::Owned<SkipCountingCommand> command(new SkipCountingCommand(mBattle->commandHandler(), row.skippable));
        mBattle->commandHandler()->addCommand(command);
        ASSERT_EQ(mBattle->commandHandler()->currentCommand(), command.get());
        console()->showText(KFString("The slime wobbles and wobbles."), 0.05f, 0);
        // Past the page's own pause, with most of the line still to come.
        console()->update(0.25f);
        ASSERT_FALSE(console()->isFinished());
        console()->continueOrSkip();
        EXPECT_TRUE(revealed()) << "the first press completes the line";
        EXPECT_EQ(command->completions, 0);
        mScreen->update(0.3f);
        ASSERT_TRUE(console()->isFinished());
        console()->continueOrSkip();
        EXPECT_EQ(command->completions, row.completions);
        // A second press within the pause is the same press; after it, a new one.
        console()->continueOrSkip();
        EXPECT_EQ(command->completions, row.completions);
        console()->update(0.25f);
        console()->continueOrSkip();
        EXPECT_EQ(command->completions, 2 * row.completions);
        console()->update(0.25f);
    }
}

} // namespace battle_console_test
