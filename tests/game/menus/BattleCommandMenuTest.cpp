// The battle screen's command menu: the members offered the menu in party order (those who
// cannot act passed over), the back action, the command stored on each member and the battle
// told once the last has chosen, and message mode.
#include "game/menus/BattleCommandMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/menus/BattleTargetSelection.h"
#include "game/rules/BattleDefendCommand.h"
#include "game/rules/BattleRunCommand.h"
#include "support/BattleScreenTestSupport.h"
#include "ui/KUControl.h"

// Named for this file: a unity batch joins it with other tests that use the same short names.
namespace battle_command_menu_test {

using rulestest::text;

namespace {

class BattleCommandMenuTest : public battlescreentest::BattleScreenTest {
protected:
    BattleCommandMenu* menu() const { return mScreen->commandMenu(); }
    // Members by hit points ("0" cannot act), named A, B, C...
    std::vector<Combatant*> party(const std::vector<int>& hitPoints) {
        std::vector<Combatant*> members;
        for (size_t i = 0; i < hitPoints.size(); i++) {
            members.push_back(member(std::string(1, char('A' + i)), hitPoints[i]));
        }
        enemy("Bat");
        return members;
    }
    // Gives "-" when no member is choosing, so the end of input can be compared like a name.
    std::string current() const {
        return menu()->currentMember() ? text(menu()->currentMember()->name()) : "-";
    }
    // Sends the action straight to the control, without a touch or a check that it is shown. The
    // ID must belong to a KUControl, as the cast is unchecked.
    void press(const char* objectID) {
        static_cast<KUControl*>(lookUp(objectID))->sendActionsForControlEvents(KUControlEventPerformAction);
    }
};

} // namespace

TEST_F(BattleCommandMenuTest, EachMemberWhoCanActChoosesInPartyOrderThenTheBattleHears) {
    struct {
        std::vector<int> hitPoints;
        std::string order;
    } rows[] = {
        {{50, 50, 50}, "ABC"}, {{0, 50, 50}, "BC"}, {{50, 0, 50}, "AC"}, {{50, 50, 0}, "AB"}, {{0, 0, 0}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.hitPoints));
        roster()->removeAllCombatants();
        // The rows share one menu, so the current member is cleared to make each row start from
        // the front of its new party.
        menu()->highlightMember(nullptr);
        std::vector<Combatant*> members = party(row.hitPoints);
        // The stage count runs on across the rows, so only its growth within a row is compared.
        s32 heard = mBattle->stageCount();
        std::string order;
        bool offered = menu()->beginNextMemberInput();
        EXPECT_EQ(offered, !row.order.empty());
        // Each press stores a command and moves the menu on. For {0, 50, 50} the first offer is B,
        // the press brings C, and the loop ends with "BC". The limits on the length keep a menu
        // that never finishes from looping forever.
        while (offered && order.size() < members.size()) {
            order += current();
            EXPECT_TRUE(shown("commandView"));
            press("defendButton");
            offered = menu()->currentMember() && order.size() < row.order.size();
        }
        EXPECT_EQ(order, row.order);
        for (Combatant* c : members) {
            // The names are single letters, so finding one in the order tells whether that member
            // chose. Those passed over must hold no defend command.
            bool chose = row.order.find(text(c->name())) != std::string::npos;
            EXPECT_EQ(dynamic_cast<BattleDefendCommand*>(c->battleCommand()) != nullptr, chose) << text(c->name());
        }
        EXPECT_EQ(mBattle->stageCount() - heard, row.order.empty() ? 0 : 1) << "told once, after the last";
    }
}

TEST_F(BattleCommandMenuTest, BackGoesToTheNearestEarlierMemberWhoCanAct) {
    std::vector<Combatant*> members = party({50, 0, 50, 50});
    ASSERT_TRUE(menu()->beginNextMemberInput());
    EXPECT_FALSE(shown("backView")) << "nobody before the first";
    press("defendButton");
    EXPECT_EQ(current(), "C");
    EXPECT_TRUE(shown("backView"));
    press("runButton");
    EXPECT_EQ(current(), "D");
    menu()->previousMember();
    EXPECT_EQ(current(), "C");
    menu()->previousMember();
    EXPECT_EQ(current(), "A") << "B cannot act";
    // A has nobody before it, so going back once more leaves A choosing instead of ending the
    // input.
    menu()->previousMember();
    EXPECT_EQ(current(), "A");
    // C's choice stays until C chooses again.
    EXPECT_TRUE(dynamic_cast<BattleRunCommand*>(members[2]->battleCommand()));
}

TEST_F(BattleCommandMenuTest, NoMenuIsOfferedUntilTheScreenHasAppeared) {
    party({50, 50});
    struct {
        bool ready;
        std::string offered;
    } rows[] = {{false, "-"}, {true, "A"}};
    for (const auto& row : rows) {
        menu()->setInputReady(row.ready);
        // Starts both rows from the skip button, so the ready row has to replace it with the
        // commands, while the other must leave it showing even though input was asked for.
        menu()->showSkipMode();
        menu()->beginNextMemberInput();
        EXPECT_EQ(shown("commandView"), row.ready);
        EXPECT_EQ(shown("skipButton"), !row.ready);
        if (!row.ready) {
            EXPECT_EQ(current(), "-") << "the end of input forgets the member";
        }
    }
}

TEST_F(BattleCommandMenuTest, MessageModeHidesTheCommandsAndShowsTheSkipButton) {
    party({50, 50});
    ASSERT_TRUE(menu()->beginNextMemberInput());
    // Moves on to B first, because the back view shows only when an earlier member can act;
    // without this its hiding below would prove nothing.
    press("defendButton");
    ASSERT_TRUE(shown("commandView") && shown("backView"));
    menu()->endPartyInput();
    EXPECT_FALSE(shown("commandView"));
    EXPECT_FALSE(shown("backView"));
    EXPECT_TRUE(shown("skipButton"));
    EXPECT_EQ(current(), "-");
    // The focus has to follow the visible button, since the command view it could have been in is
    // now hidden.
    EXPECT_EQ(menu()->focusView(), lookUp("skipButton"));
}

} // namespace battle_command_menu_test
