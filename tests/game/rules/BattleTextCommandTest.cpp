/*
 * Checks a battle command that shows a line of text: the state it writes, the timer it holds once
 * executed, and how it describes itself. Each handler is built from two null pointers, so these
 * paths must work without either argument.
 */
#include <gtest/gtest.h>

#include "support/BattleTestSupport.h"

using battletest::BattleTest;
using battletest::Owned;
using rulestest::text;

TEST_F(BattleTest, ATextLineWritesItsStateAndAlwaysMayBeSkipped) {
    BattleCommandHandler handler(nullptr, nullptr);
    Owned<BattleTextCommand> line(new BattleTextCommand(&handler, "Hello", 3.5f));
    EXPECT_TRUE(line->canSkip());
    KFDictionary state = line->stateDictionary();
    EXPECT_EQ(text(state.objectForKey("action")->description()), "text");
    EXPECT_EQ(text(state.objectForKey("text")->description()), "Hello");
    EXPECT_EQ(state.floatForKey("duration"), 3.5f);
    EXPECT_EQ(state.objectForKey("sourceCombatant"), nullptr);
    EXPECT_EQ(text(line->className()), "BattleTextCommand");
}

TEST_F(BattleTest, ADestroyedLineCancelsItsTimer) {
    // The timer count is shared by the whole program, so the test compares against a starting
    // value rather than zero.
    u32 timers = KFTimer::activeTimerCount();
    BattleCommandHandler handler(nullptr, nullptr);
    BattleTextCommand* line = new BattleTextCommand(&handler, "Hello", 2.0f);
    line->execute();
    EXPECT_EQ(KFTimer::activeTimerCount(), timers + 1);
    line->release();
    EXPECT_EQ(KFTimer::activeTimerCount(), timers);
    // Moving time past the line's 2 seconds would fire a leftover timer on the released command.
    KFTimer::updateTimers(5.0f);
}

TEST_F(BattleTest, ACommandDescribesItsClassSourceAndTarget) {
    BattleCommandHandler handler(nullptr, nullptr);
    Owned<Combatant> harlo(combatant(R"({"name": "Harlo"})"));
    Owned<BattleTextCommand> line(new BattleTextCommand(&handler, "Hello", 2.0f));
    line->setSourceCombatant(harlo);
    std::string description = text(line->description());
    // 18 is the 17 letters of the class name plus the opening bracket.
    EXPECT_EQ(description.substr(0, 18), "BattleTextCommand(");
    EXPECT_NE(description.find(") - source:Harlo target:none"), std::string::npos) << description;
}
