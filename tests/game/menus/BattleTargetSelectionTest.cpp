// The battle screen's target selection: the selector for each kind of command, the readout of
// the highlighted candidate, and a cancelled choice that gives the member the menu again.
#include "game/menus/BattleTargetSelection.h"

#include <gtest/gtest.h>

#include "game/menus/BattleCommandMenu.h"
#include "game/menus/CombatantSelectorViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/rules/BattleDefendCommand.h"
#include "game/rules/BattleFightCommand.h"
#include "support/BattleScreenTestSupport.h"

// Named for this file: a unity batch joins it with other tests that use the same short names.
namespace battle_target_selection_test {

using rulestest::Owned;
using rulestest::text;

namespace {

class BattleTargetSelectionTest : public battlescreentest::BattleScreenTest {
protected:
    // Harlo joins first and so is the member choosing once input begins. The roster is filled
    // before that call, which needs a member to offer the menu to.
    void SetUp() override {
        BattleScreenTest::SetUp();
        mHarlo = member("Harlo");
        mMira = member("Mira", 20);
        mBat = enemy("Bat");
        ASSERT_TRUE(mScreen->commandMenu()->beginNextMemberInput());
    }
    BattleTargetSelection* targets() const { return mScreen->targetSelection(); }
    CombatantSelectorViewController* selector() const { return targets()->selector(); }
    // Each call makes a new command whose reference belongs to the caller; the tests hand it to
    // Owned at once.
    BattleCommand* fight() const { return new BattleFightCommand(mBattle->commandHandler(), KFString("hits")); }
    BattleCommand* defend() const { return new BattleDefendCommand(mBattle->commandHandler(), KFString("guards")); }

    Combatant* mHarlo = nullptr;
    Combatant* mMira = nullptr;
    Combatant* mBat = nullptr;
};

} // namespace

TEST_F(BattleTargetSelectionTest, AHostileCommandAimsAtTheEnemiesAnyOtherAtTheParty) {
    // With one enemy and two members, the candidate count tells the sides apart: 1 for the bat, 2
    // for the party. The member giving the command counts among the candidates for a defence.
    struct {
        const char* name;
        bool hostile;
        u32 candidates;
        bool stats;
    } rows[] = {{"a fight", true, 1, false}, {"a defence", false, 2, true}};
    for (const auto& row : rows) {
        Owned<BattleCommand> command(row.hostile ? fight() : defend());
        command->setSourceCombatant(mHarlo);
        targets()->chooseTarget(command, false);
        ASSERT_TRUE(selector()) << row.name;
        EXPECT_EQ(selector()->candidates().count(), row.candidates) << row.name;
        EXPECT_EQ(selector()->showsStats(), row.stats) << row.name;
        // The selector carries the command as its user info, which ties the later choice to the
        // command it is for.
        EXPECT_EQ(selector()->userInfo(), command.get()) << row.name;
        EXPECT_EQ(mScreen->topChildViewController(), selector()) << row.name;
        // Takes the selector away so that the next row starts with none.
        targets()->dropSelector();
        EXPECT_EQ(selector(), nullptr);
    }
}

TEST_F(BattleTargetSelectionTest, AHighlightedMemberShowsItsPointsAnEnemyOnlyItsDescription) {
    Owned<BattleCommand> command(fight());
    command->setSourceCombatant(mHarlo);
    targets()->chooseTarget(command, false);
    ASSERT_TRUE(selector());
    targets()->combatantHighlighted(selector(), mBat);
    EXPECT_EQ(text(mScreen->textbox()->currentText()), text(selector()->descriptionForCombatant(mBat)));
    EXPECT_FALSE(shown("commandView")) << "the commands make way for the choice";
    // Mira is not a candidate of a fight, but the callback is called directly: what the readout
    // shows depends on the combatant passed in, not on the command's side.
    targets()->combatantHighlighted(selector(), mMira);
    // The first 20 is the hit points Mira was given in SetUp; the points follow the description on
    // a line of their own.
    EXPECT_EQ(text(mScreen->textbox()->currentText()),
              text(selector()->descriptionForCombatant(mMira)) + "\n20/50 HP   20/30 MP");
}

TEST_F(BattleTargetSelectionTest, AChosenTargetCompletesTheCommandACancelledOneOffersTheMenuAgain) {
    struct {
        const char* name;
        bool chosen;
    } rows[] = {{"cancelled", false}, {"chosen", true}};
    // The cancelled row has to come first. It leaves Harlo without a command and still choosing,
    // which is where the second row starts; a chosen target gives him his command and moves the
    // menu on to Mira.
    for (const auto& row : rows) {
        Owned<BattleCommand> command(fight());
        command->setSourceCombatant(mHarlo);
        targets()->chooseTarget(command, false);
        // Kept in a local because both callbacks take the selector, while selector() itself turns
        // null once the choice is made.
        CombatantSelectorViewController* shownSelector = selector();
        ASSERT_TRUE(shownSelector);
        targets()->combatantHighlighted(shownSelector, mBat);
        // A null combatant is how the selector reports a cancelled choice. Either way the selector
        // goes and the command buttons come back; only a real target is stored in the command and
        // the command given to the member.
        targets()->combatantSelected(shownSelector, row.chosen ? mBat : nullptr);
        EXPECT_EQ(selector(), nullptr) << row.name;
        EXPECT_EQ(mHarlo->battleCommand() == command.get(), row.chosen) << row.name;
        EXPECT_EQ(command->targetCombatant(), row.chosen ? mBat : nullptr) << row.name;
        // Harlo chooses again, or Mira is next.
        EXPECT_EQ(mScreen->commandMenu()->currentMember(), row.chosen ? mMira : mHarlo) << row.name;
        EXPECT_TRUE(shown("commandView")) << row.name;
    }
}

} // namespace battle_target_selection_test
